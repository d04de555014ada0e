// The library function editor: which field list it takes, the fields and
// rows it makes, the calculated fields, editing, the call text it gives, and
// the factory code completion calls. With VELMORA_SHOTS_DIR set, the window
// is saved as a picture there.

#include "codetools/libraries/ui/LibraryFunctionEditorForm.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "core/data/TovalekUtils.h"
#include "tests/support/TestSupport.h"
#include "toolchain/startup/ARMPlatformManagement.h"
#include "toolchain/startup/ui/DevicePropertiesViewUtils.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

#include <cmath>

using namespace velmora;
using namespace velmora::codetools;
using namespace velmora::codetools::ui;
using toolchain::TField;
using toolchain::ui::TFieldRowModel;
using toolchain::ui::TListSubItem;

namespace {

// A UART set-up: a baud list (COMBOINT), a divider list (COMBOSTR with
// numbers), a spin edit, a flag, and two calculated fields, one dividing by
// the spin edit.
const char kUart[] =
    "[EDITOR_DECLARATION]\n"
    "Name=UART set-up\n"
    "Expression=UART_Init([%BAUD%], [%DIV%], [%FIFO%], [%ON%], [%RATE%]\n"
    "[EDITOR_FIELDS]\n"
    "GENERIC=NOTHING\n"
    "CORTEXM3=F_BAUD,F_DIV,F_FIFO,F_ON,F_RATE,F_BYSPIN,F_NOTYPE,F_ODD\n"
    "[F_BAUD]\n"
    "FieldType=COMBOINT\nName=BAUD\nCaption=Baud rate\nComment=bits per second\nValue=9600\n"
    "ValueList=4800,9600,115200\nSysInitValueList=4800,9600,115200\n"
    "[F_DIV]\n"
    "FieldType=COMBOSTR\nName=DIV\nCaption=Divider\nValue=2\n"
    "ValueList=\"by 1\",\"by 2\",\"by 4\"\nIntValueList=1,2,4\nSysInitValueList=DIV_1,DIV_2,DIV_4\n"
    "[F_FIFO]\n"
    "FieldType=SPIN\nName=FIFO\nCaption=FIFO level\nValue=8\n"
    "[F_ON]\n"
    "FieldType=COMBOBOOL\nName=ON\nCaption=Enabled\nValue=1\n"
    "[F_RATE]\n"
    "FieldType=CALC\nName=RATE\nCaption=Clock\nExpression=[PCLK] / [DIV]\nMinRange=100\n"
    "[F_BYSPIN]\n"
    "FieldType=CALC\nName=BYSPIN\nCaption=Per FIFO entry\nExpression=[PCLK] / [FIFO]\n"
    "[F_NOTYPE]\n"
    "Name=NOTYPE\nCaption=No type\n"
    "[F_ODD]\n"
    "FieldType=spin\nName=ODD\nCaption=Lower case type\n";

TListSubItem *row(TLibraryFunctionEditorForm &form, const QString &name)
{
    for (TListSubItem *item : form.Rows()->subItems())
        if (item->Data->Name == name)
            return item;
    return nullptr;
}

QString shown(TLibraryFunctionEditorForm &form, const QString &name, int column = TFieldRowModel::ValueColumn)
{
    return form.Rows()->indexOf(row(form, name), column).data().toString();
}

QColor colour(TLibraryFunctionEditorForm &form, const QString &name)
{
    return form.Rows()->indexOf(row(form, name)).data(Qt::ForegroundRole).value<QColor>();
}

TField *field(TLibraryFunctionEditorForm &form, const QString &name)
{
    return toolchain::TDeviceFunctionProperties::FindField(form.Model().Page().Fields, name);
}

void shot(QWidget &w, const char *name)
{
    const QString shots = qEnvironmentVariable("VELMORA_SHOTS_DIR");
    if (shots.isEmpty())
        return;
    QDir().mkpath(shots);
    w.grab().save(QDir(shots).filePath(QString::fromLatin1(name)));
}

} // namespace

TEST(LibraryFunctionEditor, LoadsFieldsRowsAndComputedValues)
{
    TLibraryFunctionEditorForm form;
    form.Model().PCLK = QStringLiteral("480");
    form.Model().DeviceName = QStringLiteral("LPC1768");
    form.SetSubCaption(QStringLiteral("Function :  UART_Init"));
    form.LoadEditor(QString::fromLatin1(kUart));
    EXPECT_EQ(form.MainCaption(), "UART set-up");
    QStringList names;
    for (TField *f : form.Model().Fields())
        names << f->Name;
    // No type and a type in other letters are skipped.
    EXPECT_EQ(names, QStringList({"BAUD", "DIV", "FIFO", "ON", "RATE", "BYSPIN"}));
    EXPECT_EQ(form.Model().Formulas(), QStringList({"RATE=[PCLK] / [DIV]", "BYSPIN=[PCLK] / [FIFO]"}));
    const TField *fifo = field(form, "FIFO");
    EXPECT_EQ(fifo->Kind, toolchain::fkSpin);
    EXPECT_EQ(fifo->MaxValue, 100);
    EXPECT_EQ(field(form, "ON")->DisplayItems, QStringList({"False", "True"}));
    EXPECT_EQ(field(form, "DIV")->Values, QStringList({"1", "2", "4"}));
    EXPECT_EQ(field(form, "RATE")->InfoMin, 100);
    EXPECT_EQ(field(form, "RATE")->Value, "0");

    EXPECT_EQ(shown(form, "BAUD"), "9600");
    EXPECT_EQ(shown(form, "DIV"), "by 4");
    EXPECT_EQ(shown(form, "ON"), "True");
    EXPECT_EQ(shown(form, "BAUD", TFieldRowModel::CommentColumn), "bits per second");
    EXPECT_EQ(shown(form, "BAUD", TFieldRowModel::PropertiesColumn), "Baud rate");
    // 480 / 4; a spin field in a formula gives its number: 480 / 8.
    EXPECT_EQ(shown(form, "RATE"), "120");
    EXPECT_EQ(shown(form, "BYSPIN"), "60");
    EXPECT_EQ(field(form, "RATE")->InfoMax, 480);
    EXPECT_EQ(colour(form, "RATE"), QColor(Qt::black));
    EXPECT_EQ(form.Rows()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Properties");

    EXPECT_EQ(form.GetResult(), "UART_Init(9600, DIV_4, 8, 1, 120");

    form.show();
    form.List()->setCurrentIndex(form.Rows()->indexOf(row(form, "DIV")));
    QCoreApplication::processEvents();
    shot(form, "h4-function-editor.png");
}

// Each formula on its own: one that fails shows why, in red, keeps Ok
// disabled and leaves the others computed.
TEST(LibraryFunctionEditor, RecalculationRules)
{
    const struct {
        const char *pclk;
        const char *formulas; // RATE, then NEXT
        const char *rate;     // the value shown, "|" and the comment when there is one
        const char *next;
        bool red;
        bool ok; // Ok enabled
    } cases[] = {
        {"480", "[PCLK] / [DIV]|[PCLK]", "120", "480", false, true},
        {"2", "[PCLK] * 1000 + [pclk]|[PCLK]", "|Unknown variable", "2", true, false}, // an unknown run is left in
        // Without a clock nothing is computed from it, and Ok inserts nothing.
        {"", "[PCLK] * 7|[PCLK]", "|The peripheral clock is disabled in the start-up configuration",
         "|The peripheral clock is disabled in the start-up configuration", true, false},
        {"0", "[PCLK] / 16|5", "|The peripheral clock is 0 in the start-up configuration", "5", true, false},
        {"5", "[PCLK] / 2|[PCLK] * 7 / 2", "2", "18", false, true},              // halves to even: 2.5, 17.5
        {"1234567", "[PCLK]|[PCLK] + 1", "1 234 567", "1 234 568", false, true},
        {"480", "[PCLK] / 0|[PCLK]", "|Division by zero", "480", true, false},     // an evaluator code
        {"480", "[PCLK] div 0|[PCLK]", "|Division by zero", "480", true, false},   // an evaluation that raises
        {"480", "bintodec(0-1)|[PCLK]", "|Invalid argument to bintodec", "480", true, false},
        {"480", "[PCLK] / [FIFO]|[PCLK] shl 70", "|FIFO is empty", "|Invalid floating-point operation", true,
         false}, // an empty spin text
        {"480", "[PCLK] * 10^20|[PCLK] div 2", "|Value too large", "240", true, false},
        {"12 MHz", "[PCLK] + 5|7", "|The peripheral clock is no number: 12 MHz", "7", true, false},
        {"99", "[PCLK] + 1|[PCLK] + 1000", "100", "1 099", true, true},          // above the clock: red
    };
    for (const auto &c : cases) {
        const QStringList f = QString::fromLatin1(c.formulas).split('|');
        QString text = QStringLiteral("[EDITOR_DECLARATION]\nExpression=F([%RATE%], [%NEXT%]\n"
                                      "[EDITOR_FIELDS]\nGENERIC=D,F,R,N\n"
                                      "[D]\nFieldType=COMBOSTR\nName=DIV\nValue=2\nValueList=a,b,c\nIntValueList=1,2,4\n"
                                      "[F]\nFieldType=SPIN\nName=FIFO\nValue=\n"
                                      "[R]\nFieldType=CALC\nName=RATE\nMinRange=0\nExpression=%1\n"
                                      "[N]\nFieldType=CALC\nName=NEXT\nMinRange=-1000\nExpression=%2\n")
                           .arg(f[0], f[1]);
        TLibraryFunctionEditorForm form;
        form.Model().PCLK = QString::fromLatin1(c.pclk);
        form.LoadEditor(text);
        const std::string trace = std::string(c.pclk) + " " + c.formulas;
        // A failed field: no value, the reason as its comment.
        const auto result = [&form](const char *name) {
            const QString comment = shown(form, name, TFieldRowModel::CommentColumn);
            return comment.isEmpty() ? shown(form, name) : shown(form, name) + QStringLiteral("|") + comment;
        };
        EXPECT_EQ(result("RATE"), QString::fromLatin1(c.rate)) << trace;
        EXPECT_EQ(result("NEXT"), QString::fromLatin1(c.next)) << trace;
        EXPECT_EQ(colour(form, "RATE") == QColor(Qt::red), c.red) << trace;
        EXPECT_EQ(form.OkButton()->isEnabled(), c.ok) << trace;
        if (!c.ok) {
            const QModelIndex rate = form.Rows()->indexOf(row(form, "RATE"));
            EXPECT_EQ(rate.data(Qt::ToolTipRole).toString(), QString::fromLatin1(c.rate).mid(1)) << trace;
            // Enter does not take the window's Ok either.
            form.show();
            QTest::keyClick(&form, Qt::Key_Return);
            EXPECT_EQ(form.result(), int(QDialog::Rejected)) << trace;
            EXPECT_TRUE(form.isVisible()) << trace;
        }
    }
}

TEST(LibraryFunctionEditor, EditingRecalculatesAndMarksRangeStates)
{
    TLibraryFunctionEditorForm form;
    form.Model().PCLK = QStringLiteral("480");
    form.LoadEditor(QString::fromLatin1(kUart));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    // A list: the value column, the field and the computed rows follow.
    auto *div = qobject_cast<QComboBox *>(form.List()->editorOf(row(form, "DIV"), true));
    ASSERT_NE(div, nullptr);
    div->setCurrentIndex(0);
    emit div->activated(0);
    EXPECT_EQ(field(form, "DIV")->Value, "0");
    EXPECT_EQ(shown(form, "DIV"), "by 1");
    EXPECT_EQ(shown(form, "RATE"), "480");
    div->setCurrentIndex(1);
    emit div->activated(1);
    EXPECT_EQ(shown(form, "RATE"), "240");
    EXPECT_EQ(colour(form, "RATE"), QColor(Qt::black));

    // A spin edit may leave 0-100: red, and its number still counts.
    auto *spin = qobject_cast<QSpinBox *>(form.List()->editorOf(row(form, "FIFO"), true));
    ASSERT_NE(spin, nullptr);
    auto *fifo = spin->findChild<QLineEdit *>();
    ASSERT_NE(fifo, nullptr);
    fifo->selectAll();
    QTest::keyClicks(fifo, QStringLiteral("150"));
    EXPECT_EQ(field(form, "FIFO")->State, toolchain::fsOutOfRange);
    EXPECT_EQ(shown(form, "FIFO"), "150");
    EXPECT_EQ(colour(form, "FIFO"), QColor(Qt::red));
    EXPECT_EQ(shown(form, "BYSPIN"), "3"); // 480 / 150 = 3.2
    shot(form, "h4-function-editor-out-of-range.png");
    fifo->selectAll();
    QTest::keyClick(fifo, Qt::Key_Backspace);
    EXPECT_EQ(field(form, "FIFO")->State, toolchain::fsErroneous);
    EXPECT_EQ(shown(form, "FIFO"), "");
    EXPECT_EQ(colour(form, "FIFO"), QColor(Qt::red));
    // A value from the empty number is not computed: said in red, no Ok until it is.
    EXPECT_EQ(shown(form, "BYSPIN"), "");
    EXPECT_EQ(shown(form, "BYSPIN", TFieldRowModel::CommentColumn), "FIFO level is empty");
    EXPECT_EQ(colour(form, "BYSPIN"), QColor(Qt::red));
    EXPECT_FALSE(form.OkButton()->isEnabled());
    EXPECT_EQ(shown(form, "RATE"), "240");
    shot(form, "h4-function-editor-failed.png");
    QTest::keyClicks(fifo, QStringLiteral("2"));
    EXPECT_EQ(colour(form, "FIFO"), QColor(Qt::black));
    EXPECT_EQ(shown(form, "BYSPIN"), "240");
    EXPECT_EQ(colour(form, "BYSPIN"), QColor(Qt::black));
    EXPECT_TRUE(form.OkButton()->isEnabled());

    // A computed value below its minimum is red; above the clock too.
    form.Model().PCLK = QStringLiteral("150");
    form.Recalculate();
    EXPECT_EQ(shown(form, "RATE"), "75");
    EXPECT_EQ(colour(form, "RATE"), QColor(Qt::red));
    EXPECT_EQ(form.GetResult(), "UART_Init(9600, DIV_2, 2, 1, 75");
}

// The factory code completion calls: the clock of the routine's section
// from the project's start-up configuration, Ok gives the call text.
TEST(LibraryFunctionEditor, FactoryTakesThePeripheralClockOfTheSection)
{
    test::TempInstallTree tree;
    test::writeFile(tree.file(QStringLiteral("McuDefs/LPC1768.def")),
                    qCompress(test::readFile(test::dataPath(QStringLiteral("startup/LPC1768.def.txt")))).mid(4));
    core::setProjectPlatformFactory(toolchain::CreateARMPlatform);
    struct Unregister {
        ~Unregister()
        {
            core::setCurrentProject(nullptr);
            core::setProjectPlatformFactory({});
        }
    } unregister;
    core::TIDEProject project;
    project.Clear();
    project.SetDevice(QStringLiteral("LPC1768"));
    toolchain::TARMPlatform::of(&project)->SelectDevice(QStringLiteral("LPC1768"));
    core::setCurrentProject(&project);
    const QString uart0 = TLibraryFunctionEditorFactory::PeripheralClock(QStringLiteral("UART0"));
    bool ok = false;
    EXPECT_GT(uart0.toLongLong(&ok), 0) << uart0.toStdString();
    EXPECT_TRUE(ok);
    EXPECT_EQ(TLibraryFunctionEditorFactory::PeripheralClock(QStringLiteral("NOSUCH")), "0");

    TFunctionEditorRequest request;
    request.DeviceName = QStringLiteral("LPC1768");
    request.SectionName = QStringLiteral("UART0");
    request.CallName = QStringLiteral("UART_Init");
    request.SubCaption = QStringLiteral("Function :  UART_Init");
    request.Description = QString::fromLatin1(kUart).split('\n');
    TLibraryFunctionEditorFactory factory;
    QString subCaption;
    QTimer::singleShot(0, [&subCaption] {
        auto *form = qobject_cast<TLibraryFunctionEditorForm *>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        subCaption = form->SubCaption();
        form->OkButton()->click();
    });
    const std::optional<QString> result = factory.Edit(request);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(subCaption, "Function :  UART_Init");
    EXPECT_EQ(*result, QStringLiteral("UART_Init(9600, DIV_4, 8, 1, %1").arg(uart0.toLongLong() / 4));

    QTimer::singleShot(0, [] {
        if (QWidget *w = QApplication::activeModalWidget())
            static_cast<QDialog *>(w)->reject();
    });
    EXPECT_FALSE(factory.Edit(request).has_value());
}

// A new LPC1343 project with the shipped UART library, as a user has it: its
// start-up configuration leaves the UART's clock divider disabled.
struct TShippedUartProject {
    test::TempInstallTree tree;
    // The platform factory is there before the project and goes after it.
    struct TPlatforms {
        TPlatforms() { core::setProjectPlatformFactory(toolchain::CreateARMPlatform); }
        ~TPlatforms() { core::setProjectPlatformFactory({}); }
    } platforms;
    core::TIDEProject project;
    std::unique_ptr<TCodeCompletionEngine> engine;
    TShippedUartProject()
    {
        for (const char *file : {"libvexa.rcc", "Libs/libinfos.dat", "Libs/LPC13xxUART.lib", "McuDefs/LPC1343.def"})
            EXPECT_TRUE(QFile::copy(QStringLiteral(VELMORA_INSTALL_TREE "/") + QLatin1String(file),
                                    tree.file(QLatin1String(file))))
                << file;
        project.Clear();
        project.SetDevice(QStringLiteral("LPC1343"));
        toolchain::TARMPlatform::of(&project)->SelectDevice(QStringLiteral("LPC1343"));
        project.SetFileName(tree.file(QStringLiteral("User/Echo/Echo.kvproj")));
        core::setCurrentProject(&project);
        InstallFunctionEditorFactory();
        engine = std::make_unique<TCodeCompletionEngine>();
    }
    ~TShippedUartProject()
    {
        engine.reset();
        setFunctionEditorFactory(nullptr);
        core::setCurrentProject(nullptr);
    }
    TField *divider()
    {
        return toolchain::TDeviceStartupProperties::FindField(
            toolchain::TARMPlatform::of(&project)->Properties().PeripheralClockPage, QStringLiteral("_PCLK_UART0"));
    }
    // "UART_Init(" typed in a program: the parameter hint offers the editor.
    bool hintOffersTheEditor()
    {
        const QString text = QStringLiteral("program Echo;\nuses SysInit, LPC13xxUART;\nbegin\n  UART_Init(\nend.\n");
        engine->SetCaretLine(4);
        const TParameterHint hint = engine->ExecuteParameters(text, QStringLiteral("  UART_Init("), 12);
        return hint.Show && hint.EditorAvailable;
    }
};

// As a user meets it: in a program for the LPC1343 the parameter hint of the
// shipped UART library's UART_Init offers its editor; Ok inserts the divisor
// the editor computed from the UART's peripheral clock, and ");".
TEST(LibraryFunctionEditor, CompletionOpensTheShippedEditorAndInsertsTheCall)
{
    TShippedUartProject p;
    // The user gave the UART its clock (the divider starts disabled).
    TField *divider = p.divider();
    ASSERT_NE(divider, nullptr);
    divider->Value = divider->EditValue = QStringLiteral("1");
    const QString pclk = TLibraryFunctionEditorFactory::PeripheralClock(QStringLiteral("UART0"));
    ASSERT_GT(pclk.toLongLong(), 0) << pclk.toStdString();

    ASSERT_TRUE(p.hintOffersTheEditor());
    QString caption;
    QTimer::singleShot(0, [&caption] {
        auto *form = qobject_cast<TLibraryFunctionEditorForm *>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        caption = form->MainCaption() + " | " + form->SubCaption();
        form->OkButton()->click();
    });
    const QString inserted = p.engine->LaunchFunctionEditor();
    EXPECT_EQ(caption, "UART baud rate | Function :  UART_Init");
    const long double divisor = std::nearbyint(pclk.toLongLong() / (16.0L * 9600));
    EXPECT_EQ(inserted, QString::number(qint64(divisor)) + ");");
}

// With the UART's clock still disabled, the divisor is not computed: its row
// says why in red, and neither Ok nor Enter inserts a call.
TEST(LibraryFunctionEditor, ADisabledClockGivesNoDivisor)
{
    TShippedUartProject p;
    ASSERT_NE(p.divider(), nullptr);
    ASSERT_TRUE(p.hintOffersTheEditor());
    QString value, comment;
    QColor colour;
    bool okEnabled = true;
    int result = -1;
    QTimer::singleShot(0, [&] {
        auto *form = qobject_cast<TLibraryFunctionEditorForm *>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        value = shown(*form, "DIVISOR");
        comment = shown(*form, "DIVISOR", TFieldRowModel::CommentColumn);
        colour = ::colour(*form, "DIVISOR");
        okEnabled = form->OkButton()->isEnabled();
        form->OkButton()->click();
        QTest::keyClick(form, Qt::Key_Return);
        result = form->isVisible() ? -1 : form->result();
        form->reject();
    });
    EXPECT_EQ(p.engine->LaunchFunctionEditor(), QString());
    EXPECT_EQ(value, "");
    EXPECT_EQ(comment, "UART0 clock is disabled in the start-up configuration");
    EXPECT_EQ(colour, QColor(Qt::red));
    EXPECT_FALSE(okEnabled);
    EXPECT_EQ(result, -1); // still open after Ok and Enter
}
