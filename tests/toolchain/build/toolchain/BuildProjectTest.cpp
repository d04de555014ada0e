// Whole builds through the build job with the real cross compiler, the
// shipped containers, the resource library, the device definitions and the
// shipped GPIO library, in a program folder of its own: its Bin/, McuDefs/
// and containers link to the installation tree the build made, while the
// units the build unpacks land in its own Libs/.

#include "core/settings/ApplicationSettings.h"
#include "core/data/DataFile.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "platform/InstallPaths.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ToolchainTree.h"
#include "toolchain/startup/ARMPlatformManagement.h"
#include "toolchain/messages/CompilerMsgUnit.h"
#include "toolchain/build/CompilerWindowUnit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>

using namespace velmora;
using namespace velmora::toolchain;

namespace {

const char kBlink[] = "program Blink;\r\n"
                      "\r\n"
                      "uses\r\n"
                      "  SysInit, LPC17xxGPIO;\r\n"
                      "\r\n"
                      "const\r\n"
                      "  LED = 1 shl 18;\r\n"
                      "\r\n"
                      "var\r\n"
                      "  Delay: LongWord;\r\n"
                      "\r\n"
                      "begin\r\n"
                      "  GPIO_SetDir(GPIO_PORT1, LED, GPIO_OUTPUT);\r\n"
                      "  while True do\r\n"
                      "  begin\r\n"
                      "    GPIO_Toggle(GPIO_PORT1, LED);\r\n"
                      "    for Delay := 0 to 100000 do\r\n"
                      "      ;\r\n"
                      "  end;\r\n"
                      "end.\r\n";

// Line 13 names a routine that does not exist, line 16 passes a text.
const char kBroken[] = "program Blink;\r\n"
                       "\r\n"
                       "uses\r\n"
                       "  SysInit, LPC17xxGPIO;\r\n"
                       "\r\n"
                       "const\r\n"
                       "  LED = 1 shl 18;\r\n"
                       "\r\n"
                       "var\r\n"
                       "  Delay: LongWord;\r\n"
                       "\r\n"
                       "begin\r\n"
                       "  GPIO_SetDirection(GPIO_PORT1, LED, GPIO_OUTPUT);\r\n"
                       "  while True do\r\n"
                       "  begin\r\n"
                       "    GPIO_Toggle(GPIO_PORT1, 'LED');\r\n"
                       "  end;\r\n"
                       "end.\r\n";

// The data bytes of an Intel HEX file counted from the length of each record
// (a different reading from the byte-count field the build adds up).
// The data bytes of the file's data records (type 00), read from each
// record's own length.
qint64 recordBytes(const QString &hex)
{
    qint64 n = 0;
    for (const QByteArray &line : test::readFile(hex).split('\n')) {
        const QByteArray record = line.trimmed();
        if (record.startsWith(':') && record.mid(7, 2) == "00")
            n += (record.size() - 11) / 2;
    }
    return n;
}

class BuildProjectTest : public ::testing::Test
{
protected:
    test::ToolchainTree programTree;
    test::ToolchainModels models;
    core::TSettings &settings = models.settings;
    TCompilerMessages &messages = models.messages;
    const QString root = programTree.root();
    QTemporaryDir projectDir;
    std::unique_ptr<core::TIDEProject> project;
    QString folder;

    void SetUp() override
    {
        folder = QDir::cleanPath(projectDir.path()) + '/';
        ASSERT_TRUE(QFileInfo(root + "Libs/LPC17xxGPIO.ecl").isFile()) << "the build makes the library containers";

        project = std::make_unique<core::TIDEProject>();
        project->SetDevice("LPC1768");
        TARMPlatform::of(project.get())->SelectDevice("LPC1768");
        project->SetFileName(folder + "Blink.kvproj");
        project->SaveToFile(project->FileName());
    }

    // Unit files in the program's Libs/ and unit folders left in the project.
    QStringList unpacked() const
    {
        return QDir(root + "Libs").entryList({"*.ppu", "*.o"}, QDir::Files)
               + QDir(folder).entryList({".build-units-*"}, QDir::AllEntries | QDir::Hidden);
    }

    QList<TMessageRow> rowsOfKind(int kind) const
    {
        QList<TMessageRow> out;
        for (const TMessageRow &r : messages.rows())
            if (r.Kind == kind)
                out << r;
        return out;
    }

    QString allRows() const
    {
        QStringList out;
        for (const TMessageRow &r : messages.rows())
            out << QStringLiteral("%1|%2|%3|%4").arg(r.LineCol, r.UnitName, r.Text).arg(r.Kind);
        for (const QString &l : lastOutput)
            out << "> " + l;
        return out.join('\n');
    }
    QStringList lastOutput;
};

} // namespace

TEST_F(BuildProjectTest, ProgramUsingTheLibraryBuildsIntoAHexFile)
{
    test::writeFile(folder + "Blink.tps", kBlink);
    for (const int mode : {bmRelease, bmHardwareDebug}) {
        for (const bool ansi : {false, true}) {
            settings.UseAnsiString = ansi;
            TBuildJob job(project.get());
            const bool ok = job.BuildProject(mode);
            lastOutput = job.outputLines();
            ASSERT_TRUE(ok) << allRows().toStdString();
            const QString hex = folder + "Blink.hex";
            ASSERT_TRUE(QFileInfo(hex).isFile());
            const qint64 size = recordBytes(hex);
            EXPECT_GT(size, 1000);
            EXPECT_EQ(job.taskText(), QStringLiteral("Hex file size: %1 bytes.").arg(size));
            EXPECT_EQ(messages.rows().last().Text, "Blink.kvproj was compiled successfully !");
            EXPECT_TRUE(rowsOfKind(MsgFailure).isEmpty()) << allRows().toStdString();
            // The library's define reached the compiler and its unit was linked.
            EXPECT_TRUE(job.command().arguments.contains("-dLPC17xxGPIOVersion:=1"));
            EXPECT_TRUE(QFileInfo(folder + "Blink.elf").isFile());
            // The compiler's binary image only when "Generate Bin file" is on.
            EXPECT_FALSE(QFileInfo::exists(folder + "Blink.bin"));
            EXPECT_TRUE(unpacked().isEmpty()) << unpacked().join(' ').toStdString();
            EXPECT_FALSE(QFileInfo::exists(folder + "SysInit.tps"));
            // Well inside the time limit.
            EXPECT_LT(job.elapsedMs(), 20000);
        }
    }
    settings.CreateBinFile = true;
    TBuildJob job(project.get());
    ASSERT_TRUE(job.BuildProject(bmRelease)) << allRows().toStdString();
    EXPECT_TRUE(QFileInfo(folder + "Blink.bin").isFile());
}

TEST_F(BuildProjectTest, ProgramWithTwoErrorsGivesTwoRowsAndNoHex)
{
    test::writeFile(folder + "Blink.tps", kBroken);
    TBuildJob job(project.get());
    EXPECT_FALSE(job.BuildProject(bmRelease));
    lastOutput = job.outputLines();

    QList<TMessageRow> errors;
    for (const TMessageRow &r : messages.rows())
        if (r.Text.startsWith("Error: "))
            errors << r;
    ASSERT_EQ(errors.size(), 2) << allRows().toStdString();
    EXPECT_TRUE(errors[0].LineCol.startsWith("13 / ")) << errors[0].LineCol.toStdString();
    EXPECT_TRUE(errors[1].LineCol.startsWith("16 / ")) << errors[1].LineCol.toStdString();
    for (const TMessageRow &e : errors) {
        EXPECT_EQ(e.UnitName, "Blink.tps");
        EXPECT_EQ(e.Kind, MsgPlain);
    }
    EXPECT_EQ(messages.rows().at(messages.count() - 2).Text, "There are 2 error(s) !");
    EXPECT_EQ(messages.rows().last().Text, "Compilation aborted.");
    EXPECT_EQ(messages.rows().last().Kind, MsgFailure);
    EXPECT_EQ(job.taskText(), "There are 2 error(s) !");
    EXPECT_FALSE(QFileInfo::exists(folder + "Blink.hex"));
    EXPECT_TRUE(unpacked().isEmpty()) << unpacked().join(' ').toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder + "SysInit.tps"));
}

TEST_F(BuildProjectTest, ProgramMissingAnEndIsToldSoNotThatItsLibraryIsMissing)
{
    // kBlink without the "end;" of its loop.
    QByteArray text(kBlink);
    text.replace("    for Delay := 0 to 100000 do\r\n      ;\r\n  end;\r\n", "    for Delay := 0 to 100000 do\r\n      ;\r\n");
    ASSERT_NE(text, QByteArray(kBlink));
    test::writeFile(folder + "Blink.tps", text);
    TBuildJob job(project.get());
    EXPECT_FALSE(job.BuildProject(bmRelease));
    lastOutput = job.outputLines();
    EXPECT_TRUE(job.command().arguments.contains("-dLPC17xxGPIOVersion:=1")) << allRows().toStdString();
    EXPECT_FALSE(allRows().contains("Can't find unit")) << allRows().toStdString();
    QList<TMessageRow> errors;
    for (const TMessageRow &r : messages.rows())
        if (r.Text.startsWith("Error: "))
            errors << r;
    ASSERT_FALSE(errors.isEmpty()) << allRows().toStdString();
    EXPECT_EQ(errors.first().UnitName, "Blink.tps");
    EXPECT_TRUE(errors.first().LineCol.startsWith("19 / ")) << allRows().toStdString();
    EXPECT_TRUE(unpacked().isEmpty()) << unpacked().join(' ').toStdString();
}

TEST_F(BuildProjectTest, OnlyTheRunTimeUnitsTheProgramNeedsAreUnpacked)
{
    // The stand-in watches the build's unit folder (the first -Fu) while the
    // compiler runs: a wrapper script in place of Bin/fpcvexa lists the unit
    // files, then runs the compiler.
    const QString real = root + "Bin/fpcvexa";
    const QString compiler = root + "Bin/fpcvexa.real";
    ASSERT_TRUE(QFile::rename(real, compiler));
    test::writeFile(real, "#!/bin/sh\nfor a; do case $a in -Fu*) ls \"${a#-Fu}\" >> \"$(dirname \"$0\")/seen.txt\"; break;; esac; done\n"
                          "echo --- >> \"$(dirname \"$0\")/seen.txt\"\nexec \"$(dirname \"$0\")/fpcvexa.real\" \"$@\"\n");
    QFile::setPermissions(real, QFile::permissions(real) | QFile::ExeOwner);
    auto runs = [&] {
        QStringList out;
        for (const QString &run : QString::fromLatin1(test::readFile(root + "Bin/seen.txt")).split("---\n", Qt::SkipEmptyParts))
            out << QStringList(run.split('\n', Qt::SkipEmptyParts).filter(QRegularExpression("\\.ppu$"))).join(' ');
        QFile::remove(root + "Bin/seen.txt");
        return out;
    };

    const struct {
        const char *name;
        QByteArray uses;
        QString ppus; // what the (last) run saw
        int runs;
        bool ok;
    } cases[] = {
        {"the plain program", "SysInit, LPC17xxGPIO", "DeviceRegisters.ppu LPC17xxGPIO.ppu SysCfg.ppu lpc1768.ppu system.ppu", 1, true},
        {"a run-time unit and what it uses", "SysInit, LPC17xxGPIO, Strings",
         "DeviceRegisters.ppu LPC17xxGPIO.ppu SysCfg.ppu lpc1768.ppu strings.ppu system.ppu", 1, true},
        // The scan knows none of the compiler's symbols: the compiler asks
        // for the unit, and the build runs it again with every unit.
        {"a unit the scan cannot see", "SysInit, LPC17xxGPIO {$IFDEF LPC1768}, Strings{$ENDIF}", "", 2, true},
        // A unit that is nowhere is the compiler's error, after one run.
        {"a unit that does not exist", "SysInit, LPC17xxGPIO, NoSuchUnit",
         "DeviceRegisters.ppu LPC17xxGPIO.ppu SysCfg.ppu lpc1768.ppu system.ppu", 1, false},
    };
    for (const auto &c : cases) {
        QByteArray text(kBlink);
        text.replace("  SysInit, LPC17xxGPIO;", "  " + c.uses + ";");
        test::writeFile(folder + "Blink.tps", text);
        messages.Clear();
        TBuildJob job(project.get());
        const bool ok = job.BuildProject(bmRelease);
        lastOutput = job.outputLines();
        EXPECT_EQ(ok, c.ok) << c.name << "\n" << allRows().toStdString();
        EXPECT_EQ(allRows().contains("Error: Can't find unit"), !c.ok) << c.name << "\n" << allRows().toStdString();
        const QStringList seen = runs();
        EXPECT_EQ(seen.size(), c.runs) << c.name;
        if (!c.ppus.isEmpty()) {
            EXPECT_EQ(seen.value(seen.size() - 1), c.ppus) << c.name;
        } else {
            EXPECT_TRUE(seen.value(seen.size() - 1).contains("classes.ppu")) << c.name;
        }
        EXPECT_TRUE(unpacked().isEmpty()) << c.name << unpacked().join(' ').toStdString();
    }
}

// The installation may belong to another user (a package under /usr): the
// build writes nothing into it. As root the test runs itself again as the
// unprivileged user "nobody" on the shipped tree, which that user cannot
// write; as any other user it makes its own program folder's Libs/ read-only.
TEST_F(BuildProjectTest, AnInstallationTheUserCannotWriteBuilds)
{
    const QByteArray childProject = qgetenv("VELMORA_READONLY_BUILD_PROJECT");
    auto buildIn = [&](const QString &dir) {
        core::TIDEProject p;
        p.SetDevice("LPC1768");
        TARMPlatform::of(&p)->SelectDevice("LPC1768");
        p.SetFileName(dir + "Blink.kvproj");
        p.SaveToFile(p.FileName());
        test::writeFile(dir + "Blink.tps", kBlink);
        TBuildJob job(&p);
        const bool ok = job.BuildProject(bmRelease);
        lastOutput = job.outputLines();
        EXPECT_TRUE(ok) << allRows().toStdString();
        EXPECT_GT(recordBytes(dir + "Blink.hex"), 1000);
        EXPECT_TRUE(QDir(dir).entryList({".build-units-*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
    };
    if (!childProject.isEmpty()) {
        platform::setProgramDirOverride(QStringLiteral(VELMORA_INSTALL_TREE "/"));
        buildIn(QString::fromLocal8Bit(childProject) + '/');
        return;
    }
    if (geteuid() != 0) {
        const QString libs = root + "Libs";
        QFile::setPermissions(libs, QFile::ReadOwner | QFile::ExeOwner);
        buildIn(folder);
        QFile::setPermissions(libs, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return;
    }
    const passwd *nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    // The unprivileged user must reach the test program and the tree; a
    // checkout below a folder only root may enter (a home of 0700) does not.
    if (QProcess::execute("runuser", {"-u", "nobody", "--", "test", "-x", QCoreApplication::applicationFilePath()}) != 0 ||
        QProcess::execute("runuser", {"-u", "nobody", "--", "test", "-r", VELMORA_INSTALL_TREE "/Libs/System.ecl"}) != 0)
        GTEST_SKIP() << "nobody cannot reach " << QCoreApplication::applicationFilePath().toStdString();
    ASSERT_EQ(access(VELMORA_INSTALL_TREE "/Libs", W_OK), 0) << "root can write the tree, nobody cannot";
    const QString before = QDir(VELMORA_INSTALL_TREE "/Libs").entryList(QDir::Files).join(' ');
    QTemporaryDir home;
    ASSERT_EQ(chown(QFile::encodeName(home.path()).constData(), nobody->pw_uid, nobody->pw_gid), 0);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VELMORA_READONLY_BUILD_PROJECT", home.path());
    env.insert("HOME", home.path());
    env.insert("TMPDIR", home.path());
    env.remove("XDG_RUNTIME_DIR");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start("runuser", {"-u", "nobody", "--", QCoreApplication::applicationFilePath(),
                            "--gtest_filter=BuildProjectTest.AnInstallationTheUserCannotWriteBuilds"});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    EXPECT_TRUE(QFileInfo(home.path() + "/Blink.hex").isFile());
    EXPECT_EQ(QDir(VELMORA_INSTALL_TREE "/Libs").entryList(QDir::Files).join(' '), before);
}

// Two builds at once (two projects, two devices) do not share their units:
// each HEX file is the one its build makes alone.
TEST_F(BuildProjectTest, TwoBuildsOfDifferentDevicesAtOnceGiveTheirOwnHexFiles)
{
    QTemporaryDir otherDir;
    const QString other = QDir::cleanPath(otherDir.path()) + '/';
    test::writeFile(folder + "Blink.tps", kBlink);
    core::TIDEProject second;
    second.SetDevice("LPC1343");
    TARMPlatform::of(&second)->SelectDevice("LPC1343");
    second.SetFileName(other + "Count.kvproj");
    second.SaveToFile(second.FileName());
    test::writeFile(other + "Count.tps", "program Count;\r\n\r\nuses\r\n  SysInit;\r\n\r\nvar\r\n  N: LongWord;\r\n\r\n"
                                         "begin\r\n  N := 0;\r\n  while True do\r\n    Inc(N, 3);\r\nend.\r\n");
    const QString hexA = folder + "Blink.hex", hexB = other + "Count.hex";
    QByteArray aloneA, aloneB;
    {
        TBuildJob a(project.get());
        ASSERT_TRUE(a.BuildProject(bmRelease)) << allRows().toStdString();
        TBuildJob b(&second);
        ASSERT_TRUE(b.BuildProject(bmRelease)) << allRows().toStdString();
        aloneA = test::readFile(hexA);
        aloneB = test::readFile(hexB);
        ASSERT_NE(aloneA, aloneB);
    }
    for (int round = 0; round < 3; ++round) {
        QFile::remove(hexA);
        QFile::remove(hexB);
        messages.Clear();
        TBuildJob a(project.get()), b(&second);
        int ended = 0;
        QObject::connect(&a, &TBuildJob::finished, [&] { ++ended; });
        QObject::connect(&b, &TBuildJob::finished, [&] { ++ended; });
        a.start(bmRelease);
        b.start(bmRelease);
        // Both compilers run at the same time.
        EXPECT_TRUE(a.isRunning() && b.isRunning());
        ASSERT_TRUE(test::waitFor([&] { return ended == 2; }, 60000));
        EXPECT_TRUE(a.result()) << round << allRows().toStdString();
        EXPECT_TRUE(b.result()) << round << allRows().toStdString();
        EXPECT_EQ(test::readFile(hexA), aloneA) << round;
        EXPECT_EQ(test::readFile(hexB), aloneB) << round;
        EXPECT_TRUE(unpacked().isEmpty()) << unpacked().join(' ').toStdString();
        EXPECT_TRUE(QDir(other).entryList({".build-units-*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
    }
}

TEST(PpuUsedUnits, TheCompiledRunTimeUnitsAgreeWithPpudump)
{
    core::TDataFile container(QStringLiteral(VELMORA_INSTALL_TREE "/Libs/System.ecl"));
    QTemporaryDir dir;
    int compared = 0;
    for (const char *unit : {"system", "objpas", "sysutils", "classes", "math", "strings", "macpas", "lpc1768"}) {
        QByteArray ppu;
        ASSERT_GE(container.ReadStream(unit, "ppuFile", ppu), 0) << unit;
        bool ok = false;
        const QStringList mine = PpuUsedUnits(ppu, &ok);
        EXPECT_TRUE(ok) << unit;
        const QString file = dir.filePath(QString::fromLatin1(unit) + ".ppu");
        test::writeFile(file, ppu);
        QProcess dump;
        dump.start("ppudump", {file});
        ASSERT_TRUE(dump.waitForFinished(30000));
        QStringList theirs;
        static const QRegularExpression line("^Uses unit: (\\w+)", QRegularExpression::MultilineOption);
        for (auto it = line.globalMatch(QString::fromLatin1(dump.readAllStandardOutput())); it.hasNext();)
            theirs << it.next().captured(1);
        EXPECT_EQ(mine.join(','), theirs.join(',')) << unit;
        compared += !theirs.isEmpty();
    }
    EXPECT_GE(compared, 7);

    bool ok = true;
    EXPECT_TRUE(PpuUsedUnits("PPU", &ok).isEmpty());
    EXPECT_FALSE(ok);
    EXPECT_TRUE(PpuUsedUnits("not a unit file at all, but long enough to hold a header", &ok).isEmpty());
    EXPECT_FALSE(ok);
}

// The linker's own lines are rows of their own, before the compiler's
// "Error while linking": a routine no unit defines, and data too big for
// the device's RAM (or code for its flash).
TEST_F(BuildProjectTest, LinkErrorsShowTheLinkersReasons)
{
    const struct {
        const char *what;
        const char *declarations;
        const char *statements;
        const char *reason;
    } cases[] = {
        {"an undefined external", "procedure Missing; external name 'missing_routine';\r\n", "  Missing;\r\n",
         "undefined reference to `missing_routine'"},
        {"too big for RAM", "var\r\n  Big: array[0..20000] of LongWord;\r\n", "  Big[5] := 1;\r\n",
         "region `ram' overflowed by"},
        {"too big for flash", "const\r\n  Table: array[0..200000] of LongWord = (" , "", "region `flash' overflowed by"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        messages.Clear();
        QByteArray text = "program Blink;\r\n\r\nuses\r\n  SysInit;\r\n\r\n";
        if (QByteArray(c.what) == "too big for flash") {
            text += c.declarations;
            for (int i = 0; i < 200000; ++i)
                text += QByteArray::number(i * 7) + ", ";
            text += "0);\r\nvar\r\n  I: LongInt;\r\n";
            text += "begin\r\n  I := 5;\r\n  while Table[I] <> 1 do\r\n    Inc(I);\r\nend.\r\n";
        } else {
            text += c.declarations;
            text += QByteArray("begin\r\n") + c.statements + "end.\r\n";
        }
        test::writeFile(folder + "Blink.tps", text);
        TBuildJob job(project.get());
        EXPECT_FALSE(job.BuildProject(bmRelease));
        lastOutput = job.outputLines();
        const QList<TMessageRow> failures = rowsOfKind(MsgFailure);
        bool told = false;
        for (const TMessageRow &r : messages.rows())
            told = told || r.Text.contains(QLatin1String(c.reason));
        EXPECT_TRUE(told) << allRows().toStdString();
        EXPECT_FALSE(allRows().contains(QLatin1String("arm-none-eabi-ld:"))) << "without the linker's path";
        EXPECT_FALSE(failures.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(folder + "Blink.hex"));
    }
}

// An undefined reference in a simulator debug build (with line information)
// and in a release build (without): the compiler's "Error while linking"
// row has no location (the compiler names the line after "end."), the
// reference's row names the routine that needs the symbol and is located at
// the call where the object has line information, else at the routine's
// heading; the summary counts both error rows; the linker's response file
// goes with the build.
TEST_F(BuildProjectTest, AnUndefinedReferenceNamesItsRoutineAndItsLine)
{
    test::writeFile(folder + "Blink.tps", "program Blink;\r\n"                            //  1
                                          "\r\n"                                          //  2
                                          "uses\r\n"                                      //  3
                                          "  SysInit;\r\n"                                //  4
                                          "\r\n"                                          //  5
                                          "procedure Missing; external name 'missing_routine';\r\n" // 6
                                          "\r\n"                                          //  7
                                          "procedure Caller;\r\n"                         //  8
                                          "begin\r\n"                                     //  9
                                          "  Missing;\r\n"                                // 10
                                          "end;\r\n"                                      // 11
                                          "\r\n"                                          // 12
                                          "begin\r\n"                                     // 13
                                          "  Caller;\r\n"                                 // 14
                                          "end.\r\n");                                    // 15
    const struct {
        int mode;
        const char *routine; // as the debug information names it, or demangled
        const char *lineCol; // of the reference's row
        const char *unit;
    } cases[] = {{bmSimulatorDebug, "CALLER", "10", "Blink.tps"}, {bmRelease, "BLINK.CALLER", "8", "Blink.tps"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        messages.Clear();
        TBuildJob job(project.get());
        EXPECT_FALSE(job.BuildProject(c.mode));
        lastOutput = job.outputLines();
        QList<TMessageRow> references;
        for (const TMessageRow &r : messages.rows()) {
            EXPECT_NE(r.LineCol, QStringLiteral("16")) << "no row on the line after end.: " << allRows().toStdString();
            if (r.Text.contains(QLatin1String("undefined reference")))
                references << r;
            if (r.Text.contains(QLatin1String("Error while linking")))
                EXPECT_TRUE(r.LineCol.isEmpty() && r.UnitName.isEmpty()) << allRows().toStdString();
        }
        ASSERT_EQ(references.size(), 1) << allRows().toStdString();
        EXPECT_EQ(references.first().Text,
                  QStringLiteral("Error: undefined reference to `missing_routine' in ") + QLatin1String(c.routine))
            << allRows().toStdString();
        EXPECT_EQ(references.first().LineCol, QLatin1String(c.lineCol)) << allRows().toStdString();
        EXPECT_EQ(references.first().UnitName, QLatin1String(c.unit));
        EXPECT_TRUE(allRows().contains(QLatin1String("There are 2 error(s) !"))) << allRows().toStdString();
        EXPECT_EQ(QDir(folder).entryList({"link*.res"}, QDir::Files), QStringList()) << "the response file stays";
    }
}
