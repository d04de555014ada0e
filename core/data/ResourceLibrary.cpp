/*
 * Reads compressed texts and byte blocks out of a Qt resource file, which stays registered for the
 * life of a TResourceLibrary object. openText resolves a name to a stream, and readText and
 * readBytes decompress it. The reading functions outside the class build a short-lived library per
 * read and return nullopt when it cannot be loaded, while an unknown name throws EResNotFound.
 * ReadKeptResourceText adds a cache shared by the whole process, checked against the file's stamp.
 */
#include "core/data/ResourceLibrary.h"

#include "core/data/TovalekUtils.h"
#include "platform/CheckedRead.h"
#include "platform/InstallPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QResource>

#include <mutex>

namespace velmora::core {

namespace {

const QString LibraryName = QStringLiteral("libvexa.rcc");
// A root of its own keeps the library's paths apart from other registered resources.
const QString MapRoot = QStringLiteral("/velmora-resource-library");

QString textFolder()
{
    return QLatin1Char(':') + MapRoot + QStringLiteral("/text");
}

} // namespace

QString ResourceLibraryFileName()
{
    return platform::programPath(LibraryName);
}

TResourceLibrary::TResourceLibrary() : TResourceLibrary(ResourceLibraryFileName()) {}

TResourceLibrary::TResourceLibrary(const QString &fileName) : m_fileName(fileName)
{
    // A failure does not throw here; it shows in isLoaded(), and openText then reports names as
    // not found.
    m_loaded = QFile::exists(fileName) && QResource::registerResource(fileName, MapRoot);
}

TResourceLibrary::~TResourceLibrary()
{
    // Qt finds the registration by file name and root, so both must equal those given in the
    // constructor.
    if (m_loaded)
        QResource::unregisterResource(m_fileName, MapRoot);
}

std::unique_ptr<QIODevice> TResourceLibrary::openText(const QString &name) const
{
    const QString notFound = QStringLiteral("Resource %1 not found").arg(name);
    // A name is one resource, never a path into other resources.
    if (!m_loaded || name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        throw EResNotFound(notFound);
    QString path = textFolder() + QLatin1Char('/') + name;
    // The exact spelling goes first, since resource paths are case-sensitive. With "Foo" and "FOO"
    // present, "FOO" gets its own entry, while "foo" gets whichever is listed first.
    if (!QFile::exists(path)) {
        path.clear();
        const QStringList names = QDir(textFolder()).entryList(QDir::Files);
        for (const QString &n : names) {
            if (n.compare(name, Qt::CaseInsensitive) == 0) {
                path = textFolder() + QLatin1Char('/') + n;
                break;
            }
        }
        if (path.isEmpty())
            throw EResNotFound(notFound);
    }
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        throw EResNotFound(notFound);
    return file;
}

QString TResourceLibrary::readText(const QString &name) const
{
    const std::unique_ptr<QIODevice> stream = openText(name);
    return DecompressStreamToText(*stream);
}

QByteArray TResourceLibrary::readBytes(const QString &name) const
{
    const std::unique_ptr<QIODevice> stream = openText(name);
    return DecompressBytes(stream->readAll());
}

std::optional<QString> ReadResourceText(const QString &name)
{
    const TResourceLibrary library;
    if (!library.isLoaded())
        return std::nullopt;
    return library.readText(name);
}

std::optional<QString> ReadKeptResourceText(const QString &name)
{
    // Loading the library and unloading it again (an unmapping, which stops
    // every thread of the program) costs more than reading the text.
    struct TKept {
        // The stamp the library file had when the text was read.
        QString stamp;
        QString text;
    };
    static QHash<QString, TKept> kept;
    static std::mutex lock;
    // The file a link leads to is the one that changes.
    const QString fileName = QFileInfo(ResourceLibraryFileName()).canonicalFilePath();
    const QString key = fileName + QLatin1Char('\n') + name;
    // An empty stamp switches the cache off for this call: nothing is looked up and nothing is
    // stored.
    const QString stamp = platform::fileStamp(fileName);
    {
        // The lock is released before the slow read. Two threads may then read the same text, and
        // the later insert simply replaces the earlier one.
        const std::lock_guard<std::mutex> guard(lock);
        const auto known = kept.constFind(key);
        if (!stamp.isEmpty() && known != kept.cend() && known->stamp == stamp)
            return known->text;
    }
    std::optional<QString> text = ReadResourceText(name);
    // If the file changed during the read, the text may not belong to the stamp taken before it,
    // so it is returned but not kept.
    if (text && !stamp.isEmpty() && platform::fileStamp(fileName) == stamp) {
        const std::lock_guard<std::mutex> guard(lock);
        kept.insert(key, TKept{stamp, *text});
    }
    return text;
}

std::optional<QByteArray> ReadResourceBytes(const QString &name)
{
    const TResourceLibrary library;
    if (!library.isLoaded())
        return std::nullopt;
    return library.readBytes(name);
}

} // namespace velmora::core
