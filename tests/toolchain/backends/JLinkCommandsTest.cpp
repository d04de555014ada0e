// J-Link's GDB server and J-Flash as program and argument lists: the target
// name from the correspondence, the programs of the J-Link folder, the
// J-Flash project from the first script folder that holds it, and J-Flash
// run for real as a stand-in that records its arguments.
#include "core/settings/ApplicationSettings.h"
#include "tests/support/TestSupport.h"
#include "toolchain/messages/CompilerMsgUnit.h"
#include "toolchain/backends/EmbeddedFlashUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QEventLoop>
#include <QTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::toolchain;

namespace {

// A program that writes each of its arguments on a line of `log`.
void writeRecorder(const QString &path, const QString &log)
{
    // Only %1 is filled in by arg(); the shell's %s passes through untouched. The log path stands
    // in single quotes, so blanks in it are fine but it must not hold a single quote. The
    // redirection covers the whole loop, so each run replaces the log instead of adding to it.
    test::writeFile(path, QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1'\n")
                              .arg(log)
                              .toUtf8());
    // The script can be started directly only with an execute bit, so the owner's is added to the
    // permissions the file already has.
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
}

// The folder tree of one test, deleted with its QTemporaryDir. dir must stay the first member: the
// paths below are initialized from it, in the order of declaration.
struct Folders {
    QTemporaryDir dir;
    QString tools = dir.filePath(QStringLiteral("J Link"));   // a blank in the folder
    QString first = dir.filePath(QStringLiteral("scripts one"));
    QString second = dir.filePath(QStringLiteral("scripts two"));
    QString log = dir.filePath(QStringLiteral("argv.txt"));
    // Only the folders are made. No program, project or log exists yet, so each test starts from
    // an installation without tools and adds the files it needs.
    Folders()
    {
        QDir().mkpath(tools);
        QDir().mkpath(first);
        QDir().mkpath(second);
    }
    // Returns a new object at each call, so a test can change its copy without touching the next
    // one.
    core::TDebuggerSettings settings() const
    {
        core::TDebuggerSettings s;
        s.ToolPath = tools;
        // The order matters: a project found in the first folder hides one of the same name in the
        // second.
        s.ScriptPaths = {first, second};
        // LPC1768 gets a target that differs from its name, which shows whether a plan uses the
        // translated one. LPC1343 occurs only inside xLPC1343, so it has no target, while LPC1769
        // is not mentioned and passes unchanged.
        s.TargetCorrespondence = {QStringLiteral("LPC1768=LPC1768_JL"), QStringLiteral("xLPC1343=N/A")};
        return s;
    }
};

// Waits for the job's end: 1 success, 0 failure, -1 no end within 10 s.
int waitForJob(TFlashJob &job)
{
    // Remains -1 unless finished() arrives, which tells a job that hangs from one that fails.
    int result = -1;
    QEventLoop loop;
    // The bool becomes 1 or 0. With loop as the context object, the connection ends when this
    // function returns, so the lambda cannot run later with references to dead locals.
    QObject::connect(&job, &TFlashJob::finished, &loop, [&](bool ok) {
        result = ok;
        loop.quit();
    });
    // Bound to loop as well: a timer still pending after an early end does nothing once loop is
    // gone.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    // A job that is no longer running would not end the loop, which would then wait out the 10 s.
    // Such a job gives -1 at once.
    if (job.isRunning())
        loop.exec();
    return result;
}

} // namespace

// The expected names follow from two questions. Does the list's text contain the device exactly as
// written? If not, the name passes unchanged. If so, an entry with that name, compared ignoring
// case, gives the target, and without such an entry the target is empty.
TEST(JLinkCommands, TargetNameFollowsTheCorrespondence)
{
    // The cases differ on purpose: "LPC1768" is found in the text through the value LPC1768_JL and
    // then matches the entry lpc1768, whereas "Lpc1768" occurs nowhere in that spelling.
    const QStringList list = {QStringLiteral("lpc1768=LPC1768_JL"), QStringLiteral("ATSAM3X8EX=SAM3X8E")};
    const struct {
        const char *device;
        const char *target;
    } cases[] = {
        {"lpc1768", "LPC1768_JL"}, // listed under its own name
        {"LPC1768", "LPC1768_JL"}, // names compared ignoring case
        {"Lpc1768", "Lpc1768"},    // not in the text as written: passed unchanged
        {"LPC1343", "LPC1343"},    // not mentioned at all
        {"ATSAM3X8E", ""},         // only inside another entry's name
        {"SAM3X8E", ""},           // only as another entry's value
    };
    for (const auto &c : cases)
        EXPECT_EQ(JLinkTargetName(QLatin1String(c.device), list), QLatin1String(c.target)) << c.device;

    // A name that cannot be a device name (a settings file written by hand)
    // is no target: the server and J-Flash are not started with it.
    const QStringList hostile = {QStringLiteral("LPC1768=LPC1768 -x;rm -rf"), QStringLiteral("LPC1343=-if"),
                                 QStringLiteral("SAM3S=ATSAM3S4C"), QStringLiteral("LPC1114=NXP/LPC11xx.x_1-2")};
    // The blank and the semicolon in the value rule it out; the result is empty, not the part
    // before the blank.
    EXPECT_EQ(JLinkTargetName(QStringLiteral("LPC1768"), hostile), QString());
    // A leading hyphen would make the target look like an option on the command line.
    EXPECT_EQ(JLinkTargetName(QStringLiteral("LPC1343"), hostile), QString());
    EXPECT_EQ(JLinkTargetName(QStringLiteral("SAM3S"), hostile), QStringLiteral("ATSAM3S4C"));
    // A slash, a dot, an underscore and an inner hyphen are allowed in a target name.
    EXPECT_EQ(JLinkTargetName(QStringLiteral("LPC1114"), hostile), QStringLiteral("NXP/LPC11xx.x_1-2"));
    // The check covers unlisted names too: this one is not in the list and would pass unchanged,
    // but its blank makes the result empty.
    EXPECT_EQ(JLinkTargetName(QStringLiteral("LPC 17"), hostile), QString());
}

TEST(JLinkCommands, JFlashArgumentsForEveryKind)
{
    Folders f;
    // The program and the project must be on disk before the first plan, because JFlashPlan looks
    // for both and returns an error when one is missing.
    writeRecorder(QDir(f.tools).filePath(QStringLiteral("JFlashARM")), f.log);
    const QString project = QDir(f.first).filePath(QStringLiteral("LPC1768_JL.jflash"));
    test::writeFile(project, "project");
    // Neither this file nor its folder is created: the plan only puts the path into arguments. The
    // blanks in both paths test the quoting.
    const QString hex = f.dir.filePath(QStringLiteral("out dir/Blink.hex"));
    const QString read = f.dir.filePath(QStringLiteral("read back.hex"));
    const QString program = QDir(f.tools).filePath(QStringLiteral("JFlashARM"));
    // arguments holds each path unquoted and joined to its option, while shown has quotes around
    // the path alone, as in -open"...". shown leaves out the program and so begins with a blank.
    const struct {
        int kind;
        QStringList arguments;
        QString shown;
    } cases[] = {
        {fkErase,
         {QStringLiteral("-openprj") + project, QStringLiteral("-erasechip"), QStringLiteral("-startapp"),
          QStringLiteral("-exit")},
         QStringLiteral(" -openprj\"%1\" -erasechip -startapp -exit").arg(project)},
        {fkWrite,
         {QStringLiteral("-openprj") + project, QStringLiteral("-open") + hex, QStringLiteral("-auto"),
          QStringLiteral("-startapp"), QStringLiteral("-exit")},
         QStringLiteral(" -openprj\"%1\" -open\"%2\" -auto -startapp -exit").arg(project, hex)},
        {fkRead,
         {QStringLiteral("-openprj") + project, QStringLiteral("-readchip"), QStringLiteral("-saveas") + read,
          QStringLiteral("-startapp"), QStringLiteral("-exit")},
         QStringLiteral(" -openprj\"%1\" -readchip -saveas\"%2\" -startapp -exit").arg(project, read)},
        {fkVerify,
         {QStringLiteral("-openprj") + project, QStringLiteral("-verify"), QStringLiteral("-startapp"),
          QStringLiteral("-exit")},
         QStringLiteral(" -openprj\"%1\" -verify -startapp -exit").arg(project)},
    };
    for (const auto &c : cases) {
        // Both file names are passed for each kind, though only fkWrite uses hex and only fkRead
        // uses read; the full comparison below shows that the others ignore them.
        const TToolPlan plan = JFlashPlan(f.settings(), c.kind, QStringLiteral("LPC1768"), hex, read);
        ASSERT_TRUE(plan.error.isEmpty()) << plan.error.toStdString();
        EXPECT_EQ(plan.command.program(), program);
        EXPECT_EQ(plan.command.arguments(), c.arguments) << c.kind;
        EXPECT_EQ(plan.command.commandLine(), program + c.shown) << c.kind;

        // What J-Flash itself receives.
        QFile::remove(f.log);
        // With the log of the previous kind removed, a run that records nothing cannot pass on old
        // contents.
        TFlashJob job;
        ASSERT_TRUE(job.startJFlash(f.settings(), c.kind, QStringLiteral("LPC1768"), hex, read));
        EXPECT_EQ(waitForJob(job), 1);
        // One line per argument: a path split at its blank would give two lines here and fail the
        // comparison. The log is complete because the job has ended.
        EXPECT_EQ(QString::fromUtf8(test::readFile(f.log)), c.arguments.join(QLatin1Char('\n')) + QLatin1Char('\n'));
        EXPECT_TRUE(job.errors().isEmpty());
    }
}

TEST(JLinkCommands, JFlashProgramAndProjectFolders)
{
    Folders f;
    const core::TDebuggerSettings s = f.settings();
    // Plans anew at each call, so the same settings give different results as files are added
    // between the calls.
    auto plan = [&] { return JFlashPlan(s, fkErase, QStringLiteral("LPC1768"), QString(), QString()); };
    const QString projectName = QStringLiteral("LPC1768_JL.jflash");

    // No J-Flash in the folder.
    EXPECT_EQ(plan().error, QStringLiteral("Flashing process error: unable to find JLink tools. Please verify your "
                                           "JLink configuration."));
    // JFlash when JFlashARM is absent; JFlashARM first when both are there.
    writeRecorder(QDir(f.tools).filePath(QStringLiteral("JFlash")), f.log);
    // Without a project the plan would end in an error, and the program could not be checked. The
    // first plan above had neither tool nor project and reported the tool, so that is looked for
    // first.
    test::writeFile(QDir(f.second).filePath(projectName), "second");
    EXPECT_EQ(plan().command.program(), QDir(f.tools).filePath(QStringLiteral("JFlash")));
    writeRecorder(QDir(f.tools).filePath(QStringLiteral("JFlashARM")), f.log);
    // JFlash is still in the folder, so this shows the preference and not just a search that finds
    // one file.
    EXPECT_EQ(plan().command.program(), QDir(f.tools).filePath(QStringLiteral("JFlashARM")));
    // Only the second folder holds the project; then both: the first wins.
    EXPECT_EQ(plan().command.arguments().first(), QStringLiteral("-openprj") + QDir(f.second).filePath(projectName));
    // The copy in the second folder stays, so both folders now hold the project.
    test::writeFile(QDir(f.first).filePath(projectName), "first");
    EXPECT_EQ(plan().command.arguments().first(), QStringLiteral("-openprj") + QDir(f.first).filePath(projectName));
    // A folder given with its trailing separator is not doubled.
    core::TDebuggerSettings slash = s;
    // Joining the parts as plain text would give "J Link//JFlashARM", which differs from the path
    // expected below.
    slash.ToolPath += QLatin1Char('/');
    EXPECT_EQ(JFlashPlan(slash, fkErase, QStringLiteral("LPC1768"), QString(), QString()).command.program(),
              QDir(f.tools).filePath(QStringLiteral("JFlashARM")));

    // A device without a project, and an empty target.
    EXPECT_EQ(JFlashPlan(s, fkErase, QStringLiteral("LPC1769"), QString(), QString()).error,
              QStringLiteral("Flashing process error: jflash script was not found. Please verify your JLink "
                             "configuration."));
    // LPC1769 above passes as its own target, and only its project file is missing. LPC1343 fails
    // earlier, at the correspondence, since the list has it only within xLPC1343.
    EXPECT_EQ(JFlashPlan(s, fkErase, QStringLiteral("LPC1343"), QString(), QString()).error,
              QStringLiteral("Flashing process error: unknow target. Please verify the target correspondence."));
}

TEST(JLinkCommands, FailuresBecomeMessagesRows)
{
    // The job reports through this registered pointer, so messages must outlive the registration.
    TCompilerMessages messages;
    setCompilerMessages(&messages);
    Folders f;
    TFlashJob job;
    // Nothing is installed yet, so the plan itself fails: startJFlash returns false, starts no
    // process and adds the first row.
    EXPECT_FALSE(job.startJFlash(f.settings(), fkWrite, QStringLiteral("LPC1768"), QString(), QString()));
    // A J-Flash that cannot be run.
    test::writeFile(QDir(f.tools).filePath(QStringLiteral("JFlashARM")), "not a program");
    // The project lets the plan succeed, so the next failure comes from the launch.
    test::writeFile(QDir(f.first).filePath(QStringLiteral("LPC1768_JL.jflash")), "project");
    // The start still returns true: a launch that fails is reported through finished(false), which
    // waitForJob turns into 0. The same job is used again after its refused start.
    ASSERT_TRUE(job.startJFlash(f.settings(), fkWrite, QStringLiteral("LPC1768"), QString(), QString()));
    EXPECT_EQ(waitForJob(job), 0);
    // Unregistered before the ASSERT below, which leaves the test at once when it fails and would
    // destroy messages while still registered.
    setCompilerMessages(nullptr);
    ASSERT_EQ(messages.count(), 2);
    EXPECT_EQ(messages.row(0).Text, QStringLiteral("Flashing process error: unable to find JLink tools. Please "
                                                   "verify your JLink configuration."));
    EXPECT_EQ(messages.row(1).Text, QStringLiteral("Flashing process error: unable to launch JLink Flash ARM. Please "
                                                   "verify your JLink configuration."));
    for (const TMessageRow &row : messages.rows()) {
        // These rows concern a tool and not a source text, so they carry no position and no unit.
        EXPECT_EQ(row.Kind, MsgFailure);
        EXPECT_TRUE(row.LineCol.isEmpty() && row.UnitName.isEmpty());
    }
}

TEST(JLinkCommands, GdbServerCommand)
{
    Folders f;
    core::TDebuggerSettings s = f.settings();
    s.Protocol = QStringLiteral("SWD");
    // Set to a value that must not turn up: the argument list below has no speed, and the
    // connection asks for its own.
    s.Speed = 4000;
    EXPECT_EQ(JLinkServerPlan(s, QStringLiteral("LPC1768"), 2331).error,
              QStringLiteral("Debugging process error: unable to launch JLink GDB server."));
    writeRecorder(QDir(f.tools).filePath(QStringLiteral("JLinkGDBServerCL")), f.log);
    TToolPlan plan = JLinkServerPlan(s, QStringLiteral("LPC1768"), 2331);
    EXPECT_EQ(plan.command.program(), QDir(f.tools).filePath(QStringLiteral("JLinkGDBServerCL")));
    // Here each option and its value are separate arguments, unlike J-Flash's joined -openprj. The
    // whole list is compared, so an added option fails too.
    EXPECT_EQ(plan.command.arguments(),
              QStringList({QStringLiteral("-device"), QStringLiteral("LPC1768_JL"), QStringLiteral("-if"),
                           QStringLiteral("SWD"), QStringLiteral("-port"), QStringLiteral("2331")}));
    // GUI mode needs the other program: with only JLinkGDBServerCL present the plan must fail, not
    // fall back to it.
    s.UseGUIMode = true;
    EXPECT_FALSE(JLinkServerPlan(s, QStringLiteral("LPC1768"), 2331).error.isEmpty());
    writeRecorder(QDir(f.tools).filePath(QStringLiteral("JLinkGDBServer")), f.log);
    plan = JLinkServerPlan(s, QStringLiteral("LPC1769"), 2400);
    EXPECT_EQ(plan.command.program(), QDir(f.tools).filePath(QStringLiteral("JLinkGDBServer")));
    // Index 1 is the value after -device; LPC1769 is not in the correspondence and so keeps its
    // name.
    EXPECT_EQ(plan.command.arguments().at(1), QStringLiteral("LPC1769"));
    EXPECT_EQ(plan.command.arguments().last(), QStringLiteral("2400"));
    // The GUI server is in place by now, so the error can only come from the missing target.
    EXPECT_EQ(JLinkServerPlan(s, QStringLiteral("LPC1343"), 2331).error,
              QStringLiteral("Debugging process error: unknow target. Please verify the target correspondence."));

    // The connection asks for 500K whatever the speed setting says.
    const QList<TGdbCommand> connect = JLinkConnectCommands(QStringLiteral("\"/p/Blink.elf\""));
    // first() and last() need a list that is not empty, so the test stops here otherwise.
    ASSERT_FALSE(connect.isEmpty());
    // The outer parentheses keep the comma within the braces from splitting the macro's arguments.
    EXPECT_EQ(connect.first(), (TGdbCommand{QStringLiteral("monitor speed"), QStringLiteral("500K")}));
    EXPECT_EQ(connect.last(), (TGdbCommand{QStringLiteral("c"), QString()}));
}

// A J-Flash run that fails says why: its error lines and its exit code, as
// OpenOCD's do; an error line alone fails the job too.
TEST(JLinkCommands, AFailedJFlashRunGivesItsReasons)
{
    TCompilerMessages messages;
    setCompilerMessages(&messages);
    Folders f;
    // Written once for all cases; only the J-Flash script changes from case to case.
    test::writeFile(QDir(f.first).filePath(QStringLiteral("LPC1768_JL.jflash")), "project");
    const QString jflash = QDir(f.tools).filePath(QStringLiteral("JFlashARM"));
    // ok is the result of waitForJob. In the first case the progress line gives no row, "ERROR: "
    // is cut from the next line, and exit code 1 adds a second row. In the second case the error
    // line alone makes the job fail, and exit code 0 adds no row.
    const struct {
        const char *script;
        int ok;
        QStringList rows;
    } cases[] = {
        {"echo 'Connecting to target...'\necho 'ERROR: Could not connect to target.'\nexit 1\n", 0,
         {"Flashing process error: Could not connect to target.", "Flashing process error: J-Flash ended with exit code 1."}},
        {"echo 'Error: Programming failed @ address 0x00000000'\nexit 0\n", 0,
         {"Flashing process error: Programming failed @ address 0x00000000"}},
        {"exit 3\n", 0, {"Flashing process error: J-Flash ended with exit code 3."}},
        {"echo 'Target erased successfully.'\nexit 0\n", 1, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.script);
        // messages is shared by all cases, unlike the job, so the rows of the previous case must
        // go first.
        messages.Clear();
        test::writeFile(jflash, QByteArray("#!/bin/sh\n") + c.script);
        QFile::setPermissions(jflash, QFile::permissions(jflash) | QFileDevice::ExeOwner);
        TFlashJob job;
        ASSERT_TRUE(job.startJFlash(f.settings(), fkErase, QStringLiteral("LPC1768"), QString(), QString()));
        EXPECT_EQ(waitForJob(job), c.ok);
        QStringList rows;
        for (const TMessageRow &row : messages.rows()) {
            EXPECT_EQ(row.Kind, MsgFailure);
            rows << row.Text;
        }
        EXPECT_EQ(rows, c.rows);
        // The same texts in the same order reach both the messages and the job's own list; a
        // successful run leaves both empty.
        EXPECT_EQ(job.errors(), c.rows);
    }
    setCompilerMessages(nullptr);
}
