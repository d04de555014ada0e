/*
 * Checks the backup of a project: the names built from macros, the zip archives, the list file
 * with its counter, and the quick backup that joins them. The fixture lays out a small project in
 * a temporary folder, and its run() sends a list of files through a new TBackupObject, keeping the
 * progress texts and the archive name for the checks. Archives are judged from outside by the
 * unzip program. A RecordingPrompter supplies queued answers and keeps the questions. QuickBackup
 * works from the global settings, so its test puts in the fixture's own and restores the earlier
 * ones at the end.
 */
#include "core/settings/ApplicationSettings.h"
#include "core/backup/BackupUtils.h"
#include "core/base/Prompter.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmora::core;
using velmora::test::readFile;
using velmora::test::writeFile;

namespace {

// unzip's verdict and listing of an archive.
struct Unzip {
    // Starts at -1, which is not the 0 that the tests expect of an intact archive.
    int testExit = -1;
    QStringList names;
};

// Two runs of the program: -tq tests the contents and gives the exit code, -Z1 prints the bare
// entry names, one on each line.
Unzip unzip(const QString &archive)
{
    Unzip u;
    QProcess t;
    t.start(QStringLiteral("unzip"), {QStringLiteral("-tq"), archive});
    t.waitForFinished(30000);
    u.testExit = t.exitCode();
    QProcess l;
    l.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), archive});
    l.waitForFinished(30000);
    // The output ends with a line break, so the split leaves an empty last piece, which is not a
    // name.
    for (const QByteArray &line : l.readAllStandardOutput().split('\n'))
        if (!line.isEmpty())
            u.names << QString::fromUtf8(line);
    // Sorted so that the expected lists do not depend on the order of the entries in the archive.
    u.names.sort();
    return u;
}

class BackupTest : public ::testing::Test
{
protected:
    // Lays out a project with src/Leds.pas inside it and a second Leds.pas in a folder beside it.
    // The two clash as soon as folder names are left out.
    void SetUp() override
    {
        root = dir.path() + QStringLiteral("/Blink");
        project.SetFileName(root + QStringLiteral("/Blink.kvproj"));
        writeFile(root + QStringLiteral("/Blink.kvproj"), "<project/>");
        writeFile(root + QStringLiteral("/Blink.tps"), "program Blink; begin end.");
        writeFile(root + QStringLiteral("/src/Leds.pas"), "unit Leds; interface implementation end.");
        writeFile(dir.path() + QStringLiteral("/Shared/Leds.pas"), "unit Leds; { shared }");
        // 1 builds the archive name from the two templates below; 0 asks for it.
        settings.FileNameType = 1;
        settings.BackupPath = QStringLiteral("%PROJECTDIR%/Backup/%YEAR%");
        settings.BackupFileName = QStringLiteral("%PROJECTNAME%_%INCREMENT%");
    }

    // The order counts: when two entries would get the same name, the earlier file keeps it and
    // the later one is numbered.
    QStringList files() const
    {
        return {root + QStringLiteral("/Blink.kvproj"), root + QStringLiteral("/Blink.tps"),
                root + QStringLiteral("/src/Leds.pas"), dir.path() + QStringLiteral("/Shared/Leds.pas")};
    }

    // Builds a new TBackupObject for each run. A caller who wants more than the result passes out,
    // and only the two fields the tests look at are copied to it. The archive member is set
    // whatever the result, so after a refused run it no longer has to name the earlier archive.
    TBackupObject::TResult run(const QStringList &list, int increment, TBackupObject *out = nullptr)
    {
        TBackupObject b;
        b.Project = &project;
        b.Settings = &settings;
        b.Increment = increment;
        // The connection ends with b, when the function returns.
        QObject::connect(&b, &TBackupObject::OnProgress, [this](const QString &t) { progress << t; });
        const auto r = b.BackupFiles(list);
        if (out) {
            out->UsesIncrement = b.UsesIncrement;
            out->ArchiveName = b.ArchiveName;
        }
        archive = b.ArchiveName;
        return r;
    }

    QTemporaryDir dir;
    QString root;
    TIDEProject project;
    TSettings settings;
    // Grows over several runs; a test that checks one run alone clears it first.
    QStringList progress;
    QString archive;
};

} // namespace

TEST(BackupMacros, ExpandInOnePassWithExactCase)
{
    TIDEProject p;
    p.SetFileName(QStringLiteral("/w/Blink/Blink.kvproj"));
    p.SetMajorVersion(QStringLiteral("1"));
    p.SetMinorVersion(QStringLiteral("2"));
    p.SetReleaseVersion(QStringLiteral("0"));
    p.SetBuildNumber(QStringLiteral("17"));
    // A project whose folder and name look like macros and whose version texts hold path
    // separators, to show that such values stay plain text.
    TIDEProject hostile;
    hostile.SetFileName(QStringLiteral("/w/%YEAR%/%INCREMENT%.kvproj"));
    hostile.SetMajorVersion(QStringLiteral("../1"));
    hostile.SetMinorVersion(QStringLiteral("2\\x"));
    // A day and month below ten: they are written without a leading zero, as 7 and 3.
    const QDate day(2016, 3, 7);
    // Each case is expanded with increment 4. Names match only in exact case and without blanks,
    // and what is unknown stays as it stands. The version joins four parts with "_": "../1" and
    // "2\x" lose their separators and the two unset parts are empty, which gives "..1_2x__".
    // Without a project its macros become empty, while the increment is still filled in.
    const struct {
        const TIDEProject *project;
        const char *text;
        const char *expected;
    } cases[] = {
        {&p, "%PROJECTDIR%/Backup/%YEAR%/%PROJECTNAME%_%INCREMENT%", "/w/Blink/Backup/2016/Blink_4"},
        {&p, "v%VERSION%", "v1_2_0_17"},
        {&p, "%DAY%-%MONTH%-%YEAR%", "7-3-2016"},
        {&p, "%projectname% %INCREMENT %", "%projectname% %INCREMENT %"},
        {&p, "%%PROJECTNAME%%", "%Blink%"},
        // Replacements are not scanned again; version texts lose separators.
        {&hostile, "%PROJECTDIR%|%PROJECTNAME%", "/w/%YEAR%|%INCREMENT%"},
        {&hostile, "%VERSION%", "..1_2x__"},
        {nullptr, "[%PROJECTDIR%][%PROJECTNAME%][%VERSION%]%INCREMENT%", "[][][]4"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ExpandBackupMacros(QString::fromUtf8(c.text), c.project, 4, day), QString::fromUtf8(c.expected))
            << c.text;
}

TEST(BackupEntries, NamesStayInsideTheArchiveAndAreUnique)
{
    QTemporaryDir dir;
    const QString p = dir.path() + QStringLiteral("/P/");
    writeFile(p + QStringLiteral("a.pas"), "a");
    writeFile(p + QStringLiteral("sub/a.pas"), "b");
    writeFile(dir.path() + QStringLiteral("/a.pas"), "c");
    // The third path climbs out of P to the a.pas beside it, and the fourth repeats the second.
    const QStringList files{p + QStringLiteral("a.pas"), p + QStringLiteral("sub/a.pas"),
                            p + QStringLiteral("sub/../../a.pas"), p + QStringLiteral("sub/a.pas")};
    // With folders, the file outside P is cut to its bare name. That is taken by the first entry,
    // so it becomes "a (2).pas"; the repeated file is numbered within its folder.
    EXPECT_EQ(BackupEntryNames(files, p, true),
              (QStringList{"a.pas", "sub/a.pas", "a (2).pas", "sub/a (2).pas"}));
    // Without folders all four want "a.pas", so the numbers run from 2 to 4 in list order.
    EXPECT_EQ(BackupEntryNames(files, p, false), (QStringList{"a.pas", "a (2).pas", "a (3).pas", "a (4).pas"}));
}

TEST_F(BackupTest, TemplateModeWritesACompleteArchiveAndReportsDoneLast)
{
    settings.UseDirectoryName = true;
    TBackupObject result;
    ASSERT_EQ(run(files(), 4, &result), TBackupObject::Done);
    EXPECT_EQ(archive, root + QStringLiteral("/Backup/") + QString::number(QDate::currentDate().year())
                           + QStringLiteral("/Blink_4.zip"));
    // The file name template contains %INCREMENT%. The same flag is false further down, where the
    // name has no such macro.
    EXPECT_TRUE(result.UsesIncrement);
    const Unzip u = unzip(archive);
    EXPECT_EQ(u.testExit, 0);
    // src/Leds.pas keeps its folder relative to the project; the shared one lies outside and goes
    // in under its bare name.
    EXPECT_EQ(u.names, (QStringList{"Blink.kvproj", "Blink.tps", "Leds.pas", "src/Leds.pas"}));
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last(), QStringLiteral("  Done !"));
    // Four files give five texts, the closing one included.
    EXPECT_EQ(progress.size(), 5);

    // Without folder names, the two Leds.pas are kept apart.
    settings.UseDirectoryName = false;
    // The extension of the template gives way to .zip.
    settings.BackupFileName = QStringLiteral("flat.bin");
    ASSERT_EQ(run(files(), 4, &result), TBackupObject::Done);
    EXPECT_TRUE(archive.endsWith(QLatin1String("/flat.zip")));
    EXPECT_FALSE(result.UsesIncrement);
    // A blank sorts before a point, so the numbered name comes first here although it was given to
    // the later file.
    EXPECT_EQ(unzip(archive).names, (QStringList{"Blink.kvproj", "Blink.tps", "Leds (2).pas", "Leds.pas"}));
}

TEST_F(BackupTest, RefusedOrEmptyRunsLeaveTheOldArchiveAndReportNoDone)
{
    // A fixed name makes the later runs meet the archive that the first one wrote.
    settings.BackupFileName = QStringLiteral("Keep");
    ASSERT_EQ(run(files(), 0), TBackupObject::Done);
    const QByteArray old = readFile(archive);
    ASSERT_FALSE(old.isEmpty());

    RecordingPrompter prompter;
    // The order matters: the last case changes the name template in the shared settings, and the
    // two before it need "Keep" unchanged.
    const struct {
        const char *what;
        // Runs just before the backup, to queue an answer or change a setting for this case.
        std::function<void()> prepare;
        QStringList list;
        TBackupObject::TResult expected;
    } cases[] = {
        {"replace refused", [&] { prompter.queue(PromptAnswer::No); }, files(), TBackupObject::Refused},
        {"only missing files", [&] { prompter.queue(PromptAnswer::Yes); },
         QStringList{root + QStringLiteral("/gone.pas")}, TBackupObject::NothingToSave},
        {"version macro without versions",
         [&] { settings.BackupFileName = QStringLiteral("Keep%VERSION%"); }, files(), TBackupObject::Refused},
    };
    for (const auto &c : cases) {
        progress.clear();
        c.prepare();
        TBackupObject result;
        EXPECT_EQ(run(c.list, 0, &result), c.expected) << c.what;
        EXPECT_FALSE(result.UsesIncrement) << c.what;
        EXPECT_FALSE(progress.contains(QStringLiteral("  Done !"))) << c.what;
        // The path is spelled out because run() has just set archive anew, and a refused run need
        // not name the old file.
        EXPECT_EQ(readFile(root + QStringLiteral("/Backup/") + QString::number(QDate::currentDate().year())
                           + QStringLiteral("/Keep.zip")),
                  old)
            << c.what;
    }
    // The project of the fixture has no version set, and the message points the user to where it
    // is entered.
    EXPECT_TRUE(prompter.texts().last().contains(QLatin1String("Version Control")));

    // The prompt mode, cancelled, says so.
    settings.FileNameType = 0;
    progress.clear();
    EXPECT_EQ(run(files(), 0), TBackupObject::Cancelled);
    EXPECT_EQ(progress, QStringList{QStringLiteral("  Cancelled !")});
}

TEST_F(BackupTest, ListFileRoundTripsAndDamagedFilesKeepWhatWasRead)
{
    const QString bkp = BackupListFileName(project.FileName());
    EXPECT_EQ(bkp, root + QStringLiteral("/Blink.bkp"));
    TBackupList list = TBackupList::defaultFor(project.FileName());
    // The default list ends with the list file itself, so the list is backed up along with the
    // project.
    EXPECT_EQ(list.Files.last(), bkp);
    list.Increment = 12;
    // save() and load() return the error text; an empty string means success.
    ASSERT_EQ(list.save(bkp), QString());
    TBackupList back;
    EXPECT_EQ(back.load(bkp), QString());
    EXPECT_EQ(back.Increment, 12);
    EXPECT_EQ(back.Files, list.Files);

    const QByteArray whole = readFile(bkp);
    // Each entry stands on one line; a list written over three lines a
    // file (as older versions did) reads the same.
    EXPECT_TRUE(whole.contains("  <File0>" + list.Files.first().toLatin1() + "</File0>\r\n")) << whole.constData();
    const QByteArray old = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<BACKUP_FILE Version=\"1\">\r\n"
                           "  <OPTIONS>\r\n    <Increment Value=\"3\"/>\r\n  </OPTIONS>\r\n  <BACKUP_FILES>\r\n"
                           "    <File0>\r\n      /p/Blink.kvproj\r\n    </File0>\r\n  </BACKUP_FILES>\r\n</BACKUP_FILE>\r\n";
    // Replaces the list just saved. The path must come back without the line breaks and blanks
    // around it.
    writeFile(bkp, old);
    TBackupList older;
    EXPECT_EQ(older.load(bkp), QString());
    EXPECT_EQ(older.Files, QStringList{QStringLiteral("/p/Blink.kvproj")});
    EXPECT_EQ(older.Increment, 3);

    // The first case cuts the file before its third entry: the counter 12 stands ahead of the
    // entries and survives, as do File0 and File1. A negative counter is read as 0.
    const struct {
        const char *what;
        QByteArray bytes;
        int increment;
        int files;
    } cases[] = {
        {"truncated", whole.left(whole.indexOf("<File2")), 12, 2},
        {"empty", QByteArray(), 0, 0},
        {"bad counter", QByteArray("<BACKUP_FILE><OPTIONS><Increment Value=\"-3\"/></OPTIONS></BACKUP_FILE>"), 0, 0},
        {"not xml", QByteArray("\x01\x02<<<>>>&&&"), 0, 0},
    };
    for (const auto &c : cases) {
        writeFile(bkp, c.bytes);
        TBackupList damaged;
        // The returned text is not compared here; what counts is that the readable part is kept
        // and the rest stays at 0 or empty.
        damaged.load(bkp);
        EXPECT_EQ(damaged.Increment, c.increment) << c.what;
        EXPECT_EQ(damaged.Files.size(), c.files) << c.what;
    }
}

// An archive name or a backup list that is a link to a file outside the
// project: the link is replaced, the file it names keeps its bytes.
// The entries are File0 .. File<n-1> of BACKUP_FILES, whatever their order in
// the file; missing numbers and empty entries are passed over, and numbers
// beyond the count are not entries.
TEST_F(BackupTest, ListEntriesAreReadByTheirNumbers)
{
    const QString bkp = root + QStringLiteral("/Order.bkp");
    // Six elements stand here, so the valid numbers are 0 to 5 and File9 is beyond them. File3 is
    // empty and passed over, the first of the two File1 counts, and "file0" shows that case does
    // not matter.
    writeFile(bkp, "<BACKUP_FILE Version=\"1\"><OPTIONS><Increment Value=\"3\"/></OPTIONS><BACKUP_FILES>"
                   "<File2>c.pas</File2><file0>a.pas</file0><File3/><File1>b.pas</File1><File9>far.pas</File9>"
                   "<File1>second b.pas</File1></BACKUP_FILES></BACKUP_FILE>");
    TBackupList list;
    EXPECT_EQ(list.load(bkp), QString());
    EXPECT_EQ(list.Increment, 3);
    EXPECT_EQ(list.Files, (QStringList{"a.pas", "b.pas", "c.pas"}));

    // A long list comes back whole and in order.
    TBackupList big;
    // Searching from the start for each of 50000 numbers would take over a billion steps, so a
    // lookup of that kind would show here as a very slow test.
    for (int i = 0; i < 50000; ++i)
        big.Files << QStringLiteral("src/unit%1.pas").arg(i);
    ASSERT_EQ(big.save(bkp), QString());
    TBackupList back;
    EXPECT_EQ(back.load(bkp), QString());
    EXPECT_EQ(back.Files, big.Files);
}

TEST_F(BackupTest, LinksToOutsideFilesAreReplacedNotWrittenThrough)
{
    QTemporaryDir outside;
    const QString victim = outside.filePath(QStringLiteral("victim.txt"));
    writeFile(victim, "precious");
    settings.BackupFileName = QStringLiteral("Keep");
    // Creates the backup folder and tells the archive's path, which is then taken over by a link
    // of the same name.
    ASSERT_EQ(run(files(), 0), TBackupObject::Done);
    QFile::remove(archive);
    ASSERT_TRUE(QFile::link(victim, archive));
    RecordingPrompter prompter;
    // The link leads to a file that exists, so the backup asks before it replaces anything.
    prompter.queue(PromptAnswer::Yes);
    ASSERT_EQ(run(files(), 0), TBackupObject::Done);
    EXPECT_EQ(readFile(victim), QByteArray("precious"));
    // isSymLink() looks at the link itself and not at its target, so this shows that a real file
    // now stands at the path.
    EXPECT_FALSE(QFileInfo(archive).isSymLink());
    EXPECT_EQ(unzip(archive).testExit, 0);

    const QString bkp = BackupListFileName(project.FileName());
    // The same check for the list file, which save() writes without asking.
    ASSERT_TRUE(QFile::link(victim, bkp));
    ASSERT_EQ(TBackupList::defaultFor(project.FileName()).save(bkp), QString());
    EXPECT_EQ(readFile(victim), QByteArray("precious"));
    EXPECT_FALSE(QFileInfo(bkp).isSymLink());
}

TEST_F(BackupTest, QuickBackupRaisesTheCounterOnlyAfterAWrittenArchive)
{
    // QuickBackup is given only the project and takes the rest from the global settings, so the
    // earlier pointer is kept to be put back at the end.
    TSettings *previous = IDESettings();
    setIDESettings(&settings);
    settings.ForceBackup = false;
    RecordingPrompter prompter;

    const QString bkp = BackupListFileName(project.FileName());
    EXPECT_EQ(QuickBackup(&project), TBackupObject::Cancelled); // no list file: nothing
    TBackupList list;
    list.Files = files();
    list.Increment = 4;
    ASSERT_EQ(list.save(bkp), QString());
    // The archive is written with increment 4, and only then is 5 stored in the list file for the
    // next one.
    EXPECT_EQ(QuickBackup(&project), TBackupObject::Done);
    TBackupList after;
    after.load(bkp);
    EXPECT_EQ(after.Increment, 5);
    EXPECT_EQ(after.Files, list.Files);

    // A missing file refuses the backup and keeps the counter.
    list.Files << root + QStringLiteral("/gone.pas");
    list.Increment = 5;
    // The stored counter is 5 from here on. Neither run below writes an archive, so it must still
    // be 5 after both.
    list.save(bkp);
    EXPECT_EQ(QuickBackup(&project), TBackupObject::Refused);
    after.load(bkp);
    EXPECT_EQ(after.Increment, 5);
    EXPECT_TRUE(prompter.texts().last().startsWith(QLatin1String("File no longer exists")));

    // Forced, with every listed file gone: it says that nothing was saved.
    settings.ForceBackup = true;
    list.Files = QStringList{root + QStringLiteral("/gone.pas"), root + QStringLiteral("/gone.cfg")};
    list.save(bkp);
    // Drops the question from the refused run, so that the next check sees only what this run
    // says.
    prompter.clear();
    EXPECT_EQ(QuickBackup(&project), TBackupObject::NothingToSave);
    EXPECT_EQ(prompter.texts(), QStringList{BackupNothingSavedText});
    EXPECT_EQ(prompter.questions().at(0).kind, PromptKind::Error);
    after.load(bkp);
    EXPECT_EQ(after.Increment, 5);

    setIDESettings(previous);
}
