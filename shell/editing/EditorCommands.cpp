/*
 * Connects the editing commands of the main window and the editor's context menu to the active
 * source editor. InstallEditorCommands attaches a handler and an enabling rule to each named
 * action, builds the menu, and hooks link clicks and the macro recorder to the document manager.
 * Handlers look up the active document or editor when they run and hold no editor pointer, so
 * switching or closing a document needs no rewiring. The rules draw on one state,
 * CurrentEditorCommandState, judged by EditorCommandEnabled. The main window's actions, updater
 * and quick search box, and the document manager, must exist before the install.
 */
#include "shell/editing/EditorCommands.h"

#include "core/settings/ApplicationSettings.h"
#include "core/base/Prompter.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "core/data/TovalekUtils.h"
#include "core/theme/ui/ThemeStyle.h"
#include "platform/ui/ActionUpdater.h"
#include "shell/editing/BookmarkEditorUnit.h"
#include "shell/documents/DocumentManagerUnit.h"
#include "shell/editing/MacroEditorUnit.h"
#include "shell/main/MainUnit.h"
#include "shell/editing/ModalRunner.h"
#include "shell/editing/SearchUnit.h"
#include "shell/documents/SourceEditorUnit.h"
#include "shell/main/Velmorix.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora::shell {

namespace {

// Replaces the built-in file dialog of "Open File at Cursor" when set; while it is empty,
// defaultOpenSource is used.
TOpenSourceDialog g_openSourceDialog;

TDocument *activeDocument()
{
    TDocumentManager *dm = DocumentManager();
    return dm ? dm->ActiveDocument() : nullptr;
}

// Null when no document is open or the active one is not a source editor. Callers must test it,
// since a command can be triggered after its enabling was last worked out.
QsciScintilla *activeEditor()
{
    TSourceEditorForm *form = ActiveSourceEditorForm();
    return form ? form->Editor() : nullptr;
}

// Returns a 1-based line, as bookmarks and setLineFolded count them, while QScintilla's own
// positions start at 0. Callers that go back to QScintilla subtract 1 again. The editor must not
// be null.
int caretLine(QsciScintilla *e)
{
    int line = 0;
    int index = 0;
    e->getCursorPosition(&line, &index);
    return line + 1;
}

// Returns an empty string when the user cancels; the caller then matches neither extension and
// opens nothing.
QString defaultOpenSource(const QString &folder)
{
    QFileDialog dialog(MainForm(), QString(), folder);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("Tovalek Pascal Source file (*.tps)"), QStringLiteral("Include file (*.inc)")});
    dialog.setDefaultSuffix(QStringLiteral("tps"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

// ---- Handlers

void GotoLineActionExecute(TMainForm *main)
{
    TDocument *document = activeDocument();
    TSourceEditorForm *form = ActiveSourceEditorForm();
    if (!document || !form)
        return;
    // A reference to the main window's own list, so the append below is still there the next time
    // the dialog opens.
    QStringList &history = main->GotoLineHistory();
    TGotoLineForm dialog(form->LineCount(), main);
    dialog.LineBox->addItems(history);
    // New entries are appended, so the last one is the text most recently added; it is offered
    // first.
    if (!history.isEmpty())
        dialog.LineBox->setCurrentIndex(int(history.size()) - 1);
    if (RunModal(dialog) != QDialog::Accepted)
        return;
    const QString text = dialog.LineBox->currentText();
    // A text already in the list keeps its place instead of moving to the end, unlike the lists
    // kept by PushHistory.
    if (!history.contains(text))
        history.append(text);
    bool ok = false;
    const int line = text.trimmed().toInt(&ok);
    // Text that is not a number leaves the caret where it is; the dialog has already closed by
    // then.
    if (ok)
        document->GotoLine(line); // clamped to the text's lines
}

// Tries the file named at the caret in the project's folder first, and asks the user only when
// there is no project, no name or no such file.
void OpenFileCursorItemClick()
{
    QsciScintilla *e = activeEditor();
    TDocumentManager *dm = DocumentManager();
    if (!e || !dm)
        return;
    int line = 0;
    int index = 0;
    e->getCursorPosition(&line, &index);
    QString lineText = e->text(line);
    // QScintilla returns the line with its line end. It has to go, because FileNameAtCursor does
    // not count line end characters as delimiters: a name at the very end of the line would not be
    // recognised.
    while (lineText.endsWith(QLatin1Char('\n')) || lineText.endsWith(QLatin1Char('\r')))
        lineText.chop(1);
    const QString word = e->wordAtLineIndex(line, index);
    const QString fileName = FileNameAtCursor(word, lineText);
    const core::TIDEProject *project = core::CurrentProject();
    const QString folder = project ? project->GetProjectDir() : QString();
    if (project && !fileName.isEmpty()) {
        const QString path = core::CombinePath(fileName, folder);
        // isFile also turns down a folder of that name, which then leads to the dialog like a
        // missing file.
        if (QFileInfo(path).isFile()) {
            dm->OpenSource(path);
            return;
        }
    }
    // Without a project the folder is empty, so the dialog gets no starting folder from here.
    const QString chosen = g_openSourceDialog ? g_openSourceDialog(folder) : defaultOpenSource(folder);
    // The extension decides how the file is opened. Any other extension, and the empty string of a
    // cancelled dialog, does nothing.
    if (chosen.endsWith(QLatin1String(".tps"), Qt::CaseInsensitive))
        dm->OpenSource(chosen);
    else if (chosen.endsWith(QLatin1String(".inc"), Qt::CaseInsensitive))
        dm->OpenIncludeFile(chosen);
}

void AddCommentItemClick()
{
    QsciScintilla *e = activeEditor();
    if (!e)
        return;
    const core::TSettings *settings = core::IDESettings();
    // Without settings the style is 0, the "//" comment.
    const int style = settings ? settings->CommentStyle : 0;
    const int line = caretLine(e) - 1;
    // The line is passed with its line end, which does no harm here, as AddCommentEdit looks only
    // at its start. An edit of kind None falls through both branches below and leaves the text
    // untouched.
    const TCommentEdit edit = AddCommentEdit(style, e->text(line), e->hasSelectedText(), e->selectedText());
    if (edit.Kind == TCommentEdit::ReplaceSelection) {
        e->replaceSelectedText(edit.Text);
    } else if (edit.Kind == TCommentEdit::PrefixLine) {
        e->insertAt(edit.Text, line, 0);
    }
}

// The fold that holds the caret's line (its header line, 0-based), or -1.
int foldHeaderOfCaret(TSourceEditorForm *form)
{
    // Comes before the first fold level is read, as in foldAll; keep that order.
    form->FinishOpening();
    QsciScintilla *e = form->Editor();
    const int line = caretLine(e) - 1;
    const int level = int(e->SendScintilla(QsciScintilla::SCI_GETFOLDLEVEL, long(line)));
    // The fold level holds flag bits beside its depth, so the header flag is tested by itself. A
    // header line is its own answer; asking for its parent would give the enclosing fold instead.
    if (level & QsciScintilla::SC_FOLDLEVELHEADERFLAG)
        return line;
    return int(e->SendScintilla(QsciScintilla::SCI_GETFOLDPARENT, long(line)));
}

// Visits every line and sets each header, nested ones included, so opening an outer fold later
// does not bring back inner folds in another state.
void foldAll(TSourceEditorForm *form, bool folded)
{
    form->FinishOpening();
    TSourceEditor *e = form->Editor();
    const int count = e->lines();
    // Scintilla's messages count lines from 0 and setLineFolded from 1, hence the l + 1.
    for (int l = 0; l < count; ++l)
        if (int(e->SendScintilla(QsciScintilla::SCI_GETFOLDLEVEL, long(l))) & QsciScintilla::SC_FOLDLEVELHEADERFLAG)
            e->setLineFolded(l + 1, folded);
}

void DeleteBookMarkItemClick()
{
    TSourceEditorForm *form = ActiveSourceEditorForm();
    if (!form)
        return;
    const int line = caretLine(form->Editor());
    // A copy of the list, so deleting from the form does not disturb the loop.
    const QList<TSourceEditorForm::TBookmark> marks = form->Bookmarks();
    // Searches from the newest bookmark and stops at the first hit: with several on the caret's
    // line, one call removes only the one added last. It is deleted by its number, not by its
    // position in the list.
    for (int i = int(marks.size()) - 1; i >= 0; --i) {
        if (marks.at(i).Line == line) {
            form->DeleteBookmark(marks.at(i).Number);
            break;
        }
    }
    form->RefreshBookmarkList();
}

// EditorPopupMenuPopup: the bookmark entries follow the active editor.
void EditorPopupMenuPopup(QMenu *gotoMenu, QAction *deleteItem)
{
    // The entries are rebuilt each time the menu opens, because bookmark lines shift with edits.
    // clear() also deletes the old actions, which belong to this menu, and their connections with
    // them.
    gotoMenu->clear();
    TSourceEditorForm *form = ActiveSourceEditorForm();
    QList<int> lines;
    if (form)
        for (const TSourceEditorForm::TBookmark &b : form->Bookmarks())
            lines.append(b.Line);
    const QList<int> shown = BookmarkMenuLines(lines);
    for (int line : shown) {
        QAction *item = gotoMenu->addAction(QStringLiteral("Line %1").arg(line));
        item->setData(line);
        // The line is captured by value, as the loop variable is gone when the entry is clicked.
        // The editor is looked up again at that moment.
        QObject::connect(item, &QAction::triggered, gotoMenu, [line] {
            // GotoBookMarkClick: the top line goes 5 lines above it; the caret stays.
            if (TSourceEditorForm *f = ActiveSourceEditorForm())
                f->Editor()->setTopLine(line - 5);
        });
    }
    gotoMenu->menuAction()->setEnabled(!shown.isEmpty());
    bool onCaretLine = false;
    if (form) {
        const int caret = caretLine(form->Editor());
        // Checks all bookmarks, not just the ten shown, so an older one on the caret's line can
        // still be deleted.
        for (int line : lines)
            onCaretLine = onCaretLine || line == caret;
    }
    deleteItem->setEnabled(onCaretLine);
}

QAction *separator(QMenu *menu, const QString &hint)
{
    QAction *s = menu->addSeparator();
    s->setStatusTip(hint);
    s->setToolTip(hint);
    return s;
}

// The object name lets other code find the item. An empty handler is allowed and leaves the item
// unconnected, as for XMLDocItem. The menu is the connection's context, so the handler ends with
// it.
QAction *menuItem(QMenu *menu, const QString &name, const QString &caption, std::function<void()> handler)
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(name);
    if (handler)
        QObject::connect(a, &QAction::triggered, menu, std::move(handler));
    return a;
}

void buildEditorMenu(TMainForm *main)
{
    platform::ui::TActionUpdater *updater = main->ActionUpdater();
    auto *menu = new QMenu(main);
    menu->setObjectName(QStringLiteral("EditorPopupMenu"));
    // Builds an enabling rule for a command. The inner function captures the command by value
    // because the updater keeps it long after this function has returned.
    const auto rule = [](TEditorCommand command) {
        return [command] { return EditorCommandEnabled(command, CurrentEditorCommandState()); };
    };

    QAction *cut = menuItem(menu, QStringLiteral("CutItem"), QStringLiteral("Cut"), [] {
        if (QsciScintilla *e = activeEditor())
            e->cut();
    });
    QAction *copy = menuItem(menu, QStringLiteral("CopyItem"), QStringLiteral("Copy"), [] {
        if (QsciScintilla *e = activeEditor())
            e->copy();
    });
    QAction *paste = menuItem(menu, QStringLiteral("PasteItem"), QStringLiteral("Paste"), [] {
        if (QsciScintilla *e = activeEditor())
            e->paste();
    });
    updater->setEnabledRule(cut, rule(TEditorCommand::Cut));
    updater->setEnabledRule(copy, rule(TEditorCommand::Copy));
    updater->setEnabledRule(paste, rule(TEditorCommand::Paste));

    separator(menu, QStringLiteral("Editor Menu"));
    menuItem(menu, QStringLiteral("CloseEditorItem"), QStringLiteral("Close current document"), [] {
        // CloseEditorItemClick (its save question included).
        if (TDocument *document = activeDocument())
            document->Close();
    });
    menuItem(menu, QStringLiteral("OpenFileCursorItem"), QStringLiteral("Open File at Cursor"), &OpenFileCursorItemClick);

    separator(menu, QStringLiteral("Source Management"));
    menuItem(menu, QStringLiteral("AddCommentItem"), QStringLiteral("Add Comment"), &AddCommentItemClick);
    menuItem(menu, QStringLiteral("CollapseCurrentItem"), QStringLiteral("Collapse current statment"), [] {
        if (TSourceEditorForm *form = ActiveSourceEditorForm()) {
            // Header lines count from 0 and -1 means that the caret is in no fold, so the test
            // must come before the + 1 for setLineFolded.
            const int header = foldHeaderOfCaret(form);
            if (header >= 0)
                form->Editor()->setLineFolded(header + 1, true);
        }
    });
    menuItem(menu, QStringLiteral("CollapseAllItem"), QStringLiteral("Collapse all"), [] {
        if (TSourceEditorForm *form = ActiveSourceEditorForm())
            foldAll(form, true);
    });
    menuItem(menu, QStringLiteral("UncollapseAllItem"), QStringLiteral("Uncollapse all"), [] {
        if (TSourceEditorForm *form = ActiveSourceEditorForm())
            foldAll(form, false);
    });

    separator(menu, QStringLiteral("Bookmarks"));
    menuItem(menu, QStringLiteral("AddBookMarkItem"), QStringLiteral("Add bookmark"), [] {
        AddBookmarkWithDialog(activeDocument());
    });
    QAction *deleteItem =
        menuItem(menu, QStringLiteral("DeleteBookMarkItem"), QStringLiteral("Delete current bookmark"),
                 &DeleteBookMarkItemClick);
    auto *gotoMenu = new QMenu(QStringLiteral("Go to bookmark..."), menu);
    gotoMenu->setObjectName(QStringLiteral("GotoBookMarkItem"));
    gotoMenu->menuAction()->setObjectName(QStringLiteral("GotoBookMarkItem"));
    menu->addMenu(gotoMenu);

    menu->addSeparator();
    QAction *xml = menuItem(menu, QStringLiteral("XMLDocItem"), QStringLiteral("XML Documentation..."), {});
    xml->setEnabled(false);
    // Forwards to the main window's EditorSettingsButton action instead of opening the options
    // itself, so both entries behave alike. The action is looked up by name on each use, and the
    // item stays disabled while it is missing or disabled.
    QAction *options = menuItem(menu, QStringLiteral("EditorOptionsItem"), QStringLiteral("Editor Options..."), [main] {
        if (QAction *a = main->action(QStringLiteral("EditorSettingsButton")); a && a->isEnabled())
            a->trigger();
    });
    options->setData(72);
    updater->setEnabledRule(options, [main] {
        QAction *a = main->action(QStringLiteral("EditorSettingsButton"));
        return a && a->isEnabled();
    });

    // Both slots run in the order they are connected: first the bookmark entries are rebuilt, then
    // updateNow brings the other items up to date, so the menu does not open with the state of the
    // last idle pass.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [gotoMenu, deleteItem] {
        EditorPopupMenuPopup(gotoMenu, deleteItem);
    });
    QObject::connect(menu, &QMenu::aboutToShow, updater, &platform::ui::TActionUpdater::updateNow);

    // Reads the whole set, changes one member and writes it back, so that menus registered by
    // others are kept.
    TEditorMenus menus = EditorMenus();
    menus.EditorPopupMenu = menu;
    setEditorMenus(menus);
}

} // namespace

// The class is tested before the form is asked for, so documents of other kinds give null, just
// like no document at all.
TSourceEditorForm *ActiveSourceEditorForm()
{
    TDocument *document = activeDocument();
    return document && document->DocumentClass() == dcSourceEditor ? document->GetSourceEditorForm() : nullptr;
}

// Whether the clipboard holds text. Asking the clipboard is a round trip to
// the display server when another program owns it, and the commands' enabling
// asks every time the program is idle: the answer is kept until the clipboard
// says it changed (or the program becomes active again, for a display that
// does not report other programs' changes).
static bool clipboardHasText()
{
    // A QPointer turns null when the clipboard object is destroyed, so a later one is seen as new
    // and gets its own connections.
    static QPointer<QClipboard> watched;
    static bool known = false;
    static bool hasText = false;
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    // Connects once per clipboard object. Without this test each call would add two more
    // connections.
    if (watched != clipboard) {
        watched = clipboard;
        known = false;
        // The handlers only drop the stored answer. The text is read again when a rule next asks,
        // so a burst of clipboard changes costs one read.
        QObject::connect(clipboard, &QClipboard::dataChanged, clipboard, [] { known = false; });
        QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, clipboard,
                         [](Qt::ApplicationState state) {
                             if (state == Qt::ApplicationActive)
                                 known = false;
                         });
    }
    if (!known) {
        hasText = !clipboard->text().isEmpty();
        known = true;
    }
    return hasText;
}

static TEditorCommandState computeEditorCommandState()
{
    TEditorCommandState state;
    TSourceEditorForm *form = ActiveSourceEditorForm();
    // Without a source editor every flag stays false, which disables all commands.
    if (!form)
        return state;
    QsciScintilla *e = form->Editor();
    state.Editor = true;
    state.CanUndo = e->isUndoAvailable();
    state.CanRedo = e->isRedoAvailable();
    state.HasSelection = e->hasSelectedText();
    // The read-only test comes first, so a read-only editor never causes a clipboard request.
    state.CanPaste = !e->isReadOnly() && clipboardHasText();
    return state;
}

// The single source of state for the rules built on EditorCommandEnabled, in the menu and in the
// main window. The state is computed through OncePerPass rather than directly, since a dozen or
// more rules ask for it.
TEditorCommandState CurrentEditorCommandState()
{
    return platform::ui::OncePerPass<TEditorCommandState>(nullptr, [] { return computeEditorCommandState(); });
}

// Takes effect at the next use of "Open File at Cursor"; passing an empty function brings the
// built-in dialog back.
void setOpenSourceDialog(TOpenSourceDialog dialog)
{
    g_openSourceDialog = std::move(dialog);
}

// ---------------------------------------------------------------------------

TGotoLineForm::TGotoLineForm(int lineCount, QWidget *parent) : QDialog(parent), m_lineCount(lineCount)
{
    setObjectName(QStringLiteral("GotoLineForm"));
    setWindowTitle(QStringLiteral("Go To Line..."));
    auto *layout = new QVBoxLayout(this);
    // Created without a parent: adding the group and the buttons to the dialog's layout makes the
    // dialog their owner, so nothing needs deleting by hand.
    auto *group = new QGroupBox;
    auto *gl = new QHBoxLayout(group);
    gl->addWidget(new QLabel(QStringLiteral("Line Number:")));
    LineBox = new QComboBox;
    LineBox->setObjectName(QStringLiteral("LineBox"));
    LineBox->setEditable(true);
    // Keeps the combo box from adding typed text on Enter. The history is maintained by
    // GotoLineActionExecute, and only after the dialog was accepted.
    LineBox->setInsertPolicy(QComboBox::NoInsert);
    LineBox->setMinimumWidth(140);
    gl->addWidget(LineBox, 1);
    layout->addWidget(group);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    ValidButton = new QPushButton(QStringLiteral("Ok"));
    ValidButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"));
    buttons->addWidget(ValidButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);
    // Ok goes through ValidButtonClick instead of straight to accept(), so that an empty box can
    // keep the dialog open.
    connect(ValidButton, &QPushButton::clicked, this, &TGotoLineForm::ValidButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Applied last, when all child widgets exist.
    core::ApplyTheme(this);
}

void TGotoLineForm::ValidButtonClick()
{
    // Only an empty box is refused, and the dialog stays open after the message. The line count
    // serves the message alone; a number beyond it is accepted here and limited later by GotoLine.
    if (LineBox->currentText().isEmpty()) {
        core::inform(ApplicationTitle, LineNumberRangeText(m_lineCount));
        return;
    }
    accept();
}

// ---------------------------------------------------------------------------

void InstallEditorCommands(TMainForm *main)
{
    platform::ui::TActionUpdater *updater = main->ActionUpdater();
    // Ties handler and enabling rule to the main window's action of that name. A name without an
    // action is skipped silently, so a misspelt one shows up only as a command that does nothing.
    const auto install = [main, updater](const char *name, TEditorCommand command, std::function<void()> handler) {
        QAction *a = main->action(QLatin1String(name));
        if (!a)
            return;
        QObject::connect(a, &QAction::triggered, main, std::move(handler));
        updater->setEnabledRule(a, [command] { return EditorCommandEnabled(command, CurrentEditorCommandState()); });
    };
    // Search and replace share one dialog; the last argument chooses between them.
    install("SearchAction", TEditorCommand::Search, [] { ShowSearchDialog(activeDocument(), false); });
    install("ReplaceAction", TEditorCommand::Replace, [] { ShowSearchDialog(activeDocument(), true); });
    install("FindNextAction", TEditorCommand::FindNext, [] {
        // Tested again on triggering, since the active document may have changed after the action
        // was last enabled.
        if (ActiveSourceEditorForm())
            FindText(activeDocument(), false, false);
    });
    install("GotoLineAction", TEditorCommand::GotoLine, [main] { GotoLineActionExecute(main); });
    // Turns a QScintilla slot without parameters into a handler that looks up the active editor
    // when it runs. The member pointer is captured by value, since the handler outlives this call.
    // selectAll takes an argument and therefore needs its own function below.
    const auto editorCall = [](void (QsciScintilla::*op)()) {
        return [op] {
            if (QsciScintilla *e = activeEditor())
                (e->*op)();
        };
    };
    install("UndoAction", TEditorCommand::Undo, editorCall(&QsciScintilla::undo));
    install("RedoAction", TEditorCommand::Redo, editorCall(&QsciScintilla::redo));
    install("CutAction", TEditorCommand::Cut, editorCall(&QsciScintilla::cut));
    install("CopyAction", TEditorCommand::Copy, editorCall(&QsciScintilla::copy));
    install("PasteAction", TEditorCommand::Paste, editorCall(&QsciScintilla::paste));
    install("DeleteAction", TEditorCommand::Delete, editorCall(&QsciScintilla::removeSelectedText));
    install("SelectAllAction", TEditorCommand::SelectAll, [] {
        if (QsciScintilla *e = activeEditor())
            e->selectAll(true);
    });
    // Quick search: every change of the box extends the match from the
    // selection's start; the button looks for the next one from the caret.
    QLineEdit *box = main->QuickSearchEdit();
    // The last argument is false here and true while typing: the button moves on to the next
    // match, typing extends the current one.
    install("QuickSearchAction", TEditorCommand::QuickSearch, [box] {
        QuickSearch(ActiveSourceEditorForm(), box->text(), false);
    });
    if (QAction *quick = main->action(QStringLiteral("QuickSearchAction"))) {
        // The box has no rule of its own; it follows its action. The changed signal reports later
        // changes only, so the first state is copied by the line after it.
        QObject::connect(quick, &QAction::changed, box, [box, quick] { box->setEnabled(quick->isEnabled()); });
        box->setEnabled(quick->isEnabled());
    }
    // textEdited fires for the user's typing but not for setText, so filling the box from code
    // does not start a search.
    QObject::connect(box, &QLineEdit::textEdited, box, [box](const QString &text) {
        if (TSourceEditorForm *form = ActiveSourceEditorForm()) {
            // Comes before setFocus because the search works on the editor; the focus is given to
            // the box last so that the next key lands there.
            QuickSearch(form, text, true);
            // Typing goes on in the box.
            box->setFocus();
        }
    });
    // Print preview: shell/viewers/ViewerCommands.cpp.

    buildEditorMenu(main);

    // Web links of every source editor open as web pages; the macro
    // recorder follows the active editor.
    if (TDocumentManager *dm = DocumentManager()) {
        // Each editor gets its link connection as it is created. Editors opened before this call
        // would have none, so the install has to come before the first document is opened.
        QObject::connect(dm, &TDocumentManager::EditorCreated, main, [dm](TSourceEditorForm *form) {
            QObject::connect(form, &TSourceEditorForm::LinkClicked, dm,
                             [dm](const QString &address) { dm->OpenWebPage(address); });
        });
        InstallMacroRecorder(main, dm);
    }
}

} // namespace velmora::shell
