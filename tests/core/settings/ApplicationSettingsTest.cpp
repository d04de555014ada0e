/*
 * Checks that application, debugger and print settings and the list of recent projects survive
 * being written to their XML files and read back, and that absent, damaged or odd input ends in
 * defaults instead of an exception. The tests that touch the disk do so in a TempInstallTree,
 * which has to exist before a TSettings loads or saves. fillAll puts in values that differ from
 * the defaults, loadAll reads the settings back, and fields flattens a TSettings so that two can
 * be compared. Stored fixtures hold the layout byte for byte, so a change in key order,
 * indentation or line ends shows up.
 */
#include "core/settings/ApplicationSettings.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::core;
using test::readFile;
using test::writeFile;

namespace {

// VELMORA_TEST_DATA has to be a string literal, because the compiler joins it with "/settings/".
QByteArray fixture(const char *name)
{
    return readFile(QStringLiteral(VELMORA_TEST_DATA "/settings/") + QLatin1String(name));
}

// Every field of the settings object, for comparing two of them.
QStringList fields(const TSettings &s)
{
    // The values become text in a fixed order, so a failed comparison prints what differs. A field
    // added to TSettings has to be added here and in fillAll, or the round trip says nothing about
    // it. Lists are joined with a bar, so their entries should not contain one.
    const TDebuggerSettings &d = s.DebuggerSettings;
    auto b = [](bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); };
    return {s.WizardPath, QString::number(s.CommentStyle), b(s.ShowCompilerWindow), b(s.SaveBeforeCompile),
            b(s.SaveUserConfig), b(s.OpenLastProject), b(s.OpenLastFiles), s.MainWebSite, s.RSSFeed,
            b(s.ShowWelcomePage), b(s.PromptSnippet), b(s.UseMultipleBrowser), b(s.UseDirectoryName),
            b(s.ForceBackup), QString::number(s.FileNameType), s.BackupPath, s.BackupFileName,
            s.Favorites.join(u'|'), s.COMPort, s.Baudrate, s.Databits, s.Stopbits, s.Parity,
            s.FlowControl, b(s.OverwriteFile), s.LogFileName, b(s.CreateMapFile), b(s.CreateBinFile),
            b(s.CreateAsmFile), b(s.UseAnsiString), d.SolutionName, b(d.HardDebugPriority), d.ToolPath,
            d.Protocol, QString::number(d.Speed), b(d.UseGUIMode), d.ScriptPaths.join(u'|'),
            d.TargetCorrespondence.join(u'|'), b(d.UseFlash), b(d.FlashAfterCompile),
            b(d.MinimizeJFlash), b(d.ShowFlashToolBar)};
}

// The three groups live in separate files and load independently of each other. Recent projects
// and print settings are not part of this, as they go into objects of their own.
void loadAll(TSettings &s)
{
    s.LoadSettings();
    s.LoadCompilerSettings();
    s.LoadDebuggerSettings();
}

// Something other than the default in every field.
void fillAll(TSettings &s)
{
    // A value equal to the default would make a key that is never written look as if it had
    // survived, so a changed default may need another value here.
    s.WizardPath = QStringLiteral("C:/Wizard");
    s.CommentStyle = 1;
    s.ShowCompilerWindow = false;
    s.SaveBeforeCompile = false;
    s.SaveUserConfig = false;
    s.OpenLastProject = false;
    s.OpenLastFiles = false;
    s.MainWebSite = QStringLiteral("http://127.0.0.1/site");
    // The ampersand and the quotes have to be escaped in XML and come back unchanged.
    s.RSSFeed = QStringLiteral("http://127.0.0.1/feed?a=1&b=\"2\"");
    s.ShowWelcomePage = false;
    s.PromptSnippet = false;
    s.UseMultipleBrowser = true;
    s.UseDirectoryName = true;
    s.ForceBackup = true;
    s.FileNameType = 1;
    s.BackupPath = QStringLiteral("%PROJECT_DIR%Backups");
    s.BackupFileName = QStringLiteral("%PROJECT_NAME%-%DATE%");
    s.Favorites = {QStringLiteral("http://127.0.0.1/a"), QStringLiteral("http://127.0.0.1/b")};
    s.COMPort = QStringLiteral("COM7");
    s.Baudrate = QStringLiteral("115200");
    s.Databits = QStringLiteral("7");
    s.Stopbits = QStringLiteral("2");
    s.Parity = QStringLiteral("Even");
    s.FlowControl = QStringLiteral("Hardware");
    s.OverwriteFile = true;
    // The é and the blank check that text outside ASCII keeps its encoding through the file.
    s.LogFileName = QStringLiteral("C:/Logs/uart é.log");
    s.CreateMapFile = true;
    s.CreateBinFile = true;
    s.CreateAsmFile = true;
    s.UseAnsiString = true;
    TDebuggerSettings &d = s.DebuggerSettings;
    d.SolutionName = QStringLiteral("OCD");
    d.HardDebugPriority = true;
    d.ToolPath = QStringLiteral("C:/Tools/JLink");
    d.Protocol = QStringLiteral("SWD");
    d.Speed = 12000;
    d.UseGUIMode = true;
    // Two entries each, one with a blank in it, so that a list cut to its first entry or split at
    // blanks would show.
    d.ScriptPaths = {QStringLiteral("C:/Scripts"), QStringLiteral("D:/With Blank")};
    d.TargetCorrespondence = {QStringLiteral("LPC1768=LPC1768"), QStringLiteral("SAM3X8E=ATSAM3X8E")};
    d.UseFlash = true;
    d.FlashAfterCompile = true;
    d.MinimizeJFlash = true;
    d.ShowFlashToolBar = true;
}

} // namespace

TEST(ApplicationSettings, FirstStartGivesTheDefaultsAndWritesEveryKey)
{
    test::TempInstallTree tree;
    TSettings s;
    // The object is filled first, so a load that merely left the fields alone would not pass for
    // one that sets defaults.
    fillAll(s);
    const QStringList targets = s.DebuggerSettings.TargetCorrespondence;
    loadAll(s); // no file: every field back to its default but the J-Link targets
    EXPECT_EQ(s.DebuggerSettings.TargetCorrespondence, targets) << "a missing element leaves the list";
    // The load kept this list, so it is emptied by hand before the comparison with a new object
    // can hold.
    s.DebuggerSettings.TargetCorrespondence.clear();
    TSettings fresh;
    // The defaults used by the load have to agree with those of a newly built object. The literals
    // below also catch a change made to both.
    EXPECT_EQ(fields(s), fields(fresh));
    EXPECT_EQ(s.COMPort, QStringLiteral("COM1"));
    EXPECT_EQ(s.DebuggerSettings.Speed, 500);
    EXPECT_EQ(s.DebuggerSettings.Protocol, QStringLiteral("JTAG"));

    s.SaveSettings();
    EXPECT_EQ(readFile(tree.file(QStringLiteral("Settings.xml"))), fixture("Settings-first-start.xml"));
}

TEST(ApplicationSettings, EveryFieldSurvivesSaveAndLoad)
{
    test::TempInstallTree tree;
    TSettings s;
    fillAll(s);
    // Each save writes one group, so all three are needed before loadAll can bring everything
    // back.
    s.SaveSettings();
    s.SaveCompilerSettings();
    s.SaveDebuggerSettings();

    TSettings back;
    // `back` starts from the defaults, so a key that was not written or not read shows up as a
    // difference from the filled values.
    loadAll(back);
    EXPECT_EQ(fields(back), fields(s));
    // Each key is written from its own field.
    EXPECT_FALSE(back.ShowWelcomePage);
    EXPECT_TRUE(back.UseMultipleBrowser);
}

TEST(ApplicationSettings, DebuggerSettingsFileLayout)
{
    test::TempInstallTree tree;
    TSettings s;
    TDebuggerSettings &d = s.DebuggerSettings;
    d.SolutionName = QStringLiteral("JLINK");
    d.HardDebugPriority = true;
    d.ToolPath = QStringLiteral("C:/Tools/JLink");
    d.ScriptPaths = {QStringLiteral("C:/Flash/Scripts"), QStringLiteral("D:/More Scripts")};
    d.UseFlash = true;
    d.ShowFlashToolBar = true;
    d.Protocol = QStringLiteral("SWD");
    d.Speed = 4000;
    d.TargetCorrespondence = {QStringLiteral("LPC1768=LPC1768"), QStringLiteral("SAM3X8E=ATSAM3X8E")};
    s.SaveDebuggerSettings();
    // Compared as raw bytes. A deliberate change to the layout needs a new fixture, not just a
    // change in the writer.
    EXPECT_EQ(readFile(tree.file(QStringLiteral("DebuggerSettings.xml"))), fixture("DebuggerSettings-filled.xml"));
}

TEST(ApplicationSettings, EmptyTextIsABareElementAndReadsBackEmpty)
{
    test::TempInstallTree tree;
    TSettings s;
    s.LogFileName = QString();
    s.SaveSettings();
    // The six blanks put the element three levels deep at two blanks a level. The CRLF is part of
    // the check.
    EXPECT_TRUE(readFile(tree.file(QStringLiteral("Settings.xml"))).contains("      <LogFileName/>\r\n"));
    // Set to something else before the load, since an empty element has to overwrite the field and
    // not count as missing.
    s.LogFileName = QStringLiteral("stale");
    s.LoadSettings();
    EXPECT_EQ(s.LogFileName, QString());
}

TEST(ApplicationSettings, ReloadingDoesNotDoubleTheLists)
{
    test::TempInstallTree tree;
    TSettings s;
    fillAll(s);
    s.SaveSettings();
    s.SaveDebuggerSettings();
    s.SaveRecentProjects(QStringList{QStringLiteral("/p/a.kvproj"), QStringLiteral("/p/b.kvprojgrp")});

    TSettings back;
    // An entry that is not in the file, to show that the load replaces the list it is given.
    QStringList recent{QStringLiteral("/old/entry.kvproj")};
    // The second pass loads into objects that are already full. A reader that appends without
    // clearing would leave four favourites instead of two.
    for (int pass = 0; pass < 2; ++pass) {
        loadAll(back);
        back.LoadRecentProjects(recent);
    }
    EXPECT_EQ(back.Favorites, s.Favorites);
    EXPECT_EQ(back.DebuggerSettings.ScriptPaths, s.DebuggerSettings.ScriptPaths);
    EXPECT_EQ(back.DebuggerSettings.TargetCorrespondence, s.DebuggerSettings.TargetCorrespondence);
    EXPECT_EQ(recent, (QStringList{QStringLiteral("/p/a.kvproj"), QStringLiteral("/p/b.kvprojgrp")}));

    // A file without the correspondence element leaves the J-Link targets as
    // they were; an empty element empties them.
    writeFile(tree.file(QStringLiteral("DebuggerSettings.xml")), "<DEBUGGER_SETTINGS Version=\"1\"/>\r\n");
    back.LoadDebuggerSettings();
    // `s` still holds the two pairs from fillAll, so an emptied list would fail here.
    EXPECT_EQ(back.DebuggerSettings.TargetCorrespondence, s.DebuggerSettings.TargetCorrespondence);
    writeFile(tree.file(QStringLiteral("DebuggerSettings.xml")),
              "<DEBUGGER_SETTINGS Version=\"1\"><JLINK_SETTINGS><TARGET_CORRESPONDENCE/></JLINK_SETTINGS>"
              "</DEBUGGER_SETTINGS>\r\n");
    back.LoadDebuggerSettings();
    EXPECT_TRUE(back.DebuggerSettings.TargetCorrespondence.isEmpty());
}

TEST(ApplicationSettings, MalformedValuesFallBackKeyByKeyAndAreLogged)
{
    test::TempInstallTree tree;
    // Good and bad values stand side by side in this fixture, so that a bad key can be seen to
    // leave its neighbours alone.
    writeFile(tree.file(QStringLiteral("Settings.xml")), fixture("Settings-hostile.xml"));
    TSettings s;
    // With the fields filled, a fallback can be told from a value left alone: CommentStyle goes
    // from 1 to 0, and OverwriteFile from true to false.
    fillAll(s);
    testing::internal::CaptureStderr();
    s.LoadSettings();
    // Ends the capture as well as returning the text, so it comes before the checks.
    const std::string log = testing::internal::GetCapturedStderr();

    EXPECT_EQ(s.WizardPath, QStringLiteral("C:/Projects"));
    EXPECT_EQ(s.CommentStyle, 0);        // a number too large for an integer
    EXPECT_FALSE(s.ShowCompilerWindow);
    EXPECT_TRUE(s.SaveBeforeCompile);    // "true" is not a boolean text
    EXPECT_FALSE(s.SaveUserConfig);
    EXPECT_TRUE(s.OpenLastProject);      // "$"
    EXPECT_FALSE(s.OpenLastFiles);
    EXPECT_EQ(s.MainWebSite, QStringLiteral("http://127.0.0.1/"));
    EXPECT_EQ(s.RSSFeed, QString());
    EXPECT_FALSE(s.ShowWelcomePage);
    EXPECT_TRUE(s.UseDirectoryName);
    EXPECT_EQ(s.FileNameType, 0);        // "12x"
    EXPECT_EQ(s.BackupPath, QStringLiteral("%PROJECT_DIR%"));
    // Numbered elements are read by number, not by position.
    EXPECT_EQ(s.Favorites, (QStringList{QStringLiteral("http://a/"), QStringLiteral("http://b/"),
                                        QStringLiteral("http://c/")}));
    EXPECT_EQ(s.COMPort, QStringLiteral("/dev/ttyUSB0"));
    EXPECT_FALSE(s.OverwriteFile);       // "-1e400" overflows
    EXPECT_EQ(s.LogFileName, QString()); // its name cut off in the file
    EXPECT_EQ(s.Baudrate, QStringLiteral("9600"));

    // A rejected value is logged with the path of its key, so these five have to turn up in the
    // text.
    for (const char *key : {"IDE/CommentStyle", "IDE/SaveBeforeCompile", "IDE/OpenLastProject",
                            "BACKUP/FileNameType", "INTERNAL_TOOLS/UART_TERMINAL/OverwriteFile"})
        EXPECT_NE(log.find(key), std::string::npos) << key << " not in:\n" << log;
    // This key was read well, as false, and a good value must not be reported.
    EXPECT_EQ(log.find("ShowCompilerWindow"), std::string::npos);
}

TEST(ApplicationSettings, DamagedFilesNeverStopTheLoad)
{
    // 5000 bytes of one control character follow the short start, so the damage runs on for a
    // while without a line end.
    const QByteArray binary = QByteArray::fromHex("00ff3c3e2f223d0a0d00") + QByteArray(5000, '\x01');
    const QList<QByteArray> contents = {
        QByteArray(),
        binary,
        QByteArray("<SETTINGS><IDE><ShowWelcomePage Value=\"0"),
        QByteArray("</IDE></SETTINGS></X><<<>>>"),
        QByteArray(9000, 'x'), // one line longer than the reader's buffer
        QByteArray("<MRU_LIST><RECENT_PROJECTS><Item0>/p/a.kvproj</Item0><Item1>"),
    };
    // The same content goes into all five files, so each reader also meets markup meant for
    // another one: the recent-projects text, for example, lands in Settings.xml too. A new tree
    // for each content keeps the runs apart.
    for (const QByteArray &content : contents) {
        test::TempInstallTree tree;
        for (const char *name : {"Settings.xml", "CompilerSettings.xml", "DebuggerSettings.xml", "MRU.xml",
                                 "PrintSettings.xml"})
            writeFile(tree.file(QLatin1String(name)), content);
        TSettings s;
        TPrintSettings print;
        QStringList recent;
        testing::internal::CaptureStderr();
        // The three kinds of load share one check, and the start of the content names the case if
        // one of them throws.
        EXPECT_NO_THROW({
            loadAll(s);
            s.LoadRecentProjects(recent);
            s.LoadPrintSettings(print);
        }) << content.left(40).toStdString();
        // Google Test allows one capture of stderr at a time, so it has to be closed in each pass
        // even though the text is not used.
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(s.COMPort, QStringLiteral("COM1"));
    }

    // A settings "file" that is a folder gives the defaults as well.
    test::TempInstallTree tree;
    // A folder of that name cannot be opened as a file. Loading takes this as no settings, while
    // saving throws EFileError, so whoever saves has to be ready for the exception.
    QDir(tree.path()).mkdir(QStringLiteral("Settings.xml"));
    TSettings s;
    // Moved off its default of true, so that the check after the load shows the field was really
    // reset.
    s.ShowWelcomePage = false;
    EXPECT_NO_THROW(s.LoadSettings());
    EXPECT_TRUE(s.ShowWelcomePage);
    // ... and cannot be written over.
    EXPECT_THROW(s.SaveSettings(), EFileError);
}

TEST(ApplicationSettings, PrintSettingsLayoutAndLines)
{
    test::TempInstallTree tree;
    TSettings s;
    TPrintSettings print;
    // The members are the text, the font, the number within its alignment and the alignment
    // itself.
    print.PageHeader.Lines.append({QStringLiteral("$TITLE$ - $PAGENUM$/$PAGECOUNT$"), TPrintFont(), 1, plaCenter});
    s.SavePrintSettings(print);
    EXPECT_EQ(readFile(tree.file(QStringLiteral("PrintSettings.xml"))), fixture("PrintSettings-one-title-line.xml"));

    // Lines of several alignments and fonts, margins in another unit.
    TPrintSettings full;
    full.UnitSystem = usInch;
    // 0.75 and 0.125 are exact in binary, so a difference after the round trip comes from the text
    // form and not from rounding.
    full.Left = 0.75;
    full.HFInternalMargin = 0.125;
    full.MirrorMargins = true;
    full.PageFooter.ShowBox = true;
    full.PageFooter.BoxColor = 0x00EEDDCC;
    // The two fonts are opposite in all three style flags, so a flag that is stuck or lost shows
    // in one of them.
    TPrintFont courier{QStringLiteral("Courier New"), 8, true, false, true};
    TPrintFont times{QStringLiteral("Times"), 12, false, true, false};
    // The lines are out of alignment order on purpose: right, left, right. Read back they come as
    // left, right, right, so a caller cannot rely on the order it saved.
    full.PageHeader.Lines = {{QStringLiteral("right one"), courier, 1, plaRight},
                             {QStringLiteral("left"), TPrintFont(), 1, plaLeft},
                             {QStringLiteral("right two"), times, 2, plaRight}};
    full.PageFooter.Lines = {{QStringLiteral("$DATE$ $TIME$"), times, 1, plaLeft}};
    s.SavePrintSettings(full);

    TPrintSettings back;
    // This line would still be there, and the header would have four lines, if the load appended.
    back.PageHeader.Lines.append(TPrintLine()); // lines already there are replaced
    s.LoadPrintSettings(back);
    EXPECT_EQ(back.UnitSystem, usInch);
    EXPECT_DOUBLE_EQ(back.Left, 0.75);
    EXPECT_DOUBLE_EQ(back.HFInternalMargin, 0.125);
    EXPECT_TRUE(back.MirrorMargins);
    EXPECT_TRUE(back.PageFooter.ShowBox);
    EXPECT_EQ(back.PageFooter.BoxColor, 0x00EEDDCC);
    // Read by alignment: left, centre, right; numbered within each.
    const QList<TPrintLine> header = {{QStringLiteral("left"), TPrintFont(), 1, plaLeft},
                                      {QStringLiteral("right one"), courier, 1, plaRight},
                                      {QStringLiteral("right two"), times, 2, plaRight}};
    EXPECT_EQ(back.PageHeader.Lines, header);
    EXPECT_EQ(back.PageFooter.Lines, full.PageFooter.Lines);
}

TEST(ApplicationSettings, PrintLinesAreReadByCountAndValuesAreChecked)
{
    test::TempInstallTree tree;
    writeFile(tree.file(QStringLiteral("PrintSettings.xml")),
              "<PRINT_SETTINGS Version=\"1\">\r\n"
              "  <OPTIONS>\r\n"
              "    <UnitSystem Value=\"7\"/>\r\n"
              "    <Left Value=\"12,5\"/>\r\n"
              "    <Top Value=\"nan\"/>\r\n"
              "    <HeaderBorderColor Value=\"clChartreuse\"/>\r\n"
              "  </OPTIONS>\r\n"
              "  <HEADER>\r\n"
              "    <LEFT_LINES>\r\n"
              "      <Line3 FontName=\"Courier\" FontSize=\"9\" Content=\"third\"/>\r\n"
              "    </LEFT_LINES>\r\n"
              "    <RIGHT_LINES>\r\n"
              "      <Line1 FontSize=\"2147483647\" FontBold=\"yes\" FontItalic=\"1\" Content=\"big\"/>\r\n"
              "    </RIGHT_LINES>\r\n"
              "  </HEADER>\r\n"
              "</PRINT_SETTINGS>\r\n");
    TSettings s;
    TPrintSettings print;
    testing::internal::CaptureStderr();
    s.LoadPrintSettings(print);
    const std::string log = testing::internal::GetCapturedStderr();

    // 7 is no known unit, so the default of millimetres stands.
    EXPECT_EQ(print.UnitSystem, usMM);
    EXPECT_DOUBLE_EQ(print.Left, 12.5); // a comma is taken as the decimal separator
    // "nan" may pass for a number in a parser, but it is no usable margin, so the default of 25
    // stays.
    EXPECT_DOUBLE_EQ(print.Top, 25);
    // An unknown colour name gives the default colour, and the key is logged.
    EXPECT_EQ(print.PageHeader.BorderColor, 0x333333);
    EXPECT_NE(log.find("OPTIONS/HeaderBorderColor"), std::string::npos) << log;
    // One line from the left group and one from the right. ASSERT, because the checks below index
    // both.
    ASSERT_EQ(print.PageHeader.Lines.size(), 2);
    // One child, so Line1 is read: missing, it gives a default line.
    EXPECT_EQ(print.PageHeader.Lines[0], (TPrintLine{QString(), TPrintFont(), 1, plaLeft}));
    const TPrintLine &big = print.PageHeader.Lines[1];
    EXPECT_EQ(big.Content, QStringLiteral("big"));
    // A font size of 2147483647 is refused and gives the default of 10.
    EXPECT_EQ(big.Font.Size, 10);
    // "yes" is not taken as a boolean and leaves the default false, whereas the "1" of FontItalic
    // is read as true.
    EXPECT_FALSE(big.Font.Bold);
    EXPECT_TRUE(big.Font.Italic);
    EXPECT_EQ(big.Alignment, plaRight);
}

TEST(ApplicationSettings, RecentProjectsList)
{
    test::TempInstallTree tree;
    // These two files exist, unlike the paths under /gone, so they are what removeMissing can
    // keep.
    writeFile(tree.file(QStringLiteral("a.kvproj")), "x");
    writeFile(tree.file(QStringLiteral("b.kvprojgrp")), "x");
    const QString a = tree.file(QStringLiteral("a.kvproj"));
    const QString b = tree.file(QStringLiteral("b.kvprojgrp"));

    TRecentProjects recent;
    int changes = 0;
    QObject::connect(&recent, &TRecentProjects::changed, [&] { ++changes; });
    // Twelve entries plus the three names added below make fifteen, more than the list keeps, so
    // the oldest ones drop out.
    for (int k = 0; k < 12; ++k)
        recent.add(QStringLiteral("/gone/p%1.kvproj").arg(k));
    recent.add(a);
    recent.add(b);
    recent.add(a);                          // moves to the top, once
    recent.add(a.toUpper());                // another name: file names compare with case
    EXPECT_EQ(recent.items().size(), TRecentProjects::MaxCount);
    EXPECT_EQ(recent.items().mid(0, 3), (QStringList{a.toUpper(), a, b}));
    EXPECT_EQ(recent.items().count(a), 1);
    // 12 in the loop and 4 after it make 16: moving `a` back to the top announces a change just
    // like a new entry.
    EXPECT_EQ(changes, 16);

    TSettings s;
    s.SaveRecentProjects(recent);
    // Items are numbered from 0. The upper-case name stands on top as Item0, so `a` is Item1.
    EXPECT_TRUE(readFile(tree.file(QStringLiteral("MRU.xml"))).contains(
        QStringLiteral("    <Item1>%1</Item1>\r\n").arg(a).toLatin1()));
    TRecentProjects back;
    back.add(QStringLiteral("/stale.kvproj"));
    s.LoadRecentProjects(back);
    EXPECT_EQ(back.items(), recent.items());

    back.removeMissing();
    // The upper-case name goes too, since no file is called that where the file system tells case
    // apart.
    EXPECT_EQ(back.items(), (QStringList{a, b}));

    // A file with more entries than the list keeps.
    QStringList many;
    for (int k = 0; k < 40; ++k)
        many << QStringLiteral("/p/%1.kvproj").arg(k);
    s.SaveRecentProjects(many);
    // The saved list is a plain QStringList of 40 entries; the load keeps the first ones, which
    // are the most recent, up to MaxCount.
    s.LoadRecentProjects(back);
    EXPECT_EQ(back.items(), many.mid(0, TRecentProjects::MaxCount));
}

TEST(ApplicationSettings, RecentEntriesAreFullPathsAndEachFileIsListedOnce)
{
    test::TempInstallTree tree;
    const QString a = tree.file(QStringLiteral("p/a.kvproj"));
    writeFile(a, "x");
    // A second way to the same file, for the row that goes through the link.
    ASSERT_TRUE(QFile::link(tree.file(QStringLiteral("p")), tree.file(QStringLiteral("link"))));
    const QString before = QDir::currentPath();
    // The relative spellings resolve against the current folder. It belongs to the whole process,
    // so the old one is remembered above and restored at the end.
    ASSERT_TRUE(QDir::setCurrent(tree.path()));
    TRecentProjects recent;
    recent.add(QStringLiteral("/gone/b.kvproj"));
    const struct {
        QString given;
        QString kept;
    } spellings[] = {
        {QStringLiteral("p/a.kvproj"), a},
        {QStringLiteral("./p/../p/a.kvproj"), a},
        {a, a},
        {QStringLiteral("link/a.kvproj"), tree.file(QStringLiteral("link/a.kvproj"))},
        {QStringLiteral("/gone/../gone/b.kvproj"), QStringLiteral("/gone/b.kvproj")},
    };
    for (const auto &s : spellings) {
        recent.add(s.given);
        // The path is made absolute and loses its dots, but a link in it stays: link/a.kvproj is
        // kept under that name and not as p/a.kvproj.
        EXPECT_EQ(recent.items().first(), s.kept) << s.given.toStdString();
        // The list holds one entry for a.kvproj and one for b.kvproj throughout. The spelling
        // through the link replaces the entry for p/a.kvproj, because both lead to the same file.
        EXPECT_EQ(recent.items().size(), 2) << s.given.toStdString();
    }
    QDir::setCurrent(before);
}

TEST(ApplicationSettings, HighlighterAttributeElements)
{
    TXMLParser doc;
    // Background and foreground come first, then bold, italic, underline and strike-out. Italic
    // alone is off, so a flag written under its name shows up.
    THighlighterAttribute attr{0x00112233, clNavy, true, false, true, true};
    WriteHighlighterAttributes(attr, QStringLiteral("KEY_ATTRIBUTES"), doc.root());
    // A colour without a name is written as $ and eight hex digits, a named one such as clNavy by
    // its name.
    EXPECT_EQ(doc.root()->GetItem(0)->AsText(),
              QStringLiteral("<KEY_ATTRIBUTES>\r\n"
                             "  <BackgroundColor Value=\"$00112233\"/>\r\n"
                             "  <ForegroundColor Value=\"clNavy\"/>\r\n"
                             "  <StyleBold Value=\"1\"/>\r\n"
                             "  <StyleItalic Value=\"0\"/>\r\n"
                             "  <StyleUnderline Value=\"1\"/>\r\n"
                             "  <StyleStrikeOut Value=\"1\"/>\r\n"
                             "</KEY_ATTRIBUTES>\r\n"));
    THighlighterAttribute back;
    // The lower-case name finds KEY_ATTRIBUTES, so case does not matter in the lookup.
    ReadHighlighterAttributes(back, QStringLiteral("key_attributes"), doc.root());
    EXPECT_EQ(back, attr);
    // `back` still holds the values just read. A missing element resets them to the defaults,
    // unlike the J-Link targets, which a missing element leaves alone.
    ReadHighlighterAttributes(back, QStringLiteral("MISSING"), doc.root());
    EXPECT_EQ(back, THighlighterAttribute());
}
