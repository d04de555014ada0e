// The built program as a user runs it, on a virtual X display of its own
// (Xvfb at 1366x768, which reports the free display it took through
// -displayfd) driven by keys (xdotool), on a fresh copy of the installation
// tree with its default settings files and nothing set in code:
// - a project made by the new-project wizard: an edit, then F8 saves, builds
//   for the simulator and shows the execution line on main's first line;
// - the Blink project: F9 builds the HEX file; F8 starts the simulator
//   session on main; a gutter click sets a breakpoint that F9 (continue)
//   reaches; F7 steps into the routine; Ctrl+F2 stops, leaving neither gdb
//   nor cm3sim;
// - the program killed while its session runs: neither gdb nor cm3sim stays.
// The execution line is read from the screen: its blue band, measured in
// lines from the saved-line mark of the edited first line. Each stage's
// screen is saved in VELMORA_SHOTS when that names a folder.

#include "core/settings/ApplicationSettings.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "platform/InstallPaths.h"
#include "platform/ui/DockClient.h"
#include "core/project/ui/ProjectManagerUnit.h"
#include "shell/main/ApplicationContext.h"
#include "shell/main/MainUnit.h"
#include "tests/shell/WizardAnswers.h"
#include "tests/shell/MainWindowSessionFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ToolchainTree.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>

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

// Rows of a screen that hold a band of one colour: the first and last row
// with at least `least` pixels of exactly that colour (-1 when none).
struct TBand {
    int top = -1;
    int bottom = -1;
    int left = -1; // the first such pixel of the top row
    bool found() const { return top >= 0; }
};
TBand band(const QImage &screen, QRgb colour, int least)
{
    TBand b;
    for (int y = 0; y < screen.height(); ++y) {
        int count = 0;
        for (int x = 0; x < screen.width(); ++x)
            if ((screen.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF))
                ++count;
        if (count >= least) {
            if (b.top < 0) {
                b.top = y;
                for (int x = 0; x < screen.width() && b.left < 0; ++x)
                    if ((screen.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF))
                        b.left = x;
            }
            b.bottom = y;
        } else if (b.top >= 0) {
            break;
        }
    }
    return b;
}

class VelmorixEndToEndTest : public test::MainWindowSessionFixture
{
protected:
    QProcess server;  // Xvfb
    QProcess windowManager; // openbox, for the tests that need a desktop's stacking and focus
    QProcess program; // velmorix
    QProcessEnvironment display; // DISPLAY of the program's X server
    QTemporaryDir screens;

    void SetUp() override
    {
        MainWindowSessionFixture::SetUp();
        for (const char *tool : {"Xvfb", "xdotool", "import"})
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                GTEST_SKIP() << tool << " is not installed";
        ASSERT_TRUE(QFileInfo(QStringLiteral(VELMORA_INSTALL_TREE "/velmorix")).isExecutable());
        // The installation's default settings and nothing else.
        for (const char *file : {"Settings.xml", "DebuggerSettings.xml", "CompilerSettings.xml"})
            ASSERT_FALSE(QFileInfo::exists(programDir.filePath(QLatin1String(file)))) << file;
    }

    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.terminate();
            if (!program.waitForFinished(10000)) {
                program.kill();
                program.waitForFinished(5000);
            }
        }
        if (windowManager.state() != QProcess::NotRunning) {
            windowManager.terminate();
            if (!windowManager.waitForFinished(5000)) {
                windowManager.kill();
                windowManager.waitForFinished(5000);
            }
        }
        if (server.state() != QProcess::NotRunning) {
            server.terminate();
            if (!server.waitForFinished(5000)) {
                server.kill();
                server.waitForFinished(5000);
            }
        }
        MainWindowSessionFixture::TearDown();
    }

    // Xvfb on a display of its own. A server that searches for a free
    // display (-displayfd alone) takes no lock file, so two of them (another
    // run of these tests beside this one) can pick the same number, and the
    // second takes the first one's socket. Given a number, Xvfb holds that
    // display's lock file or ends at once ("Server is already active"): a
    // number is tried from a range no other start searches first, the next
    // one when it was taken. -displayfd then says when the server is ready.
    // Without -noreset the server starts afresh each time its last client
    // leaves (an xdotool of the test's), and a client connecting meanwhile
    // (the program) is turned away: "could not connect to display".
    void startDisplay()
    {
        const QString log = screens.filePath(QStringLiteral("Xvfb.log"));
        quint32 n = 300 + QRandomGenerator::global()->bounded(3000u);
        for (int attempt = 0; attempt < 40; ++attempt, n = 300 + (n - 300 + 97) % 3000) {
            if (QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)) ||
                QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
                continue;
            server.setStandardErrorFile(log);
            server.start(QStringLiteral("Xvfb"),
                         {QStringLiteral(":%1").arg(n), QStringLiteral("-displayfd"), QStringLiteral("1"),
                          QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1366x768x24"),
                          QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")});
            ASSERT_TRUE(server.waitForStarted(10000));
            QByteArray number;
            ASSERT_TRUE(test::waitFor([&] {
                server.waitForReadyRead(100);
                number += server.readAllStandardOutput();
                return number.contains('\n') || server.state() == QProcess::NotRunning;
            }, 30000)) << "Xvfb :" << n << " neither started nor ended";
            if (number.trimmed() == QByteArray::number(n)) {
                display.insert(QStringLiteral("DISPLAY"), QStringLiteral(":%1").arg(n));
                return;
            }
            // Taken meanwhile: the server ended, or is made to.
            if (server.state() != QProcess::NotRunning) {
                server.kill();
                server.waitForFinished(5000);
            }
        }
        FAIL() << "no free display: " << test::readFile(log).right(600).constData();
    }
    // openbox on the display, as a desktop stacks and focuses windows; it
    // is ready once it names itself on the root window.
    void startWindowManager()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
            GTEST_SKIP() << "openbox is not installed";
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display.value(QStringLiteral("DISPLAY")));
        env.remove(QStringLiteral("XAUTHORITY"));
        windowManager.setProcessEnvironment(env);
        windowManager.setStandardErrorFile(screens.filePath(QStringLiteral("openbox.log")));
        windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        ASSERT_TRUE(windowManager.waitForStarted(10000));
        ASSERT_TRUE(test::waitFor([&] {
            return x(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                .contains("window id");
        }, 30000)) << "openbox did not start: " << test::readFile(screens.filePath(QStringLiteral("openbox.log"))).constData();
    }
    // The windows the window manager stacks, bottom first (decimal ids, as
    // xdotool gives them).
    QStringList stacking()
    {
        const QByteArray text = x(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
        QStringList ids;
        const int hash = int(text.indexOf('#'));
        for (const QByteArray &word : text.mid(hash + 1).split(',')) {
            bool ok = false;
            const qulonglong id = word.trimmed().toULongLong(&ok, 16);
            if (ok)
                ids << QString::number(id);
        }
        return ids;
    }
    QString activeWindow()
    {
        return QString::fromLatin1(x(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")})).trimmed();
    }
    // Why the display went away, when it did.
    std::string displayState()
    {
        if (server.state() != QProcess::NotRunning) {
            const QString name = display.value(QStringLiteral("DISPLAY"));
            const bool socket = QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X") + name.mid(1));
            const QByteArray geometry =
                x(QStringLiteral("xdotool"), {QStringLiteral("getdisplaygeometry")}).trimmed();
            return "Xvfb runs on " + name.toStdString() + (socket ? ", its socket is there" : ", its socket is gone") +
                   ", a client " + (geometry.isEmpty() ? "cannot connect" : "reads " + geometry.toStdString()) +
                   "; the program " + (program.state() == QProcess::NotRunning
                                           ? "ended (" + std::to_string(program.exitCode()) + ")"
                                           : std::string("runs")) +
                   "; Xvfb: " + QString::fromUtf8(test::readFile(screens.filePath(QStringLiteral("Xvfb.log")))).right(400).toStdString();
        }
        return "Xvfb ended (" + std::to_string(server.exitCode()) + "): " +
               QString::fromUtf8(test::readFile(screens.filePath(QStringLiteral("Xvfb.log")))).right(600).toStdString();
    }

    // velmorix of the installation tree `home` (the test's program folder
    // unless given) opening `project`; its main window's id.
    // An empty `project` starts it bare, on the recent list it has.
    QString startProgram(const QString &project, QString home = QString())
    {
        if (home.isEmpty())
            home = programDir.path();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELMORA_HOME"), home);
        env.insert(QStringLiteral("DISPLAY"), display.value(QStringLiteral("DISPLAY")));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("XAUTHORITY"));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const QString recent = QDir(home).filePath(QLatin1String(core::kRecentProjectsFile));
        if (!project.isEmpty())
            QFile::remove(recent);
        program.start(QStringLiteral(VELMORA_INSTALL_TREE "/velmorix"), project.isEmpty() ? QStringList() : QStringList{project});
        EXPECT_TRUE(program.waitForStarted(10000));
        QString window;
        EXPECT_TRUE(test::waitFor([&] {
            window = QString::fromLatin1(x(QStringLiteral("xdotool"),
                                           {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                            QStringLiteral("--name"), QStringLiteral("^Velmora$")}))
                         .section(QLatin1Char('\n'), 0, 0)
                         .trimmed();
            return !window.isEmpty() || program.state() == QProcess::NotRunning;
        }, 30000));
        EXPECT_FALSE(window.isEmpty()) << displayState();
        // The hand-over file names this instance once it holds the socket.
        EXPECT_TRUE(test::waitFor(
            [&] { return QFileInfo::exists(QDir(home).filePath(QStringLiteral("velmorix.xml"))); }, 30000));
        // The opening ends with the program file in the editor and the
        // project at the top of the recent projects' file.
        if (!project.isEmpty())
            EXPECT_TRUE(test::waitFor([&] {
                QFile file(recent);
                return file.open(QIODevice::ReadOnly) && file.readAll().contains(QFileInfo(project).fileName().toUtf8());
            }, 30000))
                << "the project did not open";
        return window;
    }

    // Runs an X client on the program's display; its standard output.
    QByteArray x(const QString &tool, const QStringList &arguments)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display.value(QStringLiteral("DISPLAY")));
        env.remove(QStringLiteral("XAUTHORITY"));
        p.setProcessEnvironment(env);
        p.start(tool, arguments);
        if (!p.waitForFinished(20000)) {
            p.kill();
            p.waitForFinished();
        }
        return p.readAllStandardOutput();
    }
    // Waits until `window` is the program's only shown window: a build
    // window closes a second after its build has ended, and a command's key
    // pressed before the build has ended finds the command disabled.
    ::testing::AssertionResult onlyWindow(const QString &window, int ms = 30000)
    {
        QStringList shown;
        if (test::waitFor([&] {
                shown = shownWindows();
                return shown == QStringList{window};
            }, ms))
            return ::testing::AssertionSuccess();
        // What stays: each window's name and place.
        QStringList seen;
        for (const QString &id : shown)
            seen << id + QStringLiteral(" \"") + QString::fromUtf8(x(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), id})).trimmed()
                        + QStringLiteral("\" ")
                        + QString::fromLatin1(x(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), id}))
                              .simplified();
        shot(QStringLiteral("stays"));
        return ::testing::AssertionFailure() << "main window " << window.toStdString() << ", shown: "
                                             << seen.join(QStringLiteral("; ")).toStdString();
    }
    // The program's shown windows (xdotool's decimal ids).
    QStringList shownWindows()
    {
        return QString::fromLatin1(x(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                                 QStringLiteral("--pid"), QString::number(program.processId())}))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // The shown window of the program whose title is `caption` (followed by
    // the program's name, as Qt gives it); '' while there is none.
    QString shownWindow(const QString &caption)
    {
        for (const QString &id : shownWindows()) {
            const QString name = QString::fromUtf8(x(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), id})).trimmed();
            if (name == caption || name.startsWith(caption + QString::fromUtf8(" \xe2\x80\x94 ")))
                return id;
        }
        return QString();
    }
    void key(const QString &window, const QString &keys)
    {
        x(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        x(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
    }
    QImage screen()
    {
        const QString file = screens.filePath(QStringLiteral("screen.png"));
        QFile::remove(file);
        x(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), file});
        return QImage(file);
    }
    void shot(const QString &name)
    {
        const QString folder = qEnvironmentVariable("VELMORA_SHOTS");
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            screen().save(folder + QStringLiteral("/velmorix-%1.png").arg(name));
    }
    // The execution line on the screen, counted from line 1 whose
    // saved-line mark (a green bar in the editor's margin) gives the top
    // and the height of a line: the blue band of the execution line, or on
    // a breakpoint's (red) line the yellow arrow over the breakpoint's
    // ball; 0 while there is none.
    int executionLine()
    {
        const QImage s = screen();
        const TBand first = band(s, qRgb(0x00, 0xFF, 0x00), 2);
        TBand line = band(s, qRgb(0x00, 0x00, 0xFF), 200);
        if (!line.found())
            line = band(s, qRgb(0xFF, 0xF0, 0x60), 2);
        if (!first.found() || !line.found())
            return 0;
        const int height = first.bottom - first.top + 1;
        if (height < 8)
            return 0;
        return ((line.top + line.bottom) / 2 - first.top) / height + 1;
    }
    bool executionLineReaches(int wanted, int &seen, int ms = 30000)
    {
        return test::waitFor([&] { return (seen = executionLine()) == wanted; }, ms);
    }

    // An edit typed at the program's first line (the editor has the focus
    // once the program file is open); F9: saved first (SaveBeforeCompile),
    // then the HEX file, and the build window gone; F8: a simulator session,
    // gdb over cm3sim, stopped at `mainLine`. `compiled` and `atMain` name
    // the screenshots taken after each.
    void editBuildAndReachMain(const QString &window, const QString &folder, int mainLine, const QString &compiled,
                               const QString &atMain)
    {
        key(window, QStringLiteral("ctrl+Home"));
        x(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("{ edited } ")});
        const QString hex = folder + QStringLiteral("Blink.hex");
        key(window, QStringLiteral("F9"));
        EXPECT_TRUE(test::waitFor([&] { return QFileInfo(hex).isFile(); }, 60000)) << "no HEX file";
        EXPECT_TRUE(test::readFile(folder + QStringLiteral("Blink.tps")).startsWith("{ edited } program Blink;"));
        EXPECT_TRUE(onlyWindow(window)) << "the build window stays";
        shot(compiled);

        key(window, QStringLiteral("F8"));
        EXPECT_TRUE(test::waitFor([] { return !running("gdb").isEmpty() && !running("cm3sim").isEmpty(); }, 60000))
            << "no session";
        int seen = 0;
        EXPECT_TRUE(executionLineReaches(mainLine, seen)) << "execution line " << seen << ", main at " << mainLine;
        shot(atMain);
    }

    // The new-project wizard of the program's own code, answered through
    // its controls, makes Blink.kvproj in `folder` in a run of the main
    // window; `mainLine` is main's first line (its "begin").
    void makeWizardProject(const QString &folder, int &mainLine)
    {
        QString answered;
        {
            auto context = std::make_unique<shell::TApplicationContext>();
            platform::ui::registerDockForm(QStringLiteral("ProjectManagerForm"), [](QWidget *parent) -> QWidget * {
                return new core::TProjectManagerForm(parent);
            });
            auto form = std::make_unique<shell::TMainForm>();
            form->show();
            QAction *newProject = form->action(QStringLiteral("NewProjectButton"));
            ASSERT_NE(newProject, nullptr);
            form->ActionUpdater()->updateNow();
            test::answerWizard(QStringLiteral("Blink"), folder, QStringLiteral("LPC1768"), QStringLiteral("12000000"),
                               &answered);
            newProject->trigger();
            form->close();
            form.reset();
            platform::ui::registerDockForm(QStringLiteral("ProjectManagerForm"), {});
        }
        ASSERT_EQ(answered, QStringLiteral("finished LPC1768"));
        QStringList lines =
            QString::fromUtf8(test::readFile(folder + QStringLiteral("Blink.tps"))).split(QLatin1Char('\n'));
        for (QString &l : lines)
            l = l.trimmed();
        mainLine = int(lines.lastIndexOf(QStringLiteral("begin"))) + 1;
        ASSERT_GT(mainLine, 1);
    }
};

} // namespace

TEST_F(VelmorixEndToEndTest, AWizardProjectReachesMainWithF8)
{
    const QString folder = projectDir.path() + QLatin1Char('/');
    int mainLine = 0;
    makeWizardProject(folder, mainLine);
    if (HasFatalFailure())
        return;

    startDisplay();
    const QString window = startProgram(folder + QStringLiteral("Blink.kvproj"));
    ASSERT_FALSE(window.isEmpty());
    shot(QStringLiteral("wizard-1-opened"));
    key(window, QStringLiteral("ctrl+Home"));
    x(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("{ edited } ")});

    // F8: saved, built for the simulator, the session stops on main.
    key(window, QStringLiteral("F8"));
    EXPECT_TRUE(test::waitFor([] { return !running("gdb").isEmpty() && !running("cm3sim").isEmpty(); }, 60000))
        << "no session";
    int seen = 0;
    EXPECT_TRUE(executionLineReaches(mainLine, seen)) << "execution line " << seen << ", main at " << mainLine;
    shot(QStringLiteral("wizard-2-at-main"));
    EXPECT_TRUE(test::readFile(folder + QStringLiteral("Blink.tps")).startsWith("{ edited } program Blink;"));

    key(window, QStringLiteral("ctrl+F2"));
    EXPECT_TRUE(test::waitFor([] { return running("gdb").isEmpty() && running("cm3sim").isEmpty(); }, 15000))
        << "gdb or cm3sim left";
    EXPECT_TRUE(test::waitFor([&] { return executionLine() == 0; }, 10000)) << "the execution line stays";
}

// A wizard project in a folder whose name ISO-8859-1 cannot hold: the recent
// list keeps it, so the program started again reopens it from there (the
// last project opens at start), F9 builds it and F8 reaches main.
TEST_F(VelmorixEndToEndTest, AProjectBeyondLatin1ComesBackFromTheRecentListAndBuilds)
{
    const QString folder = projectDir.path() + QStringLiteral("/\u041f\u0440\u043e\u0435\u043a\u0442 \u4f8b\u3048/");
    ASSERT_TRUE(QDir().mkpath(folder));
    int mainLine = 0;
    makeWizardProject(folder, mainLine);
    if (HasFatalFailure())
        return;

    // The recent list holds the folder's own name, written as references.
    const QString recent = programDir.filePath(QLatin1String(core::kRecentProjectsFile));
    const QByteArray listed = test::readFile(recent);
    EXPECT_TRUE(listed.contains("&#1055;&#1088;&#1086;&#1077;&#1082;&#1090; &#20363;&#12360;/Blink.kvproj"))
        << listed.constData();
    // Its opening writes the list again (the project moves to its top).
    {
        QFile file(recent);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    }
    const QDateTime before = QFileInfo(recent).lastModified();

    startDisplay();
    const QString window = startProgram(QString());
    ASSERT_FALSE(window.isEmpty());
    EXPECT_TRUE(test::waitFor([&] { return QFileInfo(recent).lastModified() != before; }, 30000))
        << "the project did not open from the recent list";
    EXPECT_EQ(test::readFile(recent), listed);
    // The welcome page is in front: the project's entry in its recent list
    // (its first row, at the window's default place on this screen) opens
    // it again, with its program file in the editor.
    {
        QFile file(recent);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    }
    const QDateTime shown = QFileInfo(recent).lastModified();
    x(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("157"),
                                  QStringLiteral("431"), QStringLiteral("click"), QStringLiteral("1")});
    EXPECT_TRUE(test::waitFor([&] { return QFileInfo(recent).lastModified() != shown; }, 30000))
        << "the recent list's entry opened nothing";
    // The editor (white where the welcome page is dark) is in front.
    EXPECT_TRUE(test::waitFor([&] { return (screen().pixel(600, 500) & 0xFFFFFF) == 0xFFFFFF; }, 30000))
        << "the program file is not in front";
    shot(QStringLiteral("beyond-latin1-0-reopened"));
    // An edit saved into the folder by F9, the HEX file, F8 to main.
    editBuildAndReachMain(window, folder, mainLine, QStringLiteral("beyond-latin1-1-compiled"),
                          QStringLiteral("beyond-latin1-2-at-main"));
    key(window, QStringLiteral("ctrl+F2"));
    EXPECT_TRUE(test::waitFor([] { return running("gdb").isEmpty() && running("cm3sim").isEmpty(); }, 15000))
        << "gdb or cm3sim left";
}

TEST_F(VelmorixEndToEndTest, BuildDebugStepAndStopFromTheKeyboard)
{
    const QString folder = writeBlinkProject();
    startDisplay();
    const QString window = startProgram(folder + QStringLiteral("Blink.kvproj"));
    ASSERT_FALSE(window.isEmpty());
    shot(QStringLiteral("1-opened"));

    // An edit, F9 and F8: a session stopped on main.
    editBuildAndReachMain(window, folder, 14, QStringLiteral("2-compiled"), QStringLiteral("3-session"));
    int seen = 0;
    // A breakpoint clicked into the gutter at Bump(2) (line 17: three lines
    // below main's band), F9 runs to it while the session lasts, F7 steps
    // into Bump.
    const QImage atMain = screen();
    const TBand mainBand = band(atMain, qRgb(0x00, 0x00, 0xFF), 200);
    const TBand first = band(atMain, qRgb(0x00, 0xFF, 0x00), 2);
    ASSERT_TRUE(mainBand.found() && first.found());
    const int height = first.bottom - first.top + 1;
    const int y17 = mainBand.top + 3 * height + height / 2;
    x(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(first.left + 1),
                                  QString::number(y17), QStringLiteral("click"), QStringLiteral("1")});
    QThread::msleep(500);
    key(window, QStringLiteral("F9"));
    EXPECT_TRUE(executionLineReaches(17, seen)) << "execution line " << seen;
    shot(QStringLiteral("4-at-breakpoint"));
    key(window, QStringLiteral("F7"));
    EXPECT_TRUE(executionLineReaches(10, seen)) << "execution line " << seen;
    shot(QStringLiteral("5-stepped-into"));

    // Ctrl+F2: neither gdb nor cm3sim stays.
    key(window, QStringLiteral("ctrl+F2"));
    EXPECT_TRUE(test::waitFor([] { return running("gdb").isEmpty() && running("cm3sim").isEmpty(); }, 15000))
        << "gdb or cm3sim left";
    QThread::msleep(1000);
    shot(QStringLiteral("6-stopped"));
}

// A build's questions as a user meets them on a desktop (openbox): an old
// HEX file that is read-only asks whether to clear its flag and, declined,
// tells that the file is in use. Each box opens above the build window,
// which stays on top, with the focus, so that its own keys answer it (the
// build window was shown after the first box and covered its buttons).
TEST_F(VelmorixEndToEndTest, ABuildsQuestionsOpenAboveTheBuildWindowWithTheFocus)
{
    const QString folder = writeBlinkProject();
    const QString hex = folder + QStringLiteral("Blink.hex");
    test::writeFile(hex, ":00000001FF\r\n");
    ASSERT_TRUE(QFile::setPermissions(hex, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    startDisplay();
    startWindowManager();
    if (IsSkipped() || HasFatalFailure())
        return;
    const QString window = startProgram(folder + QStringLiteral("Blink.kvproj"));
    ASSERT_FALSE(window.isEmpty());

    key(window, QStringLiteral("F9"));
    const struct {
        const char *caption;
        const char *answer;
    } boxes[] = {{"Confirmation", "Escape"}, {"Error", "Return"}};
    for (const auto &b : boxes) {
        SCOPED_TRACE(b.caption);
        QString box, build;
        ASSERT_TRUE(test::waitFor([&] {
            box = shownWindow(QLatin1String(b.caption));
            build = shownWindow(QStringLiteral("Compilation"));
            return !box.isEmpty() && !build.isEmpty();
        }, 30000)) << onlyWindow(window, 0).message();
        QStringList order;
        EXPECT_TRUE(test::waitFor([&] {
            order = stacking();
            return order.contains(build) && order.indexOf(box) > order.indexOf(build) && activeWindow() == box;
        }, 10000)) << "box " << box.toStdString() << ", build window " << build.toStdString() << ", stacking "
                   << order.join(' ').toStdString() << ", focus " << activeWindow().toStdString();
        shot(QStringLiteral("question-") + QLatin1String(b.caption));
        x(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QLatin1String(b.answer)});
        EXPECT_TRUE(test::waitFor([&] { return shownWindow(QLatin1String(b.caption)).isEmpty(); }, 10000))
            << "the box stays";
    }
    EXPECT_TRUE(onlyWindow(window)) << "the build window stays";
    EXPECT_EQ(test::readFile(hex), QByteArray(":00000001FF\r\n")) << "the declined HEX file is left as it was";
}

// Folder names of several words: the installation tree under "a b/" and the
// project under "c d/é'q/". F9 builds the HEX file (the compiler's own
// steps get the paths as single arguments), F8 reaches main through gdb and
// cm3sim (the simulator's pipe command goes through sh), with no Messages
// row telling of a failure.
TEST_F(VelmorixEndToEndTest, FoldersOfSeveralWordsBuildWithF9AndReachMainWithF8)
{
    // The test's program folder again, one level down, under a name of two
    // words.
    const QString home = programDir.filePath(QStringLiteral("a b"));
    for (const char *sub : {"Bin", "Libs", "McuDefs", "User"}) {
        const QDir from(programDir.filePath(QLatin1String(sub)));
        const QString to = home + QLatin1Char('/') + QLatin1String(sub) + QLatin1Char('/');
        ASSERT_TRUE(QDir().mkpath(to));
        for (const QFileInfo &entry : from.entryInfoList(QDir::Files | QDir::System))
            ASSERT_TRUE(QFile::link(entry.isSymLink() ? entry.symLinkTarget() : entry.filePath(), to + entry.fileName()));
    }
    for (const char *file : {"libvexa.rcc", "EditorSettings.xml", "Tools.xml", "CodeAssist.xml"})
        ASSERT_TRUE(QFile::copy(programDir.filePath(QLatin1String(file)), home + QLatin1Char('/') + QLatin1String(file)));
    const QString folder = projectDir.filePath(QString::fromUtf8("c d/\xc3\xa9'q")) + QLatin1Char('/');
    ASSERT_TRUE(QDir().mkpath(folder));
    writeBlinkProject(folder);

    startDisplay();
    const QString window = startProgram(folder + QStringLiteral("Blink.kvproj"), home);
    ASSERT_FALSE(window.isEmpty());
    key(window, QStringLiteral("ctrl+Home"));
    x(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("{ edited } ")});

    const QString hex = folder + QStringLiteral("Blink.hex");
    key(window, QStringLiteral("F9"));
    EXPECT_TRUE(test::waitFor([&] { return QFileInfo(hex).isFile(); }, 60000)) << "no HEX file";
    EXPECT_TRUE(onlyWindow(window)) << "the build window stays";
    shot(QStringLiteral("words-1-compiled"));

    key(window, QStringLiteral("F8"));
    EXPECT_TRUE(test::waitFor([] { return !running("gdb").isEmpty() && !running("cm3sim").isEmpty(); }, 60000))
        << "no session";
    int seen = 0;
    EXPECT_TRUE(executionLineReaches(14, seen)) << "execution line " << seen;
    shot(QStringLiteral("words-2-at-main"));

    key(window, QStringLiteral("ctrl+F2"));
    EXPECT_TRUE(test::waitFor([] { return running("gdb").isEmpty() && running("cm3sim").isEmpty(); }, 15000))
        << "gdb or cm3sim left";
}

// The program killed while its session runs the target: gdb ends with it, and
// cm3sim, at the end of gdb's pipe, ends too; nothing of the session stays
// (before, both ran on, adopted by the system).
TEST_F(VelmorixEndToEndTest, AProgramKilledDuringASessionLeavesNeitherGdbNorCm3sim)
{
    const QString folder = writeBlinkProject();
    startDisplay();
    const QString window = startProgram(folder + QStringLiteral("Blink.kvproj"));
    ASSERT_FALSE(window.isEmpty());
    // An edited first line: its saved-line mark places the execution line.
    key(window, QStringLiteral("ctrl+Home"));
    x(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("{ edited } ")});

    key(window, QStringLiteral("F8"));
    // One of each: gdb's child that starts the simulator is named gdb too
    // until it runs the simulator.
    QList<qint64> session;
    ASSERT_TRUE(test::waitFor([&] {
        const QList<qint64> gdb = running("gdb"), cm3sim = running("cm3sim");
        session = gdb + cm3sim;
        return gdb.size() == 1 && cm3sim.size() == 1;
    }, 60000)) << "no session";
    int seen = 0;
    EXPECT_TRUE(executionLineReaches(14, seen)) << "execution line " << seen;
    // F9: the program runs its endless loop; gdb waits for it to stop and
    // reads no command meanwhile.
    key(window, QStringLiteral("F9"));
    EXPECT_TRUE(test::waitFor([&] { return executionLine() == 0; }, 10000)) << "still stopped";

    program.kill();
    ASSERT_TRUE(program.waitForFinished(10000));
    // Gone, or a zombie nobody reaps (the system's first process may not).
    const auto ended = [](qint64 pid) {
        const QByteArray stat = procFile(pid, "stat");
        const int close = int(stat.lastIndexOf(')'));
        return close < 0 || stat.mid(close + 2, 1) == "Z";
    };
    for (qint64 pid : session)
        EXPECT_TRUE(test::waitFor([&] { return ended(pid); }, 15000))
            << procFile(pid, "comm").trimmed().constData() << " " << pid << " still runs";
}
