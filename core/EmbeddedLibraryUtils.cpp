/*
 * Works out where a library's files lie below the program's folder and which libraries an index
 * file lists for a device. An ID must pass IsValidLibraryName before the index gives its type and
 * the type gives a folder; an empty string reports failure along that path. The device functions
 * read the same index, in the section named after the device.
 */
#include "core/EmbeddedLibraryUtils.h"

#include "core/CodeAssistSettings.h"
#include "core/DataFile.h"
#include "platform/InstallPaths.h"

#include <QFileInfo>

namespace velmora::core {

namespace {

const QString libraryTypeSection = QStringLiteral("LIBRARY_TYPE");
// Default when the index has no entry for an ID: 10 matches no case in typeFolder, so the folder
// comes back empty.
constexpr qint32 noLibraryType = 10;

// The folder of a library of the given type, relative to the program's folder.
QString typeFolder(qint32 type)
{
    switch (type) {
    case 0: return QStringLiteral("Libs/");
    case 1:
    case 2: return QStringLiteral("User/ExtLibs/");
    default: return QString();
    }
}

QString libraryFolder(const QString &libraryID)
{
    if (!IsValidLibraryName(libraryID))
        return QString();
    TDataFile index(LibraryIndexFileName());
    const QString relative = typeFolder(index.ReadInteger(libraryTypeSection, libraryID, noLibraryType));
    if (relative.isEmpty())
        return QString();
    return platform::programPath(relative) + QLatin1Char('/');
}

} // namespace

QString LibraryIndexFileName()
{
    return platform::programPath(QStringLiteral("Libs/libinfos.dat"));
}

bool IsValidLibraryName(const QString &libraryID)
{
    if (libraryID.isEmpty() || libraryID == QLatin1String(".") || libraryID.contains(QLatin1String("..")))
        return false;
    // The ID becomes part of a file path, so separators, colons and control characters are
    // refused; "ab/c" fails at the slash.
    for (const QChar c : libraryID)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 32)
            return false;
    return true;
}

QString GetLibraryFileName(const QString &libraryID)
{
    const QString folder = libraryFolder(libraryID);
    return folder.isEmpty() ? QString() : folder + libraryID + QStringLiteral(".lib");
}

QString GetLibraryFolder(const QString &libraryID)
{
    return libraryFolder(libraryID);
}

QString GetDeviceLibraries(const QString &deviceName)
{
    const QString fileName = LibraryIndexFileName();
    if (!QFileInfo(fileName).isFile())
        return QString();
    TDataFile index(fileName);
    QStringList lines;
    index.ReadSectionValues(deviceName, lines, 0);
    return ListToCommaText(lines);
}

bool IsDeviceLibrary(const QString &deviceName, const QString &libraryID)
{
    TDataFile index(LibraryIndexFileName());
    return index.ValueExists(deviceName, libraryID);
}

} // namespace velmora::core
