/*
 * Turns library IDs and device names into ".lib" paths and lists, using the index file. A
 * library's integer in the type section selects its folder, and the file name is the ID plus the
 * extension. The public functions each open the index themselves and share the private helpers,
 * which take the open index. IDs are validated before they become part of a path.
 */
#include "core/library/EmbeddedLibraryUtils.h"

#include "core/settings/CodeAssistSettings.h"
#include "core/data/DataFile.h"
#include "platform/InstallPaths.h"

#include <QFileInfo>

namespace velmora::core {

namespace {

const QString libraryTypeSection = QStringLiteral("LIBRARY_TYPE");
// Stands for a library without a record; typeFolder has no case for 10, so such a library resolves
// to an empty path.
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

// The library's folder with a trailing '/', '' when its type names none.
QString libraryFolder(TDataFile &index, const QString &libraryID, qint32 missingType)
{
    // Repeated here because DeviceLibraryFiles passes names straight from the index, without a
    // check of its own.
    if (!IsValidLibraryName(libraryID))
        return QString();
    const QString relative = typeFolder(index.ReadInteger(libraryTypeSection, libraryID, missingType));
    if (relative.isEmpty())
        return QString();
    return platform::programPath(relative) + QLatin1Char('/');
}

QString libraryFile(TDataFile &index, const QString &libraryID, qint32 missingType)
{
    // An empty folder must stay an empty result; appending to it would give a bare relative name
    // such as "GPIO.lib".
    const QString folder = libraryFolder(index, libraryID, missingType);
    return folder.isEmpty() ? QString() : folder + libraryID + QStringLiteral(".lib");
}

} // namespace

QString LibraryIndexFileName()
{
    return platform::programPath(QStringLiteral("Libs/libinfos.dat"));
}

bool IsValidLibraryName(const QString &libraryID)
{
    // Two dots are refused anywhere, so "a..b" fails as well as "..", while "a.b" passes.
    if (libraryID.isEmpty() || libraryID == QLatin1String(".") || libraryID.contains(QLatin1String("..")))
        return false;
    for (const QChar c : libraryID)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 32)
            return false;
    return true;
}

QString ResolveLibraryFile(const QString &libraryID, qint32 missingType)
{
    // Tested before the index is opened, so an invalid ID neither reads nor creates it.
    if (!IsValidLibraryName(libraryID))
        return QString();
    TDataFile index(LibraryIndexFileName());
    return libraryFile(index, libraryID, missingType);
}

QList<TLibraryFile> DeviceLibraryFiles(const QString &deviceName, qint32 missingType)
{
    QList<TLibraryFile> result;
    const QString fileName = LibraryIndexFileName();
    // Opening a missing index would create one, so its existence is tested first.
    if (!QFileInfo(fileName).isFile())
        return result;
    TDataFile index(fileName);
    QStringList lines;
    index.ReadSectionValues(deviceName, lines, 0);
    for (const QString &line : lines) {
        // Splits at the last '=', since the name itself may contain one: "A=B=1" gives the name
        // "A=B" and the value "1".
        const qsizetype eq = line.lastIndexOf(QLatin1Char('='));
        if (QStringView(line).mid(eq + 1) != QLatin1String("1"))
            continue;
        const QString name = line.left(eq);
        // The device section only says that the library is listed; its folder comes from the type
        // section of the same open index.
        const QString file = libraryFile(index, name, missingType);
        if (!file.isEmpty() && QFileInfo(file).isFile())
            result.append({name, file});
    }
    return result;
}

QString GetLibraryFileName(const QString &libraryID)
{
    return ResolveLibraryFile(libraryID, noLibraryType);
}

QString GetLibraryFolder(const QString &libraryID)
{
    if (!IsValidLibraryName(libraryID))
        return QString();
    TDataFile index(LibraryIndexFileName());
    return libraryFolder(index, libraryID, noLibraryType);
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
    // Only the record's presence counts, whatever its value, whereas DeviceLibraryFiles also
    // requires the value 1.
    return index.ValueExists(deviceName, libraryID);
}

} // namespace velmora::core
