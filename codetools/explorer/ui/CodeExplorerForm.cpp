/*
 * Shows a source outline as a tree widget and reports the line of a double-clicked entry. Refresh
 * drives it: ClearTree records which top rows are open and empties the model, the engine parses
 * the text, the rows are built, and the recorded states are put back by position. The constructor
 * ends with a Refresh without text, so the view and the model must exist by then.
 */
#include "codetools/explorer/ui/CodeExplorerForm.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

// Stands outside the namespace because Q_INIT_RESOURCE declares a global function, which would not
// resolve from within one.
static void initCodeToolsResources()
{
    Q_INIT_RESOURCE(codetools);
}

namespace velmora::codetools::ui {

namespace {

// QPointer turns null when the widget is destroyed, so CodeExplorerForm() does not return a
// dangling pointer.
QPointer<TCodeExplorerForm> g_form;
const int LineRole = Qt::UserRole + 1;

void addEntries(QStandardItem *parent, const QList<TExplorerEntry> &entries)
{
    for (const TExplorerEntry &e : entries) {
        auto *item = new QStandardItem(TCodeExplorerForm::Picture(e.Picture), e.Text);
        item->setEditable(false);
        item->setData(e.Line, LineRole);
        addEntries(item, e.Children);
        parent->appendRow(item);
    }
}

} // namespace

TCodeExplorerForm *CodeExplorerForm()
{
    return g_form.data();
}

QIcon TCodeExplorerForm::Picture(int index)
{
    static const QList<QIcon> pictures = [] {
        QList<QIcon> icons;
        for (const char *name : {"explorer-routine", "explorer-var", "explorer-const", "explorer-unit",
                                 "explorer-local"})
            icons << QIcon(QStringLiteral(":/velmora/icons/%1.svg").arg(QLatin1String(name)));
        return icons;
    }();
    // An index outside the list yields an empty QIcon instead of an assertion.
    return pictures.value(index);
}

TCodeExplorerForm::TCodeExplorerForm(QWidget *parent) : QWidget(parent)
{
    // The pictures live in this library's resources.
    static const bool pictures = [] {
        initCodeToolsResources();
        return true;
    }();
    Q_UNUSED(pictures);
    setObjectName(QStringLiteral("CodeExplorerForm"));
    setWindowTitle(QStringLiteral("Code Explorer"));
    m_model = new QStandardItemModel(this);
    m_view = new QTreeView(this);
    m_view->setObjectName(QStringLiteral("ExplorerView"));
    m_view->setModel(m_model);
    m_view->setHeaderHidden(true);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setUniformRowHeights(true);
    m_view->setIconSize(QSize(16, 16));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    connect(m_view, &QTreeView::doubleClicked, this, &TCodeExplorerForm::onDoubleClicked);
    g_form = this;
    Refresh(std::nullopt);
}

TCodeExplorerForm::~TCodeExplorerForm() = default;

void TCodeExplorerForm::SaveExpandedStates()
{
    ExpandedStates.clear();
    for (int i = 0; i < m_model->rowCount(); ++i)
        ExpandedStates << (m_view->isExpanded(m_model->index(i, 0)) ? QStringLiteral("1") : QStringLiteral("0"));
}

void TCodeExplorerForm::ClearTree()
{
    // An already empty tree must not overwrite the states: a ClearTree followed by Refresh clears
    // twice and still restores them.
    if (m_model->rowCount() > 0)
        SaveExpandedStates();
    m_model->clear();
}

void TCodeExplorerForm::Refresh(const std::optional<QString> &text)
{
    // One repaint per rebuild, also when the parse throws.
    m_view->setUpdatesEnabled(false);
    struct Resume {
        QTreeView *view;
        ~Resume() { view->setUpdatesEnabled(true); }
    } resume{m_view};

    ClearTree();
    // A throwing Build leaves the tree empty, but ExpandedStates is already filled for the next
    // Refresh.
    const TCodeOutline outline =
        CodeExplorerEngine()->Build(text ? *text : QString(), ProjectSymbols());
    for (const TExplorerEntry &category : outline.Categories) {
        auto *item = new QStandardItem(Picture(category.Picture), category.Text);
        item->setEditable(false);
        addEntries(item, category.Children);
        m_model->appendRow(item);
    }
    // With no states yet, as on the first run, the loop does nothing and the rows stay collapsed.
    for (int i = 0; i < m_model->rowCount() && i < ExpandedStates.size(); ++i)
        m_view->setExpanded(m_model->index(i, 0), ExpandedStates.at(i) == QLatin1String("1"));
}

void TCodeExplorerForm::onDoubleClicked(const QModelIndex &index)
{
    const int line = index.data(LineRole).toInt();
    // Categories have no parent and carry no LineRole value, which reads as 0.
    if (index.parent().isValid() && line > 0)
        emit GotoLineRequested(line);
}

} // namespace velmora::codetools::ui
