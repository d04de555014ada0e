#pragma once

// The resource library: the installation's text templates and lists, each a
// TEXT resource stored as one zlib stream in the file libvexa.rcc beside the
// program. Readers load the library, read one resource and unload it:
//
//   if (std::optional<QString> text = ReadResourceText("TARGETUNITS")) {
//       // the text with CR LF line ends
//   } // nullopt: the library did not load; go on without the text
//
// A resource that the library does not hold raises EResNotFound; a resource
// that does not inflate raises EDecompressionError. Names are matched
// ignoring case.

#include "core/base/Exceptions.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class QIODevice;

namespace velmora::core {

class EResNotFound : public EVelmoraException
{
public:
    using EVelmoraException::EVelmoraException;
};

// The full path of the library in the program's folder.
QString ResourceLibraryFileName();

// The library, loaded for the lifetime of the object.
class TResourceLibrary
{
public:
    // Loads the library from the program's folder.
    TResourceLibrary();
    explicit TResourceLibrary(const QString &fileName);
    ~TResourceLibrary();

    TResourceLibrary(const TResourceLibrary &) = delete;
    TResourceLibrary &operator=(const TResourceLibrary &) = delete;

    bool isLoaded() const { return m_loaded; }

    // The TEXT resource as a stream of its stored (compressed) bytes, opened
    // for reading; raises EResNotFound.
    std::unique_ptr<QIODevice> openText(const QString &name) const;
    // The resource inflated to text with CR LF line ends.
    QString readText(const QString &name) const;
    // The resource inflated without line handling.
    QByteArray readBytes(const QString &name) const;

private:
    QString m_fileName;
    bool m_loaded = false;
};

// Load, read and unload: std::nullopt when the library does not load.
std::optional<QString> ReadResourceText(const QString &name);
std::optional<QByteArray> ReadResourceBytes(const QString &name);
// As ReadResourceText, for a text read again and again (by every build):
// kept while the library's file stays as it was, its inode, size and times.
std::optional<QString> ReadKeptResourceText(const QString &name);

} // namespace velmora::core
