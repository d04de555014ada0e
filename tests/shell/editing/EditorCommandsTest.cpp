// The Code page's commands, the editor menu, search and replace, bookmarks
// and macros, through the main window on a temporary installation.

#include "core/project/ProjectDefinitionUnit.h"
#include "core/base/Prompter.h"
#include "shell/main/ApplicationContext.h"
#include "shell/editing/BookmarkEditorUnit.h"
#include "shell/documents/DocumentManagerUnit.h"
#include "shell/documents/EditorBar.h"
#include "shell/editing/EditorCommands.h"
#include "core/project/ui/IDEInputDialogUnit.h"
#include "shell/editing/MacroEditorUnit.h"
#include "shell/main/MainUnit.h"
#include "shell/editing/ModalRunner.h"
#include "shell/editing/SearchUnit.h"
#include "shell/documents/StatusPanels.h"
#include "tests/platform/ui/WidgetTestHelpers.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>

using namespace velmora;
using namespace velmora::shell;
using core::PromptAnswer;

namespace {

// Installs a runner for the modal dialogs while alive.
class ScopedRunner
{
public:
    // The runner is one setting for the whole program. The destructor clears it and does not bring
    // back an earlier one, so two of these must not be alive at once: the end of the inner one
    // would leave the outer without its runner.
    explicit ScopedRunner(TModalRunner runner) { setModalRunner(std::move(runner)); }
    ~ScopedRunner() { setModalRunner(nullptr); }
};

// Gives each test a fresh installation folder, application context and prompter. The main window
// is not made in SetUp: a test calls makeForm() itself, so it can write a project or sources first
// and choose whether the dock windows exist. Everything later goes through the window's actions,
// with dialogs and questions answered by the hooks that TearDown clears.
class EditorCommandsTest : public ::testing::Test
{
protected:
    // Members are built from top to bottom and destroyed in reverse, so the folder is there before
    // the context and outlives the context, the prompter and the window.
    test::TempInstallTree tree;
    std::unique_ptr<TApplicationContext> context = std::make_unique<TApplicationContext>();
    core::RecordingPrompter prompter;
    std::unique_ptr<TMainForm> form;

    // The search options and histories live outside the fixture and would carry over from the test
    // before. The check for exactly "LED\r\nled" in the history, for one, needs an empty start.
    void SetUp() override { SearchState() = TSearchState(); }
    // The hooks go first, since the functions that tests install refer to their own local
    // variables, which are gone by now.
    void TearDown() override
    {
        setReplaceAnswerer(nullptr);
        setMacroNameAsker(nullptr);
        core::setInputQuery({});
        setOpenSourceDialog(nullptr);
        // An empty creator takes the place of the one makeForm(true) registered, so a later test
        // that wants no docks does not get them from here.
        platform::ui::registerDockForm(QStringLiteral("BookMarkEditorForm"), {});
        platform::ui::registerDockForm(QStringLiteral("MacroEditorForm"), {});
        if (form) {
            // Closing may ask whether to save modified sources, so the answers have to be queued
            // before the two close calls. Answers left over do no harm, because the prompter ends
            // with the test.
            prompter.queue(PromptAnswer::No);
            prompter.queue(PromptAnswer::No);
            prompter.queue(PromptAnswer::No);
            form->CloseEmbeddedProjects();
            DocumentManager()->CloseAll();
        }
        form.reset();
    }

    // Registers the dock creators before the window is built, so that dockClient() can hand out
    // their contents afterwards. A failed ASSERT in here ends only this method, not the test that
    // called it.
    void makeForm(bool withDocks = false)
    {
        if (withDocks) {
            platform::ui::registerDockForm(QStringLiteral("BookMarkEditorForm"),
                                           [](QWidget *parent) { return new TBookMarkEditorForm(parent); });
            platform::ui::registerDockForm(QStringLiteral("MacroEditorForm"),
                                           [](QWidget *parent) { return new TMacroEditorForm(parent); });
        }
        form = std::make_unique<TMainForm>();
        form->resize(1280, 800);
        form->show();
        ASSERT_TRUE(test::waitExposed(form.get()));
    }

    // Creates the missing folders, writes the text as UTF-8 and returns the full path, ready for
    // open().
    QString writeSource(const QString &relative, const QString &text)
    {
        const QString path = tree.file(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        test::writeFile(path, text.toUtf8());
        return path;
    }

    // A project "Blinky" in work/Blinky with its program file.
    QString makeProject(const QString &programText)
    {
        // The project file and its program share the folder and the base name: Blinky.kvproj and
        // Blinky.tps. Returns the project file, which is what OpenEmbeddedProjects() takes.
        const QString dir = tree.file(QStringLiteral("work/Blinky"));
        QDir().mkpath(dir);
        const QString file = dir + QStringLiteral("/Blinky.kvproj");
        core::TIDEProject project;
        project.Clear();
        project.SetDevice(QStringLiteral("LPC1768"));
        project.SaveToFile(file);
        writeSource(QStringLiteral("work/Blinky/Blinky.tps"), programText);
        return file;
    }

    // Uses EXPECT because the ASSERT macros return without a value and so cannot stand in a
    // function that returns a pointer. A test that needs the document has to check it before use.
    TDocument *open(const QString &path)
    {
        TDocument *doc = DocumentManager()->OpenSource(path);
        EXPECT_TRUE(doc);
        return doc;
    }

    // Looks up the active source at each call, so after open() it means the new document's editor.
    // A source editor has to be active when it is called.
    QsciScintilla *editor() { return ActiveSourceEditorForm()->Editor(); }
    QString editorText() { return editor()->text(); }

    // The enabled state is only brought up to date by the updater, so that runs first. Qt ignores
    // trigger() on an action that was switched off; the check makes such a case show up here
    // rather than as a puzzling result later in the test.
    void trigger(const QString &name)
    {
        form->ActionUpdater()->updateNow();
        QAction *a = form->action(name);
        EXPECT_TRUE(a->isEnabled()) << name.toStdString();
        a->trigger();
    }

    bool enabled(const char *name)
    {
        form->ActionUpdater()->updateNow();
        return form->action(QLatin1String(name))->isEnabled();
    }

    // Runs the search or replace command with the dialog filled by `fill`.
    void runSearch(bool replace, std::function<void(TTextSearchDlgForm &)> fill)
    {
        // Takes the place of the modal loop: it fills the dialog and clicks its OK button, so the
        // dialog's own handling of OK takes part in the test. For the replace command the dialog
        // is a TTextReplaceDlgForm, which is why `fill` may cast to it then, and must not for a
        // plain search.
        ScopedRunner runner([fill](QDialog &d) {
            auto *dialog = qobject_cast<TTextSearchDlgForm *>(&d);
            EXPECT_TRUE(dialog);
            // EXPECT does not stop the function, so a dialog of another type has to be turned away
            // here before it is used. The int() makes both return statements yield the same type,
            // as the lambda needs.
            if (!dialog)
                return int(QDialog::Rejected);
            fill(*dialog);
            dialog->OkButton->click();
            // QDialog's result stays 0, which is Rejected, until something accepts the dialog. If
            // OK refused the input, the command would therefore see a cancelled dialog.
            return dialog->result();
        });
        // The runner has to be alive while the command runs, so the action is triggered inside its
        // scope.
        trigger(replace ? QStringLiteral("ReplaceAction") : QStringLiteral("SearchAction"));
    }

    QMenu *editorMenu() { return EditorMenus().EditorPopupMenu; }
    // An item of the editor menu, its enabling brought up to date.
    QAction *menuItem(const char *name)
    {
        // Items are found by object name, not by their visible text. An unknown name gives a null
        // pointer.
        form->ActionUpdater()->updateNow();
        return editorMenu()->findChild<QAction *>(QLatin1String(name));
    }
};

// Tests count on the positions here. Ignoring case, "led" starts at row 0 column 8 (in Leds), row
// 2 columns 2 and 12, and row 3 columns 2 (in ledon) and 14, rows and columns from zero. As whole
// words only three remain: row 2 columns 2 and 12, row 3 column 14.
const QString kLeds = QStringLiteral("program Leds;\r\n"
                                     "begin\r\n"
                                     "  led := 1; LED := 2;\r\n"
                                     "  ledon := 3; led := 4;\r\n"
                                     "end.\r\n");

} // namespace

// Walks the actions through their states: no editor, a source just opened, an edit, its undo, a
// selection and text on the clipboard.
TEST_F(EditorCommandsTest, CommandsFollowTheActiveEditor)
{
    makeForm();
    for (const char *name : {"SearchAction", "ReplaceAction", "FindNextAction", "GotoLineAction", "SelectAllAction",
                             "QuickSearchAction", "UndoAction", "CutAction"})
        EXPECT_FALSE(enabled(name)) << name;
    EXPECT_FALSE(form->QuickSearchEdit()->isEnabled());
    // Print preview needs an editor too.
    EXPECT_FALSE(enabled("PrintPreviewAction"));

    open(writeSource(QStringLiteral("work/Leds.tps"), kLeds));
    for (const char *name : {"SearchAction", "ReplaceAction", "FindNextAction", "GotoLineAction", "SelectAllAction",
                             "QuickSearchAction"})
        EXPECT_TRUE(enabled(name)) << name;
    EXPECT_TRUE(form->QuickSearchEdit()->isEnabled());
    // Loading the text must not count as an edit that could be undone.
    EXPECT_FALSE(enabled("UndoAction"));
    EXPECT_FALSE(enabled("CutAction"));
    EXPECT_TRUE(enabled("PrintPreviewAction"));

    editor()->setCursorPosition(0, 0);
    QTest::keyClicks(editor(), QStringLiteral("x"));
    EXPECT_TRUE(enabled("UndoAction"));
    trigger(QStringLiteral("UndoAction"));
    EXPECT_EQ(editorText(), kLeds);
    EXPECT_TRUE(enabled("RedoAction"));
    // With everything selected, Cut and Delete come on. Copy then fills the clipboard, and moving
    // the caret drops the selection, so Paste is shown to depend on the clipboard alone.
    trigger(QStringLiteral("SelectAllAction"));
    EXPECT_TRUE(enabled("CutAction"));
    EXPECT_TRUE(enabled("DeleteAction"));
    trigger(QStringLiteral("CopyAction"));
    editor()->setCursorPosition(0, 0);
    EXPECT_TRUE(enabled("PasteAction"));
}

// Answers the confirmation through a hook in place of the dialog, then checks the text, the undo
// steps, the histories and the cases in which nothing may change.
TEST_F(EditorCommandsTest, ReplaceConfirmsEachMatchAndReplaceAllIsOneUndoStep)
{
    makeForm();
    open(writeSource(QStringLiteral("work/Leds.tps"), kLeds));
    QStringList questions;
    QList<TReplaceAnswer> answers{TReplaceAnswer::Replace, TReplaceAnswer::Skip, TReplaceAnswer::ReplaceAll};
    // Hands out the prepared answers in order and notes each question. When they run out it
    // cancels, so a run that asks too often ends and shows up in the number of questions instead
    // of going on.
    setReplaceAnswerer([&](const QString &question) {
        questions.append(question);
        return answers.isEmpty() ? TReplaceAnswer::Cancel : answers.takeFirst();
    });
    runSearch(true, [](TTextSearchDlgForm &d) {
        d.SearchTextBox->setEditText(QStringLiteral("led"));
        static_cast<TTextReplaceDlgForm &>(d).ReplaceTextBox->setEditText(QStringLiteral("ledlamp"));
    });
    // Yes (in "Leds"), No, then Yes to All for the rest: the replacement
    // holds the searched text and the run still ends.
    EXPECT_EQ(questions, QStringList(3, QStringLiteral("Replace this occurence of \"led\" ?")));
    // The search ignores case. Leds becomes ledlamps through Replace, the first led is skipped,
    // and the third answer covers LED, ledon and the last led. The search must go on behind each
    // inserted "ledlamp", or it would find the "led" in it again without end.
    EXPECT_EQ(editorText(), QStringLiteral("program ledlamps;\r\n"
                                           "begin\r\n"
                                           "  led := 1; ledlamp := 2;\r\n"
                                           "  ledlampon := 3; ledlamp := 4;\r\n"
                                           "end.\r\n"));
    // Reaching the end of the text after replacements is a normal finish, so no message may come
    // up.
    EXPECT_TRUE(prompter.questions().isEmpty());
    // One undo takes back Yes to All's two replacements at once.
    editor()->undo();
    // The three words changed by the third answer are back after one undo, while ledlamps stays,
    // since it was replaced on its own.
    EXPECT_EQ(editorText(), QStringLiteral("program ledlamps;\r\n"
                                           "begin\r\n"
                                           "  led := 1; LED := 2;\r\n"
                                           "  ledon := 3; led := 4;\r\n"
                                           "end.\r\n"));
    editor()->undo();
    EXPECT_EQ(editorText(), kLeds);

    // Cancel at the first match changes nothing; the histories are newest first.
    questions.clear();
    // The hook refers to this list, so assigning it is enough to prepare the next run.
    answers = {TReplaceAnswer::Cancel};
    QStringList searchItems;
    runSearch(true, [&](TTextSearchDlgForm &d) {
        // Read before the new text goes in, the box still offers only what the first run searched
        // for, and the replacement box is preset with the last replacement.
        for (int i = 0; i < d.SearchTextBox->count(); ++i)
            searchItems.append(d.SearchTextBox->itemText(i));
        EXPECT_EQ(static_cast<TTextReplaceDlgForm &>(d).ReplaceTextBox->currentText(), QStringLiteral("ledlamp"));
        // With case and whole words on, the single match is LED in row 2, hence one question.
        // Entries that differ only in case count as different in the history, so "LED" goes in
        // front of "led" instead of taking its place. They are joined by CRLF.
        d.SearchTextBox->setEditText(QStringLiteral("LED"));
        d.CaseSensitiveBox->setChecked(true);
        d.WholeWordsBox->setChecked(true);
    });
    EXPECT_EQ(searchItems, QStringList{QStringLiteral("led")});
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(editorText(), kLeds);
    EXPECT_EQ(SearchState().SearchHistory, QStringLiteral("LED\r\nled"));

    // Replacing a word by itself asks nothing and replaces nothing.
    questions.clear();
    runSearch(true, [](TTextSearchDlgForm &d) {
        d.SearchTextBox->setEditText(QStringLiteral("led"));
        static_cast<TTextReplaceDlgForm &>(d).ReplaceTextBox->setEditText(QStringLiteral("led"));
    });
    // The list of answers is empty by now, so a question would be noted and cancelled. An empty
    // list of questions shows that none was asked.
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(editorText(), kLeds);
}

TEST_F(EditorCommandsTest, ReplacingMarksTheDocumentModifiedUntilItIsSaved)
{
    // A replaced text is an edit like any other: the tab's mark, the status
    // bar and Save All show it, and typing on keeps it; only saving clears it.
    makeForm();
    const QString path = writeSource(QStringLiteral("work/Delay.tps"),
                                     QStringLiteral("unit Delay;\r\nconst Wait = 3000;\r\nend.\r\n"));
    // The two passes build on each other. The first turns 3000 into 4000 by a single Replace and
    // saves it; the second turns the saved 4000 back into 3000 by Replace All. Both ways of
    // replacing have to set the mark.
    for (TReplaceAnswer answer : {TReplaceAnswer::Replace, TReplaceAnswer::ReplaceAll}) {
        TDocument *document = open(path);
        // Saving first gives each pass an unmodified start; otherwise a mark left over from before
        // could pass for the one the replacement sets.
        ASSERT_TRUE(document->Save());
        ASSERT_FALSE(document->Modified);
        setReplaceAnswerer([answer](const QString &) { return answer; });
        const QString from = answer == TReplaceAnswer::Replace ? QStringLiteral("3000") : QStringLiteral("4000");
        const QString to = answer == TReplaceAnswer::Replace ? QStringLiteral("4000") : QStringLiteral("3000");
        runSearch(true, [&](TTextSearchDlgForm &d) {
            d.SearchTextBox->setEditText(from);
            static_cast<TTextReplaceDlgForm &>(d).ReplaceTextBox->setEditText(to);
        });
        // Without a real replacement the checks below would say nothing, so the test stops here in
        // that case.
        ASSERT_TRUE(editorText().contains(to));
        const int tab = document->TabIndex();
        // Round 0 looks at the state right after the replacement, round 1 after one typed space.
        // This catches a mark that typing would drop or flip. The second space is typed after the
        // last check.
        for (int keys = 0; keys < 2; ++keys) {
            EXPECT_TRUE(document->Modified) << keys;
            EXPECT_TRUE(editor()->isModified()) << keys;
            EXPECT_EQ(DocumentManager()->StatusPanels()->text(3), QStringLiteral("Modified")) << keys;
            EXPECT_FALSE(DocumentManager()->EditorBar()->tabIcon(tab).isNull()) << keys;
            EXPECT_TRUE(enabled("SaveAllAction")) << keys;
            QTest::keyClicks(editor(), QStringLiteral(" "));
        }
        // The action has to clear the mark in the document and the status bar, and the file is
        // read back to see that the replaced text really reached the disk.
        trigger(QStringLiteral("SaveAllAction"));
        EXPECT_FALSE(document->Modified);
        EXPECT_EQ(DocumentManager()->StatusPanels()->text(3), QString());
        EXPECT_TRUE(QString::fromUtf8(test::readFile(path)).contains(to));
    }
}

// Compares two starting points for undo: a unit that was never saved, where no undo may clear the
// mark, and the same unit after saving, where undoing back to the saved text must clear it.
TEST_F(EditorCommandsTest, OnlyUndoBackToTheSavedTextClearsTheModifiedMark)
{
    makeForm();
    trigger(QStringLiteral("NewUnitButton"));
    TDocument *unit = DocumentManager()->ActiveDocument();
    ASSERT_TRUE(unit);
    const QString fresh = editorText();
    // Returns the document's own flag and checks on the way that the status bar and the tab icon
    // agree with it. The tab index is asked for at each call instead of being kept.
    auto modifiedShown = [&] {
        const bool panel = DocumentManager()->StatusPanels()->text(3) == QLatin1String("Modified");
        const bool tab = !DocumentManager()->EditorBar()->tabIcon(unit->TabIndex()).isNull();
        EXPECT_EQ(panel, unit->Modified);
        EXPECT_EQ(tab, unit->Modified);
        return unit->Modified;
    };
    // A fresh unit has nothing to undo and stays modified.
    EXPECT_TRUE(modifiedShown());
    EXPECT_FALSE(enabled("UndoAction"));
    EXPECT_FALSE(enabled("RedoAction"));
    // Calls the editor directly, past the disabled action, to show that an undo with nothing to
    // take back changes neither the text nor the mark, and leaves nothing to redo.
    editor()->undo();
    EXPECT_TRUE(modifiedShown());
    EXPECT_EQ(editorText(), fresh);
    EXPECT_FALSE(enabled("RedoAction"));
    // Typing and undoing it all does not make it look saved either.
    QTest::keyClicks(editor(), QStringLiteral("x"));
    // The text is back to where it began, but it was never stored in a file, so being equal to the
    // start is not the same as being saved.
    trigger(QStringLiteral("UndoAction"));
    EXPECT_EQ(editorText(), fresh);
    EXPECT_TRUE(modifiedShown());
    EXPECT_TRUE(enabled("RedoAction"));

    // Once saved, undo back to the saved text is what clears the mark.
    DocumentManager()->SetSaveAsDialog([this](const QString &, QString &chosen) {
        // The new unit has no file yet, so Save All asks for a name. The hook supplies one and
        // returns true for "chosen".
        chosen = tree.file(QStringLiteral("work/Motors.tps"));
        return true;
    });
    // The folder has to exist before the save, as the hook only names a file in it.
    QDir().mkpath(tree.file(QStringLiteral("work")));
    trigger(QStringLiteral("SaveAllAction"));
    EXPECT_FALSE(modifiedShown());
    // The typed x was undone before the save, so nothing is left to undo. The next x is the first
    // step after the saved state, and one undo leads exactly back to it.
    EXPECT_FALSE(enabled("UndoAction"));
    QTest::keyClicks(editor(), QStringLiteral("x"));
    EXPECT_TRUE(modifiedShown());
    trigger(QStringLiteral("UndoAction"));
    EXPECT_FALSE(modifiedShown());
}

// Goes through the search itself, Find Next, the messages for what cannot be done and a
// replacement with captures. The steps share one editor, so each starts where the caret and the
// options were left by the one before.
TEST_F(EditorCommandsTest, SearchFindsMovesOnAndReportsWhatItCannotDo)
{
    makeForm();
    TDocument *doc = open(writeSource(QStringLiteral("work/Leds.tps"), kLeds));
    runSearch(false, [](TTextSearchDlgForm &d) {
        EXPECT_FALSE(d.RegularExpressionBox->isChecked());
        d.SearchTextBox->setEditText(QStringLiteral("led"));
        d.WholeWordsBox->setChecked(true);
    });
    EXPECT_EQ(editor()->selectedText(), QStringLiteral("led"));
    int line = 0, index = 0;
    editor()->getCursorPosition(&line, &index);
    // Leds in row 0 is no whole word, so the first hit is in row 2.
    EXPECT_EQ(line, 2);
    // Find Next goes on from the caret, forward.
    trigger(QStringLiteral("FindNextAction"));
    EXPECT_EQ(editor()->selectedText(), QStringLiteral("LED"));
    trigger(QStringLiteral("FindNextAction"));
    editor()->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 3);
    EXPECT_EQ(index, 17); // after the last "led" (ledon is no whole word)
    // Nothing further: the message, and the selection drops to its end.
    trigger(QStringLiteral("FindNextAction"));
    // Dropping the selection to its end keeps the caret at column 17, behind the last match, so
    // the failed search does not move the place to go on from.
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("Text not found !")});
    EXPECT_FALSE(editor()->hasSelectedText());
    editor()->getCursorPosition(&line, &index);
    EXPECT_EQ(index, 17);

    // "Selected text only" without a selection asks; Yes turns the option off.
    prompter.clear();
    prompter.queue(PromptAnswer::Yes);
    // The caret stands in row 3 at column 17, behind ledon at column 2. A search from the caret
    // would miss it, so this one has to cover the whole text.
    doc->SearchFromCaret = false;
    runSearch(false, [](TTextSearchDlgForm &d) {
        d.SearchTextBox->setEditText(QStringLiteral("ledon"));
        d.SelectedOnlyBox->setChecked(true);
    });
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("There is no selection available, search whole text ?")});
    EXPECT_EQ(prompter.questions().first().kind, core::PromptKind::Warning);
    EXPECT_EQ(editor()->selectedText(), QStringLiteral("ledon"));
    // Starts as true, so the check below fails if the dialog is not shown at all. This run serves
    // to read the box; the empty search text is not meant to find anything.
    bool selectedOnly = true;
    runSearch(false, [&](TTextSearchDlgForm &d) {
        selectedOnly = d.SelectedOnlyBox->isChecked();
        d.SearchTextBox->setEditText(QString());
    });
    EXPECT_FALSE(selectedOnly);

    // An invalid expression says so instead of "not found".
    prompter.clear();
    runSearch(false, [](TTextSearchDlgForm &d) {
        d.SearchTextBox->setEditText(QStringLiteral("led("));
        d.RegularExpressionBox->setChecked(true);
    });
    // Only the start of the message is compared, up to the quoted expression, so the test does not
    // depend on the wording of what follows.
    ASSERT_EQ(prompter.texts().size(), 1);
    EXPECT_TRUE(prompter.texts().first().startsWith(QStringLiteral("Invalid regular expression \"led(\"")));

    // Regular expressions with captures, in non-ASCII text.
    editor()->setText(QStringLiteral("é := ü; // Größe\r\nx := y;\r\n"));
    prompter.clear();
    // Each of these letters takes two bytes in UTF-8 but one unit in a QString. Mixing up the two
    // ways of counting would shift the second match and damage the text. In row 0 the captures are
    // é and ü, so "$2 := $1" gives "ü := é", and the comment behind it stays as it is.
    setReplaceAnswerer([](const QString &) { return TReplaceAnswer::ReplaceAll; });
    runSearch(true, [](TTextSearchDlgForm &d) {
        d.SearchTextBox->setEditText(QStringLiteral("(\\w+) := (\\w+)"));
        static_cast<TTextReplaceDlgForm &>(d).ReplaceTextBox->setEditText(QStringLiteral("$2 := $1"));
        d.RegularExpressionBox->setChecked(true);
    });
    EXPECT_EQ(editorText(), QStringLiteral("ü := é; // Größe\r\ny := x;\r\n"));
    EXPECT_TRUE(prompter.texts().isEmpty());
}

TEST_F(EditorCommandsTest, GotoLineKeepsItsHistoryAndClampsTheLine)
{
    makeForm();
    QString text;
    for (int i = 1; i <= 250; ++i)
        text += QStringLiteral("line %1\r\n").arg(i);
    open(writeSource(QStringLiteral("work/Long.tps"), text));
    // Types a line into the dialog and confirms it. The two optional pointers receive what the box
    // showed before that: its preset text and its list.
    const auto gotoLine = [&](const QString &typed, QString *preset = nullptr, QStringList *items = nullptr) {
        ScopedRunner runner([&](QDialog &d) {
            auto *dialog = qobject_cast<TGotoLineForm *>(&d);
            EXPECT_TRUE(dialog);
            if (preset)
                *preset = dialog->LineBox->currentText();
            if (items)
                for (int i = 0; i < dialog->LineBox->count(); ++i)
                    items->append(dialog->LineBox->itemText(i));
            dialog->LineBox->setEditText(typed);
            dialog->ValidButton->click();
            // With an empty box the confirming button does not accept the dialog. Cancel then ends
            // it, so the command still gets a result.
            if (dialog->result() != QDialog::Accepted)
                dialog->CancelButton->click();
            return dialog->result();
        });
        trigger(QStringLiteral("GotoLineAction"));
    };
    // The editor counts rows from zero and the dialog from one, hence the + 1.
    const auto caretLine = [&] {
        int line = 0, index = 0;
        editor()->getCursorPosition(&line, &index);
        return line + 1;
    };
    gotoLine(QStringLiteral("25"));
    EXPECT_EQ(caretLine(), 25);
    gotoLine(QStringLiteral("40"));
    QString preset;
    QStringList items;
    // The preset is the line used last, 40. The list holds 25 before 40, and going to 25 again
    // neither stores it twice nor changes that order, unlike the search history, where a repeated
    // entry moves to the front.
    gotoLine(QStringLiteral("25"), &preset, &items);
    EXPECT_EQ(preset, QStringLiteral("40"));
    EXPECT_EQ(items, (QStringList{QStringLiteral("25"), QStringLiteral("40")}));
    EXPECT_EQ(form->GotoLineHistory(), (QStringList{QStringLiteral("25"), QStringLiteral("40")}));
    // Beyond the text: the last line (the line break ending the file opens
    // none); not a number: nowhere.
    gotoLine(QStringLiteral("9999"));
    // The 250 line breaks leave an empty row 251 in the editor. The clamp has to stop at 250, the
    // last line that holds text.
    EXPECT_EQ(caretLine(), 250);
    gotoLine(QStringLiteral("x"));
    EXPECT_EQ(caretLine(), 250);
    // An empty box keeps the dialog open with the range.
    gotoLine(QString());
    // The prompter was not cleared in this test, so a single message here also shows that neither
    // 9999 nor "x" raised one.
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("Line number is between 1 and 250")});
}

// Checks the menu's entries and then runs them on a source with bookmarks, where line n of the
// text reads "  xn := 0;".
TEST_F(EditorCommandsTest, EditorMenuActsOnTheActiveEditor)
{
    makeForm();
    ASSERT_TRUE(editorMenu());
    QStringList entries;
    // A separator's title is kept in its status tip. It is listed as "-" and the title, so the
    // group headings are compared as well; one without a title gives a plain "-".
    for (QAction *a : editorMenu()->actions())
        entries.append(a->isSeparator() ? QStringLiteral("-") + a->statusTip() : a->text());
    EXPECT_EQ(entries, (QStringList{"Cut", "Copy", "Paste", "-Editor Menu", "Close current document",
                                    "Open File at Cursor", "-Source Management", "Add Comment",
                                    "Collapse current statment", "Collapse all", "Uncollapse all", "-Bookmarks",
                                    "Add bookmark", "Delete current bookmark", "Go to bookmark...", "-",
                                    "XML Documentation...", "Editor Options..."}));
    EXPECT_FALSE(menuItem("XMLDocItem")->isEnabled());

    QString text;
    for (int i = 1; i <= 200; ++i)
        text += QStringLiteral("  x%1 := 0;\r\n").arg(i);
    open(writeSource(QStringLiteral("work/Marks.tps"), text));
    TSourceEditorForm *f = ActiveSourceEditorForm();
    for (int i = 1; i <= 12; ++i)
        f->AddBookmark(i * 3, QString(), QString());
    editor()->setCursorPosition(8, 0); // line 9 holds a bookmark
    // The menu is not really opened here, so the signal that brings its bookmark entries up to
    // date has to be sent by hand. The same goes for the second time, after the deletion.
    emit editorMenu()->aboutToShow();
    QMenu *gotoMenu = editorMenu()->findChild<QMenu *>(QStringLiteral("GotoBookMarkItem"));
    ASSERT_TRUE(gotoMenu);
    QStringList lines;
    for (QAction *a : gotoMenu->actions())
        lines.append(a->text());
    EXPECT_EQ(lines, (QStringList{"Line 36", "Line 33", "Line 30", "Line 27", "Line 24", "Line 21", "Line 18",
                                  "Line 15", "Line 12", "Line 9"}));
    EXPECT_TRUE(menuItem("DeleteBookMarkItem")->isEnabled());
    // The jump puts the line five below the top; the caret stays.
    gotoMenu->actions().at(1)->trigger();
    EXPECT_EQ(f->Editor()->topLine(), 28);
    int line = 0, index = 0;
    editor()->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 8);
    menuItem("DeleteBookMarkItem")->trigger();
    EXPECT_EQ(f->Bookmarks().size(), 11);
    emit editorMenu()->aboutToShow();
    EXPECT_FALSE(menuItem("DeleteBookMarkItem")->isEnabled());

    // Add comment in both styles.
    menuItem("AddCommentItem")->trigger();
    // The prefix goes to column 0, before the indentation. That is how the second run recognises
    // the line as commented and leaves it alone.
    EXPECT_EQ(editor()->text(8), QStringLiteral("//  x9 := 0;\r\n"));
    menuItem("AddCommentItem")->trigger();
    EXPECT_EQ(editor()->text(8), QStringLiteral("//  x9 := 0;\r\n"));
    core::IDESettings()->CommentStyle = 1;
    // Columns 2 to 10 of "  x10 := 0;" hold "x10 := 0", without the semicolon, so the closing
    // brace lands before it.
    editor()->setSelection(9, 2, 9, 10);
    menuItem("AddCommentItem")->trigger();
    EXPECT_EQ(editor()->text(9), QStringLiteral("  {x10 := 0};\r\n"));
    // Set back by hand, as TearDown does not touch the comment style.
    core::IDESettings()->CommentStyle = 0;

    // Close current document.
    prompter.queue(PromptAnswer::No);
    // The source was changed above, so closing asks whether to save; the No queued before lets it
    // close.
    menuItem("CloseEditorItem")->trigger();
    EXPECT_EQ(DocumentManager()->DocumentCount(), 0);
}

// Rows 1 and 2 name an existing file, once plain and once in quotes, and row 3 a unit without a
// file. The first two must open directly; the last must fall back to the dialog.
TEST_F(EditorCommandsTest, OpenFileAtCursorOpensTheNamedFileOrAsks)
{
    const QString project = makeProject(QStringLiteral("program Blinky;\r\n{$I Unit2.inc} // Unit2 helpers\r\n"
                                                       "{$I 'Unit2.inc'}\r\nuses Unit3;\r\nbegin\r\nend.\r\n"));
    writeSource(QStringLiteral("work/Blinky/Unit2.inc"), QStringLiteral("// two\r\n"));
    makeForm();
    form->OpenEmbeddedProjects(false, project);
    ASSERT_TRUE(core::CurrentProject());
    int asked = 0;
    QString askedFolder;
    // Stands in for the file dialog. It counts the calls and notes the folder offered, and the
    // empty result means that nothing was chosen.
    setOpenSourceDialog([&](const QString &folder) {
        ++asked;
        askedFolder = folder;
        return QString();
    });
    for (int line : {1, 2}) {
        // Opening Unit2.inc made that the active document, so the program has to be brought back
        // before the next row is tried.
        DocumentManager()->OpenSource(core::CurrentProject()->GetProgramFile());
        // Column 5 lies inside Unit2 in row 1, and at its first letter in row 2, where the quote
        // shifts it by one.
        editor()->setCursorPosition(line, 5); // on Unit2
        menuItem("OpenFileCursorItem")->trigger();
        ASSERT_TRUE(DocumentManager()->ActiveDocument());
        EXPECT_TRUE(DocumentManager()->ActiveDocument()->FileName.endsWith(QStringLiteral("/Unit2.inc"))) << line;
    }
    EXPECT_EQ(asked, 0);
    DocumentManager()->OpenSource(core::CurrentProject()->GetProgramFile());
    editor()->setCursorPosition(3, 6); // Unit3: no Unit3.tps beside the project
    menuItem("OpenFileCursorItem")->trigger();
    EXPECT_EQ(asked, 1);
    // The dialog starts in the project's folder, the place where the unit was looked for.
    EXPECT_EQ(askedFolder, core::CurrentProject()->GetProjectDir());
}

TEST_F(EditorCommandsTest, QuickSearchSelectsAsYouTypeAndDropsTheSelectionWhenNotFound)
{
    makeForm();
    open(writeSource(QStringLiteral("work/Leds.tps"), kLeds));
    // Starts at row 2, behind Leds in row 0, so the matches can come only from the two rows with
    // assignments.
    editor()->setCursorPosition(2, 0);
    form->ActionUpdater()->updateNow();
    QLineEdit *box = form->QuickSearchEdit();
    // The keys go to the box and not to the editor. The text typed is upper case, but the match is
    // the "ledo" of ledon in row 3.
    QTest::keyClicks(box, QStringLiteral("LEDO"));
    EXPECT_EQ(editor()->selectedText(), QStringLiteral("ledo"));
    int lineFrom = 0, indexFrom = 0, lineTo = 0, indexTo = 0;
    // Keeps the start of the match, because the caret has to return there once the longer text is
    // not found. If it stayed at the end, the following search would begin behind ledon.
    editor()->getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
    QTest::keyClicks(box, QStringLiteral("x"));
    EXPECT_FALSE(editor()->hasSelectedText());
    int line = 0, index = 0;
    editor()->getCursorPosition(&line, &index);
    EXPECT_EQ(line, lineFrom);
    EXPECT_EQ(index, indexFrom);
    // The button looks forward from the caret, then for the next one.
    box->setText(QStringLiteral("led"));
    // From row 3 column 2 the first hit is the start of ledon, which leaves the caret at 5. The
    // second is the word at column 14, which ends at 17.
    trigger(QStringLiteral("QuickSearchAction"));
    editor()->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 3);
    EXPECT_EQ(index, 5);
    trigger(QStringLiteral("QuickSearchAction"));
    EXPECT_EQ(editor()->selectedText(), QStringLiteral("led"));
    editor()->getCursorPosition(&line, &index);
    EXPECT_EQ(index, 17);
}

TEST_F(EditorCommandsTest, WebLinksAreMarkedForHttpOnly)
{
    makeForm();
    open(writeSource(QStringLiteral("work/Links.tps"),
                     QStringLiteral("// see https://example.org/doc. and ftp://example.org/x\r\nbegin end.\r\n")));
    // Links are marked from the event loop and not while the file is opening, so it has to run
    // before they can be asked for.
    test::waitMs(20);
    TSourceEditorForm *f = ActiveSourceEditorForm();
    // LinkAt() takes a position in UTF-8 bytes, so the offset is searched in the converted text.
    // The + 3 asks from inside the link, and the address must come back whole, without the full
    // stop that ends the sentence.
    const int https = int(editorText().toUtf8().indexOf("https"));
    EXPECT_EQ(f->LinkAt(https + 3), QStringLiteral("https://example.org/doc"));
    EXPECT_TRUE(f->LinkAt(int(editorText().toUtf8().indexOf("ftp")) + 2).isEmpty());
    // Typed links are marked once the event loop runs.
    editor()->setCursorPosition(1, 0);
    QTest::keyClicks(editor(), QStringLiteral("{http://x.org/a} "));
    test::waitMs(20);
    // "x.org" occurs only in the typed link, since the other addresses read "example.org". The
    // closing brace must not become part of the address.
    EXPECT_EQ(f->LinkAt(int(editorText().toUtf8().indexOf("x.org"))), QStringLiteral("http://x.org/a"));
}

namespace {

QString numberedLines(int count)
{
    QString text = QStringLiteral("program Blinky;\r\n");
    for (int i = 2; i <= count; ++i)
        text += QStringLiteral("  x%1 := 0;\r\n").arg(i);
    return text;
}

// One text per entry, as "line:comment", so that a whole list can be compared at once.
QStringList rows(QTreeWidget *list)
{
    QStringList result;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        result.append(list->topLevelItem(i)->text(0) + QLatin1Char(':') + list->topLevelItem(i)->text(1));
    return result;
}

} // namespace

// Adds, edits, moves and deletes bookmarks through the dock window, then closes and reopens the
// project to see what was kept.
TEST_F(EditorCommandsTest, BookmarksAreKeptThroughTheirWindowAndTheUserFile)
{
    const QString project = makeProject(numberedLines(120));
    makeForm(true);
    auto *window = qobject_cast<TBookMarkEditorForm *>(form->dockClient(QStringLiteral("BookMarkEditorForm"))->content());
    ASSERT_TRUE(window);
    // No project: the buttons are off even with a source open.
    open(writeSource(QStringLiteral("work/Loose.tps"), kLeds));
    // The window's buttons do not follow by themselves in this test, so UpdateActions() is called
    // after each change that should switch them.
    window->UpdateActions();
    EXPECT_FALSE(window->AddBookmarkAction->isEnabled());
    DocumentManager()->CloseAll();

    form->OpenEmbeddedProjects(false, project);
    ASSERT_TRUE(ActiveSourceEditorForm());
    window->UpdateActions();
    EXPECT_TRUE(window->AddBookmarkAction->isEnabled());
    EXPECT_FALSE(window->EditBookmarkAction->isEnabled());
    editor()->setCursorPosition(16, 0);

    // Builds a runner that reads what the dialog offers and then fills it in. The texts are copied
    // into it, but the two pointers refer to the caller's variables, which therefore have to be
    // declared before the ScopedRunner that uses them.
    const auto answer = [](const QString &line, const QString &comment, QStringList *offered = nullptr,
                           QString *preset = nullptr) {
        return [=](QDialog &d) {
            auto *dialog = qobject_cast<TAddBookMarkForm *>(&d);
            EXPECT_TRUE(dialog);
            if (offered)
                for (int i = 0; i < dialog->LineNumberBox->count(); ++i)
                    offered->append(dialog->LineNumberBox->itemText(i));
            if (preset)
                *preset = dialog->LineNumberBox->currentText() + QLatin1Char(':') + dialog->CommentEdit->text();
            dialog->LineNumberBox->setEditText(line);
            dialog->CommentEdit->setText(comment);
            dialog->OkButton->click();
            return dialog->result();
        };
    };
    {
        QStringList offered;
        QString preset;
        // The braces end this runner before the next is made, as two may not overlap.
        ScopedRunner runner(answer(QStringLiteral("17"), QStringLiteral("motor start"), &offered, &preset));
        window->AddBookmarkAction->trigger();
        EXPECT_EQ(offered.size(), 120); // the lines; the final line break opens none
        EXPECT_EQ(offered.first(), QStringLiteral("1"));
        EXPECT_EQ(preset, QStringLiteral("17:"));
    }
    {
        ScopedRunner runner(answer(QStringLiteral("60"), QStringLiteral("loop")));
        window->AddBookmarkAction->trigger();
    }
    EXPECT_EQ(rows(window->BookMarkViewer), (QStringList{"17:motor start", "60:loop"}));

    // Edit the first: line and comment; a line that is no number of the
    // text says so and changes nothing.
    window->BookMarkViewer->setCurrentItem(window->BookMarkViewer->topLevelItem(0));
    window->UpdateActions();
    ASSERT_TRUE(window->EditBookmarkAction->isEnabled());
    {
        QString preset;
        ScopedRunner runner(answer(QStringLiteral("40"), QStringLiteral("motor"), nullptr, &preset));
        window->EditBookmarkAction->trigger();
        EXPECT_EQ(preset, QStringLiteral("17:motor start"));
    }
    EXPECT_EQ(rows(window->BookMarkViewer), (QStringList{"40:motor", "60:loop"}));
    // No number, below the range and beyond the 120 lines. The first entry is selected again in
    // each round, so Edit has an entry to work on, and the comment "changed" would show if only
    // the line were refused.
    for (const char *bad : {"abc", "0", "500"}) {
        prompter.clear();
        window->BookMarkViewer->setCurrentItem(window->BookMarkViewer->topLevelItem(0));
        ScopedRunner runner(answer(QLatin1String(bad), QStringLiteral("changed")));
        window->EditBookmarkAction->trigger();
        EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("Line number is between 1 and 120")}) << bad;
        EXPECT_EQ(rows(window->BookMarkViewer), (QStringList{"40:motor", "60:loop"})) << bad;
    }

    // Marks follow edits; a double click goes to the line.
    editor()->insertAt(QStringLiteral("// one more\r\n"), 0, 0);
    // The line inserted at the top pushes both marks down by one. The window's list is a copy of
    // them and shows the new numbers after this refresh.
    ActiveSourceEditorForm()->RefreshBookmarkList();
    EXPECT_EQ(rows(window->BookMarkViewer), (QStringList{"41:motor", "61:loop"}));
    emit window->BookMarkViewer->itemDoubleClicked(window->BookMarkViewer->topLevelItem(1), 0);
    int line = 0, index = 0;
    editor()->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 60);

    // Delete the second; the first is stored with the project group's
    // per-user data and comes back with the project.
    window->BookMarkViewer->setCurrentItem(window->BookMarkViewer->topLevelItem(1));
    window->UpdateActions();
    window->DeleteBookmarkAction->trigger();
    EXPECT_EQ(rows(window->BookMarkViewer), (QStringList{"41:motor"}));
    prompter.clear();
    // The line inserted above is not saved, so the file is the old one when the project opens
    // again. The bookmark still returns at 41, where it stood in the editor, because its number is
    // stored apart from the source.
    prompter.queue(PromptAnswer::No); // the modified source is not saved
    ASSERT_TRUE(form->CloseEmbeddedProjects());
    // Closing the project has to empty the window's list too, or it would show bookmarks without a
    // source.
    EXPECT_EQ(window->BookMarkViewer->topLevelItemCount(), 0);
    form->OpenEmbeddedProjects(false, project);
    ASSERT_TRUE(ActiveSourceEditorForm());
    const QList<TSourceEditorForm::TBookmark> marks = ActiveSourceEditorForm()->Bookmarks();
    ASSERT_EQ(marks.size(), 1);
    EXPECT_EQ(marks.first().Line, 41);
    EXPECT_EQ(marks.first().Comment, QStringLiteral("motor"));
    EXPECT_EQ(rows(window->BookMarkViewer), (QStringList{"41:motor"}));
}

// Follows a macro from naming through recording, playing and reloading to deletion, with refused
// names and unreadable files in between.
TEST_F(EditorCommandsTest, MacroRecordedInOneEditorPlaysInAnother)
{
    const QString project = makeProject(QStringLiteral("program Blinky;\r\nbegin\r\nend.\r\n"));
    makeForm(true);
    auto *window = qobject_cast<TMacroEditorForm *>(form->dockClient(QStringLiteral("MacroEditorForm"))->content());
    ASSERT_TRUE(window);
    EXPECT_EQ(window->MacroListBox->count(), 0);
    window->UpdateActions();
    EXPECT_FALSE(window->NewMacroAction->isEnabled()); // no project
    form->OpenEmbeddedProjects(false, project);
    window->UpdateActions();
    ASSERT_TRUE(window->NewMacroAction->isEnabled());

    // Hostile names are refused and nothing is written.
    // Names come through the program's input dialog.
    QString name;
    QString asked;
    // Answers the input dialog with whatever `name` holds at the time, so the test sets that
    // variable before each New. The caption, the header and the glyph number are noted for a later
    // check.
    core::setInputQuery([&name, &asked](const QString &caption, const QString &header, int glyph, QString &n) {
        asked = caption + QLatin1Char('|') + header + QLatin1Char('|') + QString::number(glyph);
        n = name;
        return true;
    });
    for (const char *bad : {"../../escape", "a/b", ".hidden", "", "tab\tname"}) {
        prompter.clear();
        name = QLatin1String(bad);
        window->NewMacroAction->trigger();
        EXPECT_EQ(prompter.texts().size(), 1) << bad;
        EXPECT_EQ(window->MacroListBox->count(), 0) << bad;
    }
    // Not even the macro folder may exist yet: it is created with the first name that is accepted.
    // The second check looks for a file that "../../escape" could have left outside that folder.
    EXPECT_FALSE(QFileInfo::exists(TMacroEditorForm::MacroFolder()));
    EXPECT_FALSE(QFileInfo::exists(tree.file(QStringLiteral("escape.mcr"))));

    // New creates the folder and an empty macro; the same name again is refused.
    prompter.clear();
    name = QStringLiteral("Header");
    window->NewMacroAction->trigger();
    EXPECT_TRUE(prompter.texts().isEmpty());
    ASSERT_EQ(window->MacroListBox->count(), 1);
    EXPECT_TRUE(QFileInfo(TMacroEditorForm::MacroFileName(QStringLiteral("Header"))).isFile());
    EXPECT_EQ(asked, QStringLiteral("Add a Macro|Setup the name of your new macro|3"));
    window->NewMacroAction->trigger();
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("Macro already exists.")});
    EXPECT_EQ(window->MacroListBox->count(), 1);

    // Record by typing, stop: the file holds the recording.
    window->MacroListBox->setCurrentRow(0);
    window->UpdateActions();
    ASSERT_TRUE(window->RecordMacroAction->isEnabled());
    // Behind "begin", so the recorded keys are typed at the end of that line.
    editor()->setCursorPosition(1, 5);
    window->RecordMacroAction->trigger();
    EXPECT_TRUE(window->Recording);
    window->UpdateActions();
    // Playing is off while recording.
    EXPECT_FALSE(window->PlayMacroAction->isEnabled());
    QTest::keyClicks(editor(), QStringLiteral(" { led }"));
    // Stopping is what stores the recording in the file of the selected macro.
    window->StopMacroAction->trigger();
    EXPECT_FALSE(window->Recording);
    const QByteArray stored = test::readFile(TMacroEditorForm::MacroFileName(QStringLiteral("Header")));
    EXPECT_FALSE(stored.isEmpty());
    // A new macro starts empty instead of taking the last recording.
    name = QStringLiteral("Second");
    window->NewMacroAction->trigger();
    EXPECT_TRUE(test::readFile(TMacroEditorForm::MacroFileName(QStringLiteral("Second"))).isEmpty());
    // Deleting a QListWidgetItem also takes it out of its list. The file is removed as well, so
    // that the window made later from the folder does not list it, and Header is the only entry
    // and row 0 again.
    delete window->MacroListBox->findItems(QStringLiteral("Second"), Qt::MatchExactly).first();
    QFile::remove(TMacroEditorForm::MacroFileName(QStringLiteral("Second")));
    window->MacroListBox->setCurrentRow(0);
    window->UpdateActions();

    // Played into another source document, it types the same text there.
    open(writeSource(QStringLiteral("work/Other.tps"), QStringLiteral("unit Other;\r\n")));
    // Column 10 lies between "Other" and the semicolon, so the played text has to appear before
    // it.
    editor()->setCursorPosition(0, 10);
    window->UpdateActions();
    window->PlayMacroAction->trigger();
    EXPECT_EQ(editorText(), QStringLiteral("unit Other { led };\r\n"));
    EXPECT_TRUE(DocumentManager()->ActiveDocument()->Modified);

    // The list comes from the folder at the next start; broken files say so.
    test::writeFile(TMacroEditorForm::MacroFileName(QStringLiteral("Broken")), "2170 0 3");
    test::writeFile(TMacroEditorForm::MacroFileName(QStringLiteral("Foreign")), "2358 12345 0");
    test::writeFile(TMacroEditorForm::MacroFileName(QStringLiteral("Empty")), "");
    // The length is given because the data begins with a zero byte, where a plain C string would
    // end.
    test::writeFile(TMacroEditorForm::MacroFileName(QStringLiteral("Binary")), QByteArray("\x00\xff\x01 z", 5));
    // A second window reads the folder afresh, as the next start would. The first keeps the list
    // it had, which matters for the deletion at the end.
    TMacroEditorForm again;
    QStringList names;
    for (int i = 0; i < again.MacroListBox->count(); ++i)
        names.append(again.MacroListBox->item(i)->text());
    // Sorted here, so the test does not depend on the order in which the folder is read.
    names.sort();
    EXPECT_EQ(names, (QStringList{"Binary", "Broken", "Empty", "Foreign", "Header"}));
    const QString before = editorText();
    for (int i = 0; i < again.MacroListBox->count(); ++i) {
        if (again.MacroListBox->item(i)->text() == QLatin1String("Header"))
            continue;
        // Cleared in each round, so that a single message can be counted for each file. The text
        // has to stay the same as well: a macro must not play in part before it is refused.
        prompter.clear();
        again.MacroListBox->setCurrentRow(i);
        again.UpdateActions();
        again.PlayMacroAction->trigger();
        EXPECT_EQ(prompter.texts().size(), 1) << again.MacroListBox->item(i)->text().toStdString();
        EXPECT_EQ(editorText(), before);
    }
    // Still usable: Header plays.
    again.MacroListBox->setCurrentItem(again.MacroListBox->findItems(QStringLiteral("Header"), Qt::MatchExactly).first());
    again.UpdateActions();
    again.PlayMacroAction->trigger();
    // The first play left the caret behind its own text, before the semicolon, so the second adds
    // another " { led }" there.
    EXPECT_EQ(editorText(), QStringLiteral("unit Other { led } { led };\r\n"));

    // Delete asks and removes the file.
    prompter.clear();
    prompter.queue(PromptAnswer::Yes);
    // The first window lists Header alone, as the other files were written after it had read the
    // folder.
    window->MacroListBox->setCurrentRow(0);
    window->UpdateActions();
    window->DeleteMacroAction->trigger();
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("Do you want to delete this macro ?")});
    EXPECT_EQ(window->MacroListBox->count(), 0);
    EXPECT_FALSE(QFileInfo::exists(TMacroEditorForm::MacroFileName(QStringLiteral("Header"))));
}

// Pictures of the windows for a person to look at: written only when
// VELMORA_SHOTS names a folder.
TEST_F(EditorCommandsTest, Screenshots)
{
    // Without the variable the test counts as skipped, not as passed. The folder it names has to
    // exist already, because saving a picture does not create one.
    const QString shots = qEnvironmentVariable("VELMORA_SHOTS");
    if (shots.isEmpty())
        GTEST_SKIP() << "VELMORA_SHOTS is not set";
    QString text = QStringLiteral("program Blinky;\r\n\r\n{ see https://example.org/board }\r\nuses\r\n  SysInit;\r\n\r\n"
                                  "procedure Blink;\r\nbegin\r\n  led := not led;\r\nend;\r\n\r\nbegin\r\n");
    for (int i = 0; i < 30; ++i)
        text += QStringLiteral("  led := %1; // step %1\r\n").arg(i);
    text += QStringLiteral("end.\r\n");
    const QString project = makeProject(text);
    makeForm(true);
    form->OpenEmbeddedProjects(false, project);
    ASSERT_TRUE(ActiveSourceEditorForm());
    form->RibbonBar()->setCurrentPage(form->ribbonPage(QStringLiteral("Code")));
    // Grabbing a widget draws only that widget, so a dialog or menu in a window of its own would
    // be missing from the picture. It is grabbed separately and painted at its offset from the
    // main window, both taken in screen coordinates. The short wait lets pending painting finish.
    const auto compose = [&](QWidget *popup, const QString &file) {
        test::waitMs(50);
        QPixmap picture = form->grab();
        QPainter p(&picture);
        p.drawPixmap(popup->mapToGlobal(QPoint(0, 0)) - form->mapToGlobal(QPoint(0, 0)), popup->grab());
        // The painter has to let go of the picture before it is saved.
        p.end();
        picture.save(shots + QLatin1Char('/') + file);
    };
    // The replace dialog, then its confirmation over a match.
    {
        // This runner meets two dialogs in turn. No answer hook is set in this test, so the
        // confirmation comes through here as well, as the dialog that is not a
        // TTextReplaceDlgForm.
        ScopedRunner runner([&](QDialog &d) {
            d.show();
            if (auto *dialog = qobject_cast<TTextReplaceDlgForm *>(&d)) {
                dialog->SearchTextBox->setEditText(QStringLiteral("led"));
                dialog->ReplaceTextBox->setEditText(QStringLiteral("lamp"));
                dialog->WholeWordsBox->setChecked(true);
                d.move(form->mapToGlobal(QPoint(420, 240)));
                compose(&d, QStringLiteral("h1-replace-dialog.png"));
                d.hide();
                // Accepts without a click on OK, so that the command goes on to the first match
                // and shows its confirmation.
                return int(QDialog::Accepted);
            }
            compose(&d, QStringLiteral("h1-replace-confirm.png"));
            d.hide();
            // Ends the run at the first match, so the text is unchanged in the pictures that
            // follow.
            return int(TConfirmReplaceDlgForm::Cancel);
        });
        trigger(QStringLiteral("ReplaceAction"));
    }
    // The editor menu over the text.
    editor()->setCursorPosition(8, 4);
    ActiveSourceEditorForm()->AddBookmark(9, QStringLiteral("toggle the led"), QString());
    ActiveSourceEditorForm()->AddBookmark(14, QStringLiteral("first step"), QString());
    ActiveSourceEditorForm()->RefreshBookmarkList();
    QMenu *menu = editorMenu();
    emit menu->aboutToShow();
    // popup() returns at once, whereas exec() would wait for a choice and the picture could not be
    // taken.
    menu->popup(editor()->mapToGlobal(QPoint(260, 150)));
    compose(menu, QStringLiteral("h1-editor-menu.png"));
    menu->hide();
    // The bookmark and macro windows.
    form->dockClient(QStringLiteral("BookMarkEditorForm"))->raise();
    form->dockClient(QStringLiteral("MacroEditorForm"))->raise();
    auto *macros = qobject_cast<TMacroEditorForm *>(form->dockClient(QStringLiteral("MacroEditorForm"))->content());
    // These names are put into the list for the picture alone; no macro files belong to them.
    macros->MacroListBox->addItems({QStringLiteral("Header"), QStringLiteral("Toggle led")});
    macros->MacroListBox->setCurrentRow(1);
    macros->UpdateActions();
    test::waitMs(50);
    form->grab().save(shots + QStringLiteral("/h1-docks.png"));
}
