#pragma once

// Commands are enabled by rules evaluated whenever the program is idle: each
// action gets a function of the program's state that says whether it may run.

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QAction;

namespace velmora::platform::ui {

class TActionUpdater : public QObject
{
    Q_OBJECT
public:
    explicit TActionUpdater(QObject *parent = nullptr);

    // The action is enabled exactly while `rule` returns true; replaces an
    // earlier rule. An empty rule leaves the action as it is.
    void setEnabledRule(QAction *action, std::function<bool()> rule);
    bool hasRule(const QAction *action) const;

    // Evaluates every rule now (also done each time the event loop is about
    // to wait).
    void updateNow();

private:
    struct Entry {
        QPointer<QAction> action;
        std::function<bool()> rule;
    };
    QList<Entry> m_entries;
    bool m_updating = false;
};

} // namespace velmora::platform::ui
