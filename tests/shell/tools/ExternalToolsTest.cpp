// External tools: the macros of the parameter line, and tools started from
// the ribbon and from the editor's menu.

#include "core/settings/CodeAssistSettings.h"
#include "core/settings/EditorSettings.h"
#include "core/base/Prompter.h"
#include "core/settings/ToolsSettings.h"
#include "platform/ui/RibbonBar.h"
#include "shell/services/AppOptionsUnit.h"
#include "shell/main/ApplicationContext.h"
#include "shell/tools/ExternalTools.h"
#include "shell/main/MainUnit.h"
#include "shell/documents/SourceEditorUnit.h"
#include "tests/platform/ui/WidgetTestHelpers.h"
#include "tests/support/TestSupport.h"
#include "toolchain/messages/CompilerMsgUnit.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QLayout>
#include <gtest/gtest.h>

#include <memory>

using namespace velmora;
using shell::ExpandToolArguments;
using shell::SplitToolParameters;
using shell::TToolMacroContext;

// The parameter line as a POSIX shell splits it into words, nothing expanded.
TEST(ExternalToolMacros, ParametersSplitAsAShellSplitsWords)
{
    // Each row holds a line, the words it must give and the message for a line that can't be
    // split. A failed split gives no words, but so does the blank last row. Only the message tells
    // the two apart.
    const struct {
        const char *line;
        QStringList words;
        const char *error;
    } cases[] = {
        {"-c 'echo \"[$1]\" > out' sh %SELECTED_CODE%", {"-c", "echo \"[$1]\" > out", "sh", "%SELECTED_CODE%"}, ""},
        {"a\\ b  \t c\nd", {"a b", "c", "d"}, ""},
        {"\"a\\\"b\\$c\\\\d\\e`x`\"", {"a\"b$c\\d\\e`x`"}, ""},
        {"'' \"\" x''y", {"", "", "xy"}, ""},
        {"pre'x  y'\"$HOME\"post", {"prex  y$HOMEpost"}, ""},
        {"'a\\b' \\'", {"a\\b", "'"}, ""},
        {"one \\\ntwo", {"one", "two"}, ""},
        {"it's", {}, "a single quote is not closed"},
        {"say \"hi", {}, "a double quote is not closed"},
        {"   ", {}, ""},
    };
    // In the third row, inside double quotes, the backslash vanishes before a quote, a dollar sign
    // and another backslash but stays before "e". The result is a"b$c\d\e`x`, one word.
    for (const auto &c : cases) {
        // A fresh string for each row keeps one row's message from being taken for the next one's.
        // A line that splits must leave it empty.
        QString error;
        EXPECT_EQ(SplitToolParameters(QString::fromUtf8(c.line), &error), c.words) << c.line;
        EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.line;
    }
    // A macro's value goes into its word as it stands.
    TToolMacroContext ctx;
    // The editor macros are replaced only when this is set; otherwise %SELECTED_CODE% stays in the
    // word as typed.
    ctx.HasEditor = true;
    // The apostrophe has no partner. Were the value put in before the split, the line would fail
    // with an unclosed single quote.
    ctx.Selection = QStringLiteral("it's \"x\" $y");
    // The last word shows a macro replaced in the middle of a word: only the macro's text changes,
    // and the angle brackets around it stay.
    EXPECT_EQ(ExpandToolArguments(QStringLiteral("-c 'echo \"[$1]\"' sh %SELECTED_CODE% <%SELECTED_CODE%>"), ctx),
              (QStringList{"-c", "echo \"[$1]\"", "sh", "it's \"x\" $y", "<it's \"x\" $y>"}));
}

// Splitting before expanding is what keeps a value with blanks in one argument: the path /w/P/My
// Unit.tps gives the same single word with or without quotes around its macro. Expanding once
// means that a macro name inside a value stays plain text.
TEST(ExternalToolMacros, ArgumentsAreSplitFirstAndExpandedOnce)
{
    // Left as constructed, this context stands for no project and no open editor; the last check
    // of the test relies on that.
    TToolMacroContext none;
    TToolMacroContext full;
    // The project macros depend on this flag. The first row runs without it and gets %DEVICE_NAME%
    // back unchanged.
    full.HasProject = true;
    full.HexFile = QStringLiteral("/w/P/out/Blink.hex");
    full.ProjectFile = QStringLiteral("/w/P/Blink.kvproj");
    full.ProgramFile = QStringLiteral("/w/P/Blink.tps");
    full.Clock = QStringLiteral("12000000");
    full.Device = QStringLiteral("LPC1768");
    full.HasEditor = true;
    full.UnitFile = QStringLiteral("/w/P/My Unit.tps");
    full.UnitCode = QStringLiteral("unit A;\nend.");
    // The project column chooses between the two contexts above. Macro names are case-sensitive,
    // and %%DEVICE_NAME%% keeps its outer percent signs, giving %LPC1768%. Shell operators such as
    // ; and && come out as ordinary words.
    const struct {
        const char *params;
        const char *selection;
        bool project;
        QStringList expected;
    } cases[] = {
        {"%DEVICE_NAME% %SELECTED_CODE%", "abc", false, {"%DEVICE_NAME%", "abc"}},
        {"-d %DEVICE_NAME% -c%PROJECT_CLOCK% %FULL_HEX_FILENAME%", "", true,
         {"-d", "LPC1768", "-c12000000", "/w/P/out/Blink.hex"}},
        // A selection is one argument, blanks and quotes included, never rescanned.
        {"%SELECTED_CODE%", "a b \"c\" %DEVICE_NAME%", true, {"a b \"c\" %DEVICE_NAME%"}},
        {"\"%CURRENT_UNIT_FILENAME%\" x", "", true, {"/w/P/My Unit.tps", "x"}},
        {"%CURRENT_UNIT_FILENAME% x", "", true, {"/w/P/My Unit.tps", "x"}},
        {"%CURRENT_UNIT_CODE%", "", true, {"unit A;\nend."}},
        {"%device_name% %%DEVICE_NAME%%", "", true, {"%device_name%", "%LPC1768%"}},
        {"  ", "", true, {}},
        {"; rm -rf / && echo $HOME | cat", "", true, {";", "rm", "-rf", "/", "&&", "echo", "$HOME", "|", "cat"}},
    };
    for (const auto &c : cases) {
        // The row works on a copy, so its selection doesn't reach later rows. The editor's fields
        // are then filled in for both contexts, which leaves the project as the only difference
        // the flag makes.
        TToolMacroContext ctx = c.project ? full : none;
        ctx.HasEditor = true;
        ctx.UnitFile = full.UnitFile;
        ctx.UnitCode = full.UnitCode;
        ctx.Selection = QString::fromUtf8(c.selection);
        EXPECT_EQ(ExpandToolArguments(QString::fromUtf8(c.params), ctx), c.expected) << c.params;
    }
    // With neither a project nor an editor, an unknown value isn't turned into an empty argument:
    // both macros are passed on as typed.
    EXPECT_EQ(ExpandToolArguments(QStringLiteral("%SELECTED_CODE% %FULL_PROJECT_FILENAME%"), none),
              (QStringList{"%SELECTED_CODE%", "%FULL_PROJECT_FILENAME%"}));
}

namespace {

// Waits up to ten seconds for a started tool to create its file, then returns the content. The
// tools run as separate processes, so their output isn't there yet when the trigger returns.
QByteArray waitForFile(const QString &file)
{
    QElapsedTimer t;
    t.start();
    // qWait handles events between two looks at the file, so signals and timers of the application
    // go on working during the wait.
    while (!QFileInfo::exists(file) && t.elapsed() < 10000)
        QTest::qWait(10);
    return test::readFile(file);
}

} // namespace

// Five tools are written to a file and loaded into a real main window. Two of them are then
// started through their actions and checked by the files they write, and a third is started to see
// its failure reported.
TEST(ExternalTools, StartFromTheRibbonAndTheEditorMenu)
{
    // Declared first, the temporary installation is destroyed last, after the application context
    // that is made on top of it.
    test::TempInstallTree tree;
    auto context = std::make_unique<shell::TApplicationContext>();
    core::RecordingPrompter prompter;
    const QString script = test::dataPath(QStringLiteral("tools/record-args.sh"));
    const QString out1 = tree.file(QStringLiteral("ribbon.txt")), out2 = tree.file(QStringLiteral("menu.txt"));
    // The last field of a tool is its place: 0 puts it on the ribbon, 1 into the editor's menu.
    // The output paths are quoted in the parameters so that a blank in the temporary folder's name
    // can't split them.
    QList<core::TToolObject> tools;
    tools << core::TToolObject{"Ribbon Tool", script, "\"" + out1 + "\" %DEVICE_NAME% \"two words\"", "Ctrl+F12", 0};
    tools << core::TToolObject{"Menu Tool", script, "\"" + out2 + "\" plain", "", 1};
    tools << core::TToolObject{"Second", script, "x", "", 0};
    // Nothing exists at this path, so loading drops the tool. Four of the five remain, and
    // "Broken" becomes the fourth, loaded[3].
    tools << core::TToolObject{"Gone", tree.file("missing"), "", "", 0};
    tools << core::TToolObject{"Broken", tree.file("Tools.xml"), "", "", 0}; // not executable
    const QString file = tree.file(QStringLiteral("Tools.xml"));
    // Saving also creates the file that "Broken" names as its program. The tool therefore passes
    // the check that drops "Gone" and fails only when it is started.
    core::SaveTools(tools, file);
    {
        shell::TMainForm form;
        // The tools go to the end of the main window's editor menu.
        ASSERT_NE(shell::EditorMenus().EditorPopupMenu, nullptr);
        QMenu &editorMenu = *shell::EditorMenus().EditorPopupMenu;
        shell::RemoveTools(&form); // what the window loaded at its creation
        // The size of the menu without any tools, compared again at the end to show that
        // RemoveTools takes away the separator as well as the tool.
        const int entries = editorMenu.actions().size();
        shell::LoadTools(&form, file);
        shell::LoadTools(&form, file); // a reload leaves one set
        QList<shell::TToolAction *> loaded = shell::LoadedTools();
        ASSERT_EQ(loaded.size(), 4);
        EXPECT_EQ(loaded[0]->toolTip(), QStringLiteral("Ribbon Tool  (Ctrl+F12)"));
        EXPECT_EQ(loaded[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F12));
        // The tools' separator is known by its tool tip, as the menu may have others. A second one
        // here would mean that the reload added to the first set and did not replace it.
        int separators = 0;
        for (QAction *a : editorMenu.actions())
            separators += a->isSeparator() && a->toolTip() == QLatin1String("Tools");
        EXPECT_EQ(separators, 1);
        EXPECT_EQ(editorMenu.actions().last()->text(), QStringLiteral("Menu Tool"));
        // "Ribbon Tool", "Second" and "Broken" have place 0, which makes the three buttons looked
        // for.
        bool captionFound = false;
        for (auto *g : form.findChildren<platform::ui::TRibbonGroup *>())
            if (g->caption() == QLatin1String("External Tools") && g->buttons().size() == 3)
                captionFound = true;
        EXPECT_TRUE(captionFound);

        loaded[0]->trigger();
        // No project is open, so the device macro arrives as typed. The script writes each
        // argument after the file name in brackets on a line of its own, which shows that "two
        // words" came as one.
        EXPECT_EQ(waitForFile(out1), QByteArray("[%DEVICE_NAME%]\n[two words]\n"));
        editorMenu.actions().last()->trigger();
        EXPECT_EQ(waitForFile(out2), QByteArray("[plain]\n"));
        EXPECT_TRUE(prompter.texts().isEmpty());
        // A tool that cannot start says so in the Messages list, with its file.
        toolchain::TCompilerMessages list;
        toolchain::setCompilerMessages(&list);
        // Declared after the list, this object is destroyed before it and so takes the pointer
        // back while the list still exists. That also holds when the ASSERT below leaves the test
        // early.
        struct Unset {
            ~Unset() { toolchain::setCompilerMessages(nullptr); }
        } unset;
        toolchain::TCompilerMessages *messages = &list;
        // No event loop runs between the trigger and the check, so the failed start has to be
        // reported before the trigger returns.
        loaded[3]->trigger();
        ASSERT_GT(messages->count(), 0);
        EXPECT_EQ(messages->rows().last().Kind, toolchain::MsgFailure);
        EXPECT_TRUE(messages->rows().last().Text.startsWith(
            QStringLiteral("External tool \"Broken\": cannot start ") + tree.file("Tools.xml")))
            << messages->rows().last().Text.toStdString();
        shell::RemoveTools(&form);
        EXPECT_EQ(editorMenu.actions().size(), entries);
    }
    // The main window has ended with the block above. Emptying the shared menus keeps a later test
    // from finding the pointer to its editor menu.
    shell::setEditorMenus({});
}

namespace {

// The tools file of a temporary installation, with a Messages list of its own.
class ToolsFileTest : public ::testing::Test
{
protected:
    // The body runs once the members exist, so the list is complete when it is registered. The
    // destructor's body runs before they are destroyed, so the pointer is cleared first.
    ToolsFileTest() { toolchain::setCompilerMessages(&messages); }
    ~ToolsFileTest() override { toolchain::setCompilerMessages(nullptr); }

    // The order of the members matters: the context is made after the installation and destroyed
    // before it.
    test::TempInstallTree tree;
    std::unique_ptr<shell::TApplicationContext> context = std::make_unique<shell::TApplicationContext>();
    core::RecordingPrompter prompter;
    toolchain::TCompilerMessages messages;
    const QString script = test::dataPath(QStringLiteral("tools/record-args.sh"));
};

} // namespace

// A shortcut can clash in two ways. Typed into the tool dialog, it is refused with a prompt and
// the dialog isn't accepted. Read from Tools.xml, it is dropped, the tool still loads, and a row
// in the Messages list gives the reason.
TEST_F(ToolsFileTest, AShortcutThatACommandOrAnotherToolHoldsOrThatTypesTextIsRefused)
{
    // Saved before the main window is made, because the window loads the tools at its creation.
    // "Rec" then holds Ctrl+F12 for the row that expects a tool's name.
    core::SaveTools({core::TToolObject{"Rec", script, "", "Ctrl+F12", 0}});
    core::SaveEditorSettings(core::TEditorSettings{});
    core::SaveCodeAssist(core::TCodeAssistSettings{});
    {
        shell::TMainForm form;
        // The accepted key has to stay last: all rows go through one dialog, and the refusals are
        // told by its result not yet being Accepted. Space, Return and a letter outside ASCII
        // count as typing text too.
        const struct {
            QKeySequence key;
            const char *refusal; // "" when accepted
        } cases[] = {
            {QKeySequence(Qt::Key_F9), "The shortcut F9 is already used by \"Compile\"."},
            {QKeySequence(Qt::CTRL | Qt::Key_R), "The shortcut Ctrl+R is already used by \"Replace\"."},
            // Buttons without a caption are named by their hint.
            {QKeySequence(Qt::CTRL | Qt::Key_F2), "The shortcut Ctrl+F2 is already used by \"Stop the debugger\"."},
            {QKeySequence(Qt::SHIFT | Qt::Key_F7),
             "The shortcut Shift+F7 is already used by \"Step Into (by machine instruction)\"."},
            {QKeySequence(Qt::CTRL | Qt::Key_F12), "The shortcut Ctrl+F12 is already used by the tool \"Rec\"."},
            {QKeySequence(Qt::Key_A), "The shortcut A types text."},
            {QKeySequence(Qt::SHIFT | Qt::Key_A), "The shortcut Shift+A types text."},
            {QKeySequence(Qt::Key_Space), "The shortcut Space types text."},
            {QKeySequence(Qt::Key_Return), "The shortcut Return types text."},
            {QKeySequence(Qt::SHIFT | Qt::Key_Eacute), "The shortcut Shift+\u00c9 types text."},
            {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F12), ""},
        };
        // The callbacks play the user. The outer one works on the options form, and RunToolDialog
        // fills in the tool dialog that the add and modify commands open, so it must be set before
        // either command is called.
        ASSERT_TRUE(shell::ShowAllOptions(&form, 76, [&](shell::TAppOptionsForm &d) {
            d.RunToolDialog = [&](shell::TAddToolsForm &t) {
                t.NameEdit()->setText(QStringLiteral("Mine"));
                t.PathEdit()->setText(script);
                for (const auto &c : cases) {
                    // Cleared for each row, so that exactly one text afterwards is the prompt for
                    // this key.
                    prompter.clear();
                    t.ShortcutEdit()->setKeySequence(c.key);
                    t.OkClick();
                    const QString refusal = QString::fromUtf8(c.refusal);
                    // Both sides are yes or no: the dialog is accepted exactly when the row
                    // expects no refusal.
                    EXPECT_EQ(t.result() == QDialog::Accepted, refusal.isEmpty()) << c.refusal;
                    if (!refusal.isEmpty()) {
                        EXPECT_EQ(prompter.texts().size(), 1) << c.refusal;
                        const QString shown = prompter.texts().value(0);
                        // Only the beginning is compared, since advice on choosing another key may
                        // follow the reason.
                        EXPECT_TRUE(shown.startsWith(refusal)) << shown.toStdString();
                    }
                }
                return t.result() == QDialog::Accepted;
            };
            d.AddToolClick();
            // A tool keeps its own shortcut when it is modified.
            d.ToolsList->setCurrentRow(0);
            // The first row is "Rec", whose Ctrl+F12 is already in use by itself. Pressing OK with
            // nothing changed would be refused if the edited tool were compared with its own
            // entry.
            d.RunToolDialog = [&](shell::TAddToolsForm &t) {
                prompter.clear();
                t.OkClick();
                EXPECT_TRUE(prompter.texts().isEmpty()) << prompter.texts().join('\n').toStdString();
                return t.result() == QDialog::Accepted;
            };
            d.ModifyToolClick();
            return true;
        }));
        // "Rec" and the new "Mine". The ten refused attempts before the accepted one have added
        // nothing to the file.
        EXPECT_EQ(core::LoadTools().size(), 2);

        // A Tools.xml written elsewhere: the clashing tools load without
        // their shortcut, the command keeps its key, and the Messages list
        // says why.
        core::SaveTools({core::TToolObject{"OnF9", script, "", "F9", 0},
                         core::TToolObject{"Letter", script, "", "Q", 1},
                         core::TToolObject{"First", script, "", "Ctrl+F11", 0},
                         core::TToolObject{"Again", script, "", "Ctrl+F11", 0}});
        shell::LoadTools(&form);
        QList<shell::TToolAction *> loaded = shell::LoadedTools();
        ASSERT_EQ(loaded.size(), 4);
        EXPECT_TRUE(loaded[0]->shortcut().isEmpty());
        EXPECT_TRUE(loaded[1]->shortcut().isEmpty());
        // Between two tools with the same key, the order in the file decides: "First" keeps
        // Ctrl+F11 and "Again" loses it.
        EXPECT_EQ(loaded[2]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F11));
        EXPECT_TRUE(loaded[3]->shortcut().isEmpty());
        // Qt fires neither action when two active ones share a shortcut, so a tool that kept F9
        // would also stop the Compile key from working.
        int onF9 = 0;
        for (QAction *a : form.findChildren<QAction *>())
            onF9 += a->shortcuts().contains(QKeySequence(Qt::Key_F9));
        EXPECT_EQ(onF9, 1);
        EXPECT_EQ(form.action(QStringLiteral("CompileAction"))->shortcut(), QKeySequence(Qt::Key_F9));
        // The rows reach the list only when the event loop runs, not during LoadTools.
        test::runEventLoop(10);
        QStringList rows;
        for (const toolchain::TMessageRow &row : messages.rows()) {
            EXPECT_EQ(row.Kind, toolchain::MsgFailure);
            rows << row.Text;
        }
        // The full list is compared, so "First" must have no row, and the refusals in the dialog
        // must have gone to the prompter alone.
        EXPECT_EQ(rows, (QStringList{
                            "Tools.xml: the tool \"OnF9\" has no shortcut. The shortcut F9 is already used by \"Compile\".",
                            "Tools.xml: the tool \"Letter\" has no shortcut. The shortcut Q types text. Choose a key "
                            "with Ctrl or Alt, or a function key.",
                            "Tools.xml: the tool \"Again\" has no shortcut. The shortcut Ctrl+F11 is already used by "
                            "the tool \"First\"."}));
    }
}

// The tools file is written properly first and then damaged in one value, which keeps everything
// else in it valid.
TEST_F(ToolsFileTest, ABadValueInTheToolsFileIsShownInTheMessagesList)
{
    core::SaveTools({core::TToolObject{"Bad", script, "", "", 0}, core::TToolObject{"Good", script, "", "", 0}});
    const QString file = tree.file(QStringLiteral("Tools.xml"));
    QByteArray xml = test::readFile(file);
    const qsizetype at = xml.indexOf("<Visibility Value=\"0\"");
    // Stops the test if the saved form of the field ever changes; without a match there would be
    // no valid position to replace at.
    ASSERT_GE(at, 0);
    // The text searched for is 21 characters long, so this swaps exactly that piece. The first
    // match belongs to "Bad", the first tool in the file; "Good" keeps its value.
    xml.replace(at, 21, "<Visibility Value=\"x\"");
    test::writeFile(file, xml);
    {
        // Read while the main window is made, shown once the event loop runs.
        shell::TMainForm form;
        test::runEventLoop(10);
        // "Bad" falls back to the default visibility and isn't among the loaded tools; the fault
        // in its entry doesn't keep "Good" from loading.
        ASSERT_EQ(shell::LoadedTools().size(), 1);
        EXPECT_EQ(shell::LoadedTools().first()->ToolName, QStringLiteral("Good"));
        ASSERT_EQ(messages.count(), 1);
        EXPECT_EQ(messages.row(0).Kind, toolchain::MsgFailure);
        // The row names the file, the entry counted from 0 and the field. The reason in the middle
        // is left open by checking only the start and the end.
        EXPECT_TRUE(messages.row(0).Text.startsWith(QStringLiteral("Tools.xml: TOOL_0/Visibility: ")))
            << messages.row(0).Text.toStdString();
        EXPECT_TRUE(messages.row(0).Text.endsWith(QStringLiteral("; the default is used")));
        EXPECT_TRUE(prompter.texts().isEmpty());
    }
}

// A shell tool run with the parameter line a user writes: the selection
// reaches the script as one word; a tool that fails, is killed or has a
// line that does not split gets a Messages row saying so.
TEST_F(ToolsFileTest, ToolsRunWithTheirWordsAndTheirFailuresAreShown)
{
    const QString out = tree.file(QStringLiteral("out.txt"));
    QList<core::TToolObject> tools;
    // Writes two lines to the error output, the second with trailing blanks. The row joins them as
    // "first / second", blanks removed.
    tools << core::TToolObject{"Fails", "/bin/sh", "-c 'echo first >&2; echo \"second  \" >&2; exit 3'", "", 0};
    // In sh, $$ is the shell's own process number, so the tool ends itself with SIGTERM, which is
    // signal 15.
    tools << core::TToolObject{"Killed", "/bin/sh", "-c 'kill -TERM $$'", "", 0};
    // The quote is never closed, so there are no words to start the program with, and the row
    // quotes the line itself.
    tools << core::TToolObject{"Open", "/bin/sh", "-c 'echo", "", 0};
    const QString file = tree.file(QStringLiteral("Tools.xml"));
    core::SaveTools(tools, file);
    shell::TMainForm form;
    shell::LoadTools(&form, file);
    test::runEventLoop(10);
    // Rows still waiting from the loading are let in by the event loop and then dropped, so the
    // three counted below come from the runs.
    messages.Clear();
    QList<shell::TToolAction *> loaded = shell::LoadedTools();
    ASSERT_EQ(loaded.size(), 3);
    // Built by hand and given straight to LaunchTool, so this run needs no entry in the file.
    shell::TToolAction echo;
    echo.ToolName = QStringLiteral("Echo");
    echo.ToolPath = QStringLiteral("/bin/sh");
    // After the script, sh takes the next word as $0. So "sh" is $0, the text with the quotes is
    // $1 and the output file is $2.
    echo.Parameters = QStringLiteral("-c 'echo \"[$1]\" > \"$2\"' sh 'grüß \"x\"' '") + out + QLatin1Char('\'');
    ASSERT_TRUE(shell::LaunchTool(echo));
    EXPECT_EQ(QString::fromUtf8(waitForFile(out)), QStringLiteral("[grüß \"x\"]\n"));

    for (shell::TToolAction *tool : loaded)
        tool->trigger();
    // Tools that end on their own do so in no fixed order, so the test waits for all three rows
    // and sorts them before comparing.
    ASSERT_TRUE(test::waitUntil([this] { return messages.count() >= 3; }));
    QStringList rows;
    for (const toolchain::TMessageRow &r : messages.rows()) {
        EXPECT_EQ(r.Kind, toolchain::MsgFailure) << r.Text.toStdString();
        rows << r.Text;
    }
    rows.sort();
    EXPECT_EQ(rows, (QStringList{
                        "External tool \"Fails\": ended with exit code 3. first / second",
                        "External tool \"Killed\": ended by signal 15",
                        "External tool \"Open\": its parameters do not split into words: a single quote is not "
                        "closed in -c 'echo",
                    }));
    EXPECT_TRUE(prompter.texts().isEmpty());
}

// The ribbon's tool buttons: 46 by 66 pixels, 2 from the top, the first 3
// from the group's left and each next one 48 further; the group 52 pixels
// wide for one tool and 48 more for each further one, or as wide as its
// caption needs when that is more.
TEST_F(ToolsFileTest, RibbonToolsSitInTheirGroupAtTheirPlaces)
{
    // Each count gets a new tools file and a new main window, so no button is left from the round
    // before.
    for (const int count : {1, 2, 3}) {
        SCOPED_TRACE(count);
        QList<core::TToolObject> tools;
        for (int i = 0; i < count; ++i)
            tools << core::TToolObject{QStringLiteral("Tool%1").arg(i), script, "", "", 0};
        const QString file = tree.file(QStringLiteral("Tools.xml"));
        core::SaveTools(tools, file);
        shell::TMainForm form;
        shell::LoadTools(&form, file);
        platform::ui::TRibbonGroup *group = nullptr;
        // The group has a shorter caption when it holds one tool, so both forms are looked for
        // here.
        for (auto *g : form.findChildren<platform::ui::TRibbonGroup *>())
            if (g->caption().endsWith(QLatin1String(". Tools")) || g->caption() == QLatin1String("External Tools"))
                group = g;
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->caption(), count == 1 ? QStringLiteral("Ext. Tools") : QStringLiteral("External Tools"));
        // On the Tools page of a window of the screen's size.
        form.resize(1366, 768);
        // The group's page must be the current one and the window shown before the layout gives
        // the buttons their final places.
        form.RibbonBar()->setCurrentPage(form.ribbonPage(QStringLiteral("Tools")));
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        QCoreApplication::processEvents();
        const QList<platform::ui::TRibbonButton *> buttons = group->buttons();
        ASSERT_EQ(buttons.size(), count);
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(buttons[i]->geometry(), QRect(3 + 48 * i, 2, 46, 66)) << i;
        const int caption = group->fontMetrics().horizontalAdvance(group->caption());
        // Gives 52, 100 and 148 pixels for one, two and three tools.
        const int part = 52 + 48 * (count - 1);
        EXPECT_GE(group->width(), caption + 4); // the caption whole
        // The caption needs 16 pixels beyond its text. With three tools, a caption of up to 132
        // pixels leaves the group at 148, and a wider one sets the width. Measuring with the
        // group's own font keeps the check independent of the installed fonts.
        if (caption + 16 <= part)
            EXPECT_EQ(group->width(), part);
        else
            EXPECT_EQ(group->width(), caption + 16);
    }
}
