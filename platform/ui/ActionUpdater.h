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
    // to wait after an event that may have changed the program's state, and
    // before a key is matched against the shortcuts: keys typed ahead reach
    // the loop together and find the commands as the keys before them left
    // the program; see setKeysReported).
    void updateNow();

    // The number of the pass of rules being evaluated, 0 outside one. The
    // rules of a pass see one state of the program: what several of them
    // compute from it may be computed once per pass.
    static quint64 currentPass();

    // Keys typed into `widget` change what the rules read only where the
    // widget says so with stateChanged(): they run no rules by themselves.
    // An editor's typing asks nothing of the commands while nothing they
    // look at (its undo, its selection, its modified flag) moves. Until the
    // widget is destroyed.
    static void setKeysReported(QObject *widget);
    // Something the rules read changed outside the events that mark it: every
    // updater runs its rules when the program is next idle (or at the next
    // key's shortcut, for the commands with keys).
    static void stateChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The pass of an event loop about to wait: skipped when only events
    // that change no state (painting, the mouse passing) came since the last.
    void updateWhenIdle();
    // A pass over every rule, or over those of actions with a shortcut.
    void update(bool keyedOnly);

    struct Entry {
        QPointer<QAction> action;
        std::function<bool()> rule;
    };
    QList<Entry> m_entries;
    bool m_updating = false;
    // A rule came or went since the last pass.
    bool m_rulesChanged = true;
    // The program's count of changes at this updater's last pass over every
    // rule, and over those of the commands with keys.
    quint64 m_passedAt = 0;
    quint64 m_keyedAt = 0;
    // The shortcut override last seen and the parent it goes to next (only
    // compared, never followed).
    const QEvent *m_override = nullptr;
    const QObject *m_overrideNext = nullptr;
};

// What `compute` gives for `key`, computed once per pass of rules: the rules
// of many commands share one state of the program. Outside a pass every call
// computes it. Each call site (each lambda type) keeps its own value.
template <typename T, typename F>
T OncePerPass(const void *key, F &&compute)
{
    static quint64 pass = 0;
    static const void *memoKey = nullptr;
    static T memo{};
    const quint64 now = TActionUpdater::currentPass();
    if (now && now == pass && key == memoKey)
        return memo;
    T value = compute();
    if (now) {
        pass = now;
        memoKey = key;
        memo = value;
    }
    return value;
}

} // namespace velmora::platform::ui
