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
#include <QTest>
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
