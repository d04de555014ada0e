#include "platform/ui/ActionUpdater.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QThread>

namespace velmora::platform::ui {

namespace {
quint64 g_pass = 0;
quint64 g_passes = 0;
} // namespace

quint64 TActionUpdater::currentPass()
{
    return g_pass;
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
            connect(clipboard, &QClipboard::changed, this, [this] { m_stateMayHaveChanged = true; });
}

namespace {

// Events that only show what is there: painting, laying out, the mouse
// passing over, a key let go, an action's look following its state. They
// change nothing a rule asks about.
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
    default:
        return false;
    }
}

} // namespace

void TActionUpdater::updateWhenIdle()
{
    if (m_stateMayHaveChanged)
        updateNow();
}

bool TActionUpdater::eventFilter(QObject *watched, QEvent *event)
{
    if (!changesNoState(event))
        m_stateMayHaveChanged = true;
    // Every key press is offered to the focus object as a shortcut override
    // before the shortcuts are looked up, then to each of its parents in
    // turn while none takes it: one pass for the key, over the commands
    // that have keys.
    if (event->type() == QEvent::ShortcutOverride) {
        const bool offeredOn = event == m_override && watched == m_overrideNext;
        m_override = event;
        m_overrideNext = watched->parent();
        if (!offeredOn)
            update(true);
    }
    return QObject::eventFilter(watched, event);
}

void TActionUpdater::setEnabledRule(QAction *action, std::function<bool()> rule)
{
    m_stateMayHaveChanged = true;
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
    if (!keyedOnly)
        m_stateMayHaveChanged = false;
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
