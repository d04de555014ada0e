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
#include "core/data/TovalekUtils.h"
#include "core/xml/XMLParser.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::core;

namespace {

// Runs `read` and gives what it raised or reported ("" when it read fine).
QString raised(const std::function<QString()> &read)
{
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
            test::HostileFile hostile(file, kind);
            const QString error = reader.read(dir.path());
            EXPECT_TRUE(error.contains(QStringLiteral("Not a regular file"))) << error.toStdString();
            EXPECT_TRUE(error.contains(QString::fromLatin1(reader.file))) << error.toStdString();
            EXPECT_FALSE(hostile.releasedAReader());
        }
    }
}
