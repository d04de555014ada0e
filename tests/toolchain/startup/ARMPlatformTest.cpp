/*
 * Checks the platform object that keeps a device's start-up configuration: what it writes to the
 * configuration file, the start-up unit and the linker script, and what it reads back. The fixture
 * builds an installation tree and an empty project folder for each test; the platform is used
 * either alone or inside a project, which creates it through a registered factory. A device is
 * selected first, since it decides which fields exist, then fields are changed, saved, generated
 * or loaded. Fields carry a committed value and an edit value, and several tests turn on the
 * difference. The later tests make writing or reading fail and check that existing files keep
 * their bytes.
 */
#include "core/base/Prompter.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestSupport.h"
#include "tests/toolchain/startup/StartupTestSupport.h"
#include "toolchain/startup/ARMPlatformManagement.h"
#include "toolchain/startup/DeviceFamilies.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

#include <sys/stat.h>

using namespace velmora;
using namespace velmora::toolchain;

namespace {

// googletest prints a std::string as readable text, so the comparisons go through this.
std::string s(const QString &text) { return text.toStdString(); }

// Searches the configuration pages in order and returns the first field of that name, or null when
// no page has it. The tests mostly use the result without a check, so a wrong name ends in a null
// access rather than a failed expectation.
TField *field(TARMPlatform &platform, const char *name)
{
    for (TFields *page : platform.Properties().configurationPages()) {
        if (TField *f = TDeviceStartupProperties::FindField(*page, QString::fromLatin1(name)))
            return f;
    }
    return nullptr;
}

// An installation with the LPC1768 definition and the shipped templates, and
// a project folder.
class ProjectFiles : public ::testing::Test
{
protected:
    test::TempInstallTree tree;
    QTemporaryDir projectDir;
    // Only a path at first: the project file does not exist until a test saves it. The names of
    // the other files come from it, such as Blink.cfg beside Blink.kvproj.
    QString project;

    // Only the LPC1768 gets a definition file, and the reset test relies on the LPC1769 having
    // none. The two templates are stored as compressed streams under their resource names.
    void SetUp() override
    {
        test::writeLpc1768Definition(tree.path());
        test::writeResourceLibrary(
            tree.path(),
            {{"STARTUP_LPC1760", test::zlibStream(test::shippedStartupTemplate("STARTUP_LPC1760"))},
             {"STARTUP_LPC1780", test::zlibStream(test::shippedStartupTemplate("STARTUP_LPC1780"))}});
        project = projectDir.filePath("Blink.kvproj");
    }

    QByteArray output(const char *ext) const
    {
        return test::readFile(projectDir.filePath(QStringLiteral("Blink.") + QLatin1String(ext)));
    }

    // Compares an output file with a stored fixture. Latin-1 turns each byte into one character,
    // so a difference in line ends or in bytes above 127 shows up as well. A deliberate change of
    // the generated text needs the fixture changed with it.
    void expectGolden(const char *fixture, const char *ext) const
    {
        const QString name = QStringLiteral("%1.%2").arg(fixture, ext);
        EXPECT_EQ(s(QString::fromLatin1(output(ext))),
                  s(QString::fromLatin1(test::readFile(test::startupFixture(name)))))
            << s(name);
    }
};

} // namespace

TEST_F(ProjectFiles, Lpc1768DefaultConfigurationFiles)
{
    // Nothing is changed after the device is selected, so the three files show the defaults. The
    // configuration file is written first and both generators must report code 0.
    TARMPlatform platform;
    platform.SelectDevice("LPC1768");
    EXPECT_EQ(platform.Properties().Crystal.Value, "12000000");
    EXPECT_EQ(field(platform, "IRAM0_START")->Value, "$10000000");
    platform.SaveConfigFile(project, {});
    EXPECT_EQ(platform.GenerateSysInit(project).code, 0);
    EXPECT_EQ(platform.GenerateLinkerScript(project).code, 0);
    expectGolden("LPC1768-default", "cfg");
    expectGolden("LPC1768-default", "sysinit");
    expectGolden("LPC1768-default", "ld");
}

// Through the project model: the project writes the configuration file with
// the libraries it uses and reads it back when it is opened.
TEST_F(ProjectFiles, Lpc1768ChangedConfigurationFiles)
{
    // Has to come before the project is constructed, because a project gets its platform from the
    // factory.
    core::setProjectPlatformFactory(CreateARMPlatform);
    // Resets the factory in its destructor, so this happens even when an ASSERT leaves the test
    // early.
    struct Unregister {
        ~Unregister() { core::setProjectPlatformFactory({}); }
    } unregister;

    // Covers the combinations: macro values without clocks, neither of them, and clocks without
    // macro values. The checks at the end look at entries 0 and 2, so the order matters.
    const QList<core::TProjectLibrary> libraries = {
        {"LibLCD", "LCD_ROWS=4;LCD_COLS=20", "", true},
        {"LibUART", "", "", false},
        {"LibSPI", "", "1,0", true},
    };
    {
        // The block ends this project before the file is opened again, so that the values checked
        // later can come only from disk. The local name hides the fixture's path, which is why
        // that is written as this->project.
        core::TIDEProject project;
        TARMPlatform *platform = TARMPlatform::of(&project);
        ASSERT_NE(platform, nullptr);
        EXPECT_EQ(platform->project(), &project);
        project.SetDevice("LPC1768");
        platform->SelectDevice("LPC1768");
        // Sets the committed value directly, without the detour over the edit value that the
        // configuration window takes.
        field(*platform, "_PCLK_UART0")->Value = "2";
        field(*platform, "IRAM0_SIZE")->Value = "$00004000";
        project.SetUsedLibraries(libraries);
        // Writes Blink.cfg along with the project file; the test makes no separate call for it.
        project.SaveToFile(this->project);
        EXPECT_EQ(platform->GenerateSysInit(this->project).code, 0);
        EXPECT_EQ(platform->GenerateLinkerScript(this->project).code, 0);
    }
    expectGolden("LPC1768-changed", "cfg");
    expectGolden("LPC1768-changed", "sysinit");
    expectGolden("LPC1768-changed", "ld");

    core::TIDEProject reopened;
    reopened.LoadFromFile(project);
    TARMPlatform *platform = TARMPlatform::of(&reopened);
    EXPECT_EQ(field(*platform, "_PCLK_UART0")->Value, "2");
    // Loading sets the edit value too, so that an edit starts from what the file says and not from
    // the default.
    EXPECT_EQ(field(*platform, "_PCLK_UART0")->EditValue, "2");
    EXPECT_EQ(field(*platform, "IRAM0_SIZE")->Value, "$00004000");
    // This field was not changed, so it shows that the default also survives the round trip.
    EXPECT_EQ(field(*platform, "PLLMUL")->Value, "12");
    EXPECT_EQ(reopened.UsedLibraries().size(), 3);
    EXPECT_EQ(reopened.UsedLibraries()[0].MacroValues, "LCD_ROWS=4;LCD_COLS=20");
    EXPECT_EQ(reopened.UsedLibraries()[2].SelClocks, "1,0");
}

TEST_F(ProjectFiles, ConfigurationFileReadsBackEveryValue)
{
    for (const char *device : {"LPC1768", "LPC1788"}) {
        TARMPlatform saved;
        saved.SelectDevice(device);
        saved.Properties().Crystal.Value = "14745600";
        // The counter runs on over the pages, so neighbouring fields get different values and a
        // mix-up between them would be noticed. Choices take 1, 2, 0, 1 and so on; a value field
        // reached at count 12 becomes "$00000012", eight digits with leading zeros.
        int n = 0;
        for (TFields *page : saved.Properties().configurationPages()) {
            for (TField *f : page->Fields) {
                if (f->Kind == fkSpin || f->Kind == fkComboStr || f->Kind == fkComboInt)
                    f->Value = QString::number(++n % 3);
                else if (f->Kind == fkValue)
                    f->Value = QStringLiteral("$%1").arg(++n, 8, 10, QLatin1Char('0'));
            }
        }
        saved.SaveConfigFile(project, {});

        TARMPlatform loaded;
        // The device comes before the load, as it provides the fields that the file's values go
        // into. A second platform object makes sure that no value is simply left over from the
        // first.
        loaded.SelectDevice(device);
        loaded.LoadConfigFile(project);
        EXPECT_EQ(loaded.Properties().Crystal.Value, "14745600");
        QList<TFields *> a = saved.Properties().configurationPages();
        QList<TFields *> b = loaded.Properties().configurationPages();
        for (int i = 0; i < a.size(); ++i) {
            // Stops the test when the numbers of fields differ, because the loop below uses one
            // index for both lists.
            ASSERT_EQ(a[i]->Fields.size(), b[i]->Fields.size());
            for (int j = 0; j < a[i]->Fields.size(); ++j) {
                const TField *x = a[i]->Fields[j];
                const TField *y = b[i]->Fields[j];
                // Calculated fields and buttons were given no value above and are left out here as
                // well. Their edit value is still compared with their own value.
                if (x->Kind != fkCalc && x->Kind != fkButton) {
                    EXPECT_EQ(y->Value, x->Value) << device << " " << s(x->Name);
                }
                EXPECT_EQ(y->EditValue, y->Value) << device << " " << s(x->Name);
            }
        }
    }
}

TEST_F(ProjectFiles, MissingOrDamagedConfigurationFileKeepsTheDefaults)
{
    // The first three cases keep the device's 12000000. The last one is well-formed, so it is
    // read, and its main clock without an oscillator gives 10000000 instead. The length 10 for the
    // binary bytes is explicit, because the text begins with a zero byte and would otherwise end
    // there.
    struct Case {
        const char *name;
        QByteArray bytes; // empty: no file
        const char *crystal;
    } cases[] = {
        {"no file", {}, "12000000"},
        {"one long line the reader refuses", QByteArray(9000, 'x'), "12000000"},
        {"binary bytes", QByteArray("\x00\x01\x02<<>>\xff\r\n", 10), "12000000"},
        {"main clock without oscillator",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<CONFIGURATION_FILE Version=\"1\">"
         "<CLOCKS><MAIN_CLOCK/></CLOCKS></CONFIGURATION_FILE>\r\n",
         "10000000"},
    };
    for (const Case &c : cases) {
        // Clears away the file of the case before, and so makes sure that "no file" means what it
        // says.
        QFile::remove(projectDir.filePath("Blink.cfg"));
        if (!c.bytes.isEmpty())
            test::writeFile(projectDir.filePath("Blink.cfg"), c.bytes);
        TARMPlatform platform;
        platform.SelectDevice("LPC1768");
        platform.LoadConfigFile(project);
        EXPECT_EQ(s(platform.Properties().Crystal.Value), c.crystal) << c.name;
        for (TFields *page : platform.Properties().configurationPages()) {
            for (const TField *f : page->Fields)
                EXPECT_EQ(f->Value, f->DefaultValue) << c.name << " " << s(f->Name);
        }
    }
}

TEST_F(ProjectFiles, LinkModeAndCommittedValues)
{
    TARMPlatform platform;
    platform.SelectDevice("LPC1768");
    TField *mode = field(platform, "LINKER_SCRIPT");
    // The text is read as a number; an empty text or one that is no number falls back to mode 0.
    struct Case {
        const char *value;
        int linkMode;
    } cases[] = {{"0", 0}, {"1", 1}, {"2", 2}, {"", 0}, {"manual", 0}};
    for (const Case &c : cases) {
        mode->Value = c.value;
        EXPECT_EQ(platform.GetLinkMode(), c.linkMode) << c.value;
    }
    // This device has no family and hence an empty configuration, so the mode falls back to 0.
    TARMPlatform none;
    none.SelectDevice("STM32F103");
    EXPECT_EQ(none.GetLinkMode(), 0);

    // Only Ok in the configuration window commits the edit values.
    field(platform, "PLLMUL")->EditValue = "25";
    mode->EditValue = "1";
    EXPECT_EQ(field(platform, "PLLMUL")->Value, "12");
    // Copies the edit values to the committed ones. Before it, PLLMUL still reads "12" and the
    // link mode still rests on "manual"; afterwards they are "25" and 1.
    platform.CommitEditValues();
    EXPECT_EQ(field(platform, "PLLMUL")->Value, "25");
    EXPECT_EQ(platform.GetLinkMode(), 1);
}

// Without a family there are no fields, yet the file keeps its full outline: the oscillator with
// its default, two empty sections and the libraries. Empty macro values and clocks are not
// written, so the library has nothing but its name.
TEST_F(ProjectFiles, DeviceWithoutFamilyHasAnEmptyConfiguration)
{
    TARMPlatform platform;
    platform.SelectDevice("STM32F103");
    platform.SaveConfigFile(project, {{"LibLCD", "", "", false}});
    EXPECT_EQ(s(QString::fromLatin1(output("cfg"))),
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
              "<CONFIGURATION_FILE Version=\"1\">\r\n"
              "  <CLOCKS>\r\n"
              "    <MAIN_CLOCK>\r\n"
              "      <Oscillator Value=\"12000000\"/>\r\n"
              "    </MAIN_CLOCK>\r\n"
              "  </CLOCKS>\r\n"
              "  <FLASH_OPTIONS/>\r\n"
              "  <MEMORY_AREAS/>\r\n"
              "  <LIBRARIES>\r\n"
              "    <LIB_0 Name=\"LibLCD\"/>\r\n"
              "  </LIBRARIES>\r\n"
              "</CONFIGURATION_FILE>\r\n");
}

TEST_F(ProjectFiles, ResetMemoryAreasAsksFirst)
{
    TARMPlatform platform;
    platform.SelectDevice("LPC1768");
    TDeviceStartupProperties &p = platform.Properties();
    TField *reset = field(platform, "MEMORY_RESET");
    // Checks the pointer and its action together, since both are used right away.
    ASSERT_TRUE(reset && reset->Action);
    EXPECT_EQ(reset->ButtonCaption, "Reset");
    // The two lists run in parallel. The sizes are hexadecimal: $00080000 is 512 KB and $00008000
    // is 32 KB. All four fields are first set to $12345678, which none of the expected values
    // equals, so that an untouched field can be recognised.
    const char *memory[] = {"IROM0_START", "IROM0_SIZE", "IRAM0_START", "IRAM0_SIZE"};
    const char *mapped[] = {"$00000000", "$00080000", "$10000000", "$00008000"};
    for (const char *name : memory)
        field(platform, name)->Value = field(platform, name)->EditValue = "$12345678";

    core::RecordingPrompter prompter;
    // The answer has to be queued before the action runs, because the action asks its question at
    // once.
    prompter.queue(core::PromptAnswer::No);
    reset->Action(p);
    ASSERT_EQ(prompter.questions().size(), 1);
    EXPECT_EQ(prompter.questions()[0].text, "Are you sure you want to reset all memory values ?");
    EXPECT_EQ(prompter.questions()[0].buttons, core::PromptButtons::YesNo);
    for (const char *name : memory)
        EXPECT_EQ(field(platform, name)->EditValue, "$12345678") << name;

    // After Yes the edit values change while the committed ones stay at $12345678, so the reset
    // can still be abandoned together with the other edits.
    prompter.queue(core::PromptAnswer::Yes);
    reset->Action(p);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s(field(platform, memory[i])->EditValue), mapped[i]) << memory[i];
        EXPECT_EQ(field(platform, memory[i])->Value, "$12345678") << "committed only on Ok";
    }
    EXPECT_EQ(field(platform, "IROM0_START")->EditFlags, efHexDigits | efRefreshAfterAction);

    // A device without a definition file resets to empty texts.
    TARMPlatform lpc1769;
    lpc1769.SelectDevice("LPC1769");
    field(lpc1769, "IROM0_START")->EditValue = "$1";
    prompter.queue(core::PromptAnswer::Yes);
    field(lpc1769, "MEMORY_RESET")->Action(lpc1769.Properties());
    EXPECT_EQ(field(lpc1769, "IROM0_START")->EditValue, "");
}

// The three files the platform writes, on a full and on a read-only disk:
// the error names the file and the system's reason; the old bytes stay.
TEST_F(ProjectFiles, FullOrReadOnlyDiskKeepsTheOldFiles)
{
    test::SmallDisk disk;
    VELMORA_NEED_SMALL_DISK(disk);
    const QString onDisk = disk.file("Blink.kvproj");
    TARMPlatform platform;
    platform.SelectDevice("LPC1768");
    // Wraps the three writers in one signature, so that a single loop can try each of them under
    // both conditions.
    const struct {
        const char *ext;
        std::function<void()> write;
    } writers[] = {
        {"cfg", [&] { platform.SaveConfigFile(onDisk, {}); }},
        {"sysinit", [&] { platform.GenerateSysInit(onDisk); }},
        {"ld", [&] { platform.GenerateLinkerScript(onDisk); }},
    };
    for (const char *reason : {"No space left on device", "Read-only file system"}) {
        // The old files are put in place while the disk still accepts writes, which it no longer
        // does a few lines further down.
        for (const auto &w : writers)
            test::writeFile(disk.file(QStringLiteral("Blink.") + QLatin1String(w.ext)), "old");
        if (QLatin1String(reason).startsWith(QLatin1String("No space")))
            disk.fill();
        else
            ASSERT_TRUE(disk.remountReadOnly());
        for (const auto &w : writers) {
            const QString file = disk.file(QStringLiteral("Blink.") + QLatin1String(w.ext));
            try {
                w.write();
                // Reached only when the writer returns without throwing.
                ADD_FAILURE() << w.ext << ": the write reported success";
            } catch (const core::EFileError &e) {
                EXPECT_EQ(s(e.message()), s(QStringLiteral("Cannot create file \"%1\". %2").arg(file, reason)));
            }
            EXPECT_EQ(test::readFile(file), QByteArray("old")) << w.ext;
        }
        // Puts the disk back in order, so that the second round can write its "old" files.
        ASSERT_TRUE(disk.remountWritable());
        disk.release();
    }
}

// Every build generates the start-up unit and the linker script again: a file
// that already holds the generated bytes stays the same file (its inode), one
// that differs in any byte, or in its length, is replaced by the generated one.
TEST_F(ProjectFiles, GeneratedFilesAreReplacedOnlyWhenTheirBytesDiffer)
{
    TARMPlatform platform;
    platform.SelectDevice("LPC1768");
    const struct {
        const char *ext;
        std::function<core::TGenerationStatus()> generate;
    } writers[] = {
        {"sysinit", [&] { return platform.GenerateSysInit(project); }},
        {"ld", [&] { return platform.GenerateLinkerScript(project); }},
    };
    // The inode number identifies the file itself, apart from its contents. It is 0 when the file
    // cannot be examined.
    auto inode = [](const QString &file) {
        struct stat st;
        return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? quint64(st.st_ino) : quint64(0);
    };
    for (const auto &w : writers) {
        SCOPED_TRACE(w.ext);
        const QString file = projectDir.filePath(QStringLiteral("Blink.") + QLatin1String(w.ext));
        ASSERT_EQ(w.generate().code, 0);
        const QByteArray generated = output(w.ext);
        ASSERT_FALSE(generated.isEmpty());

        const quint64 first = inode(file);
        ASSERT_EQ(w.generate().code, 0);
        EXPECT_EQ(inode(file), first) << "rewritten with the same bytes";
        EXPECT_EQ(output(w.ext), generated);

        // Changes one byte in the middle and keeps the length, so that comparing sizes alone would
        // not notice. It relies on the generated text not having '#' at that place already.
        QByteArray sameLength = generated;
        sameLength[sameLength.size() / 2] = '#';
        // In turn: one byte different, one byte short, one byte too many, and an empty file.
        for (const QByteArray &stale : {sameLength, generated.left(generated.size() - 1), generated + "x", QByteArray()}) {
            test::writeFile(file, stale);
            // Read after the stale bytes are written, so that a change of inode can come only from
            // the generator.
            const quint64 before = inode(file);
            ASSERT_EQ(w.generate().code, 0);
            EXPECT_EQ(output(w.ext), generated);
            EXPECT_NE(inode(file), before) << "not replaced";
        }
    }
}

// The project file and the configuration file are replaced together: when
// the configuration file cannot be written, the project file keeps its old
// contents too.
TEST_F(ProjectFiles, ProjectAndConfigurationFileChangeTogetherOrNotAtAll)
{
    core::setProjectPlatformFactory(CreateARMPlatform);
    struct Unregister {
        ~Unregister() { core::setProjectPlatformFactory({}); }
    } unregister;
    test::SmallDisk disk;

    core::TIDEProject project;
    project.Clear();
    project.SetDevice("LPC1768");
    TARMPlatform::of(&project)->SelectDevice("LPC1768");
    project.SaveToFile(this->project);
    const QByteArray oldProject = output("kvproj");
    ASSERT_TRUE(oldProject.contains("LPC1768"));

    // A folder in the place of Blink.cfg makes writing that file fail, while the project file
    // beside it could still be written.
    const QString cfg = projectDir.filePath("Blink.cfg");
    ASSERT_TRUE(QFile::remove(cfg));
    ASSERT_TRUE(QDir().mkpath(cfg));
    // Without a change the new project file might equal the old one, and the comparison below
    // would prove nothing.
    project.SetDevice("LPC1769");
    try {
        project.SaveToFile(this->project);
        ADD_FAILURE() << "the save reported success";
    } catch (const core::EFileError &e) {
        EXPECT_EQ(s(e.message()), s(QStringLiteral("Cannot create file \"%1\". Filename refers to a directory").arg(cfg)));
    }
    EXPECT_EQ(output("kvproj"), oldProject) << "the project file changed without its configuration file";
    EXPECT_TRUE(QFileInfo(cfg).isDir());
    // A failed save must leave the project marked as changed, or the edit could be lost on
    // closing.
    EXPECT_TRUE(project.Modified());

    // The same on a full disk: neither file changes.
    if (!disk.mounted())
        return;
    const QString onDisk = disk.file("Blink.kvproj");
    // This save succeeds and sets the state to compare with. The device is changed once more after
    // it, so that the failing save would have something new to write.
    project.SaveToFile(onDisk);
    const QByteArray kvproj = test::readFile(onDisk);
    const QByteArray config = test::readFile(disk.file("Blink.cfg"));
    disk.fill();
    project.SetDevice("LPC1768");
    EXPECT_THROW(project.SaveToFile(onDisk), core::EFileError);
    EXPECT_EQ(test::readFile(onDisk), kvproj);
    EXPECT_EQ(test::readFile(disk.file("Blink.cfg")), config);
}

// A new project has no configuration file yet: opening it says nothing.
// A configuration file that exists and does not read is reported.
TEST_F(ProjectFiles, OnlyAConfigurationFileThatDoesNotReadIsLogged)
{
    TARMPlatform platform;
    platform.SelectDevice("LPC1768");
    // Captures what is written to the standard error stream. Each capture has to be ended by the
    // call that fetches the text before the next one may start.
    testing::internal::CaptureStderr();
    platform.LoadConfigFile(project);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    const QString cfg = projectDir.filePath("Blink.cfg");
    test::writeFile(cfg, QByteArray("<a>").repeated(5000)); // nested too deep
    testing::internal::CaptureStderr();
    platform.LoadConfigFile(project);
    const std::string logged = testing::internal::GetCapturedStderr();
    // Looks for the message with the full path inside the text, so other words around it do not
    // matter.
    EXPECT_NE(logged.find(s(QStringLiteral("Configuration file \"%1\" not read").arg(cfg))), std::string::npos)
        << logged;
}

// A configuration file that exists and does not read is never replaced
// behind the user's back: the project opens with the defaults and says why,
// its save leaves the file as it is, and only the user's choice of the
// defaults sets it aside and writes a whole one.
TEST_F(ProjectFiles, AConfigurationFileThatDoesNotReadIsKeptUntilTheDefaultsAreChosen)
{
    core::setProjectPlatformFactory(CreateARMPlatform);
    struct Unregister {
        ~Unregister() { core::setProjectPlatformFactory({}); }
    } unregister;
    {
        core::TIDEProject made;
        made.Clear();
        made.SetDevice("LPC1768");
        TARMPlatform::of(&made)->SelectDevice("LPC1768");
        made.SaveToFile(project);
    }
    const QString cfg = projectDir.filePath("Blink.cfg");
    // The bytes of an intact file with the defaults. The damaged cases are cut from it, and the
    // files written at the end have to equal it.
    const QByteArray whole = test::readFile(cfg);
    // Makes sure that the case cut to 1000 bytes really loses something.
    ASSERT_GT(whole.size(), 1000);
    // Looks random but is the same in each run: the formula starts with 13 and 151 and stays
    // between 0 and 250.
    QByteArray random(4096, '\0');
    for (int i = 0; i < random.size(); ++i)
        random[i] = char((i * 7919 + 13) % 251);
    QByteArray deep;
    for (int i = 0; i < 200000; ++i)
        deep += "<a>\n";
    // The last two cases are no ordinary files. Reading a FIFO can wait without end and /dev/zero
    // never finishes, so the comparisons of bytes are skipped for them, and the platform has to
    // report a fault without getting stuck.
    struct Case {
        const char *what;
        QByteArray bytes;
        int hostile; // a HostileFile::Kind, or -1 for the bytes
    } cases[] = {
        {"random bytes", random, -1},
        {"cut to 1000 bytes", whole.left(1000), -1},
        {"cut to a tenth", whole.left(whole.size() / 10), -1},
        {"deep", deep, -1},
        {"another kind of file", "<PROJECT_FILE Version=\"1\"/>", -1},
        {"a FIFO", {}, test::HostileFile::Fifo},
        {"a link to /dev/zero", {}, test::HostileFile::LinkToDevZero},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(cfg);
        // The copy set aside in the case before has to go too, or it could pass for the one this
        // case should make.
        QFile::remove(cfg + QStringLiteral(".damaged"));
        std::unique_ptr<test::HostileFile> hostile;
        if (c.hostile < 0)
            test::writeFile(cfg, c.bytes);
        else
            hostile = std::make_unique<test::HostileFile>(cfg, test::HostileFile::Kind(c.hostile));
        const QFileInfo before(cfg);

        core::TIDEProject opened;
        opened.Clear();
        // The load is expected to log its complaint; the text is fetched and dropped to keep the
        // test's output readable.
        testing::internal::CaptureStderr();
        opened.LoadFromFile(project);
        testing::internal::GetCapturedStderr();
        TARMPlatform *platform = TARMPlatform::of(&opened);
        const QString fault = platform->ConfigFileFault();
        EXPECT_TRUE(fault.contains(cfg)) << s(fault);
        EXPECT_EQ(s(platform->Properties().Crystal.Value), "12000000");

        // Saved: the project file is written, the configuration is not.
        opened.SetMajorVersion("2");
        // As long as the fault stands, a save writes the project file and leaves Blink.cfg alone,
        // so the user's damaged bytes are still there to be rescued.
        opened.SaveToFile(project);
        EXPECT_EQ(QFileInfo(cfg).isSymLink(), before.isSymLink());
        if (c.hostile < 0)
            EXPECT_EQ(test::readFile(cfg), c.bytes);

        // The defaults chosen: the damaged file beside, a whole one in place.
        platform->UseDefaultConfiguration();
        EXPECT_TRUE(platform->ConfigFileFault().isEmpty());
        const QFileInfo aside(cfg + QStringLiteral(".damaged"));
        // exists() follows a link to its target, so the second check also accepts a link for its
        // own sake.
        EXPECT_TRUE(aside.exists() || aside.isSymLink());
        if (c.hostile < 0)
            EXPECT_EQ(test::readFile(aside.filePath()), c.bytes);
        // The defaults for this device are what the first project saved, so the new file has to
        // match it byte for byte.
        EXPECT_EQ(test::readFile(cfg), whole);
        TARMPlatform again;
        again.SelectDevice("LPC1768");
        again.LoadConfigFile(project);
        EXPECT_TRUE(again.ConfigFileFault().isEmpty()) << s(again.ConfigFileFault());
    }

    // A whole file, and none at all, are no fault.
    TARMPlatform platform;
    platform.SelectDevice("LPC1768");
    // Blink.cfg is the intact file that the last case wrote when the defaults were chosen.
    platform.LoadConfigFile(project);
    EXPECT_TRUE(platform.ConfigFileFault().isEmpty());
    QFile::remove(cfg);
    platform.LoadConfigFile(project);
    EXPECT_TRUE(platform.ConfigFileFault().isEmpty());
}
