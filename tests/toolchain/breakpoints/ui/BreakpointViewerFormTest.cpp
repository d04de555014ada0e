// The breakpoint list and its properties dialog over a breakpoint store,
// with a session driver that runs without gdb (its written lines are read
// back): rows, pictures, the dialog's messages, and each gdb command.
#include "core/base/Prompter.h"
#include "tests/platform/ui/WidgetTestHelpers.h"
#include "tests/support/TestSupport.h"
#include "toolchain/breakpoints/BreakpointStore.h"
#include "toolchain/debug/IDEDebuggerUnit.h"
#include "toolchain/breakpoints/ui/BreakpointPropertiesUnit.h"
#include "toolchain/breakpoints/ui/BreakpointViewerUnit.h"
#include "toolchain/debug/ui/DebugEditors.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QCheckBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::toolchain;
using namespace velmora::toolchain::ui;

namespace {

struct FakeEditors : IDebugEditors {
    bool project = true;
    QString active;
    QString text;
    QStringList calls;
    QString projectDevice() const override { return QStringLiteral("LPC1313"); }
    void startHardwareSession() override {}
    void startSimulatorSession() override {}
    bool projectOpen() const override { return project; }
    QString activeSourceFile() const override { return active; }
    QString activeSourceText() const override { return text; }
    bool insertInActiveSource(const QString &t) override
    {
        calls << QStringLiteral("insert ") + t;
        return true;
    }
    bool showSourceTopLine(const QString &fileName, int topLine) override
    {
        calls << QStringLiteral("top %1 %2").arg(fileName).arg(topLine);
        return true;
    }
    void repaintSource(const QString &fileName) override { calls << QStringLiteral("repaint ") + fileName; }
};

// Every line the driver writes, each answered by a bare prompt unless an
// answer is queued for it.
QStringList written(TIDEDebugger &d, QList<QByteArray> answers = {})
{
    // Works in rounds, as gdb and the driver do: take what was written, note its lines, feed one
    // answer. Feeding the answer can release the next queued command, so the result holds the
    // whole exchange in the order gdb would have seen it.
    QStringList lines;
    // A hundred rounds are far more than any expected exchange here. A driver that kept writing
    // would end the loop and fail the comparison instead of hanging the test.
    for (int guard = 0; guard < 100; ++guard) {
        const QByteArray bytes = d.TakeWrittenBytes();
        if (bytes.isEmpty())
            break;
        for (const QByteArray &l : bytes.split('\n'))
            if (!l.trimmed().isEmpty())
                lines << QString::fromUtf8(l.trimmed());
        // One queued answer is used up per round, whatever it holds, so an empty string in a
        // test's list keeps the place of a command that gets no text back. A prompt follows each
        // answer, because the prompt tells the driver that the command is done.
        d.FeedOutput(answers.isEmpty() ? QByteArray("(gdb) ") : answers.takeFirst() + "\n(gdb) ");
    }
    return lines;
}

// Joins one store, one driver bound to it, and the fake editors over a small source file on disk.
// The file is real because the form reads it to decide which lines hold code and how many there
// are.
class BreakpointViewerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        source = dir.filePath(QStringLiteral("blink.pas"));
        // Seven lines: 1 program, 2 var, 3 begin, 4 only a comment, 5 and 6 the assignments, 7
        // end. The tests count on 5 and 6 holding code, on 4 holding none, and on 7 being the last
        // line the dialog takes.
        test::writeFile(source, "program blink;\nvar counter: longint;\nbegin\n  // wait\n  counter := 1;\n"
                                "  counter := 2;\nend.\n");
        editors.active = source;
        setDebugEditors(&editors);
        debugger.setBreakpointStore(&store);
    }
    // The registered pointer leads to a member of this fixture, so it has to be withdrawn before
    // the fixture is destroyed, or the next user of the editors would reach a dead object.
    void TearDown() override { setDebugEditors(nullptr); }

    // A session as the driver has it once gdb numbered the breakpoints.
    void startSession()
    {
        debugger.BeginDetachedSession(true);
        debugger.FeedOutput("(gdb) ");
        // Numbers run from 2 in the store's order, so the first breakpoint is "cond 2" and the
        // second "cond 3" in the expected commands. Only breakpoints already in the store get one,
        // so a test adds them before it calls startSession.
        int number = 2;
        for (TBreakPoint *bp : store.Breakpoints())
            bp->GdbNumber = number++;
        // Throws away whatever the start of the session wrote, so the next call of written returns
        // just the commands of the action under test.
        written(debugger);
    }

    QTemporaryDir dir;
    QString source;
    FakeEditors editors;
    // Declared before the driver that keeps a pointer to it: members are destroyed in reverse
    // order, so the store is still there while the driver goes.
    TBreakpointStore store;
    TIDEDebugger debugger;
    // Collects the messages the dialogs would show, so that texts() gives them in order. A test
    // that runs several cases calls clear() between them, as the list grows otherwise.
    core::RecordingPrompter prompter;
};

QString cell(const QAbstractItemModel *m, int row, int column, int role = Qt::DisplayRole)
{
    return m->data(m->index(row, column), role).toString();
}

TEST_F(BreakpointViewerTest, RowsColumnsPicturesAndActions)
{
    // The form is built on an empty store, so the three rows checked below can only come from the
    // store telling the form about each new breakpoint.
    TBreakpointViewerForm form(nullptr, &store, &debugger);
    TBreakPoint *active = store.AddBreakpoint(5, true, source);
    active->Condition = QStringLiteral("counter > 2");
    active->HitCount = 3;
    TBreakPoint *noCode = store.AddBreakpoint(4, false, source);
    noCode->Actions = TBreakPoint::baBreak | TBreakPoint::baEvaluate | TBreakPoint::baLogMessage;
    TBreakPoint *off = store.AddBreakpoint(6, true, source);
    store.SetState(off, TBreakPoint::bsDisabled);
    // Set after the last notice of the store. The Action column still has to show it, so the model
    // must read the breakpoint when asked and not a copy made when the row appeared.
    off->Actions = TBreakPoint::baLogMessage;

    const QAbstractItemModel *m = form.view()->model();
    ASSERT_EQ(m->rowCount(), 3);
    QStringList header;
    for (int c = 0; c < m->columnCount(); ++c)
        header << m->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(header.join('|'), QStringLiteral("Unit|Line|Condition|Action|Hit Count"));
    EXPECT_EQ(cell(m, 0, 0), QStringLiteral("blink.pas"));
    EXPECT_EQ(cell(m, 0, 1), QStringLiteral("5"));
    EXPECT_EQ(cell(m, 0, 2), QStringLiteral("counter > 2"));
    EXPECT_EQ(cell(m, 0, 3), QStringLiteral("Break"));
    EXPECT_EQ(cell(m, 0, 4), QStringLiteral("3"));
    EXPECT_EQ(cell(m, 1, 3), QStringLiteral("Break; Expression evaluation; Generate Event message"));
    EXPECT_EQ(cell(m, 2, 3), QStringLiteral("Generate Event message"));
    // A row is unchecked only when its breakpoint is disabled. The second one, added as having no
    // code, still counts as switched on, and only its picture tells it from the first.
    const int checks[3] = {Qt::Checked, Qt::Checked, Qt::Unchecked};
    QList<qint64> pictures;
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(m->data(m->index(row, 0), Qt::CheckStateRole).toInt(), checks[row]) << row;
        // An icon's cache key is shared by its copies and differs between separately made icons,
        // so three different keys show that the three states do not share one picture.
        pictures << m->data(m->index(row, 0), Qt::DecorationRole).value<QIcon>().cacheKey();
    }
    EXPECT_NE(pictures[0], pictures[1]);
    EXPECT_NE(pictures[1], pictures[2]);
    EXPECT_NE(pictures[0], pictures[2]);

    QStringList hints;
    for (QAction *a : form.toolBar()->actions())
        if (!a->isSeparator())
            hints << a->toolTip();
    EXPECT_EQ(hints, (QStringList{"Add a new Breakpoint", "Remove Breakpoint", "Breakpoint properties...",
                                  "Enable all breakpoints", "Delete all breakpoints", "Disable all breakpoints"}));
    EXPECT_TRUE(form.addAction()->isEnabled());
    EXPECT_FALSE(form.removeAction()->isEnabled()) << "no row selected";
    form.view()->setCurrentIndex(m->index(1, 0));
    EXPECT_TRUE(form.removeAction()->isEnabled());
    EXPECT_TRUE(form.propertiesAction()->isEnabled());
    // A store change keeps the selection.
    form.model()->setData(m->index(1, 0), Qt::Unchecked, Qt::CheckStateRole);
    // Two changes reach the list while row 1 is selected: its own box is unchecked and a fourth
    // breakpoint is added. A list that rebuilt itself without restoring the current row would lose
    // the selection here. The extra breakpoint is deleted again so that the counts below stay at
    // three.
    store.AddBreakpoint(7, true, source);
    EXPECT_EQ(form.selectedBreakpoint(), noCode);
    store.DeleteBreakpoint(7, source);
    // Changing the flag sends no signal, so updateActions is called directly to make the form look
    // at the project again.
    editors.project = false;
    form.updateActions();
    EXPECT_FALSE(form.addAction()->isEnabled());
    EXPECT_FALSE(form.deleteAllAction()->isEnabled());

    // Double-click scrolls an open editor so that Line - 5 is on top.
    form.ShowBreakpointSource(2);
    EXPECT_EQ(editors.calls.last(), QStringLiteral("top %1 1").arg(source));

    // Clear empties the list on screen and leaves the store alone, which is why Refresh can bring
    // back all three rows.
    form.Clear();
    EXPECT_EQ(m->rowCount(), 0);
    form.Refresh();
    EXPECT_EQ(m->rowCount(), 3);
}

// At the right panel's default width (400 pixels) every column shows its
// whole heading ("Hit Count" was cut to "Hit"), all within the view.
TEST_F(BreakpointViewerTest, EveryHeadingShowsAtTheDocksWidth)
{
    TBreakpointViewerForm form(nullptr, &store, &debugger);
    store.AddBreakpoint(5, true, source)->Condition = QStringLiteral("STEP == 2");
    form.resize(400, 200);
    form.show();
    // Lets the pending show and resize events run. Before that the header has not been laid out at
    // this width and its section sizes mean nothing.
    QCoreApplication::processEvents();
    const QHeaderView *header = form.view()->header();
    for (int c = 0; c < header->count(); ++c)
        EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c))
            << form.view()->model()->headerData(c, Qt::Horizontal).toString().toStdString();
    EXPECT_LE(header->length(), form.view()->viewport()->width());

    // Every action of a row shows whole ("Generate..." was cut): the list
    // scrolls sideways instead.
    TBreakPoint *logging = store.AddBreakpoint(6, true, source);
    // Writing the field directly tells nobody, so NotifyChanged follows for the form to measure
    // the longer text.
    logging->Actions = TBreakPoint::baBreak | TBreakPoint::baLogMessage;
    store.NotifyChanged(logging);
    form.Refresh();
    QCoreApplication::processEvents();
    const QModelIndex action = form.view()->model()->index(1, 3);
    ASSERT_EQ(action.data().toString(), QStringLiteral("Break; Generate Event message"));
    EXPECT_GE(header->sectionSize(3), form.view()->fontMetrics().horizontalAdvance(action.data().toString()));
    EXPECT_NE(form.view()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST_F(BreakpointViewerTest, PropertiesDialogMessagesAndFields)
{
    store.AddBreakpoint(5, true, source);
    TBreakpointPropertiesForm dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Breakpoint properties..."));
    EXPECT_FALSE(dialog.lineField()->isEnabled());
    dialog.PrepareAdd(source, 7, &store);
    EXPECT_EQ(dialog.fileNameField()->text(), QStringLiteral("blink.pas"));
    EXPECT_FALSE(dialog.fileNameField()->isEnabled());
    EXPECT_TRUE(dialog.lineField()->isEnabled());
    EXPECT_TRUE(dialog.breakBox()->isChecked());

    dialog.lineField()->findChild<QLineEdit *>()->clear();
    dialog.okButton()->click();
    dialog.lineField()->setValue(5);
    dialog.hitCountField()->findChild<QLineEdit *>()->clear();
    dialog.okButton()->click();
    dialog.hitCountField()->setValue(2);
    dialog.okButton()->click();
    EXPECT_EQ(prompter.texts(), (QStringList{"Please enter a correct line number value.",
                                             "Please enter a correct hit count value.",
                                             "A breakpoint already exists on line 5"}));
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    dialog.lineField()->setValue(6);
    // A condition with a line break is refused, never joined into another.
    for (const char *broken : {"I > 3\nshell touch x", "I > 3\r"}) {
        // gdb reads one command per line, so text after the break would arrive as a command of its
        // own. A lone CR at the end is refused in the same way as an LF in the middle.
        prompter.clear();
        dialog.conditionField()->setText(QLatin1String(broken));
        dialog.okButton()->click();
        EXPECT_EQ(prompter.texts(), QStringList{"The condition must be on one line."}) << broken;
        EXPECT_EQ(dialog.result(), QDialog::Rejected) << broken;
    }
    dialog.conditionField()->setText(QStringLiteral("I > 3"));
    dialog.logBox()->setChecked(true);
    // With Break off and the message on, Actions() has to hold the log flag alone, which also
    // shows that the two boxes do not depend on each other.
    dialog.breakBox()->setChecked(false);
    dialog.okButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const TBreakpointFields f = dialog.Fields();
    EXPECT_EQ(f.Line, 6);
    EXPECT_EQ(f.Condition, QStringLiteral("I > 3"));
    EXPECT_EQ(f.Actions(), TBreakPoint::baLogMessage);

    // Editing shows the breakpoint's fields and never its line enabled.
    TBreakPoint bp;
    bp.FileName = source;
    bp.Line = 6;
    bp.Condition = QStringLiteral("x = 1");
    bp.HitCount = 4;
    bp.Actions = TBreakPoint::baBreak | TBreakPoint::baLogMessage;
    bp.LogMessage = QStringLiteral("hello");
    TBreakpointPropertiesForm edit;
    edit.PrepareEdit(bp);
    EXPECT_FALSE(edit.lineField()->isEnabled());
    EXPECT_EQ(edit.lineField()->value(), 6);
    EXPECT_EQ(edit.conditionField()->text(), QStringLiteral("x = 1"));
    EXPECT_EQ(edit.hitCountField()->value(), 4);
    EXPECT_TRUE(edit.breakBox()->isChecked());
    EXPECT_TRUE(edit.logBox()->isChecked());
    EXPECT_EQ(edit.logField()->text(), QStringLiteral("hello"));
    // The dialog says what the count does (gdb's ignore count), beside it.
    ASSERT_NE(edit.hitCountHint(), nullptr);
    // The dialog is never shown in this test, so isVisible() would be false for each of its
    // children. isVisibleTo asks instead whether the hint would appear once the dialog does.
    EXPECT_TRUE(edit.hitCountHint()->isVisibleTo(&edit));
    EXPECT_TRUE(edit.hitCountHint()->text().contains(QStringLiteral("first N crossings")))
        << edit.hitCountHint()->text().toStdString();
    EXPECT_EQ(edit.hitCountField()->toolTip(), edit.hitCountHint()->text());
}

// A line typed into the dialog as the user types it: a line of the file is
// taken, any other is refused with the file's lines (before, 0 was taken
// as a "no code" breakpoint and a line past the end could not be typed).
TEST_F(BreakpointViewerTest, AddTakesOnlyALineOfTheFile)
{
    // The accepted range is 1 to the line count given to PrepareAdd, both ends included: with 7
    // lines, 0 and 8 are refused while 1 and 7 pass. The six digits of 120000 check that the field
    // lets a large number be typed in full, so the message can name it.
    const struct {
        const char *typed;
        const char *refusal; // '' when taken
    } cases[] = {
        {"0", "Line 0 is outside blink.pas, whose lines are 1 to 7."},
        {"8", "Line 8 is outside blink.pas, whose lines are 1 to 7."},
        {"120000", "Line 120000 is outside blink.pas, whose lines are 1 to 7."},
        {"1", ""},
        {"7", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        prompter.clear();
        TBreakpointPropertiesForm dialog;
        dialog.PrepareAdd(source, 7, &store);
        dialog.show();
        QLineEdit *edit = dialog.lineField()->findChild<QLineEdit *>();
        ASSERT_NE(edit, nullptr);
        // The field already holds a number. Without selecting and deleting it, typed digits would
        // be added to it and another line would be tested.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, QLatin1String(c.typed));
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        if (*c.refusal) {
            EXPECT_EQ(prompter.texts(), QStringList{QLatin1String(c.refusal)});
            EXPECT_EQ(dialog.result(), QDialog::Rejected);
        } else {
            EXPECT_EQ(prompter.texts(), QStringList{});
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_EQ(dialog.Fields().Line, QByteArray(c.typed).toInt());
        }
    }
}

// "Add a new Breakpoint" counts the lines of the unit on disk as the editor
// does, at CR, LF or CR LF (a unit with old Mac line ends had one line), and
// finds the code on the line typed.
TEST_F(BreakpointViewerTest, AddCountsTheLinesOfAUnitWhateverItsLineEnds)
{
    // The count follows one rule: each line end closes a line, and text after the last one is a
    // line too. So "end." without a line end still makes 4, while three CRs after "end." make 6,
    // one closing "end." and two closing blank lines.
    const struct
    {
        const char *name;
        QByteArray bytes;
        int lines;
    } cases[] = {
        {"LF", "program blink;\nbegin\n  counter := 1;\nend.\n", 4},
        {"CR LF", "program blink;\r\nbegin\r\n  counter := 1;\r\nend.\r\n", 4},
        {"CR", "program blink;\rbegin\r  counter := 1;\rend.\r", 4},
        {"mixed, no last line end", "program blink;\r\nbegin\r  counter := 1;\nend.", 4},
        {"blank lines at the end", "program blink;\rbegin\r  counter := 1;\rend.\r\r\r", 6},
    };
    TBreakpointViewerForm form(nullptr, &store, &debugger);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        test::writeFile(source, c.bytes);
        store.Clear();
        prompter.clear();
        // The form refreshes its actions when the program is idle, so the loop runs for a moment
        // before the action's state is read.
        test::runEventLoop(20);
        ASSERT_TRUE(form.addAction()->isEnabled());
        QStringList refusals;
        // trigger() does not return until the modal dialog closes. The timer is therefore set
        // first, and its function runs inside the dialog's own event loop, where it can type into
        // the dialog and click.
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<TBreakpointPropertiesForm *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            QLineEdit *edit = dialog->lineField()->findChild<QLineEdit *>();
            for (const int line : {c.lines + 1, 3}) {
                edit->selectAll();
                QTest::keyClick(edit, Qt::Key_Delete);
                QTest::keyClicks(edit, QString::number(line));
                QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
            }
            refusals = prompter.texts();
            if (dialog->isVisible())
                dialog->reject();
        });
        form.addAction()->trigger();
        EXPECT_EQ(refusals, QStringList{QStringLiteral("Line %1 is outside blink.pas, whose lines are 1 to %2.")
                                            .arg(c.lines + 1)
                                            .arg(c.lines)});
        ASSERT_EQ(store.Breakpoints().size(), 1);
        EXPECT_EQ(store.Breakpoints().first()->Line, 3);
        EXPECT_EQ(store.Breakpoints().first()->State, TBreakPoint::bsActive) << "line 3 holds code";
    }
}

// "Add a new Breakpoint" follows the active document while nothing else
// happens to the list (a source tab chosen while the window waits in its
// side bar): once the program is idle it is enabled and opens the dialog
// for that unit.
TEST_F(BreakpointViewerTest, AddFollowsTheActiveSourceAndOpensItsDialog)
{
    editors.active.clear();
    TBreakpointViewerForm form(nullptr, &store, &debugger);
    EXPECT_FALSE(form.addAction()->isEnabled()) << "no source is active";
    editors.active = source;
    test::runEventLoop(20);
    ASSERT_TRUE(form.addAction()->isEnabled());
    QString shownFile;
    QTimer::singleShot(0, [&] {
        if (auto *dialog = qobject_cast<TBreakpointPropertiesForm *>(QApplication::activeModalWidget())) {
            shownFile = dialog->fileNameField()->text();
            dialog->reject();
        }
    });
    form.addAction()->trigger();
    EXPECT_EQ(shownFile, QStringLiteral("blink.pas"));
    editors.active.clear();
    test::runEventLoop(20);
    EXPECT_FALSE(form.addAction()->isEnabled());
}

TEST_F(BreakpointViewerTest, EditsReachGdbAsCondIgnoreDprintfAndEnable)
{
    TBreakpointViewerForm form(nullptr, &store, &debugger);
    TBreakPoint *bp = store.AddBreakpoint(5, true, source);
    TBreakPoint *other = store.AddBreakpoint(6, true, source);
    // Comes after both AddBreakpoint calls, so that the two breakpoints are numbered 2 and 3.
    startSession();
    ASSERT_EQ(bp->GdbNumber, 2);

    // Condition and hit count; an empty condition is "cond N" alone.
    TBreakpointFields f = TBreakpointFields::of(*bp);
    f.Condition = QStringLiteral("counter = 2");
    f.HitCount = 2;
    form.EditBreakpoint(bp, f);
    // The condition in Pascal; gdb's "info breakpoints" shows it taken.
    EXPECT_EQ(written(debugger, {"", "", "", "\tstop only if counter = 2"}),
              (QStringList{"set language pascal", "cond 2 counter = 2", "set language c", "info breakpoints 2",
                           "enable 2", "ignore 2 2"}));
    f.Condition.clear();
    f.HitCount = 0;
    // With Break off the breakpoint is kept but disabled in gdb. The hit count goes out as 0 too,
    // since an ignore count set earlier would otherwise stay in force.
    f.Break = false;
    form.EditBreakpoint(bp, f);
    EXPECT_EQ(written(debugger), (QStringList{"cond 2", "disable 2", "ignore 2 0"}));
    EXPECT_EQ(bp->Line, 5);

    // A log message becomes a dprintf with its text escaped; its number is
    // kept, and a changed message replaces it.
    f = TBreakpointFields::of(*other);
    f.LogMessage = true;
    // Holds the characters that need care inside gdb's quoted string: each quote and each
    // backslash gets a backslash in front, and a written \n ends the message.
    f.LogText = QStringLiteral("say \"hi\" \\ done");
    form.EditBreakpoint(other, f);
    EXPECT_EQ(written(debugger, {"", "", "", "Dprintf 4 at 0xd8: file blink.pas, line 6."}),
              (QStringList{"cond 3", "enable 3", "ignore 3 0", "dprintf \"blink.pas\":6,\"say \\\"hi\\\" \\\\ done\\n\""}));
    EXPECT_EQ(form.DprintfNumber(other), 4);
    f.LogText = QStringLiteral("count");
    form.EditBreakpoint(other, f);
    // One empty answer more than before, because "delete 4" now comes ahead of the new dprintf.
    // The number 5 in the last answer has to replace the 4 that was kept.
    EXPECT_EQ(written(debugger, {"", "", "", "", "Dprintf 5 at 0xd8: file blink.pas, line 6."}),
              (QStringList{"cond 3", "enable 3", "ignore 3 0", "delete 4", "dprintf \"blink.pas\":6,\"count\\n\""}));
    EXPECT_EQ(form.DprintfNumber(other), 5);

    // The check box: state, then cond and enable or disable.
    const QAbstractItemModel *m = form.view()->model();
    // Written straight into the breakpoint, so nothing reaches gdb yet. The check box then has to
    // send the condition again along with the new state, and since Break is on again, checking it
    // gives "enable 2".
    bp->Condition = QStringLiteral("counter = 1");
    bp->Actions = TBreakPoint::baBreak;
    ASSERT_TRUE(form.model()->setData(m->index(0, 0), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(bp->State, TBreakPoint::bsDisabled);
    EXPECT_EQ(m->data(m->index(0, 0), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    const QList<QByteArray> taken = {"", "", "", "\tstop only if counter = 1"};
    EXPECT_EQ(written(debugger, taken), (QStringList{"set language pascal", "cond 2 counter = 1", "set language c",
                                                     "info breakpoints 2", "disable 2"}));
    form.model()->setData(m->index(0, 0), Qt::Checked, Qt::CheckStateRole);
    EXPECT_EQ(written(debugger, taken), (QStringList{"set language pascal", "cond 2 counter = 1", "set language c",
                                                     "info breakpoints 2", "enable 2"}));

    // Disable all, then enable all from the file on disk.
    form.DisableAll();
    // The log message is a breakpoint of its own in gdb, so switching off the second breakpoint
    // takes both "disable 3" and "disable 5".
    EXPECT_EQ(written(debugger), (QStringList{"disable 2", "disable 3", "disable 5"}));
    bp->Line = 4; // a comment line now
    form.EnableAll();
    EXPECT_EQ(bp->State, TBreakPoint::bsNoCode);
    EXPECT_EQ(other->State, TBreakPoint::bsActive);
    EXPECT_EQ(written(debugger), (QStringList{"enable 3", "enable 5", "disable 2"}));

    // Removing a breakpoint ends its log message too.
    form.view()->setCurrentIndex(m->index(1, 0));
    form.RemoveSelected();
    const QStringList removal = written(debugger);
    // Only the command for the dprintf is pinned down; the removal may write other lines as well.
    EXPECT_TRUE(removal.contains(QStringLiteral("delete 5"))) << removal.join('\n').toStdString();
    EXPECT_EQ(store.Count(), 1);
}

TEST_F(BreakpointViewerTest, AddByLineNumberWithoutSession)
{
    TBreakpointViewerForm form(nullptr, &store, &debugger);
    // Break is not set here, yet the result below includes baBreak: fresh fields stand for a
    // breakpoint that stops.
    TBreakpointFields f;
    f.Line = 4;
    f.HitCount = 1;
    f.LogMessage = true;
    f.LogText = QStringLiteral("x");
    form.AddBreakpoint(source, f);
    ASSERT_EQ(store.Count(), 1);
    TBreakPoint *bp = store.Breakpoints().first();
    EXPECT_EQ(bp->State, TBreakPoint::bsNoCode) << "a comment line";
    EXPECT_EQ(bp->Actions, TBreakPoint::baBreak | TBreakPoint::baLogMessage);
    EXPECT_EQ(bp->HitCount, 1);
    EXPECT_EQ(form.view()->model()->rowCount(), 1);
    EXPECT_TRUE(editors.calls.contains(QStringLiteral("repaint ") + source));
    // No session was begun, so adding a breakpoint changes the store, the list and the editor's
    // marks but must leave nothing waiting for gdb.
    EXPECT_TRUE(written(debugger).isEmpty());
}

} // namespace
