/*
 * Shows the debug tool bar, a combo box to pick what to watch, and a table of the session model's
 * watches. Registers and globals are first turned into name=value lines; the combo box lists the
 * names, and AddWatch looks the chosen one up again to get its address. The table keeps a copy of
 * the cells it last announced and compares it with the session on each change. Edits and deletions
 * go to the session model and, when there is one, to the debugger. Both are held by guarded
 * pointers that are tested before use, so the window also works without a debugger.
 */
#include "toolchain/debug/ui/DebugWindowUnit.h"

#include "core/base/Prompter.h"
#include "core/theme/ui/ThemeStyle.h"
#include "platform/ui/ActionUpdater.h"
#include "toolchain/devices/DeviceDefinitionUtils.h"
#include "toolchain/debug/IDEDebuggerUnit.h"
#include "toolchain/debug/ui/DebugEditors.h"
#include "toolchain/debug/ui/DebugValueEditorUnit.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QRegularExpression>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <exception>

namespace velmora::toolchain::ui {

namespace {

// The first window built. A second one made while it lives does not replace it, and only the
// registered window's destructor sets this back to null.
TDebugWindowForm *g_form = nullptr;

// Display text only: AddWatch stores "0" as the address of a local, and cellText shows that as
// this text.
const QString Unknown = QStringLiteral("<unknown>");

// One to eight digits after a lower-case "0x": "0x4000C000" passes, while "0x", "0X10" and nine
// digits fail. AddWatch demands it of register and global addresses before it stores them.
bool isHexAddress(const QString &address)
{
    static const QRegularExpression hex(QStringLiteral("^0x[0-9A-Fa-f]{1,8}$"));
    return hex.match(address).hasMatch();
}

// The address of `name` in a name=value list ('' when absent).
QString valueOf(const QStringList &list, const QString &name)
{
    // The name must match exactly, case included, and the first matching line wins. The second
    // call keeps everything after the first "=".
    for (const QString &line : list)
        if (line.section(QLatin1Char('='), 0, 0) == name)
            return line.section(QLatin1Char('='), 1);
    return {};
}

QIcon icon(const char *name) { return QIcon(QStringLiteral(":/velmora/icons/%1.svg").arg(QLatin1String(name))); }

} // namespace

QStringList GlobalVariableList(const QStringList &variables)
{
    // The row must end in "=". In "0x2000001c  U_$P$BLINK_$$_COUNTER=" the groups capture
    // 0x2000001c and COUNTER, which becomes "COUNTER=0x2000001C".
    static const QRegularExpression symbol(
        QStringLiteral("^(0x[0-9A-Fa-f]+)\\s+U_\\$\\S*?_\\$\\$_([A-Za-z_][A-Za-z0-9_]*)=$"));
    QStringList out;
    QStringList names;
    for (const QString &line : variables) {
        const QRegularExpressionMatch m = symbol.match(line.trimmed());
        // Two units may have a variable of the same name. The first row wins, because valueOf
        // later finds a variable by its name alone.
        if (!m.hasMatch() || names.contains(m.captured(2)))
            continue;
        // The "0x" is cut off before upper-casing and put back in lower case, as isHexAddress
        // refuses "0X".
        names << m.captured(2);
        // Upper-case digits, as the register list's addresses have.
        out << m.captured(2) + QStringLiteral("=0x") + m.captured(1).mid(2).toUpper();
    }
    return out;
}

QStringList RegisterList(const QString &device)
{
    QStringList out;
    // An empty device, as when no editors are registered, gives an empty list without a log line;
    // an unknown one is logged.
    if (device.isEmpty() || FindDeviceDefinitionFile(device).isEmpty()) {
        if (!device.isEmpty())
            qWarning("Debug Window: no device definition for %s", qUtf8Printable(device));
        return out;
    }
    // Exceptions from loading or reading the definition stop here, so callers only ever see an
    // empty list.
    try {
        const TDeviceDefinition def = LoadDeviceDefinition(device);
        for (const TRegisterDeclaration &r :
             ReadRegisterDeclarations(def.RegisterDefinition, device, TDeviceNameMatch::AsStored)) {
            // A stored "$4000C000" becomes "0x4000C000"; the digits keep their case.
            QString address = r.Address;
            address.remove(QLatin1Char('$'));
            // A declaration without a name or with a malformed address is skipped, and the others
            // are kept.
            if (r.Name.isEmpty() || !isHexAddress(QStringLiteral("0x") + address))
                continue;
            out << r.Name + QStringLiteral("=0x") + address;
        }
    } catch (const std::exception &e) {
        qWarning("Debug Window: no registers for %s: %s", qUtf8Printable(device), e.what());
        out.clear();
    }
    return out;
}

// ASCII letters, digits and underscores, not starting with a digit. Empty text, "P.X" and "A[1]"
// are refused, so a record field or an array element cannot be watched by such a name.
bool IsWatchName(const QString &name)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return identifier.match(name).hasMatch();
}

// --- Watch list -------------------------------------------------------------

TWatchListModel::TWatchListModel(TDebugSessionModel *session, QObject *parent)
    : QAbstractTableModel(parent), m_session(session)
{
    // Without a session the table stays empty.
    if (m_session)
        connect(m_session, &TDebugSessionModel::changed, this, &TWatchListModel::sessionChanged);
    // Watches already in the session send no signal, so they are read once here.
    reload();
}

// The single place where a watch becomes text; the table, the change comparison and AddWatch's
// duplicate test all use it. Values not yet read show as "$00000000" and "0".
QString TWatchListModel::cellText(const TWatch &w, int column)
{
    switch (column) {
    case 0: return w.Name;
    // Only a local can lack an address, stored as empty or "0"; other kinds show theirs as it is.
    case 1: return w.Kind == TWatchKind::LocalVariable && (w.Address.isEmpty() || w.Address == QLatin1String("0"))
                       ? Unknown : w.Address;
    case 2: return w.HexValue.isEmpty() ? QStringLiteral("$00000000") : w.HexValue;
    case 3: return w.DecValue.isEmpty() ? QStringLiteral("0") : w.DecValue;
    }
    return {};
}

// A full reset also drops the view's selection, so sessionChanged avoids it while the number of
// rows stays the same.
void TWatchListModel::reload()
{
    beginResetModel();
    m_shown.clear();
    if (m_session)
        for (const TWatch &w : m_session->Watches())
            m_shown.append({cellText(w, 0), cellText(w, 1), cellText(w, 2), cellText(w, 3)});
    endResetModel();
}

void TWatchListModel::sessionChanged()
{
    if (!m_session)
        return;
    const QList<TWatch> &watches = m_session->Watches();
    // A different count means rows came or went, and the copy can no longer be compared row by
    // row.
    if (watches.size() != m_shown.size()) {
        reload();
        return;
    }
    for (int row = 0; row < watches.size(); ++row) {
        QStringList now;
        for (int c = 0; c < 4; ++c)
            now << cellText(watches.at(row), c);
        // If one watch of three goes from 5 to 6, only its row is announced, and the selection
        // stays where it was.
        if (now != m_shown.at(row)) {
            m_shown[row] = now;
            emit dataChanged(index(row, 0), index(row, 3), {Qt::DisplayRole});
        }
    }
}

int TWatchListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_shown.size()); }
int TWatchListModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 4; }

QVariant TWatchListModel::data(const QModelIndex &index, int role) const
{
    // Cells come from the copy and not from the session, so the view never sees a change before it
    // is announced.
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_shown.size())
        return {};
    return m_shown.at(index.row()).at(index.column());
}

QVariant TWatchListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const char *const captions[] = {"Name", "Address", "Hex Value", "Dec Value"};
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 4)
        return QString::fromLatin1(captions[section]);
    return {};
}

// --- The window -------------------------------------------------------------

TDebugWindowForm::TDebugWindowForm(QWidget *parent, TIDEDebugger *debugger)
    : QWidget(parent), m_debugger(debugger ? debugger : IDEDebugger())
{
    setObjectName(QStringLiteral("DebugWindowForm"));
    setWindowTitle(QStringLiteral("Debug Window"));
    // The session belongs to the debugger; without a debugger it stays null, and the methods that
    // use it test for that.
    if (m_debugger)
        m_session = &m_debugger->Model();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    m_toolBar = new QToolBar(this);
    m_toolBar->setIconSize(QSize(16, 16));
    // Each action starts disabled; the rules given to the updater below decide when it becomes
    // available.
    auto action = [this](const char *iconName, const char *hint) {
        QAction *a = m_toolBar->addAction(icon(iconName), QString::fromLatin1(hint));
        a->setToolTip(QString::fromLatin1(hint));
        a->setEnabled(false);
        return a;
    };
    m_simulate = action("simulator", "Start a simulation");
    m_hardware = action("hard-debug", "Start hardware debug session");
    m_toolBar->addSeparator();
    m_stop = action("stop", "Stop the debugger");
    m_step = action("step-into", "Step by Step");
    m_stepi = action("step-instruction", "Step Into (by machine instruction)");
    m_next = action("step", "Go to the next line");
    m_continue = action("continue", "Continue");
    core::AssignToolBarCustomDraw(m_toolBar);
    layout->addWidget(m_toolBar);

    // The tabs must be added in the order of the Tab enum, since indexes are compared with it and
    // AddWatch casts them to a watch kind.
    m_tabs = new QTabBar(this);
    m_tabs->addTab(QStringLiteral(" Registers "));
    m_tabs->addTab(QStringLiteral(" Global vars "));
    m_tabs->addTab(QStringLiteral(" Local vars "));
    // The tab signal is connected further down, so this loads nothing: the combo box stays empty
    // until LoadRegisterList or a tab change fills it.
    m_tabs->setCurrentIndex(RegistersTab);
    m_tabs->setExpanding(false);
    layout->addWidget(m_tabs);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(2, 0, 2, 0);
    m_combo = new QComboBox(this);
    m_combo->setEditable(false);
    m_combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_addButton = new QToolButton(this);
    m_addButton->setText(QStringLiteral("+"));
    m_addButton->setToolTip(QStringLiteral("Add"));
    row->addWidget(m_combo);
    row->addWidget(m_addButton);
    layout->addLayout(row);

    m_model = new TWatchListModel(m_session, this);
    m_view = new QTreeView(this);
    m_view->setRootIsDecorated(false);
    m_view->setUniformRowHeights(true);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    m_view->setModel(m_model);
    m_view->header()->resizeSection(0, 100);
    m_view->header()->resizeSection(1, 90);
    m_view->header()->resizeSection(2, 85);
    layout->addWidget(m_view);
    // The names as wide as the longest one ("SYSCON_WDTOSCCTRL"), never
    // narrower than at the start; the list scrolls sideways.
    const auto fitNames = [this] {
        m_view->resizeColumnToContents(0);
        if (m_view->header()->sectionSize(0) < 100)
            m_view->header()->resizeSection(0, 100);
    };
    connect(m_model, &QAbstractItemModel::modelReset, this, fitNames);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, fitNames);
    connect(m_model, &QAbstractItemModel::dataChanged, this, fitNames);
    // The watches the session held before the window was made.
    fitNames();

    m_menu = new QMenu(this);
    m_modify = m_menu->addAction(QStringLiteral("Modify Value"));
    m_delete = m_menu->addAction(QStringLiteral("Delete"));

    connect(m_tabs, &QTabBar::currentChanged, this, &TDebugWindowForm::tabChanged);
    connect(m_addButton, &QToolButton::clicked, this, &TDebugWindowForm::AddWatch);
    connect(m_view, &QWidget::customContextMenuRequested, this, &TDebugWindowForm::showMenu);
    connect(m_modify, &QAction::triggered, this, &TDebugWindowForm::modifyTriggered);
    connect(m_delete, &QAction::triggered, this, [this] { DeleteWatch(selectedRow()); });
    // The editors are looked up at the click and not stored, as they may be null or registered
    // later than this window.
    connect(m_simulate, &QAction::triggered, this, [] {
        if (IDebugEditors *editors = DebugEditors())
            editors->startSimulatorSession();
    });
    connect(m_hardware, &QAction::triggered, this, [] {
        if (IDebugEditors *editors = DebugEditors())
            editors->startHardwareSession();
    });
    connect(m_stop, &QAction::triggered, this, &TDebugWindowForm::stopTriggered);
    connect(m_step, &QAction::triggered, this, [this] { send(QStringLiteral("step")); });
    connect(m_stepi, &QAction::triggered, this, [this] { send(QStringLiteral("stepi")); });
    connect(m_next, &QAction::triggered, this, [this] { send(QStringLiteral("next")); });
    connect(m_continue, &QAction::triggered, this, [this] { send(QStringLiteral("continue")); });
    // The start commands follow the project too, which opens and closes
    // without telling this window (made before it at start).
    const auto project = [] {
        const IDebugEditors *editors = DebugEditors();
        return editors && editors->projectOpen();
    };
    const auto running = [this] { return m_debugger && m_debugger->Running(); };
    m_updater = new platform::ui::TActionUpdater(this);
    // Simulating needs an open project and no running session; the hardware command also needs a
    // selected debugger.
    m_updater->setEnabledRule(m_simulate, [project, running] { return project() && !running(); });
    m_updater->setEnabledRule(m_hardware, [this, project, running] {
        return project() && !running() && m_debugger && m_debugger->SelectedDebugger();
    });
    // These five need a running session, so they and the two start commands are never enabled
    // together.
    for (QAction *a : {m_stop, m_step, m_stepi, m_next, m_continue})
        m_updater->setEnabledRule(a, [project, running] { return project() && running(); });
    // A session starting or ending updates the buttons at once.
    if (m_debugger)
        connect(m_debugger, &TIDEDebugger::sessionStateChanged, this, &TDebugWindowForm::updateActions);
    core::ApplyTheme(this);
    updateActions();
    if (!g_form)
        g_form = this;
}

TDebugWindowForm::~TDebugWindowForm()
{
    if (g_form == this)
        g_form = nullptr;
}

TDebugWindowForm *DebugWindowForm() { return g_form; }

QList<QAction *> TDebugWindowForm::actions7() const
{
    return {m_simulate, m_hardware, m_stop, m_step, m_stepi, m_next, m_continue};
}

void TDebugWindowForm::updateActions()
{
    m_updater->updateNow();
}

// Worked out anew from the session on each call, unlike the register lines, which are kept in
// m_registers.
QStringList TDebugWindowForm::GlobalVariableLines() const
{
    return m_session ? GlobalVariableList(m_session->Variables()) : QStringList();
}

void TDebugWindowForm::send(const QString &command)
{
    if (m_debugger)
        m_debugger->SendCommand(command);
}

// Gives -1 when nothing is selected; DeleteWatch and ModifyWatch refuse that row.
int TDebugWindowForm::selectedRow() const
{
    const QModelIndexList rows = m_view->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TDebugWindowForm::LoadRegisterList()
{
    m_combo->clear();
    m_registers.clear();
    // The tab's signals are blocked because tabChanged would call this method again.
    if (m_tabs->currentIndex() != RegistersTab) {
        const QSignalBlocker block(m_tabs);
        m_tabs->setCurrentIndex(RegistersTab);
    }
    m_combo->setEditable(false);
    IDebugEditors *editors = DebugEditors();
    m_registers = RegisterList(editors ? editors->projectDevice() : QString());
    // The combo box holds only names; the addresses stay in m_registers, where AddWatch looks them
    // up.
    for (const QString &line : m_registers)
        m_combo->addItem(line.section(QLatin1Char('='), 0, 0));
}

void TDebugWindowForm::tabChanged(int index)
{
    switch (index) {
    case RegistersTab:
        LoadRegisterList();
        break;
    case GlobalsTab:
        m_combo->setEditable(false);
        m_combo->clear();
        for (const QString &line : GlobalVariableLines())
            m_combo->addItem(line.section(QLatin1Char('='), 0, 0));
        break;
    case LocalsTab:
        // Locals have no list to choose from, so their names are typed.
        m_combo->setEditable(true);
        m_combo->clear();
        break;
    }
}

void TDebugWindowForm::ClearAll()
{
    m_combo->clear();
    m_registers.clear();
    if (m_session) {
        m_session->ClearWatches(); // and the local list
        m_session->Reset();        // the global list
    }
    // Rebuilt here directly, so the table is also emptied when there is no session.
    m_model->reload();
}

void TDebugWindowForm::ResetValues()
{
    // This loads the list only if another tab was showing; the call below covers a window already
    // on the registers tab.
    m_tabs->setCurrentIndex(RegistersTab);
    LoadRegisterList();
    if (m_session)
        m_session->Reset(); // the global list, and every watch's values
}

void TDebugWindowForm::AddWatch()
{
    const QString name = m_combo->currentText().trimmed();
    if (name.isEmpty() || !m_session)
        return;
    const int tab = m_tabs->currentIndex();
    // A name missing from its list gives an empty value, which fails the address test below. For
    // locals only the name is tested. As duplicates, the locals "counter" and "COUNTER" are one
    // watch, while a register and a global of the same name but different addresses are two.
    QString value;
    if (tab == RegistersTab)
        value = valueOf(m_registers, name);
    else if (tab == GlobalsTab)
        value = valueOf(GlobalVariableLines(), name);
    else
        value = Unknown;
    // Names are identifiers, addresses hexadecimal.
    if (!IsWatchName(name) || (tab != LocalsTab && !isHexAddress(value)))
        return;
    // A local is the same watch by its name alone (Pascal's case), its
    // shown address being gdb's answer or "<unknown>".
    for (const TWatch &w : m_session->Watches())
        if (w.Name.compare(name, Qt::CaseInsensitive) == 0
            && (tab == LocalsTab ? w.Kind == TWatchKind::LocalVariable
                                 : TWatchListModel::cellText(w, 1).compare(value, Qt::CaseInsensitive) == 0))
            return;
    // Relies on the tab indexes and the TWatchKind values lining up; a reordered tab would store
    // the wrong kind.
    const TWatchKind kind = TWatchKind(tab);
    const int row = m_session->AddWatch(name, kind, tab == LocalsTab ? QStringLiteral("0") : value);
    // Without a running session the watch is only kept in the model.
    if (!m_debugger || !m_debugger->Running())
        return;
    // gdb's answer to the display ("3: *0x2009C020 = 5") numbers it and
    // shows its value; a local's is read where the program stopped.
    m_debugger->DisplayWatch(row);
}

// True means the request was not refused here; for a variable, the debugger may still report a
// reason through the callback below.
bool TDebugWindowForm::ModifyWatch(int row, const QString &decimalText)
{
    if (!m_session || row < 0 || row >= m_session->Watches().size())
        return false;
    TWatch &w = m_session->Watches()[row];
    // Without an address there is nothing to write to, so the user is told and the watch keeps its
    // values.
    if (w.Kind == TWatchKind::LocalVariable && !isHexAddress(w.Address)) {
        core::inform(QStringLiteral("Debug Window"),
                     QStringLiteral("The address of ") + w.Name
                         + QStringLiteral(" is not known yet: its value can be changed once gdb has stopped in its routine."));
        return false;
    }
    // Parsed before anything is changed, so invalid text leaves the watch as it was.
    const std::optional<quint32> value = parseValueText(TValueMode::Decimal, decimalText);
    if (!value)
        return false;
    // The callback takes its own copy of the name, since it may run after this call returned and
    // the watch reference is gone.
    if (w.Kind != TWatchKind::Register) {
        // A variable is written in its own type and size, once gdb said
        // what they are; the row shows the value then.
        if (m_debugger)
            m_debugger->ModifyVariable(row, *value, [name = w.Name](const QString &why) {
                core::inform(QStringLiteral("Debug Window"),
                             QStringLiteral("The value of ") + name + QStringLiteral(" is not changed: ") + why);
            });
        return true;
    }
    // A register's cells are set here without waiting for gdb, and changed() then makes the table
    // announce the row.
    w.DecValue = decimalText;
    w.HexValue = HexValueText(*value);
    emit m_session->changed();
    // For address 0x2009C020 and value 5 the argument is "*((int *) 0x2009C020) = 5": the register
    // is written as one int.
    if (m_debugger)
        m_debugger->SendCommand(QStringLiteral("set"), QStringLiteral("*((int *) ") + w.Address
                                                           + QStringLiteral(") = ") + decimalText);
    return true;
}

void TDebugWindowForm::modifyTriggered()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    TDebugValueEditorForm editor(this);
    // Column 3 is the decimal value, which matches the mode the editor opens in.
    editor.setValueText(m_model->data(m_model->index(row, 3), Qt::DisplayRole).toString());
    // The result is decimal whichever mode the user typed in, as ModifyWatch expects.
    if (editor.exec() == QDialog::Accepted)
        ModifyWatch(row, editor.ResultText());
}

void TDebugWindowForm::DeleteWatch(int row)
{
    if (!m_session || row < 0 || row >= m_session->Watches().size())
        return;
    // Read before the removal, because the display number is needed to cancel gdb's display.
    const TWatch w = m_session->Watches().at(row);
    // A local watch has a display only when the launch knew its address.
    if (m_debugger && m_debugger->Running() && w.DisplayNumber > 0)
        m_debugger->SendCommand(QStringLiteral("undisplay"), QString::number(w.DisplayNumber));
    m_session->RemoveWatch(row);
    m_model->reload();
}

void TDebugWindowForm::showMenu(const QPoint &at)
{
    if (selectedRow() < 0)
        return;
    // The view reports the position in its viewport's coordinates, hence the mapping through the
    // viewport.
    m_menu->popup(m_view->viewport()->mapToGlobal(at));
}

void TDebugWindowForm::stopTriggered()
{
    // Only a running session is stopped, but the lists and values are reset either way.
    if (m_debugger && m_debugger->Running())
        m_debugger->StopSession();
    ResetValues();
    updateActions();
}

} // namespace velmora::toolchain::ui
