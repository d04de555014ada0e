/*
 * Shows the open project group as a tree and runs the commands on it: sections, files, web links,
 * the active project and drops. Tree items carry a TProjectNode, whose project GUID leads back to
 * the project in the model. Edits of sections go to both tree and model, which must keep sections
 * and entries in the same order, because a position in the tree serves as the index in the model.
 * Mouse presses pass from the tree control to press(), which sets the selection that commands and
 * drawing read. Before an item is deleted, forget() has to clear the remembered pointers to it.
 */
#include "core/project/ui/ProjectManagerUnit.h"

#include "core/project/FileOpenRules.h"
#include "core/base/Prompter.h"
#include "core/project/ui/EditorTabDrag.h"
#include "core/project/ui/IDEInputDialogUnit.h"
#include "core/theme/ui/ThemeStyle.h"
#include "core/data/ui/TovalekUiUtils.h"
#include "core/data/ui/TreeUtils.h"
#include "platform/ui/ActionUpdater.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidgetItemIterator>
#include <QUrl>
#include <QUuid>
#include <QVBoxLayout>

namespace velmora::core {

namespace {

// The one registered window, set by the constructor. A QPointer turns null when the widget is
// destroyed, so the functions below return null rather than a dangling pointer.
QPointer<TProjectManagerForm> g_projectManager;

// The item data role, in column 0, under which projectNodeOf and setProjectNode keep the node
// record.
constexpr int kNodeRole = Qt::UserRole + 1;
// Marks a drag of a tree node. The data under this type is empty: the dragged item itself is
// remembered in m_dragged, so the type alone does not say which node is meant.
constexpr char kNodeMimeType[] = "application/x-velmora-project-node";
const QString kMessageCaption = QStringLiteral("Velmora");

// Takes both separators, so a Windows path is also cut right on other systems. Without a separator
// sep is -1, and mid(0) returns the whole text.
QString fileNameOnly(const QString &path)
{
    const qsizetype sep = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(sep + 1);
}

// A dot counts only after the last separator. In "a.b/c" the dot is at 1 and the separator at 3,
// so the result is -1 and the folder's dot is not taken for an extension. A name that starts with
// its only dot, such as ".x", is all extension.
qsizetype extensionStart(const QString &path)
{
    const qsizetype sep = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot > sep ? dot : -1;
}

// The result keeps the dot and the letter case, so comparisons with ".tps" and the like are exact
// unless the caller lowers it first.
QString fileExt(const QString &path)
{
    const qsizetype dot = extensionStart(path);
    return dot < 0 ? QString() : path.mid(dot);
}

// Replaces the extension, or appends one where there is none: "p/a.kvproj" with ".ld" gives
// "p/a.ld", and "a.b/c" gives "a.b/c.ld". An empty ext strips the extension, which
// rebuildProjectList uses for its captions.
QString withExt(const QString &path, const QString &ext)
{
    const qsizetype dot = extensionStart(path);
    return (dot < 0 ? path : path.left(dot)) + ext;
}

// Compares parsed values, so letter case and surrounding braces make no difference. Text that does
// not parse gives a null GUID and matches nothing, not even the same text; nodes without a valid
// GUID are therefore never found by one.
bool sameGuid(const QString &a, const QString &b)
{
    const QUuid ua = QUuid::fromString(a);
    return !ua.isNull() && ua == QUuid::fromString(b);
}

// A null item reads as a default-built node, so callers can pass the result of itemAt() or
// parent() without a test of their own.
quint8 kindOf(const QTreeWidgetItem *item)
{
    return projectNodeOf(item).NodeKind;
}

// Drawn states: the active project bold, the current container bold with
// an arrow, missing files red, a drop target grey, bold and italic, a
// selected file-like node blue and bold.
class TProjectNodeDelegate : public QStyledItemDelegate
{
public:
    explicit TProjectNodeDelegate(TProjectManagerForm *form) : QStyledItemDelegate(form), m_form(form) {}

    // The tree uses uniform row heights, so one row's hint stands for the others; the fixed 18
    // pixels keep the 9 point project rows as high as the 8 point rest.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setHeight(18);
        return s;
    }

protected:
    // Runs while rows are painted and reads the node data, selection, container and drop target
    // afresh. That is why the form only has to call viewport()->update() after changing one of
    // them; nothing about the look is stored in the items.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QTreeWidgetItem *item = m_form->Tree()->itemFromIndex(index);
        if (!item)
            return;
        const TProjectNode node = projectNodeOf(item);
        // This is the form's own selection, not the state Qt passes in the option. The two can
        // differ, since code here sets m_selected to null without touching the tree's current
        // item.
        const bool selected = item == m_form->SelectedNode();
        QFont font = option->font;
        font.setPointSize(8);
        QColor text(Qt::black);
        switch (node.NodeKind) {
        case TProjectNode::nkProject:
            font.setPointSize(9);
            font.setBold(node.Active);
            break;
        case TProjectNode::nkMissingFile:
            text = Qt::red;
            font.setBold(selected);
            break;
        case TProjectNode::nkProgram:
        case TProjectNode::nkSysInit:
        case TProjectNode::nkFile:
        case TProjectNode::nkLinkerScript:
            if (selected) {
                text = QColor(0x00, 0x33, 0xCC);
                font.setBold(true);
            }
            break;
        case TProjectNode::nkMainUnits:
        case TProjectNode::nkSection:
            font.setBold(selected || item == m_form->CurrentContainer());
            break;
        default:
            break;
        }
        // Comes after the switch so that the drop target's grey, bold and italic win over whatever
        // the node's kind chose.
        if (item == m_form->Tree()->DropTarget()) {
            text = Qt::gray;
            font.setBold(true);
            font.setItalic(true);
        }
        option->font = font;
        option->palette.setColor(QPalette::Text, text);
        // Selected rows are drawn with HighlightedText. Giving it the same colour keeps a missing
        // file red and a selected file blue on the light band.
        option->palette.setColor(QPalette::HighlightedText, text);
        option->palette.setColor(QPalette::Highlight, QColor(0xD6, 0xE8, 0xFA));
    }

private:
    TProjectManagerForm *m_form;
};

// Kinds without a case of their own share the plain file icon. File and program nodes normally do
// not come here, because setNodeIcon picks theirs by extension.
QIcon makeKindIcon(quint8 kind)
{
    QStyle *style = QApplication::style();
    switch (kind) {
    case TProjectNode::nkProject:
    case TProjectNode::nkGroup: {
        // The application's icon stands for projects and groups; the computer icon fills in when
        // none was set.
        const QIcon app = QApplication::windowIcon();
        return app.isNull() ? style->standardIcon(QStyle::SP_ComputerIcon) : app;
    }
    case TProjectNode::nkVersion: return style->standardIcon(QStyle::SP_FileDialogInfoView);
    case TProjectNode::nkDevice: return style->standardIcon(QStyle::SP_DriveHDIcon);
    case TProjectNode::nkMainUnits:
    case TProjectNode::nkSection: return style->standardIcon(QStyle::SP_DirIcon);
    case TProjectNode::nkSysInit: return style->standardIcon(QStyle::SP_FileDialogDetailedView);
    case TProjectNode::nkLinkerScript: return style->standardIcon(QStyle::SP_FileDialogListView);
    case TProjectNode::nkMissingFile: return style->standardIcon(QStyle::SP_MessageBoxWarning);
    default: return style->standardIcon(QStyle::SP_FileIcon);
    }
}

// Icons are made on first request, when the application and its style exist, and then kept for the
// rest of the run.
QIcon kindIcon(quint8 kind)
{
    static QHash<quint8, QIcon> cache;
    auto it = cache.find(kind);
    if (it == cache.end())
        it = cache.insert(kind, makeKindIcon(kind));
    return *it;
}

// File nodes take their icon by extension, compared exactly; an extension
// outside the list gets the icon of other files.
QIcon fileIcon(const QString &extension)
{
    static QHash<QString, QIcon> cache;
    static const QStringList known = {QStringLiteral(".tps"), QStringLiteral(".pp"),  QStringLiteral(".pas"),
                                      QStringLiteral(".pdf"), QStringLiteral(".inc"), QStringLiteral(".html"),
                                      QStringLiteral(".htm"), QStringLiteral(".txt"), QStringLiteral(".rtf"),
                                      QStringLiteral(".c"),   QStringLiteral(".cpp"), QStringLiteral(".h"),
                                      QStringLiteral(".s"),   QStringLiteral(".asm"), QStringLiteral(".bmp"),
                                      QStringLiteral(".jpg"), QStringLiteral(".png"), QStringLiteral(".gif")};
    // Unlisted extensions collapse to one empty key, so they share a single cache entry, made from
    // the name "file.bin". As the comparison is exact, ".PAS" gets that general icon while ".pas"
    // gets its own.
    const QString key = known.contains(extension) ? extension : QString();
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.insert(key, QIcon(GetFileTypeIcon(QStringLiteral("file") + (key.isEmpty() ? QStringLiteral(".bin") : key), true)));
    return *it;
}

// Fits only the caption to a width of 140 in the tree's font. The full address stays in the node's
// Link, which is what opening uses.
QString linkCaption(const QString &link, const QFont &font)
{
    return FitTextToWidth(link, QFontMetrics(font), 140);
}

} // namespace

// Captions and patterns alternate, divided by '|'. fileDialog picks the captions by their even
// positions, so an entry added without its pattern half would shift all that follow it.
const QString TProjectManagerForm::FileListFilter = QStringLiteral(
    "All files (*.*)|*.*|Tovalek Pascal Source file (*.tps)|*.tps|FreePascal Source files (*.pp, *.pas)|*.pp;*.pas|"
    "Include files (*.inc)|*.inc|Adobe Reader Document (*.pdf)|*.pdf|HTML files (*.html, *.htm)|*.html;*.htm|"
    "Image files (*.bmp, *.jpg, *.png, *.gif)|*.bmp;*.jpg;*.png;*.gif|Text files (*.txt, *.rtf)|*.txt;*.rtf|"
    "C Source files (*.c, *.cpp, *.h)|*.c;*.cpp;*.h|Assembler Source files (*.s, *.asm)|*.s;*.asm");

// Returns a copy. Changing it has no effect on the item until setProjectNode stores it again,
// hence the read, change and store steps throughout this code. A null item gives a default-built
// node.
TProjectNode projectNodeOf(const QTreeWidgetItem *item)
{
    if (!item)
        return TProjectNode();
    return item->data(0, kNodeRole).value<TProjectNode>();
}

void setProjectNode(QTreeWidgetItem *item, const TProjectNode &node)
{
    item->setData(0, kNodeRole, QVariant::fromValue(node));
}

namespace {
// Built on first use, so a maker can be installed from any source file's start-up code.
std::function<void()> &projectManagerMaker()
{
    static std::function<void()> maker;
    return maker;
}
} // namespace

// Returns the window and makes it on first need. Without a maker, or when the maker builds no
// window, the result is null and the next call tries again.
TProjectManagerForm *ProjectManagerForm()
{
    static bool making = false;
    // While the maker runs, a nested call gets whatever is registered so far, possibly null,
    // instead of starting the maker again without end.
    if (!g_projectManager && projectManagerMaker() && !making) {
        making = true;
        // The maker runs from a copy, so installing another one from inside it does not destroy
        // the function being executed.
        const std::function<void()> maker = projectManagerMaker();
        maker();
        making = false;
    }
    return g_projectManager.data();
}

void setProjectManagerMaker(std::function<void()> maker)
{
    projectManagerMaker() = std::move(maker);
}

// Does not make the window, unlike ProjectManagerForm(). It suits callers that just want to know
// whether it exists.
TProjectManagerForm *MadeProjectManagerForm()
{
    return g_projectManager.data();
}

// An existing window decides alone: if nothing in it belongs to a project, the result is null,
// with no fall back to the active project. Only without a window does the group's active project
// count. Asking does not create the window.
TIDEProject *ProjectManagerSelectedProject()
{
    if (const TProjectManagerForm *pm = MadeProjectManagerForm())
        return pm->SelectedProject();
    const TIDEProjectGroup *group = ProjectGroup();
    if (!group)
        return nullptr;
    for (TIDEProject *project : group->Projects())
        if (project->Active())
            return project;
    return nullptr;
}

// ===========================================================================
// The tree control

TProjectTree::TProjectTree(TProjectManagerForm *form) : QTreeWidget(form), m_form(form)
{
    setObjectName(QStringLiteral("ProjectTree"));
    setHeaderHidden(true);
    setColumnCount(1);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Spares the view from measuring each row; it holds because the delegate gives all rows the
    // same height.
    setUniformRowHeights(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setMouseTracking(true);
    setStyleSheet(QStringLiteral("QTreeWidget { background: white; }"));
    // The selected node's band is light blue across the whole row.
    QPalette p = palette();
    p.setColor(QPalette::Highlight, QColor(0xD6, 0xE8, 0xFA));
    p.setColor(QPalette::HighlightedText, Qt::black);
    setPalette(p);
}

// For an indentation of 20 and a node starting at x = 40, the arrow covers x from 20 to 39. A node
// without children has no arrow, so a press there is an ordinary press.
bool TProjectTree::onBranchArrow(const QTreeWidgetItem *item, const QPoint &point) const
{
    if (!item || item->childCount() == 0)
        return false;
    // The arrow sits in the indentation just left of the node's own rectangle.
    const QRect rect = visualItemRect(item);
    return point.x() < rect.left() && point.x() >= rect.left() - indentation();
}

// The base class is not called: selection, expanding and the choice to allow a drag are made here
// and in the form's press(). The point is kept for the distance test in mouseMoveEvent.
void TProjectTree::mousePressEvent(QMouseEvent *event)
{
    m_pressPoint = event->position().toPoint();
    QTreeWidgetItem *item = itemAt(m_pressPoint);
    // A press on a branch's arrow opens or closes it, as in any tree.
    if (event->button() == Qt::LeftButton && onBranchArrow(item, m_pressPoint)) {
        // A press on the arrow neither selects the node nor starts a drag, so an earlier
        // permission has to be withdrawn.
        m_mayDrag = false;
        item->setExpanded(!item->isExpanded());
        return;
    }
    // m_mayDrag goes in by reference and is set by the form, which allows a drag for file nodes
    // only.
    m_form->press(item, event->button(), event->globalPosition().toPoint(), m_mayDrag);
}

void TProjectTree::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a quick pair comes as a double-click: it is a press.
    mousePressEvent(event);
}

// Starts a drag once the left button is held, press() allowed it and the pointer has gone far
// enough. The dragged node is the form's selected one, which the press has just set.
void TProjectTree::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_mayDrag || !(event->buttons() & Qt::LeftButton)) {
        QTreeWidget::mouseMoveEvent(event);
        return;
    }
    // The distance is the sum of both directions. With a start distance of 10, a move of 6 and 3
    // does nothing yet, and 6 and 4 starts the drag.
    if ((event->position().toPoint() - m_pressPoint).manhattanLength() < QApplication::startDragDistance())
        return;
    // Cleared before exec(), which runs its own event loop, so that one press leads to one drag.
    m_mayDrag = false;
    QTreeWidgetItem *dragged = m_form->SelectedNode();
    if (!dragged)
        return;
    auto *drag = new QDrag(this);
    auto *mime = new QMimeData;
    mime->setData(QLatin1String(kNodeMimeType), QByteArray());
    drag->setMimeData(mime);
    drag->setPixmap(dragged->icon(0).pixmap(16, 16));
    // Set for the length of exec() so that dragMoveEvent and dropEvent know the node comes from
    // this tree. Afterwards it is reset in any case, as the drag may have been cancelled or ended
    // elsewhere. The local pointer is not used after exec(), because a drop can replace the item
    // with a new one.
    m_dragged = dragged;
    drag->exec(Qt::MoveAction);
    m_dragged = nullptr;
    setDropTarget(nullptr);
}

void TProjectTree::mouseReleaseEvent(QMouseEvent *event)
{
    // A drag not started ends here.
    m_mayDrag = false;
    QTreeWidget::mouseReleaseEvent(event);
}

// Repaints only on a change, since dragMoveEvent calls this for each small movement. The delegate
// reads the new target while painting.
void TProjectTree::setDropTarget(QTreeWidgetItem *item)
{
    if (m_dropTarget == item)
        return;
    m_dropTarget = item;
    viewport()->update();
}

// Takes nodes of a project tree and editor tabs; the same two types are tested again in
// dragMoveEvent and dropEvent.
void TProjectTree::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *mime = event->mimeData();
    if (mime && (mime->hasFormat(QLatin1String(kNodeMimeType)) || mime->hasFormat(QLatin1String(EditorTabMimeType))))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TProjectTree::dragMoveEvent(QDragMoveEvent *event)
{
    const QMimeData *mime = event->mimeData();
    if (!mime || !(mime->hasFormat(QLatin1String(kNodeMimeType)) || mime->hasFormat(QLatin1String(EditorTabMimeType)))) {
        event->ignore();
        return;
    }
    QTreeWidgetItem *item = itemAt(event->position().toPoint());
    // The node under a passing drag becomes the selected one, except while
    // a node of this tree is the one dragged.
    if (!m_dragged && item)
        m_form->SetSelectedNode(item);
    // Only a section is marked as a target, and null clears the mark over empty space. The move is
    // accepted everywhere even so, which lets DropNode explain in a message why a place is
    // refused.
    setDropTarget(kindOf(item) == TProjectNode::nkSection ? item : nullptr);
    event->acceptProposedAction();
}

void TProjectTree::dragLeaveEvent(QDragLeaveEvent *event)
{
    setDropTarget(nullptr);
    QTreeWidget::dragLeaveEvent(event);
}

void TProjectTree::dropEvent(QDropEvent *event)
{
    // The mark goes first, because the steps below can open a message or replace items.
    setDropTarget(nullptr);
    const QMimeData *mime = event->mimeData();
    QTreeWidgetItem *target = itemAt(event->position().toPoint());
    // The source's exec() learns that no move took place. Moving the node is wholly the work of
    // DropNode, so the source has nothing left to remove.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    if (mime && mime->hasFormat(QLatin1String(kNodeMimeType))) {
        QTreeWidgetItem *dragged = m_dragged;
        // Taken out of the member before DropNode runs, because that call can replace the item
        // m_dragged points to.
        m_dragged = nullptr;
        // A node type without a remembered item did not start in this tree and is ignored.
        if (dragged)
            m_form->DropNode(dragged, target);
    } else if (const std::optional<TEditorTabDragData> tab = ReadEditorTabMimeData(mime)) {
        if (target)
            m_form->DropEditorTab(*tab, target);
    }
}

// ===========================================================================
// The window

TProjectManagerForm::TProjectManagerForm(QWidget *parent) : QWidget(parent)
{
    // Builds the tree, the menus and the tool bar, then sets the commands to their first state.
    // The tree is filled later, by LoadProjectGroup or AddProjectNode.
    setObjectName(QStringLiteral("ProjectManagerForm"));
    setWindowTitle(Caption);
    // Registered before the parts are built, so code that asks for the window during construction
    // finds this one and does not make another.
    g_projectManager = this;

    m_tree = new TProjectTree(this);
    m_tree->setItemDelegate(new TProjectNodeDelegate(this));
    m_clickTimer = new QTimer(this);
    m_clickTimer->setSingleShot(true);
    // Ends the time in which a second press counts as a double-click: 200 ms after the first press
    // the count returns to 0.
    m_clickTimer->setInterval(200);
    connect(m_clickTimer, &QTimer::timeout, this, [this] { m_clickCount = 0; });

    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("ProjectManagerToolBar"));
    m_toolBar->setIconSize(QSize(16, 16));
    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("ProjectManagerPopup"));
    m_projectList = new QMenu(this);
    m_projectList->setObjectName(QStringLiteral("ProjectListPopup"));
    // Needs the tool bar and both menus to exist, since it puts the actions into them.
    createCommands();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_tree, 1);
    ApplyTheme(this);
    UpdateCommands();
}

// Clears the registration only if it still names this window, so a window built later keeps its
// own.
TProjectManagerForm::~TProjectManagerForm()
{
    if (g_projectManager == this)
        g_projectManager = nullptr;
}

// Builds tool bar and context menu from one table, whose order is the order on screen. A command
// in both places gets two separate actions, because IsCommandEnabled can answer differently for
// the tool button and the menu entry. A new command needs a row here, a rule in IsCommandEnabled
// and a case in RunCommand.
void TProjectManagerForm::createCommands()
{
    struct Row {
        TProjectManagerCommand command;
        const char *caption;
        QStyle::StandardPixmap icon;
        bool inPopup;
    };
    const Row rows[] = {
        {TProjectManagerCommand::ProjectList, "Project list", QStyle::SP_FileDialogListView, false},
        {TProjectManagerCommand::OpenProject, "Open Project", QStyle::SP_DialogOpenButton, false},
        {TProjectManagerCommand::AddExistingProject, "Add existing project to Project Group", QStyle::SP_FileDialogNewFolder, false},
        {TProjectManagerCommand::RemoveProject, "Remove current Project from Project Group", QStyle::SP_TrashIcon, false},
        {TProjectManagerCommand::AddSection, "Add section to Project", QStyle::SP_DirIcon, true},
        {TProjectManagerCommand::RenameSection, "Rename a section", QStyle::SP_FileDialogContentsView, true},
        {TProjectManagerCommand::RemoveSection, "Remove section from Project", QStyle::SP_DialogDiscardButton, true},
        {TProjectManagerCommand::AddFiles, "Add files...", QStyle::SP_FileIcon, true},
        {TProjectManagerCommand::RemoveFile, "Remove file from Project", QStyle::SP_DialogCloseButton, true},
        {TProjectManagerCommand::AddWebLink, "Add Web Link...", QStyle::SP_DriveNetIcon, true},
        {TProjectManagerCommand::Options, "Options...", QStyle::SP_FileDialogDetailedView, true},
        {TProjectManagerCommand::Select, "Select", QStyle::SP_DialogApplyButton, true},
        {TProjectManagerCommand::Backup, "Backup current Project", QStyle::SP_DriveFDIcon, false},
        {TProjectManagerCommand::Clean, "Clean project", QStyle::SP_BrowserReload, true},
    };
    m_cleanMenu = new QMenu(this);
    m_cleanMenu->setObjectName(QStringLiteral("CleanPopup"));
    QAction *cleanFolder = m_cleanMenu->addAction(QStringLiteral("Clean the current project folder"));
    cleanFolder->setObjectName(QStringLiteral("CleanProjectFolderAction"));
    // Tests the hook and the project again, as the entry's enabled state dates from the moment the
    // menu opened.
    connect(cleanFolder, &QAction::triggered, this, [this] {
        if (Hooks.CleanProjectFolder && CurrentProject())
            Hooks.CleanProjectFolder();
    });
    QAction *cleanTree = m_cleanMenu->addAction(QStringLiteral("Clean project manager"));
    cleanTree->setObjectName(QStringLiteral("CleanProjectManagerAction"));
    connect(cleanTree, &QAction::triggered, this, &TProjectManagerForm::CleanProjectManager);
    connect(m_cleanMenu, &QMenu::aboutToShow, this, [this, cleanFolder] {
        cleanFolder->setEnabled(bool(Hooks.CleanProjectFolder) && CurrentProject());
    });

    for (const Row &row : rows) {
        const QString caption = QString::fromLatin1(row.caption);
        auto *action = new QAction(StandardIconOnUse(row.icon), caption, this);
        action->setToolTip(caption);
        const TProjectManagerCommand command = row.command;
        // The project list and the clean button only open their menus. Their actions are not
        // connected to RunCommand, and InstantPopup opens the menu on a plain click.
        if (command == TProjectManagerCommand::ProjectList) {
            action->setMenu(m_projectList);
            m_projectListButton = new QToolButton(m_toolBar);
            m_projectListButton->setObjectName(QStringLiteral("ProjectListButton"));
            m_projectListButton->setDefaultAction(action);
            m_projectListButton->setPopupMode(QToolButton::InstantPopup);
            m_toolBar->addWidget(m_projectListButton);
        } else if (command == TProjectManagerCommand::Clean) {
            action->setMenu(m_cleanMenu);
            auto *button = new QToolButton(m_toolBar);
            button->setObjectName(QStringLiteral("CleanButton"));
            button->setDefaultAction(action);
            button->setPopupMode(QToolButton::InstantPopup);
            m_toolBar->addWidget(button);
        } else {
            connect(action, &QAction::triggered, this, [this, command] { RunCommand(command); });
            m_toolBar->addAction(action);
        }
        // The maps are keyed by the command's number; the loops below and UpdateCommands turn the
        // key back into the command.
        m_actions.insert(int(command), action);
        if (row.inPopup) {
            // The Clean entry reuses the tool button's menu as a submenu, so both places offer the
            // same two actions. Its own action is not connected for that reason.
            QAction *item = command == TProjectManagerCommand::Clean ? m_popup->addMenu(m_cleanMenu)
                                                                     : m_popup->addAction(action->icon(), caption);
            item->setText(caption);
            if (command != TProjectManagerCommand::Clean)
                connect(item, &QAction::triggered, this, [this, command] { RunCommand(command); });
            m_popupActions.insert(int(command), item);
        }
    }
    // Backup shows only in the backup naming mode that offers it.
    m_actions.value(int(TProjectManagerCommand::Backup))->setVisible(bool(Hooks.BackupProject));
    // Brings the entries up to date with the selection just before they can be seen.
    connect(m_popup, &QMenu::aboutToShow, this, &TProjectManagerForm::UpdateCommands);
    // Connected to the menu and not to single entries, because rebuildProjectList replaces the
    // entries again and again. The chosen project's GUID travels as the entry's data.
    connect(m_projectList, &QMenu::triggered, this,
            [this](QAction *entry) { ProjectListEntryChosen(entry->data().toString()); });

    // Gives each action the rule behind its enabled state. The command is captured by value
    // because the rule outlives the loop.
    auto *updater = new platform::ui::TActionUpdater(this);
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it) {
        const auto command = TProjectManagerCommand(it.key());
        updater->setEnabledRule(it.value(), [this, command] { return IsCommandEnabled(command, true); });
    }
    for (auto it = m_popupActions.cbegin(); it != m_popupActions.cend(); ++it) {
        const auto command = TProjectManagerCommand(it.key());
        updater->setEnabledRule(it.value(), [this, command] { return IsCommandEnabled(command, false); });
    }
}

QAction *TProjectManagerForm::CommandAction(TProjectManagerCommand command) const
{
    return m_actions.value(int(command));
}

// Decides from the group, the selected node, its project root and the current project. Removing a
// section, adding files and removing a file ask for more on the tool bar: with a section selected
// but no current project, "Add files..." is enabled in the context menu and disabled on the tool
// bar.
bool TProjectManagerForm::IsCommandEnabled(TProjectManagerCommand command, bool toolButton) const
{
    // What every command's rule asks, once per pass of rules.
    struct TSelection {
        const TIDEProjectGroup *group = nullptr;
        quint8 kind = 0;
        const QTreeWidgetItem *root = nullptr;
        bool current = false;
    };
    const TSelection s = platform::ui::OncePerPass<TSelection>(this, [this] {
        return TSelection{ProjectGroup(), kindOf(m_selected), ProjectRootOf(m_selected), CurrentProject() != nullptr};
    });
    const TIDEProjectGroup *group = s.group;
    const quint8 kind = s.kind;
    const QTreeWidgetItem *root = s.root;
    const bool current = s.current;
    switch (command) {
    // A list with one project offers no choice, so at least two are needed.
    case TProjectManagerCommand::ProjectList:
        return group && group->MultiProject() && group->ProjectCount() > 1;
    case TProjectManagerCommand::OpenProject:
        return bool(Hooks.OpenProjectFile);
    case TProjectManagerCommand::AddExistingProject:
        return group && group->Opened() && Hooks.AddExistingProject;
    case TProjectManagerCommand::RemoveProject:
        return group && group->Opened() && group->MultiProject() && SelectedProject() && Hooks.RemoveSelectedProject;
    case TProjectManagerCommand::AddSection:
        return m_selected && kind != TProjectNode::nkGroup && current;
    case TProjectManagerCommand::RenameSection:
    case TProjectManagerCommand::AddWebLink:
        return kind == TProjectNode::nkSection;
    case TProjectManagerCommand::RemoveSection:
    case TProjectManagerCommand::AddFiles:
        return kind == TProjectNode::nkSection && (!toolButton || current);
    case TProjectManagerCommand::RemoveFile:
        return (kind == TProjectNode::nkFile || kind == TProjectNode::nkMissingFile) && (!toolButton || current);
    case TProjectManagerCommand::Options:
        return root && kindOf(root) == TProjectNode::nkProject && Hooks.ShowProjectOptions;
    case TProjectManagerCommand::Select:
        // Offered for a node inside a project that is not the active one; under a group node the
        // root is the group, so the command is off.
        return group && group->ProjectCount() > 0 && root && kindOf(root) == TProjectNode::nkProject &&
               !projectNodeOf(root).Active;
    case TProjectManagerCommand::Backup:
        return current && Hooks.BackupProject;
    case TProjectManagerCommand::Clean:
        return SelectedProject() != nullptr;
    }
    return false;
}

// Applies the rules at once, for callers that have just changed the selection or the tree.
// Backup's visibility is set again because Hooks may have been filled after the constructor ran.
void TProjectManagerForm::UpdateCommands()
{
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it)
        it.value()->setEnabled(IsCommandEnabled(TProjectManagerCommand(it.key()), true));
    for (auto it = m_popupActions.cbegin(); it != m_popupActions.cend(); ++it)
        it.value()->setEnabled(IsCommandEnabled(TProjectManagerCommand(it.key()), false));
    m_actions.value(int(TProjectManagerCommand::Backup))->setVisible(bool(Hooks.BackupProject));
}

// Runs a command for tool bar and context menu alike. Several branches test hook and node kind
// again, so they do not depend on the action's enabled state. The rules are applied afterwards,
// since a command can change the selection or remove nodes.
void TProjectManagerForm::RunCommand(TProjectManagerCommand command)
{
    switch (command) {
    case TProjectManagerCommand::OpenProject: openProjectCommand(); break;
    case TProjectManagerCommand::AddExistingProject: addExistingProjectCommand(); break;
    case TProjectManagerCommand::RemoveProject:
        if (Hooks.RemoveSelectedProject)
            Hooks.RemoveSelectedProject();
        break;
    case TProjectManagerCommand::AddSection: addSectionCommand(); break;
    case TProjectManagerCommand::RenameSection: renameSectionCommand(); break;
    case TProjectManagerCommand::RemoveSection: removeSectionCommand(); break;
    case TProjectManagerCommand::AddFiles: addFilesCommand(); break;
    case TProjectManagerCommand::RemoveFile:
        if (kindOf(m_selected) == TProjectNode::nkFile || kindOf(m_selected) == TProjectNode::nkMissingFile)
            DeleteNode(m_selected);
        break;
    case TProjectManagerCommand::AddWebLink: addWebLinkCommand(); break;
    case TProjectManagerCommand::Options:
        if (Hooks.ShowProjectOptions)
            if (TIDEProject *project = projectOf(ProjectRootOf(m_selected)))
                Hooks.ShowProjectOptions(project, 0);
        break;
    case TProjectManagerCommand::Select: selectCommand(); break;
    case TProjectManagerCommand::Backup:
        if (Hooks.BackupProject && CurrentProject())
            Hooks.BackupProject();
        break;
    case TProjectManagerCommand::ProjectList:
    case TProjectManagerCommand::Clean: break; // their menus act
    }
    UpdateCommands();
}

// Asks for files, one or several; an empty list means cancelled. An installed FileDialog hook
// replaces the dialog and gets the filter in its undivided form.
QStringList TProjectManagerForm::fileDialog(const QString &filter, bool multi)
{
    if (Hooks.FileDialog)
        return Hooks.FileDialog(filter, multi);
    // The selected node's project, else the current one.
    const TIDEProject *project = projectOf(m_selected);
    // Starts in the folder of the selected node's project, or in the general dialog folder when
    // the selection belongs to none.
    QFileDialog dialog(this, QString(), project ? project->GetProjectDir() : FileDialogFolder());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(multi ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    QStringList filters;
    const QStringList parts = filter.split(QLatin1Char('|'));
    // Steps over caption and pattern pairs: of "A|*.a|B|*.b" it keeps parts 0 and 2, "A" and "B".
    // The bound i + 1 drops a last caption that has no pattern.
    for (int i = 0; i + 1 < parts.size(); i += 2)
        filters.append(parts.at(i));
    dialog.setNameFilters(filters);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

void TProjectManagerForm::openProjectCommand()
{
    const QStringList files = fileDialog(OpenFilter, false);
    if (files.isEmpty() || !Hooks.OpenProjectFile)
        return;
    const QString file = files.first();
    // Extensions are compared exactly; any other file does nothing.
    if (fileExt(file) == QLatin1String(".kvproj") || fileExt(file) == QLatin1String(".kvprojgrp"))
        Hooks.OpenProjectFile(file);
}

void TProjectManagerForm::addExistingProjectCommand()
{
    const QStringList files = fileDialog(AddFilter, false);
    if (!files.isEmpty() && Hooks.AddExistingProject)
        Hooks.AddExistingProject(files.first());
}

// ---------------------------------------------------------------------------
// Nodes

QTreeWidgetItem *TProjectManagerForm::addNode(QTreeWidgetItem *parent, const QString &caption, const TProjectNode &data,
                                              bool detached)
{
    auto *item = new QTreeWidgetItem;
    item->setText(0, caption);
    setProjectNode(item, data);
    setNodeIcon(item, data);
    // The tooltip shows the full path, since the caption holds only the file name. Web links get
    // none here.
    if (data.NodeKind == TProjectNode::nkFile && data.Link.isEmpty())
        item->setToolTip(0, data.FileName);
    // A node goes under its parent, or to the top level, or nowhere when detached is set. In the
    // last case the caller owns it and has to attach it, as AddProjectNode does.
    if (parent)
        parent->addChild(item);
    else if (!detached)
        m_tree->addTopLevelItem(item);
    return item;
}

void TProjectManagerForm::setNodeIcon(QTreeWidgetItem *item, const TProjectNode &data)
{
    if (data.NodeKind == TProjectNode::nkFile || data.NodeKind == TProjectNode::nkProgram)
        item->setIcon(0, fileIcon(data.Extension));
    else
        item->setIcon(0, kindIcon(data.NodeKind));
}

// Adds a node for a stored entry and leaves the model alone; callers that add something new must
// also append the entry to the section. The copy of the section's data gives the node its project
// GUID, and the other fields are then overwritten.
QTreeWidgetItem *TProjectManagerForm::addEntryNode(QTreeWidgetItem *section, const TProjectSectionEntry &entry)
{
    TProjectNode data = projectNodeOf(section);
    data.NodeKind = quint8(entry.NodeKind);
    data.FileName = entry.FileName;
    data.Link = entry.Link;
    data.Extension = entry.Extension;
    data.Active = false;
    // A link outranks the stored kind and extension. Kind file with ".html" makes OpenSelectedNode
    // treat it as a web page.
    if (!entry.Link.isEmpty()) {
        data.NodeKind = TProjectNode::nkFile;
        data.Extension = QStringLiteral(".html");
        return addNode(section, linkCaption(entry.Link, m_tree->font()), data);
    }
    return addNode(section, fileNameOnly(entry.FileName), data);
}

// Remembers the node as the parent for projects added later with underGroup, and for the search in
// FindProjectNode. It should therefore be added before them.
QTreeWidgetItem *TProjectManagerForm::AddGroupNode(const QString &caption)
{
    TProjectNode data;
    data.NodeKind = TProjectNode::nkGroup;
    m_groupNode = addNode(nullptr, caption, data);
    emit treeChanged();
    return m_groupNode;
}

// Changes only the caption, and only when the first top-level node is a group; a tree holding a
// single project stays as it is.
void TProjectManagerForm::RenameGroupNode(const QString &groupFile)
{
    QTreeWidgetItem *first = m_tree->topLevelItem(0);
    if (first && kindOf(first) == TProjectNode::nkGroup)
        first->setText(0, fileNameOnly(groupFile));
    m_tree->viewport()->update();
}

// Used when projects already stand in the tree and a group node has been added. Projects without a
// node are skipped.
void TProjectManagerForm::MoveProjectsUnderGroup()
{
    const TIDEProjectGroup *group = ProjectGroup();
    if (!m_groupNode || !group)
        return;
    for (const TIDEProject *project : group->Projects()) {
        QTreeWidgetItem *node = FindProjectNode(project->GUID());
        if (!node)
            continue;
        // Expansion belongs to the view, not to the item, so it is read before the move and set
        // again on the moved node.
        const bool expanded = node->isExpanded();
        QTreeWidgetItem *moved = MoveTreeNode(m_tree, node, m_groupNode);
        if (!moved)
            continue;
        // The remembered nodes follow the copy.
        if (m_activeNode == node)
            m_activeNode = moved;
        if (m_selected && IsAncestorOrSelf(node, m_selected))
            m_selected = nullptr;
        if (m_container && IsAncestorOrSelf(node, m_container))
            m_container = nullptr;
        moved->setExpanded(expanded);
    }
    emit treeChanged();
}

QString TProjectManagerForm::versionCaption(const TIDEProject *project) const
{
    return QStringLiteral("Version: %1.%2.%3 Build %4")
        .arg(project->MajorVersion(), project->MinorVersion(), project->ReleaseVersion(), project->BuildNumber());
}

// Builds a project's branch in a fixed order: version if used, device, "Main Units", then the
// sections. Other methods count on it: UpdateVersionNode looks at the first child, and
// AddLinkerScriptNode at the last child of "Main Units". Sections must follow the model's order,
// because sectionIndex turns positions into model indexes.
QTreeWidgetItem *TProjectManagerForm::AddProjectNode(TIDEProject *project, bool underGroup)
{
    if (!project)
        return nullptr;
    // The list is made anew from the whole group, which already has to contain this project for
    // its entry to appear.
    rebuildProjectList();
    TProjectNode data;
    data.ProjectGuid = project->GUID();
    data.NodeKind = TProjectNode::nkProject;
    data.FileName = project->FileName();
    data.Active = project->Active();
    // The subtree is built apart and joins the tree at once.
    QTreeWidgetItem *node = addNode(nullptr, project->GetProjectFileName(), data, true);
    // The active project also becomes the selected node, so commands have a project to work on
    // right after loading.
    if (data.Active) {
        m_activeNode = node;
        m_selected = node;
    }
    TProjectNode child;
    child.ProjectGuid = project->GUID();
    if (project->UseVersion()) {
        child.NodeKind = TProjectNode::nkVersion;
        addNode(node, versionCaption(project), child);
    }
    child.NodeKind = TProjectNode::nkDevice;
    // A device node keeps the device's name in FileName; OpenSelectedNode passes it to the
    // datasheet hook.
    child.FileName = project->Device();
    addNode(node, QStringLiteral("Device Target: ") + project->Device(), child);
    child.NodeKind = TProjectNode::nkMainUnits;
    // One record serves all the fixed children in turn, so a field set for one node must be
    // cleared before the next node that should not have it, as here and with Extension below.
    child.FileName.clear();
    QTreeWidgetItem *mainUnits = addNode(node, QStringLiteral("Main Units"), child);
    child.NodeKind = TProjectNode::nkProgram;
    child.FileName = project->GetProgramFile();
    child.Extension = QStringLiteral(".tps");
    addNode(mainUnits, project->GetProgramFileName(), child);
    child.NodeKind = TProjectNode::nkSysInit;
    // The start-up file and the linker script are named after the project file: "blink.kvproj"
    // gives "blink.sysinit" and "blink.ld".
    child.FileName = withExt(project->FileName(), QStringLiteral(".sysinit"));
    child.Extension.clear();
    addNode(mainUnits, QStringLiteral("SysInit"), child);
    // The linker script node appears only when the project has a platform and its link mode is not
    // 0.
    if (project->Platform() && project->Platform()->GetLinkMode() != 0) {
        child.NodeKind = TProjectNode::nkLinkerScript;
        child.FileName = withExt(project->FileName(), QStringLiteral(".ld"));
        addNode(mainUnits, QStringLiteral("Linker Script"), child);
    }
    // The sections as the model holds them.
    for (const TProjectSection &section : project->Sections()) {
        TProjectNode s;
        s.ProjectGuid = project->GUID();
        s.NodeKind = TProjectNode::nkSection;
        QTreeWidgetItem *sectionNode = addNode(node, section.Name, s);
        for (const TProjectSectionEntry &entry : section.Entries)
            addEntryNode(sectionNode, entry);
    }
    // Without a group node the project goes to the top level, even if underGroup is set, so the
    // branch is not lost.
    if (underGroup && m_groupNode)
        m_groupNode->addChild(node);
    else
        m_tree->addTopLevelItem(node);
    emit treeChanged();
    return node;
}

// Has to run before a node is deleted. It clears the remembered pointers to the node or to
// anything below it, as deleting an item deletes its children too. The group node stands at the
// top level, so a plain comparison is enough for it.
void TProjectManagerForm::forget(QTreeWidgetItem *node)
{
    if (!node)
        return;
    if (m_selected && IsAncestorOrSelf(node, m_selected))
        m_selected = nullptr;
    if (m_container && IsAncestorOrSelf(node, m_container))
        m_container = nullptr;
    if (m_activeNode && IsAncestorOrSelf(node, m_activeNode))
        m_activeNode = nullptr;
    if (m_groupNode == node)
        m_groupNode = nullptr;
}

// Removes the list entry and the branch, but does not touch the group in the model. An unknown
// GUID removes nothing; treeChanged is still sent.
void TProjectManagerForm::RemoveProjectNode(const QString &guid)
{
    const QList<QAction *> entries = m_projectList->actions();
    for (QAction *entry : entries)
        if (sameGuid(entry->data().toString(), guid)) {
            m_projectList->removeAction(entry);
            delete entry;
        }
    if (QTreeWidgetItem *node = FindProjectNode(guid)) {
        // Deleting an item takes it out of the tree with all its children, so the pointers into
        // the branch have to go first.
        forget(node);
        delete node;
    }
    emit treeChanged();
}

// Follows a new project file name through the tree only. Nodes in "Main Units" get their paths
// from the new name: for "new.kvproj" the program becomes "new.tps". Only the project and the
// program show a file name; "SysInit" and "Linker Script" keep their fixed captions.
void TProjectManagerForm::RenameProjectNodes(const QString &guid, const QString &newProjectFile)
{
    QTreeWidgetItem *node = FindProjectNode(guid);
    if (!node)
        return;
    TProjectNode data = projectNodeOf(node);
    data.FileName = newProjectFile;
    setProjectNode(node, data);
    node->setText(0, fileNameOnly(newProjectFile));
    QTreeWidgetItem *mainUnits = mainUnitsOf(node);
    if (!mainUnits)
        return;
    for (int i = 0; i < mainUnits->childCount(); ++i) {
        QTreeWidgetItem *child = mainUnits->child(i);
        TProjectNode c = projectNodeOf(child);
        switch (c.NodeKind) {
        case TProjectNode::nkProgram:
            c.FileName = withExt(newProjectFile, QStringLiteral(".tps"));
            child->setText(0, fileNameOnly(c.FileName));
            break;
        case TProjectNode::nkSysInit: c.FileName = withExt(newProjectFile, QStringLiteral(".sysinit")); break;
        case TProjectNode::nkLinkerScript: c.FileName = withExt(newProjectFile, QStringLiteral(".ld")); break;
        // Leaves the switch and goes on to the next child, so the data of other kinds is not
        // written back.
        default: continue;
        }
        setProjectNode(child, c);
    }
}

// Searches by kind because the position varies: "Main Units" is child 2 with a version node and
// child 1 without. It takes null, so the result of FindProjectNode can be passed in directly.
QTreeWidgetItem *TProjectManagerForm::mainUnitsOf(QTreeWidgetItem *projectNode) const
{
    if (!projectNode)
        return nullptr;
    for (int i = 0; i < projectNode->childCount(); ++i)
        if (kindOf(projectNode->child(i)) == TProjectNode::nkMainUnits)
            return projectNode->child(i);
    return nullptr;
}

// Looks in the project of the selected node. False also comes back when no project is selected, so
// it does not promise that AddSectionNode will work; that method tests the root again.
bool TProjectManagerForm::SectionExists(const QString &name) const
{
    const QTreeWidgetItem *root = ProjectRootOf(m_selected);
    if (!root || kindOf(root) != TProjectNode::nkProject || root->childCount() == 0)
        return false;
    // Every child but the first counts (the fixed "Main Units" too).
    return SiblingTextExists(root->child(0), name, false);
}

// Appends the section to the model and to the project's node, at the end of both, which keeps the
// two orders equal. Returns null when the selection lies in no project. It does not look for an
// equal name; addSectionCommand does that first.
QTreeWidgetItem *TProjectManagerForm::AddSectionNode(const QString &name)
{
    QTreeWidgetItem *root = ProjectRootOf(m_selected);
    if (!root || kindOf(root) != TProjectNode::nkProject)
        return nullptr;
    editSections(root, [&](QList<TProjectSection> &sections) { sections.append(TProjectSection{name, {}}); });
    TProjectNode data;
    data.ProjectGuid = projectNodeOf(root).ProjectGuid;
    data.NodeKind = TProjectNode::nkSection;
    QTreeWidgetItem *section = addNode(root, name, data);
    markModified(root);
    root->setExpanded(true);
    return section;
}

// Turns a section node into its index in the project's list of sections by counting the section
// nodes before it. With children Version, Device, Main Units, A and B, section B is child 4 but
// index 1. Pass section nodes only: another child would give the number of sections before it.
// Null, or a node without a parent, gives -1.
int TProjectManagerForm::sectionIndex(const QTreeWidgetItem *section) const
{
    const QTreeWidgetItem *parent = section ? section->parent() : nullptr;
    if (!parent)
        return -1;
    int n = 0;
    for (int i = 0; i < parent->childCount(); ++i) {
        const QTreeWidgetItem *child = parent->child(i);
        if (child == section)
            return n;
        if (kindOf(child) == TProjectNode::nkSection)
            ++n;
    }
    return -1;
}

void TProjectManagerForm::editSections(const QTreeWidgetItem *node,
                                       const std::function<void(QList<TProjectSection> &)> &edit)
{
    // The edit works on a copy of the whole list, which is then set in one step. Without a project
    // for the node, the edit function is not called at all.
    TIDEProject *project = projectOf(node);
    if (!project)
        return;
    QList<TProjectSection> sections = project->Sections();
    edit(sections);
    project->SetSections(sections);
}

// Removes a node from tree and model. Sections and their entries are taken out of the model; for
// other kinds only the tree changes. The project and the indexes are worked out while the node
// still stands in the tree, since both are read from its data and position.
void TProjectManagerForm::DeleteNode(QTreeWidgetItem *node)
{
    if (!node)
        return;
    markModified(node);
    const quint8 kind = kindOf(node);
    if (kind == TProjectNode::nkSection) {
        const int index = sectionIndex(node);
        editSections(node, [index](QList<TProjectSection> &sections) {
            if (index >= 0 && index < sections.size())
                sections.removeAt(index);
        });
    } else if ((kind == TProjectNode::nkFile || kind == TProjectNode::nkMissingFile) && node->parent() &&
               kindOf(node->parent()) == TProjectNode::nkSection) {
        const int index = sectionIndex(node->parent());
        // Entries and child nodes of a section run in the same order, so the child's position is
        // the entry's index.
        const int entry = node->parent()->indexOfChild(node);
        editSections(node, [index, entry](QList<TProjectSection> &sections) {
            if (index >= 0 && index < sections.size() && entry >= 0 && entry < sections[index].Entries.size())
                sections[index].Entries.removeAt(entry);
        });
    }
    forget(node);
    // The selection is dropped even if another node was selected, so commands that need a node
    // stay off until the next press.
    m_selected = nullptr;
    delete node;
    emit treeChanged();
}

// Climbs to the nearest project or group node. A file in a grouped project gives the project, not
// the group above it. The group node itself gives the group, which is why callers test the result
// for nkProject.
QTreeWidgetItem *TProjectManagerForm::ProjectRootOf(QTreeWidgetItem *node) const
{
    for (QTreeWidgetItem *n = node; n; n = n->parent()) {
        const quint8 kind = kindOf(n);
        if (kind == TProjectNode::nkProject || kind == TProjectNode::nkGroup)
            return n;
    }
    return nullptr;
}

// Projects stand either at the top level or directly under the group node, so the search looks at
// these two levels and goes no deeper.
QTreeWidgetItem *TProjectManagerForm::FindProjectNode(const QString &guid) const
{
    const auto search = [&](QTreeWidgetItem *parent, int count) -> QTreeWidgetItem * {
        for (int i = 0; i < count; ++i) {
            QTreeWidgetItem *item = parent ? parent->child(i) : m_tree->topLevelItem(i);
            const TProjectNode data = projectNodeOf(item);
            if (data.NodeKind == TProjectNode::nkProject && sameGuid(data.ProjectGuid, guid))
                return item;
        }
        return nullptr;
    };
    if (QTreeWidgetItem *top = search(nullptr, m_tree->topLevelItemCount()))
        return top;
    return m_groupNode ? search(m_groupNode, m_groupNode->childCount()) : nullptr;
}

// Works from any node that carries a project GUID, so sections and files lead to their project
// without climbing the tree.
TIDEProject *TProjectManagerForm::projectOf(const QTreeWidgetItem *node) const
{
    const TIDEProjectGroup *group = ProjectGroup();
    if (!node || !group)
        return nullptr;
    return group->FindProject(projectNodeOf(node).ProjectGuid);
}

// The project that holds the selected node. It is null for a selected group node, even though
// projects lie below it.
TIDEProject *TProjectManagerForm::SelectedProject() const
{
    const QTreeWidgetItem *root = ProjectRootOf(m_selected);
    if (!root || kindOf(root) != TProjectNode::nkProject)
        return nullptr;
    return projectOf(root);
}

void TProjectManagerForm::markModified(const QTreeWidgetItem *node)
{
    if (TIDEProject *project = projectOf(node))
        project->MarkModified();
}

void TProjectManagerForm::ClearTree()
{
    // The pointers are cleared before the tree deletes its items, so nothing that runs during the
    // deletion finds an item that is already gone.
    m_projectList->clear();
    m_groupNode = nullptr;
    m_activeNode = nullptr;
    m_selected = nullptr;
    m_container = nullptr;
    m_tree->clear();
    emit treeChanged();
}

// Opens the first node marked active, along with its "Main Units", and stops there. The mark is
// read from the node data, so it has to be set beforehand.
void TProjectManagerForm::ExpandActiveProject()
{
    const auto expand = [this](QTreeWidgetItem *node) {
        node->setExpanded(true);
        if (QTreeWidgetItem *mainUnits = mainUnitsOf(node))
            mainUnits->setExpanded(true);
    };
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *top = m_tree->topLevelItem(i);
        const TProjectNode data = projectNodeOf(top);
        if (data.NodeKind == TProjectNode::nkProject && data.Active) {
            expand(top);
            return;
        }
        if (data.NodeKind == TProjectNode::nkGroup)
            for (int j = 0; j < top->childCount(); ++j) {
                const TProjectNode member = projectNodeOf(top->child(j));
                if (member.NodeKind == TProjectNode::nkProject && member.Active) {
                    expand(top->child(j));
                    return;
                }
            }
    }
}

// Rebuilds the whole tree from the current group. Without a group the tree stays empty. The group
// node is added first, because AddProjectNode needs it as the parent.
void TProjectManagerForm::LoadProjectGroup()
{
    // Holds back painting until the tree is complete; it must be switched on again on each way
    // out.
    m_tree->setUpdatesEnabled(false);
    ClearTree();
    if (const TIDEProjectGroup *group = ProjectGroup()) {
        const bool multi = group->MultiProject();
        if (multi)
            AddGroupNode(fileNameOnly(group->FileName()));
        for (TIDEProject *project : group->Projects())
            AddProjectNode(project, multi);
        ExpandActiveProject();
        ExpandGroupNode();
    }
    m_tree->setUpdatesEnabled(true);
    UpdateCommands();
}

// Relies on the group node being the first top-level item, as LoadProjectGroup leaves it.
void TProjectManagerForm::ExpandGroupNode()
{
    const TIDEProjectGroup *group = ProjectGroup();
    if (group && group->MultiProject() && m_tree->topLevelItemCount() > 0)
        m_tree->topLevelItem(0)->setExpanded(true);
}

// The first child tells which case applies. A version node gets a new caption; a device node in
// its place means there is none yet, so one is added if the project uses versions. Removing the
// node when versions are switched off is left to DeleteVersionNode.
void TProjectManagerForm::UpdateVersionNode(TIDEProject *project)
{
    QTreeWidgetItem *node = project ? FindProjectNode(project->GUID()) : nullptr;
    if (!node || node->childCount() == 0)
        return;
    QTreeWidgetItem *first = node->child(0);
    if (kindOf(first) == TProjectNode::nkVersion) {
        first->setText(0, versionCaption(project));
    } else if (kindOf(first) == TProjectNode::nkDevice && project->UseVersion()) {
        TProjectNode data;
        data.ProjectGuid = project->GUID();
        data.NodeKind = TProjectNode::nkVersion;
        QTreeWidgetItem *version = addNode(node, versionCaption(project), data);
        // addNode appends at the end, but the version belongs first, where this method and
        // DeleteVersionNode look for it.
        node->removeChild(version);
        node->insertChild(0, version);
    }
}

void TProjectManagerForm::DeleteVersionNode(TIDEProject *project)
{
    QTreeWidgetItem *node = project ? FindProjectNode(project->GUID()) : nullptr;
    if (node && node->childCount() > 0 && kindOf(node->child(0)) == TProjectNode::nkVersion) {
        forget(node->child(0));
        delete node->child(0);
    }
}

// The linker script is kept as the last child of "Main Units", so a look at that one child is
// enough to avoid a second node. DeleteLinkerScriptNode relies on the same place.
void TProjectManagerForm::AddLinkerScriptNode(TIDEProject *project)
{
    QTreeWidgetItem *mainUnits = project ? mainUnitsOf(FindProjectNode(project->GUID())) : nullptr;
    if (!mainUnits)
        return;
    const int last = mainUnits->childCount() - 1;
    if (last >= 0 && kindOf(mainUnits->child(last)) == TProjectNode::nkLinkerScript)
        return;
    TProjectNode data;
    data.ProjectGuid = project->GUID();
    data.NodeKind = TProjectNode::nkLinkerScript;
    data.FileName = withExt(project->FileName(), QStringLiteral(".ld"));
    addNode(mainUnits, QStringLiteral("Linker Script"), data);
}

void TProjectManagerForm::DeleteLinkerScriptNode(TIDEProject *project)
{
    QTreeWidgetItem *mainUnits = project ? mainUnitsOf(FindProjectNode(project->GUID())) : nullptr;
    if (!mainUnits || mainUnits->childCount() == 0)
        return;
    QTreeWidgetItem *last = mainUnits->child(mainUnits->childCount() - 1);
    if (kindOf(last) == TProjectNode::nkLinkerScript) {
        forget(last);
        delete last;
    }
    m_selected = nullptr;
}

// Sets the mark and does not take it from another project, so ClearActiveMarks has to run before
// it when the active project changes. It touches the tree and the list only; the model is told
// through SelectProject.
void TProjectManagerForm::MarkActiveProject(const QString &guid)
{
    for (QAction *entry : m_projectList->actions())
        if (sameGuid(entry->data().toString(), guid))
            entry->setChecked(true);
    if (QTreeWidgetItem *node = FindProjectNode(guid)) {
        TProjectNode data = projectNodeOf(node);
        data.Active = true;
        setProjectNode(node, data);
        m_activeNode = node;
        ExpandActiveProject();
    }
    m_tree->viewport()->update();
    emit treeChanged();
}

// Covers the same two levels as FindProjectNode. Node data is written back only where a mark was
// really set.
void TProjectManagerForm::ClearActiveMarks()
{
    for (QAction *entry : m_projectList->actions())
        entry->setChecked(false);
    const auto clear = [](QTreeWidgetItem *item) {
        TProjectNode data = projectNodeOf(item);
        if (data.NodeKind == TProjectNode::nkProject && data.Active) {
            data.Active = false;
            setProjectNode(item, data);
        }
    };
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *top = m_tree->topLevelItem(i);
        clear(top);
        if (kindOf(top) == TProjectNode::nkGroup)
            for (int j = 0; j < top->childCount(); ++j)
                clear(top->child(j));
    }
    m_tree->viewport()->update();
}

// Fills the menu only for a group of several projects; otherwise it stays empty. "blink.kvproj" on
// device "X1" appears as "blink - X1". The GUID in the data identifies an entry, so equal captions
// do no harm.
void TProjectManagerForm::rebuildProjectList()
{
    m_projectList->clear();
    const TIDEProjectGroup *group = ProjectGroup();
    if (!group || !group->MultiProject())
        return;
    for (const TIDEProject *project : group->Projects()) {
        QAction *entry = m_projectList->addAction(
            withExt(fileNameOnly(project->FileName()), QString()) + QStringLiteral(" - ") + project->Device());
        entry->setData(project->GUID());
        entry->setCheckable(true);
        entry->setChecked(project->Active());
    }
}

// Null clears the form's selection but leaves the tree's current item where it was.
void TProjectManagerForm::SetSelectedNode(QTreeWidgetItem *node)
{
    m_selected = node;
    if (node)
        m_tree->setCurrentItem(node);
    updateContainer();
}

// The container is the selected node's parent if that is "Main Units" or a section; the delegate
// draws it bold. A selected section has a project as its parent and so has no container. Call this
// after each change of m_selected to keep the two in step.
void TProjectManagerForm::updateContainer()
{
    QTreeWidgetItem *parent = m_selected ? m_selected->parent() : nullptr;
    const quint8 kind = kindOf(parent);
    m_container = kind == TProjectNode::nkMainUnits || kind == TProjectNode::nkSection ? parent : nullptr;
    m_tree->viewport()->update();
}

// ---------------------------------------------------------------------------
// Mouse

void TProjectManagerForm::press(QTreeWidgetItem *item, Qt::MouseButton button, const QPoint &globalPos, bool &mayDrag)
{
    // A second press within 200 ms of the first is a double-click.
    ++m_clickCount;
    // The timer starts with the first press only, so the time is measured from there: presses at 0
    // and 150 ms form a double-click, while at 0 and 250 ms the count was reset at 200 and both
    // are first presses.
    if (m_clickCount == 1)
        m_clickTimer->start();
    const bool second = m_clickCount == 2;
    // Dragging stays off unless this is a first left press on a file node, decided below. Missing
    // files and the project's own nodes cannot be dragged.
    mayDrag = false;
    // A press on empty space passes null and so clears the selection. Container and commands
    // follow before a double-click or the context menu can use them.
    m_selected = item;
    if (item)
        m_tree->setCurrentItem(item);
    updateContainer();
    UpdateCommands();
    if (item && button == Qt::LeftButton) {
        if (second) {
            // Starts the count afresh, so a quick third press is a first press again and not part
            // of this pair.
            m_clickCount = 0;
            m_clickTimer->stop();
            // Nodes that open nothing of their own open or close their branch.
            switch (kindOf(item)) {
            case TProjectNode::nkGroup:
            case TProjectNode::nkProject:
            case TProjectNode::nkMainUnits:
            case TProjectNode::nkSection: item->setExpanded(!item->isExpanded()); break;
            default: OpenSelectedNode(); break;
            }
        } else if (kindOf(item) == TProjectNode::nkFile) {
            mayDrag = true;
        }
    }
    // A group node has no context menu, as its entries work on a project and its parts.
    if (item && button == Qt::RightButton && kindOf(item) != TProjectNode::nkGroup)
        m_popup->popup(globalPos);
}

// ---------------------------------------------------------------------------
// Opening

void TProjectManagerForm::OpenSelectedNode()
{
    // Opens the selected node in the way its kind asks for. Nothing happens without a project in
    // the group or without a selection.
    const TIDEProjectGroup *group = ProjectGroup();
    if (!group || group->ProjectCount() == 0 || !m_selected)
        return;
    const TProjectNode node = projectNodeOf(m_selected);
    IProjectDocuments *documents = projectDocuments();
    // A folder of that name does not count. For a web link FileName is empty, so this is false.
    const bool exists = !node.FileName.isEmpty() && QFileInfo(node.FileName).isFile();
    switch (node.NodeKind) {
    case TProjectNode::nkVersion:
        if (Hooks.ShowProjectOptions)
            if (TIDEProject *project = projectOf(m_selected))
                Hooks.ShowProjectOptions(project, 1);
        break;
    case TProjectNode::nkFile: {
        // Web links have no file on disk and carry ".html", so that extension is let past the test
        // for a missing file.
        if (!exists && node.Extension != QLatin1String(".html")) {
            inform(kMessageCaption, QStringLiteral("Unable to find this file."));
            break;
        }
        // Only the extension decides, and in lower case: ".PAS" is looked up as "file.pas".
        // Opening thus ignores letter case, unlike the choice of icon.
        const TDropAction action = DropActionForFile(QStringLiteral("file") + node.Extension.toLower());
        // Without a document service there is nothing to open with. The two excepted actions only
        // show a message and do not use the pointer, so they still run; the other cases below use
        // it without a test.
        if (!documents && action != TDropAction::Ignore && action != TDropAction::SysInitFile)
            break;
        switch (action) {
        case TDropAction::SourceFile: documents->OpenSourceFile(node.FileName); break;
        case TDropAction::IncludeFile: documents->OpenIncludeSource(node.FileName); break;
        case TDropAction::ShellOpen: documents->OpenWithShell(node.FileName); break;
        case TDropAction::Image: documents->OpenImageFile(node.FileName); break;
        case TDropAction::WebPage:
            if (!node.Link.isEmpty()) {
                // Only web addresses open from a link.
                const QString scheme = QUrl(node.Link.trimmed()).scheme().toLower();
                // The scheme was trimmed and lowered, so " HTTPS:..." passes. Other schemes, and
                // an address typed without one, end in the message.
                if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
                    inform(kMessageCaption, QStringLiteral("Only http and https addresses can be opened."));
                else
                    documents->OpenWebAddress(node.Link.trimmed());
            } else {
                // A local page without a link goes by its file name.
                documents->OpenWebAddress(node.FileName);
            }
            break;
        case TDropAction::PlainText: documents->OpenTextDocument(node.FileName, false); break;
        case TDropAction::RichText: documents->OpenTextDocument(node.FileName, true); break;
        case TDropAction::SourceViewer: documents->OpenInSourceViewer(node.FileName); break;
        case TDropAction::SysInitFile: // start-up units open from their own node only
        case TDropAction::Ignore:
            inform(kMessageCaption, QStringLiteral("Velmora does not support this file type."));
            break;
        }
        break;
    }
    case TProjectNode::nkMissingFile: inform(kMessageCaption, QStringLiteral("Unable to find this file.")); break;
    case TProjectNode::nkProgram:
        if (documents)
            documents->OpenSourceFile(node.FileName);
        break;
    case TProjectNode::nkSysInit:
        if (!exists)
            inform(kMessageCaption, QStringLiteral("Unable to find SysInit file."));
        else if (documents)
            documents->OpenSysInitFile(node.FileName);
        break;
    case TProjectNode::nkLinkerScript:
        if (!exists)
            inform(kMessageCaption, QStringLiteral("Unable to find the linker script file."));
        else if (documents)
            documents->OpenLinkerScript(node.FileName);
        break;
    case TProjectNode::nkDevice:
        // FileName holds the device's name here, as AddProjectNode stored it.
        if (Hooks.OpenDeviceDatasheet)
            Hooks.OpenDeviceDatasheet(node.FileName);
        break;
    default: break;
    }
}

// ---------------------------------------------------------------------------
// Commands

void TProjectManagerForm::addSectionCommand()
{
    // A cancelled or blank name ends the command, InputName having shown its message in the blank
    // case. A name already taken is refused, so sections added by this command differ in their
    // captions.
    QString name;
    if (!InputName(QStringLiteral("Add a new section"), QStringLiteral("Enter the name of your new project section"), 3,
                    name))
        return;
    if (SectionExists(name))
        inform(kMessageCaption, QStringLiteral("Section already exists."));
    else
        AddSectionNode(name);
}

// The old name is the starting text of the question. The section is found in the model by its
// position, not by its name, so the model can be changed before the caption.
void TProjectManagerForm::renameSectionCommand()
{
    QTreeWidgetItem *section = m_selected;
    if (kindOf(section) != TProjectNode::nkSection)
        return;
    QString name = section->text(0);
    if (!InputName(QStringLiteral("Rename a section"), QStringLiteral("Rename the current section"), 3, name))
        return;
    if (SectionExists(name)) {
        inform(kMessageCaption, QStringLiteral("Unable to rename the current section : section already exists."));
        return;
    }
    const int index = sectionIndex(section);
    editSections(section, [index, &name](QList<TProjectSection> &sections) {
        if (index >= 0 && index < sections.size())
            sections[index].Name = name;
    });
    section->setText(0, name);
    markModified(section);
}

void TProjectManagerForm::removeSectionCommand()
{
    QTreeWidgetItem *section = m_selected;
    if (kindOf(section) != TProjectNode::nkSection)
        return;
    // An empty section goes without a question. For one with files, both No and Cancel keep it.
    if (section->childCount() > 0 &&
        ask(PromptKind::Confirmation, kMessageCaption, QStringLiteral("Are you sure you want to Delete this section ?"),
            PromptButtons::YesNoCancel) != PromptAnswer::Yes)
        return;
    DeleteNode(section);
}

// Adds the chosen files to the tree one by one and to the model in a single edit, both at the end
// and in the same order, so that a node's position still equals its entry's index. There is no
// test for files already present: choosing one again adds a second entry.
void TProjectManagerForm::addFilesCommand()
{
    QTreeWidgetItem *section = m_selected;
    if (kindOf(section) != TProjectNode::nkSection)
        return;
    const QStringList files = fileDialog(FileListFilter, true);
    if (files.isEmpty())
        return;
    QList<TProjectSectionEntry> entries;
    for (const QString &file : files) {
        TProjectSectionEntry entry;
        entry.FileName = file;
        entry.Extension = fileExt(file);
        entries.append(entry);
        addEntryNode(section, entry);
    }
    // Adding children does not move the section among its siblings, so the index can be taken
    // after the loop.
    const int index = sectionIndex(section);
    editSections(section, [index, &entries](QList<TProjectSection> &sections) {
        if (index >= 0 && index < sections.size())
            sections[index].Entries.append(entries);
    });
    section->setExpanded(true);
    markModified(section);
}

// The address is stored as typed. It is trimmed and its scheme checked only when the link is
// opened, so an unsuitable address still gets a node.
void TProjectManagerForm::addWebLinkCommand()
{
    QTreeWidgetItem *section = m_selected;
    if (kindOf(section) != TProjectNode::nkSection)
        return;
    QString address;
    if (!InputQuery(QStringLiteral("Add Web Link"), QStringLiteral("Add an address to a web site..."), 4, address))
        return;
    TProjectSectionEntry entry;
    entry.Link = address;
    entry.Extension = QStringLiteral(".html");
    addEntryNode(section, entry);
    const int index = sectionIndex(section);
    editSections(section, [index, &entry](QList<TProjectSection> &sections) {
        if (index >= 0 && index < sections.size())
            sections[index].Entries.append(entry);
    });
    section->setExpanded(true);
    markModified(section);
}

// Order matters: the old mark is cleared before the new one is set, because MarkActiveProject does
// not remove others. The model's group is told last, when tree and list already show the new
// project. The active project itself is left alone.
void TProjectManagerForm::selectCommand()
{
    TIDEProjectGroup *group = ProjectGroup();
    QTreeWidgetItem *root = ProjectRootOf(m_selected);
    if (!group || kindOf(root) != TProjectNode::nkProject || projectNodeOf(root).Active)
        return;
    const QString guid = projectNodeOf(root).ProjectGuid;
    ClearActiveMarks();
    MarkActiveProject(guid);
    group->SelectProject(guid);
}

// Makes the project chosen from the list active. The mark is set here directly, so unlike
// selectCommand this does not expand the project's branch.
void TProjectManagerForm::ProjectListEntryChosen(const QString &guid)
{
    TIDEProjectGroup *group = ProjectGroup();
    if (!group || group->ProjectCount() == 0)
        return;
    QTreeWidgetItem *node = FindProjectNode(guid);
    if (!node || projectNodeOf(node).Active)
        return;
    ClearActiveMarks();
    TProjectNode data = projectNodeOf(node);
    data.Active = true;
    setProjectNode(node, data);
    m_activeNode = node;
    group->SelectProject(guid);
    // Sets each check mark by comparison, so exactly the entries with the chosen GUID end up
    // checked.
    for (QAction *entry : m_projectList->actions())
        entry->setChecked(sameGuid(entry->data().toString(), guid));
    m_tree->viewport()->update();
}

// Takes lost files out of tree and model after a question; nothing on disk is deleted. Both kinds
// of lost node are looked for in the whole tree, thus in all projects of the group.
void TProjectManagerForm::CleanProjectManager()
{
    if (ask(PromptKind::Warning, kMessageCaption,
            QStringLiteral("Are you sure you want to clean project manager and delete lost files ?"),
            PromptButtons::YesNo) != PromptAnswer::Yes)
        return;
    // Lost: missing when the project was read, or deleted since (a web link
    // is no file).
    auto lost = [](QTreeWidgetItem *node) {
        if (kindOf(node) == TProjectNode::nkMissingFile)
            return true;
        const TProjectNode data = projectNodeOf(node);
        return kindOf(node) == TProjectNode::nkFile && data.Link.isEmpty() && !QFileInfo::exists(data.FileName);
    };
    // The nodes are collected first, because deleting items during the walk would pull them from
    // under the iterator.
    QList<QTreeWidgetItem *> missing;
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if (lost(*it))
            missing.append(*it);
    for (qsizetype i = missing.size() - 1; i >= 0; --i) {
        QTreeWidgetItem *node = missing.at(i);
        // Marked whether or not the group is opened.
        if (TIDEProject *project = projectOf(node))
            project->SetModified(true);
        QTreeWidgetItem *section = node->parent();
        // Positions are read anew for each node. Every round removes the same entry from model and
        // tree, so the next one's positions still match: with lost files at 1 and 3, entry 3 goes
        // first and entry 1 keeps its place.
        const int index = sectionIndex(section);
        const int entry = section ? section->indexOfChild(node) : -1;
        editSections(node, [index, entry](QList<TProjectSection> &sections) {
            if (index >= 0 && index < sections.size() && entry >= 0 && entry < sections[index].Entries.size())
                sections[index].Entries.removeAt(entry);
        });
        forget(node);
        delete node;
    }
    emit treeChanged();
}

// ---------------------------------------------------------------------------
// Drops

bool TProjectManagerForm::DropNode(QTreeWidgetItem *dragged, QTreeWidgetItem *target)
{
    // Moves a file node into another section, which may belong to another project. Refused drops
    // return false before anything is changed; all but a missing node or target are explained in a
    // message.
    if (!dragged || !target)
        return false;
    if (kindOf(dragged) != TProjectNode::nkFile) {
        inform(kMessageCaption, QStringLiteral("You cant drop this node here !"));
        return false;
    }
    if (kindOf(target) != TProjectNode::nkSection) {
        inform(kMessageCaption, QStringLiteral("You cant drop this file here !"));
        return false;
    }
    QTreeWidgetItem *source = dragged->parent();
    if (target == source) {
        inform(kMessageCaption, QStringLiteral("Destination node is the same as the source node"));
        return false;
    }
    // Marks the source's project while the node still carries its GUID. The target's project is
    // marked after the move, as it may be a different one.
    markModified(dragged);
    // The model first: out of the source section, onto the end of the target.
    TProjectSectionEntry entry;
    const int from = sectionIndex(source);
    const int at = source ? source->indexOfChild(dragged) : -1;
    TIDEProject *sourceProject = projectOf(dragged);
    if (sourceProject && from >= 0) {
        QList<TProjectSection> sections = sourceProject->Sections();
        if (from < sections.size() && at >= 0 && at < sections[from].Entries.size()) {
            // Takes the stored entry itself, so all its fields move along. Dragging b out of [a,
            // b, c] gives position 1, leaves [a, c], and b goes to the end of the target.
            entry = sections[from].Entries.takeAt(at);
            sourceProject->SetSections(sections);
        }
    } else {
        const TProjectNode data = projectNodeOf(dragged);
        entry.NodeKind = data.NodeKind;
        entry.FileName = data.FileName;
        entry.Link = data.Link;
        entry.Extension = data.Extension;
    }
    const int to = sectionIndex(target);
    // editSections reads the sections afresh, so when both sections lie in one project it builds
    // on the list just saved without the entry. The section's index is still right, because only
    // entries have moved.
    editSections(target, [to, &entry](QList<TProjectSection> &sections) {
        if (to >= 0 && to < sections.size())
            sections[to].Entries.append(entry);
    });
    // Must come before the move, which replaces the dragged item with another one; afterwards the
    // old pointer would be of no use.
    if (m_selected && IsAncestorOrSelf(dragged, m_selected))
        m_selected = nullptr;
    QTreeWidgetItem *moved = MoveTreeNode(m_tree, dragged, target);
    if (moved) {
        // The node now belongs to the target's project.
        TProjectNode data = projectNodeOf(moved);
        data.ProjectGuid = projectNodeOf(target).ProjectGuid;
        setProjectNode(moved, data);
    }
    target->setExpanded(true);
    markModified(target);
    // The selection may have been cleared above, so the container is worked out again.
    updateContainer();
    emit treeChanged();
    return true;
}

bool TProjectManagerForm::DropEditorTab(const TEditorTabDragData &tab, QTreeWidgetItem *target)
{
    // Programs (1) and units (3) of a source editor (document class 1).
    if (kindOf(target) != TProjectNode::nkSection || tab.DocumentClass != 1 ||
        (tab.SourceKind != 1 && tab.SourceKind != 3))
        return false;
    // A tab not yet saved has no file on disk and so nothing that a section could refer to.
    if (!QFileInfo(tab.FileName).isFile()) {
        inform(kMessageCaption, QStringLiteral("Please save your file before to place it in this section."));
        return false;
    }
    TProjectSectionEntry entry;
    entry.FileName = tab.FileName;
    entry.Extension = fileExt(tab.FileName);
    // Node and entry both go to the end, as in addFilesCommand. The editor tab's path is stored as
    // given.
    addEntryNode(target, entry);
    const int index = sectionIndex(target);
    editSections(target, [index, &entry](QList<TProjectSection> &sections) {
        if (index >= 0 && index < sections.size())
            sections[index].Entries.append(entry);
    });
    target->setExpanded(true);
    markModified(target);
    emit treeChanged();
    return true;
}

} // namespace velmora::core
