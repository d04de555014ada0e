// The start-up configuration windows through their controls: the checks of
// the configuration window's editors, Cancel and Ok, the quick window's
// crystal and its edits committed at once, manual mode, and damaged
// configuration files. With VELMORA_SHOTS_DIR set, the window with a red row
// and the quick window are saved there as PNG files.

#include "core/base/Prompter.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "tests/support/TestSupport.h"
#include "toolchain/startup/ARMPlatformManagement.h"
#include "toolchain/startup/ui/DevicePropertiesViewUtils.h"
#include "toolchain/startup/ui/DeviceStartupConfigurationUnit.h"
#include "toolchain/startup/ui/QuickDeviceStartupConfigurationUnit.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFocusEvent>
#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace velmora;
using namespace velmora::toolchain;
using namespace velmora::toolchain::ui;

namespace {

std::string s(const QString &text) { return text.toStdString(); }

// A project's platform for a device, its definition file in a temporary
// program folder (LPC1768: ROM $00000000/$00080000, RAM $10000000/$00008000).
struct Device
{
    test::TempInstallTree tree;
    std::unique_ptr<TARMPlatform> platform;

    explicit Device(const char *name)
    {
        test::writeFile(tree.file(QStringLiteral("McuDefs/LPC1768.def")),
                        qCompress(test::readFile(test::dataPath(QStringLiteral("startup/LPC1768.def.txt")))).mid(4));
        platform = std::make_unique<TARMPlatform>();
        platform->SelectDevice(QString::fromLatin1(name));
    }

    TDeviceStartupProperties &p() { return platform->Properties(); }

    TField *field(const char *name)
    {
        for (TFields *page : p().configurationPages())
            if (TField *f = TDeviceStartupProperties::FindField(*page, QLatin1String(name)))
                return f;
        return nullptr;
    }

    // Every Value of the configuration pages, by field name.
    QStringList values()
    {
        QStringList list;
        for (TFields *page : p().configurationPages())
            for (const TField *f : page->Fields)
                list << f->Name + QLatin1Char('=') + f->Value;
        return list;
    }
};

struct Row
{
    TFieldRowView *list = nullptr;
    TListSubItem *item = nullptr;

    QModelIndex index(int column) const { return list->rowModel()->indexOf(item, column); }
    QString text(int column) const { return index(column).data().toString(); }
    QColor colour() const { return index(0).data(Qt::ForegroundRole).value<QColor>(); }
};

Row findRow(const QList<TFieldRowView *> &lists, const char *name)
{
    for (TFieldRowView *list : lists)
        for (TListSubItem *item : list->rowModel()->subItems())
            if (item->Data->Name == QLatin1String(name))
                return {list, item};
    ADD_FAILURE() << "no row " << name;
    return {};
}

// A device's configuration in the window, as ShowConfiguration opens it.
struct ConfigurationWindow
{
    Device device;
    TDeviceStartupConfigurationForm form;

    explicit ConfigurationWindow(const char *name) : device(name), form(device.p().DeviceName)
    {
        form.LoadProperties(device.p());
    }

    Row row(const char *name) const { return findRow(form.lists(), name); }
};

// Opens the row's editor as selecting the row does.
QWidget *select(const Row &row)
{
    row.list->setCurrentIndex(QModelIndex());
    row.list->setCurrentIndex(row.index(0));
    return row.item->Editor;
}

// Types into the row's text or spin edit and leaves it with Return.
void type(const Row &row, const QString &text)
{
    QWidget *editor = select(row);
    ASSERT_TRUE(editor) << s(row.item->Data->Name);
    if (auto *spin = qobject_cast<QSpinBox *>(editor))
        spin->clear();
    else if (auto *edit = qobject_cast<QLineEdit *>(editor))
        edit->clear();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the list takes the edit queued
}

// Moves the row's list down by `steps` entries from the keyboard.
void choose(const Row &row, int steps)
{
    auto *combo = qobject_cast<QComboBox *>(select(row));
    ASSERT_TRUE(combo) << s(row.item->Data->Name);
    for (int i = 0; i < steps; ++i)
        QTest::keyClick(combo, Qt::Key_Down);
}

QColor darkestInk(const QImage &image)
{
    QColor darkest(Qt::white);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.lightness() < darkest.lightness())
                darkest = c;
        }
    return darkest;
}

QImage cellImage(QWidget &window, const QImage &shot, const Row &row, int column)
{
    const QRect cell = row.list->visualRect(row.index(column));
    const QPoint origin = row.list->viewport()->mapTo(&window, QPoint(0, 0));
    return shot.copy(cell.translated(origin).adjusted(0, 0, 0, -2));
}

void saveShot(const QImage &shot, const char *name)
{
    const QString dir = qEnvironmentVariable("VELMORA_SHOTS_DIR");
    if (!dir.isEmpty())
        shot.save(QDir(dir).filePath(QLatin1String(name)));
}

// Runs `answer` on the configuration window once ShowConfiguration shows it.
void whenShown(const std::function<void(TDeviceStartupConfigurationForm &)> &answer)
{
    QTimer::singleShot(0, [answer] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *form = qobject_cast<TDeviceStartupConfigurationForm *>(w); form && form->isVisible()) {
                answer(*form);
                return;
            }
        ADD_FAILURE() << "no configuration window";
    });
}

} // namespace

TEST(DeviceStartupConfigurationForm, PagesBecomeTabsOfGroupedRows)
{
    Device d("LPC1768");
    // The values the clock figures below were worked out for.
    d.field("PLLMUL")->Value = QStringLiteral("2");
    d.field("CLKDIV")->Value = QStringLiteral("1");
    d.field("PLLMUL")->Value = QStringLiteral("25");
    d.field("PLLMUL")->EditValue = QStringLiteral("7"); // an edit never committed
    TDeviceStartupConfigurationForm form(d.p().DeviceName);
    form.LoadProperties(d.p());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Device Startup Configuration Window"));
    EXPECT_EQ(form.TargetLabel()->text(), QStringLiteral("Target :  LPC1768"));
    QStringList tabs;
    for (int i = 0; i < form.TabPager()->count(); ++i)
        tabs << form.TabPager()->tabText(i);
    EXPECT_EQ(tabs, QStringList({"Main Clock Configuration", "Peripheral Clock Configuration",
                                 "Flash Acceleration Settings", "Memory Areas Configuration"}));
    EXPECT_EQ(form.TabPager()->currentIndex(), 0);

    // Groups in page order, each expanded, its rows the fields with kind.
    TFieldRowModel *main = form.lists()[0]->rowModel();
    QStringList groups;
    for (const TListGroupItem *g : main->groups()) {
        groups << g->Caption;
        EXPECT_TRUE(g->Expanded) << s(g->Caption);
    }
    EXPECT_EQ(groups, QStringList({"Phase Locked Loop", "Main Clock Settings", "Informations"}));
    const Row pll = findRow(form.lists(), "PLLMUL");
    EXPECT_EQ(d.field("PLLMUL")->EditValue, QStringLiteral("25"));
    EXPECT_EQ(pll.text(TFieldRowModel::ValueColumn), QStringLiteral("25"));
    EXPECT_EQ(findRow(form.lists(), "CLKSRC").text(TFieldRowModel::ValueColumn),
              QStringLiteral("External Oscillator"));
    // Information rows: computed, digits grouped (12 MHz * 25 * 2 / 1 = 600 MHz,
    // above the FCCO limit: red).
    const Row fcco = findRow(form.lists(), "FCCO_INFO");
    EXPECT_EQ(fcco.text(TFieldRowModel::ValueColumn), QStringLiteral("600 000 000"));
    EXPECT_EQ(fcco.colour(), QColor(Qt::red));
    EXPECT_EQ(findRow(form.lists(), "CCLK_INFO").colour(), QColor(Qt::red)); // 300 MHz > 100 MHz
    // Comment providers: "PCLK = " and the clock grouped.
    EXPECT_EQ(findRow(form.lists(), "_PCLK_UART0").text(TFieldRowModel::CommentColumn),
              QStringLiteral("PCLK = 75 000 000 Hz"));
    // The memory rows are grey while the linker script is not automatic; the
    // Reset button is shown without selecting its row.
    EXPECT_EQ(findRow(form.lists(), "IROM0_START").colour(), QColor(128, 128, 128));
    EXPECT_TRUE(qobject_cast<QPushButton *>(findRow(form.lists(), "MEMORY_RESET").item->Editor));
    EXPECT_TRUE(form.OkButton()->isEnabled());

    // Dropping a list down keeps its row and editor; leaving the list for
    // another window clears the selection.
    form.show();
    QApplication::setActiveWindow(&form);
    const Row source = findRow(form.lists(), "CLKSRC");
    auto *combo = qobject_cast<QComboBox *>(select(source));
    ASSERT_TRUE(combo);
    combo->setFocus();
    combo->showPopup();
    QCoreApplication::processEvents();
    EXPECT_EQ(source.item->Editor, combo);
    EXPECT_TRUE(source.list->selectionModel()->isSelected(source.index(0)));
    combo->hidePopup();
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    other.setFocus();
    QCoreApplication::processEvents();
    EXPECT_FALSE(source.list->selectionModel()->hasSelection());
    EXPECT_EQ(source.item->Editor, nullptr);
}

// The checks of the text and spin edits, as the user leaves the edit.
TEST(DeviceStartupConfigurationForm, EditorChecksSetStateCommentAndOk)
{
    struct Case
    {
        const char *field;
        const char *typed;
        const char *editValue; // what the edit kept (keys the edit refuses are dropped)
        int state;
        const char *comment;
        bool ok;
    };
    const Case cases[] = {
        {"IROM0_START", "$1A2b", "$1A2b", fsValid, "", true},
        {"IROM0_START", "$00001000", "$00001000", fsValid, "", true},
        {"IROM0_START", "$FFFFFFFF", "$FFFFFFFF", fsValid, "", true},
        // A memory value is "$" and hexadecimal digits: digits alone are no address.
        {"IROM0_START", "12xyz", "12", fsErroneous, "Erroneous value", false},
        {"IROM0_START", "4096", "4096", fsErroneous, "Erroneous value", false},
        {"IROM0_START", "", "", fsErroneous, "Erroneous value", false},
        {"IROM0_START", "$", "$", fsOutOfRange, "Out of Range", false},
        {"IROM0_START", "$123456789", "$123456789", fsOutOfRange, "Out of Range", false},
        {"IRAM0_SIZE", "99999999999", "99999999999", fsErroneous, "Erroneous value", false},
        {"PLLMUL", "100", "100", fsValid, "", true},
        {"PLLMUL", "40000", "40000", fsOutOfRange, "Out of Range", false},
        {"PLLMUL", "0", "0", fsOutOfRange, "Out of Range", false},
        {"PLLMUL", "", "", fsErroneous, "Erroneous value", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " <- \"" + c.typed + "\"");
        Device d("LPC1768");
        TDeviceStartupConfigurationForm form(d.p().DeviceName);
        form.LoadProperties(d.p());
        // "Automatic" enables the memory rows.
        choose(findRow(form.lists(), "LINKER_SCRIPT"), 1);
        EXPECT_EQ(d.field("LINKER_SCRIPT")->EditValue, QStringLiteral("1"));
        EXPECT_EQ(findRow(form.lists(), "LINKER_SCRIPT").text(1), QStringLiteral("Automatic"));
        const Row row = findRow(form.lists(), c.field);
        EXPECT_TRUE(row.item->Enabled);
        type(row, QString::fromLatin1(c.typed));
        EXPECT_EQ(d.field(c.field)->EditValue, QString::fromLatin1(c.editValue));
        EXPECT_EQ(d.field(c.field)->State, c.state);
        EXPECT_EQ(row.text(TFieldRowModel::CommentColumn), QString::fromLatin1(c.comment));
        EXPECT_EQ(row.colour() == QColor(Qt::red), c.state > 0);
        // An erroneous value shows an empty Value cell.
        EXPECT_EQ(row.text(TFieldRowModel::ValueColumn),
                  c.state == fsErroneous ? QString() : QString::fromLatin1(c.editValue));
        EXPECT_EQ(form.OkButton()->isEnabled(), c.ok);
        EXPECT_EQ(row.item->Editor, nullptr); // Return left the edit
        // The committed values are untouched by the edits.
        EXPECT_EQ(d.field("LINKER_SCRIPT")->Value, QStringLiteral("0"));
        EXPECT_NE(d.field(c.field)->Value, QString::fromLatin1(c.editValue));
        if (!c.ok) {
            // Corrected, Ok comes back.
            type(row, row.item->Data->Kind == fkSpin ? QStringLiteral("10") : QStringLiteral("$10"));
            EXPECT_EQ(d.field(c.field)->State, fsValid);
            EXPECT_TRUE(form.OkButton()->isEnabled());
        }
    }
}

// Taking another row leaves the edit and checks it too.
TEST(DeviceStartupConfigurationForm, LeavingAnEditForAnotherRowChecksIt)
{
    Device d("LPC1768");
    TDeviceStartupConfigurationForm form(d.p().DeviceName);
    form.LoadProperties(d.p());
    const Row pll = findRow(form.lists(), "PLLMUL");
    auto *spin = qobject_cast<QSpinBox *>(select(pll));
    ASSERT_TRUE(spin);
    spin->clear();
    QTest::keyClicks(spin, QStringLiteral("50000"));
    EXPECT_EQ(d.field("PLLMUL")->State, fsValid); // not checked while typing
    // Another row taken: the edit is left.
    select(findRow(form.lists(), "PLLDIV"));
    EXPECT_EQ(d.field("PLLMUL")->EditValue, QStringLiteral("50000"));
    EXPECT_EQ(d.field("PLLMUL")->State, fsOutOfRange);
    EXPECT_FALSE(form.OkButton()->isEnabled());
    EXPECT_EQ(pll.item->Editor, nullptr);
}

// A red row says why: the limit it passes in its tool tip and in a line
// under the tabs, for computed clocks and for settings alike.
TEST(DeviceStartupConfigurationForm, RedRowsGiveTheirLimit)
{
    Device d("LPC1768");
    TDeviceStartupConfigurationForm form(d.p().DeviceName);
    form.LoadProperties(d.p());
    const Row fcco = findRow(form.lists(), "FCCO_INFO");
    const Row pll = findRow(form.lists(), "PLLMUL");
    const Row cclk = findRow(form.lists(), "CCLK_INFO");
    const Row flash = findRow(form.lists(), "FLASHTIM");
    auto tip = [](const Row &r) { return r.index(0).data(Qt::ToolTipRole).toString(); };
    EXPECT_NE(fcco.colour(), QColor(Qt::red));
    EXPECT_TRUE(form.ProblemLines()->isHidden());

    type(pll, QStringLiteral("6"));
    type(findRow(form.lists(), "CLKDIV"), QStringLiteral("1"));
    EXPECT_EQ(fcco.colour(), QColor(Qt::red));
    const QString fccoReason = QStringLiteral(
        "Current Controlled Clock 144 000 000 Hz: outside 275 000 000 to 550 000 000 Hz (UM10360, PLL0 FCCO)");
    EXPECT_EQ(tip(fcco), fccoReason);
    // The RTC oscillator takes the large multipliers; back on the crystal
    // the multiplier row says its limit.
    choose(findRow(form.lists(), "CLKSRC"), 2);
    type(pll, QStringLiteral("4000"));
    EXPECT_EQ(d.field("PLLMUL")->State, fsValid);
    QTest::keyClick(select(findRow(form.lists(), "CLKSRC")), Qt::Key_Up);
    EXPECT_EQ(d.field("CLKSRC")->EditValue, QStringLiteral("1"));
    EXPECT_EQ(pll.colour(), QColor(Qt::red));
    EXPECT_EQ(tip(pll), QStringLiteral("PLL Multiplier 4000: outside 6 to 512"));
    type(pll, QStringLiteral("6"));
    EXPECT_FALSE(form.ProblemLines()->isHidden());
    EXPECT_TRUE(form.ProblemLines()->text().split('\n').contains(fccoReason)) << s(form.ProblemLines()->text());
    EXPECT_TRUE(form.OkButton()->isEnabled()); // the value itself is one the field takes
    form.resize(700, 600);
    form.show();
    QCoreApplication::processEvents();
    saveShot(form.grab().toImage(), "startup-config-reasons.png");
    form.hide();

    // 144 MHz: the core clock past its limit, the flash too slow for it.
    type(pll, QStringLiteral("12"));
    type(findRow(form.lists(), "CLKDIV"), QStringLiteral("1"));
    EXPECT_NE(fcco.colour(), QColor(Qt::red));
    EXPECT_EQ(cclk.colour(), QColor(Qt::red));
    EXPECT_EQ(tip(cclk), QStringLiteral("Core Clock 144 000 000 Hz: above 100 000 000 Hz (UM10360, CPU clock)"));
    EXPECT_EQ(flash.colour(), QColor(Qt::red));
    EXPECT_TRUE(tip(flash).contains(QLatin1String("needs 6 clocks or more (UM10360, FLASHCFG)"))) << s(tip(flash));

    type(findRow(form.lists(), "CLKDIV"), QStringLiteral("3"));
    for (const Row &r : {fcco, pll, cclk, flash}) {
        EXPECT_NE(r.colour(), QColor(Qt::red)) << s(r.item->Data->Name);
        EXPECT_TRUE(tip(r).isEmpty()) << s(tip(r));
    }
    EXPECT_TRUE(form.ProblemLines()->isHidden());
}

// A clock source picked from its list brings the PLL and divider values that
// run the chip from it, shown in their rows at once; the window has nothing
// red and Ok stays enabled.
TEST(DeviceStartupConfigurationForm, AClockSourceChosenBringsValuesThatRunFromIt)
{
    auto clean = [](TDeviceStartupConfigurationForm &form) {
        EXPECT_TRUE(form.ProblemLines()->isHidden()) << s(form.ProblemLines()->text());
        EXPECT_TRUE(form.OkButton()->isEnabled());
    };
    ConfigurationWindow nxp("LPC1768");
    const Row source = nxp.row("CLKSRC");
    const Row pll = nxp.row("PLLMUL");
    choose(source, 1); // "RTC Oscillator"
    EXPECT_EQ(source.text(1), QStringLiteral("RTC Oscillator"));
    EXPECT_EQ(pll.text(1), QStringLiteral("4395"));
    EXPECT_EQ(nxp.row("FCCO_INFO").text(1), QStringLiteral("288 030 720"));
    EXPECT_NE(pll.colour(), QColor(Qt::red));
    clean(nxp.form);
    QTest::keyClick(select(source), Qt::Key_Up); // the crystal again
    EXPECT_EQ(pll.text(1), QStringLiteral("12"));
    QTest::keyClick(select(source), Qt::Key_Up); // "Internal RC Oscillator"
    EXPECT_EQ(pll.text(1), QStringLiteral("36"));
    EXPECT_EQ(nxp.row("CCLK_INFO").text(1), QStringLiteral("72 000 000"));
    clean(nxp.form);
    auto *spin = qobject_cast<QSpinBox *>(select(pll));
    ASSERT_TRUE(spin);
    EXPECT_EQ(spin->value(), 36);

    ConfigurationWindow atmel("ATSAM3X8E");
    const Row master = atmel.row("CLKSRC");
    const Row divider = atmel.row("CLKDIV");
    const Row mck = atmel.row("CCLK_INFO");
    choose(master, 1); // "USB PLL Output Clock": 480 MHz
    EXPECT_EQ(divider.text(1), QStringLiteral("Clock / 8"));
    EXPECT_EQ(mck.text(1), QStringLiteral("60 000 000"));
    clean(atmel.form);
    QTest::keyClick(select(master), Qt::Key_Up); // PLLA again
    EXPECT_EQ(divider.text(1), QStringLiteral("Clock / 2"));
    QTest::keyClick(select(atmel.row("OSCSRC")), Qt::Key_Up); // the fast RC
    const Row rc = atmel.row("IRCOSC");
    QTest::keyClick(select(rc), Qt::Key_Up); // 8 MHz
    EXPECT_EQ(atmel.row("PLLMUL").text(1), QStringLiteral("20"));
    EXPECT_EQ(mck.text(1), QStringLiteral("84 000 000"));
    QTest::keyClick(select(rc), Qt::Key_Up); // 4 MHz: below PLLA's input
    EXPECT_EQ(rc.text(1), QStringLiteral("Fast 4 MHz RC Oscillator"));
    EXPECT_EQ(master.text(1), QStringLiteral("Main Clock (Oscillator)"));
    EXPECT_EQ(mck.text(1), QStringLiteral("2 000 000"));
    clean(atmel.form);
}

// A spin value typed and left with Tab is taken like one left with Return.
TEST(DeviceStartupConfigurationForm, ASpinValueTabbedAwayFromIsTaken)
{
    Device d("LPC1768");
    TDeviceStartupConfigurationForm form(d.p().DeviceName);
    form.LoadProperties(d.p());
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    const Row pll = findRow(form.lists(), "PLLMUL");
    // The user clicks the row, types over the value and presses Tab.
    pll.list->setFocus();
    QTest::mouseClick(pll.list->viewport(), Qt::LeftButton, {}, pll.list->visualRect(pll.index(1)).center());
    auto *spin = qobject_cast<QSpinBox *>(pll.item->Editor);
    ASSERT_TRUE(spin);
    ASSERT_TRUE(QApplication::focusWidget() == spin || QApplication::focusWidget()->parentWidget() == spin)
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("25"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_EQ(d.field("PLLMUL")->EditValue, QStringLiteral("25"));
    EXPECT_EQ(findRow(form.lists(), "FCCO_INFO").text(1), QStringLiteral("600 000 000"));
}

// A value typed into a spin or text edit is checked when the mouse leaves
// the edit or the focus goes to another window, without Return: the row is
// red at once and Ok is off.
TEST(DeviceStartupConfigurationForm, AnEditIsCheckedWhenTheMouseLeavesItOrTheFocusGoes)
{
    const struct
    {
        const char *field;
        const char *typed;
        int state;
        bool byMouse; // else the focus goes to another window
    } cases[] = {
        {"PLLMUL", "5000", fsOutOfRange, true},
        {"PLLMUL", "5000", fsOutOfRange, false},
        {"IROM0_START", "4096", fsErroneous, true},
        {"IROM0_START", "4096", fsErroneous, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.field) + (c.byMouse ? " mouse" : " focus"));
        Device d("LPC1768");
        d.field("LINKER_SCRIPT")->Value = QStringLiteral("1");
        TDeviceStartupConfigurationForm form(d.p().DeviceName);
        form.LoadProperties(d.p());
        form.resize(800, 500);
        form.show();
        QApplication::setActiveWindow(&form);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        const Row row = findRow(form.lists(), c.field);
        if (auto *tabs = form.findChild<QTabWidget *>())
            tabs->setCurrentWidget(row.list);
        QCoreApplication::processEvents();
        row.list->setFocus();
        QTest::mouseClick(row.list->viewport(), Qt::LeftButton, {}, row.list->visualRect(row.index(1)).center());
        QWidget *editor = row.item->Editor;
        ASSERT_TRUE(editor);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(c.typed));
        QCoreApplication::processEvents();
        EXPECT_EQ(d.field(c.field)->State, fsValid); // not while typing
        if (c.byMouse) {
            QTest::mouseMove(editor, editor->rect().center());
            QTest::mouseMove(row.list->viewport(), row.list->visualRect(row.index(0)).center());
        } else {
            QWidget other;
            other.show();
            QApplication::setActiveWindow(&other);
            other.setFocus();
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(d.field(c.field)->EditValue, QString::fromLatin1(c.typed));
        EXPECT_EQ(d.field(c.field)->State, c.state);
        EXPECT_EQ(row.colour(), QColor(Qt::red));
        EXPECT_FALSE(form.OkButton()->isEnabled());
    }
}

TEST(DeviceStartupConfigurationForm, ResetAsksAndShowsTheDeviceMemoryValues)
{
    Device d("LPC1768");
    TDeviceStartupConfigurationForm form(d.p().DeviceName);
    form.LoadProperties(d.p());
    choose(findRow(form.lists(), "LINKER_SCRIPT"), 1);
    const Row rom = findRow(form.lists(), "IROM0_START");
    type(rom, QStringLiteral("$1234"));
    auto *reset = qobject_cast<QPushButton *>(findRow(form.lists(), "MEMORY_RESET").item->Editor);
    ASSERT_TRUE(reset);

    core::RecordingPrompter prompter;
    prompter.queue(core::PromptAnswer::No);
    reset->click();
    EXPECT_EQ(prompter.texts(), QStringList({"Are you sure you want to reset all memory values ?"}));
    EXPECT_EQ(rom.text(TFieldRowModel::ValueColumn), QStringLiteral("$1234"));

    prompter.queue(core::PromptAnswer::Yes);
    reset->click();
    EXPECT_EQ(rom.text(TFieldRowModel::ValueColumn), QStringLiteral("$00000000"));
    EXPECT_EQ(findRow(form.lists(), "IRAM0_SIZE").text(TFieldRowModel::ValueColumn), QStringLiteral("$00008000"));
    // A text edit opened on the row shows the new text.
    auto *edit = qobject_cast<QLineEdit *>(select(rom));
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->text(), QStringLiteral("$00000000"));
}

// ShowConfiguration: Cancel keeps every Value, Ok commits the edits and the
// quick window shows them.
TEST(ShowConfiguration, CancelKeepsEveryValueOkCommits)
{
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "Ok" : "Cancel");
        Device d("LPC1768");
        TQuickDeviceStartupConfigurationForm quick;
        quick.LoadProperties(d.p());
        const QStringList before = d.values();
        whenShown([ok](TDeviceStartupConfigurationForm &form) {
            type(findRow(form.lists(), "PLLMUL"), QStringLiteral("20"));
            choose(findRow(form.lists(), "CLKSRC"), 1);    // "RTC Oscillator"
            choose(findRow(form.lists(), "_PCLK_UART0"), 2); // "1 (=CCLK)"
            (ok ? form.OkButton() : form.CancelButton())->click();
        });
        EXPECT_EQ(ShowConfiguration(*d.platform), ok);
        const Row quickPll = findRow({quick.list()}, "PLLMUL");
        if (!ok) {
            EXPECT_EQ(d.values(), before);
            EXPECT_EQ(quickPll.text(1), QStringLiteral("12"));
            // Reopened, the window shows the committed values again.
            whenShown([](TDeviceStartupConfigurationForm &form) {
                EXPECT_EQ(findRow(form.lists(), "PLLMUL").text(1), QStringLiteral("12"));
                EXPECT_EQ(findRow(form.lists(), "CLKSRC").text(1), QStringLiteral("External Oscillator"));
                form.CancelButton()->click();
            });
            ShowConfiguration(*d.platform);
        } else {
            EXPECT_EQ(d.field("PLLMUL")->Value, QStringLiteral("20"));
            EXPECT_EQ(d.field("CLKSRC")->Value, QStringLiteral("2"));
            EXPECT_EQ(d.field("_PCLK_UART0")->Value, QStringLiteral("2"));
            EXPECT_EQ(quickPll.text(1), QStringLiteral("20"));
            // From the RTC oscillator: 32 768 Hz * 20 * 2 / 1 / (3 + 1)
            EXPECT_EQ(findRow({quick.list()}, "CCLK_INFO").text(1), QStringLiteral("327 680"));
        }
    }
}

// Values typed wrong and cancelled leave nothing behind: reopened, the
// window shows the committed values as valid, editable as their link mode
// allows, and Ok is possible.
TEST(ShowConfiguration, CancelPutsBackTheStatesTheWindowFound)
{
    Device d("LPC1768");
    whenShown([](TDeviceStartupConfigurationForm &form) {
        choose(findRow(form.lists(), "LINKER_SCRIPT"), 1); // "Automatic"
        type(findRow(form.lists(), "IROM0_SIZE"), QStringLiteral("$123456789"));
        type(findRow(form.lists(), "IRAM0_SIZE"), QString());
        EXPECT_FALSE(form.OkButton()->isEnabled());
        form.CancelButton()->click();
    });
    EXPECT_FALSE(ShowConfiguration(*d.platform));
    for (const char *name : {"IROM0_SIZE", "IRAM0_SIZE", "LINKER_SCRIPT"}) {
        EXPECT_EQ(d.field(name)->EditValue, d.field(name)->Value) << name;
        EXPECT_EQ(d.field(name)->State, fsValid) << name;
    }
    EXPECT_FALSE(d.field("IROM0_SIZE")->Enabled); // the link mode is Disabled again

    whenShown([](TDeviceStartupConfigurationForm &form) {
        const Row rom = findRow(form.lists(), "IROM0_SIZE");
        const Row ram = findRow(form.lists(), "IRAM0_SIZE");
        EXPECT_EQ(rom.text(TFieldRowModel::ValueColumn), QStringLiteral("$00080000"));
        EXPECT_EQ(rom.text(TFieldRowModel::CommentColumn), QString());
        EXPECT_NE(rom.colour(), QColor(Qt::red));
        EXPECT_EQ(ram.text(TFieldRowModel::ValueColumn), QStringLiteral("$00008000"));
        EXPECT_TRUE(form.OkButton()->isEnabled());
        // Automatic again: the rows take edits.
        choose(findRow(form.lists(), "LINKER_SCRIPT"), 1);
        EXPECT_TRUE(rom.item->Enabled);
        type(rom, QStringLiteral("$00040000"));
        EXPECT_EQ(rom.item->Data->EditValue, QStringLiteral("$00040000"));
        form.CancelButton()->click();
    });
    ShowConfiguration(*d.platform);
}

// Ok in the automatic link mode writes the current project's linker script
// whether or not a project manager is there to show its node; one that is
// is told to show it.
TEST(ShowConfiguration, OkInTheAutomaticLinkModeWritesTheScriptWithOrWithoutAProjectManager)
{
    Device d("LPC1768");
    core::setProjectPlatformFactory(CreateARMPlatform);
    core::TIDEProject project;
    core::setProjectPlatformFactory({});
    TARMPlatform *platform = TARMPlatform::of(&project);
    ASSERT_NE(platform, nullptr);
    platform->SelectDevice(QStringLiteral("LPC1768"));
    project.SetFileName(d.tree.file(QStringLiteral("Board.kvproj")));
    const QString script = d.tree.file(QStringLiteral("Board.ld"));
    core::setCurrentProject(&project);
    for (const bool managed : {false, true}) {
        QStringList told;
        if (managed)
            setLinkerScriptNodeHook([&told](core::TIDEProject *, bool shown) { told << (shown ? "shown" : "removed"); });
        QFile::remove(script);
        whenShown([managed](TDeviceStartupConfigurationForm &form) {
            if (!managed)
                choose(findRow(form.lists(), "LINKER_SCRIPT"), 1); // "Automatic"
            form.OkButton()->click();
        });
        EXPECT_TRUE(ShowConfiguration(*platform));
        EXPECT_TRUE(QFileInfo(script).isFile()) << (managed ? "managed" : "alone");
        EXPECT_EQ(told, managed ? QStringList{"shown"} : QStringList{});
        setLinkerScriptNodeHook({});
    }
    core::setCurrentProject(nullptr);
}

TEST(QuickDeviceStartupConfigurationForm, CrystalAndEditsCommitAtOnce)
{
    Device d("LPC1768");
    // The values the clock figures below were worked out for.
    d.field("PLLMUL")->Value = d.field("PLLMUL")->EditValue = QStringLiteral("2");
    d.field("CLKDIV")->Value = d.field("CLKDIV")->EditValue = QStringLiteral("1");
    TQuickDeviceStartupConfigurationForm quick;
    EXPECT_FALSE(quick.CrystalEdit()->isEnabled());
    EXPECT_FALSE(quick.MoreOptionsButton()->isEnabled());
    quick.LoadProperties(d.p());
    EXPECT_TRUE(quick.CrystalEdit()->isEnabled());
    EXPECT_TRUE(quick.MoreOptionsButton()->isEnabled());
    EXPECT_EQ(quick.CrystalEdit()->text(), QStringLiteral("12 000 000"));
    QStringList captions;
    for (const TListSubItem *item : quick.list()->rowModel()->subItems())
        captions << item->Caption;
    EXPECT_EQ(captions, QStringList({"PLL Multiplier", "PLL Divider", "Core Clock Divider", "Core Clock",
                                     "Current Controlled Clock"}));
    const Row cclk = findRow({quick.list()}, "CCLK_INFO");
    const Row fcco = findRow({quick.list()}, "FCCO_INFO");
    EXPECT_EQ(cclk.text(1), QStringLiteral("24 000 000"));

    // The crystal: the edit shows bare digits while it has the focus, only
    // digits can be typed, and the information rows follow each key.
    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(quick.CrystalEdit(), &in);
    EXPECT_EQ(quick.CrystalEdit()->text(), QStringLiteral("12000000"));
    quick.CrystalEdit()->clear();
    QTest::keyClicks(quick.CrystalEdit(), QStringLiteral("1x0 000000"));
    EXPECT_EQ(d.p().Crystal.Value, QStringLiteral("10000000"));
    EXPECT_EQ(cclk.text(1), QStringLiteral("20 000 000"));
    EXPECT_EQ(fcco.text(1), QStringLiteral("40 000 000"));
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(quick.CrystalEdit(), &out);
    EXPECT_EQ(quick.CrystalEdit()->text(), QStringLiteral("10 000 000"));

    // A spin edit commits Value and EditValue at each change.
    auto *spin = qobject_cast<QSpinBox *>(select(findRow({quick.list()}, "PLLMUL")));
    ASSERT_TRUE(spin);
    spin->clear();
    QTest::keyClicks(spin, QStringLiteral("15"));
    EXPECT_EQ(d.field("PLLMUL")->Value, QStringLiteral("15"));
    EXPECT_EQ(d.field("PLLMUL")->EditValue, QStringLiteral("15"));
    EXPECT_EQ(fcco.text(1), QStringLiteral("300 000 000"));
    EXPECT_EQ(fcco.colour(), QColor(Qt::black)); // inside 275..550 MHz
    EXPECT_EQ(cclk.text(1), QStringLiteral("150 000 000"));
    EXPECT_EQ(cclk.colour(), QColor(Qt::red)); // above 100 MHz

    // Docked beside a work area, the red row is drawn red.
    {
        QMainWindow main;
        main.setCentralWidget(new QWidget);
        auto *dock = new QDockWidget(QStringLiteral("Quick Configuration"), &main);
        dock->setWidget(&quick);
        main.addDockWidget(Qt::LeftDockWidgetArea, dock);
        main.resize(800, 420);
        main.resizeDocks({dock}, {300}, Qt::Horizontal);
        main.show();
        QCoreApplication::processEvents();
        const QImage shot = main.grab().toImage();
        const QColor ink = darkestInk(cellImage(main, shot, cclk, 1));
        EXPECT_GT(ink.red(), 150);
        EXPECT_LT(ink.green(), 80);
        saveShot(shot, "quick-config-docked.png");
        dock->setWidget(nullptr);
        quick.setParent(nullptr);
    }

    quick.ClearProperties();
    EXPECT_EQ(quick.list()->rowModel()->rowCount(), 0);
    EXPECT_TRUE(quick.CrystalEdit()->text().isEmpty());
    EXPECT_FALSE(quick.CrystalEdit()->isEnabled());
    EXPECT_FALSE(quick.MoreOptionsButton()->isEnabled());
    // No longer bound: typing changes no project.
    QTest::keyClicks(quick.CrystalEdit(), QStringLiteral("5"));
    EXPECT_EQ(d.p().Crystal.Value, QStringLiteral("10000000"));
}

// The quick window's red rows give their limit too, and a crystal the
// oscillator cannot take is named under the list.
TEST(QuickDeviceStartupConfigurationForm, RedRowsGiveTheirLimit)
{
    Device d("LPC1343");
    TQuickDeviceStartupConfigurationForm quick;
    quick.LoadProperties(d.p());
    EXPECT_TRUE(quick.ProblemLines()->isHidden());
    const Row divider = findRow({quick.list()}, "CLKDIV");
    auto *combo = qobject_cast<QComboBox *>(select(divider));
    ASSERT_TRUE(combo);
    QTest::keyClick(combo, Qt::Key_Up); // "Disabled"
    EXPECT_EQ(d.field("CLKDIV")->Value, QStringLiteral("0"));
    EXPECT_EQ(divider.colour(), QColor(Qt::red));
    EXPECT_TRUE(divider.index(0).data(Qt::ToolTipRole).toString().contains(
        QLatin1String("System Clock Divider Disabled: stops the system clock")));
    EXPECT_FALSE(quick.ProblemLines()->isHidden());
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_NE(divider.colour(), QColor(Qt::red));
    EXPECT_TRUE(quick.ProblemLines()->isHidden());

    quick.CrystalEdit()->setText(QStringLiteral("30000000"));
    EXPECT_TRUE(quick.ProblemLines()->text().contains(
        QLatin1String("Crystal 30 000 000 Hz: outside 1 000 000 to 25 000 000 Hz (UM10375, system oscillator)")))
        << s(quick.ProblemLines()->text());
}

// A crystal that is no frequency is red with its reason as it is typed, and
// the clocks worked out from it are red too.
TEST(QuickDeviceStartupConfigurationForm, ACrystalThatIsNoFrequencyIsRedAtOnce)
{
    Device d("ATSAM3X8E");
    TQuickDeviceStartupConfigurationForm quick;
    quick.LoadProperties(d.p());
    quick.show();
    QApplication::setActiveWindow(&quick);
    QLineEdit *crystal = quick.CrystalEdit();
    // The text colours of an edit as the application gives them.
    const QPalette plain = QApplication::palette(crystal);
    auto text = [crystal](QPalette::ColorGroup group) { return crystal->palette().color(group, QPalette::Text); };
    EXPECT_EQ(text(QPalette::Active), plain.color(QPalette::Active, QPalette::Text));
    const Row master = findRow({quick.list()}, "CCLK_INFO");
    crystal->setFocus();
    crystal->selectAll();
    QTest::keyClick(crystal, Qt::Key_Delete);
    QTest::keyClicks(crystal, QStringLiteral("0"));
    EXPECT_EQ(d.p().Crystal.Value, QStringLiteral("0"));
    EXPECT_EQ(text(QPalette::Active), QColor(Qt::red));
    EXPECT_EQ(text(QPalette::Inactive), QColor(Qt::red));
    EXPECT_EQ(crystal->toolTip(), QStringLiteral("Crystal: not a frequency"));
    EXPECT_FALSE(quick.ProblemLines()->isHidden());
    EXPECT_EQ(quick.ProblemLines()->text(), QStringLiteral("Crystal: not a frequency"));
    EXPECT_EQ(master.colour(), QColor(Qt::red));

    QTest::keyClick(crystal, Qt::Key_Backspace);
    QTest::keyClicks(crystal, QStringLiteral("12000000"));
    EXPECT_EQ(text(QPalette::Active), plain.color(QPalette::Active, QPalette::Text));
    EXPECT_EQ(text(QPalette::Disabled), plain.color(QPalette::Disabled, QPalette::Text));
    EXPECT_TRUE(crystal->toolTip().isEmpty());
    EXPECT_TRUE(quick.ProblemLines()->isHidden());
    EXPECT_EQ(master.text(1), QStringLiteral("84 000 000"));
    EXPECT_EQ(master.colour(), QColor(Qt::black));
}

TEST(QuickDeviceStartupConfigurationForm, ManualModeLocksTheWindow)
{
    Device d("LPC1768");
    TQuickDeviceStartupConfigurationForm quick;
    quick.LoadProperties(d.p());
    for (const bool manual : {true, false}) {
        SCOPED_TRACE(manual);
        quick.SetManualMode(manual);
        EXPECT_EQ(quick.CrystalEdit()->isEnabled(), !manual);
        EXPECT_EQ(quick.list()->isEnabled(), !manual);
        EXPECT_EQ(quick.MoreOptionsButton()->isEnabled(), !manual);
        EXPECT_EQ(quick.toolTip(), manual ? QStringLiteral("SysInit unit is in manual management mode.\r\n"
                                                           "You can't change any value.")
                                          : QString());
    }
}

// A configuration file with numbers that are none, a divider of zero, or
// list values outside their lists: both windows open, the information rows
// are red when the family cannot compute, a line under the rows names the
// damaged value, and no value is changed.
TEST(DeviceStartupConfigurationForm, DamagedConfigurationFileOpens)
{
    struct Case
    {
        const char *name;
        const char *device;
        const char *crystal;
        std::vector<std::pair<const char *, const char *>> values;
        bool computes;
        const char *emptyListRow; // a list row whose value is outside its list
        const char *reason;       // the line naming the damaged value
    };
    const Case cases[] = {
        {"crystal no number", "LPC1768", "12x", {}, false, nullptr, "Crystal: not a frequency"},
        {"divider zero", "LPC1768", "12000000", {{"PLLDIV", "0"}}, false, nullptr, "PLL Divider 0: outside 1 to 32"},
        {"multiplier no number", "LPC1768", "12000000", {{"PLLMUL", "abc"}}, false, nullptr,
         "PLL Multiplier: not a number"},
        {"index past the list", "LPC1768", "12000000", {{"CLKSRC", "7"}, {"FLASHTIM", "-1"}}, true, "CLKSRC",
         nullptr},
        {"index no number", "LPC1768", "12000000", {{"_PCLK_UART0", "x"}, {"LINKER_SCRIPT", "9"}}, true,
         "_PCLK_UART0", "UART0 Clock Divider: not an entry of its list"},
        {"entry text outside the list", "LPC1788", "12000000", {{"PLL0DIV", "9"}}, true, "PLL0DIV", nullptr},
        {"entry text no number", "LPC1788", "12000000", {{"PLL0DIV", "x"}}, false, "PLL0DIV",
         "PLL0 Divider: not an entry of its list"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        {
            // Written by a project holding the damaged values, read by another.
            Device written(c.device);
            written.p().Crystal.Value = QString::fromLatin1(c.crystal);
            for (const auto &[name, value] : c.values)
                written.field(name)->Value = QString::fromLatin1(value);
            const QString project = written.tree.file(QStringLiteral("p.kvproj"));
            written.platform->SaveConfigFile(project);
            Device read(c.device);
            read.platform->LoadConfigFile(project);
            ASSERT_EQ(read.p().Crystal.Value, QString::fromLatin1(c.crystal));
            for (const auto &[name, value] : c.values)
                ASSERT_EQ(read.field(name)->Value, QString::fromLatin1(value));
            const QStringList before = read.values();

            TDeviceStartupConfigurationForm form(read.p().DeviceName);
            form.LoadProperties(read.p());
            TQuickDeviceStartupConfigurationForm quick;
            quick.LoadProperties(read.p());
            for (TFieldRowView *list : form.lists() + QList<TFieldRowView *>{quick.list()})
                for (TListSubItem *item : list->rowModel()->subItems())
                    if (item->Data->Kind == fkCalc && !c.computes) {
                        EXPECT_EQ((Row{list, item}.colour()), QColor(Qt::red)) << s(item->Data->Name);
                        EXPECT_EQ(item->Value, QStringLiteral("0")) << s(item->Data->Name);
                    }
            for (QLabel *lines : {form.ProblemLines(), quick.ProblemLines()}) {
                if (c.reason) {
                    EXPECT_FALSE(lines->isHidden());
                    EXPECT_TRUE(lines->text().split('\n').contains(QLatin1String(c.reason))) << s(lines->text());
                }
                // No limit is told of clocks computed from a damaged value.
                if (!c.computes) {
                    EXPECT_FALSE(lines->text().contains(QLatin1String(" Hz"))) << s(lines->text());
                }
            }
            if (c.emptyListRow) {
                const Row row = findRow(form.lists(), c.emptyListRow);
                EXPECT_EQ(row.text(TFieldRowModel::ValueColumn), QString());
                auto *combo = qobject_cast<QComboBox *>(select(row));
                ASSERT_TRUE(combo);
                EXPECT_EQ(combo->currentIndex(), -1);
                // Leaving the list without a choice keeps the value.
                select(findRow(form.lists(), "CCLK_INFO"));
                EXPECT_EQ(read.field(c.emptyListRow)->EditValue, QString::fromLatin1(c.values[0].second));
            }
            // Edits elsewhere still work, and Ok stays possible.
            type(findRow(form.lists(), "CLKDIV"), QStringLiteral("3"));
            EXPECT_EQ(read.field("CLKDIV")->EditValue, QStringLiteral("3"));
            EXPECT_TRUE(form.OkButton()->isEnabled());
            EXPECT_EQ(read.values(), before);

            if (std::string(c.name) == "crystal no number") {
                form.resize(700, 560);
                form.show();
                const QImage shot = form.grab().toImage();
                const Row cclk = findRow(form.lists(), "CCLK_INFO");
                const QColor ink = darkestInk(cellImage(form, shot, cclk, 0));
                EXPECT_GT(ink.red(), 150);
                EXPECT_LT(ink.green(), 80);
                saveShot(shot, "startup-config-red-rows.png");
            }
        }
    }
}
