#pragma once

// Replacing the user's files from model code: the bytes go through the one
// checked atomic write (platform/AtomicFile.h) and a failure becomes an
// EFileError that names the file and gives the system's reason. The old file
// stays as it was whenever an error is raised.

#include "core/base/Exceptions.h"
#include "platform/CheckedRead.h"

#include <QByteArray>
#include <QString>

namespace velmora::platform {
class TAtomicWriteSet;
}

namespace velmora::core {

// The message of a file that cannot be written: "%1" the file, "%2" the reason.
inline const QString CannotCreateFileText = QStringLiteral("Cannot create file \"%1\". %2");

// Replaces fileName with bytes; raises EFileError with `message` (the file
// and the system's reason filled in) when that fails.
void SaveBytesToFile(const QString &fileName, const QByteArray &bytes,
                     const QString &message = CannotCreateFileText);

// Replaces every file of the set, all or none; raises EFileError naming the
// first file that failed. The set is empty afterwards.
void CommitFiles(platform::TAtomicWriteSet &files, const QString &message = CannotCreateFileText);

// The message of a file that cannot be read: "%1" the file, "%2" the reason.
inline const QString CannotOpenFileText = QStringLiteral("Cannot open file \"%1\". %2");

// Reads a regular file whole through the one checked reader
// (platform/CheckedRead.h); raises EFileError with `message` when the file is
// missing, unreadable, not a regular file or above the kind's ceiling.
QByteArray LoadBytesFromFile(const QString &fileName, const platform::TReadKind &kind,
                             const QString &message = CannotOpenFileText);

// Sets a file that did not read aside: renames it to fileName + ".damaged"
// (a link as the link itself; an older damaged copy is replaced), so that
// the next save writes a whole file without losing what was there. Gives
// the name it has now; raises EFileError naming both files when the rename
// fails.
QString KeepDamagedFile(const QString &fileName);

} // namespace velmora::core
