#include "platform/ui/ActionUpdater.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QCoreApplication>
#include <QEvent>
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
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &TActionUpdater::updateNow);
    if (QCoreApplication *app = QCoreApplication::instance(); app && app->thread() == thread())
        app->installEventFilter(this);
}

bool TActionUpdater::eventFilter(QObject *watched, QEvent *event)
{
    // Every key press is offered to the focus object as a shortcut override
    // before the shortcuts are looked up, then to each of its parents in
    // turn while none takes it: one pass for the key.
    if (event->type() == QEvent::ShortcutOverride) {
        const bool offeredOn = event == m_override && watched == m_overrideNext;
        m_override = event;
        m_overrideNext = watched->parent();
        if (!offeredOn)
            updateNow();
    }
    return QObject::eventFilter(watched, event);
}

void TActionUpdater::setEnabledRule(QAction *action, std::function<bool()> rule)
{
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
    if (m_updating)
        return;
    m_updating = true;
    const quint64 outer = g_pass;
    g_pass = ++g_passes;
    for (const Entry &e : std::as_const(m_entries)) {
        if (!e.action || !e.rule)
            continue;
        const bool enabled = e.rule();
        if (e.action->isEnabled() != enabled)
            e.action->setEnabled(enabled);
    }
    g_pass = outer;
    m_updating = false;
}

} // namespace velmora::platform::ui
