/*
 * Checks how a project is kept in memory and written to and read from its XML file. Tests that use
 * files write them in a temporary directory, load them into a project object and compare either
 * the getters or the saved bytes. A fake device side stands in where the order of calls between
 * project and platform matters. The platform factory and the library hook are global state, so
 * whoever installs one must also remove it. Nearly all the tests call Clear on a new project
 * before using it, and the expected defaults are those Clear leaves.
 */
#include "core/project/ProjectDefinitionUnit.h"
#include "core/xml/XMLParser.h"
#include "core/xml/XMLUtils.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmora::core;
using velmora::test::readFile;
using velmora::test::writeFile;

namespace {

const QByteArray kDecl = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n";

// A device side that records what the project asks of it.
class FakePlatform : public TProjectPlatformBase
{
public:
    // Static because the project creates and owns its platform through the factory, so a test has
    // no instance to ask beforehand and the record must outlive the project. All instances share
    // the list, so it has to be cleared before the step under test.
    static inline QStringList calls;
    void SelectDevice(const QString &device) override { calls << QStringLiteral("select ") + device; }
    void LoadConfigFile(const QString &fileName) override
    {
        // The directory is dropped since it differs on each run; "load Blink.cfg" can then be
        // compared as a fixed text.
        calls << QStringLiteral("load ") + QFileInfo(fileName).fileName();
    }
    void SaveConfigFile(const QString &fileName) override
    {
        calls << QStringLiteral("save ") + QFileInfo(fileName).fileName();
        // Leaves a real file on disk, so a test can still prove the save happened after the
        // project and its platform are gone.
        writeFile(fileName, "cfg");
    }
    QByteArray ConfigFileBytes() const override { return "cfg"; }
    // Lets a test raise the base class's change notification from outside.
    void change() { Changed(); }
};

// Installs the fake for the lifetime of one test. Declare it before any project, so that the
// factory is in place when they are set up; the destructor puts back an empty factory, without
// which later tests in the same process would get the fake too.
struct PlatformScope {
    PlatformScope()
    {
        FakePlatform::calls.clear();
        setProjectPlatformFactory([](TIDEProject *) { return std::make_unique<FakePlatform>(); });
    }
    ~PlatformScope() { setProjectPlatformFactory({}); }
};

// Each test gets its own directory, removed when the fixture is destroyed, so tests can reuse file
// names without seeing each other's files.
class ProjectFile : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

} // namespace

TEST_F(ProjectFile, WritesEveryFieldAndSectionByteForByte)
{
    const QString existing = path(QStringLiteral("notes.txt"));
    writeFile(existing, "x");
    TIDEProject project;
    project.Clear();
    project.SetDevice(QStringLiteral("LPC1768"));
    project.SetUseVersion(true);
    project.SetAutoIncrementBuild(true);
    project.SetMajorVersion(QStringLiteral("1"));
    // An empty text is written as an element without a Value attribute, which is a different case
    // from "0".
    project.SetMinorVersion(QString());
    project.SetReleaseVersion(QStringLiteral("3b"));
    project.SetBuildNumber(QStringLiteral("42"));
    project.SetManualSysInit(true);
    // Holds the characters that XML text must escape; the quotes in the link below do the same for
    // attribute values.
    project.SetAppOutputDir(QStringLiteral("C:\\Out & <bin>"));
    project.SetSearchPaths({QStringLiteral("C:\\lib a"), QStringLiteral("/usr/lib"), QStringLiteral("rel\\x")});
    project.SetSections({
        {QStringLiteral("Docs & links"),
         {{8, existing, QString(), QStringLiteral(".txt")},
          {8, QString(), QStringLiteral("http://example.com/?a=1&b=\"2\""), QStringLiteral(".html")},
          {8, QStringLiteral("C:\\page.HTML"), QString(), QStringLiteral(".HTML")},
          {9, QStringLiteral("C:\\gone.html"), QString(), QStringLiteral(".html")}}},
        {QStringLiteral("Empty"), {}},
    });
    const QString file = path(QStringLiteral("Blink.kvproj"));
    project.SaveToFile(file);
    EXPECT_FALSE(project.Modified());
    // The whole file is compared, so element order, two-space indentation, CRLF line ends and
    // escaping are all fixed by this test. Node kinds, extensions and the empty units directory do
    // not appear in it. The path of the existing file is inserted unescaped as Latin-1, which fits
    // the declared encoding as long as the temporary directory has a plain name.
    EXPECT_EQ(readFile(file),
              kDecl + "<PROJECT_FILE Version=\"1\">\r\n"
                      "  <TARGET Device=\"LPC1768\"/>\r\n"
                      "  <PROJECT_VERSION Active=\"1\">\r\n"
                      "    <IncrementBuild Active=\"1\"/>\r\n"
                      "    <Major Value=\"1\"/>\r\n"
                      "    <Minor/>\r\n"
                      "    <Release Value=\"3b\"/>\r\n"
                      "    <Build Value=\"42\"/>\r\n"
                      "  </PROJECT_VERSION>\r\n"
                      "  <OPTIONS>\r\n"
                      "    <SysInitMM Value=\"1\"/>\r\n"
                      "  </OPTIONS>\r\n"
                      "  <PATHS>\r\n"
                      "    <OUTPUT>\r\n"
                      "      <Application>C:\\Out &amp; &lt;bin&gt;</Application>\r\n"
                      "    </OUTPUT>\r\n"
                      "    <SEARCH>\r\n"
                      "      <File0>C:\\lib a</File0>\r\n"
                      "      <File1>/usr/lib</File1>\r\n"
                      "      <File2>rel\\x</File2>\r\n"
                      "    </SEARCH>\r\n"
                      "  </PATHS>\r\n"
                      "  <PROJECT_SECTIONS>\r\n"
                      "    <SECTION_0 Name=\"Docs &amp; links\">\r\n"
                      "      <File0>" + existing.toLatin1() + "</File0>\r\n"
                      "      <File1 Link=\"http://example.com/?a=1&amp;b=&quot;2&quot;\"/>\r\n"
                      "      <File2>C:\\page.HTML</File2>\r\n"
                      "      <File3>C:\\gone.html</File3>\r\n"
                      "    </SECTION_0>\r\n"
                      "    <SECTION_1 Name=\"Empty\"/>\r\n"
                      "  </PROJECT_SECTIONS>\r\n"
                      "</PROJECT_FILE>\r\n");

    // Reading it back gives the same model; an empty version text reads "0".
    TIDEProject back;
    back.Clear();
    back.LoadFromFile(file);
    EXPECT_EQ(back.FileName(), file);
    EXPECT_EQ(back.Device(), QStringLiteral("LPC1768"));
    EXPECT_TRUE(back.UseVersion());
    EXPECT_TRUE(back.AutoIncrementBuild());
    EXPECT_EQ(back.MajorVersion(), QStringLiteral("1"));
    EXPECT_EQ(back.MinorVersion(), QStringLiteral("0"));
    EXPECT_EQ(back.ReleaseVersion(), QStringLiteral("3b"));
    EXPECT_EQ(back.BuildNumber(), QStringLiteral("42"));
    EXPECT_TRUE(back.ManualSysInit());
    EXPECT_EQ(back.AppOutputDir(), QStringLiteral("C:\\Out & <bin>"));
    EXPECT_EQ(back.UnitsOutputDir(), QString());
    EXPECT_EQ(back.SearchPaths(), project.SearchPaths());
    ASSERT_EQ(back.Sections().size(), 2);
    const auto &entries = back.Sections().at(0).Entries;
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(back.Sections().at(0).Name, QStringLiteral("Docs & links"));
    // The extension is not stored either; it is derived from the file name on loading.
    EXPECT_EQ(entries.at(0), (TProjectSectionEntry{8, existing, QString(), QStringLiteral(".txt")}));
    EXPECT_EQ(entries.at(1).Link, QStringLiteral("http://example.com/?a=1&b=\"2\""));
    // A link has no file name to take an extension from, and this URL has no suffix, so links get
    // ".html".
    EXPECT_EQ(entries.at(1).Extension, QStringLiteral(".html"));
    // Saved with kind 8 but read as 9, since the file is not found. The extension keeps the upper
    // case of the name.
    EXPECT_EQ(entries.at(2), (TProjectSectionEntry{9, QStringLiteral("C:\\page.HTML"), QString(), QStringLiteral(".HTML")}));
    EXPECT_EQ(entries.at(3).NodeKind, 9);
    EXPECT_TRUE(back.Sections().at(1).Entries.isEmpty());

    // Saved again (with the empty version text back), the file is the same.
    back.SetMinorVersion(QString());
    // A second file name keeps the first output for comparison. The bytes match although page.HTML
    // changed its kind from 8 to 9, because the kind is not part of the file.
    const QString again = path(QStringLiteral("Again.kvproj"));
    back.SaveToFile(again);
    EXPECT_EQ(readFile(again), readFile(file));
}

TEST_F(ProjectFile, ReadsHandWrittenFilesWithDefaults)
{
    // Version numbering off: the version texts stay "0" whatever the file
    // says; a missing File<n> is an empty search path; sections without a
    // name are "Undefined".
    const QString file = path(QStringLiteral("Hand.kvproj"));
    // The root, its version attribute and the path elements are in lower case here, and the XML
    // declaration is missing; the values below are still found, so names match without regard to
    // case.
    writeFile(file, "<project_file version=\"2\">\r\n"
                    "  <PROJECT_VERSION Active=\"0\"><Major Value=\"9\"/><IncrementBuild Active=\"1\"/></PROJECT_VERSION>\r\n"
                    "  <paths><search><File0>a</File0><Other/><File2>c</File2></search></paths>\r\n"
                    "  <PROJECT_SECTIONS><SECTION_0><File0 Link=\"http://x\"/></SECTION_0></PROJECT_SECTIONS>\r\n"
                    "</project_file>\r\n");
    TIDEProject project;
    project.Clear();
    project.LoadFromFile(file);
    EXPECT_EQ(project.FileVersion(), 2);
    EXPECT_EQ(project.Device(), QString());
    EXPECT_FALSE(project.UseVersion());
    // The file says Active="1" for the increment, but the enclosing PROJECT_VERSION is off and
    // that wins.
    EXPECT_FALSE(project.AutoIncrementBuild());
    EXPECT_EQ(project.MajorVersion(), QStringLiteral("0"));
    // The number of children sets the length and the names are looked up by index: three children
    // give File0, File1 and File2. <Other/> is counted but there is no File1, so the list is "a",
    // "", "c".
    EXPECT_EQ(project.SearchPaths(), QStringList({"a", "", "c"}));
    ASSERT_EQ(project.Sections().size(), 1);
    EXPECT_EQ(project.Sections().at(0).Name, QStringLiteral("Undefined"));

    // A malformed boolean and a missing file raise to the caller.
    writeFile(file, "<PROJECT_FILE><PROJECT_VERSION Active=\"yes\"/></PROJECT_FILE>");
    TIDEProject bad;
    bad.Clear();
    // "yes" is not an accepted boolean. The error reaches the caller rather than being read as
    // false.
    EXPECT_THROW(bad.LoadFromFile(file), EConvertError);
    EXPECT_THROW(bad.LoadFromFile(path(QStringLiteral("none.kvproj"))), EFileError);

    // A fixture written by hand with every element.
    TIDEProject fixture;
    fixture.Clear();
    // VELMORA_TEST_DATA has to be a string literal, since it is joined to the path at compile
    // time. The checks below depend on the content of Sample.kvproj, so change both together.
    fixture.LoadFromFile(QStringLiteral(VELMORA_TEST_DATA "/project/Sample.kvproj"));
    EXPECT_EQ(fixture.Device(), QStringLiteral("SAM3S4C"));
    EXPECT_EQ(fixture.UnitsOutputDir(), QStringLiteral("units\\"));
    EXPECT_EQ(fixture.SearchPaths(), QStringList({QStringLiteral("..\\common")}));
    ASSERT_EQ(fixture.Sections().size(), 1);
    EXPECT_EQ(fixture.Sections().at(0).Entries.size(), 2);
}

// UseVersion is still off after Clear, so the numbers set here are held in memory but left out of
// the file, and a reader falls back to "0".
TEST_F(ProjectFile, UseVersionOffForgetsTheVersionTexts)
{
    TIDEProject project;
    project.Clear();
    project.SetMajorVersion(QStringLiteral("5"));
    project.SetBuildNumber(QStringLiteral("77"));
    project.SetAutoIncrementBuild(true);
    const QString file = path(QStringLiteral("NoVer.kvproj"));
    project.SaveToFile(file);
    EXPECT_FALSE(readFile(file).contains("Major"));
    TIDEProject back;
    back.Clear();
    back.LoadFromFile(file);
    for (const QString &text : {back.MajorVersion(), back.MinorVersion(), back.ReleaseVersion(), back.BuildNumber()})
        EXPECT_EQ(text, QStringLiteral("0"));
    EXPECT_FALSE(back.AutoIncrementBuild());

    // Whatever the object held before (numbers of its own, or none at all).
    TIDEProject numbered;
    numbered.Clear();
    // The loop can hold all four setters in one list because they share the same signature.
    for (auto set : {&TIDEProject::SetMajorVersion, &TIDEProject::SetMinorVersion, &TIDEProject::SetReleaseVersion,
                     &TIDEProject::SetBuildNumber})
        (numbered.*set)(QStringLiteral("7"));
    numbered.SetAutoIncrementBuild(true);
    // Clear is left out on purpose: loading has to set the version texts itself and may not rely
    // on what the object held.
    TIDEProject uncleared;
    for (TIDEProject *p : {&numbered, &uncleared}) {
        p->LoadFromFile(file);
        EXPECT_EQ(QStringList({p->MajorVersion(), p->MinorVersion(), p->ReleaseVersion(), p->BuildNumber()}),
                  QStringList({"0", "0", "0", "0"}));
        EXPECT_FALSE(p->AutoIncrementBuild());
    }
}

// The cases fail at different points: the first is not XML at all, while the group file is well
// formed and can be refused only by its root element.
TEST_F(ProjectFile, AFileThatIsNoProjectIsRefused)
{
    // Text, another kind of settings file, an empty file: none is a project.
    const struct {
        const char *label;
        QByteArray bytes;
    } cases[] = {
        {"text", "this is not xml <<<"},
        {"group file", kDecl + "<PROJECTGROUP_FILE Version=\"1\"><PROJECTS/></PROJECTGROUP_FILE>\r\n"},
        {"empty", ""},
    };
    const QString file = path(QStringLiteral("Junk.kvproj"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        writeFile(file, c.bytes);
        TIDEProject project;
        project.Clear();
        // EXPECT_THROW also accepts classes derived from the named one, so the exact error may
        // differ from case to case.
        EXPECT_THROW(project.LoadFromFile(file), EVelmoraException);
    }
}

TEST(ProjectModel, ModifiedRules)
{
    // Declared before the project that points to it, so the group is destroyed last.
    TIDEProjectGroup group;
    TIDEProject project(&group);
    project.Clear();
    EXPECT_FALSE(project.Modified());

    // Setting a field to its current value is no change.
    project.SetDevice(QString());
    project.SetMajorVersion(QStringLiteral("0"));
    project.SetUseVersion(false);
    project.SetSearchPaths({});
    EXPECT_FALSE(project.Modified());
    // Texts compare case-sensitively.
    project.SetDevice(QStringLiteral("lpc1768"));
    EXPECT_TRUE(project.Modified());
    // The flag is reset before each step so that the next check shows the effect of that one
    // setter; otherwise an earlier mark would hide a missing one.
    project.SetModified(false);
    project.SetDevice(QStringLiteral("LPC1768"));
    EXPECT_TRUE(project.Modified());
    project.SetModified(false);
    project.AddSearchPath(QStringLiteral("x"));
    EXPECT_TRUE(project.Modified());

    project.SetModified(false);
    // The file name, the compiler directives and the active state can change without the project
    // needing to be saved.
    project.SetFileName(QStringLiteral("/a/b.kvproj"));
    project.SetCompilerDirectives(QStringLiteral("A,B"));
    project.SetActive(true);
    EXPECT_FALSE(project.Modified());

    // MarkModified counts only once the group is opened.
    project.MarkModified();
    EXPECT_FALSE(project.Modified());
    group.MarkOpened();
    project.MarkModified();
    EXPECT_TRUE(project.Modified());
    // Without a group there is none that could have been opened, so MarkModified has no effect.
    TIDEProject orphan;
    orphan.Clear();
    orphan.MarkModified();
    EXPECT_FALSE(orphan.Modified());
}

TEST_F(ProjectFile, CheckFileVersionNormalisesOnceAfterLoading)
{
    for (const char *version : {"1", "2", "0"}) {
        const QString file = path(QStringLiteral("V%1.kvproj").arg(version));
        writeFile(file, QByteArray("<PROJECT_FILE Version=\"") + version +
                            "\"><TARGET Device=\"LPC1343\"/><PATHS><SEARCH><File0>a</File0></SEARCH></PATHS></PROJECT_FILE>");
        TIDEProject project;
        project.Clear();
        project.LoadFromFile(file);
        EXPECT_TRUE(project.Modified()) << "loading itself marks changes";
        // The first call after loading settles the flag: version 1 clears the mark left by
        // loading, while 2 and 0 keep it, so such a project counts as changed.
        project.CheckFileVersion();
        EXPECT_TRUE(project.Activated());
        EXPECT_EQ(project.Modified(), QByteArray(version) != "1") << version;
        // Version "1" is the telling case: its first call cleared the flag, so a second call that
        // did the same work would clear it again.
        project.SetModified(true);
        project.CheckFileVersion(); // later calls change nothing
        EXPECT_TRUE(project.Modified());
    }
}

TEST(ProjectModel, DerivedNamesAndClear)
{
    struct Case {
        const char *file, *dir, *name, *program, *programName;
    };
    // Both kinds of slash count as separators whatever the system. Only a dot after the last
    // separator starts an extension, so "/home/u.v/Blink" becomes "/home/u.v/Blink.tps" and is not
    // cut at "u". An empty name stays empty instead of turning into ".tps".
    const Case cases[] = {
        {"", "", "", "", ""},
        {"/home/u/Blink.kvproj", "/home/u/", "Blink.kvproj", "/home/u/Blink.tps", "Blink.tps"},
        {"C:\\Projects\\My.Proj\\Blink.kvproj", "C:\\Projects\\My.Proj\\", "Blink.kvproj",
         "C:\\Projects\\My.Proj\\Blink.tps", "Blink.tps"},
        {"/home/u.v/Blink", "/home/u.v/", "Blink", "/home/u.v/Blink.tps", "Blink.tps"},
    };
    for (const Case &c : cases) {
        TIDEProject p;
        p.Clear();
        p.SetFileName(QString::fromLatin1(c.file));
        EXPECT_EQ(p.GetProjectDir(), QString::fromLatin1(c.dir)) << c.file;
        EXPECT_EQ(p.GetProjectFileName(), QString::fromLatin1(c.name)) << c.file;
        EXPECT_EQ(p.GetProgramFile(), QString::fromLatin1(c.program)) << c.file;
        EXPECT_EQ(p.GetProgramFileName(), QString::fromLatin1(c.programName)) << c.file;
    }

    TIDEProject p;
    // Filled without a Clear first, so that the Clear below has something to reset.
    p.SetDevice(QStringLiteral("X"));
    p.SetUseVersion(true);
    p.SetSections({{QStringLiteral("S"), {}}});
    p.SetUsedLibraries({{QStringLiteral("L"), {}, {}, false}});
    p.Clear();
    EXPECT_EQ(p.GUID(), QStringLiteral("{00000000-0000-0000-0000-000000000000}"));
    EXPECT_EQ(p.FileVersion(), 1);
    EXPECT_EQ(p.BuildNumber(), QStringLiteral("0"));
    EXPECT_FALSE(p.Modified());
    EXPECT_FALSE(p.UseVersion());
    EXPECT_TRUE(p.Sections().isEmpty());
    EXPECT_TRUE(p.UsedLibraries().isEmpty());
}

TEST_F(ProjectFile, ConfigurationFileGoesThroughThePlatform)
{
    PlatformScope scope;
    const QString file = path(QStringLiteral("Blink.kvproj"));
    {
        TIDEProject project;
        project.Clear();
        ASSERT_NE(project.Platform(), nullptr);
        // The cast is valid because the scope's factory builds nothing but FakePlatform. This
        // project has no group, so the mark does not depend on an opened group as MarkModified
        // does.
        static_cast<FakePlatform *>(project.Platform())->change();
        EXPECT_TRUE(project.Modified()) << "a change of the platform marks the project";
        project.SetDevice(QStringLiteral("LPC1769"));
        project.SaveToFile(file);
        EXPECT_FALSE(project.Modified());

        // A project file that cannot be written: no configuration file,
        // still modified.
        FakePlatform::calls.clear();
        // This device never reaches the disk, as the save below fails; Blink.kvproj keeps LPC1769,
        // which the load at the end relies on.
        project.SetDevice(QStringLiteral("LPC1768"));
        // The directory does not exist, so writing the project fails. The empty call list shows
        // that the configuration is saved only after the project file has been written.
        EXPECT_THROW(project.SaveToFile(path(QStringLiteral("no/such/Blink.kvproj"))), EFileError);
        EXPECT_TRUE(project.Modified());
        EXPECT_TRUE(FakePlatform::calls.isEmpty());
    }
    // The configuration file lies beside the project and shares its base name: Blink.kvproj gives
    // Blink.cfg.
    EXPECT_EQ(readFile(path(QStringLiteral("Blink.cfg"))), QByteArray("cfg"));

    FakePlatform::calls.clear();
    TIDEProject project;
    project.Clear();
    project.LoadFromFile(file);
    // The order matters: the device is selected first, then its configuration is loaded.
    EXPECT_EQ(FakePlatform::calls, QStringList({"select LPC1769", "load Blink.cfg"}));
}

TEST_F(ProjectFile, UsedLibrariesComeFromTheConfigurationFile)
{
    TXMLParser cfg;
    cfg.GetRoot()->SetName(QStringLiteral("CONFIGURATION_FILE"));
    WriteProjectLibraries(cfg.GetRoot(), {{QStringLiteral("GPIO"), QString(), QString(), false},
                                          {QStringLiteral("UART"), QStringLiteral("BAUD=9600"), QStringLiteral("1,0"), true},
                                          {QStringLiteral("SPI"), QString(), QStringLiteral("0"), true}});
    // Empty values are left out and the HasMacroValues flag has no attribute of its own. On
    // reading, it is true once there is any attribute besides Name, so SPI gets it from
    // SelClocks="0" alone.
    EXPECT_EQ(cfg.saveToBytes(), kDecl + "<CONFIGURATION_FILE>\r\n"
                                         "  <LIBRARIES>\r\n"
                                         "    <LIB_0 Name=\"GPIO\"/>\r\n"
                                         "    <LIB_1 Name=\"UART\" MacroValues=\"BAUD=9600\" SelClocks=\"1,0\"/>\r\n"
                                         "    <LIB_2 Name=\"SPI\" SelClocks=\"0\"/>\r\n"
                                         "  </LIBRARIES>\r\n"
                                         "</CONFIGURATION_FILE>\r\n");
    // The base name must equal that of the project file below, since loading Lib.kvproj looks for
    // Lib.cfg.
    cfg.SaveToFile(path(QStringLiteral("Lib.cfg")));
    const QString file = path(QStringLiteral("Lib.kvproj"));
    writeFile(file, "<PROJECT_FILE Version=\"1\"><TARGET Device=\"LPC1768\"/></PROJECT_FILE>");

    TIDEProject project;
    project.Clear();
    project.LoadFromFile(file);
    ASSERT_EQ(project.UsedLibraries().size(), 3);
    EXPECT_EQ(project.UsedLibraries().at(0), (TProjectLibrary{QStringLiteral("GPIO"), {}, {}, false}));
    EXPECT_EQ(project.UsedLibraries().at(1),
              (TProjectLibrary{QStringLiteral("UART"), QStringLiteral("BAUD=9600"), QStringLiteral("1,0"), true}));
    EXPECT_TRUE(project.UsedLibraries().at(2).HasMacroValues) << "more than the name was given";

    // Only the libraries the index lists for the device are kept.
    setDeviceLibraryHook([](const QString &device, const QString &unit) {
        // Refuses only UART for this device, so three libraries become two and SPI moves from
        // index 2 to index 1.
        return device == QLatin1String("LPC1768") && unit != QLatin1String("UART");
    });
    // Takes the program file name, here Lib.tps, and finds the configuration from it. The list is
    // replaced, not extended: the size afterwards is 2, not 5.
    project.LoadUsedLibraries(project.GetProgramFile());
    // The hook is global. It is removed before the next ASSERT, because a failing ASSERT leaves
    // the test at once and would let the hook leak into other tests.
    setDeviceLibraryHook({});
    ASSERT_EQ(project.UsedLibraries().size(), 2);
    EXPECT_EQ(project.UsedLibraries().at(1).UnitName, QStringLiteral("SPI"));

    // A configuration file the reader refuses leaves no library chosen, and the
    // project still opens.
    writeFile(path(QStringLiteral("Lib.cfg")), QByteArray("<a>").repeated(5000));
    // The file now holds 5000 nested opening tags and no closing one. Unlike a damaged project
    // file, which throws, a damaged configuration costs only the library list; the device still
    // comes from the project file.
    TIDEProject damaged;
    damaged.Clear();
    EXPECT_NO_THROW(damaged.LoadFromFile(file));
    EXPECT_EQ(damaged.Device(), QStringLiteral("LPC1768"));
    EXPECT_TRUE(damaged.UsedLibraries().isEmpty());
}
