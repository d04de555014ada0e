/*
 * Carries SIGTERM and SIGHUP from a signal handler into the Qt event loop. The handler writes the
 * signal's number as one byte to a socket pair, and a notifier on the other end calls onReadable,
 * which emits endRequested. The pair is shared by the whole process, so g_watching admits one
 * watcher at a time.
 */
#include "platform/EndSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velmora::platform {

namespace {

// The pair the handler writes to and the watcher reads from.
int g_fds[2] = {-1, -1};
std::atomic<bool> g_watching{false};

const int EndSignalNumbers[] = {SIGTERM, SIGHUP};

extern "C" void onEndSignal(int number)
{
    // write() may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    if (g_fds[0] >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(g_fds[0], &byte, 1);
    }
    errno = saved;
}

} // namespace

TEndSignals::TEndSignals(QObject *parent) : QObject(parent)
{
    // A second watcher keeps a null m_notifier, so its destructor leaves the first one's handlers
    // and descriptors alone.
    if (g_watching.exchange(true))
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_fds) != 0) {
        g_fds[0] = g_fds[1] = -1;
        g_watching = false;
        return;
    }
    m_notifier = new QSocketNotifier(g_fds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TEndSignals::onReadable);
    struct sigaction action {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : EndSignalNumbers)
        ::sigaction(number, &action, nullptr);
}

TEndSignals::~TEndSignals()
{
    if (!m_notifier)
        return;
    // The handlers go before the descriptors close, or a late signal could write to a closed or
    // reused one.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int number : EndSignalNumbers)
        ::sigaction(number, &action, nullptr);
    delete m_notifier;
    m_notifier = nullptr;
    ::close(g_fds[0]);
    ::close(g_fds[1]);
    g_fds[0] = g_fds[1] = -1;
    g_watching = false;
}

void TEndSignals::onReadable()
{
    unsigned char bytes[16];
    int last = 0;
    ssize_t n;
    // Reads until the non-blocking socket is empty; SIGHUP followed by SIGTERM gives one
    // endRequested(SIGTERM).
    while ((n = ::read(g_fds[1], bytes, sizeof bytes)) > 0)
        last = bytes[n - 1];
    if (last)
        emit endRequested(last);
}

} // namespace velmora::platform
