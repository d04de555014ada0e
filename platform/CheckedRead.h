#pragma once

// The one way the program reads a file it did not just write itself.
//
// Only a regular file is read (a link is followed, and what it names must be
// a regular file too): a device such as /dev/zero never ends and a FIFO blocks
// the reader, so both are refused before a byte is read. The file is opened
// without blocking, checked on the opened handle (no gap between the check and
// the read), and read to its end with a ceiling that fits its kind; a file
// above the ceiling is refused with the kind and the ceiling in the reason.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace velmora::platform {

// What a file is read as: its name in a refusal and the most bytes it may have.
struct TReadKind {
    const char *name;
    qint64 limit;
};

inline constexpr qint64 MiB = qint64(1) << 20;
inline constexpr TReadKind ProjectFileRead{"project file", 64 * MiB};   // .kvproj .kvprojgrp .cfg .bkp
inline constexpr TReadKind SettingsFileRead{"settings file", 16 * MiB}; // the program's XML and .ini files
inline constexpr TReadKind SourceFileRead{"source file", 64 * MiB};     // sources and texts shown in a tab
inline constexpr TReadKind DataFileRead{"data file", 256 * MiB};        // libraries, help and resource stores
inline constexpr TReadKind HandOverFileRead{"hand-over file", 64 * 1024};

// Reads `fileName` whole into `bytes`. Returns an empty text on success,
// otherwise "<file>: <reason>" (bytes is empty then).
QString readRegularFile(const QString &fileName, const TReadKind &kind, QByteArray &bytes);

// Opens `fileName` into `file` for reading after the same checks, for a
// reader that goes through the file in pieces. Returns an empty text on
// success, otherwise "<file>: <reason>" (file stays closed then).
QString openRegularFile(QFile &file, const QString &fileName, const TReadKind &kind,
                        QIODevice::OpenMode extraMode = {});

// The reason of a "<file>: <reason>" failure, without the file.
QString failureReason(const QString &failure);

// True when `fileName` names a regular file, after following links.
bool isRegularFile(const QString &fileName);

// How the file (a link itself, not what it leads to) is now: its type,
// inode, size and times; '' when it does not exist. A file that another
// writer replaced or changed compares unequal.
QString fileStamp(const QString &fileName);

} // namespace velmora::platform
