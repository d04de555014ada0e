#include "platform/ui/ActionUpdater.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSet>
#include <QThread>

namespace velmora::platform::ui {

namespace {
quint64 g_pass = 0;
quint64 g_passes = 0;
// Counts the events and reports that may have changed what a rule reads.
quint64 g_changes = 1;
QSet<const QObject *> g_keysReported;

bool keysReported(const QObject *widget)
{
    return !g_keysReported.isEmpty() && g_keysReported.contains(widget);
}

// A key press reaches the window first, which hands it on to its focus
// widget.
bool keyReported(const QObject *receiver, const QEvent *event)
{
    if (event->type() != QEvent::KeyPress || g_keysReported.isEmpty())
        return false;
    return keysReported(receiver->isWindowType() ? QGuiApplication::focusObject() : receiver);
}
} // namespace

quint64 TActionUpdater::currentPass()
{
    return g_pass;
}

void TActionUpdater::setKeysReported(QObject *widget)
{
    if (!widget || g_keysReported.contains(widget))
        return;
    g_keysReported.insert(widget);
    QObject::connect(widget, &QObject::destroyed, [widget] { g_keysReported.remove(widget); });
}

void TActionUpdater::stateChanged()
{
    ++g_changes;
}

TActionUpdater::TActionUpdater(QObject *parent) : QObject(parent)
{
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(thread()))
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &TActionUpdater::updateWhenIdle);
    if (QCoreApplication *app = QCoreApplication::instance(); app && app->thread() == thread())
        app->installEventFilter(this);
    // Another program's copy reaches the clipboard without an event to any
    // of ours, and Paste follows it.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        if (QClipboard *clipboard = QGuiApplication::clipboard())
            connect(clipboard, &QClipboard::changed, this, [] { stateChanged(); });
}

namespace {

// Events that only show what is there: painting, laying out, the mouse
// passing over, a key let go or a modifier pressed, an action's look
// following its state. They change nothing a rule asks about.
bool changesNoState(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::Paint:
    case QEvent::UpdateRequest:
    case QEvent::UpdateLater:
    case QEvent::LayoutRequest:
    case QEvent::Polish:
    case QEvent::PolishRequest:
    case QEvent::Expose:
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::HoverMove:
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::KeyRelease:
    case QEvent::ActionChanged:
    case QEvent::InputMethodQuery:
    case QEvent::ShortcutOverride:
        return true;
    case QEvent::MouseMove:
        return static_cast<const QMouseEvent *>(event)->buttons() == Qt::NoButton;
    case QEvent::KeyPress:
        // A modifier held down for the key that follows.
        switch (static_cast<const QKeyEvent *>(event)->key()) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
            return true;
        default:
            return false;
        }
    default:
        return false;
    }
}

} // namespace

void TActionUpdater::updateWhenIdle()
{
    if (m_rulesChanged || m_passedAt != g_changes)
        updateNow();
}

bool TActionUpdater::eventFilter(QObject *watched, QEvent *event)
{
    if (!changesNoState(event) && !keyReported(watched, event))
        ++g_changes;
    // Every key press is offered to the focus object as a shortcut override
    // before the shortcuts are looked up, then to each of its parents in
    // turn while none takes it: one pass for the key, over the commands
    // that have keys. A widget that reports what its keys change needs it
    // only after a change; elsewhere the state may have moved where no event
    // shows it.
    if (event->type() == QEvent::ShortcutOverride) {
        const bool offeredOn = event == m_override && watched == m_overrideNext;
        // A window hands the key on to its focus widget.
        const QObject *focus = watched->isWindowType() ? QGuiApplication::focusObject() : nullptr;
        if (focus == watched)
            focus = nullptr;
        const QObject *target = focus ? focus : watched;
        m_override = event;
        m_overrideNext = focus ? focus : watched->parent();
        if (!offeredOn && (m_rulesChanged || m_keyedAt != g_changes || !keysReported(target)))
            update(true);
    }
    return QObject::eventFilter(watched, event);
}

void TActionUpdater::setEnabledRule(QAction *action, std::function<bool()> rule)
{
    m_rulesChanged = true;
    for (Entry &e : m_entries) {
        if (e.action == action) {
            e.rule = std::move(rule);
            return;
        }
    }
    m_entries.append(Entry{action, std::move(rule)});
}

bool TActionUpdater::hasRule(const QAction *action) const
{
    for (const Entry &e : m_entries)
        if (e.action == action && e.rule)
            return true;
    return false;
}

void TActionUpdater::updateNow()
{
    update(false);
}

void TActionUpdater::update(bool keyedOnly)
{
    if (m_updating)
        return;
    m_updating = true;
    if (!keyedOnly) {
        m_rulesChanged = false;
        m_passedAt = g_changes;
    }
    m_keyedAt = g_changes;
    const quint64 outer = g_pass;
    g_pass = ++g_passes;
    for (const Entry &e : std::as_const(m_entries)) {
        if (!e.action || !e.rule || (keyedOnly && e.action->shortcut().isEmpty()))
            continue;
        const bool enabled = e.rule();
        if (e.action->isEnabled() != enabled)
            e.action->setEnabled(enabled);
    }
    g_pass = outer;
    m_updating = false;
}

} // namespace velmora::platform::ui
