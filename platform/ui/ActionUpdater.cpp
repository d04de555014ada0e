#include "platform/ui/ActionUpdater.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QThread>

namespace velmora::platform::ui {

TActionUpdater::TActionUpdater(QObject *parent) : QObject(parent)
{
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(thread()))
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &TActionUpdater::updateNow);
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
    for (const Entry &e : std::as_const(m_entries)) {
        if (!e.action || !e.rule)
            continue;
        const bool enabled = e.rule();
        if (e.action->isEnabled() != enabled)
            e.action->setEnabled(enabled);
    }
    m_updating = false;
}

} // namespace velmora::platform::ui
