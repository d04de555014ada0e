// When the main window's project, file, build, debug and flash commands may
// run: every command, from a state that enables it, through each change
// that flips it (or must not).

#include "shell/commands/CommandEnabled.h"

#include <gtest/gtest.h>

#include <QSet>

#include <functional>
#include <vector>

using velmora::shell::CommandEnabled;
using velmora::shell::CommandActionName;
using velmora::shell::TCommandState;
using C = velmora::shell::TMainCommand;

namespace {

// The state builders stack: none() is a default-constructed state, opened() adds a group with one
// current project, session() and hardware() each extend opened(), and flashReady() extends
// hardware(). table() gives each command a starting state and the changes to try on it, which the
// first test walks row by row. The second test needs only none(), asking every command for its
// answer there. No window or action is involved, just calls to CommandEnabled.
TCommandState none()
{
    return {};
}
TCommandState opened()
{
    TCommandState s;
    s.GroupOpened = true;
    s.ProjectCount = 1;
    s.HasCurrentProject = true;
    return s;
}
TCommandState session()
{
    TCommandState s = opened();
    s.SessionRunning = true;
    return s;
}
TCommandState hardware()
{
    TCommandState s = opened();
    s.HardwareBackEnd = true;
    return s;
}
// Meets all three flash conditions on top of the current project, so the flash rows can take them
// away one at a time.
TCommandState flashReady()
{
    TCommandState s = hardware();
    s.BackEndCanFlash = true;
    s.UseFlash = true;
    return s;
}
// The state comes in by value, so the change lands on a copy and the result can be used inline in
// a row.
template <class F> TCommandState with(TCommandState s, F change)
{
    change(s);
    return s;
}

// One change to a row's state and the answer expected after it. `what` only labels the failure
// message.
struct Flip {
    const char *what;
    std::function<void(TCommandState &)> change;
    // True marks a change that must leave the command enabled.
    bool enabledAfter;
};

const Flip busy{"busy", [](TCommandState &s) { s.Busy = true; }, false};
// The "Kept" variants make the same change as their namesakes but expect the command to stay
// enabled.
const Flip busyKept{"busy", [](TCommandState &s) { s.Busy = true; }, true};
const Flip noProject{"no current project", [](TCommandState &s) { s.HasCurrentProject = false; }, false};
const Flip inSession{"a session runs", [](TCommandState &s) { s.SessionRunning = true; }, false};
const Flip inSessionKept{"a session runs", [](TCommandState &s) { s.SessionRunning = true; }, true};
// Clears the flag alone: ProjectCount and HasCurrentProject stay set, so the command has to go off
// because of GroupOpened itself.
const Flip closed{"group not opened", [](TCommandState &s) { s.GroupOpened = false; }, false};

// The command must be enabled in `enabledIn`, otherwise a flip to disabled would prove nothing. A
// command may have several rows, one for each way it becomes enabled.
struct Row {
    C command;
    TCommandState enabledIn;
    std::vector<Flip> flips;
};

// Each command needs at least one row here: the test compares the commands covered with C::Count,
// so a new command fails it until it is added.
std::vector<Row> table()
{
    std::vector<Row> rows;
    for (C c : {C::NewProject, C::NewUnit, C::CreateGroup, C::Open, C::OpenProject, C::NewTask})
        rows.push_back({c, none(), {busy}});
    for (C c : {C::AddProject, C::AddExistingProject, C::AddNewProject})
        rows.push_back({c, opened(), {closed, busy}});
    // Starts from two projects because the last one cannot be removed: going from 2 to 1 must
    // disable the command.
    rows.push_back({C::RemoveProject,
                    with(opened(), [](TCommandState &s) { s.ProjectCount = 2, s.ProjectSelected = true; }),
                    {{"one project", [](TCommandState &s) { s.ProjectCount = 1; }, false},
                     {"none selected", [](TCommandState &s) { s.ProjectSelected = false; }, false},
                     closed,
                     busy}});
    // An open document tab or an opened group is enough for Close All. Each of the two rows sets
    // only one of them, so taking it away leaves no other reason to be enabled.
    rows.push_back({C::CloseAll,
                    with(none(), [](TCommandState &s) { s.HasDocumentTab = true; }),
                    {{"only the welcome page", [](TCommandState &s) { s.HasDocumentTab = false; }, false}, busy}});
    rows.push_back({C::CloseAll, with(none(), [](TCommandState &s) { s.GroupOpened = true; }), {closed}});
    // Save also has two independent reasons, a current project or a source editor tab, and being
    // busy does not block it.
    rows.push_back({C::Save, opened(), {noProject, busyKept}});
    rows.push_back({C::Save,
                    with(none(), [](TCommandState &s) { s.HasSourceEditorTab = true; }),
                    {{"no source tab", [](TCommandState &s) { s.HasSourceEditorTab = false; }, false}}});
    // Source kinds 2, 3 and 5 can be saved under another name; the flips try the other kinds, 1, 4
    // and 6, then a different document class and no document at all.
    for (int kind : {2, 3, 5}) {
        rows.push_back({C::SaveDocumentAs,
                        with(none(), [kind](TCommandState &s) { s.ActiveDocumentClass = 1, s.ActiveSourceKind = kind; }),
                        {{"program", [](TCommandState &s) { s.ActiveSourceKind = 1; }, false},
                         {"start-up unit", [](TCommandState &s) { s.ActiveSourceKind = 4; }, false},
                         {"linker script", [](TCommandState &s) { s.ActiveSourceKind = 6; }, false},
                         {"a text viewer", [](TCommandState &s) { s.ActiveDocumentClass = 5; }, false},
                         {"no active document", [](TCommandState &s) { s.ActiveDocumentClass = -1; }, false},
                         busyKept}});
    }
    rows.push_back({C::SaveProjectAs,
                    with(opened(), [](TCommandState &s) { s.ProjectSelected = true; }),
                    {{"none selected", [](TCommandState &s) { s.ProjectSelected = false; }, false}, closed, busy}});
    rows.push_back({C::SaveAll,
                    with(none(), [](TCommandState &s) { s.DocumentModified = true; }),
                    {{"nothing modified", [](TCommandState &s) { s.DocumentModified = false; }, false}, busy}});
    // The group's own modified flag enables Save All with no document modified.
    rows.push_back({C::SaveAll, with(opened(), [](TCommandState &s) { s.GroupModified = true; }),
                    {{"group saved", [](TCommandState &s) { s.GroupModified = false; }, false}}});
    // F9 and F8 send "continue" and "next" during a session, busy or not.
    for (C c : {C::Compile, C::StartDebugging}) {
        // Busy disables these two while idle but not during a session, hence one row from each
        // state with opposite busy flips.
        rows.push_back({c, opened(), {noProject, inSessionKept, busy}});
        rows.push_back({c, session(), {busyKept, noProject}});
    }
    // Unlike the pair above, these have no second meaning in a session, so a running session turns
    // them off.
    for (C c : {C::CompileButtons, C::Build, C::Simulator})
        rows.push_back({c, opened(), {noProject, inSession, busy}});
    rows.push_back({C::HardDebug,
                    hardware(),
                    {{"no hardware back end", [](TCommandState &s) { s.HardwareBackEnd = false; }, false},
                     noProject,
                     inSession,
                     busy}});
    // The debug commands need both the session and the current project, and keep working while
    // busy.
    for (C c : {C::Stop, C::Step, C::StepInto, C::StepInstruction, C::Continue})
        rows.push_back({c,
                        session(),
                        {{"no session", [](TCommandState &s) { s.SessionRunning = false; }, false}, noProject,
                         busyKept}});
    for (C c : {C::FlashErase, C::FlashWrite, C::FlashRead, C::FlashVerify})
        rows.push_back({c,
                        flashReady(),
                        {{"no hardware back end", [](TCommandState &s) { s.HardwareBackEnd = false; }, false},
                         {"cannot flash", [](TCommandState &s) { s.BackEndCanFlash = false; }, false},
                         {"UseFlash off", [](TCommandState &s) { s.UseFlash = false; }, false},
                         noProject,
                         inSession,
                         busy}});
    rows.push_back({C::StartupConfig,
                    opened(),
                    {{"SysInit kept by hand", [](TCommandState &s) { s.ManualSysInit = true; }, false}, noProject,
                     inSessionKept, busy}});
    for (C c : {C::ProjectOptions, C::Clean})
        rows.push_back({c, opened(), {noProject, inSessionKept, busy}});
    return rows;
}

} // namespace

TEST(CommandEnabledTest, EveryCommandFlipsWithItsState)
{
    QSet<int> covered;
    for (const Row &row : table()) {
        const QString name = CommandActionName(row.command);
        covered.insert(int(row.command));
        EXPECT_TRUE(CommandEnabled(row.command, row.enabledIn)) << name.toStdString();
        for (const Flip &flip : row.flips) {
            // Each flip gets a fresh copy of the enabled state, so the changes never add up and a
            // failure points at one cause.
            TCommandState s = row.enabledIn;
            flip.change(s);
            EXPECT_EQ(CommandEnabled(row.command, s), flip.enabledAfter) << name.toStdString() << ": " << flip.what;
        }
    }
    // The set counts a command with several rows once, so equal sizes mean that no command was
    // left out of the table.
    EXPECT_EQ(covered.size(), int(C::Count));
}

TEST(CommandEnabledTest, NothingButTheAlwaysCommandsRunWithoutAProject)
{
    const QSet<C> always{C::NewProject, C::NewUnit, C::CreateGroup, C::Open, C::OpenProject, C::NewTask};
    QSet<QString> names;
    // Walks the enum by value, which relies on its commands being numbered from 0 without gaps and
    // on Count coming last.
    for (int i = 0; i < int(C::Count); ++i) {
        const C c = C(i);
        EXPECT_EQ(CommandEnabled(c, none()), always.contains(c)) << CommandActionName(c).toStdString();
        names.insert(CommandActionName(c));
    }
    // One action per command.
    EXPECT_EQ(names.size(), int(C::Count));
    // The size check alone would let one command without a name pass, since a single empty string
    // still counts as a distinct name.
    EXPECT_FALSE(names.contains(QString()));
}
