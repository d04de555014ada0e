#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

using namespace velmora::platform;

namespace {

// A server name no other test or program uses.
QString uniqueName(const char *tag)
{
    static int n = 0;
    return QStringLiteral("velmora-test-%1-%2-%3").arg(QCoreApplication::applicationPid()).arg(tag).arg(++n);
}

// Runs the event loop until the future is ready (the client blocks in its
// own thread while this thread serves it).
template <typename T>
T serveUntil(std::future<T> &f, int timeoutMs = 10000)
{
    QElapsedTimer t;
    t.start();
    while (f.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return f.get();
}

} // namespace

TEST(SingleInstance, ServerNameDependsOnUserAndFolderOnly)
{
    QTemporaryDir a, b;
    ASSERT_TRUE(a.isValid() && b.isValid());
    EXPECT_EQ(singleInstanceServerName(a.path()), singleInstanceServerName(a.path() + QStringLiteral("/./")));
    EXPECT_NE(singleInstanceServerName(a.path()), singleInstanceServerName(b.path()));
    // Usable as a local socket name: no folder separators.
    EXPECT_FALSE(singleInstanceServerName(a.path()).contains(QLatin1Char('/')));
}

TEST(SingleInstance, HandsTheNameOverAndWaitsUntilItIsHandled)
{
    const QString name = uniqueName("handover");
    TSingleInstanceServer server(name);
    ASSERT_TRUE(server.listen());
    EXPECT_TRUE(isInstanceRunning(name));

    QStringList received;
    std::atomic<bool> clientDone{false};
    bool clientDoneWhileHandling = true;
    QObject::connect(&server, &TSingleInstanceServer::handOverReceived, [&](const QString &file) {
        received.append(file);
        // A question asked while handling: the sender is still waiting.
        QEventLoop loop;
        QTimer::singleShot(300, &loop, &QEventLoop::quit);
        loop.exec();
        clientDoneWhileHandling = clientDone.load();
    });

    auto f = std::async(std::launch::async, [&] {
        const bool ok = handOverToInstance(name, QStringLiteral("/work/Projet été.kvproj"));
        clientDone = true;
        return ok;
    });
    EXPECT_TRUE(serveUntil(f));
    EXPECT_EQ(received, QStringList{QStringLiteral("/work/Projet été.kvproj")});
    EXPECT_FALSE(clientDoneWhileHandling);
}

TEST(SingleInstance, HandOversArrivingDuringAHandOverWaitTheirTurn)
{
    const QString name = uniqueName("queue");
    TSingleInstanceServer server(name);
    ASSERT_TRUE(server.listen());

    QStringList log;
    int depth = 0;
    int maxDepth = 0;
    QObject::connect(&server, &TSingleInstanceServer::handOverReceived, [&](const QString &file) {
        maxDepth = std::max(maxDepth, ++depth);
        log.append(QStringLiteral("begin ") + file);
        QEventLoop loop;
        QTimer::singleShot(250, &loop, &QEventLoop::quit);
        loop.exec();
        log.append(QStringLiteral("end ") + file);
        --depth;
    });
    auto first = std::async(std::launch::async, [&] { return handOverToInstance(name, QStringLiteral("a")); });
    auto second = std::async(std::launch::async, [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(80));
        return handOverToInstance(name, QStringLiteral("b"));
    });
    EXPECT_TRUE(serveUntil(first));
    EXPECT_TRUE(serveUntil(second));
    EXPECT_EQ(maxDepth, 1);
    EXPECT_EQ(log, (QStringList{QStringLiteral("begin a"), QStringLiteral("end a"), QStringLiteral("begin b"),
                                QStringLiteral("end b")}));
}

TEST(SingleInstance, EmptyAndOverlongNamesArriveEmpty)
{
    const QString name = uniqueName("names");
    TSingleInstanceServer server(name);
    ASSERT_TRUE(server.listen());
    QStringList received;
    QObject::connect(&server, &TSingleInstanceServer::handOverReceived,
                     [&](const QString &file) { received.append(file); });
    for (const QString &sent : {QString(), QString(MaxHandOverName + 1, QLatin1Char('x'))}) {
        auto f = std::async(std::launch::async, [&] { return handOverToInstance(name, sent); });
        EXPECT_TRUE(serveUntil(f));
    }
    EXPECT_EQ(received, (QStringList{QString(), QString()}));
}

TEST(SingleInstance, NobodyListening)
{
    const QString name = uniqueName("nobody");
    EXPECT_FALSE(isInstanceRunning(name, 200));
    EXPECT_FALSE(handOverToInstance(name, QStringLiteral("x.kvproj"), 200));
}

TEST(SingleInstance, SocketLeftByAnEndedRunIsTakenOver)
{
    const QString name = uniqueName("stale");
    // What a process that ended without closing its server leaves behind.
    const QString leftover = QDir(QDir::tempPath()).filePath(name);
    {
        QFile f(leftover);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    TSingleInstanceServer server(name);
    EXPECT_TRUE(server.listen());
    EXPECT_TRUE(isInstanceRunning(name));

    // A name that a live server holds is not taken.
    TSingleInstanceServer second(name);
    EXPECT_FALSE(second.listen());
    EXPECT_TRUE(isInstanceRunning(name));
}

TEST(SingleInstance, ProcessAlive)
{
    EXPECT_TRUE(processAlive(QCoreApplication::applicationPid()));
    EXPECT_FALSE(processAlive(0));
    QProcess p;
    p.start(QStringLiteral("true"), {});
    ASSERT_TRUE(p.waitForStarted());
    const qint64 pid = p.processId();
    ASSERT_TRUE(p.waitForFinished());
    EXPECT_FALSE(processAlive(pid));
}
