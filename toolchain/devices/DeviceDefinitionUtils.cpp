/*
 * Finds a device's definition file in the McuDefs folder and answers questions from it; it also
 * lists the device names in a resource text. Loading a definition, opening a document and fetching
 * the memory map read the file on each call. The Has functions and GetDeviceCompilerDirectives go
 * through documentAddresses instead, a cache behind a mutex that compares file stamps before it
 * reuses an entry. The web page opener is the other shared state: until SetWebPageOpener has
 * supplied one, opening a document ends in a logged warning.
 */
#include "toolchain/devices/DeviceDefinitionUtils.h"

#include "core/base/Exceptions.h"
#include "core/base/Log.h"
#include "core/data/ResourceLibrary.h"
#include "core/data/TovalekUtils.h"
#include "platform/InstallPaths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <exception>
#include <mutex>

#include <sys/stat.h>

#include <optional>

namespace velmora::toolchain {

namespace {

// A local static, so it exists from the first use on, whatever the order in which other static
// objects are set up.
TWebPageOpener &webPageOpener()
{
    static TWebPageOpener opener;
    return opener;
}

QString definitionFileName(const QString &device)
{
    return device.toUpper() + QStringLiteral(".def");
}

QString mcuDefsFolder()
{
    return platform::programPath(QStringLiteral("McuDefs"));
}

// "$" + eight upper-case hexadecimal digits.
QString memoryValue(const QString &stored)
{
    if (stored == QLatin1String("0"))
        return QStringLiteral("$00000000");
    const quint32 value = core::HexToInt(stored);
    // Pads to eight digits and raises the case afterwards, as arg() writes hexadecimal letters in
    // lower case: "80000" becomes "$00080000" and "1000c000" becomes "$1000C000".
    return QLatin1Char('$') + QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')).toUpper();
}

} // namespace

// Admits ASCII letters, digits and the underscore only. With no dot or path separator possible, a
// file name built from the device name stays within the McuDefs folder.
bool IsValidDeviceName(const QString &device)
{
    if (device.isEmpty())
        return false;
    for (QChar c : device) {
        const ushort u = c.unicode();
        const bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_';
        if (!ok)
            return false;
    }
    return true;
}

QString FindDeviceDefinitionFile(const QString &device)
{
    if (!IsValidDeviceName(device))
        return QString();
    const QDir folder(mcuDefsFolder());
    const QString wanted = definitionFileName(device);
    // The upper-case spelling is tried first, which spares listing the folder in the usual case.
    // The scan below serves file systems that distinguish case: for "ab1" it also finds "Ab1.DEF".
    const QFileInfo exact(folder.filePath(wanted));
    if (exact.isFile())
        return exact.filePath();
    const QFileInfoList entries = folder.entryInfoList(QDir::Files | QDir::Hidden);
    for (const QFileInfo &entry : entries) {
        if (entry.fileName().compare(wanted, Qt::CaseInsensitive) == 0)
            return entry.filePath();
    }
    return QString();
}

TDeviceDefinition LoadDeviceDefinition(const QString &device)
{
    const QString file = FindDeviceDefinitionFile(device);
    // An empty result means a malformed name or an absent file. Both raise EFileError, but the
    // message carries a path only when the name is valid.
    if (file.isEmpty()) {
        // The message of the file reader for the file the device would have.
        const QString expected = IsValidDeviceName(device) ? QDir(mcuDefsFolder()).filePath(definitionFileName(device))
                                                           : device;
        throw core::EFileError(QStringLiteral("Cannot open file \"%1\". No such file or directory").arg(expected));
    }
    return LoadDeviceDefinitionFile(file);
}

void SetWebPageOpener(TWebPageOpener opener)
{
    webPageOpener() = std::move(opener);
}

namespace {

void openAddress(const QString &address)
{
    if (webPageOpener())
        webPageOpener()(address);
    else
        core::logWarning(QStringLiteral("no document manager to open %1").arg(address));
}

} // namespace

// Reads the definition anew and passes on whatever loading raises. An empty address is handed to
// the opener unchanged, so HasDeviceDatasheet is the question to ask beforehand.
void OpenDeviceDatasheet(const QString &device)
{
    openAddress(LoadDeviceDefinition(device).DatasheetAddress);
}

void OpenDeviceUserManual(const QString &device)
{
    openAddress(LoadDeviceDefinition(device).UserManualAddress);
}

namespace {

// The two document addresses and the compiler directives of each device
// asked about, kept until its definition file (or, for a device without one,
// the McuDefs folder) changes: the commands' enabling asks for the addresses
// every time the program is idle, and each build for the directives.
struct TFileStamp {
    // A path that cannot be examined keeps these defaults, so two stamps of an absent file are
    // equal and its absence can be cached too.
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    static TFileStamp of(const QString &path)
    {
        TFileStamp stamp;
        struct stat st;
        // stat() follows symbolic links, so the stamp describes the target and not the link.
        if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
            stamp.exists = true;
            stamp.device = st.st_dev;
            stamp.inode = st.st_ino;
            stamp.size = st.st_size;
            stamp.modified = st.st_mtim;
            stamp.changed = st.st_ctim;
        }
        return stamp;
    }
    bool operator==(const TFileStamp &o) const
    {
        // The inode reveals a file replaced by renaming another over it, and the change time
        // reveals new content whose modification time was set back.
        return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
               changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
    }
    // File times tick coarsely: a file changed within the last two seconds
    // could change again without a new stamp, so what it holds is not kept.
    bool settled() const
    {
        // Works in whole seconds and needs more than two: a file stamped at 100 is unsettled at
        // 102 and settled at 103. A time in the future counts as unsettled, an absent file with
        // its zero times as settled.
        return QDateTime::currentSecsSinceEpoch() - qMax(modified.tv_sec, changed.tv_sec) > 2;
    }
};

struct TDocumentAddresses {
    QString folder;
    TFileStamp folderStamp;
    QString file;
    TFileStamp fileStamp;
    QString datasheet;
    QString userManual;
    QString directives;
    // A failed load is remembered like a good one, so a damaged file raises again on each question
    // without being read again.
    std::exception_ptr error;
};

TDocumentAddresses documentAddresses(const QString &device)
{
    static std::mutex lock;
    static QHash<QString, TDocumentAddresses> cache;
    // Held across the file reading as well, so threads asking together do not load the same file
    // twice. Callers get a copy made before the lock is released, which a later clear() cannot
    // touch.
    const std::lock_guard<std::mutex> guard(lock);
    const QString folder = mcuDefsFolder();
    const TFileStamp folderStamp = TFileStamp::of(folder);
    auto found = cache.find(device);
    // The folder's stamp changes when entries are added, removed or renamed, so a newly fitting
    // file is noticed. The file's own stamp covers edits in place; a device without a file depends
    // on the folder alone.
    if (found != cache.end() && found->folder == folder && found->folderStamp == folderStamp &&
        (found->file.isEmpty() || found->fileStamp == TFileStamp::of(found->file)))
        return *found;
    // Drops everything instead of choosing entries to evict. Keys are the names as given, so "ab1"
    // and "AB1" take two places.
    if (cache.size() > 256)
        cache.clear();
    TDocumentAddresses entry;
    entry.folder = folder;
    entry.folderStamp = folderStamp;
    entry.file = FindDeviceDefinitionFile(device);
    if (!entry.file.isEmpty()) {
        // Taken before the file is read. If the file changes during the reading, the kept stamp is
        // the old one and the next call loads again; a stamp taken afterwards would hide the
        // change.
        entry.fileStamp = TFileStamp::of(entry.file);
        try {
            const TDeviceDefinition definition = LoadDeviceDefinitionFile(entry.file);
            entry.datasheet = definition.DatasheetAddress;
            entry.userManual = definition.UserManualAddress;
            entry.directives = definition.CompilerDirectives;
        } catch (...) {
            entry.error = std::current_exception();
        }
    }
    // The answer is still returned, only not stored, so the next call reads the file again until
    // the times have settled.
    if (!folderStamp.settled() || (!entry.file.isEmpty() && !entry.fileStamp.settled()))
        return entry;
    return *cache.insert(device, entry);
}

} // namespace

// A device without a definition file gives false, while a file that cannot be read or parsed
// raises the stored exception.
bool HasDeviceDatasheet(const QString &device)
{
    const TDocumentAddresses a = documentAddresses(device);
    if (a.error)
        std::rethrow_exception(a.error);
    return !a.file.isEmpty() && !a.datasheet.isEmpty();
}

bool HasDeviceUserManual(const QString &device)
{
    const TDocumentAddresses a = documentAddresses(device);
    if (a.error)
        std::rethrow_exception(a.error);
    return !a.file.isEmpty() && !a.userManual.isEmpty();
}

QString GetDeviceCompilerDirectives(const QString &device)
{
    const TDocumentAddresses a = documentAddresses(device);
    if (a.error)
        std::rethrow_exception(a.error);
    // Empty both for a device without a definition file and for one whose definition names no
    // directives.
    return a.directives;
}

void GetDeviceMemoryMap(const QString &device, QString &romStart, QString &romSize, QString &ramStart,
                        QString &ramSize)
{
    const QString file = FindDeviceDefinitionFile(device);
    // Returns quietly, unlike LoadDeviceDefinition, and leaves the caller's four strings as they
    // were. Callers can therefore preset defaults.
    if (file.isEmpty())
        return;
    const TMemoryMap map = LoadDeviceDefinitionFile(file).MemoryMap;
    // Converted first, so that a bad value leaves every output as it was.
    const QString values[] = {memoryValue(map.ROMStart), memoryValue(map.ROMSize), memoryValue(map.RAMStart),
                              memoryValue(map.RAMSize)};
    romStart = values[0];
    romSize = values[1];
    ramStart = values[2];
    ramSize = values[3];
}

QString TargetDevicesFromText(const QString &text)
{
    QStringList names;
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (!line.startsWith(QLatin1Char('[')))
            continue;
        const int close = line.indexOf(QLatin1Char(']'));
        // For "[AB1]" the bracket closes at 4, and mid(1, 3) takes "AB1". A heading without a
        // closing bracket adds an empty name, which shows as two adjoining commas in the joined
        // list.
        names << (close < 0 ? QString() : line.mid(1, close - 1));
    }
    return names.join(QLatin1Char(','));
}

QString GetTargetDevices()
{
    const std::optional<QString> text = core::ReadResourceText(QStringLiteral("TARGETUNITS"));
    // A resource that cannot be had gives the same empty string as a text without headings.
    return text ? TargetDevicesFromText(*text) : QString();
}

} // namespace velmora::toolchain
