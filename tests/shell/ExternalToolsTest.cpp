// External tools: the macros of the parameter line, and tools started from
// the ribbon and from the editor's menu.

#include "core/Prompter.h"
#include "core/ToolsSettings.h"
#include "platform/ui/RibbonBar.h"
#include "shell/ApplicationContext.h"
#include "shell/ExternalTools.h"
#include "shell/MainUnit.h"
#include "shell/SourceEditorUnit.h"
#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace velmora;
using shell::ExpandToolArguments;
using shell::TToolMacroContext;

// The parameter line is cut into arguments before macros are replaced, so a blank inside a value
// does not split it: the unquoted %CURRENT_UNIT_FILENAME% x gives two arguments although the path
// holds a blank. A macro whose project or editor is absent stays as written, and so does one in
// lower case.
TEST(ExternalToolMacros, ArgumentsAreSplitFirstAndExpandedOnce)
{
    TToolMacroContext none;
    TToolMacroContext full;
    full.HasProject = true;
    full.HexFile = QStringLiteral("/w/P/out/Blink.hex");
    full.ProjectFile = QStringLiteral("/w/P/Blink.kvproj");
    full.ProgramFile = QStringLiteral("/w/P/Blink.tps");
    full.Clock = QStringLiteral("12000000");
    full.Device = QStringLiteral("LPC1768");
    full.HasEditor = true;
    full.UnitFile = QStringLiteral("/w/P/My Unit.tps");
    full.UnitCode = QStringLiteral("unit A;\nend.");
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
    // Each case gets an editor and its own selection text; `project` decides only whether the
    // project macros have values. Doubled percent signs are no escape: %%DEVICE_NAME%% loses the
    // inner pair and yields %LPC1768%.
    for (const auto &c : cases) {
        TToolMacroContext ctx = c.project ? full : none;
        ctx.HasEditor = true;
        ctx.UnitFile = full.UnitFile;
        ctx.UnitCode = full.UnitCode;
        ctx.Selection = QString::fromUtf8(c.selection);
        EXPECT_EQ(ExpandToolArguments(QString::fromUtf8(c.params), ctx), c.expected) << c.params;
    }
    // Here HasEditor keeps its default, so the selection macro stays literal too, unlike in the
    // first case of the table.
    EXPECT_EQ(ExpandToolArguments(QStringLiteral("%SELECTED_CODE% %FULL_PROJECT_FILENAME%"), none),
              (QStringList{"%SELECTED_CODE%", "%FULL_PROJECT_FILENAME%"}));
}

namespace {

// Polls until the file exists, handling events in steps of 10 ms so the program stays responsive.
// It gives up after 10 seconds without reporting that itself; the caller's comparison of the
// contents has to show it.
QByteArray waitForFile(const QString &file)
{
    QElapsedTimer t;
    t.start();
    while (!QFileInfo::exists(file) && t.elapsed() < 10000)
        QTest::qWait(10);
    return test::readFile(file);
}

} // namespace

TEST(ExternalTools, StartFromTheRibbonAndTheEditorMenu)
{
    // Declared first and so destroyed last: the tool list and both output files live in this
    // folder.
    test::TempInstallTree tree;
    auto context = std::make_unique<shell::TApplicationContext>();
    core::RecordingPrompter prompter;
    const QString script = test::dataPath(QStringLiteral("tools/record-args.sh"));
    const QString out1 = tree.file(QStringLiteral("ribbon.txt")), out2 = tree.file(QStringLiteral("menu.txt"));
    // The last value of a tool selects its place: 0 is the ribbon, 1 the editor's menu. The script
    // takes its output file as the first argument and writes each further one in brackets on its
    // own line. The quotes around the path keep it one argument even if it contains blanks.
    QList<core::TToolObject> tools;
    tools << core::TToolObject{"Ribbon Tool", script, "\"" + out1 + "\" %DEVICE_NAME% \"two words\"", "Ctrl+F12", 0};
    tools << core::TToolObject{"Menu Tool", script, "\"" + out2 + "\" plain", "", 1};
    tools << core::TToolObject{"Second", script, "x", "", 0};
    // This program does not exist, and the tool is left out on loading: 4 of the 5 tools remain, 3
    // of them on the ribbon.
    tools << core::TToolObject{"Gone", tree.file("missing"), "", "", 0};
    // Its program is the tool list saved just below, so the path exists and the tool is loaded; it
    // fails only when started.
    tools << core::TToolObject{"Broken", tree.file("Tools.xml"), "", "", 0}; // not executable
    const QString file = tree.file(QStringLiteral("Tools.xml"));
    core::SaveTools(tools, file);
    {
        shell::TMainForm form;
        // The tools go to the end of the main window's editor menu.
        ASSERT_NE(shell::EditorMenus().EditorPopupMenu, nullptr);
        QMenu &editorMenu = *shell::EditorMenus().EditorPopupMenu;
        shell::RemoveTools(&form); // what the window loaded at its creation
        // Counted with no tools in the menu, as the baseline that the last RemoveTools has to
        // restore.
        const int entries = editorMenu.actions().size();
        shell::LoadTools(&form, file);
        shell::LoadTools(&form, file); // a reload leaves one set
        QList<shell::TToolAction *> loaded = shell::LoadedTools();
        ASSERT_EQ(loaded.size(), 4);
        EXPECT_EQ(loaded[0]->toolTip(), QStringLiteral("Ribbon Tool  (Ctrl+F12)"));
        EXPECT_EQ(loaded[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F12));
        // The separator is recognised by its tooltip. Two loads must still give exactly one, which
        // shows that loading first takes away the earlier set.
        int separators = 0;
        for (QAction *a : editorMenu.actions())
            separators += a->isSeparator() && a->toolTip() == QLatin1String("Tools");
        EXPECT_EQ(separators, 1);
        EXPECT_EQ(editorMenu.actions().last()->text(), QStringLiteral("Menu Tool"));
        bool captionFound = false;
        // Caption and button count are tested together, so a group with the right name but a
        // missing or doubled tool does not pass.
        for (auto *g : form.findChildren<platform::ui::TRibbonGroup *>())
            if (g->caption() == QLatin1String("External Tools") && g->buttons().size() == 3)
                captionFound = true;
        EXPECT_TRUE(captionFound);

        // No project is open, so %DEVICE_NAME% reaches the script unchanged, while the quoted
        // words arrive as one argument without their quotes.
        loaded[0]->trigger();
        EXPECT_EQ(waitForFile(out1), QByteArray("[%DEVICE_NAME%]\n[two words]\n"));
        editorMenu.actions().last()->trigger();
        EXPECT_EQ(waitForFile(out2), QByteArray("[plain]\n"));
        EXPECT_TRUE(prompter.texts().isEmpty());
        // With the missing tool left out, index 3 is Broken. The message is expected as soon as
        // trigger() returns, and the check before it shows that the two good tools reported
        // nothing.
        loaded[3]->trigger();
        ASSERT_FALSE(prompter.texts().isEmpty());
        EXPECT_EQ(prompter.texts().last(), QStringLiteral("Unable to start the tool Broken"));
        shell::RemoveTools(&form);
        EXPECT_EQ(editorMenu.actions().size(), entries);
    }
    // The editor menus are reached through free functions rather than the form, so they are reset
    // once the form is gone and do not carry over into a later test.
    shell::setEditorMenus({});
}
