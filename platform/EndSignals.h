#pragma once

// The signals by which the system asks a program to end (SIGTERM: a kill,
// the system going down; SIGHUP: the terminal or the session gone), turned
// into a Qt signal of the thread that made the watcher: its slot may do what
// a close does, which a signal handler may not.
//
// One watcher at a time; while it lives those signals no longer end the
// process by themselves. When it goes, their default comes back.

#include <QObject>

class QSocketNotifier;

namespace velmora::platform {

class TEndSignals : public QObject
{
    Q_OBJECT
public:
    explicit TEndSignals(QObject *parent = nullptr);
    ~TEndSignals() override;

    // False when the signals could not be taken over (they then end the
    // process as before).
    bool isWatching() const { return m_notifier != nullptr; }

signals:
    // SIGTERM or SIGHUP arrived (once for several that came together).
    void endRequested(int signalNumber);

private:
    void onReadable();

    QSocketNotifier *m_notifier = nullptr;
};

} // namespace velmora::platform
