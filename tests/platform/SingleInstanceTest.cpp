/*
 * Checks how a later start finds the running program and hands a file name to it through a local
 * socket. The server lives in the test's thread and needs its event loop, while the blocking
 * client call mostly runs in a thread of its own; serveUntil() keeps both going. The later tests
 * turn to the folder that holds the socket and to the user at the other end: they build folders
 * with chosen permissions and point environment variables at them for one scope.
 */
#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <thread>
#include <vector>

using namespace velmora::platform;

namespace {

// A server name no other test or program uses.
QString uniqueName(const char *tag)
{
    // The process id keeps parallel test runs apart and the counter keeps calls apart: the third
    // call in process 4711 with the tag "gate" gives velmora-test-4711-gate-3.
    static int n = 0;
    return QStringLiteral("velmora-test-%1-%2-%3").arg(QCoreApplication::applicationPid()).arg(tag).arg(++n);
}

// Runs the event loop until the future is ready (the client blocks in its
// own thread while this thread serves it).
template <typename T>
T serveUntil(std::future<T> &f, int timeoutMs = 10000)
{
    // A plain get() would block the thread the server lives in, and the client would wait for an
    // answer that cannot be sent. So the future is only polled, with a wait of 0 ms, between
    // rounds of event handling.
    QElapsedTimer t;
    t.start();
    while (f.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The time limit ends the serving, not this wait: get() still blocks until the client returns.
    // It also uses the future up, so a future can be passed here only once.
    return f.get();
}

} // namespace

TEST(SingleInstance, ServerNameDependsOnUserAndFolderOnly)
{
    QTemporaryDir a, b;
    ASSERT_TRUE(a.isValid() && b.isValid());
    // Two spellings of one folder must give one name, or two starts from the same folder would
    // miss each other.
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
    // Written by the client's thread and read in the handler, hence atomic.
    std::atomic<bool> clientDone{false};
    // Starts as true so that the last check also fails when the handler never ran.
    bool clientDoneWhileHandling = true;
    QObject::connect(&server, &TSingleInstanceServer::handOverReceived, [&](const QString &file) {
        received.append(file);
        // A question asked while handling: the sender is still waiting.
        QEventLoop loop;
        // The nested loop holds the handler open for 300 ms while events go on. A client released
        // too early would set clientDone within that time, and the next load would see it.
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
    // Counts the handlers on the stack. If the server delivered "b" from inside the nested loop of
    // "a", the depth would reach 2 and the log would start with "begin a", "begin b".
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
        // Lets "a" arrive first, and puts "b" well inside the 250 ms for which the handler of "a"
        // stays open.
        std::this_thread::sleep_for(std::chrono::milliseconds(80));
        return handOverToInstance(name, QStringLiteral("b"));
    });
    EXPECT_TRUE(serveUntil(first));
    EXPECT_TRUE(serveUntil(second));
    EXPECT_EQ(maxDepth, 1);
    EXPECT_EQ(log, (QStringList{QStringLiteral("begin a"), QStringLiteral("end a"), QStringLiteral("begin b"),
                                QStringLiteral("end b")}));
}

// Until the gate opens (the window is ready, no question is open) the
// hand-overs wait, their senders too; then they come in the order they
// arrived. Closing the server lets the senders still waiting go empty-handed.
TEST(SingleInstance, HandOversWaitForTheGateInTheOrderTheyArrived)
{
    const QString name = uniqueName("gate");
    TSingleInstanceServer server(name);
    ASSERT_TRUE(server.listen());
    bool open = false;
    // The gate captures the flag by reference, so the test opens and shuts it by assigning to
    // `open`, without telling the server.
    server.setDeliveryGate([&] { return open; });
    QStringList received;
    QObject::connect(&server, &TSingleInstanceServer::handOverReceived,
                     [&](const QString &file) { received.append(file); });

    std::vector<std::future<bool>> senders;
    for (const char *file : {"a", "b", "c"}) {
        // The name is captured by value because the loop variable moves on while the thread may
        // still be using it.
        senders.push_back(std::async(std::launch::async, [&, file] {
            return handOverToInstance(name, QString::fromLatin1(file));
        }));
        const int arrived = int(senders.size());
        QElapsedTimer t;
        t.start();
        // The next sender starts only after the server counts this one as waiting. Started
        // together, the threads could connect in any order and the expected a, b, c would be left
        // to chance.
        while (server.waiting() < arrived && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_EQ(server.waiting(), arrived);
    }
    QElapsedTimer t;
    t.start();
    // Events are handled for 200 ms with the gate shut, which gives a wrong delivery time to show
    // up.
    while (t.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(received.isEmpty());
    // A wait of 0 ms that times out means the sender is still blocked in its call.
    for (auto &f : senders)
        EXPECT_EQ(f.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);

    // Nothing but the flag changes here, so the server has to notice the open gate by itself while
    // serveUntil() runs the events.
    open = true;
    for (auto &f : senders)
        EXPECT_TRUE(serveUntil(f));
    EXPECT_EQ(received, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(server.waiting(), 0);

    // Shut again so that "d" is still waiting when the server closes. Its sender must then get
    // false, and the list of received names stays at three.
    open = false;
    auto last = std::async(std::launch::async, [&] { return handOverToInstance(name, QStringLiteral("d")); });
    t.restart();
    while (server.waiting() < 1 && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(server.waiting(), 1);
    server.close();
    EXPECT_FALSE(serveUntil(last));
    EXPECT_FALSE(isInstanceRunning(name, 200));
    EXPECT_EQ(received.size(), 3);
}

TEST(SingleInstance, EmptyAndOverlongNamesArriveEmpty)
{
    const QString name = uniqueName("names");
    TSingleInstanceServer server(name);
    ASSERT_TRUE(server.listen());
    QStringList received;
    QObject::connect(&server, &TSingleInstanceServer::handOverReceived,
                     [&](const QString &file) { received.append(file); });
    // The second name is one character over the limit. Both hand-overs succeed, and the long name
    // arrives empty rather than cut short, so the receiver never sees part of a path.
    for (const QString &sent : {QString(), QString(MaxHandOverName + 1, QLatin1Char('x'))}) {
        // Capturing `sent` by reference works because serveUntil() waits for the thread before the
        // loop moves on.
        auto f = std::async(std::launch::async, [&] { return handOverToInstance(name, sent); });
        EXPECT_TRUE(serveUntil(f));
    }
    EXPECT_EQ(received, (QStringList{QString(), QString()}));
}

TEST(SingleInstance, NobodyListening)
{
    const QString name = uniqueName("nobody");
    // Called directly in this thread: no server here depends on its event loop.
    EXPECT_FALSE(isInstanceRunning(name, 200));
    EXPECT_FALSE(handOverToInstance(name, QStringLiteral("x.kvproj"), 200));
}

TEST(SingleInstance, SocketLeftByAnEndedRunIsTakenOver)
{
    const QString name = uniqueName("stale");
    // What a process that ended without closing its server leaves behind.
    const QString leftover = QDir(QDir::tempPath()).filePath(name);
    {
        // An ordinary file is enough to occupy the path where the server wants its socket.
        QFile f(leftover);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    TSingleInstanceServer server(name);
    EXPECT_TRUE(server.listen());
    EXPECT_TRUE(isInstanceRunning(name));

    // A name that a live server holds is not taken.
    TSingleInstanceServer second(name);
    EXPECT_FALSE(second.listen());
    // The failed attempt of `second` must not have removed the socket of the first server.
    EXPECT_TRUE(isInstanceRunning(name));
}

TEST(SingleInstance, ProcessAlive)
{
    EXPECT_TRUE(processAlive(QCoreApplication::applicationPid()));
    // On Unix, signal 0 sent to process id 0 goes to the caller's own process group and succeeds,
    // so a bare kill() test would call it alive.
    EXPECT_FALSE(processAlive(0));
    QProcess p;
    p.start(QStringLiteral("true"), {});
    ASSERT_TRUE(p.waitForStarted());
    // Fetched while the process runs, since QProcess gives 0 once it has ended.
    const qint64 pid = p.processId();
    // This also collects the ended child. Until then it would remain in the process table as a
    // zombie and could still look alive.
    ASSERT_TRUE(p.waitForFinished());
    EXPECT_FALSE(processAlive(pid));
}

namespace {

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv
{
public:
    // The old state is read in the initialisers, before the body changes the variable. Nested
    // objects are destroyed in reverse order, so each puts back what it found.
    ScopedEnv(const char *name, const QByteArray &value) : m_name(name), m_had(qEnvironmentVariableIsSet(name)),
                                                             m_old(qgetenv(name))
    {
        // Null means "unset"; an empty but non-null array sets the variable to an empty value.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object, as a string literal does.
    const char *m_name;
    // Tells a variable that was unset from one that was set but empty, which m_old alone would not
    // show.
    bool m_had;
    QByteArray m_old;
};

QString makeFolder(const QString &path, QFile::Permissions mode)
{
    // The mode is set in a second step because the umask takes bits away from a folder as it is
    // created.
    QDir().mkpath(path);
    QFile::setPermissions(path, mode);
    return path;
}

constexpr QFile::Permissions OwnerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

} // namespace

TEST(SingleInstance, PrivateFolderIsARealFolderOfTheUserClosedToOthers)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString ok = makeFolder(tmp.filePath(QStringLiteral("ok")), OwnerOnly);
    // The target passes the check itself, so a refusal of this path can only come from its being a
    // link.
    QFile::link(ok, tmp.filePath(QStringLiteral("link")));
    {
        QFile f(tmp.filePath(QStringLiteral("file")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    struct Case {
        const char *what;
        QString path;
        bool accepted;
    } cases[] = {
        {"0700 folder", ok, true},
        {"readable by the group", makeFolder(tmp.filePath(QStringLiteral("g")), OwnerOnly | QFile::ReadGroup | QFile::ExeGroup), false},
        {"enterable by others", makeFolder(tmp.filePath(QStringLiteral("o")), OwnerOnly | QFile::ExeOther), false},
        {"a link to a good folder", tmp.filePath(QStringLiteral("link")), false},
        {"a file", tmp.filePath(QStringLiteral("file")), false},
        {"missing", tmp.filePath(QStringLiteral("missing")), false},
        {"empty", QString(), false},
    };
    // An empty result means accepted; otherwise the text is the reason, printed when a case fails.
    for (const Case &c : cases)
        EXPECT_EQ(checkPrivateFolder(c.path).isEmpty(), c.accepted) << c.what << ": " << checkPrivateFolder(c.path).toStdString();
    // A folder of another user.
    EXPECT_FALSE(checkPrivateFolder(ok, currentUserId() + 1).isEmpty());
    EXPECT_TRUE(checkPrivateFolder(tmp.filePath(QStringLiteral("link"))).contains(QStringLiteral("link")));
}

TEST(SingleInstance, SocketFolderIsTheRuntimeFolderOrAPrivateOneInTheTemporaryFolder)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString runtime = makeFolder(tmp.filePath(QStringLiteral("run")), OwnerOnly);
    // Open to others like the usual shared temporary folder, so the protection has to come from
    // the folder made inside it.
    const QString temp = makeFolder(tmp.filePath(QStringLiteral("tmp")), OwnerOnly | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
    // For user id 1000 this ends in "/velmorix-1000".
    const QString own = temp + QStringLiteral("/velmorix-") + QString::number(currentUserId());
    ScopedEnv tmpdir("TMPDIR", temp.toLocal8Bit());
    {
        ScopedEnv xdg("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
        EXPECT_EQ(singleInstanceFolder(), runtime);
        const QString path = singleInstanceSocketPath(tmp.path());
        EXPECT_EQ(path, runtime + QLatin1Char('/') + singleInstanceServerName(tmp.path()));
    }
    // A runtime folder open to others, or none: our own folder in the
    // temporary folder, made closed to others.
    for (const QByteArray &value : {makeFolder(tmp.filePath(QStringLiteral("open")), OwnerOnly | QFile::ExeOther).toLocal8Bit(),
                                    QByteArray()}) {
        // The first round has to create the private folder and the second finds it in place, so
        // both making and reusing it are covered.
        ScopedEnv xdg("XDG_RUNTIME_DIR", value);
        EXPECT_EQ(singleInstanceFolder(), own) << value.constData();
        EXPECT_TRUE(checkPrivateFolder(own).isEmpty());
    }
    ScopedEnv xdg("XDG_RUNTIME_DIR", QByteArray());
    // Made by somebody else first, open to others, or a link: refused, and no
    // socket name at all.
    for (const auto &prepare : std::initializer_list<std::function<void()>>{
             [&] { QFile::setPermissions(own, OwnerOnly | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther); },
             [&] {
                 // The link leads to a folder that would be accepted by itself; it must be refused
                 // all the same.
                 QDir(own).removeRecursively();
                 QFile::link(runtime, own);
             }}) {
        // Each step changes the folder left by the loop above, so the order matters: first it is
        // opened to others, then replaced by a link.
        prepare();
        QString why;
        EXPECT_TRUE(singleInstanceFolder(&why).isEmpty());
        EXPECT_TRUE(why.contains(own)) << why.toStdString();
        EXPECT_TRUE(singleInstanceSocketPath(tmp.path()).isEmpty());
        // An empty socket path has to count as "nobody runs", since a caller may pass the failed
        // result straight on.
        EXPECT_FALSE(isInstanceRunning(singleInstanceSocketPath(tmp.path()), 200));
    }
}

TEST(SingleInstance, ServerInAFolderOthersMayEnterIsNotFound)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString open = makeFolder(tmp.filePath(QStringLiteral("open")), OwnerOnly | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
    const QString temp = makeFolder(tmp.filePath(QStringLiteral("tmp")), OwnerOnly);
    ScopedEnv tmpdir("TMPDIR", temp.toLocal8Bit());
    ScopedEnv xdg("XDG_RUNTIME_DIR", open.toLocal8Bit());
    // Another user put a server where the runtime folder would have it, and
    // where the plain name would be in the temporary folder.
    TSingleInstanceServer planted(open + QLatin1Char('/') + singleInstanceServerName(tmp.path()));
    // Both decoys must really listen; otherwise the "not found" below would prove nothing.
    ASSERT_TRUE(planted.listen());
    TSingleInstanceServer plain(singleInstanceServerName(tmp.path()));
    ASSERT_TRUE(plain.listen());
    const QString ours = singleInstanceSocketPath(tmp.path());
    ASSERT_FALSE(ours.isEmpty());
    EXPECT_FALSE(ours.startsWith(open));
    EXPECT_FALSE(isInstanceRunning(ours, 200));
    TSingleInstanceServer server(ours);
    // The private path is free although two servers already use the same server name elsewhere.
    EXPECT_TRUE(server.listen());
    EXPECT_TRUE(isInstanceRunning(ours));
}

TEST(SingleInstance, BothEndsCheckTheUserOfTheOther)
{
    const QString name = uniqueName("peer");
    const uint me = currentUserId();
    // No second account is needed: each end is told which user id to expect, and this one differs
    // from the real one.
    const uint other = me + 1;
    // Seen from a start of user `other`, this server is another user's.
    TSingleInstanceServer foreign(name);
    ASSERT_TRUE(foreign.listen());
    QStringList toForeign;
    QObject::connect(&foreign, &TSingleInstanceServer::handOverReceived,
                     [&](const QString &file) { toForeign.append(file); });
    // A socket without a connection has no peer, which is reported as -1.
    EXPECT_EQ(peerUserId(QLocalSocket()), -1);

    // The client ignores it: nobody runs, and nothing is sent.
    EXPECT_FALSE(isInstanceRunning(name, 500, other));
    {
        auto f = std::async(std::launch::async,
                            [&] { return handOverToInstance(name, QStringLiteral("secret.kvproj"), 500, other); });
        EXPECT_FALSE(serveUntil(f));
        // Handles what may still be queued for the server, so that a late delivery would be seen
        // by the next check.
        QCoreApplication::processEvents();
        EXPECT_TRUE(toForeign.isEmpty());
    }

    // That start becomes the first instance: it takes the name over.
    TSingleInstanceServer ours(name);
    // Has to come before listen(). With this id the live server counts as another user's and its
    // name may be taken; in the stale-socket test, `second` sets no id and is refused.
    ours.setPeerUserId(other);
    EXPECT_TRUE(ours.listen());
    QStringList toOurs;
    QObject::connect(&ours, &TSingleInstanceServer::handOverReceived, [&](const QString &file) { toOurs.append(file); });

    // The server turns away a client of another user (here: `me`).
    {
        auto f = std::async(std::launch::async, [&] { return handOverToInstance(name, QStringLiteral("a.kvproj"), 500, me); });
        // The client expects `me`, which is true of this server, so the refusal comes from the
        // server's side, which expects `other`.
        EXPECT_FALSE(serveUntil(f));
        EXPECT_TRUE(toOurs.isEmpty());
    }
    // Its own user's hand-over reaches it, not the foreign server.
    ours.setPeerUserId(me);
    {
        auto f = std::async(std::launch::async, [&] { return handOverToInstance(name, QStringLiteral("b.kvproj"), 1000, me); });
        // The same kind of call now succeeds, so a changed user id takes effect on a server that
        // is already listening.
        EXPECT_TRUE(serveUntil(f));
    }
    EXPECT_EQ(toOurs, QStringList{QStringLiteral("b.kvproj")});
    // `foreign` still exists with its handler connected, but the name no longer leads to it.
    EXPECT_TRUE(toForeign.isEmpty());
}
