// The debug window over the session model, with a session driver that runs
// without gdb (its written lines are read back and answered with gdb 13's
// recorded lines): lists, watch rows, menus and each command's text.
#include "core/base/Prompter.h"
#include "tests/platform/ui/WidgetTestHelpers.h"
#include "tests/support/TestSupport.h"
#include "toolchain/debug/GdbOutputParser.h"
#include "toolchain/debug/IDEDebuggerUnit.h"
#include "toolchain/debug/ui/DebugEditors.h"
#include "toolchain/debug/ui/DebugWindowUnit.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QMenu>
#include <QSignalSpy>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::toolchain;
using namespace velmora::toolchain::ui;

namespace {

struct FakeEditors : IDebugEditors {
    QString device = QStringLiteral("LPC9999");
    int hardwareStarts = 0;
    int simulatorStarts = 0;
    QString projectDevice() const override { return device; }
    void startHardwareSession() override { ++hardwareStarts; }
    void startSimulatorSession() override { ++simulatorStarts; }
    bool open = true;
    bool projectOpen() const override { return open; }
    QString activeSourceFile() const override { return {}; }
    QString activeSourceText() const override { return {}; }
    bool insertInActiveSource(const QString &) override { return false; }
    bool showSourceTopLine(const QString &, int) override { return false; }
    void repaintSource(const QString &) override {}
};

QStringList written(TIDEDebugger &d, QList<QByteArray> answers = {})
{
    QStringList lines;
    for (int guard = 0; guard < 100; ++guard) {
        const QByteArray bytes = d.TakeWrittenBytes();
        if (bytes.isEmpty())
            break;
        for (const QByteArray &l : bytes.split('\n'))
            if (!l.trimmed().isEmpty())
                lines << QString::fromUtf8(l.trimmed());
        d.FeedOutput(answers.isEmpty() ? QByteArray("(gdb) ") : answers.takeFirst() + "\n(gdb) ");
    }
    return lines;
}

QStringList rowText(const QAbstractItemModel *m, int row)
{
    QStringList out;
    for (int c = 0; c < m->columnCount(); ++c)
        out << m->data(m->index(row, c)).toString();
    return out;
}

class DebugWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::writeFile(tree.file(QStringLiteral("McuDefs/LPC9999.def")),
                        qCompress(test::readFile(test::dataPath(QStringLiteral("devices/LPC9999.txt")))).mid(4));
        setDebugEditors(&editors);
    }
    void TearDown() override { setDebugEditors(nullptr); }

    test::TempInstallTree tree;
    FakeEditors editors;
    TIDEDebugger debugger;
    core::RecordingPrompter prompter;
};

TEST(DebugWindowLists, GlobalVariablesFromInfoVarRows)
{
    const QStringList variables = {
        QStringLiteral("0x10000054  U_$P$BLINK_$$_COUNTER="),
        QStringLiteral("0x10000058  U_$LEDS_$$_STATE="),
        QStringLiteral("0x1000005c  U_$P$BLINK_$$_COUNTER="),           // a name once
        QStringLiteral("0x10000060  FPC_THREADVAR_RELOCATE="),           // not a program's or unit's
        QStringLiteral("0x10000054 <U_$P$BLINK_$$_COUNTER>=0x00000000"), // an "x" row
        QStringLiteral("junk=0x1"),
        QStringLiteral("0x100000bc  U_$P$BLINK_$$_FLAGS="),              // gdb's lower-case digits
    };
    EXPECT_EQ(GlobalVariableList(variables), (QStringList{"COUNTER=0x10000054", "STATE=0x10000058", "FLAGS=0x100000BC"}));
}

// The window made before a project opens (its layout restored at start, the
// last project opened after it): its start commands follow the project's
// opening and closing, not only the sessions.
TEST_F(DebugWindowTest, StartCommandsFollowTheProjectOpeningAndClosing)
{
    editors.open = false;
    TDebugWindowForm form(nullptr, &debugger);
    QAction *simulate = form.actions7().at(0);
    EXPECT_FALSE(simulate->isEnabled());
    // The program after what opened or closed the project (a click, a
    // timer): its event loop about to wait.
    const auto afterAnEvent = [&form] {
        QEvent event(QEvent::User);
        QCoreApplication::sendEvent(&form, &event);
        test::becomeIdle();
    };
    for (const bool open : {true, false, true}) {
        editors.open = open;
        afterAnEvent();
        EXPECT_EQ(simulate->isEnabled(), open);
        for (int i = 2; i < 7; ++i)
            EXPECT_FALSE(form.actions7().at(i)->isEnabled()) << i;
    }
}

TEST_F(DebugWindowTest, ControlsListsAndWatchRowsWithoutSession)
{
    TDebugWindowForm form(nullptr, &debugger);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Debug Window"));
    QStringList hints;
    for (QAction *a : form.actions7())
        hints << a->toolTip();
    EXPECT_EQ(hints, (QStringList{"Start a simulation", "Start hardware debug session", "Stop the debugger",
                                  "Step by Step", "Step Into (by machine instruction)", "Go to the next line",
                                  "Continue"}));
    const QList<QAction *> actions = form.actions7();
    EXPECT_TRUE(actions[0]->isEnabled());
    EXPECT_FALSE(actions[1]->isEnabled()) << "no hardware back end selected";
    for (int i = 2; i < 7; ++i)
        EXPECT_FALSE(actions[i]->isEnabled()) << i;
    EXPECT_EQ(form.tabs()->tabText(0), QStringLiteral(" Registers "));
    EXPECT_EQ(form.tabs()->tabText(1), QStringLiteral(" Global vars "));
    EXPECT_EQ(form.tabs()->tabText(2), QStringLiteral(" Local vars "));
    const QAbstractItemModel *m = form.view()->model();
    QStringList header;
    for (int c = 0; c < 4; ++c)
        header << m->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(header, (QStringList{"Name", "Address", "Hex Value", "Dec Value"}));
    QStringList menu;
    for (QAction *a : form.menu()->actions())
        menu << a->text();
    EXPECT_EQ(menu, (QStringList{"Modify Value", "Delete"}));

    // "Start a simulation" starts the simulator session (the main window's
    // build and start).
    actions[0]->trigger();
    EXPECT_EQ(editors.simulatorStarts, 1);
    EXPECT_TRUE(prompter.texts().isEmpty());

    // The register list: the device name as stored; "$" dropped.
    form.LoadRegisterList();
    EXPECT_EQ(form.RegisterListLines(),
              (QStringList{"CORE_ID=0xE000ED00", "T0TCR=0x40004004", "T1TCR=0x40008004"}));
    EXPECT_EQ(form.combo()->count(), 3);
    editors.device = QStringLiteral("lpc9999");
    form.LoadRegisterList();
    EXPECT_EQ(form.RegisterListLines(), (QStringList{"CORE_ID=0xE000ED00", "T0TCR=0x40004004"}));
    editors.device = QStringLiteral("LPC0000");
    form.LoadRegisterList();
    EXPECT_TRUE(form.RegisterListLines().isEmpty()) << "no definition, no list";
    test::writeFile(tree.file(QStringLiteral("McuDefs/LPC9998.def")), "not a zlib stream");
    editors.device = QStringLiteral("LPC9998");
    form.LoadRegisterList();
    EXPECT_TRUE(form.RegisterListLines().isEmpty()) << "a damaged definition, no list";
    EXPECT_EQ(form.combo()->count(), 0);
    editors.device = QStringLiteral("LPC9999");
    form.LoadRegisterList();

    // The same register twice is one row.
    form.combo()->setCurrentText(QStringLiteral("T0TCR"));
    form.AddWatch();
    form.AddWatch();
    ASSERT_EQ(m->rowCount(), 1);
    EXPECT_EQ(rowText(m, 0), (QStringList{"T0TCR", "0x40004004", "$00000000", "0"}));

    // A local watch: the combo box is editable, the name an identifier.
    form.tabs()->setCurrentIndex(TDebugWindowForm::LocalsTab);
    EXPECT_TRUE(form.combo()->isEditable());
    form.combo()->setEditText(QStringLiteral("1st"));
    form.AddWatch();
    EXPECT_EQ(m->rowCount(), 1);
    form.combo()->setEditText(QStringLiteral("twice"));
    form.AddWatch();
    ASSERT_EQ(m->rowCount(), 2);
    EXPECT_EQ(rowText(m, 1), (QStringList{"TWICE", "<unknown>", "$00000000", "0"}));
    EXPECT_EQ(debugger.Model().LocalVariables(), QStringList{"twice=0"}) << "the local list until gdb answers";

    form.ClearAll();
    EXPECT_EQ(m->rowCount(), 0);
    EXPECT_TRUE(debugger.Model().LocalVariables().isEmpty());
    EXPECT_EQ(form.combo()->count(), 0);
}

// A watch's name shows whole, however long: its column widens to it.
TEST_F(DebugWindowTest, ALongWatchNameShowsWhole)
{
    TDebugWindowForm form(nullptr, &debugger);
    form.resize(360, 300);
    form.show();
    QCoreApplication::processEvents();
    const int before = form.view()->header()->sectionSize(0);
    debugger.Model().AddWatch(QStringLiteral("SYSCON_WDTOSCCTRL"), TWatchKind::Register, QStringLiteral("0x40048024"));
    QCoreApplication::processEvents();
    ASSERT_EQ(form.view()->model()->rowCount(), 1);
    const int name = form.view()->fontMetrics().horizontalAdvance(QStringLiteral("SYSCON_WDTOSCCTRL"));
    ASSERT_GT(name, before) << "the name is not longer than the column was";
    EXPECT_GT(form.view()->header()->sectionSize(0), name) << "the name is cut";
}

TEST_F(DebugWindowTest, SessionCommandsAndRowUpdates)
{
    TDebugWindowForm form(nullptr, &debugger);
    const QAbstractItemModel *m = form.view()->model();
    form.LoadRegisterList();
    form.combo()->setCurrentText(QStringLiteral("CORE_ID"));
    form.AddWatch(); // before the session: numbered at its launch
    debugger.BeginDetachedSession(false);
    debugger.FeedOutput("(gdb) ");
    written(debugger);
    form.updateActions();
    for (int i = 2; i < 7; ++i)
        EXPECT_TRUE(form.actions7()[i]->isEnabled()) << i;
    EXPECT_FALSE(form.actions7()[0]->isEnabled());

    // A register watch added during the session: gdb numbers its display
    // and its answer's value shows at once.
    form.combo()->setCurrentText(QStringLiteral("T0TCR"));
    form.AddWatch();
    EXPECT_EQ(written(debugger, {"2: *0x40004004 = 5"}), QStringList{"display *0x40004004"});
    ASSERT_EQ(debugger.Model().Watches().at(1).DisplayNumber, 2);
    EXPECT_EQ(rowText(m, 1), (QStringList{"T0TCR", "0x40004004", "$00000005", "5"}));

    // A global variable from the "info var" rows, added and displayed.
    debugger.Model().Apply(TGdbOutputParser::parseLine("0x10000054  U_$P$BLINK_$$_COUNTER"));
    form.tabs()->setCurrentIndex(1);
    ASSERT_EQ(form.combo()->count(), 1);
    EXPECT_EQ(form.combo()->itemText(0), QStringLiteral("COUNTER"));
    form.AddWatch();
    // In its own type.
    EXPECT_EQ(written(debugger, {"3: {__typeof__(COUNTER)} 0x10000054 = 0"}),
              QStringList{"display {__typeof__(COUNTER)} 0x10000054"});

    // A local watch gets no display (nor, before the first stop, a query).
    form.tabs()->setCurrentIndex(2);
    form.combo()->setEditText(QStringLiteral("twice"));
    form.AddWatch();
    EXPECT_TRUE(written(debugger).isEmpty());
    ASSERT_EQ(m->rowCount(), 4);

    // The next stop: display rows and the local answer change their rows only.
    QSignalSpy changes(m, &QAbstractItemModel::dataChanged);
    QSignalSpy resets(m, &QAbstractItemModel::modelReset);
    QList<TGdbRecord> records = TGdbOutputParser::parseLine("3: {__typeof__(COUNTER)} 0x10000054 = 7");
    records += TGdbOutputParser::parseLine("LOCAL_VAR:NAME=TWICE:ADDR=10007f94:HEX=2");
    debugger.Model().Apply(records);
    EXPECT_EQ(rowText(m, 2), (QStringList{"COUNTER", "0x10000054", "$00000007", "7"}));
    EXPECT_EQ(rowText(m, 3), (QStringList{"TWICE", "0x10007F94", "$00000002", "2"})) << "eight digits, as every watch";
    QList<int> rows;
    for (const QList<QVariant> &c : changes)
        rows << c.at(0).toModelIndex().row();
    EXPECT_EQ(rows, (QList<int>{2, 3}));
    EXPECT_EQ(resets.size(), 0);
    // The local list holds the address gdb gave, one line per watch.
    EXPECT_EQ(debugger.Model().LocalVariables(), QStringList{"twice=0x10007F94"});
    debugger.Model().Apply(TGdbOutputParser::parseLine("LOCAL_VAR:NAME=TWICE:ADDR=10007f84:HEX=2"));
    EXPECT_EQ(debugger.Model().LocalVariables(), QStringList{"twice=0x10007F84"});
    debugger.Model().Apply(TGdbOutputParser::parseLine("LOCAL_VAR:NAME=TWICE:ADDR=10007f94:HEX=2"));
    // A malformed display row changes nothing.
    changes.clear();
    debugger.Model().Apply(TGdbOutputParser::parseLine("9: *0x1 = 5"));
    EXPECT_TRUE(changes.isEmpty());

    // Modify: a register's word at once; a variable in the type gdb gives
    // it, then its value shows; a local watch without address is refused.
    ASSERT_TRUE(form.ModifyWatch(1, QStringLiteral("4294967295")));
    EXPECT_EQ(rowText(m, 1), (QStringList{"T0TCR", "0x40004004", "$FFFFFFFF", "4294967295"}));
    EXPECT_EQ(written(debugger), QStringList{"set *((int *) 0x40004004) = 4294967295"});
    ASSERT_TRUE(form.ModifyWatch(2, QStringLiteral("48879")));
    EXPECT_EQ(written(debugger, {"VAR_TYPE:SIZE=4:SIGNED=1:INTEGER=1"}),
              (QStringList{"printf \"VAR_TYPE:SIZE=%u:SIGNED=%d:INTEGER=%d\\n\",sizeof(COUNTER),"
                           "(__typeof__(COUNTER))-1<0,(__typeof__(COUNTER))1/2==0",
                           "set var {__typeof__(COUNTER)} 0x10000054 = 48879"}));
    EXPECT_EQ(rowText(m, 2), (QStringList{"COUNTER", "0x10000054", "$0000BEEF", "48879"}));
    debugger.Model().Watches()[3].Address = QStringLiteral("0");
    prompter.clear();
    EXPECT_FALSE(form.ModifyWatch(3, QStringLiteral("5")));
    EXPECT_EQ(prompter.questions().size(), 1);
    EXPECT_TRUE(written(debugger).isEmpty()) << "nothing is written to address 0";

    // Delete ends a display by its number; a local watch has none.
    form.DeleteWatch(1);
    EXPECT_EQ(written(debugger), QStringList{"undisplay 2"});
    form.DeleteWatch(2);
    EXPECT_TRUE(written(debugger).isEmpty());
    EXPECT_EQ(m->rowCount(), 2);
    EXPECT_TRUE(debugger.Model().LocalVariables().isEmpty()) << "a deleted local watch leaves the local list";

    // The stepping buttons.
    for (int i = 3; i < 7; ++i)
        form.actions7()[i]->trigger();
    EXPECT_EQ(written(debugger), (QStringList{"step", "stepi", "next", "continue"}));

    // A local watch added while the program is stopped is read at once, in
    // its own type; back in the caller gdb knows no such name and the row
    // says so.
    form.actions7()[5]->trigger();
    EXPECT_EQ(written(debugger, {"\032\032/p/blink.pas:11:100:beg:0x10"}), (QStringList{"next", "info registers"}));
    form.tabs()->setCurrentIndex(TDebugWindowForm::LocalsTab);
    form.combo()->setEditText(QStringLiteral("cnt"));
    form.AddWatch();
    EXPECT_EQ(written(debugger, {"LOCAL_VAR:NAME=CNT:ADDR=10007f90:HEX=ffffffff:DEC=-1"}),
              QStringList{"printf \"LOCAL_VAR:NAME=CNT:ADDR=%x:HEX=%x:DEC=%lld\\n\",&CNT,CNT,CNT"});
    EXPECT_EQ(rowText(m, 2), (QStringList{"CNT", "0x10007F90", "$FFFFFFFF", "-1"}));
    EXPECT_EQ(debugger.Model().LocalVariables(), QStringList{"cnt=0x10007F90"});
    EXPECT_TRUE(debugger.Model().Variables().contains(QStringLiteral("CNT=-1")));
    form.actions7()[5]->trigger();
    written(debugger, {"\032\032/p/blink.pas:20:300:beg:0x40", "", "No symbol \"CNT\" in current context."});
    EXPECT_EQ(rowText(m, 2), (QStringList{"CNT", "<unknown>", "<out of scope>", "<out of scope>"}));
    EXPECT_EQ(debugger.Model().LocalVariables(), QStringList{"cnt=0"});
    EXPECT_FALSE(debugger.Model().Variables().contains(QStringLiteral("CNT=-1")));

    form.ResetValues();
    EXPECT_EQ(rowText(m, 1), (QStringList{"COUNTER", "0x10000054", "$00000000", "0"}));
    EXPECT_EQ(form.tabs()->currentIndex(), 0);
}

// "Modify Value" of a variable: gdb's answer about its type decides what
// is written ("set var" in its own type and size) or why nothing is.
TEST_F(DebugWindowTest, ModifyValueWritesAVariableInTheTypeGdbGives)
{
    TDebugWindowForm form(nullptr, &debugger);
    const QAbstractItemModel *m = form.view()->model();
    debugger.BeginDetachedSession(false);
    debugger.FeedOutput("(gdb) ");
    written(debugger);
    debugger.Model().Apply(TGdbOutputParser::parseLine("0x10000058  U_$P$BLINK_$$_SMALL"));
    form.tabs()->setCurrentIndex(TDebugWindowForm::GlobalsTab);
    form.combo()->setCurrentText(QStringLiteral("SMALL"));
    form.AddWatch();
    written(debugger, {"1: {__typeof__(SMALL)} 0x10000058 = 1 '\\001'"});
    ASSERT_EQ(rowText(m, 0), (QStringList{"SMALL", "0x10000058", "$00000001", "1"}));

    const QString query = QStringLiteral("printf \"VAR_TYPE:SIZE=%u:SIGNED=%d:INTEGER=%d\\n\",sizeof(SMALL),"
                                         "(__typeof__(SMALL))-1<0,(__typeof__(SMALL))1/2==0");
    const QString refusal = QStringLiteral("The value of SMALL is not changed: ");
    struct Case {
        const char *answer;  // gdb's to the type query
        const char *value;   // the value editor's decimal text
        const char *written; // the write, '' for none
        const char *dec, *hex;
        const char *message; // why nothing is written, '' when it is
    } cases[] = {
        {"VAR_TYPE:SIZE=1:SIGNED=0:INTEGER=1", "255", "= 255", "255", "$000000FF", ""},
        {"VAR_TYPE:SIZE=1:SIGNED=0:INTEGER=1", "256", "", "", "",
         "256 does not fit SMALL, a variable of 1 byte: the value editor takes 0 to 255 for it."},
        {"VAR_TYPE:SIZE=1:SIGNED=1:INTEGER=1", "200", "= -56", "-56", "$FFFFFFC8", ""},
        {"VAR_TYPE:SIZE=1:SIGNED=1:INTEGER=1", "300", "", "", "",
         "300 does not fit SMALL, a variable of 1 byte: the value editor takes 0 to 255 for it (128 to 255 are its "
         "negative values)."},
        {"VAR_TYPE:SIZE=2:SIGNED=0:INTEGER=1", "65535", "= 65535", "65535", "$0000FFFF", ""},
        {"VAR_TYPE:SIZE=2:SIGNED=0:INTEGER=1", "65536", "", "", "",
         "65536 does not fit SMALL, a variable of 2 bytes: the value editor takes 0 to 65535 for it."},
        {"VAR_TYPE:SIZE=2:SIGNED=1:INTEGER=1", "32768", "= -32768", "-32768", "$FFFF8000", ""},
        {"VAR_TYPE:SIZE=4:SIGNED=1:INTEGER=1", "4294967295", "= -1", "-1", "$FFFFFFFF", ""},
        {"VAR_TYPE:SIZE=4:SIGNED=0:INTEGER=1", "4294967295", "= 4294967295", "4294967295", "$FFFFFFFF", ""},
        {"VAR_TYPE:SIZE=8:SIGNED=1:INTEGER=1", "4294967295", "= 4294967295", "4294967295", "$FFFFFFFF", ""},
        {"VAR_TYPE:SIZE=4:SIGNED=1:INTEGER=0", "3", "", "", "",
         "SMALL is not an integer variable: the value editor cannot change it."},
        {"Invalid cast.", "3", "", "", "", "gdb knows no type of SMALL here: Invalid cast."},
        {"No symbol \"SMALL\" in current context.", "3", "", "", "",
         "gdb knows no type of SMALL here: No symbol \"SMALL\" in current context."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.answer) + " " + c.value);
        debugger.Model().Watches()[0].DecValue = QStringLiteral("1");
        debugger.Model().Watches()[0].HexValue = QStringLiteral("$00000001");
        emit debugger.Model().changed();
        prompter.clear();
        ASSERT_TRUE(form.ModifyWatch(0, QLatin1String(c.value)));
        QStringList expected{query};
        if (*c.written)
            expected << QStringLiteral("set var {__typeof__(SMALL)} 0x10000058 ") + QLatin1String(c.written);
        EXPECT_EQ(written(debugger, {c.answer}), expected);
        if (*c.written) {
            EXPECT_EQ(rowText(m, 0), (QStringList{"SMALL", "0x10000058", c.hex, c.dec}));
            EXPECT_TRUE(prompter.texts().isEmpty());
        } else {
            EXPECT_EQ(rowText(m, 0), (QStringList{"SMALL", "0x10000058", "$00000001", "1"})) << "unchanged";
            EXPECT_EQ(prompter.texts(), QStringList{refusal + QLatin1String(c.message)});
        }
    }

    // A local at the address gdb gave at this stop; a step asked before
    // gdb's answer comes after the write.
    form.tabs()->setCurrentIndex(TDebugWindowForm::LocalsTab);
    form.combo()->setEditText(QStringLiteral("cnt"));
    form.AddWatch();
    debugger.Model().Apply(TGdbOutputParser::parseLine("LOCAL_VAR:NAME=CNT:ADDR=10007f90:HEX=2:DEC=2"));
    prompter.clear();
    ASSERT_TRUE(form.ModifyWatch(1, QStringLiteral("7")));
    form.actions7()[3]->trigger();
    const QStringList lines = written(debugger, {"VAR_TYPE:SIZE=1:SIGNED=0:INTEGER=1"});
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.mid(1, 2), (QStringList{"set var {__typeof__(CNT)} 0x10007F90 = 7", "step"}));
    EXPECT_TRUE(prompter.texts().isEmpty());

    // A watch deleted before gdb's answer: nothing is written.
    ASSERT_TRUE(form.ModifyWatch(0, QStringLiteral("5")));
    form.DeleteWatch(0);
    const QStringList after = written(debugger, {"VAR_TYPE:SIZE=1:SIGNED=0:INTEGER=1"});
    EXPECT_FALSE(after.join('\n').contains(QLatin1String("set var"))) << after.join('\n').toStdString();
}

// A local variable is one watch by its name, Pascal's way (case
// insensitive), before and after gdb gave its address; a global of that
// name is another watch.
TEST_F(DebugWindowTest, ALocalIsOneWatchByItsName)
{
    TDebugWindowForm form(nullptr, &debugger);
    const QAbstractItemModel *m = form.view()->model();
    form.tabs()->setCurrentIndex(TDebugWindowForm::LocalsTab);
    const auto add = [&](const char *name) {
        form.combo()->setEditText(QLatin1String(name));
        form.AddWatch();
    };
    add("cnt");
    add("CNT");
    ASSERT_EQ(m->rowCount(), 1);
    debugger.Model().Apply(TGdbOutputParser::parseLine("LOCAL_VAR:NAME=CNT:ADDR=10007f90:HEX=2:DEC=2"));
    ASSERT_EQ(rowText(m, 0).at(1), QStringLiteral("0x10007F90"));
    for (const char *again : {"cnt", "Cnt", "CNT"})
        add(again);
    EXPECT_EQ(m->rowCount(), 1);
    EXPECT_EQ(debugger.Model().LocalVariables(), QStringList{"cnt=0x10007F90"});
    // Out of scope, then named again.
    debugger.Model().SetOutOfScope(QStringLiteral("CNT"));
    add("cNt");
    EXPECT_EQ(m->rowCount(), 1);

    debugger.Model().Apply(TGdbOutputParser::parseLine("0x10000054  U_$P$BLINK_$$_CNT"));
    form.tabs()->setCurrentIndex(TDebugWindowForm::GlobalsTab);
    form.combo()->setCurrentText(QStringLiteral("CNT"));
    form.AddWatch();
    form.AddWatch();
    EXPECT_EQ(m->rowCount(), 2);
    form.tabs()->setCurrentIndex(TDebugWindowForm::LocalsTab);
    add("cnt");
    EXPECT_EQ(m->rowCount(), 2) << "the local is there already";
}

} // namespace
