/*
 * Shows a snippet database as a tree of folders and snippets and opens snippets as read-only tabs
 * beside it. A node's place in the tree gives its path in the database, so each command changes
 * the store first and touches the tree only when that worked. A TBridgeObject ties an open snippet
 * together: the node holds the bridge's address, the tab holds the node's address, and the bridge
 * holds the node and the view. These are plain addresses, so a bridge has to be closed before its
 * node is deleted. ShowSnippetManager keeps one window at a time.
 */
#include "shell/snippets/SnippetManagementUnit.h"

#include "core/base/Prompter.h"
#include "core/project/ui/IDEInputDialogUnit.h"
#include "core/theme/ui/ThemeStyle.h"
#include "platform/InstallPaths.h"
#include "shell/documents/EditorHighlighters.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora::shell {

namespace {

constexpr int KindRole = Qt::UserRole + 1;   // true for a folder
constexpr int BridgeRole = Qt::UserRole + 2; // the open snippet's TBridgeObject

const QColor BorderColor(215, 218, 223);
const QColor CodeColor(255, 255, 191);

// The one manager window. It turns null when the window is deleted, which lets ShowSnippetManager
// make a new one.
QPointer<TSnippetManagementForm> g_manager;

QFont uiFont(qreal points = -1)
{
    QFont f(QStringLiteral("Segoe UI"));
    f.setStyleHint(QFont::SansSerif);
    // The default of -1 keeps the font's own size, since Qt does not take sizes of zero or below.
    if (points > 0)
        f.setPointSizeF(points);
    return f;
}

QsciScintilla *makeCodeEditor(QWidget *parent)
{
    auto *e = new QsciScintilla(parent);
    // The lexer is a child of the editor and is freed with it; setLexer alone does not take
    // ownership.
    auto *lexer = new TPascalHighlighter(e);
    e->setLexer(lexer);
    e->setUtf8(true);
    // Sets the line ending for newly typed lines; text that is loaded later keeps the endings it
    // has.
    e->setEolMode(QsciScintilla::EolWindows);
    return e;
}

} // namespace

// ---------------------------------------------------------------------------

TAddModifySnippetForm::TAddModifySnippetForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AddModifySnippetForm"));
    setWindowTitle(QStringLiteral("Add or modify snippets"));
    auto *layout = new QVBoxLayout(this);
    auto *header = new QLabel(QStringLiteral("Add or modify a snippet"), this);
    header->setObjectName(QStringLiteral("HeaderCaption"));
    header->setStyleSheet(QStringLiteral("background: white; padding: 8px; font-weight: bold;"));
    layout->addWidget(header);
    layout->addWidget(new QLabel(QStringLiteral("Section :"), this));
    SectionNameEdit = new QLineEdit(this);
    SectionNameEdit->setObjectName(QStringLiteral("SectionNameEdit"));
    layout->addWidget(SectionNameEdit);
    layout->addWidget(new QLabel(QStringLiteral("Description :"), this));
    SectionDscrMemo = new QPlainTextEdit(this);
    SectionDscrMemo->setObjectName(QStringLiteral("SectionDscrMemo"));
    SectionDscrMemo->setFixedHeight(70);
    layout->addWidget(SectionDscrMemo);
    layout->addWidget(new QLabel(QStringLiteral("Code :"), this));
    CodeEditor = makeCodeEditor(this);
    CodeEditor->setObjectName(QStringLiteral("CodeEditor"));
    CodeEditor->setMinimumHeight(200);
    layout->addWidget(CodeEditor, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *ok = new QPushButton(QStringLiteral("Ok"), this);
    ok->setObjectName(QStringLiteral("OkButton"));
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &TAddModifySnippetForm::OkClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(560, 480);
    core::ApplyTheme(this);
}

// NameError is set by whoever opens the dialog and returns a text for a bad name or nothing for a
// good one. A bad name keeps the dialog open with the other fields untouched. Without the hook
// each name is accepted.
void TAddModifySnippetForm::OkClick()
{
    if (NameError) {
        const QString error = NameError(SectionNameEdit->text());
        if (!error.isEmpty()) {
            core::inform(windowTitle(), error);
            SectionNameEdit->setFocus();
            return;
        }
    }
    accept();
}

// ---------------------------------------------------------------------------

TSnippetTree::TSnippetTree(QWidget *parent) : QTreeWidget(parent)
{
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    // Lets the view start drags of its own nodes; the move itself is replaced in dropEvent.
    setDragDropMode(QAbstractItemView::InternalMove);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

// Drags from elsewhere are refused, so the drop handler deals with nodes of this tree.
void TSnippetTree::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->source() == this)
        event->acceptProposedAction();
    else
        event->ignore();
}

// The base class is not asked, so its check of the item under the mouse does not apply. Hovering
// over a snippet is accepted here and refused in MapViewDragDrop, which can say why.
void TSnippetTree::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->source() == this)
        event->acceptProposedAction();
    else
        event->ignore();
}

void TSnippetTree::dropEvent(QDropEvent *event)
{
    // Only nodes of this tree; the window decides, the view moves nothing.
    QTreeWidgetItem *dragged = event->source() == this ? currentItem() : nullptr;
    // Null when the drop lands on the empty area below the nodes.
    QTreeWidgetItem *target = itemAt(event->position().toPoint());
    // With a move action the view would remove the dragged rows once the drag ends. IgnoreAction
    // leaves them to OnDrop, which may also refuse the move.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    if (dragged && OnDrop)
        OnDrop(dragged, target);
}

// ---------------------------------------------------------------------------

QString TSnippetManagementForm::DataBaseFileName()
{
    return platform::programPath(QStringLiteral("User/Snippets.db"));
}

// Builds the window, connects it and then loads the database. An empty file name stands for the
// default database. The signals are connected before the tree is filled, and the actions are
// updated last, when it is known whether the database opened.
TSnippetManagementForm::TSnippetManagementForm(const QString &fileName, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), m_db(std::make_unique<core::TSnippetDataBase>())
{
    setObjectName(QStringLiteral("SnippetManagementForm"));
    setWindowTitle(CaptionText);
    // The dialog is run through a replaceable function; the add and edit commands rely just on its
    // yes or no and on the fields it leaves behind.
    RunSnippetDialog = [](TAddModifySnippetForm &d) { return d.exec() == QDialog::Accepted; };

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Header = new QLabel(CaptionText, this);
    Header->setObjectName(QStringLiteral("Header"));
    Header->setStyleSheet(QStringLiteral("background: white; padding: 8px; font-weight: bold;"
                                         " border-bottom: 1px solid #C8CEC9;"));
    layout->addWidget(Header);

    QStyle *style = QApplication::style();
    auto *toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("ToolBar"));
    toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    AddRootFolderAction = new QAction(style->standardIcon(QStyle::SP_DirIcon), QStringLiteral("Add new Root Folder"), this);
    AddRootFolderAction->setObjectName(QStringLiteral("AddRootFolderAction"));
    AddFolderAction = new QAction(style->standardIcon(QStyle::SP_FileDialogNewFolder), QStringLiteral("Add new Folder"), this);
    AddFolderAction->setObjectName(QStringLiteral("AddFolderAction"));
    FoldersMenu = new QMenu(this);
    FoldersMenu->addAction(AddRootFolderAction);
    FoldersMenu->addAction(AddFolderAction);
    FolderPopupAction = new QAction(style->standardIcon(QStyle::SP_DirIcon), QStringLiteral("Folders"), this);
    FolderPopupAction->setObjectName(QStringLiteral("FolderPopupAction"));
    FoldersButton = new QToolButton(toolBar);
    FoldersButton->setObjectName(QStringLiteral("FoldersButton"));
    // A click on the button's face triggers FolderPopupAction, which opens the same menu as the
    // arrow, so both parts of the button lead to the two folder commands.
    FoldersButton->setDefaultAction(FolderPopupAction);
    FoldersButton->setMenu(FoldersMenu);
    FoldersButton->setPopupMode(QToolButton::MenuButtonPopup);
    FoldersButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolBar->addWidget(FoldersButton);
    AddSnippetAction = toolBar->addAction(style->standardIcon(QStyle::SP_FileIcon), QStringLiteral("Add Snippet"));
    AddSnippetAction->setObjectName(QStringLiteral("AddSnippetAction"));
    EditSnippetAction = toolBar->addAction(style->standardIcon(QStyle::SP_FileDialogContentsView), QStringLiteral("Edit Snippet"));
    EditSnippetAction->setObjectName(QStringLiteral("EditSnippetAction"));
    DeleteElementAction = toolBar->addAction(style->standardIcon(QStyle::SP_TrashIcon), QStringLiteral("Delete"));
    DeleteElementAction->setObjectName(QStringLiteral("DeleteElementAction"));
    layout->addWidget(toolBar);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    MapView = new TSnippetTree(splitter);
    MapView->setObjectName(QStringLiteral("MapView"));
    MapView->setHeaderHidden(true);
    MapView->setMinimumWidth(200);
    auto *right = new QWidget(splitter);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);
    SnippetBar = new QTabBar(right);
    SnippetBar->setObjectName(QStringLiteral("SnippetBar"));
    SnippetBar->setTabsClosable(true);
    SnippetBar->setExpanding(false);
    SnippetBar->setDocumentMode(true);
    rightLayout->addWidget(SnippetBar);
    SnippetArea = new QStackedWidget(right);
    SnippetArea->setObjectName(QStringLiteral("SnippetArea"));
    rightLayout->addWidget(SnippetArea, 1);
    // Hidden while no snippet is open; MapViewDblClick shows it and closeBridge hides it again.
    SnippetArea->hide();
    // Extra width goes to the snippet side when the window grows.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({240, 560});
    layout->addWidget(splitter, 1);

    connect(AddRootFolderAction, &QAction::triggered, this, &TSnippetManagementForm::AddRootFolderActionExecute);
    connect(AddFolderAction, &QAction::triggered, this, &TSnippetManagementForm::AddFolderActionExecute);
    connect(AddSnippetAction, &QAction::triggered, this, &TSnippetManagementForm::AddSnippetActionExecute);
    connect(EditSnippetAction, &QAction::triggered, this, &TSnippetManagementForm::EditSnippetActionExecute);
    connect(DeleteElementAction, &QAction::triggered, this, &TSnippetManagementForm::DeleteElementActionExecute);
    connect(FolderPopupAction, &QAction::triggered, this, &TSnippetManagementForm::FolderPopupActionExecute);
    connect(MapView, &QTreeWidget::itemSelectionChanged, this, &TSnippetManagementForm::UpdateActions);
    connect(MapView, &QTreeWidget::itemDoubleClicked, this, [this] { MapViewDblClick(); });
    connect(SnippetBar, &QTabBar::currentChanged, this, &TSnippetManagementForm::SnippetBarTabSelected);
    connect(SnippetBar, &QTabBar::tabCloseRequested, this, &TSnippetManagementForm::SnippetBarTabClosed);
    // The tree reports a drop as the dragged node and its target, and this window decides what
    // happens.
    MapView->OnDrop = [this](QTreeWidgetItem *d, QTreeWidgetItem *t) { MapViewDragDrop(d, t); };

    resize(820, 560);
    core::ApplyTheme(this);

    const QString file = fileName.isEmpty() ? DataBaseFileName() : fileName;
    // A database that cannot be opened or read is reported, and the window still comes up. Nodes
    // that were added before the failure stay in the tree.
    try {
        m_db->Open(file);
        fillTree(nullptr, QString());
    } catch (const core::EVelmoraException &e) {
        report(e.message());
    }
    // Nothing is selected yet, so with an open database the root folder command is on and the
    // snippet, edit and delete commands are off.
    UpdateActions();
}

TSnippetManagementForm::~TSnippetManagementForm()
{
    // closeBridge takes the bridge out of the list, which ends the loop. It has to happen here,
    // while the tree, the tab bar and the stack still exist; Qt deletes them as children after
    // this body.
    while (!m_bridges.isEmpty())
        closeBridge(m_bridges.last());
    m_db->Close();
}

void TSnippetManagementForm::closeEvent(QCloseEvent *event)
{
    // Closing deletes the window instead of hiding it. That runs the destructor, which closes the
    // database, and clears g_manager.
    setAttribute(Qt::WA_DeleteOnClose);
    QWidget::closeEvent(event);
}

void TSnippetManagementForm::report(const QString &text) const
{
    core::inform(CaptionText, text);
}

// Runs a change that may throw and turns a program exception into a message and false. Callers
// return on false before they touch the tree, which keeps it equal to the store. Exceptions of
// other types pass through.
bool TSnippetManagementForm::guarded(const std::function<void()> &change)
{
    try {
        change();
        return true;
    } catch (const core::EVelmoraException &e) {
        core::showError(CaptionText, e.message());
        return false;
    }
}

// Null counts as not a folder, so callers can pass an empty selection straight in.
bool TSnippetManagementForm::isFolder(const QTreeWidgetItem *node)
{
    return node && node->data(0, KindRole).toBool();
}

// Joins the names from the root down: "Timers" inside "Delays" gives "/Delays/Timers". Null gives
// an empty string, so adding "/" and a name yields a root path. The database is addressed with
// these paths, so a node's text must stay equal to its stored name.
QString TSnippetManagementForm::NodePath(const QTreeWidgetItem *node)
{
    QString path;
    for (const QTreeWidgetItem *n = node; n; n = n->parent())
        path.prepend(QLatin1Char('/') + n->text(0));
    return path;
}

QTreeWidgetItem *TSnippetManagementForm::findNode(const QString &path) const
{
    // Walks the whole tree and builds a path for each node; the comparison is exact, including
    // case.
    for (QTreeWidgetItemIterator it(MapView); *it; ++it)
        if (NodePath(*it) == path)
            return *it;
    return nullptr;
}

TBridgeObject *TSnippetManagementForm::bridgeOf(const QTreeWidgetItem *node) const
{
    // A node whose snippet is not open has no value under this role; it converts to 0 and so to a
    // null pointer.
    return node ? reinterpret_cast<TBridgeObject *>(node->data(0, BridgeRole).value<quintptr>()) : nullptr;
}

QTreeWidgetItem *TSnippetManagementForm::selected() const
{
    const QList<QTreeWidgetItem *> items = MapView->selectedItems();
    return items.isEmpty() ? nullptr : items.first();
}

// Appends the node as the last child, or at the top level without a parent. Callers that add a
// folder beside snippets have to move it up themselves. The flags leave out editing, so a name
// changes only through the dialogs.
QTreeWidgetItem *TSnippetManagementForm::addNode(QTreeWidgetItem *parent, const QString &name, bool folder)
{
    auto *item = new QTreeWidgetItem(QStringList{name});
    item->setData(0, KindRole, folder);
    item->setIcon(0, QApplication::style()->standardIcon(folder ? QStyle::SP_DirIcon : QStyle::SP_FileIcon));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled
                   | (folder ? Qt::ItemIsDropEnabled : Qt::NoItemFlags));
    if (parent)
        parent->addChild(item);
    else
        MapView->addTopLevelItem(item);
    return item;
}

// Reads one level and goes down into each folder before its next sibling. The root has the empty
// path, so its folder "Delays" is read under "/Delays".
void TSnippetManagementForm::fillTree(QTreeWidgetItem *parent, const QString &path)
{
    // Sub-folders first, then the snippets.
    for (const QString &folder : m_db->FolderNames(path)) {
        QTreeWidgetItem *node = addNode(parent, folder, true);
        fillTree(node, path + QLatin1Char('/') + folder);
    }
    for (const QString &file : m_db->FileNames(path))
        addNode(parent, file, false);
}

// Tries the numbers 1 to 101 against the database: with "Folder 1" and "Folder 2" taken it returns
// "Folder 3". When all are taken it throws, so callers wrap it in guarded.
QString TSnippetManagementForm::UniqueName(const QString &prefix, const QTreeWidgetItem *parent) const
{
    const QString parentPath = NodePath(parent);
    for (int n = 1; n <= 101; ++n) {
        const QString name = prefix + QString::number(n);
        if (!m_db->Exists(parentPath + QLatin1Char('/') + name))
            return name;
    }
    throw core::EVelmoraException(QStringLiteral("Unable to find a unique folder name under ") + parentPath);
}

// Returns the message for a bad name, or an empty string when it can be used. The path in except
// may exist already, which lets an edited snippet keep its own name.
QString TSnippetManagementForm::nameError(const QTreeWidgetItem *parent, const QString &name, const QString &except) const
{
    // Trimming serves this test alone; spaces around other names are kept as typed.
    if (name.trimmed().isEmpty())
        return core::TIDEInputDialogForm::EmptyNameText;
    // A slash would be read as a further level in the path.
    if (name.contains(QLatin1Char('/')))
        return SlashText;
    const QString path = NodePath(parent) + QLatin1Char('/') + name;
    if (path != except && m_db->Exists(path))
        return ExistsText;
    return QString();
}

void TSnippetManagementForm::UpdateActions()
{
    QTreeWidgetItem *node = selected();
    const bool open = m_db->isOpen();
    // A selected snippet turns this off; no selection or a selected folder leaves it on.
    AddRootFolderAction->setEnabled(open && (!node || isFolder(node)));
    AddFolderAction->setEnabled(open && isFolder(node));
    AddSnippetAction->setEnabled(open && isFolder(node));
    EditSnippetAction->setEnabled(open && node && !isFolder(node));
    DeleteElementAction->setEnabled(open && node);
    FolderPopupAction->setEnabled(true);
}

// Asks for a name, stores the folder and then shows it, at the top level when parent is null. A
// cancelled prompt, a bad name or a refused change ends it with the tree untouched.
void TSnippetManagementForm::addFolder(QTreeWidgetItem *parent, const QString &caption, const QString &header)
{
    QString name;
    if (!guarded([&] { name = UniqueName(QStringLiteral("Folder "), parent); }))
        return;
    // The name goes in as the suggestion and comes back as what the user typed.
    if (!core::InputName(caption, header, 0, name))
        return;
    const QString error = nameError(parent, name);
    if (!error.isEmpty()) {
        report(error);
        return;
    }
    if (!guarded([&] { m_db->CreateFolder(NodePath(parent) + QLatin1Char('/') + name); }))
        return;
    QTreeWidgetItem *node = addNode(parent, name, true);
    // After the parent's last folder: sub-folders come before snippets.
    if (parent) {
        parent->removeChild(node);
        // The node was taken out first, so it is not counted. With two folders and three snippets
        // in the parent, the loop stops at 2 and the new folder becomes the third child.
        int at = 0;
        while (at < parent->childCount() && isFolder(parent->child(at)))
            ++at;
        parent->insertChild(at, node);
        parent->setExpanded(true);
    }
    MapView->setCurrentItem(node);
    node->setSelected(true);
}

void TSnippetManagementForm::AddRootFolderActionExecute()
{
    // Guards calls that do not come through the action. The new folder lands at the top level
    // whichever folder is selected.
    if (!AddRootFolderAction->isEnabled())
        return;
    addFolder(nullptr, QStringLiteral("Add new root folder"), QStringLiteral("Add a new root folder to the snippet DB"));
}

void TSnippetManagementForm::AddFolderActionExecute()
{
    QTreeWidgetItem *parent = selected();
    if (!isFolder(parent))
        return;
    addFolder(parent, QStringLiteral("Add new folder"), QStringLiteral("Add a new folder to the snippet DB"));
}

void TSnippetManagementForm::AddSnippetActionExecute()
{
    QTreeWidgetItem *folder = selected();
    if (!isFolder(folder) || !m_db->isOpen())
        return;
    TAddModifySnippetForm dialog(this);
    // The free name is found before the dialog is shown; when none is left, the command ends here
    // with a message.
    if (!guarded([&] { dialog.SectionNameEdit->setText(UniqueName(QStringLiteral("Snippet "), folder)); }))
        return;
    // Runs on each Ok while the dialog is open, so a name that is already taken can be corrected
    // without losing the typed code.
    dialog.NameError = [this, folder](const QString &name) { return nameError(folder, name); };
    if (!RunSnippetDialog(dialog))
        return;
    const QString name = dialog.SectionNameEdit->text();
    // Checked again: the dialog may run without its Ok check.
    const QString error = nameError(folder, name);
    if (!error.isEmpty()) {
        report(error);
        return;
    }
    const core::TSnippet snippet{dialog.SectionDscrMemo->toPlainText(), dialog.CodeEditor->text()};
    // With data as a second argument OpenStream writes the entry; with the path alone it reads it,
    // as the edit command does.
    if (!guarded([&] { m_db->OpenStream(NodePath(folder) + QLatin1Char('/') + name, core::encodeSnippet(snippet)); }))
        return;
    // Appending is right for a snippet, since snippets come after the folders.
    QTreeWidgetItem *node = addNode(folder, name, false);
    folder->setExpanded(true);
    MapView->setCurrentItem(node);
    node->setSelected(true);
}

// Loads the stored snippet into the dialog and writes it back, under a new path when the name
// changed. The folder stays the same; moving is done by dragging.
void TSnippetManagementForm::EditSnippetActionExecute()
{
    QTreeWidgetItem *node = selected();
    if (!node || isFolder(node) || !m_db->isOpen())
        return;
    // Taken before the rename, because the path follows the node's text and the old one is needed
    // to replace the entry.
    const QString oldPath = NodePath(node);
    QByteArray bytes;
    if (!guarded([&] { bytes = m_db->OpenStream(oldPath); }))
        return;
    const std::optional<core::TSnippet> snippet = core::decodeSnippet(bytes);
    // Bytes that do not decode stop the edit, so they are not overwritten by an empty snippet.
    if (!snippet) {
        report(NotValidText);
        return;
    }
    TAddModifySnippetForm dialog(this);
    dialog.SectionNameEdit->setText(node->text(0));
    dialog.SectionDscrMemo->setPlainText(snippet->Description);
    dialog.CodeEditor->setText(snippet->Code);
    QTreeWidgetItem *folder = node->parent();
    dialog.NameError = [this, folder, oldPath](const QString &name) { return nameError(folder, name, oldPath); };
    if (!RunSnippetDialog(dialog))
        return;
    const QString name = dialog.SectionNameEdit->text();
    const QString error = nameError(folder, name, oldPath);
    if (!error.isEmpty()) {
        report(error);
        return;
    }
    const core::TSnippet changed{dialog.SectionDscrMemo->toPlainText(), dialog.CodeEditor->text()};
    // The new entry is written before the old one goes, in one change.
    if (!guarded([&] {
            m_db->Replace(oldPath, NodePath(folder) + QLatin1Char('/') + name, core::encodeSnippet(changed));
        }))
        return;
    // Before the view is rebuilt, since buildView takes its header from the node's text.
    node->setText(0, name);
    if (TBridgeObject *bridge = bridgeOf(node)) {
        // Encoded and decoded again so the open tab shows the snippet as it would be read back
        // from the store. This relies on decodeSnippet accepting what encodeSnippet wrote.
        buildView(bridge, *core::decodeSnippet(core::encodeSnippet(changed)));
        SnippetBar->setTabText(tabOf(bridge), name);
    }
}

void TSnippetManagementForm::closeBridgesBelow(QTreeWidgetItem *node)
{
    // Goes over a copy, because closeBridge removes entries from m_bridges. The walk starts at the
    // snippet's own node, so deleting a single open snippet is covered as well as deleting a
    // folder above it.
    for (TBridgeObject *bridge : QList<TBridgeObject *>(m_bridges))
        for (const QTreeWidgetItem *n = bridge->Node; n; n = n->parent())
            if (n == node) {
                closeBridge(bridge);
                break;
            }
}

void TSnippetManagementForm::DeleteElementActionExecute()
{
    QTreeWidgetItem *node = selected();
    if (!node || !m_db->isOpen())
        return;
    if (core::ask(core::PromptKind::Confirmation, CaptionText, DeleteQuestionText, core::PromptButtons::YesNo)
        != core::PromptAnswer::Yes)
        return;
    // When the store refuses, the node and its open tabs stay.
    if (!guarded([&] { m_db->Delete(NodePath(node)); }))
        return;
    // A folder's open snippets close with it.
    closeBridgesBelow(node);
    // Deletes the child nodes too and takes the node out of the tree. The bridges below are gone
    // by now; otherwise they and their tabs would point at freed nodes.
    delete node;
    SnippetArea->setVisible(SnippetBar->count() > 0);
    UpdateActions();
}

void TSnippetManagementForm::FolderPopupActionExecute()
{
    FoldersButton->showMenu();
}

// Finds the tab by the node's address, since positions shift when a tab closes and two folders may
// hold snippets of the same name. Returns -1 when there is no tab.
int TSnippetManagementForm::tabOf(const TBridgeObject *bridge) const
{
    for (int i = 0; i < SnippetBar->count(); ++i)
        if (SnippetBar->tabData(i).value<quintptr>() == reinterpret_cast<quintptr>(bridge->Node))
            return i;
    return -1;
}

void TSnippetManagementForm::MapViewDblClick()
{
    QTreeWidgetItem *node = selected();
    if (!node)
        return;
    // An open snippet is not loaded twice; its tab comes to the front, and the change of tab
    // switches the view.
    if (TBridgeObject *bridge = bridgeOf(node)) {
        SnippetBar->setCurrentIndex(tabOf(bridge));
        return;
    }
    if (isFolder(node))
        return;
    QByteArray bytes;
    if (!guarded([&] { bytes = m_db->OpenStream(NodePath(node)); }))
        return;
    // Decoded before anything is created, so unreadable bytes leave no empty tab.
    const std::optional<core::TSnippet> snippet = core::decodeSnippet(bytes);
    if (!snippet) {
        report(NotValidText);
        return;
    }
    auto *bridge = new TBridgeObject;
    bridge->Node = node;
    bridge->Box = new QScrollArea(SnippetArea);
    bridge->Box->setFrameShape(QFrame::NoFrame);
    bridge->Box->setWidgetResizable(true);
    bridge->Box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bridge->Box->verticalScrollBar()->setTracking(true);
    SnippetArea->addWidget(bridge->Box);
    m_bridges.append(bridge);
    // Links the node to its bridge. From here on bridgeOf finds the snippet as open, until
    // closeBridge clears the value.
    node->setData(0, BridgeRole, QVariant::fromValue(reinterpret_cast<quintptr>(bridge)));
    buildView(bridge, *snippet);
    const int tab = SnippetBar->addTab(node->text(0));
    SnippetBar->setTabData(tab, QVariant::fromValue(reinterpret_cast<quintptr>(node)));
    SnippetBar->setCurrentIndex(tab);
    // Needed for the first tab: the bar makes it current inside addTab, before its data is set, so
    // SnippetBarTabSelected finds no node. The later setCurrentIndex then changes nothing and
    // sends no signal.
    SnippetArea->setCurrentWidget(bridge->Box);
    SnippetArea->show();
}

// Builds a fresh panel with header, description and code and puts it into the bridge's scroll
// area. It serves both the first opening and the refresh after an edit, so the area and its tab
// stay the same.
void TSnippetManagementForm::buildView(TBridgeObject *bridge, const core::TSnippet &snippet)
{
    auto *panel = new QFrame;
    panel->setObjectName(QStringLiteral("SnippetPanel"));
    panel->setFixedHeight(800);
    panel->setMinimumWidth(300);
    // The name selector keeps the border to the panel itself; a bare rule would reach the child
    // widgets too.
    panel->setStyleSheet(QStringLiteral("#SnippetPanel { background: white; border: 1px solid %1; }")
                             .arg(BorderColor.name()));
    auto *header = new QLabel(bridge->Node->text(0), panel);
    header->setObjectName(QStringLiteral("SnippetHeader"));
    header->setFont(uiFont(12));
    auto *line = new QFrame(panel);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: gray;"));
    auto *description = new QPlainTextEdit(snippet.Description, panel);
    description->setObjectName(QStringLiteral("SnippetDescription"));
    description->setReadOnly(true);
    description->setFrameShape(QFrame::NoFrame);
    description->setStyleSheet(QStringLiteral("QPlainTextEdit { border: none; background: white; }"));
    description->setFont(uiFont());
    auto *codePanel = new QFrame(panel);
    codePanel->setObjectName(QStringLiteral("SnippetCodePanel"));
    codePanel->setStyleSheet(QStringLiteral("#SnippetCodePanel { border: 1px solid %1; }").arg(BorderColor.name()));
    auto *codeLayout = new QVBoxLayout(codePanel);
    codeLayout->setContentsMargins(1, 1, 1, 1);
    QsciScintilla *code = makeCodeEditor(codePanel);
    code->setObjectName(QStringLiteral("SnippetCode"));
    code->setText(snippet.Code);
    code->setReadOnly(true);
    code->setFrameShape(QFrame::NoFrame);
    code->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    code->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The first margin is a plain coloured strip of 10 pixels without numbers, and the other four
    // are closed.
    code->setMarginWidth(0, 10);
    code->setMarginLineNumbers(0, false);
    for (int m = 1; m < 5; ++m)
        code->setMarginWidth(m, 0);
    code->setMarginsBackgroundColor(CodeColor);
    code->setPaper(CodeColor);
    // A lexer's styles carry their own background, which would cover the paper colour set on the
    // editor.
    if (QsciLexer *lexer = code->lexer())
        lexer->setPaper(CodeColor);
    codeLayout->addWidget(code);
    const int fontSize = code->lexer() ? code->lexer()->defaultFont(0).pointSize() : code->font().pointSize();
    const int lines = std::max(1, code->lines());
    // Two spare lines are added, and each line counts as the font size plus 6. Eight lines at size
    // 10 give (8 + 2) * (10 + 6) = 160. The lower limits matter for a font sized in pixels, whose
    // point size is -1.
    const int codeHeight = (lines + 2) * (std::max(fontSize, 1) + 6);

    // Places the children as the panel's width changes.
    auto place = [panel, header, line, description, codePanel, codeHeight] {
        // The vertical positions are fixed and the widths follow the panel: at 320 the header gets
        // 304, the description 310 and the code panel all 320.
        const int w = panel->width();
        header->setGeometry(8, 0, w - 16, 41);
        line->setGeometry(8, 41, w - 16, 2);
        description->setGeometry(5, 50, w - 10, 80);
        codePanel->setGeometry(0, 140, w, codeHeight);
    };
    // Calls Place on each resize of the panel and returns false, so the panel still handles the
    // event itself. As a child of the panel it goes away together with the widgets that Place
    // uses.
    struct TResizeWatch : QObject {
        std::function<void()> Place;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Resize)
                Place();
            return false;
        }
    };
    auto *watch = new TResizeWatch;
    watch->setParent(panel);
    watch->Place = place;
    panel->installEventFilter(watch);
    // Sets the first layout without waiting for a resize event.
    place();

    // The old view goes when the new one is in.
    QWidget *old = bridge->Box->takeWidget();
    bridge->Box->setWidget(panel);
    delete old;
}

// Undoes the links made when the snippet was opened: tab, node value, view and list entry. The
// bridge is deleted here, so callers must not use it afterwards.
void TSnippetManagementForm::closeBridge(TBridgeObject *bridge)
{
    const int tab = tabOf(bridge);
    if (tab >= 0) {
        // Removing the current tab would send currentChanged while the bridge is half taken apart.
        // The signal is held back and the new current tab is applied below.
        const QSignalBlocker block(SnippetBar);
        SnippetBar->removeTab(tab);
    }
    if (bridge->Node)
        bridge->Node->setData(0, BridgeRole, QVariant());
    SnippetArea->removeWidget(bridge->Box);
    // The panel and its editor are children of the scroll area and go with it.
    delete bridge->Box;
    m_bridges.removeAll(bridge);
    delete bridge;
    if (SnippetBar->count() > 0)
        SnippetBarTabSelected(SnippetBar->currentIndex());
    SnippetArea->setVisible(SnippetBar->count() > 0);
}

void TSnippetManagementForm::SnippetBarTabSelected(int index)
{
    // The bar reports -1 when no tab is left.
    if (index < 0)
        return;
    const auto *node = reinterpret_cast<const QTreeWidgetItem *>(SnippetBar->tabData(index).value<quintptr>());
    // A tab that was just added has no data yet; that reads as a null node, and the view stays as
    // it is.
    if (TBridgeObject *bridge = bridgeOf(node))
        SnippetArea->setCurrentWidget(bridge->Box);
}

void TSnippetManagementForm::SnippetBarTabClosed(int index)
{
    const auto *node = reinterpret_cast<const QTreeWidgetItem *>(SnippetBar->tabData(index).value<quintptr>());
    if (TBridgeObject *bridge = bridgeOf(node))
        closeBridge(bridge);
}

// Checks a drop and then moves the entry in the store and the node in the tree. Drops on the empty
// area are ignored silently, while other refused drops give a message.
void TSnippetManagementForm::MapViewDragDrop(QTreeWidgetItem *dragged, QTreeWidgetItem *target)
{
    if (!target || !dragged)
        return;
    if (!isFolder(target)) {
        report(QStringLiteral("You cant drop this node here !"));
        return;
    }
    // Covers a drop onto itself and onto the folder the node is already in.
    if (target == dragged || target == dragged->parent()) {
        report(QStringLiteral("Destination node is the same as the source node"));
        return;
    }
    if (!dragged->parent()) {
        report(QStringLiteral("Cant drag/drop the root."));
        return;
    }
    // Walks up from the target: dragging "/A/B" onto "/A/B/C" meets B on the way and is refused,
    // since the folder would end up inside itself.
    for (const QTreeWidgetItem *n = target->parent(); n; n = n->parent())
        if (n == dragged) {
            report(QStringLiteral("Cant drop parent onto child."));
            return;
        }
    // Names are compared without case here, so "timer" cannot join a folder that has "Timer".
    for (int i = 0; i < target->childCount(); ++i)
        if (target->child(i)->text(0).compare(dragged->text(0), Qt::CaseInsensitive) == 0) {
            report(ExistsText);
            return;
        }
    // The store first: when it refuses, the tree stays as it is.
    const QString newPath = NodePath(target) + QLatin1Char('/') + dragged->text(0);
    // The old path is read while the node still sits at its old place, so this must come before
    // the node is taken out.
    if (!guarded([&] { m_db->Move(NodePath(dragged), newPath); }))
        return;
    // The nodes move with their open snippets' links.
    dragged->parent()->removeChild(dragged);
    if (isFolder(dragged)) {
        // A folder goes behind the target's last folder: with one folder and two snippets there it
        // is inserted at index 1.
        int at = 0;
        while (at < target->childCount() && isFolder(target->child(at)))
            ++at;
        target->insertChild(at, dragged);
    } else {
        target->addChild(dragged);
    }
    target->setExpanded(true);
    // Taking the node out can change the selection, so the actions are set again for the final
    // state.
    UpdateActions();
}

TSnippetManagementForm *ShowSnippetManager(QWidget *mainWindow)
{
    if (g_manager) {
        g_manager->show();
        g_manager->raise();
        g_manager->activateWindow();
        return g_manager;
    }
    // Made without a parent and with the default database; its lifetime is tied to the main window
    // by the connection below.
    auto *form = new TSnippetManagementForm;
    g_manager = form;
    // The main window frees it at its end when it is still open.
    if (mainWindow) {
        QPointer<TSnippetManagementForm> guard(form);
        // The form is the context object, so the connection ends with it when the user closes the
        // window first; the guard is then null as well.
        QObject::connect(mainWindow, &QObject::destroyed, form, [guard] { delete guard.data(); });
        // Puts the form's middle on the main window's middle. For a form of 820 by 560 the offset
        // is (409, 279), so a middle at (960, 540) gives the position (551, 261).
        form->move(mainWindow->geometry().center() - form->rect().center());
    }
    form->show();
    return form;
}

} // namespace velmora::shell
