// The TCP/IP terminal as server on 127.0.0.1 against a peer that floods it
// with 300 MB and against 2,000 clients that connect and close at once. The
// peers run on threads of their own with plain blocking sockets, so the
// window's event loop is measured alone: a 10 ms timer records its worst gap.
#include "codetools/terminals/ui/TCPIPTerminalUnit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTcpServer>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace velmora::codetools::ui;

namespace {

// Resident and peak resident memory of the process, in MB.
double memoryMB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(std::strlen(field))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

int connectTo(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

// The window's worst event-loop gap while `done` is false.
struct TGapWatch {
    QElapsedTimer clock;
    qint64 last = 0, worst = 0;
    QTimer timer;
    TGapWatch()
    {
        clock.start();
        QObject::connect(&timer, &QTimer::timeout, [this] {
            worst = std::max(worst, clock.elapsed() - last);
            last = clock.elapsed();
        });
        timer.start(10);
    }
};

// Shows the window and starts its server on a free port of 127.0.0.1 (0:
// it does not listen).
quint16 startServer(TTCPIPTerminalForm &form)
{
    form.show();
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    form.setListenAddress(QHostAddress::LocalHost);
    form.findChild<QLineEdit *>(QStringLiteral("PortEdit"))->setText(QString::number(port));
    form.ConnectButtonClick();
    return form.isConnected() ? port : 0;
}

void BM_Flood300MB(benchmark::State &state)
{
    for (auto _ : state) {
        TTCPIPTerminalForm form;
        const quint16 port = startServer(form);
        if (!port) {
            state.SkipWithError("the server does not listen");
            return;
        }
        QCoreApplication::processEvents();
        const double before = memoryMB("VmRSS:");
        const qint64 total = 300LL * 1000 * 1000;
        std::atomic<bool> sent{false};
        std::thread peer([&] {
            const int fd = connectTo(port);
            if (fd < 0) {
                sent = true;
                return;
            }
            std::vector<char> chunk(64 * 1024);
            for (size_t i = 0; i < chunk.size(); ++i)
                chunk[i] = i % 61 == 60 ? '\n' : char('a' + i % 26);
            for (qint64 done = 0; done < total;) {
                const ssize_t n = ::send(fd, chunk.data(), chunk.size(), 0);
                if (n <= 0)
                    break;
                done += n;
            }
            const char end[] = "\nEND-OF-FLOOD";
            ::send(fd, end, sizeof end - 1, 0);
            ::shutdown(fd, SHUT_WR);
            sent = true;
            char sink[256];
            while (::recv(fd, sink, sizeof sink, 0) > 0) {
            }
            ::close(fd);
        });
        TGapWatch watch;
        double peak = before;
        QElapsedTimer took;
        took.start();
        while (!(sent && form.receiveText().endsWith(QStringLiteral("END-OF-FLOOD"))) && took.elapsed() < 120000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            peak = std::max(peak, memoryMB("VmRSS:"));
        }
        const qint64 ms = took.elapsed();
        form.ConnectButtonClick();
        peer.join();
        state.counters["seconds"] = ms / 1000.0;
        state.counters["MB_per_s"] = total / 1e6 / (ms / 1000.0);
        state.counters["worst_gap_ms"] = double(watch.worst);
        state.counters["rss_before_MB"] = before;
        state.counters["rss_peak_MB"] = peak;
        state.counters["pane_chars"] = double(form.receiveText().size());
    }
}
BENCHMARK(BM_Flood300MB)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_TwoThousandClients(benchmark::State &state)
{
    for (auto _ : state) {
        TTCPIPTerminalForm form;
        const quint16 port = startServer(form);
        if (!port) {
            state.SkipWithError("the server does not listen");
            return;
        }
        std::atomic<int> connected{0};
        std::atomic<bool> done{false};
        // Half come and go one after the other; the other half connect all
        // together, then all close; every third one resets.
        std::thread clients([&] {
            std::vector<int> open;
            for (int i = 0; i < 2000; ++i) {
                const int fd = connectTo(port);
                if (fd < 0)
                    continue;
                ++connected;
                if (i % 2)
                    ::send(fd, "hi", 2, 0);
                if (i % 3 == 0) {
                    // Every third one resets its connection instead of closing it.
                    const linger reset{1, 0};
                    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
                }
                if (i < 1000)
                    ::close(fd);
                else
                    open.push_back(fd);
            }
            for (int fd : open)
                ::close(fd);
            done = true;
        });
        TGapWatch watch;
        QElapsedTimer took;
        took.start();
        // Until every client has come and gone, and a second after.
        qint64 settledAt = -1;
        while (took.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            if (done && form.clientCount() == 0) {
                if (settledAt < 0)
                    settledAt = took.elapsed();
                if (took.elapsed() - settledAt > 1000)
                    break;
            } else {
                settledAt = -1;
            }
        }
        clients.join();
        for (int i = 0; i < 50; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        state.counters["connected"] = connected.load();
        state.counters["count_left"] = form.clientCount();
        state.counters["seconds"] = (settledAt < 0 ? took.elapsed() : settledAt) / 1000.0;
        state.counters["worst_gap_ms"] = double(watch.worst);
        form.ConnectButtonClick();
    }
}
BENCHMARK(BM_TwoThousandClients)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
