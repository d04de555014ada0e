/*
 * Turns the error texts of the platform's file functions into EFileError exceptions. Saving,
 * loading and committing follow one pattern: call the platform function, take an empty text as
 * success, and pass anything else to raise() with the caller's message.
 */
#include "core/base/AtomicSave.h"

#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace velmora::core {

namespace {

// The atomic writer reports "<file>: <reason>"; the system's reasons hold no
// ": " of their own.
void raise(const QString &failure, const QString &message, const QString &fileName)
{
    // Searching from the end keeps a ": " inside the file name intact: "a: b.txt: Permission
    // denied" splits into "a: b.txt" and "Permission denied".
    const qsizetype split = failure.lastIndexOf(QLatin1String(": "));
    const QString file = !fileName.isEmpty() ? fileName : split < 0 ? failure : failure.left(split);
    const QString reason = split < 0 ? failure : failure.mid(split + 2);
    // Both values go into one arg() call, so a "%2" within a file name is not taken for the second
    // placeholder.
    throw EFileError(message.arg(file, reason));
}

} // namespace

void SaveBytesToFile(const QString &fileName, const QByteArray &bytes, const QString &message)
{
    const QString failure = platform::writeFileAtomically(fileName, bytes);
    if (!failure.isEmpty())
        raise(failure, message, fileName);
}

QByteArray LoadBytesFromFile(const QString &fileName, const platform::TReadKind &kind, const QString &message)
{
    QByteArray bytes;
    const QString failure = platform::readRegularFile(fileName, kind, bytes);
    if (!failure.isEmpty())
        raise(failure, message, fileName);
    return bytes;
}

void CommitFiles(platform::TAtomicWriteSet &files, const QString &message)
{
    const QString failure = files.commit();
    // A set can hold several files, so no name is passed and raise() takes it from the failure
    // text.
    if (!failure.isEmpty())
        raise(failure, message, QString());
}

QString KeepDamagedFile(const QString &fileName)
{
    const QString aside = fileName + QStringLiteral(".damaged");
    // rename() replaces an older damaged copy and moves a link itself.
    if (::rename(QFile::encodeName(fileName).constData(), QFile::encodeName(aside).constData()) != 0)
        throw EFileError(QStringLiteral("Cannot rename \"%1\" to \"%2\". %3")
                             .arg(QDir::toNativeSeparators(fileName), QDir::toNativeSeparators(aside),
                                  QString::fromLocal8Bit(std::strerror(errno))));
    return aside;
}

} // namespace velmora::core
