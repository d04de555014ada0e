/*
 * Shows the store's breakpoints as a table with a tool bar and turns the user's clicks into
 * changes of the store. The model holds no rows of its own but reads the store by row number, so a
 * change of the list has to be followed by a model reset, which the store's listChanged signal
 * triggers through rebuildRows. Changes to an existing breakpoint are handed to the debugger when
 * there is one, while additions and deletions go straight to the store. A click on a check box
 * only makes the model emit checkToggled; the window then does the work. Both dialogs are run
 * here, and their fields are applied after Ok.
 */
#include "toolchain/breakpoints/ui/BreakpointViewerUnit.h"

#include "core/data/TovalekUtils.h"
#include "core/theme/ui/ThemeStyle.h"
#include "platform/CheckedRead.h"
#include "platform/ui/ActionUpdater.h"
#include "toolchain/debug/IDEDebuggerUnit.h"
#include "toolchain/debug/ui/DebugEditors.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace velmora::toolchain::ui {

namespace {

// The pictures: a red disc (active), a red ring (no code), a grey disc
// (disabled); on the tool bar the disc with a sign.
QPixmap disc(const QColor &fill, const QColor &ring, const QString &sign = QString())
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ring, 1.5));
    p.setBrush(fill);
    // The pen is centred on the outline, so the 11 pixel circle reaches from 1.75 to 14.25 and its
    // ring is not cut off by the 16 pixel picture.
    p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    if (!sign.isEmpty()) {
        p.setPen(QPen(Qt::white, 2));
        // A plus is the bar of the minus with an upright stroke added below.
        if (sign == QLatin1String("+") || sign == QLatin1String("-"))
            p.drawLine(QPointF(5, 8), QPointF(11, 8));
        if (sign == QLatin1String("+"))
            p.drawLine(QPointF(8, 5), QPointF(8, 11));
        if (sign == QLatin1String("x")) {
            p.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
            p.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
        }
        if (sign == QLatin1String("?")) {
            p.setPen(Qt::white);
            QFont f = p.font();
            f.setPixelSize(9);
            f.setBold(true);
            p.setFont(f);
            p.drawText(QRectF(2, 2, 12, 12), Qt::AlignCenter, QStringLiteral("i"));
        }
    }
    return pixmap;
}

// The result is 0 for a file that cannot be read as well as for an empty one. The dialog then
// refuses any line, saying that the file has none.
int lineCountOnDisk(const QString &fileName)
{
    QByteArray bytes;
    if (!platform::readRegularFile(fileName, platform::SourceFileRead, bytes).isEmpty() || bytes.isEmpty())
        return 0;
    // Line ends are the same bytes in every encoding the editor reads.
    return int(core::SplitLines(QString::fromLatin1(bytes)).size());
}

// An exception counts as "no code", so that one bad file does not stop EnableAll before the
// remaining breakpoints.
bool codeLineOnDisk(const TBreakPoint &bp)
{
    try {
        return IsCodeLine(bp.Line, QString(), bp.FileName);
    } catch (...) {
        return false;
    }
}

} // namespace

// --- The list model ---------------------------------------------------------

TBreakpointListModel::TBreakpointListModel(TBreakpointStore *store, QObject *parent)
    : QAbstractTableModel(parent), m_store(store)
{
}

// The one place where a row becomes a breakpoint. It gives null for a row outside the list, after
// Clear and once the store is gone, so callers need only test the pointer. An invalid index has
// row -1 and ends here too.
TBreakPoint *TBreakpointListModel::breakpointAt(int row) const
{
    if (!m_store || !m_shown || row < 0 || row >= m_store->Count())
        return nullptr;
    return m_store->Breakpoints().at(row);
}

// A full reset, because the row count jumps between 0 and the store's count.
void TBreakpointListModel::setShown(bool shown)
{
    beginResetModel();
    m_shown = shown;
    endResetModel();
}

// Also switches the rows on again after Clear, so the next change of the store's list brings a
// cleared window back.
void TBreakpointListModel::rebuild()
{
    beginResetModel();
    m_shown = true;
    endResetModel();
}

// A valid parent has no children: the tree view shows a flat list.
int TBreakpointListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_store || !m_shown ? 0 : m_store->Count();
}

// The cases in data() and the captions in headerData() are laid out for the same five columns and
// have to change together with this number.
int TBreakpointListModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 5; }

// Break and log message together give "Break; Generate Event message"; no flag gives an empty
// text.
QString TBreakpointListModel::actionText(quint8 actions)
{
    QStringList parts;
    if (actions & TBreakPoint::baBreak)
        parts << QStringLiteral("Break");
    if (actions & TBreakPoint::baEvaluate)
        parts << QStringLiteral("Expression evaluation");
    if (actions & TBreakPoint::baLogMessage)
        parts << QStringLiteral("Generate Event message");
    return parts.join(QLatin1String("; "));
}

QIcon TBreakpointListModel::statePicture(int state)
{
    // Built once, on the first call, and shared afterwards. The order has to follow the state
    // values, which serve as the index; a value outside 0 to 2 is moved to the nearest end.
    static const QIcon pictures[3] = {
        QIcon(disc(QColor(0xE0, 0x20, 0x20), QColor(0x90, 0x10, 0x10))),
        QIcon(disc(Qt::white, QColor(0xE0, 0x20, 0x20))),
        QIcon(disc(QColor(0xB0, 0xB0, 0xB0), QColor(0x70, 0x70, 0x70))),
    };
    return pictures[qBound(0, state, 2)];
}

QVariant TBreakpointListModel::data(const QModelIndex &index, int role) const
{
    const TBreakPoint *bp = breakpointAt(index.row());
    if (!bp)
        return {};
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case 0: return QFileInfo(bp->FileName).fileName();
        case 1: return QString::number(bp->Line);
        case 2: return bp->Condition;
        case 3: return actionText(bp->Actions);
        case 4: return QString::number(bp->HitCount);
        }
    }
    // A breakpoint on a line without code still shows a checked box; its picture is what tells it
    // from an active one.
    if (index.column() == 0 && role == Qt::CheckStateRole)
        return bp->State == TBreakPoint::bsDisabled ? Qt::Unchecked : Qt::Checked;
    if (index.column() == 0 && role == Qt::DecorationRole)
        return statePicture(bp->State);
    return {};
}

bool TBreakpointListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    TBreakPoint *bp = breakpointAt(index.row());
    if (!bp || index.column() != 0 || role != Qt::CheckStateRole)
        return false;
    // The model changes nothing itself. The window's handler ends in a model reset, so dataChanged
    // is not emitted here, and the index must not be used after this signal.
    emit checkToggled(bp, value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags TBreakpointListModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant TBreakpointListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const char *const captions[] = {"Unit", "Line", "Condition", "Action", "Hit Count"};
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 5)
        return QString::fromLatin1(captions[section]);
    return {};
}

// --- The window -------------------------------------------------------------

TBreakpointViewerForm::TBreakpointViewerForm(QWidget *parent, TBreakpointStore *store, TIDEDebugger *debugger)
    : QWidget(parent), m_store(store ? store : BreakpointStore()), m_debugger(debugger ? debugger : IDEDebugger())
{
    setObjectName(QStringLiteral("BreakpointViewerForm"));
    setWindowTitle(QStringLiteral("Breakpoint List"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_toolBar = new QToolBar(this);
    m_toolBar->setIconSize(QSize(16, 16));
    auto action = [this](const QPixmap &picture, const char *hint) {
        QAction *a = m_toolBar->addAction(QIcon(picture), QString::fromLatin1(hint));
        a->setToolTip(QString::fromLatin1(hint));
        // Actions start disabled and are switched on by the updater's rules.
        a->setEnabled(false);
        return a;
    };
    const QColor red(0xE0, 0x20, 0x20), dark(0x90, 0x10, 0x10), grey(0xB0, 0xB0, 0xB0);
    m_add = action(disc(red, dark, QStringLiteral("+")), "Add a new Breakpoint");
    m_remove = action(disc(red, dark, QStringLiteral("-")), "Remove Breakpoint");
    m_properties = action(disc(red, dark, QStringLiteral("?")), "Breakpoint properties...");
    m_toolBar->addSeparator();
    m_enableAll = action(disc(red, dark), "Enable all breakpoints");
    m_deleteAll = action(disc(red, dark, QStringLiteral("x")), "Delete all breakpoints");
    m_disableAll = action(disc(grey, QColor(0x70, 0x70, 0x70)), "Disable all breakpoints");
    core::AssignToolBarCustomDraw(m_toolBar);
    layout->addWidget(m_toolBar);

    m_model = new TBreakpointListModel(m_store, this);
    m_view = new QTreeView(this);
    m_view->setRootIsDecorated(false);
    m_view->setUniformRowHeights(true);
    // This stops text editing only; a click on a check box still reaches setData through the item
    // delegate.
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setModel(m_model);
    // The number columns and the actions as wide as their headings or
    // texts (a row's actions are never cut: the list scrolls sideways), the
    // hit count taking what is left: every heading shows in a dock of the
    // right panel's default width.
    QHeaderView *header = m_view->header();
    header->resizeSection(0, 110);
    header->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    header->resizeSection(2, 90);
    header->setSectionResizeMode(3, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(4, QHeaderView::ResizeToContents);
    header->setStretchLastSection(true);
    layout->addWidget(m_view);

    connect(m_add, &QAction::triggered, this, &TBreakpointViewerForm::addTriggered);
    connect(m_remove, &QAction::triggered, this, &TBreakpointViewerForm::RemoveSelected);
    connect(m_properties, &QAction::triggered, this, &TBreakpointViewerForm::propertiesTriggered);
    connect(m_enableAll, &QAction::triggered, this, &TBreakpointViewerForm::EnableAll);
    connect(m_deleteAll, &QAction::triggered, this, &TBreakpointViewerForm::DeleteAll);
    connect(m_disableAll, &QAction::triggered, this, &TBreakpointViewerForm::DisableAll);
    connect(m_model, &TBreakpointListModel::checkToggled, this, &TBreakpointViewerForm::checkToggled);
    connect(m_view, &QTreeView::doubleClicked, this,
            [this](const QModelIndex &index) { ShowBreakpointSource(index.row()); });
    // Has to come after setModel, which gives the view a new selection model; a connection to an
    // earlier one would no longer fire.
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TBreakpointViewerForm::updateActions);
    if (m_store) {
        // A store change rebuilds the rows at once; scrolling and the
        // actions follow once, after a run of changes (Delete all).
        connect(m_store, &TBreakpointStore::listChanged, this, [this] {
            // Not postponed like the rest: the model reads the store live, so until the reset the
            // view would hold row numbers the store may no longer have.
            rebuildRows();
            if (m_refreshPending)
                return;
            m_refreshPending = true;
            // Runs when control is back in the event loop. If ten breakpoints go in one loop, the
            // rows are rebuilt for each signal, but this part is queued once while
            // m_refreshPending is set. With this window as context, the call is dropped if the
            // window is destroyed first.
            QTimer::singleShot(0, this, [this] {
                m_refreshPending = false;
                if (const int rows = m_model->rowCount())
                    m_view->scrollTo(m_model->index(rows - 1, 0));
                updateActions();
            });
        });
    }
    const auto project = [] {
        const IDebugEditors *editors = DebugEditors();
        return editors && editors->projectOpen();
    };
    // The rules outlive this constructor, so project is captured by copy and not by reference.
    const auto rows = [this, project] { return project() && m_model->rowCount() > 0; };
    const auto selected = [this, project] { return project() && selectedBreakpoint(); };
    m_updater = new platform::ui::TActionUpdater(this);
    // project() is true only when DebugEditors() is not null, so the second half may dereference
    // it; keep this order.
    m_updater->setEnabledRule(m_add, [project] { return project() && !DebugEditors()->activeSourceFile().isEmpty(); });
    m_updater->setEnabledRule(m_remove, selected);
    m_updater->setEnabledRule(m_properties, selected);
    m_updater->setEnabledRule(m_enableAll, rows);
    m_updater->setEnabledRule(m_deleteAll, rows);
    m_updater->setEnabledRule(m_disableAll, rows);
    core::ApplyTheme(this);
    // Only possible now that m_updater exists; it replaces the disabled start state with what the
    // rules say.
    updateActions();
}

// Runs the change; while a session runs the driver then sends `what` for
// the breakpoint (nothing while gdb has not numbered it).
void TBreakpointViewerForm::change(TBreakPoint *bp, const std::function<void()> &edit, TIDEDebugger::TBreakpointSend what)
{
    // Without a debugger the edit still reaches the store; only the sending to gdb falls away.
    if (m_debugger)
        m_debugger->ChangeBreakpoint(bp, edit, what);
    else
        edit();
}

// The view allows a single selected row, so the first is the only one. After Clear the result is
// null, as breakpointAt hides the rows.
TBreakPoint *TBreakpointViewerForm::selectedBreakpoint() const
{
    const QModelIndexList rows = m_view->selectionModel()->selectedRows();
    return rows.isEmpty() ? nullptr : m_model->breakpointAt(rows.first().row());
}

void TBreakpointViewerForm::updateActions()
{
    m_updater->updateNow();
}

void TBreakpointViewerForm::Refresh()
{
    // Delivers the queued events of all objects, so other handlers can run inside this call. A
    // breakpoint pointer taken before Refresh has to be checked again before it is used after it.
    QCoreApplication::sendPostedEvents();
    rebuildRows();
    // The newest rows are at the end of the list, so the last one is brought into view; an empty
    // list is left alone.
    if (const int rows = m_model->rowCount())
        m_view->scrollTo(m_model->index(rows - 1, 0));
    updateActions();
}

// The rows again, the selected breakpoint still selected.
void TBreakpointViewerForm::rebuildRows()
{
    // Has to be read before rebuild(), as the model reset clears the view's selection.
    TBreakPoint *selected = selectedBreakpoint();
    m_model->rebuild();
    if (selected && m_store) {
        const int row = int(m_store->Breakpoints().indexOf(selected));
        if (row >= 0)
            m_view->setCurrentIndex(m_model->index(row, 0));
    }
}

// Empties the window only; the store keeps its breakpoints.
void TBreakpointViewerForm::Clear()
{
    m_model->setShown(false);
    updateActions();
}

// Redraws the source editor showing the breakpoint's file, not this window. The name hides
// QWidget::repaint inside this class.
void TBreakpointViewerForm::repaint(const TBreakPoint *bp)
{
    if (IDebugEditors *editors = DebugEditors())
        editors->repaintSource(bp->FileName);
}

void TBreakpointViewerForm::AddBreakpoint(const QString &fullFileName, const TBreakpointFields &fields)
{
    if (!m_store)
        return;
    IDebugEditors *editors = DebugEditors();
    const QString text = editors ? editors->activeSourceText() : QString();
    bool hasCode = false;
    // A failed test does not prevent the breakpoint: it is added all the same, marked as having no
    // code.
    try {
        hasCode = IsCodeLine(fields.Line, text, fullFileName);
    } catch (...) {
        hasCode = false;
    }
    // While a session runs the store's signal already sends the break;
    // gdb's answer applies the condition and state set below.
    TBreakPoint *bp = m_store->AddBreakpoint(fields.Line, hasCode, fullFileName);
    bp->Condition = fields.Condition;
    bp->HitCount = fields.HitCount;
    bp->Actions = fields.Actions();
    bp->LogMessage = fields.LogText;
    // The store added the breakpoint knowing only its line, file and code flag; the four values
    // set since then are announced here.
    m_store->NotifyChanged(bp);
    repaint(bp);
    Refresh();
}

void TBreakpointViewerForm::EditBreakpoint(TBreakPoint *bp, const TBreakpointFields &fields)
{
    // Tested again although the dialog's handler has done so, because this method is public and
    // can be called with a pointer the store no longer holds.
    if (!m_store || !m_store->Contains(bp))
        return;
    // cond N [CONDITION], enable N or disable N, ignore N COUNT, and the
    // log message when it changed.
    ApplyBreakpointFields(m_debugger, m_store, bp, fields);
    Refresh();
}

// Checking the box gives bsActive and clearing it gives bsDisabled. The source line is not
// examined here, in contrast to EnableAll.
void TBreakpointViewerForm::checkToggled(TBreakPoint *bp, bool checked)
{
    if (!m_store || !m_store->Contains(bp))
        return;
    change(
        bp, [&] { m_store->SetState(bp, checked ? TBreakPoint::bsActive : TBreakPoint::bsDisabled); },
        TIDEDebugger::TBreakpointSend::CondAndEnabling);
    repaint(bp);
    Refresh();
}

void TBreakpointViewerForm::RemoveSelected()
{
    // No test of m_store is needed: the model works on the same store and yields no breakpoint
    // without it.
    if (TBreakPoint *bp = selectedBreakpoint())
        m_store->DeleteBreakpoint(bp);
    Refresh();
}

void TBreakpointViewerForm::DeleteAll()
{
    if (!m_store)
        return;
    // From the end, so that a deletion does not shift the entries still to come. Going up with
    // three entries, deleting index 0 would move the second one to 0 and the loop would pass it
    // by.
    for (int i = m_store->Count() - 1; i >= 0; --i)
        m_store->DeleteBreakpoint(m_store->Breakpoints().at(i));
    Refresh();
}

void TBreakpointViewerForm::EnableAll()
{
    if (!m_store)
        return;
    // A copy of the pointers, so the walk does not depend on what the store's signals set off
    // meanwhile.
    const QList<TBreakPoint *> all = m_store->Breakpoints();
    for (qsizetype i = all.size() - 1; i >= 0; --i) {
        TBreakPoint *bp = all.at(i);
        // Disabled in gdb when its break action is off or its line holds no code.
        change(
            bp, [&] { m_store->SetState(bp, codeLineOnDisk(*bp) ? TBreakPoint::bsActive : TBreakPoint::bsNoCode); },
            TIDEDebugger::TBreakpointSend::Enabling);
        repaint(bp);
    }
    Refresh();
}

void TBreakpointViewerForm::DisableAll()
{
    if (!m_store)
        return;
    for (TBreakPoint *bp : m_store->Breakpoints()) {
        // The source is not read here, as the new state is the same whether or not the line holds
        // code.
        change(bp, [&] { m_store->SetState(bp, TBreakPoint::bsDisabled); }, TIDEDebugger::TBreakpointSend::Enabling);
        repaint(bp);
    }
    Refresh();
}

void TBreakpointViewerForm::ShowBreakpointSource(int row)
{
    const TBreakPoint *bp = m_model->breakpointAt(row);
    if (!bp)
        return;
    if (IDebugEditors *editors = DebugEditors())
        editors->showSourceTopLine(bp->FileName, bp->Line - 5);
}

void TBreakpointViewerForm::addTriggered()
{
    IDebugEditors *editors = DebugEditors();
    const QString file = editors ? editors->activeSourceFile() : QString();
    // The rule for the action is evaluated at idle time, so the active file is asked for again
    // here.
    if (file.isEmpty())
        return;
    TBreakpointPropertiesForm dialog(this);
    // The file name is taken once, before the dialog, so the line is checked and the breakpoint
    // added for the same file.
    dialog.PrepareAdd(file, lineCountOnDisk(file), m_store);
    // AddBreakpoint refreshes the window itself; the other branch does it after Cancel.
    if (dialog.exec() == QDialog::Accepted)
        AddBreakpoint(file, dialog.Fields());
    else
        Refresh();
}

void TBreakpointViewerForm::propertiesTriggered()
{
    TBreakPoint *bp = selectedBreakpoint();
    if (!bp)
        return;
    TBreakpointPropertiesForm dialog(this);
    dialog.PrepareEdit(*bp);
    // exec() runs its own event loop, in which the breakpoint or the store itself may disappear.
    // The dialog works on copied values, so only this pointer has to be checked before it is used.
    if (dialog.exec() == QDialog::Accepted && m_store && m_store->Contains(bp))
        EditBreakpoint(bp, dialog.Fields());
    else
        Refresh();
}

} // namespace velmora::toolchain::ui
