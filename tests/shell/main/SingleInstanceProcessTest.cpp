// Two real starts of the program against one installation tree.

#include "core/project/ProjectDefinitionUnit.h"
#include "shell/main/Velmorix.h"
#include "tests/platform/ui/WidgetTestHelpers.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

using namespace velmora;

namespace {

class ProgramStarts : public ::testing::Test
{
protected:
    test::TempInstallTree tree;

    QString handOverFile() const { return tree.file(QStringLiteral("velmorix.xml")); }

    void start(QProcess &p, const QStringList &args, const QString &workDir = QString(),
               bool timing = false)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELMORA_HOME"), tree.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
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

TEST_F(ProgramStarts, SecondStartHandsItsFileToTheRunningInstanceAndEnds)
{
    const QString project = makeProject(QStringLiteral("Handed"));
    QProcess first;
    start(first, {});

    // While the first one shows its splash, it has not written the hand-over
    // file yet: a second start finds it but has nothing to hand over to.
    test::waitMs(1500);
    ASSERT_EQ(first.state(), QProcess::Running);
    {
        QProcess early;
        start(early, {project});
        expectQuickEnd(early);
    }

    ASSERT_TRUE(test::waitUntil(
        [&] { return shell::readHandOverFile(handOverFile()).processId == first.processId(); }, 20000));
    EXPECT_FALSE(recentProjectsHold(project));

    // A relative name is the second start's own: it reaches the first one whole.
    {
        QProcess second;
        start(second, {QStringLiteral("Handed.kvproj")}, tree.file(QStringLiteral("work")));
        expectQuickEnd(second);
    }
    EXPECT_TRUE(test::waitUntil([&] { return recentProjectsHold(project); }, 5000));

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
