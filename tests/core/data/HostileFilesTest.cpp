// The readers of project and settings files given what is no regular file: a
// link to /dev/zero (reads without end), a FIFO (blocks the reader), a link to
// a FIFO. Each is refused at once with a reason, instead of exhausting memory
// or hanging the program.

#include "core/backup/BackupUtils.h"
#include "core/data/DataFile.h"
#include "core/base/Exceptions.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "core/base/Prompter.h"
#include "core/repository/RepositoryUtils.h"
#include "core/settings/ApplicationSettings.h"
#include "core/data/TovalekUtils.h"
#include "core/xml/XMLParser.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::core;

namespace {

// Runs `read` and gives what it raised or reported ("" when it read fine).
QString raised(const std::function<QString()> &read)
{
    // Covers readers that throw and readers that return their reason. An exception outside the
    // EVelmoraException family passes through and fails the test.
    try {
        return read();
    } catch (const EVelmoraException &e) {
        return e.message();
    }
}

} // namespace

TEST(HostileFiles, ProjectAndSettingsReadersReadOnlyRegularFiles)
{
    const test::HostileFile::Kind kinds[] = {test::HostileFile::LinkToDevZero, test::HostileFile::Fifo,
                                             test::HostileFile::LinkToFifo};
    struct Reader {
        const char *what;
        const char *file; // the hostile file, in the project folder
        std::function<QString(const QString &folder)> read;
    } readers[] = {
        {"the project file", "p.kvproj",
         [](const QString &folder) {
             TIDEProject project;
             return raised([&] { project.LoadFromFile(folder + QStringLiteral("/p.kvproj")); return QString(); });
         }},
        {"the project's configuration", "p.cfg",
         [](const QString &folder) {
             TIDEProject project;
             // The project's path is passed, but the file expected to be refused is p.cfg beside
             // it; the check for the file name below shows that this one was reached.
             return raised([&] { project.LoadUsedLibraries(folder + QStringLiteral("/p.kvproj")); return QString(); });
         }},
        {"the project group", "g.kvprojgrp",
         [](const QString &folder) {
             TIDEProjectGroup group;
             return raised([&] { group.LoadFromFile(folder + QStringLiteral("/g.kvprojgrp")); return QString(); });
         }},
        {"the backup list", "p.bkp",
         [](const QString &folder) {
             TBackupList list;
             // This reader does not throw: load returns the reason itself, so it needs no wrapper.
             // The template index likewise keeps its reason in LoadError.
             return list.load(folder + QStringLiteral("/p.bkp"));
         }},
        {"the template index", "Templates.xml",
         [](const QString &folder) {
             return TRepositoryItemList(folder + QStringLiteral("/Templates.xml")).LoadError;
         }},
        {"an XML settings file", "Plugins.xml",
         [](const QString &folder) {
             TXMLParser xml;
             return raised([&] { xml.LoadFromFile(folder + QStringLiteral("/Plugins.xml")); return QString(); });
         }},
        {"a structured storage file", "index.dat",
         [](const QString &folder) {
             // Construction and look-up are both inside the wrapper, so the refusal may come from
             // either of them.
             return raised([&] {
                 TDataFile data(folder + QStringLiteral("/index.dat"));
                 data.SectionExists(QStringLiteral("x"));
                 return QString();
             });
         }},
        {"a compressed definition", "LPC1768.mcu",
         [](const QString &folder) {
             return raised([&] { DecompressFileToText(folder + QStringLiteral("/LPC1768.mcu")); return QString(); });
         }},
    };
    RecordingPrompter prompter;
    for (const Reader &reader : readers) {
        for (const auto kind : kinds) {
            SCOPED_TRACE(std::string(reader.what) + ", " + test::HostileFile::name(kind));
            QTemporaryDir dir;
            const QString file = dir.filePath(QString::fromLatin1(reader.file));
            // Declared after the folder and therefore destroyed before it, while the folder still
            // exists; it also has to outlive the read, because it is asked about it afterwards.
            test::HostileFile hostile(file, kind);
            const QString error = reader.read(dir.path());
            EXPECT_TRUE(error.contains(QStringLiteral("Not a regular file"))) << error.toStdString();
            EXPECT_TRUE(error.contains(QString::fromLatin1(reader.file))) << error.toStdString();
            EXPECT_FALSE(hostile.releasedAReader());
        }
    }
}

namespace {

// One kind of file: writes a whole one from the program's own writer, and
// reads one back into the bytes its writer gives again ('' when refused,
// with the reason in `error`).
struct FileKind {
    const char *what;
    const char *file;
    // Some kinds ignore the path because TSettings finds its file by itself; FileKind::file must
    // then be the name TSettings uses, or the test reads back nothing.
    std::function<void(const QString &path)> write;
    // Gives the bytes of the file after saving again, so that comparing them with the original
    // covers reading and writing in one step.
    std::function<QByteArray(const QString &path, QString &error)> readAndWrite;
};

QByteArray readAndSaveSettings(const QString &path, QString &error)
{
    // The settings readers tell a fault and take the defaults; a whole
    // file's values come back and are written as they were.
    QStringList told;
    // The handler refers to the local list, so it has to be taken back before this function
    // returns.
    SetSettingsFileFaultHandler([&](const QString &text) { told << text; });
    TSettings s;
    s.LoadSettings();
    SetSettingsFileFaultHandler({});
    error = told.join(u'\n');
    // Saving after a fault would write the defaults and hide the refusal behind a file that looks
    // whole.
    if (!told.isEmpty())
        return QByteArray();
    s.SaveSettings();
    return test::readFile(path);
}

std::vector<FileKind> fileKinds(const QString &folder)
{
    const QString unit = folder + QStringLiteral("/Blinky.tps");
    test::writeFile(unit, "program Blinky;\r\nbegin\r\nend.\r\n");
    return {
        {"a project", "Blinky.kvproj",
         [](const QString &path) {
             TIDEProject p;
             p.Clear();
             p.SetDevice(QStringLiteral("LPC1768"));
             p.SetAppOutputDir(QStringLiteral("Out"));
             p.AddSearchPath(QStringLiteral("Lib"));
             p.AddSearchPath(QStringLiteral("More"));
             p.SaveToFile(path);
         },
         [](const QString &path, QString &error) {
             TIDEProject p;
             error = raised([&] { p.LoadFromFile(path); return QString(); });
             if (!error.isEmpty())
                 return QByteArray();
             p.SaveToFile(path);
             return test::readFile(path);
         }},
        {"a project group", "G.kvprojgrp",
         [folder](const QString &path) {
             // The lambda keeps its own copy of the folder, since it runs after fileKinds has
             // returned and the reference parameter may no longer be valid. Both member projects
             // must be on disk before the group adds them by path.
             TIDEProject p;
             p.Clear();
             p.SaveToFile(folder + QStringLiteral("/P1.kvproj"));
             p.SaveToFile(folder + QStringLiteral("/P2.kvproj"));
             TIDEProjectGroup group;
             group.Reset();
             group.AddProjectFromFile(folder + QStringLiteral("/P1.kvproj"));
             group.AddProjectFromFile(folder + QStringLiteral("/P2.kvproj"));
             group.SaveToFile(path);
         },
         [](const QString &path, QString &error) {
             TIDEProjectGroup group;
             group.Reset();
             // A load that merely returns false counts as refused too, but "stopped" does not name
             // the file, so for damaged content the test in effect asks for an exception.
             error = raised([&] { return group.LoadFromFile(path) ? QString() : QStringLiteral("stopped"); });
             if (!error.isEmpty())
                 return QByteArray();
             group.SaveToFile(path);
             return test::readFile(path);
         }},
        {"the settings", "Settings.xml",
         [](const QString &) {
             TSettings s;
             s.WizardPath = QStringLiteral("/home/u/Projects");
             s.Favorites = {QStringLiteral("http://127.0.0.1/a"), QStringLiteral("http://127.0.0.1/b")};
             s.SaveSettings();
         },
         readAndSaveSettings},
        {"the recent list", "MRU.xml",
         [folder](const QString &) {
             // Each call uses a new TSettings, so the list can come back only through the file and
             // not from an object's memory.
             TSettings().SaveRecentProjects({folder + QStringLiteral("/A.kvproj"), folder + QStringLiteral("/B.kvproj")});
         },
         [](const QString &path, QString &error) {
             QStringList told;
             SetSettingsFileFaultHandler([&](const QString &text) { told << text; });
             QStringList list;
             TSettings().LoadRecentProjects(list);
             SetSettingsFileFaultHandler({});
             error = told.join(u'\n');
             if (!error.isEmpty())
                 return QByteArray();
             TSettings().SaveRecentProjects(list);
             return test::readFile(path);
         }},
    };
}

} // namespace

TEST(HostileFiles, FilesCutShortOrJunkAreRefusedAndWholeOnesLoadByteExact)
{
    RecordingPrompter prompter;
    test::TempInstallTree tree; // the settings files live in the program's folder
    for (const FileKind &kind : fileKinds(tree.path())) {
        SCOPED_TRACE(kind.what);
        const QString path = tree.file(QString::fromLatin1(kind.file));
        kind.write(path);
        const QByteArray whole = test::readFile(path);
        // Keeps the cuts below meaningful: with more than 100 bytes, the ten lengths are all
        // different.
        ASSERT_GT(whole.size(), 100);
        QString error;
        EXPECT_EQ(kind.readAndWrite(path, error), whole) << error.toStdString();
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();

        QList<QByteArray> damaged;
        // Starts with an empty file and stops at nine tenths; a file of 250 bytes gives 0, 25, 50
        // and so on up to 225. The whole file is left out, since it would load.
        for (int tenth = 0; tenth < 10; ++tenth)
            damaged << whole.left(whole.size() * tenth / 10);
        damaged << QByteArray("\x01\x02garbage\xff\xfe<<<>>>") << QByteArray("just text, no element");
        for (const QByteArray &bytes : damaged) {
            SCOPED_TRACE(bytes.size());
            test::writeFile(path, bytes);
            // The settings readers move a faulty file to this name, so the copy from the previous
            // round is cleared first.
            QFile::remove(path + QStringLiteral(".damaged"));
            error.clear();
            // An empty result means the content was refused and nothing was saved from it.
            EXPECT_EQ(kind.readAndWrite(path, error), QByteArray());
            // The reason names the file.
            EXPECT_TRUE(error.contains(QString::fromLatin1(kind.file))) << error.toStdString();
        }
    }
}

TEST(HostileFiles, ADamagedSettingsFileIsToldAndKeptBesideTheDefaults)
{
    QByteArray deep;
    // 200000 elements, each opened inside the one before and none closed. A parser that calls
    // itself for every level would run out of stack here instead of reporting a fault.
    for (int i = 0; i < 200000; ++i)
        deep += "<a>\n";
    struct Case {
        const char *what;
        QByteArray bytes;
        int hostile; // a HostileFile::Kind, or -1 for the bytes
    } cases[] = {
        {"junk", QByteArray("\x01\x02garbage\xff\xfe<<<>>>"), -1},
        {"cut", QByteArray("<?xml version=\"1.0\"?>\r\n<SETTINGS Version=\"1\">\r\n  <IDE>\r\n    <ShowWelc"), -1},
        {"deep", deep, -1},
        {"empty", QByteArray(), -1},
        {"FIFO", QByteArray(), test::HostileFile::Fifo},
        {"link to /dev/zero", QByteArray(), test::HostileFile::LinkToDevZero},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        test::TempInstallTree tree;
        const QString path = tree.file(QStringLiteral("Settings.xml"));
        const QString aside = path + QStringLiteral(".damaged");
        // Declared outside the branch so that the special file's object lives until the checks at
        // the end of the round.
        std::unique_ptr<test::HostileFile> hostile;
        if (c.hostile < 0)
            test::writeFile(path, c.bytes);
        else
            hostile = std::make_unique<test::HostileFile>(path, test::HostileFile::Kind(c.hostile));
        QStringList told;
        SetSettingsFileFaultHandler([&](const QString &text) { told << text; });
        TSettings s;
        // Set to the opposite of the default, so that finding it true afterwards proves that the
        // load put the defaults back.
        s.ShowWelcomePage = false;
        // Keeps what the load prints on stderr out of the test log. Googletest allows one capture
        // at a time, so it must be ended before the next round starts another.
        testing::internal::CaptureStderr();
        s.LoadSettings();
        testing::internal::GetCapturedStderr();
        SetSettingsFileFaultHandler({});
        // Stops the test here if nothing was told, because first() on an empty list is not
        // allowed. The one message has to name both the file and the place it was moved to.
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told.first().contains(path)) << told.first().toStdString();
        EXPECT_TRUE(told.first().contains(aside)) << told.first().toStdString();
        EXPECT_TRUE(s.ShowWelcomePage) << "the defaults";
        // The damaged file is kept as it was (a link as the link), and the
        // settings are written whole in its place.
        const QFileInfo kept(aside);
        // exists() follows links and is false for a link without a target, so the link itself is
        // accepted as well.
        EXPECT_TRUE(kept.exists() || kept.isSymLink());
        // Only the plain cases are compared byte by byte; reading the FIFO would block and
        // /dev/zero has no end.
        if (c.hostile < 0)
            EXPECT_EQ(test::readFile(aside), c.bytes);
        else
            EXPECT_EQ(kept.isSymLink(), c.hostile == test::HostileFile::LinkToDevZero);
        s.SaveSettings();
        // isFile() follows links, so the next check is needed to show that the settings were not
        // written through one.
        EXPECT_TRUE(QFileInfo(path).isFile());
        EXPECT_FALSE(QFileInfo(path).isSymLink());
    }

    // Faults found before the window sets its handler wait for it.
    test::TempInstallTree tree;
    test::writeFile(tree.file(QStringLiteral("Settings.xml")), "junk");
    testing::internal::CaptureStderr();
    // No handler is set at this point, as each round above ended by clearing it, so the fault has
    // to be held back.
    TSettings().LoadSettings();
    testing::internal::GetCapturedStderr();
    QStringList told;
    // Setting the handler must deliver the waiting fault at once, since the next line already
    // removes it again.
    SetSettingsFileFaultHandler([&](const QString &text) { told << text; });
    SetSettingsFileFaultHandler({});
    EXPECT_EQ(told.size(), 1);
}
