#include "core/base/AtomicSave.h"

#include "platform/AtomicFile.h"

namespace velmora::core {

namespace {

// The atomic writer reports "<file>: <reason>"; the system's reasons hold no
// ": " of their own.
void raise(const QString &failure, const QString &message, const QString &fileName)
{
    const qsizetype split = failure.lastIndexOf(QLatin1String(": "));
    const QString file = !fileName.isEmpty() ? fileName : split < 0 ? failure : failure.left(split);
    const QString reason = split < 0 ? failure : failure.mid(split + 2);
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
    if (!failure.isEmpty())
        raise(failure, message, QString());
}

} // namespace velmora::core
