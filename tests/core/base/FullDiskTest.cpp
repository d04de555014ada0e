// Every kind of file the model writes, on a full and on a read-only disk: the
// save raises an error naming the file and the system's reason, and the old
// bytes stay.
#include "core/settings/ApplicationSettings.h"
#include "core/settings/CodeAssistSettings.h"
#include "core/data/DataFile.h"
#include "core/settings/EditorSettings.h"
#include "core/base/Exceptions.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "core/base/Prompter.h"
#include "core/settings/ToolsSettings.h"
#include "core/xml/XMLParser.h"
#include "platform/InstallPaths.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestSupport.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::core;
using test::readFile;
using test::writeFile;

namespace {

// One kind of save with what its failure must look like. The same record serves to lay down the
// old file, to run the save and to compare afterwards.
struct Writer {
    const char *file;              // on the small disk
    const char *message;           // how the error begins, %1 the file
    std::function<void(const QString &path)> write;
    // A container is changed by adding to what is there, so it needs real old contents. The other
    // writers replace the file and can start from any bytes.
    QByteArray old = {};           // the old contents ("old <file>" when empty)
};

// A container of one record, as the old contents of a container.
QByteArray oneRecordContainer()
{
    // Built in an ordinary temporary folder, so it takes no room on the small disk and works even
    // while that disk is full.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.ecl"));
    TDataFile(path).WriteString(QStringLiteral("LIB"), QStringLiteral("OLD"), QStringLiteral("old"));
    return readFile(path);
}

// The model writers, each replacing its file (settings files lie in the
// program's folder, which the test points at the small disk).
QList<Writer> writers()
{
    const char *create = "Cannot create file \"%1\". ";
    // The first five writers ignore the path they are given and save into the program folder.
    // Their file names must therefore match the names the settings use, or the checks would look
    // at the wrong file.
    return {
        {"Settings.xml", create, [](const QString &) { TSettings().SaveSettings(); }},
        {"CompilerSettings.xml", create, [](const QString &) { TSettings().SaveCompilerSettings(); }},
        {"DebuggerSettings.xml", create, [](const QString &) { TSettings().SaveDebuggerSettings(); }},
        {"MRU.xml", create, [](const QString &) { TSettings().SaveRecentProjects(QStringList{"/p/a.kvproj"}); }},
        {"PrintSettings.xml", create, [](const QString &) { TSettings().SavePrintSettings(TPrintSettings()); }},
        {"EditorSettings.xml", create, [](const QString &f) { SaveEditorSettings(TEditorSettings(), f); }},
        {"Tools.xml", create, [](const QString &f) { SaveTools({}, f); }},
        {"CodeAssist.xml", create, [](const QString &f) { SaveCodeAssist(TCodeAssistSettings(), f); }},
        {"Blink.kvproj", create,
         [](const QString &f) {
             TIDEProject project;
             project.Clear();
             project.SetDevice(QStringLiteral("LPC1768"));
             project.SaveToFile(f);
         }},
        {"Group.kvprojgrp", create,
         [](const QString &f) {
             TIDEProjectGroup group;
             group.Reset();
             group.SaveToFile(f);
         }},
        {"Libs.ecl", "Cannot write file \"%1\". ",
         [](const QString &f) { TDataFile(f).WriteString(QStringLiteral("LIB"), QStringLiteral("NAME"), "value"); },
         oneRecordContainer()},
    };
}

// Points the program folder at the small disk for the length of each test, so that settings files
// land there too.
class FullDisk : public ::testing::Test
{
protected:
    void SetUp() override { platform::setProgramDirOverride(disk.path()); }
    void TearDown() override { platform::setProgramDirOverride(QString()); }

    // Runs the writer against an old file and expects the failure `reason`.
    void expectRefused(const Writer &w, const char *reason)
    {
        // The path is the same one the test used when it laid down the old file.
        const QString path = disk.file(QLatin1String(w.file));
        try {
            // Only EFileError is caught, so a save that throws something else fails the test as
            // well.
            w.write(path);
            ADD_FAILURE() << w.file << ": the save reported success";
        } catch (const EFileError &e) {
            const QString begin = QString::fromLatin1(w.message).arg(path);
            EXPECT_TRUE(e.message().startsWith(begin)) << e.message().toStdString();
            // The start of the message names the file and the end carries the system's reason;
            // what stands between them is left open.
            EXPECT_TRUE(e.message().endsWith(QLatin1String(reason))) << e.message().toStdString();
        }
        // Runs after a reported success too, so a damaged file shows up in both cases.
        EXPECT_EQ(readFile(path), old(w)) << w.file;
    }
    // Gives the bytes for laying down the file and for checking it, so the two cannot differ. For
    // Tools.xml, which sets none, that is old Tools.xml.
    static QByteArray old(const Writer &w) { return w.old.isEmpty() ? QByteArray("old ") + w.file : w.old; }

    test::SmallDisk disk;
};

} // namespace

TEST_F(FullDisk, EveryWriterReportsTheDiskAndKeepsTheOldFile)
{
    VELMORA_NEED_SMALL_DISK(disk);
    QStringList names;
    for (const Writer &w : writers()) {
        // The old files have to be written while there is still room.
        writeFile(disk.file(QLatin1String(w.file)), old(w));
        names << QLatin1String(w.file);
    }
    names.sort();
    disk.fill();
    for (const Writer &w : writers())
        expectRefused(w, "No space left on device");
    QStringList left = disk.entries();
    left.sort();
    // Only the old names may be left, which would expose a half-written file under another name.
    EXPECT_EQ(left, names) << "no temporary file stays behind";

    // With room again every writer succeeds.
    disk.release();
    for (const Writer &w : writers()) {
        EXPECT_NO_THROW(w.write(disk.file(QLatin1String(w.file)))) << w.file;
        // A save that did nothing would pass the line before, so the contents must have changed as
        // well.
        EXPECT_NE(readFile(disk.file(QLatin1String(w.file))), old(w)) << w.file;
    }
}

TEST_F(FullDisk, EveryWriterReportsAReadOnlyDisk)
{
    VELMORA_NEED_SMALL_DISK(disk);
    for (const Writer &w : writers())
        writeFile(disk.file(QLatin1String(w.file)), old(w));
    // Remounting comes after the old files are in place, since nothing can be created later. If it
    // fails the test stops, as the saves would then succeed.
    ASSERT_TRUE(disk.remountReadOnly());
    for (const Writer &w : writers())
        expectRefused(w, "Read-only file system");
}

TEST_F(FullDisk, ContainerDeleteKeepsTheRecord)
{
    // Deleting a record also has to write to the disk, so it can fail for lack of room just as
    // adding can.
    VELMORA_NEED_SMALL_DISK(disk);
    const QString path = disk.file(QStringLiteral("Help.hlp"));
    {
        TDataFile file(path);
        file.WriteString(QStringLiteral("PAGES"), QStringLiteral("A"), QStringLiteral("alpha"));
        file.WriteString(QStringLiteral("PAGES"), QStringLiteral("B"), QStringLiteral("bravo"));
    }
    // Taken after the block has closed the first object, so nothing it does can alter the bytes
    // later.
    const QByteArray before = readFile(path);
    disk.fill();
    TDataFile file(path);
    EXPECT_THROW(file.DeleteEntry(QStringLiteral("PAGES"), QStringLiteral("A")), EFileError);
    EXPECT_EQ(readFile(path), before);
    // Asked of the same object whose delete failed: its view in memory must still hold the record,
    // in step with the file.
    EXPECT_EQ(file.ReadString(QStringLiteral("PAGES"), QStringLiteral("A"), QString()), QStringLiteral("alpha"));
}

// The per-user file is best effort: the failure is shown, nothing raised.
TEST_F(FullDisk, UserFileFailureIsShownAndTheOldFileStays)
{
    VELMORA_NEED_SMALL_DISK(disk);
    RecordingPrompter prompter;
    TIDEProjectGroup group;
    group.Reset();
    group.SetMultiProject(true);
    group.SetFileName(disk.file(QStringLiteral("G.kvprojgrp")));
    group.AddOpenedFile(disk.file(QStringLiteral("Unit1.tps")));
    // The user file has the group file's base name with another extension, G.kvprojgrp giving
    // G.user.
    const QString user = disk.file(QStringLiteral("G.user"));
    writeFile(user, "old user");
    disk.fill();
    // The failure comes back as false, unlike the model writers above, which throw.
    EXPECT_FALSE(group.SaveUserFile());
    EXPECT_EQ(readFile(user), QByteArray("old user"));
    // One message only, holding both the path and the reason.
    ASSERT_EQ(prompter.texts().size(), 1);
    EXPECT_TRUE(prompter.texts().first().contains(user)) << prompter.texts().first().toStdString();
    EXPECT_TRUE(prompter.texts().first().contains(QLatin1String("No space left on device")));
}
