// Two real starts of the program against one installation tree.

#include "core/project/ProjectDefinitionUnit.h"
#include "platform/SingleInstance.h"
#include "shell/main/Velmorix.h"
#include "tests/platform/ui/WidgetTestHelpers.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <sys/types.h>
#include <vector>

using namespace velmora;

namespace {

class ProgramStarts : public ::testing::Test
{
protected:
    test::TempInstallTree tree;

    QString handOverFile() const { return tree.file(QStringLiteral("velmorix.xml")); }

    void start(QProcess &p, const QStringList &args, const QString &workDir = QString(),
               bool timing = false, const QString &platform = QStringLiteral("offscreen"))
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELMORA_HOME"), tree.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        if (timing)
            env.insert(QStringLiteral("VELMORA_STARTUP_TIMING"), QStringLiteral("1"));
        else
            env.remove(QStringLiteral("VELMORA_STARTUP_TIMING"));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(workDir.isEmpty() ? tree.path() : workDir);
        p.start(QStringLiteral(VELMORA_INSTALL_TREE "/velmorix"), args);
        ASSERT_TRUE(p.waitForStarted());
    }

    // Ends by itself with status 0, well before a first start would.
    static void expectQuickEnd(QProcess &p)
    {
        QElapsedTimer t;
        t.start();
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
        // A first instance shows its splash for four seconds.
        EXPECT_LT(t.elapsed(), 3500);
    }

    bool recentProjectsHold(const QString &file) const
    {
        const QString mru = tree.file(QStringLiteral("MRU.xml"));
        return QFileInfo::exists(mru) && test::readFile(mru).contains(file.toLatin1());
    }

    QString makeProject(const QString &name)
    {
        const QString dir = tree.file(QStringLiteral("work"));
        QDir().mkpath(dir);
        const QString file = dir + QLatin1Char('/') + name + QStringLiteral(".kvproj");
        core::TIDEProject project;
        project.Clear();
        project.SetDevice(QStringLiteral("LPC1768"));
        project.SaveToFile(file);
        return file;
    }
};

} // namespace

TEST_F(ProgramStarts, StartsInTheFirstSecondHandTheirFilesOverAndAllOpen)
{
    // Five starts while the first one is still starting (its splash lasts
    // four seconds), each with a project of its own: every one waits until
    // the running instance has opened its project, and ends with success.
    QStringList projects;
    for (int i = 1; i <= 5; ++i)
        projects << makeProject(QStringLiteral("Early%1").arg(i));
    QProcess first;
    start(first, {});
    // From the moment it holds its socket.
    const QString socket = platform::singleInstanceSocketPath(tree.path());
    ASSERT_FALSE(socket.isEmpty());
    ASSERT_TRUE(test::waitUntil([&] { return platform::isInstanceRunning(socket, 200); }, 20000));
    std::vector<std::unique_ptr<QProcess>> early;
    for (const QString &project : std::as_const(projects)) {
        test::waitMs(150);
        early.push_back(std::make_unique<QProcess>());
        start(*early.back(), {project});
    }
    for (size_t i = 0; i < early.size(); ++i) {
        QProcess &p = *early[i];
        ASSERT_TRUE(p.state() == QProcess::NotRunning || p.waitForFinished(60000)) << i;
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << i;
        EXPECT_EQ(p.exitCode(), 0) << i << " " << p.readAllStandardError().toStdString();
    }
    // Each was opened (and so became a recent project) before its start
    // ended.
    for (const QString &project : std::as_const(projects))
        EXPECT_TRUE(recentProjectsHold(project)) << project.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);
    first.kill();
    first.waitForFinished();
}

TEST_F(ProgramStarts, SecondStartHandsItsFileToTheRunningInstanceAndEnds)
{
    const QString project = makeProject(QStringLiteral("Handed"));
    QProcess first;
    start(first, {});
    // The hand-over file names the first one as soon as it holds its socket.
    ASSERT_TRUE(test::waitUntil(
        [&] { return shell::readHandOverFile(handOverFile()).processId == first.processId(); }, 20000));
    EXPECT_FALSE(recentProjectsHold(project));
    // Once its window exists, the file holds the window's id as well.
    EXPECT_TRUE(test::waitUntil([&] { return shell::readHandOverFile(handOverFile()).windowId != 0; }, 20000));

    // A relative name is the second start's own: it reaches the first one whole.
    {
        QProcess second;
        start(second, {QStringLiteral("Handed.kvproj")}, tree.file(QStringLiteral("work")));
        ASSERT_TRUE(second.state() == QProcess::NotRunning || second.waitForFinished(60000));
        EXPECT_EQ(second.exitCode(), 0);
    }
    EXPECT_TRUE(recentProjectsHold(project));

    // No argument: it only brings the running one forward.
    {
        QProcess third;
        start(third, {});
        expectQuickEnd(third);
    }
    EXPECT_EQ(first.state(), QProcess::Running);
    first.kill();
    first.waitForFinished();
}

TEST_F(ProgramStarts, SecondStartHandsOverWithoutTouchingTheDisplay)
{
    // The second start ends before it would need a window system: one it
    // cannot reach does not stop it.
    const QString project = makeProject(QStringLiteral("Headless"));
    QProcess first;
    start(first, {});
    ASSERT_TRUE(test::waitUntil(
        [&] { return shell::readHandOverFile(handOverFile()).processId == first.processId(); }, 20000));
    QProcess second;
    start(second, {project}, QString(), false, QStringLiteral("no-such-platform"));
    ASSERT_TRUE(second.state() == QProcess::NotRunning || second.waitForFinished(60000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    EXPECT_TRUE(recentProjectsHold(project));
    EXPECT_EQ(first.state(), QProcess::Running);
    first.kill();
    first.waitForFinished();
}

TEST_F(ProgramStarts, HandOverFileOfAnEndedRunIsIgnored)
{
    // A run that ended abnormally left its values behind.
    QProcess gone;
    gone.start(QStringLiteral("true"), {});
    ASSERT_TRUE(gone.waitForFinished());
    shell::writeHandOverFile(handOverFile(), shell::THandOverInfo{gone.processId(), QStringLiteral("velmorix-gone")});

    // It starts as the first instance: its main window comes up (and, asked
    // for its start-up time, closes again at once).
    QProcess p;
    start(p, {}, QString(), true);
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(p.readAllStandardOutput().contains("main window shown after"));
    // A normal end leaves the file without values.
    EXPECT_TRUE(QFileInfo::exists(handOverFile()));
    EXPECT_FALSE(shell::readHandOverFile(handOverFile()).valid());
}

TEST_F(ProgramStarts, AskedForItsStartUpTimeItClosesWithACommandLineProjectToo)
{
    // The project opens after the window shows; the figure waits for it and
    // the window then closes as it does without a project.
    const QString project = makeProject(QStringLiteral("Timed"));
    QProcess p;
    start(p, {project}, QString(), true);
    ASSERT_TRUE(p.waitForFinished(20000)) << "still running";
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(p.readAllStandardOutput().contains("project " + project.toLocal8Bit()));
}

// A kill (SIGTERM) or a logout (SIGHUP) ends the program as a close does:
// with status 0, the layout written and the hand-over file emptied.
TEST_F(ProgramStarts, EndSignalsEndItAsACloseDoes)
{
    for (const int number : {SIGTERM, SIGHUP}) {
        const QString project = makeProject(QStringLiteral("Signalled%1").arg(number));
        QFile::remove(tree.file(QStringLiteral("DockInfos.ini")));
        QProcess p;
        start(p, {project});
        // Up once its project is open (it then names it in its recent list).
        ASSERT_TRUE(test::waitUntil([&] { return recentProjectsHold(project); }, 30000)) << number;
        ASSERT_EQ(::kill(pid_t(p.processId()), number), 0);
        ASSERT_TRUE(p.waitForFinished(30000)) << number;
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << number;
        EXPECT_EQ(p.exitCode(), 0) << number << " " << p.readAllStandardError().toStdString();
        EXPECT_TRUE(QFileInfo::exists(tree.file(QStringLiteral("DockInfos.ini")))) << number;
        EXPECT_FALSE(shell::readHandOverFile(handOverFile()).valid()) << number;
    }
}
