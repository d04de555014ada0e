// The built program as a user runs it, on a virtual X display (xvfb-run -a)
// driven by keys (xdotool): velmorix opens the Blink project named on its
// command line; the program is edited; F9 builds the HEX file; F8 (hardware
// first, no hardware back end) builds for the simulator and starts gdb with
// cm3sim; a gutter click sets a breakpoint that F9 (continue) reaches; F7
// steps into the routine; Ctrl+F2 stops, leaving neither gdb nor cm3sim. Each
// stage's screen is saved in VELMORA_SHOTS when that names a folder.

#include "core/ApplicationSettings.h"
#include "platform/InstallPaths.h"
#include "tests/shell/toolchain/MainWindowSessionFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ToolchainTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>

using namespace velmora;

namespace {

QByteArray procFile(qint64 pid, const char *name)
{
    QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The living descendants of this process whose program is `name`.
QList<qint64> running(const char *name)
{
    QList<qint64> found;
    for (qint64 pid : test::descendants())
        if (procFile(pid, "comm").trimmed() == name)
            found << pid;
    return found;
}

class VelmorixEndToEndTest : public test::MainWindowSessionFixture
{
protected:
    QProcess program;
    QProcessEnvironment display; // DISPLAY and XAUTHORITY of the program's X server

    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning) {
            for (qint64 pid : running("velmorix"))
                ::kill(pid_t(pid), SIGTERM);
            if (!program.waitForFinished(10000)) {
                program.kill();
                program.waitForFinished(5000);
            }
        }
        MainWindowSessionFixture::TearDown();
    }

    // Runs an X client on the program's display; its standard output.
    QByteArray x(const QString &tool, const QStringList &arguments)
    {
        QProcess p;
        p.setProcessEnvironment(display);
        p.start(tool, arguments);
        if (!p.waitForFinished(20000)) {
            p.kill();
            p.waitForFinished();
        }
        return p.readAllStandardOutput();
    }
    void key(const QString &window, const QString &keys)
    {
        x(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        x(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
    }
    void shot(const QString &name)
    {
        const QString folder = qEnvironmentVariable("VELMORA_SHOTS");
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            return;
        x(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                     folder + QStringLiteral("/velmorix-%1.png").arg(name)});
    }
};

} // namespace

TEST_F(VelmorixEndToEndTest, BuildDebugStepAndStopFromTheKeyboard)
{
    for (const char *tool : {"xvfb-run", "xdotool"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    const QString velmorix = QStringLiteral(VELMORA_INSTALL_TREE "/velmorix");
    ASSERT_TRUE(QFileInfo(velmorix).isExecutable());
    const QString folder = writeBlinkProject();
    {
        core::TSettings settings;
        settings.LoadSettings();
        settings.LoadDebuggerSettings();
        settings.ShowCompilerWindow = false;
        settings.DebuggerSettings.HardDebugPriority = true;
        settings.DebuggerSettings.SolutionName.clear();
        settings.SaveSettings();
        settings.SaveDebuggerSettings();
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMORA_HOME"), programDir.path());
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral("xvfb-run"), {QStringLiteral("-a"), QStringLiteral("-s"),
                                               QStringLiteral("-screen 0 1280x900x24"), velmorix,
                                               folder + QStringLiteral("Blink.kvproj")});
    ASSERT_TRUE(program.waitForStarted(10000));
    qint64 pid = 0;
    ASSERT_TRUE(test::waitFor([&] {
        const QList<qint64> found = running("velmorix");
        pid = found.isEmpty() ? 0 : found.first();
        return pid != 0;
    }, 20000));
    for (const QByteArray &entry : procFile(pid, "environ").split('\0')) {
        const int eq = int(entry.indexOf('='));
        const QByteArray name = entry.left(eq);
        if (eq > 0 && (name == "DISPLAY" || name == "XAUTHORITY"))
            display.insert(QString::fromLatin1(name), QString::fromLocal8Bit(entry.mid(eq + 1)));
    }
    ASSERT_TRUE(display.contains(QStringLiteral("DISPLAY")));
    QString window;
    ASSERT_TRUE(test::waitFor([&] {
        window = QString::fromLatin1(x(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                                   QStringLiteral("--name"), QStringLiteral("^Velmora$")}))
                     .section(QLatin1Char('\n'), 0, 0)
                     .trimmed();
        return !window.isEmpty();
    }, 30000));
    // The hand-over file is written just before the event loop runs, which
    // then opens the project with its program in the editor.
    ASSERT_TRUE(test::waitFor([&] { return QFileInfo::exists(programDir.filePath(QStringLiteral("velmorix.xml"))); },
                              30000));
    QThread::msleep(1500);
    shot(QStringLiteral("1-opened"));

    // An edit: a comment typed at the program's first line (the editor
    // has the focus once the program file is open).
    key(window, QStringLiteral("ctrl+Home"));
    x(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("{ edited } ")});

    // F9: saved first (SaveBeforeCompile), then the HEX file.
    const QString hex = folder + QStringLiteral("Blink.hex");
    key(window, QStringLiteral("F9"));
    EXPECT_TRUE(test::waitFor([&] { return QFileInfo(hex).isFile(); }, 60000)) << "no HEX file";
    EXPECT_TRUE(test::readFile(folder + QStringLiteral("Blink.tps")).startsWith("{ edited } program Blink;"));
    QThread::msleep(500);
    shot(QStringLiteral("2-compiled"));

    // F8: the simulator session runs gdb over cm3sim.
    key(window, QStringLiteral("F8"));
    EXPECT_TRUE(test::waitFor([] { return !running("gdb").isEmpty() && !running("cm3sim").isEmpty(); }, 60000))
        << "no session";
    QThread::msleep(3000);
    shot(QStringLiteral("3-session"));
    // A breakpoint clicked into the gutter at Bump(2) (line 17: the window's
    // first text line is at y 152, 16 pixels a line), F9 runs to
    // it while the session lasts, F7 steps into Bump.
    x(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                                  QStringLiteral("57"), QStringLiteral("407"), QStringLiteral("click"),
                                  QStringLiteral("1")});
    QThread::msleep(500);
    key(window, QStringLiteral("F9"));
    QThread::msleep(5000);
    shot(QStringLiteral("4-at-breakpoint"));
    key(window, QStringLiteral("F7"));
    QThread::msleep(2000);
    shot(QStringLiteral("5-stepped-into"));

    // Ctrl+F2: neither gdb nor cm3sim stays.
    key(window, QStringLiteral("ctrl+F2"));
    EXPECT_TRUE(test::waitFor([] { return running("gdb").isEmpty() && running("cm3sim").isEmpty(); }, 15000))
        << "gdb or cm3sim left";
    QThread::msleep(1000);
    shot(QStringLiteral("6-stopped"));
}
