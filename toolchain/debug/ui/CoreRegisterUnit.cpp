/*
 * Presents a debug session's core registers as a two-column table, with the tree view that shows
 * it. Cell text is read from the session on demand, while m_shown keeps a copy of the last
 * displayed values purely for comparison. When the session emits changed, the model compares the
 * two and signals the rows whose text differs. The form picks the session once, at construction,
 * and hands it to the model.
 */
#include "toolchain/debug/ui/CoreRegisterUnit.h"

#include "core/theme/ui/ThemeStyle.h"
#include "toolchain/debug/IDEDebuggerUnit.h"

#include <QHeaderView>
#include <QLabel>
#include <QTreeView>
#include <QVBoxLayout>

namespace velmora::toolchain::ui {

namespace {

// Stands in for an empty value. The constructor, data() and sessionChanged() must all substitute
// the same text, or unchanged rows would compare as changed.
const QString ZeroValue = QStringLiteral("$00000000");

} // namespace

TCoreRegisterModel::TCoreRegisterModel(TDebugSessionModel *session, QObject *parent)
    : QAbstractTableModel(parent), m_session(session)
{
    if (m_session) {
        // Seeded with the displayed text, so an empty register later set to "$00000000" signals
        // nothing.
        for (const TCoreRegister &r : m_session->CoreRegisters())
            m_shown.append(r.Value.isEmpty() ? ZeroValue : r.Value);
        connect(m_session, &TDebugSessionModel::changed, this, &TCoreRegisterModel::sessionChanged);
    }
}

int TCoreRegisterModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_session ? 0 : int(m_session->CoreRegisters().size());
}

int TCoreRegisterModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 2; }

QVariant TCoreRegisterModel::data(const QModelIndex &index, int role) const
{
    // m_session is a QPointer and turns null when the session is destroyed, which leaves the table
    // without rows or data.
    if (!m_session || !index.isValid() || index.row() >= m_session->CoreRegisters().size())
        return {};
    const TCoreRegister &r = m_session->CoreRegisters().at(index.row());
    if (role == Qt::DisplayRole)
        return index.column() == 0 ? r.Name : (r.Value.isEmpty() ? ZeroValue : r.Value);
    return {};
}

QVariant TCoreRegisterModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return section == 0 ? QStringLiteral("Name") : QStringLiteral("Values");
    return {};
}

void TCoreRegisterModel::sessionChanged()
{
    if (!m_session)
        return;
    const QList<TCoreRegister> &regs = m_session->CoreRegisters();
    // Bounded by both lists, since m_shown keeps the length it got in the constructor.
    for (int row = 0; row < regs.size() && row < m_shown.size(); ++row) {
        const QString now = regs.at(row).Value.isEmpty() ? ZeroValue : regs.at(row).Value;
        if (now != m_shown.at(row)) {
            m_shown[row] = now;
            emit dataChanged(index(row, 1), index(row, 1), {Qt::DisplayRole});
        }
    }
}

TCoreRegisterForm::TCoreRegisterForm(QWidget *parent, TDebugSessionModel *session)
    : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("CoreRegisterForm"));
    setWindowTitle(QStringLiteral("Core Registers"));
    // With neither an argument nor a debugger, m_session stays null and the table is empty.
    if (!m_session)
        if (TIDEDebugger *debugger = IDEDebugger())
            m_session = &debugger->Model();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *header = new QLabel(QStringLiteral("Processor Registers"), this);
    header->setObjectName(QStringLiteral("CoreRegisterHeader"));
    header->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(header);
    m_model = new TCoreRegisterModel(m_session, this);
    m_view = new QTreeView(this);
    m_view->setRootIsDecorated(false);
    m_view->setUniformRowHeights(true);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setModel(m_model);
    m_view->header()->resizeSection(0, 80);
    layout->addWidget(m_view);
    core::ApplyTheme(this);
}

void TCoreRegisterForm::ResetValues()
{
    // The view follows only through the session's changed signal; no row is touched here.
    if (m_session)
        m_session->Reset();
}

} // namespace velmora::toolchain::ui
