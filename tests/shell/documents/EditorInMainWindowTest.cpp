// The source editor inside the main window, typed at as a user would: the
// code-assist lists of CodeAssist.xml (auto-correct, Ctrl+J templates), the
// program's shortcuts over the editor component's keys.

#include "core/base/Prompter.h"
#include "core/settings/CodeAssistSettings.h"
#include "core/settings/ToolsSettings.h"
#include "shell/documents/DocumentManagerUnit.h"
#include "shell/documents/SourceEditorUnit.h"
#include "shell/main/ApplicationContext.h"
#include "shell/main/MainUnit.h"
#include "shell/services/AppOptionsUnit.h"
#include "tests/platform/ui/WidgetTestHelpers.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QHash>
#include <QKeySequence>
#include <QSet>
#include <QTest>
#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <gtest/gtest.h>

#include <memory>

using namespace velmora;
using namespace velmora::shell;

namespace {

class EditorInMainWindowTest : public ::testing::Test
{
protected:
    test::TempInstallTree tree;
    std::unique_ptr<TApplicationContext> context;
    core::RecordingPrompter prompter;
    std::unique_ptr<TMainForm> form;
    TDocument *document = nullptr;

    void SetUp() override
    {
        // The installation's own code-assist file.
        ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORA_INSTALL_TREE "/CodeAssist.xml"),
                                tree.file(QStringLiteral("CodeAssist.xml"))));
    }
    void TearDown() override
    {
        if (form) {
            for (int i = 0; i < 3; ++i)
                prompter.queue(core::PromptAnswer::No);
            DocumentManager()->CloseAll();
        }
        form.reset();
        context.reset();
    }

    // The main window with one source file open, its editor focused.
    void open(const QString &text = QStringLiteral("program Demo;\r\n\r\nbegin\r\nend.\r\n"))
    {
        context = std::make_unique<TApplicationContext>();
        form = std::make_unique<TMainForm>();
        form->resize(1280, 800);
        form->show();
        ASSERT_TRUE(test::waitExposed(form.get()));
        const QString path = tree.file(QStringLiteral("work/Demo.tps"));
        QDir().mkpath(QFileInfo(path).absolutePath());
        test::writeFile(path, text.toUtf8());
        document = DocumentManager()->OpenSource(path);
        ASSERT_TRUE(document && document->GetSourceEditorForm());
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        editor()->setFocus();
        test::waitMs(20);
    }

    QsciScintilla *editor() const { return document->GetSourceEditorForm()->Editor(); }
    QString text() const { return editor()->text(); }
    // An empty text, then the keys typed.
    void typeAfresh(const QString &keys)
    {
        editor()->setText(QString());
        QTest::keyClicks(editor(), keys);
    }
    int caret() const { return int(editor()->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS)); }
    void undo() { QTest::keyClick(editor(), Qt::Key_Z, Qt::ControlModifier); }
};

} // namespace

// The pairs the installation ships are applied as the word ends, whatever
// ends it; undo brings back what was typed.
TEST_F(EditorInMainWindowTest, ShippedCorrectionsApplyAsAWordEndsAndUndoKeepsWhatWasTyped)
{
    open();
    const struct {
        const char *typed;
        const char *corrected; // null: left as typed
    } cases[] = {
        {"begni ", "begin "},
        {"x := ture;", "x := true;"},
        {"if flase)", "if false)"},
        {"ned.", "end."},
        {"procdeure(", "procedure("},
        {"ture\t", "true  "}, // a tab to the next stop
        {"Fucntion ", "Function "},   // a capital first letter stays
        {"INTERFCAE ", "INTERFACE "}, // and capitals
        {"implmentation,", "implementation,"},
        {"begnix ", nullptr},  // a longer word
        {"xbegni ", nullptr},  // nor one that ends so
        {"begni_ ", nullptr},  // '_' belongs to the word
        {"begni", nullptr},    // not ended yet
    };
    for (const auto &c : cases) {
        typeAfresh(QString::fromLatin1(c.typed));
        const QString typed = QString::fromLatin1(c.typed).replace(QLatin1Char('\t'), QStringLiteral("  "));
        if (!c.corrected) {
            EXPECT_EQ(text(), typed) << c.typed;
            continue;
        }
        EXPECT_EQ(text(), QString::fromLatin1(c.corrected)) << c.typed;
        EXPECT_EQ(caret(), text().size()) << c.typed;
        undo();
        EXPECT_EQ(text(), typed) << c.typed;
    }
    // Enter ends a word too, and the line it opens is indented for the
    // corrected word.
    typeAfresh(QStringLiteral("  begni"));
    QTest::keyClick(editor(), Qt::Key_Return);
    EXPECT_EQ(text(), QStringLiteral("  begin\r\n    "));
    undo();
    EXPECT_EQ(text(), QStringLiteral("  begni\r\n    "));
}

// A pair added in the options and saved is used at once; switched off, no
// word is corrected.
TEST_F(EditorInMainWindowTest, CorrectionsFollowTheOptionsWithoutARestart)
{
    open();
    ASSERT_TRUE(ShowAllOptions(form.get(), 73, [](TAppOptionsForm &d) {
        d.OriginalEdit->setText(QStringLiteral("whiel"));
        d.ReplacementEdit->setText(QStringLiteral("while"));
        d.AddAutoCorrectClick();
        return true;
    }));
    editor()->setFocus();
    typeAfresh(QStringLiteral("whiel begni "));
    EXPECT_EQ(text(), QStringLiteral("while begin "));

    ASSERT_TRUE(ShowAllOptions(form.get(), 73, [](TAppOptionsForm &d) {
        d.AutoCorrectBox->setChecked(false);
        return true;
    }));
    editor()->setFocus();
    typeAfresh(QStringLiteral("whiel begni "));
    EXPECT_EQ(text(), QStringLiteral("whiel begni "));
}

// Ctrl+J puts a template in place of its trigger (or of a word only it
// begins with): its lines at the trigger's column, the caret where the
// template's bar stands, else after it; several candidates give a list.
TEST_F(EditorInMainWindowTest, CtrlJExpandsTheTemplateOfTheWordBeforeTheCaret)
{
    open();
    // Two lines, the second holding a blank, added in the options.
    ASSERT_TRUE(ShowAllOptions(form.get(), 73, [](TAppOptionsForm &d) {
        d.TriggerEdit->setText(QStringLiteral("bg"));
        d.CommentEdit->setText(QStringLiteral("begin block"));
        d.ValueEdit->setPlainText(QStringLiteral("begin\n  end;"));
        d.AddAutoCompleteClick();
        return true;
    }));
    editor()->setFocus();
    const struct {
        const char *typed;
        const char *expanded;
        int caret; // characters from the start
    } cases[] = {
        {"bg", "begin\r\n  end;", 13},                            // after the text
        {"  x; bg", "  x; begin\r\n       end;", 23},             // at the trigger's column
        {"  BG", "  begin\r\n    end;", 17},                      // letter case ignored
        {"    beginend", "    begin\r\n      \r\n    end;", 17},  // the shipped one: the caret at its bar
        {"beginen", "begin\r\n  \r\nend;", 9},                    // only it begins so
        {"whileb", "while  do\r\nbegin\r\n  \r\nend;", 6},
        {"  zz", "  zz", 4},                                      // none
    };
    for (const auto &c : cases) {
        typeAfresh(QString::fromLatin1(c.typed));
        QTest::keyClick(editor(), Qt::Key_J, Qt::ControlModifier);
        EXPECT_EQ(text(), QString::fromLatin1(c.expanded)) << c.typed;
        EXPECT_EQ(caret(), c.caret) << c.typed;
    }
    // One undo takes the template back.
    typeAfresh(QStringLiteral("bg"));
    QTest::keyClick(editor(), Qt::Key_J, Qt::ControlModifier);
    undo();
    EXPECT_EQ(text(), QStringLiteral("bg"));

    // "i" begins two triggers: the list offers both, Enter takes the first.
    typeAfresh(QStringLiteral("i"));
    QTest::keyClick(editor(), Qt::Key_J, Qt::ControlModifier);
    ASSERT_TRUE(editor()->isListActive());
    EXPECT_EQ(text(), QStringLiteral("i"));
    QTest::keyClick(editor(), Qt::Key_Return);
    EXPECT_FALSE(editor()->isListActive());
    EXPECT_EQ(text(), QStringLiteral("if  then\r\nbegin\r\n  \r\nend;"));
    EXPECT_EQ(caret(), 3);

    // Switched off, Ctrl+J does nothing.
    ASSERT_TRUE(ShowAllOptions(form.get(), 73, [](TAppOptionsForm &d) {
        d.AutoCompleteBox->setChecked(false);
        return true;
    }));
    editor()->setFocus();
    typeAfresh(QStringLiteral("bg"));
    QTest::keyClick(editor(), Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(text(), QStringLiteral("bg"));
}

// Every shortcut of the program pressed in the editor runs its command and
// leaves the text alone: the commands of the window and the external tools
// of the ribbon and of the editor menu, also where the editor component has
// a key of its own for the chord.
TEST_F(EditorInMainWindowTest, EveryProgramShortcutRunsItsCommandFromTheEditor)
{
    const QString script = test::dataPath(QStringLiteral("tools/record-args.sh"));
    core::SaveTools({core::TToolObject{"Ribbon Tool", script, "x", "Ctrl+Shift+T", 0},
                     core::TToolObject{"Menu Tool", script, "x", "Ctrl+L", 1},
                     core::TToolObject{"Other Menu Tool", script, "x", "Ctrl+D", 1}},
                    tree.file(QStringLiteral("Tools.xml")));
    open(QStringLiteral("program Demo;\r\nbegin\r\n  Total := 1;\r\nend.\r\n"));
    QList<QAction *> commands = form->actions();
    if (QMenu *menu = EditorMenus().EditorPopupMenu)
        commands += menu->actions();
    int pressed = 0;
    QStringList names;
    for (QAction *a : commands) {
        if (a->shortcuts().isEmpty())
            continue;
        // The command itself is replaced by a count: each may run now.
        int runs = 0;
        QObject::disconnect(a, &QAction::triggered, nullptr, nullptr);
        QObject::connect(a, &QAction::triggered, [&runs] { ++runs; });
        form->ActionUpdater()->setEnabledRule(a, [] { return true; });
        form->ActionUpdater()->updateNow();
        a->setEnabled(true);
        for (const QKeySequence &shortcut : a->shortcuts()) {
            const QString name = a->text() + QLatin1Char(' ') + shortcut.toString();
            names << name;
            runs = 0;
            editor()->setCursorPosition(2, 4);
            const QString before = text();
            QTest::keyClick(editor(), shortcut[0].key(), shortcut[0].keyboardModifiers());
            EXPECT_EQ(runs, 1) << name.toStdString();
            EXPECT_EQ(text(), before) << name.toStdString();
            ++pressed;
        }
    }
    // New Task, search, replace, find next, the build and debug keys, the
    // three tools.
    EXPECT_GE(pressed, 13) << names.join(QStringLiteral(", ")).toStdString();
    for (const char *name : {"New Task Ctrl+T", "Ribbon Tool Ctrl+Shift+T", "Menu Tool Ctrl+L", "Other Menu Tool Ctrl+D"})
        EXPECT_TRUE(names.contains(QLatin1String(name))) << name;

    // A command that cannot run leaves the text alone too.
    QAction *newTask = form->action(QStringLiteral("NewTaskAction"));
    form->ActionUpdater()->setEnabledRule(newTask, [] { return false; });
    form->ActionUpdater()->updateNow();
    const QString before = text();
    QTest::keyClick(editor(), Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(text(), before);
}

namespace {

// What a key does in the source editor of the main window.
enum class KeyDoes {
    Command,       // a command of the main window
    EditorCommand, // a command of the editor itself (breakpoint, save, completion, jumps, templates)
    Editing,       // a standard editing action of the component
    Nothing,
};

// Every key of the component's default key map and every program shortcut.
const struct {
    const char *key;
    KeyDoes does;
} kEditorKeys[] = {
    // Moves and selections by character, word, word part, line, paragraph, page, document.
    {"Down", KeyDoes::Editing}, {"Shift+Down", KeyDoes::Editing}, {"Alt+Shift+Down", KeyDoes::Editing},
    {"Ctrl+Down", KeyDoes::Editing}, {"Up", KeyDoes::Editing}, {"Shift+Up", KeyDoes::Editing},
    {"Alt+Shift+Up", KeyDoes::Editing}, {"Ctrl+Up", KeyDoes::Editing}, {"Ctrl+]", KeyDoes::Editing},
    {"Ctrl+Shift+]", KeyDoes::Editing}, {"Ctrl+[", KeyDoes::Editing}, {"Ctrl+Shift+[", KeyDoes::Editing},
    {"Left", KeyDoes::Editing}, {"Shift+Left", KeyDoes::Editing}, {"Alt+Shift+Left", KeyDoes::Editing},
    {"Right", KeyDoes::Editing}, {"Shift+Right", KeyDoes::Editing}, {"Alt+Shift+Right", KeyDoes::Editing},
    {"Ctrl+Left", KeyDoes::Editing}, {"Ctrl+Shift+Left", KeyDoes::Editing}, {"Ctrl+Right", KeyDoes::Editing},
    {"Ctrl+Shift+Right", KeyDoes::Editing}, {"Ctrl+/", KeyDoes::Editing}, {"Ctrl+Shift+/", KeyDoes::Editing},
    {"Ctrl+\\", KeyDoes::Editing}, {"Ctrl+Shift+\\", KeyDoes::Editing}, {"Alt+Home", KeyDoes::Editing},
    {"Home", KeyDoes::Editing}, {"Shift+Home", KeyDoes::Editing}, {"Alt+Shift+Home", KeyDoes::Editing},
    {"End", KeyDoes::Editing}, {"Shift+End", KeyDoes::Editing}, {"Alt+Shift+End", KeyDoes::Editing},
    {"Alt+End", KeyDoes::Editing}, {"Ctrl+Home", KeyDoes::Editing}, {"Ctrl+Shift+Home", KeyDoes::Editing},
    {"Ctrl+End", KeyDoes::Editing}, {"Ctrl+Shift+End", KeyDoes::Editing}, {"PgUp", KeyDoes::Editing},
    {"Shift+PgUp", KeyDoes::Editing}, {"Alt+Shift+PgUp", KeyDoes::Editing}, {"PgDown", KeyDoes::Editing},
    {"Shift+PgDown", KeyDoes::Editing}, {"Alt+Shift+PgDown", KeyDoes::Editing}, {"Ctrl+A", KeyDoes::Editing},
    // Deletion by character and word; clipboard; undo and redo; indent; line breaks.
    {"Del", KeyDoes::Editing}, {"Backspace", KeyDoes::Editing}, {"Shift+Backspace", KeyDoes::Editing},
    {"Ctrl+Backspace", KeyDoes::Editing}, {"Ctrl+Del", KeyDoes::Editing}, {"Ctrl+X", KeyDoes::Editing},
    {"Shift+Del", KeyDoes::Editing}, {"Ctrl+C", KeyDoes::Editing}, {"Ctrl+Ins", KeyDoes::Editing},
    {"Ctrl+V", KeyDoes::Editing}, {"Shift+Ins", KeyDoes::Editing}, {"Ins", KeyDoes::Editing},
    {"Return", KeyDoes::Editing}, {"Shift+Return", KeyDoes::Editing}, {"Tab", KeyDoes::Editing},
    {"Shift+Tab", KeyDoes::Editing}, {"Esc", KeyDoes::Editing}, {"Ctrl+Z", KeyDoes::Editing},
    {"Alt+Backspace", KeyDoes::Editing}, {"Ctrl+Y", KeyDoes::Editing},
    // The component's chords that rewrite lines, letter case or the font size: none here.
    {"Ctrl+Shift+Backspace", KeyDoes::Nothing}, {"Ctrl+Shift+Del", KeyDoes::Nothing},
    {"Ctrl+Shift+L", KeyDoes::Nothing}, {"Ctrl+L", KeyDoes::Nothing}, {"Ctrl+Shift+T", KeyDoes::Nothing},
    {"Ctrl+D", KeyDoes::Nothing}, {"Ctrl+U", KeyDoes::Nothing}, {"Ctrl+Shift+U", KeyDoes::Nothing},
    {"Ctrl++", KeyDoes::Nothing}, {"Ctrl+-", KeyDoes::Nothing}, {"Ctrl+=", KeyDoes::Nothing},
    // The program's.
    {"Ctrl+T", KeyDoes::Command}, {"Ctrl+F2", KeyDoes::Command}, {"F7", KeyDoes::Command},
    {"Shift+F7", KeyDoes::Command}, {"F9", KeyDoes::Command}, {"Shift+F9", KeyDoes::Command},
    {"F8", KeyDoes::Command}, {"Ctrl+F", KeyDoes::Command}, {"Ctrl+R", KeyDoes::Command}, {"F3", KeyDoes::Command},
    {"F5", KeyDoes::EditorCommand}, {"Ctrl+S", KeyDoes::EditorCommand}, {"Ctrl+Space", KeyDoes::EditorCommand},
    {"Ctrl+Shift+Up", KeyDoes::EditorCommand}, {"Ctrl+Shift+Down", KeyDoes::EditorCommand},
    {"Ctrl+J", KeyDoes::EditorCommand},
};

} // namespace

TEST_F(EditorInMainWindowTest, EveryKeyRunsACommandAnEditingActionOrNothing)
{
    open(QStringLiteral("program Demo;\r\nbegin\r\n  Total := Count;\r\nend.\r\n"));
    QHash<QString, KeyDoes> table;
    for (const auto &k : kEditorKeys) {
        EXPECT_FALSE(table.contains(QLatin1String(k.key))) << k.key << " listed twice";
        table.insert(QLatin1String(k.key), k.does);
    }
    // The table covers the component's whole default map...
    QsciScintilla plain;
    for (QsciCommand *command : plain.standardCommands()->commands())
        for (const int key : {command->key(), command->alternateKey()})
            if (key)
                EXPECT_TRUE(table.contains(QKeySequence(key).toString()))
                    << QKeySequence(key).toString().toStdString() << " (" << command->description().toStdString() << ")";
    // ... and every shortcut of the program's commands.
    QList<QAction *> commands = form->actions();
    if (QMenu *menu = EditorMenus().EditorPopupMenu)
        commands += menu->actions();
    QSet<QString> shortcuts;
    for (QAction *a : commands)
        for (const QKeySequence &shortcut : a->shortcuts())
            shortcuts.insert(shortcut.toString());
    for (const QString &shortcut : shortcuts)
        EXPECT_EQ(table.value(shortcut, KeyDoes::Nothing), KeyDoes::Command) << shortcut.toStdString();

    QsciCommandSet *bound = editor()->standardCommands();
    for (const auto &k : kEditorKeys) {
        const QKeySequence sequence(QString::fromLatin1(k.key));
        const QString name = QString::fromLatin1(k.key);
        ASSERT_EQ(sequence.count(), 1) << k.key;
        const bool isShortcut = shortcuts.contains(sequence.toString());
        EXPECT_EQ(isShortcut, k.does == KeyDoes::Command) << k.key;
        const bool inMap = bound->boundTo(sequence[0].toCombined()) != nullptr;
        EXPECT_EQ(inMap, k.does == KeyDoes::Editing) << k.key;
        if (k.does != KeyDoes::Nothing)
            continue;
        // Pressed with the caret inside a word and with a word selected.
        for (const bool selection : {false, true}) {
            if (selection)
                editor()->setSelection(2, 2, 2, 7);
            else
                editor()->setCursorPosition(2, 10);
            document->SetModifiedState(false);
            const QString before = text();
            QTest::keyClick(editor(), sequence[0].key(), sequence[0].keyboardModifiers());
            EXPECT_EQ(text(), before) << k.key << (selection ? " on a selection" : "");
            EXPECT_FALSE(document->Modified) << k.key;
        }
    }

    // No Ctrl or Alt chord types a character.
    for (const Qt::KeyboardModifiers mods :
         {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier),
          Qt::KeyboardModifiers(Qt::AltModifier), Qt::KeyboardModifiers(Qt::AltModifier | Qt::ShiftModifier)}) {
        for (char c = '!'; c <= '~'; ++c) {
            const Qt::Key key = Qt::Key(QChar::fromLatin1(c).toUpper().unicode());
            const QString name = QKeySequence(QKeyCombination(mods, key)).toString();
            const KeyDoes does = table.value(name, KeyDoes::Nothing);
            if (does != KeyDoes::Nothing)
                continue;
            editor()->setSelection(2, 2, 2, 7);
            const QString before = text();
            QTest::keyClick(editor(), c, mods);
            EXPECT_EQ(text(), before) << name.toStdString() << " typed " << c;
        }
    }
}
