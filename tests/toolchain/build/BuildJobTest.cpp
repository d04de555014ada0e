// The build job against a stand-in compiler (tests/data/build/stub-compiler.sh
// installed as Bin/fpcvexa) in a temporary program folder with small unit
// containers, a resource library and a library index.

#include "core/settings/ApplicationSettings.h"
#include "core/data/DataFile.h"
#include "core/base/Exceptions.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "core/base/Prompter.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestSupport.h"
#include "tests/toolchain/startup/StartupTestSupport.h"
#include "toolchain/startup/ARMPlatformManagement.h"
#include "toolchain/messages/CompilerMsgUnit.h"
#include "toolchain/build/CompilerWindowUnit.h"
#include "toolchain/startup/DevicePropertiesUnit.h"

#include <QDateTime>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <memory>

using namespace velmora;
using namespace velmora::toolchain;

namespace {

// One data record of 16 bytes (its count field is hexadecimal 10) and the end record, so a build
// that yields this file reports 16 bytes.
const char kHex16[] = ":10000000000102030405060708090A0B0C0D0E0F78\n:00000001FF\n";

// Latin-1 turns every byte into one character, so comparisons see CR, LF and other odd bytes
// exactly as they are on disk.
QString bytesOf(const QString &path)
{
    return QString::fromLatin1(test::readFile(path));
}

class BuildJobTest : public ::testing::Test
{
public:
    test::TempInstallTree tree;
    QTemporaryDir projectDir;
    core::TSettings settings;
    TCompilerMessages messages;
    std::unique_ptr<core::TIDEProject> project;
    QString root;    // the program folder, with '/'
    QString folder;  // the project folder, with '/'

    // Has to be in place before the first project is made, since the tests reach the ARM side of a
    // project through TARMPlatform::of.
    static void SetUpTestSuite() { core::setProjectPlatformFactory(CreateARMPlatform); }

    // Also called by hand once per case in the table of failures, so it writes again every file a
    // case may remove and points folder back at the project folder. Settings, messages and hooks
    // are global, so they are registered here for each test.
    void SetUp() override
    {
        root = QDir::cleanPath(tree.path()) + '/';
        folder = QDir::cleanPath(projectDir.path()) + '/';
        core::setIDESettings(&settings);
        setCompilerMessages(&messages);
        setBuildHooks({});

        installStub();
        // The build only asks whether these tools are there, so empty files are enough.
        for (const char *tool : {"as", "ar", "ld", "objcopy", "objdump", "strip"})
            test::writeFile(root + "Bin/" + tool, "");

        // Two gaps are deliberate. objpas has no object record, and the list of run-time units in
        // writeResources names "absent", which has no record at all. The build has to pass over
        // both, so objpas.o is not among the units the release test expects.
        core::TDataFile system(root + "Libs/System.ecl");
        system.WriteStream("system", "ppuFile", "system-ppu");
        system.WriteStream("system", "oFile", "system-o");
        system.WriteStream("objpas", "ppuFile", "objpas-ppu");
        system.WriteStream("lpc1768", "ppuFile", "lpc1768-ppu");
        system.WriteStream("lpc1768", "oFile", "lpc1768-o");
        writeVariants(root + "Libs/SysCfg.ecl", "LPC1768", "syscfg");
        writeResources("[LPC1343]\r\nlpc13xx\r\n[LPC1768]\r\nlpc1768\r\n");
        // The second directive is quoted because it holds a blank. It has to reach the compiler as
        // the single argument "-dHAS BLANK", not as two.
        test::writeDeviceDefinition(root, "LPC1768",
                                    "object TDeviceDefinition\n  DeviceName = 'LPC1768'\n"
                                    "  CompilerDirectives = 'LPC1760,\"HAS BLANK\"'\nend\n");

        // Two of the four names must come to nothing: ABSENT has no container, and the last name
        // leads out of Libs/ to the compiler itself. LibrariesAreChosenByTheUnitsTheProgramUses
        // checks that the compiler file is left alone.
        core::TDataFile index(root + "Libs/libinfos.dat");
        for (const char *lib : {"GPIO", "ABSENT", "UART", "../Bin/fpcvexa"})
            index.WriteInteger("LIBRARY_TYPE", lib, 0);
        for (const char *lib : {"GPIO", "ABSENT", "UART", "../Bin/fpcvexa"})
            index.WriteInteger("LPC1768", lib, 1);
        writeVariants(root + "Libs/GPIO.ecl", "LPC1768", "gpio");
        // The version in the container's header becomes the define "-dGPIOVersion:=7". UART gets
        // no such record, and its define then carries 0.
        core::TDataFile(root + "Libs/GPIO.ecl").WriteInteger("HEADER", "Version", 7);
        writeVariants(root + "Libs/UART.ecl", "LPC1768", "uart");

        project = std::make_unique<core::TIDEProject>();
        project->SetFileName(folder + "Blink.kvproj");
        project->SetDevice("LPC1768");
        TARMPlatform::of(project.get())->SelectDevice("LPC1768");
        writeProgram("program Blink;\r\nuses GPIO;\r\nbegin\r\nend.\r\n");
    }

    // Takes back the pointers to settings and messages before those members are destroyed. Each
    // call only resets something, so the table of failures may run it once more than the test
    // framework does.
    void TearDown() override
    {
        setBuildHooks({});
        setCompilerMessages(nullptr);
        core::setIDESettings(nullptr);
    }

    // QFile::copy does not overwrite, so an older copy is removed first; this matters when SetUp
    // runs again in the same folder. The execute bit is added on the copy, since the build has to
    // start it as a program.
    void installStub()
    {
        const QString stub = root + "Bin/fpcvexa";
        QFile::remove(stub);
        ASSERT_TRUE(QFile::copy(test::dataPath("build/stub-compiler.sh"), stub));
        QFile::setPermissions(stub, QFile::permissions(stub) | QFile::ExeOwner);
    }

    // The eight unit records of a device; each holds "<tag>-<record name>".
    static void writeVariants(const QString &container, const QString &device, const QString &tag)
    {
        // Two modes, two string variants and two kinds make the eight records. With the tag
        // "gpio", the record RELEASE_SHORT_ppuFile holds "gpio-RELEASE_SHORT_ppuFile", so the text
        // of an unpacked unit tells which record it came from.
        core::TDataFile f(container);
        for (const char *mode : {"RELEASE", "DEBUG"})
            for (const char *variant : {"ANSI", "SHORT"})
                for (const char *kind : {"ppuFile", "oFile"}) {
                    const QString name = QStringLiteral("%1_%2_%3").arg(mode, variant, kind);
                    f.WriteStream(device, name, (tag + '-' + name).toLatin1());
                }
    }

    // Writes the whole library again, so the lists and the template change together. A startup
    // that was not given is null and brings in the shipped template. The test is isNull and not
    // isEmpty, so an empty template passed on purpose would be used as it is.
    void writeResources(const QByteArray &targetUnits, const QByteArray &startup = QByteArray())
    {
        test::writeResourceLibrary(
            root, {{"SYSTEMUNITS", test::zlibStream("system\r\nobjpas\r\nabsent\r\n")},
                   {"TARGETUNITS", test::zlibStream(targetUnits)},
                   {"STARTUP_LPC1760",
                    test::zlibStream(startup.isNull() ? test::shippedStartupTemplate("STARTUP_LPC1760") : startup)}});
    }

    // Returns the project's own field, not a copy: setting its Value changes what the next build
    // reads. The result is null when no configuration page has that name.
    TField *field(const char *name) const
    {
        for (TFields *page : TARMPlatform::of(project.get())->Properties().configurationPages())
            if (TField *f = TDeviceStartupProperties::FindField(*page, QLatin1String(name)))
                return f;
        return nullptr;
    }
    void writeProgram(const QByteArray &text) { test::writeFile(folder + "Blink.tps", text); }
    // The project and its program in a folder of that name in the project folder.
    void moveProject(const QString &name)
    {
        // Later checks look in folder, so it moves along with the project. The new program uses no
        // unit, so no library is involved.
        folder += name + '/';
        QDir().mkpath(folder);
        project->SetFileName(folder + "Blink.kvproj");
        writeProgram("program Blink;\r\nbegin\r\nend.\r\n");
    }
    void stubOutput(const QByteArray &text) { test::writeFile(root + "Bin/stub-output.txt", text); }
    void stubHex(const QByteArray &text = kHex16) { test::writeFile(root + "Bin/stub-hex.txt", text); }

    // Without a job from the caller, a local one runs the build and is destroyed on return. A test
    // that wants the task text, the picture or the command afterwards passes its own job.
    bool build(int mode = bmRelease, TBuildJob *job = nullptr)
    {
        TBuildJob own(project.get());
        TBuildJob &j = job ? *job : own;
        return j.BuildProject(mode);
    }

    QStringList stubArgs() const { return bytesOf(root + "Bin/stub-args.txt").split('\n', Qt::SkipEmptyParts); }
    QStringList stubUnits() const { return bytesOf(root + "Bin/stub-units.txt").split('\n', Qt::SkipEmptyParts); }

    // Each row becomes "line / column|unit|text|kind". Rows without a position therefore start
    // with "||", and in the expected texts kind 10 marks success, 20 a failure and 0 an ordinary
    // row.
    QStringList rows() const
    {
        QStringList out;
        for (const TMessageRow &r : messages.rows())
            out << QStringLiteral("%1|%2|%3|%4").arg(r.LineCol, r.UnitName, r.Text).arg(r.Kind);
        return out;
    }
    // The rows after "Compilation Started at ...", which carries the clock.
    QStringList rowsAfterStart() const
    {
        // The first row carries the time of day and cannot be compared as a whole. It is checked
        // by its beginning and removed, and an empty list is reported without touching first().
        QStringList r = rows();
        EXPECT_FALSE(r.isEmpty());
        if (!r.isEmpty()) {
            EXPECT_TRUE(r.first().startsWith("||Compilation Started at ")) << r.first().toStdString();
            r.removeFirst();
        }
        return r;
    }

    // Unit files in the program's Libs/ (none is ever written there) and
    // unit folders the builds left in the project folder.
    QStringList leftoverUnits() const
    {
        // The names starting with a dot are hidden, so the filter has to ask for hidden entries or
        // a folder left behind would go unseen.
        QStringList left = QDir(root + "Libs").entryList({"*.ppu", "*.o"}, QDir::Files);
        left << QDir(folder).entryList({".build-units-*"}, QDir::AllEntries | QDir::Hidden);
        return left;
    }
    // The folder the stand-in found the units in (its first -Fu).
    QString stubUnitDir() const { return bytesOf(root + "Bin/stub-unitdir.txt").trimmed(); }
};

} // namespace

TEST_F(BuildJobTest, ReleaseBuildRunsEveryStepAndReportsTheHexSize)
{
    // Mixes LF, CR LF and a last line without any line end. outputLines() has to hold the four
    // lines without their ends, while just the "lines compiled" line also becomes a message row.
    stubOutput("Target OS: Embedded\nCompiling Blink.tps\r\n12 lines compiled, 0.1 sec\nlast line");
    stubHex();
    TBuildJob job(project.get());
    QList<int> progress;
    QObject::connect(&job, &TBuildJob::progressChanged, [&](int p) { progress << p; });

    ASSERT_TRUE(job.BuildProject(bmRelease));

    EXPECT_EQ(rowsAfterStart(), QStringList({"||Recompiling the RTL...|0", "||Compiling Libraries...|0",
                                             "||Compiling Project...Blink.kvproj|0", "||12 lines compiled, 0.1 sec|0",
                                             "||Blink.kvproj was compiled successfully !|10"}));
    EXPECT_EQ(job.actionText(), "Compilation completed.");
    EXPECT_EQ(job.taskText(), "Hex file size: 16 bytes.");
    EXPECT_EQ(job.picture(), TBuildJob::picSuccess);
    EXPECT_EQ(job.progress(), 100);
    EXPECT_TRUE(job.timerEnabled());
    EXPECT_EQ(job.timerInterval(), 1000);
    EXPECT_FALSE(progress.isEmpty());
    // Progress may repeat a value but must not go back.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(job.outputLines(),
              QStringList({"Target OS: Embedded", "Compiling Blink.tps", "12 lines compiled, 0.1 sec", "last line"}));

    // The compiler ran in the project folder with every option of the build
    // as one argument each.
    const QString projectPath = QDir::cleanPath(folder);
    EXPECT_EQ(bytesOf(root + "Bin/stub-cwd.txt").trimmed(), projectPath);
    // The units were in a folder of the build's own in the project folder.
    const QString units = stubUnitDir();
    EXPECT_TRUE(QRegularExpression("^" + QRegularExpression::escape(folder) + "\\.build-units-\\w+$").match(units).hasMatch())
        << units.toStdString();
    // The arguments as the compiler gets them, without quotes. The run's own unit folder comes
    // before the project folder among the -Fu options, and the library's define follows those of
    // the device. The commandLine checked below is the same list as one text, with quotes around
    // folders and files.
    const QStringList expected = {"-FD" + root + "Bin", "-Fu" + units, "-Fu" + folder, "-dLPC1768",
                                  "-dRELEASE", "-dFPC_VERSION_271", "-dCM3", "-dCORTEXM3", "-Cparmv7m",
                                  "-dLPC1760", "-dHAS BLANK", "-Sm", "-dGPIOVersion:=7",
                                  "-vi", "-vh", "-vw", "-Parm", "-Tembedded", "-WpLPC1768", folder + "Blink.tps"};
    EXPECT_EQ(stubArgs(), expected);
    EXPECT_EQ(job.command().program, root + "Bin/fpcvexa");
    EXPECT_EQ(job.command().arguments, expected);
    EXPECT_EQ(job.command().commandLine,
              "\"" + root + "Bin/fpcvexa\" -FD\"" + root + "Bin\" -Fu\"" + units + "\" -Fu\"" + folder +
                  "\" -dLPC1768 -dRELEASE -dFPC_VERSION_271 -dCM3 -dCORTEXM3 -Cparmv7m -dLPC1760 -dHAS BLANK "
                  "-Sm \"-dGPIOVersion:=7\" -vi -vh -vw -Parm -Tembedded -WpLPC1768 \"" +
                  folder + "Blink.tps\"");

    // While it ran, the run-time, controller, SysCfg and library units of
    // the release and short-string variant were there, and the start-up
    // unit without its header.
    EXPECT_EQ(stubUnits(),
              QStringList({"GPIO.ppu=gpio-RELEASE_SHORT_ppuFile", "SysCfg.ppu=syscfg-RELEASE_SHORT_ppuFile",
                           "lpc1768.ppu=lpc1768-ppu", "objpas.ppu=objpas-ppu",
                           "system.ppu=system-ppu", "GPIO.o=gpio-RELEASE_SHORT_oFile",
                           "SysCfg.o=syscfg-RELEASE_SHORT_oFile",
                           "lpc1768.o=lpc1768-o", "system.o=system-o"}));
    const QString sysinit = bytesOf(root + "Bin/stub-sysinit.txt");
    EXPECT_TRUE(sysinit.startsWith("unit SysInit;\r\n")) << sysinit.left(40).toStdString();
    EXPECT_TRUE(sysinit.endsWith("end.\r\n"));
    EXPECT_FALSE(sysinit.contains('#'));

    // Afterwards only the containers are left, and the HEX file.
    EXPECT_TRUE(leftoverUnits().isEmpty()) << leftoverUnits().join(' ').toStdString();
    EXPECT_FALSE(QFileInfo::exists(units));
    EXPECT_TRUE(job.unitFolder().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folder + "SysInit.tps"));
    EXPECT_TRUE(QFileInfo::exists(folder + "Blink.hex"));
    EXPECT_TRUE(QFileInfo::exists(folder + "Blink.sysinit"));
}

TEST_F(BuildJobTest, ModesChooseOptionsAndUnitVariants)
{
    // The mode picks the options and the RELEASE or DEBUG half of each record name; the ANSI
    // setting picks the other half. The two debug modes differ by -dDEBUG, which only the hardware
    // one passes. The unknown mode 5 still builds, with no option of its own and a SysCfg.ppu that
    // is there but empty.
    struct Case {
        int mode;
        bool ansi;
        QStringList options;  // between -dLPC1768 and -dFPC_VERSION_271
        QString syscfg;       // content of SysCfg.ppu during the run
    } cases[] = {
        {bmRelease, false, {"-dRELEASE"}, "syscfg-RELEASE_SHORT_ppuFile"},
        {bmRelease, true, {"-dRELEASE"}, "syscfg-RELEASE_ANSI_ppuFile"},
        {bmSimulatorDebug, false, {"-gs", "-gw2", "-O-"}, "syscfg-DEBUG_SHORT_ppuFile"},
        {bmHardwareDebug, true, {"-gs", "-gw2", "-O-", "-dDEBUG"}, "syscfg-DEBUG_ANSI_ppuFile"},
        {5, false, {}, ""},
    };
    stubHex();
    for (const Case &c : cases) {
        settings.UseAnsiString = c.ansi;
        EXPECT_TRUE(build(c.mode)) << c.mode;
        const QStringList args = stubArgs();
        // A device define that is not found gives -1, and with the 1 added it gives 0, which the
        // ASSERT_GT below catches before the slice is taken.
        const int from = int(args.indexOf("-dLPC1768")) + 1;
        const int to = int(args.indexOf("-dFPC_VERSION_271"));
        ASSERT_GT(from, 0);
        EXPECT_EQ(args.mid(from, to - from), c.options) << c.mode;
        EXPECT_TRUE(stubUnits().contains("SysCfg.ppu=" + c.syscfg)) << c.mode;
    }
}

TEST_F(BuildJobTest, CommandLineFollowsTheProjectsFolders)
{
    stubHex();
    QTemporaryDir other;
    const QString withBlank = QDir::cleanPath(other.path()) + "/search path";
    const QString out = QDir::cleanPath(other.path()) + "/out";
    const QString units = QDir::cleanPath(other.path()) + "/units";
    QDir().mkpath(withBlank);
    QDir().mkpath(out);
    QDir().mkpath(units);
    // Three entries, two results: the second does not exist and is dropped, while the third cleans
    // up to the same folder as the first and is passed again, so withBlank appears twice in the
    // expected list.
    project->SetSearchPaths({withBlank, other.path() + "/missing", withBlank + "/../search path"});
    project->SetAppOutputDir(out);
    project->SetUnitsOutputDir(units);
    TFields &memory = TARMPlatform::of(project.get())->Properties().MemoryPage;
    TDeviceStartupProperties::FindField(memory, "LINKER_SCRIPT")->Value = "1";

    TBuildJob job(project.get());
    ASSERT_TRUE(job.BuildProject(bmRelease));
    const QStringList args = stubArgs();
    // Skips the first two arguments, the tools folder and the run's own unit folder, and takes the
    // six that depend on the project's settings.
    const QStringList folders = args.mid(2, 6);
    EXPECT_EQ(folders, QStringList({"-Fu" + folder, "-Fu" + withBlank, "-Fu" + withBlank, "-FE" + out,
                                    "-FU" + folder, "-FU" + units}));
    EXPECT_TRUE(job.command().commandLine.contains(" -Fu\"" + withBlank + "\" ")) << job.command().commandLine.toStdString();
    // The linker script was written and is passed before the verbosity options.
    EXPECT_TRUE(QFileInfo::exists(folder + "Blink.ld"));
    // The script has to stand directly before "-vi", so the next argument is checked as well as
    // the presence of this one.
    const int k = int(args.indexOf("-k" + folder + "Blink.ld"));
    EXPECT_GT(k, 0);
    EXPECT_EQ(args.value(k + 1), "-vi");
    EXPECT_TRUE(QFileInfo::exists(out + "/Blink.hex"));
    EXPECT_FALSE(QFileInfo::exists(folder + "Blink.hex"));
    EXPECT_TRUE(job.command().commandLine.contains(" -k\"" + folder + "Blink.ld\" -vi -vh -vw "));

    // Manual link mode passes the project's own script; a missing one is
    // passed empty.
    QFile::remove(folder + "Blink.ld");
    TDeviceStartupProperties::FindField(memory, "LINKER_SCRIPT")->Value = "2";
    // The value 2 means the project keeps its own script, and the generated one was just removed.
    // Nothing is written in its place: the text shows -k with empty quotes, and the compiler gets
    // a bare "-k" argument.
    TBuildJob manual(project.get());
    ASSERT_TRUE(manual.BuildProject(bmRelease));
    EXPECT_FALSE(QFileInfo::exists(folder + "Blink.ld"));
    EXPECT_TRUE(manual.command().commandLine.contains(" -k\"\" -vi "));
    EXPECT_TRUE(stubArgs().contains("-k"));
}

TEST_F(BuildJobTest, MissingApplicationFolderIsMadeAndHoldsTheOutputs)
{
    stubHex();
    // Relative and two levels deep, with neither level there yet: both have to be made below the
    // project folder before the compiler is given the -FE option.
    project->SetAppOutputDir("out/bin");
    TBuildJob job(project.get());
    EXPECT_TRUE(job.BuildProject(bmRelease)) << rows().join('\n').toStdString();
    EXPECT_TRUE(stubArgs().contains("-FE" + folder + "out/bin")) << stubArgs().join(' ').toStdString();
    EXPECT_EQ(bytesOf(folder + "out/bin/Blink.hex"), QString::fromLatin1(kHex16));
    EXPECT_FALSE(QFileInfo::exists(folder + "Blink.hex"));
    EXPECT_TRUE(rows().last().endsWith("successfully !|10")) << rows().last().toStdString();

    // A folder that cannot be made (a file stands in its way) stops the
    // build before the compiler, with a row that names it.
    test::writeFile(folder + "blocked", "x");
    project->SetAppOutputDir(folder + "blocked/bin");
    // Left by the successful build above. It has to go, so that its absence at the end proves the
    // compiler was not started the second time.
    QFile::remove(root + "Bin/stub-args.txt");
    TBuildJob blocked(project.get());
    EXPECT_FALSE(blocked.BuildProject(bmRelease));
    EXPECT_EQ(rows().last(),
              "||Error: Unable to create the output folder \"" + folder + "blocked/bin\". Compilation aborted.|20");
    EXPECT_EQ(blocked.picture(), TBuildJob::picFailure);
    EXPECT_TRUE(blocked.timerEnabled());
    EXPECT_FALSE(QFileInfo::exists(root + "Bin/stub-args.txt"));
    EXPECT_TRUE(leftoverUnits().isEmpty());
}

TEST_F(BuildJobTest, OldHexFileIsDeletedBeforeTheBuild)
{
    test::writeFile(folder + "Blink.hex", kHex16);
    stubOutput("Compiling Blink.tps\nno hex written\n");
    EXPECT_FALSE(build());
    EXPECT_FALSE(QFileInfo::exists(folder + "Blink.hex"));
}

TEST_F(BuildJobTest, FailuresStopTheBuildWithTheirTexts)
{
    // Each case spoils one thing after a fresh SetUp and says what the build must then show: the
    // task text, the last row and the timer's interval. The checks of tools and folders leave 1000
    // ms, the steps that prepare units and the start-up code 2000 ms. In none of them may the
    // compiler run.
    struct Case {
        const char *name;
        std::function<void(BuildJobTest &)> arrange;
        QString task;
        QString lastRow;
        int interval;
        bool compilerRan;
    } cases[] = {
        {"compiler missing", [](BuildJobTest &t) { QFile::remove(t.root + "Bin/fpcvexa"); }, "Error.",
         "Error: Freepascal compiler was not found. Compilation aborted.", 1000, false},
        {"a GNU tool missing", [](BuildJobTest &t) { QFile::remove(t.root + "Bin/objdump"); }, "Error.",
         "Error: One or many GNU Bin Utils were not found. Compilation aborted.", 1000, false},
        {"controller section on the last line",
         [](BuildJobTest &t) { t.writeResources("[LPC1343]\r\nlpc13xx\r\n[LPC1768]\r\n"); },
         "Unable to build the RTL.", "Error: Unable to build the RTL. Compilation aborted.", 2000, false},
        {"start-up unit template fails",
         [](BuildJobTest &t) { t.writeResources("[LPC1768]\r\nlpc1768\r\n", "unit SysInit;\r\n{%USES%}\r\n"); },
         "Uses clause management failure.",
         "SysInit generation error: Uses clause management failure.. Compilation aborted.", 2000, false},
        {"hand-kept start-up unit without its header",
         [](BuildJobTest &t) {
             // Keeps the user's start-up unit instead of generating one, so the build has to read
             // Blink.sysinit. The text written here lacks the header, and the build must refuse it
             // rather than compile it.
             t.project->SetManualSysInit(true);
             test::writeFile(t.folder + "Blink.sysinit", "unit SysInit;\r\nend.\r\n");
         },
         "SysInit failure.", "SysInit generation error: \"SysInit.tps\" markup error. Compilation aborted.", 2000,
         false},
        {"hand-kept start-up unit missing",
         [](BuildJobTest &t) {
             t.project->SetManualSysInit(true);
             QFile::remove(t.folder + "Blink.sysinit");
         },
         "SysInit failure.",
         "SysInit generation error: \"SysInit.tps\" creation failure. Compilation aborted.", 2000, false},
        {"no start-up configuration container", [](BuildJobTest &t) { QFile::remove(t.root + "Libs/SysCfg.ecl"); },
         "Unable to configure \"Startup\" sequence.",
         "Error: Unable to configure the \"Startup\" sequence. Compilation aborted.", 2000, false},
        {"a clock the part cannot run",
         [](BuildJobTest &t) { t.field("PLLMUL")->Value = "6"; }, "Start-up configuration error.",
         "Start-up configuration error: Current Controlled Clock 144 000 000 Hz: outside 275 000 000 to "
         "550 000 000 Hz (UM10360, PLL0 FCCO). Compilation aborted.",
         2000, false},
        {"a memory address of more than 32 bits",
         [](BuildJobTest &t) {
             // The value 1 has a linker script generated, and the address has nine hexadecimal
             // digits where the script takes eight.
             t.field("LINKER_SCRIPT")->Value = "1";
             t.field("IROM0_START")->Value = "$123456789";
         },
         "Start-up configuration error.",
         "Start-up configuration error: ROM Start $123456789: more than 32 bits (the linker script takes eight "
         "hexadecimal digits). Compilation aborted.",
         2000, false},
        {"a device of no family",
         [](BuildJobTest &t) {
             // The project and its platform each hold the device, so both are changed.
             t.project->SetDevice("FOO");
             TARMPlatform::of(t.project.get())->SelectDevice("FOO");
         },
         "Device not found: FOO", "SysInit generation error: Device not found: FOO. Compilation aborted.", 2000, false},
        {"no device",
         [](BuildJobTest &t) {
             t.project->SetDevice("");
             TARMPlatform::of(t.project.get())->SelectDevice("");
         },
         "Device not found.", "SysInit generation error: Device not found.. Compilation aborted.", 2000, false},
        {"a project folder holding ';'", [](BuildJobTest &t) { t.moveProject("Blinky;1"); }, "Error.",
         "Error: The folder \"" + folder + "Blinky;1\" holds \";\", which the compiler cannot take. "
         "Compilation aborted.", 1000, false},
        {"a project folder holding a line break", [](BuildJobTest &t) { t.moveProject("Blinky\nnext"); }, "Error.",
         "Error: The folder \"" + folder + "Blinky\u21B5next\" holds a line break, which the compiler cannot take. "
         "Compilation aborted.", 1000, false},
        {"a project folder holding '\"'", [](BuildJobTest &t) { t.moveProject("Blinky\"1"); }, "Error.",
         "Error: The folder \"" + folder + "Blinky\"1\" holds '\"', which the compiler cannot take. "
         "Compilation aborted.", 1000, false},
        {"a search path holding ';'", [](BuildJobTest &t) { t.project->SetSearchPaths({t.folder + "lib;s"}); },
         "Error.",
         "Error: The folder \"" + folder + "lib;s\" holds \";\", which the compiler cannot take. "
         "Compilation aborted.", 1000, false},
        {"no resource library to take the start-up template from",
         [](BuildJobTest &t) { QFile::remove(t.root + "libvexa.rcc"); }, "Startup template loading failure.",
         "SysInit generation error: Startup template loading failure.. Compilation aborted.", 2000, false},
    };
    // The expected texts were made from folder before the loop. They stay right because SetUp
    // gives folder the same value each time, which also undoes what moveProject did in the case
    // before.
    for (const Case &c : cases) {
        SetUp();
        c.arrange(*this);
        // Clears what an earlier case could have left, so that its presence below speaks about
        // this case alone.
        QFile::remove(root + "Bin/stub-args.txt");
        TBuildJob job(project.get());
        EXPECT_FALSE(job.BuildProject(bmRelease)) << c.name;
        EXPECT_EQ(job.taskText(), c.task) << c.name;
        EXPECT_EQ(rows().value(rows().size() - 1), "||" + c.lastRow + "|20") << c.name;
        EXPECT_EQ(job.picture(), TBuildJob::picFailure) << c.name;
        EXPECT_TRUE(job.timerEnabled()) << c.name;
        EXPECT_EQ(job.timerInterval(), c.interval) << c.name;
        EXPECT_EQ(QFileInfo::exists(root + "Bin/stub-args.txt"), c.compilerRan) << c.name;
        EXPECT_TRUE(leftoverUnits().isEmpty()) << c.name;
        EXPECT_FALSE(QFileInfo::exists(folder + "SysInit.tps")) << c.name;
        TearDown();
        // The next SetUp makes a new project, so settings such as the hand-kept start-up unit do
        // not carry over from one case to the next.
        project.reset();
    }
}

TEST_F(BuildJobTest, UnpackingStepsNameTheirError)
{
    // A unit file cannot be written (a folder stands in its place, made
    // while the start-up unit is generated): the reason comes just before
    // the step's own row.
    TBuildJob job(project.get());
    QString blocked;
    TBuildHooks hooks;
    // Called with 4 while the start-up unit is made. By then the build's unit folder exists but
    // SysCfg.o has not been unpacked, so a folder of that name can be put in its way. The job is
    // declared before the hook because the hook asks it for the folder.
    hooks.closeSourceDocument = [&](int kind) {
        if (kind == 4 && !job.unitFolder().isEmpty())
            QDir().mkpath(blocked = job.unitFolder() + "SysCfg.o");
    };
    setBuildHooks(hooks);
    EXPECT_FALSE(job.BuildProject(bmRelease));
    QStringList r = rows();
    ASSERT_GE(r.size(), 2);
    EXPECT_EQ(r.last(), "||Error: Unable to configure the \"Startup\" sequence. Compilation aborted.|20");
    // The second row from the end has the exact path and the system's reason, while the last one
    // only names the step that stopped.
    EXPECT_EQ(r.at(r.size() - 2), "||" + blocked + ": Filename refers to a directory|20");
    EXPECT_TRUE(leftoverUnits().isEmpty()) << leftoverUnits().join(' ').toStdString();
    EXPECT_FALSE(QFileInfo::exists(blocked));
    // The hook refers to the first job and would still act on it during the second build, so it is
    // taken out here.
    setBuildHooks({});

    // The folder for the units cannot be made (the project's folder is a
    // file): the run-time step names it.
    const QString file = folder + "not-a-folder";
    test::writeFile(file, "x");
    // The project's folder is now the path of a plain file, so nothing can be created below it.
    project->SetFileName(file + "/Blink.kvproj");
    messages.Clear();
    TBuildJob second(project.get());
    EXPECT_FALSE(second.BuildProject(bmRelease));
    r = rows();
    ASSERT_GE(r.size(), 2);
    EXPECT_EQ(r.last(), "||Error: Unable to build the RTL. Compilation aborted.|20");
    EXPECT_TRUE(r.at(r.size() - 2).startsWith("||Cannot create a folder for the units of the build in \"" + file + "/\". "))
        << r.at(r.size() - 2).toStdString();
    EXPECT_TRUE(leftoverUnits().isEmpty()) << leftoverUnits().join(' ').toStdString();
}

// The installation tree may be read-only and is shared by every build: a
// build writes nothing into it. Its units go into a folder of its own in the
// folder the compiler writes the project's units into, and go with it.
TEST_F(BuildJobTest, UnitsGoIntoAFolderOfTheBuildNotIntoTheInstallation)
{
    stubHex();
    // Name, size and time of change of every entry in Libs, hidden ones included. Equal lists
    // before and after show that no file was added, removed or rewritten.
    auto listing = [&] {
        QStringList out;
        for (const QFileInfo &i : QDir(root + "Libs").entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            out << i.fileName() + " " + QString::number(i.size()) + " "
                       + QString::number(i.lastModified().toMSecsSinceEpoch());
        return out;
    };
    const QStringList before = listing();
    // Without the write bit a new file in Libs cannot be made by an ordinary user. The system lets
    // root write anyway, and in that case the comparison of the listings still does the checking.
    QFile::setPermissions(root + "Libs", QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);

    const QString unitsOut = folder + "units/";
    // An empty setting puts the unit folder straight into the project folder, while "units" puts
    // it into the project's unit output folder. The compiler must be given that place, and it must
    // be gone after each build.
    for (const QString &unitsSetting : {QString(), QString("units")}) {
        QDir().mkpath(unitsOut);
        project->SetUnitsOutputDir(unitsSetting);
        const QString base = unitsSetting.isEmpty() ? folder : unitsOut;
        TBuildJob job(project.get());
        ASSERT_TRUE(job.BuildProject(bmRelease)) << rows().join('\n').toStdString();
        const QString units = stubUnitDir();
        EXPECT_TRUE(units.startsWith(base + ".build-units-")) << units.toStdString();
        EXPECT_TRUE(stubUnits().contains("system.ppu=system-ppu"));
        EXPECT_TRUE(stubArgs().contains("-Fu" + units));
        EXPECT_FALSE(QFileInfo::exists(units));
        EXPECT_TRUE(QDir(unitsOut).entryList({".build-units-*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
    }
    // Given back before the checks, so that the temporary tree can be deleted at the end.
    QFile::setPermissions(root + "Libs", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(listing(), before);
    EXPECT_TRUE(leftoverUnits().isEmpty());

    // Two jobs alive at once have two folders; the last resort of an error
    // that escaped removes every folder still there.
    TBuildJob first(project.get()), second(project.get());
    // Called outside a whole build, the step makes the job's folder and leaves it there, which is
    // how two of them can exist side by side.
    first.ExtractSysCfgUnit(bmRelease);
    second.ExtractSysCfgUnit(bmHardwareDebug);
    ASSERT_FALSE(first.unitFolder().isEmpty());
    EXPECT_NE(first.unitFolder(), second.unitFolder());
    EXPECT_EQ(bytesOf(first.unitFolder() + "SysCfg.ppu"), "syscfg-RELEASE_SHORT_ppuFile");
    EXPECT_EQ(bytesOf(second.unitFolder() + "SysCfg.ppu"), "syscfg-DEBUG_SHORT_ppuFile");
    RemoveBuildUnitFolders();
    EXPECT_FALSE(QFileInfo::exists(first.unitFolder()));
    EXPECT_FALSE(QFileInfo::exists(second.unitFolder()));
}

// Unpacked records are kept in memory from one build to the next, but only
// while the container is the same file: one rewritten on disk is read again,
// even when the new record has the old length and the file its old time.
TEST_F(BuildJobTest, AContainerChangedOnDiskIsReadAgain)
{
    stubHex();
    const QString container = root + "Libs/System.ecl";
    const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
    // Sets the container's time back to the same moment after each rewrite. Together with contents
    // of equal length this leaves neither size nor modification time to show the change, so the
    // build has to notice it in some other way.
    auto age = [&] {
        QFile f(container);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
    };
    age();
    for (const char *content : {"system-ppu", "system-PPU", "system-ppu"}) {
        core::TDataFile(container).WriteStream("system", "ppuFile", content);
        age();
        // The second round runs on an unchanged container, where kept records may be used. It has
        // to give the same units as the first.
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(build()) << content;
            EXPECT_TRUE(stubUnits().contains(QStringLiteral("system.ppu=") + content))
                << content << " " << stubUnits().join(' ').toStdString();
            EXPECT_TRUE(leftoverUnits().isEmpty());
        }
    }

    // A record the container lacks is looked for again once the container
    // changed (a new file, gaining or losing the record).
    for (const bool withObject : {false, true, false}) {
        // Removed rather than rewritten, so a new file takes the name. Going from false to true
        // and back checks that a record once found to be absent is looked for again, and that one
        // once found is not handed out after it has gone.
        QFile::remove(container);
        {
            core::TDataFile system(container);
            system.WriteStream("system", "ppuFile", "system-ppu");
            if (withObject)
                system.WriteStream("system", "oFile", "system-o");
            system.WriteStream("lpc1768", "ppuFile", "lpc1768-ppu");
            system.WriteStream("lpc1768", "oFile", "lpc1768-o");
        }
        age();
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(build()) << withObject;
            EXPECT_EQ(stubUnits().contains(QStringLiteral("system.o=system-o")), withObject)
                << round << " " << stubUnits().join(' ').toStdString();
        }
    }
}

// The lists of the resource library (the run-time units, each device's
// controller unit) are read again once the library changed on disk.
TEST_F(BuildJobTest, AResourceLibraryChangedOnDiskIsReadAgain)
{
    stubHex();
    {
        // Records for a second controller unit, so that either name the list may give can be
        // unpacked.
        core::TDataFile system(root + "Libs/System.ecl");
        system.WriteStream("lpc17xx", "ppuFile", "lpc17xx-ppu");
        system.WriteStream("lpc17xx", "oFile", "lpc17xx-o");
    }
    // Returns to the first name at the end, so a list remembered from an earlier library would
    // show. Each library is built with twice, the second time without a change on disk.
    for (const char *controller : {"lpc1768", "lpc17xx", "lpc1768"}) {
        SCOPED_TRACE(controller);
        writeResources(QByteArray("[LPC1768]\r\n") + controller + "\r\n");
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(build());
            const QString expected = QStringLiteral("%1.ppu=%1-ppu").arg(QLatin1String(controller));
            EXPECT_TRUE(stubUnits().contains(expected)) << stubUnits().join(' ').toStdString();
            // The unit of the other controller must be absent as well: finding it would mean that
            // the old list was still used beside the new one.
            const QString other = QLatin1String(controller) == QLatin1String("lpc1768") ? "lpc17xx" : "lpc1768";
            EXPECT_FALSE(stubUnits().contains(QStringLiteral("%1.ppu=%1-ppu").arg(other)));
        }
    }
}

// A unit unpacked once is linked into the folders of later builds from the
// program's store while its record is unchanged; a container that changed,
// a store someone emptied or removed, has the unit unpacked again.
TEST_F(BuildJobTest, UnpackedUnitsAreReusedUntilTheirContainerOrTheirStoreChanges)
{
    const QString container = root + "Libs/SysCfg.ecl";
    // lstat does not follow a symbolic link, so two equal numbers mean two names of one file and
    // not a link pointing at it. A path that cannot be read gives 0, which the check in
    // unpackTwice rules out before it compares.
    const auto inodeOf = [](const QString &file) -> quint64 {
        struct stat st;
        return ::lstat(QFile::encodeName(file).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
    };
    const auto storeInodes = [&] {
        QList<quint64> inodes;
        const QString store = BuildUnitStoreFolder();
        for (const QString &name : QDir(store).entryList(QDir::Files))
            inodes << inodeOf(store + name);
        return inodes;
    };
    const auto emptyStore = [&] {
        const QString store = BuildUnitStoreFolder();
        for (const QString &name : QDir(store).entryList(QDir::Files))
            QFile::remove(store + name);
    };
    // Two jobs alive at once: their units are one file of the store.
    const auto unpackTwice = [&](const QByteArray &bytes) {
        // Both jobs live until the end of the lambda, so their folders exist together. Each must
        // hold the expected bytes, and both names must lead to one file that is also in the store.
        TBuildJob first(project.get()), second(project.get());
        ASSERT_TRUE(first.ExtractSysCfgUnit(bmRelease));
        ASSERT_TRUE(second.ExtractSysCfgUnit(bmRelease));
        const QString a = first.unitFolder() + "SysCfg.ppu", b = second.unitFolder() + "SysCfg.ppu";
        EXPECT_EQ(bytesOf(a), bytes);
        EXPECT_EQ(bytesOf(b), bytes);
        ASSERT_NE(inodeOf(a), 0u);
        EXPECT_EQ(inodeOf(a), inodeOf(b));
        EXPECT_TRUE(storeInodes().contains(inodeOf(a)));
        // The file is shared, so writing through one build's folder would change the unit for the
        // store and for other builds. None of the write bits may be set.
        EXPECT_FALSE(QFileInfo(a).permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther));
    };

    unpackTwice("syscfg-RELEASE_SHORT_ppuFile");
    // The record rewritten with the same length.
    core::TDataFile(container).WriteStream("LPC1768", "RELEASE_SHORT_ppuFile", "SYSCFG-RELEASE_SHORT_ppuFile");
    // The old file is still in the store with the same length. Handing it out again would show the
    // small letters of the earlier record.
    unpackTwice("SYSCFG-RELEASE_SHORT_ppuFile");
    emptyStore();
    unpackTwice("SYSCFG-RELEASE_SHORT_ppuFile");

    // Whole builds, with the store emptied and removed between them.
    stubHex();
    // Round 0 uses the store as it is, round 1 finds it empty, and round 2 finds it gone together
    // with its folder. All three must give the compiler the same units.
    for (int round = 0; round < 3; ++round) {
        if (round == 1)
            emptyStore();
        if (round == 2)
            RemoveBuildUnitFolders();
        ASSERT_TRUE(build()) << round << rows().join('\n').toStdString();
        EXPECT_TRUE(stubUnits().contains("system.ppu=system-ppu")) << round << stubUnits().join(' ').toStdString();
        EXPECT_TRUE(stubUnits().contains("SysCfg.ppu=SYSCFG-RELEASE_SHORT_ppuFile"))
            << round << stubUnits().join(' ').toStdString();
        EXPECT_TRUE(leftoverUnits().isEmpty());
    }
}

// A project on another file system than the store gets its units written
// into its build's folder, and the store does not grow with every build.
TEST_F(BuildJobTest, UnitsOfAProjectOnAnotherFileSystemAreWrittenInPlace)
{
    // Gives the number of the file system a path lies on, or -1 when the path cannot be read. Hard
    // links cannot cross from one file system to another, which is why such a project needs its
    // units written out.
    const auto deviceOf = [](const QString &path) -> qint64 {
        struct stat st;
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? qint64(st.st_dev) : -1;
    };
    QTemporaryDir other(QStringLiteral("/dev/shm/velmora-build-XXXXXX"));
    // If both places share one file system, or the second cannot be used, links would work and the
    // test would prove nothing, so it is skipped.
    if (!other.isValid() || deviceOf(other.path()) == deviceOf(QDir::tempPath()))
        GTEST_SKIP() << "no second file system";
    folder = QDir::cleanPath(other.path()) + '/';
    project->SetFileName(folder + "Blink.kvproj");
    writeProgram("program Blink;\r\nuses GPIO;\r\nbegin\r\nend.\r\n");
    stubHex();
    qsizetype kept = -1;
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(build()) << round << rows().join('\n').toStdString();
        EXPECT_TRUE(stubUnits().contains("system.ppu=system-ppu")) << round << stubUnits().join(' ').toStdString();
        EXPECT_TRUE(stubUnits().contains("GPIO.ppu=gpio-RELEASE_SHORT_ppuFile"))
            << round << stubUnits().join(' ').toStdString();
        EXPECT_TRUE(leftoverUnits().isEmpty());
        // The first round only records how many files the store holds. The later ones must find
        // that same number, since a unit that could not be linked must not leave another file
        // behind at each try.
        const qsizetype now = QDir(BuildUnitStoreFolder()).entryList(QDir::Files).size();
        if (round > 0) {
            EXPECT_EQ(now, kept) << round;
        }
        kept = now;
    }
}

TEST_F(BuildJobTest, AnExceptionOfAnyStepEndsTheBuildWithItsReason)
{
    // A device whose family's start-up template the resource library lacks:
    // the template lookup raises.
    const struct {
        const char *device;
        QString reason;
    } cases[] = {
        {"LPC1343", "Resource STARTUP_LPC1300 not found"},
    };
    stubHex();
    for (const auto &c : cases) {
        project = std::make_unique<core::TIDEProject>();
        project->SetFileName(folder + "Blink.kvproj");
        project->SetDevice(c.device);
        TARMPlatform::of(project.get())->SelectDevice(c.device);
        TBuildJob job(project.get());
        // The exception still reaches the caller, but only after the job has put its own state in
        // order. The checks below read the row, the picture and the timer of a build that has
        // already ended and removed its units.
        EXPECT_THROW(job.BuildProject(bmRelease), core::EVelmoraException) << c.device;
        EXPECT_EQ(job.errorMessage(), c.reason) << c.device;
        EXPECT_EQ(rows().last(), "||Error: " + c.reason + ". Compilation aborted.|20") << c.device;
        EXPECT_EQ(job.taskText(), c.reason) << c.device;
        EXPECT_EQ(job.actionText(), "Compilation aborted.") << c.device;
        EXPECT_EQ(job.picture(), TBuildJob::picFailure) << c.device;
        EXPECT_TRUE(job.timerEnabled()) << c.device;
        EXPECT_FALSE(job.isRunning()) << c.device;
        EXPECT_TRUE(leftoverUnits().isEmpty()) << c.device;
        EXPECT_FALSE(QFileInfo::exists(folder + "SysInit.tps")) << c.device;
        EXPECT_FALSE(QFileInfo::exists(folder + "Blink.hex")) << c.device;
    }
}

TEST_F(BuildJobTest, ProgramCutShortStillUnpacksTheLibrariesItUses)
{
    // The last "end;" is missing: the compiler is to report that, not a
    // library unit it cannot find.
    writeProgram("program Blink;\r\nuses GPIO;\r\nbegin\r\n  while True do\r\n  begin\r\n    Toggle;\r\nend.\r\n");
    stubHex();
    TBuildJob job(project.get());
    EXPECT_TRUE(job.BuildProject(bmRelease));
    // The library is chosen from the uses clause, which is complete, although the second "begin"
    // has no "end". Without its define and units the compiler would complain about GPIO instead of
    // the block left open.
    EXPECT_TRUE(stubArgs().contains("-dGPIOVersion:=7"));
    EXPECT_TRUE(stubUnits().contains("GPIO.ppu=gpio-RELEASE_SHORT_ppuFile"));
}

TEST_F(BuildJobTest, RelativeOutputFoldersAreTheProjectsWhateverTheWorkingFolder)
{
    // The program's working folder holds folders of the same names and an
    // old HEX file that must stay.
    QTemporaryDir elsewhere;
    const QString cwd = QDir::cleanPath(elsewhere.path()) + '/';
    for (const QString &base : {cwd, folder}) {
        QDir().mkpath(base + "bin");
        QDir().mkpath(base + "units");
    }
    // Two files with different texts, so the end of the test can tell which one was replaced. The
    // build must rewrite the project's and leave this one as it is.
    test::writeFile(cwd + "bin/Blink.hex", "old, elsewhere");
    test::writeFile(folder + "bin/Blink.hex", "old, the project's");
    project->SetAppOutputDir("bin/");
    // Written with a backslash, as a project saved under Windows may have it. The argument below
    // carries it as "units/" under the project folder.
    project->SetUnitsOutputDir("units\\");
    stubHex();
    const QString before = QDir::currentPath();
    // The working folder belongs to the whole process. It is changed for the build alone and put
    // back before any check, so that neither a failure here nor a later test runs in a folder
    // about to be deleted.
    ASSERT_TRUE(QDir::setCurrent(cwd));
    TBuildJob job(project.get());
    const bool ok = job.BuildProject(bmRelease);
    QDir::setCurrent(before);

    EXPECT_TRUE(ok) << rows().join('\n').toStdString();
    const QStringList args = stubArgs();
    EXPECT_TRUE(args.contains("-FE" + folder + "bin/")) << args.join(' ').toStdString();
    // The option is passed twice, first with the project folder and then with the chosen one, so
    // their order counts.
    EXPECT_EQ(args.filter(QRegularExpression("^-FU")), QStringList({"-FU" + folder, "-FU" + folder + "units/"}));
    EXPECT_EQ(bytesOf(folder + "bin/Blink.hex"), QString::fromLatin1(kHex16));
    EXPECT_EQ(bytesOf(cwd + "bin/Blink.hex"), "old, elsewhere");
    EXPECT_EQ(job.taskText(), "Hex file size: 16 bytes.");

    // The debugger finds the program's ELF file in the same folder.
    EXPECT_EQ(ProjectOutputFile(*project, "elf"), folder + "bin/Blink.elf");
    project->SetAppOutputDir("");
    EXPECT_EQ(ProjectOutputFile(*project, "elf"), folder + "Blink.elf");
    project->SetAppOutputDir(cwd + "bin");
    EXPECT_EQ(ProjectOutputFile(*project, "hex"), cwd + "bin/Blink.hex");
}

TEST_F(BuildJobTest, CompilerErrorsBecomeRowsAndNoHex)
{
    stubOutput("Target OS: Embedded\n"
               "Compiling Blink.tps\n"
               "Blink.tps(7,7) Error: Identifier not found \"Countr\"\n"
               "Blink.tps(10,14) Error: Incompatible types: got \"Char\" expected \"LongWord\"\n"
               "Blink.tps(13) Fatal: There were 2 errors compiling module, stopping\n"
               "Fatal: Compilation aborted\n");
    TBuildJob job(project.get());
    EXPECT_FALSE(job.BuildProject(bmRelease));
    const QStringList r = rowsAfterStart();
    // "(7,7)" turns into the position "7 / 7" and the unit name into its own column. The two Error
    // lines make the count in "There are 2 error(s) !", and neither Fatal line gets a row between
    // them.
    EXPECT_EQ(r.mid(r.size() - 4),
              QStringList({"7 / 7|Blink.tps|Error: Identifier not found \"Countr\"|0",
                           "10 / 14|Blink.tps|Error: Incompatible types: got \"Char\" expected \"LongWord\"|0",
                           "||There are 2 error(s) !|0", "||Compilation aborted.|20"}));
    EXPECT_EQ(job.actionText(), "Compilation aborted.");
    EXPECT_EQ(job.taskText(), "There are 2 error(s) !");
    EXPECT_EQ(job.picture(), TBuildJob::picFailure);
    EXPECT_EQ(job.timerInterval(), 1000);
    EXPECT_TRUE(job.timerEnabled());
    EXPECT_FALSE(QFileInfo::exists(folder + "Blink.hex"));
    EXPECT_TRUE(leftoverUnits().isEmpty());
}

TEST_F(BuildJobTest, CompilerThatHangsOrDoesNotStartIsAFailure)
{
    const QStringList failureRows = {"||Fatal error: compiler execution failure.|20", "||Compilation Aborted.|20"};

    // Stopped by the time limit, with what it printed before.
    test::writeFile(root + "Bin/stub-sleep", "3");
    stubHex();
    TBuildJob job(project.get());
    job.setCompilerTimeout(300);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(job.BuildProject(bmRelease));
    // Far above the limit of 300 ms, so that a slow machine does not fail the test while a build
    // that really waits without end does.
    EXPECT_LT(clock.elapsed(), 10000);
    QStringList r = rows();
    EXPECT_EQ(r.mid(r.size() - 2), failureRows);
    EXPECT_FALSE(QFileInfo::exists(folder + "Blink.hex"));
    EXPECT_TRUE(leftoverUnits().isEmpty());
    EXPECT_TRUE(job.timerEnabled());

    // Not executable at all.
    QFile::remove(root + "Bin/stub-sleep");
    // Without the execute bit the process cannot start at all. The user gets the same two rows as
    // for a run that was cut off, and the units already unpacked have to be removed here too.
    QFile::setPermissions(root + "Bin/fpcvexa", QFile::ReadOwner | QFile::WriteOwner);
    TBuildJob notStarted(project.get());
    EXPECT_FALSE(notStarted.BuildProject(bmRelease));
    r = rows();
    EXPECT_EQ(r.mid(r.size() - 2), failureRows);
    EXPECT_TRUE(leftoverUnits().isEmpty());
    EXPECT_TRUE(notStarted.timerEnabled());
}

// Only an exit code of 0 with the HEX file is success. A compiler that ends
// by a signal, or with another code without errors to show, fails with a row
// that says how it ended and its last output, and what it wrote is no
// result; a build that ends without a HEX file says so.
TEST_F(BuildJobTest, CompilerThatDoesNotEndWellIsAFailureThatSaysHow)
{
    const QString hex = folder + "Blink.hex";
    const struct {
        const char *what;
        const char *exitCode; // stub-exit
        const char *signal;   // stub-signal
        bool writesHex;
        QByteArray output;
        QStringList rows; // after "Compiling Project..."
        QString task;
    } cases[] = {
        {"killed by a signal", nullptr, "KILL", false, "Target OS: Embedded\nCompiling Blink.tps\nAssembling blink\n",
         {"||Fatal error: the compiler ended with signal 9 (Killed).|20", "||Target OS: Embedded|0",
          "||Compiling Blink.tps|0", "||Assembling blink|0", "||Compilation aborted.|20"},
         "The compiler ended with signal 9 (Killed)."},
        {"exit code 3 after writing the HEX file", "3", nullptr, true,
         "Compiling Blink.tps\n12 lines compiled, 0.1 sec\nLinking Blink\n",
         {"||12 lines compiled, 0.1 sec|0", "||Fatal error: the compiler ended with exit code 3.|20",
          "||Compiling Blink.tps|0", "||12 lines compiled, 0.1 sec|0", "||Linking Blink|0",
          "||Compilation aborted.|20"},
         "The compiler ended with exit code 3."},
        {"exit code 0 without a HEX file", nullptr, nullptr, false, "Compiling Blink.tps\nLinking Blink\n",
         {"||Error: The compiler produced no HEX file \"" + hex + "\". Compilation aborted.|20"}, "No HEX file."},
        // Its errors say why: no further row.
        {"exit code 1 with its errors", "1", nullptr, false,
         "Blink.tps(7,7) Error: Identifier not found \"Countr\"\n"
         "Blink.tps(13) Fatal: There were 1 errors compiling module, stopping\nFatal: Compilation aborted\n",
         {"7 / 7|Blink.tps|Error: Identifier not found \"Countr\"|0", "||There are 1 error(s) !|0",
          "||Compilation aborted.|20"},
         "There are 1 error(s) !"},
    };
    for (const auto &c : cases) {
        // The control files stay in Bin from one case to the next, so all three are removed before
        // the wanted ones are written.
        for (const char *f : {"stub-exit", "stub-signal", "stub-hex.txt"})
            QFile::remove(root + "Bin/" + f);
        if (c.exitCode)
            test::writeFile(root + "Bin/stub-exit", c.exitCode);
        if (c.signal)
            test::writeFile(root + "Bin/stub-signal", c.signal);
        if (c.writesHex)
            stubHex();
        stubOutput(c.output);
        messages.Clear();
        TBuildJob job(project.get());
        EXPECT_FALSE(job.BuildProject(bmRelease)) << c.what;
        // With exit code 3 the "12 lines compiled" row appears twice: once as the ordinary row for
        // such a line, and once more among the last output shown after the fatal error.
        QStringList r = rows();
        const int compiling = int(r.indexOf("||Compiling Project...Blink.kvproj|0"));
        ASSERT_GE(compiling, 0) << c.what;
        EXPECT_EQ(r.mid(compiling + 1).join('\n').toStdString(), c.rows.join('\n').toStdString()) << c.what;
        EXPECT_EQ(job.picture(), TBuildJob::picFailure) << c.what;
        EXPECT_EQ(job.actionText().toStdString(), "Compilation aborted.") << c.what;
        EXPECT_EQ(job.taskText().toStdString(), c.task.toStdString()) << c.what;
        EXPECT_TRUE(job.timerEnabled()) << c.what;
        // Holds for the case that did write a HEX file too: after exit code 3 the file is deleted,
        // so it cannot be loaded as if it were a good result.
        EXPECT_FALSE(QFileInfo::exists(hex)) << c.what;
        EXPECT_TRUE(leftoverUnits().isEmpty()) << c.what;
    }
}

// The compiler writes a binary image beside the HEX file: it stays only when
// "Generate Bin file" is on.
TEST_F(BuildJobTest, BinaryImageOnlyWhenAskedFor)
{
    stubHex();
    // The pass with the setting on comes last and leaves Blink.bin behind, which the final part
    // needs.
    for (const bool asked : {false, true}) {
        settings.CreateBinFile = asked;
        ASSERT_TRUE(build()) << rows().join('\n').toStdString();
        EXPECT_TRUE(QFileInfo::exists(folder + "Blink.hex"));
        EXPECT_EQ(QFileInfo::exists(folder + "Blink.bin"), asked) << asked;
    }
    // Off again: one the build did not write (it failed before) stays.
    settings.CreateBinFile = false;
    QFile::remove(root + "Bin/stub-hex.txt");
    EXPECT_FALSE(build());
    EXPECT_TRUE(QFileInfo::exists(folder + "Blink.bin"));
}

// The program killed in the middle of a build: the compiler it started ends
// with it, and the next build removes the unit folder it left behind; the
// folders of builds that still run, in this program or another, stay.
TEST_F(BuildJobTest, ABuildKilledWithItsProgramLeavesNothingBehindForGood)
{
    // Twenty seconds give enough time to kill the program while its compiler still runs.
    test::writeFile(root + "Bin/stub-sleep", "20");
    // The helper is a separate program and knows the project only from disk, so it has to be saved
    // first.
    project->SaveToFile(folder + "Blink.kvproj");
    const QString pidFile = root + "Bin/stub-pid.txt";
    const auto contents = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // Keeps handling events while it waits, and asks once more at the end, so a condition that
    // comes true just as the time runs out still counts.
    const auto waitFor = [](const std::function<bool()> &done, int ms) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    };
    // The process is gone (a zombie nobody reaps counts as gone).
    const auto ended = [&](qint64 pid) {
        const QByteArray stat = contents(QStringLiteral("/proc/%1/stat").arg(pid));
        // The process name stands in parentheses and may hold a ')' itself, so the last one is
        // taken. In "123 (sh) S" it is at position 7, and the state letter follows two further on.
        // No ')' means the file could not be read because the process is gone.
        const int close = int(stat.lastIndexOf(')'));
        return close < 0 || stat.mid(close + 2, 1) == "Z";
    };
    // Returns the number of the compiler's process, or 0 if none showed up within a minute. The
    // old number file is deleted first, or the wait would end at once with the process of an
    // earlier build.
    const auto startBuild = [&](QProcess &ide) -> qint64 {
        QFile::remove(pidFile);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VELMORA_HOME", root);
        ide.setProcessEnvironment(env);
        ide.start(VELMORA_BUILD_HELPER, {folder + "Blink.kvproj"});
        // Once the compiler runs.
        if (!waitFor([&] { return !contents(pidFile).trimmed().isEmpty(); }, 60000))
            return 0;
        return contents(pidFile).trimmed().toLongLong();
    };
    const auto unitFolders = [&] {
        return QDir(folder).entryList({".build-units-*"}, QDir::Dirs | QDir::Hidden);
    };

    QProcess killed;
    const qint64 compiler = startBuild(killed);
    ASSERT_GT(compiler, 0) << killed.readAllStandardError().toStdString();
    const QStringList left = unitFolders();
    ASSERT_EQ(left.size(), 1);
    // A kill gives the program no chance to tidy up, so its unit folder is sure to be left and the
    // compiler has to end without being told by it.
    killed.kill();
    killed.waitForFinished();
    EXPECT_TRUE(waitFor([&] { return ended(compiler); }, 10000)) << "the compiler still runs";

    // Another program's build runs meanwhile, and one of this program.
    QProcess running;
    const qint64 otherCompiler = startBuild(running);
    ASSERT_GT(otherCompiler, 0);
    // Two folders are there now: the dead build's, noted in left, and the one of the build just
    // started. Taking the first away leaves the folder that must survive.
    QStringList others = unitFolders();
    others.removeAll(left.first());
    ASSERT_EQ(others.size(), 1);
    // A job of this process that holds a unit folder without running a compiler, the second kind
    // of folder the next build must not touch.
    TBuildJob alive(project.get());
    ASSERT_TRUE(alive.ExtractSysCfgUnit(bmRelease));

    // The other program's compiler has already begun its sleep. Only the build below is affected,
    // and it can now run through at once.
    QFile::remove(root + "Bin/stub-sleep");
    stubHex();
    ASSERT_TRUE(build()) << rows().join('\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder + left.first()));
    EXPECT_TRUE(QFileInfo(folder + others.first()).isDir());
    EXPECT_TRUE(QFileInfo(alive.unitFolder()).isDir());

    // The second helper is ended here as well, and its compiler waited for, so that nothing still
    // runs in the temporary folders when they are deleted.
    running.kill();
    running.waitForFinished();
    EXPECT_TRUE(waitFor([&] { return ended(otherCompiler); }, 10000));
}

TEST_F(BuildJobTest, HexFileInUseAsksAndStops)
{
    const QString hex = folder + "Blink.hex";
    test::writeFile(hex, kHex16);
    QFile::setPermissions(hex, QFile::ReadOwner);
    core::RecordingPrompter prompter;
    // Answers the first question, whether the read-only flag may be cleared. After No the build
    // can only report the file as in use, which is the second entry, and has to stop without
    // touching it.
    prompter.queue(core::PromptAnswer::No); // keep the read-only flag

    TBuildJob job(project.get());
    EXPECT_FALSE(job.BuildProject(bmRelease));
    ASSERT_EQ(prompter.questions().size(), 2);
    EXPECT_EQ(prompter.questions()[1].text, "File Blink.hex is already in use. Compilation aborted.");
    EXPECT_EQ(job.picture(), TBuildJob::picFailure);
    EXPECT_EQ(job.timerInterval(), 1000);
    EXPECT_TRUE(job.timerEnabled());
    EXPECT_TRUE(QFileInfo::exists(hex));
    EXPECT_FALSE(QFileInfo::exists(root + "Bin/stub-args.txt"));
    // No row of its own.
    EXPECT_FALSE(rows().last().endsWith("|20"));
}

// A HEX file on a read-only file system cannot be written whatever its
// permission bits say: the build says so with the system's reason, and asks
// no question about a flag whose clearing cannot help.
TEST_F(BuildJobTest, AHexFileOnAReadOnlyDiskIsToldAsNotWritable)
{
    test::SmallDisk disk;
    VELMORA_NEED_SMALL_DISK(disk);
    folder = QDir::cleanPath(disk.path()) + '/';
    project->SetFileName(folder + "Blink.kvproj");
    writeProgram("program Blink;\r\nbegin\r\nend.\r\n");
    const QString hex = folder + "Blink.hex";
    const QString expected = "Error: The file \"" + QDir::toNativeSeparators(hex) +
                             "\" cannot be written: Read-only file system. Compilation aborted.";
    const struct
    {
        const char *bits;
        QFile::Permissions permissions;
    } cases[] = {{"rw-", QFile::ReadOwner | QFile::WriteOwner}, {"r--", QFile::ReadOwner}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bits);
        // The file's text and permission bits can be set only while the disk is writable, so each
        // case switches it to writable, prepares the file and switches it back.
        ASSERT_TRUE(disk.remountWritable());
        test::writeFile(hex, kHex16);
        ASSERT_TRUE(QFile::setPermissions(hex, c.permissions));
        ASSERT_TRUE(disk.remountReadOnly());
        core::RecordingPrompter prompter;

        TBuildJob job(project.get());
        EXPECT_FALSE(job.BuildProject(bmRelease));
        // Exactly one entry, and of the kind Error: with the bits at r-- the build could have
        // offered to clear the flag, which would not make the file system writable.
        ASSERT_EQ(prompter.questions().size(), 1);
        EXPECT_EQ(prompter.questions()[0].kind, core::PromptKind::Error);
        EXPECT_EQ(prompter.questions()[0].text.toStdString(), expected.toStdString());
        EXPECT_EQ(rows().last().toStdString(), QStringLiteral("||%1|%2").arg(expected).arg(MsgFailure).toStdString());
        EXPECT_EQ(job.picture(), TBuildJob::picFailure);
        EXPECT_TRUE(job.timerEnabled());
        EXPECT_EQ(test::readFile(hex), QByteArray(kHex16));
        EXPECT_FALSE(QFileInfo::exists(root + "Bin/stub-args.txt"));
    }
    EXPECT_TRUE(disk.remountWritable());
}

TEST_F(BuildJobTest, LibrariesAreChosenByTheUnitsTheProgramUses)
{
    // A library is taken when its name occurs anywhere in the used units:
    // "UART" in "MyUARTHelper" (found through the search path) counts.
    QTemporaryDir search;
    project->SetSearchPaths({search.path()});
    // The file name is in small letters while the program writes MyUARTHelper, so the unit must
    // also be found under that spelling.
    test::writeFile(search.path() + "/myuarthelper.pas", "unit MyUARTHelper;\r\ninterface\r\nimplementation\r\nend.\r\n");
    writeProgram("program Blink;\r\nuses MyUARTHelper;\r\nbegin\r\nend.\r\n");
    stubHex();
    TBuildJob job(project.get());
    ASSERT_TRUE(job.BuildProject(bmRelease));
    const QStringList args = stubArgs();
    // UART.ecl has no version record, so its define carries 0. That it is passed at all shows the
    // library was chosen.
    EXPECT_TRUE(args.contains("-dUARTVersion:=0"));
    EXPECT_FALSE(args.contains("-dGPIOVersion:=7"));
    EXPECT_TRUE(stubUnits().contains("UART.ppu=uart-RELEASE_SHORT_ppuFile"));
    for (const QString &u : stubUnits())
        EXPECT_FALSE(u.startsWith("GPIO")) << u.toStdString();
    // The index name that points out of Libs/ touched nothing.
    EXPECT_FALSE(QFileInfo::exists(root + "Bin/fpcvexa.ppu"));
    EXPECT_TRUE(QFileInfo(root + "Bin/fpcvexa").size() > 0);
}

TEST_F(BuildJobTest, SimulatorBuildLoadsTheLibrariesScripts)
{
    // ABSENT gets a script but has no container, so its script is loaded although it adds no
    // define and no units to the command line.
    test::writeFile(root + "Libs/GPIO.sim", "script");
    test::writeFile(root + "Libs/ABSENT.sim", "script");
    QStringList calls;
    TBuildHooks hooks;
    hooks.clearSimScripts = [&] { calls << "clear"; };
    hooks.loadSimFile = [&](const QString &device, const QString &file) { calls << device + ":" + file; };
    hooks.closeSourceDocument = [&](int kind) { calls << "close:" + QString::number(kind); };
    setBuildHooks(hooks);
    writeProgram("program Blink;\r\nuses GPIO, ABSENT;\r\nbegin\r\nend.\r\n");
    stubHex();

    ASSERT_TRUE(build(bmSimulatorDebug));
    // Old scripts are cleared before the new ones are loaded, and the loads follow the order of
    // the libraries. A hardware debug build, checked below, calls neither of these two hooks.
    EXPECT_EQ(calls, QStringList({"clear", "LPC1768:" + root + "Libs/GPIO.sim", "LPC1768:" + root + "Libs/ABSENT.sim",
                                  "close:4"}));
    // A library without a container adds no define.
    EXPECT_FALSE(stubArgs().join(' ').contains("ABSENT"));

    calls.clear();
    ASSERT_TRUE(build(bmHardwareDebug));
    EXPECT_EQ(calls, QStringList({"close:4"}));
}

TEST_F(BuildJobTest, VersionedProjectCountsItsBuilds)
{
    stubHex();
    project->SetUseVersion(true);
    project->SetAutoIncrementBuild(true);
    project->SetMajorVersion("1");
    project->SetMinorVersion("2");
    project->SetReleaseVersion("3");
    project->SetBuildNumber("41");
    int refreshed = 0;
    TBuildHooks hooks;
    // Adds 1 only when the hook is given this very project, so the count also checks the argument.
    hooks.refreshProjectVersion = [&](core::TIDEProject *p) { refreshed += p == project.get(); };
    setBuildHooks(hooks);

    ASSERT_TRUE(build());
    EXPECT_EQ(project->BuildNumber(), "42");
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(rows().last(), "||The project Blink.kvproj was compiled successfully  - version 1.2.3 Build 42|10");

    // A build number that is not a number leaves through the clean-up.
    project->SetBuildNumber("4x");
    TBuildJob job(project.get());
    // The number cannot be raised, so the conversion throws. The job must still end as any other:
    // message kept, units removed, timer on and no longer running.
    EXPECT_THROW(job.BuildProject(bmRelease), core::EConvertError);
    EXPECT_EQ(job.errorMessage(), "'4x' is not a valid integer value");
    EXPECT_TRUE(leftoverUnits().isEmpty());
    EXPECT_TRUE(job.timerEnabled());
    EXPECT_FALSE(job.isRunning());
}

TEST_F(BuildJobTest, WorksWithoutAMessagesList)
{
    setCompilerMessages(nullptr);
    stubHex();
    TBuildJob job(project.get());
    EXPECT_TRUE(job.BuildProject(bmRelease));
    // The fixture's list is no longer registered, so its staying empty shows that the build does
    // not hold on to the earlier pointer.
    EXPECT_EQ(messages.count(), 0);
}

TEST(BuildPpuUsedUnits, ReadsTheUsedUnitEntriesOnly)
{
    // Builds one entry: the length of the data in four bytes with the lowest first, two bytes of
    // identification, then the data. The length leaves out the six bytes in front, so "\x04Unit"
    // is written with a length of 5.
    auto entry = [](char id, char nr, const QByteArray &data) {
        QByteArray e(4, '\0');
        const quint32 n = quint32(data.size());
        for (int i = 0; i < 4; ++i)
            e[i] = char((n >> (8 * i)) & 0xFF);
        return e + id + nr + data;
    };
    // A name with its length byte in front, followed by 12 bytes the reader has to step over to
    // find the next name. "System" takes 1 + 6 + 12 = 19 bytes.
    auto used = [](const QByteArray &name) { return char(name.size()) + name + QByteArray(12, '\x7f'); };
    const QByteArray header = "PPU203" + QByteArray(34, '\0');
    // Names count only in entries marked 1 and 3: NotAUse has the same second byte but another
    // first one and is passed over. Reading goes on after the entry marked 0xFC, so Strings, which
    // comes behind it, is found as well.
    const QByteArray unit = header + entry(1, 1, "\x04Unit") + entry(1, 3, used("System") + used("objpas"))
                            + entry(2, 3, used("NotAUse")) + entry(1, char(0xFC), "") + entry(1, 3, used("Strings"))
                            + entry(1, char(0xFF), "");
    bool ok = false;
    EXPECT_EQ(PpuUsedUnits(unit, &ok), QStringList({"System", "objpas", "Strings"}));
    EXPECT_TRUE(ok);
    // Cut anywhere inside an entry, or with a name longer than its entry.
    for (const QByteArray &bad : {unit.left(unit.size() - 3 - 7), QByteArray("PPX") + unit.mid(3),
                                  header + entry(1, 3, "\x09System")}) {
        // Set to true first, so the function has to clear it itself. The first text loses 10
        // bytes, the 6 of the last entry and 4 from inside the one before it. The third announces
        // a name of 9 characters where 6 follow.
        ok = true;
        EXPECT_TRUE(PpuUsedUnits(bad, &ok).isEmpty());
        EXPECT_FALSE(ok);
    }
}

TEST(BuildHexSize, AddsTheByteCountsOfTheDataRecords)
{
    QTemporaryDir dir;
    // The size is the sum of the count fields of records of type 00. In the third case the records
    // of type 04 and 03 add nothing and the last adds 2. In the fourth the count 0A gives 10 even
    // with blanks in front and no data behind it, while lines too short to hold a type are left
    // out.
    struct Case {
        const char *text;
        qint64 size;
    } cases[] = {
        {":10000000000102030405060708090A0B0C0D0E0F78\n:00000001FF\n", 16},
        // Extended address and start address records hold no data.
        {":020000040000FA\r\n:10000000000102030405060708090A0B0C0D0E0F78\r\n:04000005000000CD2A\r\n:00000001FF\r\n", 16},
        {":020000040000FA\n:0400000300000100F8\n:02001000AABB89\n", 2},
        {"  :0A000000\n\n:zz\n:FF\n:FF0000\n", 10},
        {"", 0},
    };
    for (const Case &c : cases) {
        const QString file = dir.filePath("a.hex");
        test::writeFile(file, c.text);
        EXPECT_EQ(HexDataSize(file), c.size) << c.text;
    }
    // A file that is not there gives 0, the same as an empty one.
    EXPECT_EQ(HexDataSize(dir.filePath("missing.hex")), 0);
}

TEST(BuildCompilerPath, AbsoluteOrEmpty)
{
    QTemporaryDir dir;
    const QString base = QDir::cleanPath(dir.path());
    QDir().mkpath(base + "/a b");
    // The path is cleaned of its ".." but keeps the slash at its end, and the next line shows a
    // backslash turned into a slash. A folder that does not exist comes back empty, which is how a
    // search path that is not there can be dropped from the command.
    EXPECT_EQ(CompilerPath(base + "/a b/../a b/"), base + "/a b/");
    EXPECT_EQ(CompilerPath(base + "\\a b"), base + "/a b");
    EXPECT_EQ(CompilerPath(base + "/none"), "");
    EXPECT_EQ(CompilerPath(""), "");
}
