/*
 * Shows the active source document's bookmarks as rows of line and comment, and lets the user add,
 * change, delete or jump to them. The bookmarks themselves belong to the document's editor form;
 * the tree is only a copy of them. A command therefore changes the form first and then asks it to
 * refresh the list, and the rows come back through the list view interface that the window
 * registers itself for. Adding and editing share one modal dialog, whose line text is checked
 * against the form's line count before anything is stored. The actions are enabled only while a
 * project is current and a source editor is the active document.
 */
#include "shell/editing/BookmarkEditorUnit.h"

#include "core/base/Prompter.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "core/theme/ui/ThemeStyle.h"
#include "platform/ui/ActionUpdater.h"
#include "shell/documents/DocumentManagerUnit.h"
#include "shell/editing/EditorCommandRules.h"
#include "shell/main/MainUnit.h"
#include "shell/editing/ModalRunner.h"
#include "shell/main/ShellResources.h"
#include "shell/main/Velmorix.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace velmora::shell {

namespace {

TDocument *activeDocument()
{
    TDocumentManager *dm = DocumentManager();
    return dm ? dm->ActiveDocument() : nullptr;
}

// Null for a null document and for one of another class, so callers can pass activeDocument()
// straight in and test the result alone.
TSourceEditorForm *sourceForm(TDocument *document)
{
    return document && document->DocumentClass() == dcSourceEditor ? document->GetSourceEditorForm() : nullptr;
}

QString currentProjectGUID()
{
    const core::TIDEProject *project = core::CurrentProject();
    return project ? project->GUID() : QString();
}

// Entry i holds line i + 1, and AddBookmarkWithDialog relies on that to preselect by index. A
// count of 0 leaves the list empty.
void fillLines(QComboBox *box, int count)
{
    QStringList lines;
    lines.reserve(count);
    for (int i = 1; i <= count; ++i)
        lines.append(QString::number(i));
    box->addItems(lines);
}

// The line of the dialog, or 0 after telling the user why there is none.
int chosenLine(const TAddBookMarkForm &dialog, int lineCount)
{
    // The box is editable, so its text is read and not its index: a number typed by hand need not
    // match the selected entry.
    const int line = ParseLineNumber(dialog.LineNumberBox->currentText(), lineCount);
    if (line == 0)
        core::showError(ApplicationTitle, LineNumberRangeText(lineCount));
    return line;
}

// Neither pointer may be null, and the form must be the document's own, since its state is saved
// under that document's file name.
void storeBookmarks(TDocument *document, TSourceEditorForm *form)
{
    form->RefreshBookmarkList();
    form->SaveUnitInfos(document->FileName);
}

} // namespace

TAddBookMarkForm::TAddBookMarkForm(int lineCount, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AddBookMarkForm"));
    setWindowTitle(QStringLiteral("Add a Bookmark"));
    setWindowFlag(Qt::Tool);
    auto *layout = new QVBoxLayout(this);
    auto *header = new QLabel(QStringLiteral("Add a new bookmark to your source code"));
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    layout->addWidget(header);
    auto *form = new QFormLayout;
    LineNumberBox = new QComboBox;
    LineNumberBox->setObjectName(QStringLiteral("LineNumberBox"));
    LineNumberBox->setEditable(true);
    // A typed number must not become a new entry when Enter is pressed, or the entries would no
    // longer match the lines by index.
    LineNumberBox->setInsertPolicy(QComboBox::NoInsert);
    fillLines(LineNumberBox, lineCount);
    CommentEdit = new QLineEdit;
    CommentEdit->setObjectName(QStringLiteral("CommentEdit"));
    CommentEdit->setMinimumWidth(260);
    form->addRow(QStringLiteral("Line :"), LineNumberBox);
    form->addRow(QStringLiteral("Comment :"), CommentEdit);
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    OkButton = new QPushButton(QStringLiteral("Ok"));
    OkButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"));
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    core::ApplyTheme(this);
}

void AddBookmarkWithDialog(TDocument *document)
{
    TSourceEditorForm *form = sourceForm(document);
    if (!form)
        return;
    QsciScintilla *e = form->Editor();
    // The same count fills the box and later checks the answer, so both work with one range.
    const int count = form->LineCount();
    TAddBookMarkForm dialog(count, MainForm());
    int line = 0;
    int index = 0;
    e->getCursorPosition(&line, &index);
    // The caret line counts from 0, as the entries do: a caret on the 12th line gives 11, and
    // entry 11 reads "12".
    dialog.LineNumberBox->setCurrentIndex(line);
    if (RunModal(dialog) != QDialog::Accepted)
        return;
    // The dialog has already closed here, so after the error message the input is gone and nothing
    // is stored.
    const int chosen = chosenLine(dialog, count);
    if (chosen == 0)
        return;
    form->AddBookmark(chosen, dialog.CommentEdit->text(), currentProjectGUID());
    storeBookmarks(document, form);
}

// ---------------------------------------------------------------------------

TBookMarkEditorForm::TBookMarkEditorForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("BookMarkEditorForm"));
    setWindowTitle(QStringLiteral("Bookmarks"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_toolBar = new QToolBar(this);
    m_toolBar->setIconSize(QSize(16, 16));
    AddBookmarkAction = m_toolBar->addAction(shellIcon(QStringLiteral("bookmarks")), QStringLiteral("Add a bookmark"));
    AddBookmarkAction->setObjectName(QStringLiteral("AddBookmarkAction"));
    DeleteBookmarkAction = m_toolBar->addAction(shellIcon(QStringLiteral("delete")), QStringLiteral("Delete the bookmark"));
    DeleteBookmarkAction->setObjectName(QStringLiteral("DeleteBookmarkAction"));
    EditBookmarkAction =
        m_toolBar->addAction(shellIcon(QStringLiteral("editor-settings")), QStringLiteral("Edit the bookmark"));
    EditBookmarkAction->setObjectName(QStringLiteral("EditBookmarkAction"));
    layout->addWidget(m_toolBar);

    BookMarkViewer = new QTreeWidget(this);
    BookMarkViewer->setObjectName(QStringLiteral("BookMarkViewer"));
    BookMarkViewer->setColumnCount(2);
    BookMarkViewer->setHeaderLabels({QStringLiteral("Line"), QStringLiteral("Comments")});
    BookMarkViewer->setRootIsDecorated(false);
    BookMarkViewer->setSelectionBehavior(QAbstractItemView::SelectRows);
    BookMarkViewer->setEditTriggers(QAbstractItemView::NoEditTriggers);
    BookMarkViewer->header()->setSectionsClickable(false);
    BookMarkViewer->setColumnWidth(0, 60);
    layout->addWidget(BookMarkViewer, 1);

    connect(AddBookmarkAction, &QAction::triggered, this, &TBookMarkEditorForm::AddBookmarkActionExecute);
    connect(DeleteBookmarkAction, &QAction::triggered, this, &TBookMarkEditorForm::DeleteBookmarkActionExecute);
    connect(EditBookmarkAction, &QAction::triggered, this, &TBookMarkEditorForm::EditBookmarkActionExecute);
    connect(BookMarkViewer, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item, int) { BookMarkViewerDblClick(item); });

    m_updater = new platform::ui::TActionUpdater(this);
    m_updater->setEnabledRule(AddBookmarkAction, [this] { return canAct(); });
    // The current row can stay current after it has been deselected, so the rule asks for both.
    const auto withRow = [this] { return canAct() && BookMarkViewer->currentItem() && BookMarkViewer->currentItem()->isSelected(); };
    m_updater->setEnabledRule(DeleteBookmarkAction, withRow);
    m_updater->setEnabledRule(EditBookmarkAction, withRow);
    core::ApplyTheme(this);
    // Registered before the refresh below, because the form delivers its rows to whichever view is
    // registered at that moment.
    setBookmarkListView(this);
    // The rows belong to the active document: none without documents.
    if (TDocumentManager *dm = DocumentManager())
        connect(dm, &TDocumentManager::AllDocumentsClosed, this, &TBookMarkEditorForm::ClearBookmarkRows);
    // The active document's bookmarks, when there is one already.
    if (TSourceEditorForm *form = sourceForm(activeDocument()))
        form->RefreshBookmarkList();
    // Comes last so that the first enabled states already take the filled list into account.
    m_updater->updateNow();
}

TBookMarkEditorForm::~TBookMarkEditorForm()
{
    // Clears the registration only if it is still this window's; a view registered later keeps its
    // place.
    if (BookmarkListView() == this)
        setBookmarkListView(nullptr);
}

void TBookMarkEditorForm::ClearBookmarkRows()
{
    // Deletes the items, so a row pointer taken before a refresh must not be used after it.
    BookMarkViewer->clear();
}

void TBookMarkEditorForm::AddBookmarkRow(int line, const QString &comment, int number)
{
    // Building the item with the tree as parent appends it and gives the tree ownership.
    auto *item = new QTreeWidgetItem(BookMarkViewer, {QString::number(line), comment});
    // The bookmark's number travels hidden with the row; edit and delete find the bookmark by it
    // and not by the line shown.
    item->setData(0, Qt::UserRole, number);
}

bool TBookMarkEditorForm::canAct() const
{
    TDocumentManager *dm = DocumentManager();
    return core::CurrentProject() && dm && dm->DocumentCount() > 0 && sourceForm(dm->ActiveDocument());
}

void TBookMarkEditorForm::UpdateActions()
{
    m_updater->updateNow();
}

void TBookMarkEditorForm::AddBookmarkActionExecute()
{
    if (canAct())
        AddBookmarkWithDialog(activeDocument());
}

void TBookMarkEditorForm::DeleteBookmarkActionExecute()
{
    TDocument *document = activeDocument();
    TSourceEditorForm *form = sourceForm(document);
    QTreeWidgetItem *row = BookMarkViewer->currentItem();
    if (!canAct() || !form || !row)
        return;
    // The number is read from the row before the refresh, which may delete that row.
    form->DeleteBookmark(row->data(0, Qt::UserRole).toInt());
    form->RefreshBookmarkList();
}

void TBookMarkEditorForm::EditBookmarkActionExecute()
{
    TDocument *document = activeDocument();
    TSourceEditorForm *form = sourceForm(document);
    QTreeWidgetItem *row = BookMarkViewer->currentItem();
    if (!canAct() || !form || !row)
        return;
    const int count = form->LineCount();
    TAddBookMarkForm dialog(count, MainForm());
    // Sets the text without selecting an entry, which is enough because chosenLine reads only the
    // text.
    dialog.LineNumberBox->setEditText(row->text(0));
    dialog.CommentEdit->setText(row->text(1));
    // Everything needed from the row is read before the modal loop: the list may be refilled while
    // the dialog is open, and the row would then be gone.
    const int number = row->data(0, Qt::UserRole).toInt();
    if (RunModal(dialog) != QDialog::Accepted)
        return;
    const int line = chosenLine(dialog, count);
    if (line == 0)
        return;
    form->SetBookmark(number, dialog.CommentEdit->text(), line);
    storeBookmarks(document, form);
}

// Jumps to the line the row shows, which is the bookmark's line as of the last refresh.
void TBookMarkEditorForm::BookMarkViewerDblClick(QTreeWidgetItem *item)
{
    if (!item || item->text(0).isEmpty())
        return;
    if (TDocument *document = activeDocument())
        document->GotoLine(item->text(0).toInt());
}

} // namespace velmora::shell
