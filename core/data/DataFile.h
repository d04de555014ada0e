#pragma once

#include "core/base/Exceptions.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

class QIODevice;

namespace velmora::core {

// An operation that the object's state or the file's content does not allow
// ("Invalid file format." for a damaged container).
class EInvalidOperation : public EVelmoraException
{
public:
    using EVelmoraException::EVelmoraException;
};

// The keyed container file: records one after another from offset 0, each an
// 80-byte header (magic 274, section name, record name, data size) followed by
// its data. Header and data are scrambled separately with the container key.
//
// Look-ups go through the records from the start of the file; the first
// record of the section and name (both ignoring case) wins, and the name
// "$test" stands for any record of the section. The headers of one scan are
// kept while the file stays the same (same inode, size and modification
// time, the latter older than a few seconds), so look-ups in an unchanged
// container do not read its headers again.
//
// A container that does not exist reads as an empty one and is created by the
// first write. Every write or delete builds the new file beside the old one
// and renames it over, so a failure leaves the container as it was.
//
// Errors: "Invalid file format." (EInvalidOperation) for a bad magic, a
// negative size or a record that runs past the end of the file; EFileError for
// a file that cannot be opened, created or replaced.
class TDataFile
{
public:
    static constexpr qint32 Magic = 274;
    static constexpr int HeaderSize = 80;
    static constexpr int NameSize = 36;
    static constexpr int KeyLength = 29;

    explicit TDataFile(const QString &fileName);
    virtual ~TDataFile();

    TDataFile(const TDataFile &) = delete;
    TDataFile &operator=(const TDataFile &) = delete;

    const QString &fileName() const { return m_fileName; }

    bool SectionExists(const QString &section);
    bool ValueExists(const QString &section, const QString &name);

    // Names of the section's records in file order (the list is cleared first).
    void ReadSection(const QString &section, QStringList &list);
    // Appends "name=value" per record of the section: mode 0 the integer value
    // (default -1), mode 1 the text value (default '').
    void ReadSectionValues(const QString &section, QStringList &list, int mode);

    // The record's data; returns its size, or -1 when the record is missing
    // (the target is then untouched).
    qint64 ReadStream(const QString &section, const QString &name, QByteArray &data);
    // The same into a buffer or a file: its content is replaced and it is left
    // at its start.
    qint64 ReadStream(const QString &section, const QString &name, QIODevice &stream);
    // The data up to its first NUL, as single-byte text.
    QString ReadString(const QString &section, const QString &name, const QString &defaultValue);
    // The first 4 data bytes, signed little-endian; the default when missing or shorter.
    qint32 ReadInteger(const QString &section, const QString &name, qint32 defaultValue);

    // Replaces the record of that section and name by a new one at the end of
    // the file; returns the number of data bytes written. Names longer than 36
    // characters are refused (EInvalidOperation).
    qint64 WriteBuffer(const QString &section, const QString &name, qint64 size, const char *buffer);
    qint64 WriteStream(const QString &section, const QString &name, const QByteArray &data);
    // The whole stream from its start.
    qint64 WriteStream(const QString &section, const QString &name, QIODevice &stream);
    // The text followed by one NUL byte.
    void WriteString(const QString &section, const QString &name, const QString &value);
    void WriteInteger(const QString &section, const QString &name, qint32 value);

    void DeleteEntry(const QString &section, const QString &name);

    // One record as it is stored (scrambled header and data), for writers that
    // assemble a whole container at once.
    QByteArray EncodeRecord(const QString &section, const QString &name, const QByteArray &data);

    // Unscramble and scramble a buffer in place; EncodeBuffer calls DecodeBuffer.
    virtual void DecodeBuffer(char *buffer, qint64 count);
    virtual void EncodeBuffer(char *buffer, qint64 count);

    // One record header as read from the file.
    struct TEntryHeader {
        QString section;
        QString name;
        qint64 headerOffset = 0;
        qint64 dataOffset = 0;
        qint64 size = 0;
    };

    // Every record header in file order (raises on a damaged file). A cut
    // header at the very end ends the list.
    QList<TEntryHeader> ReadHeaders();

protected:
    // The internal look-up; true when found, m_entry then describes the record.
    bool FindEntry(const QString &section, const QString &name);

private:
    // The headers of the file as one scan from its start finds them: all
    // records up to the end, a cut header at the end, or a damaged record.
    struct TScan {
        QList<TEntryHeader> headers;
        bool damaged = false;   // the scan stopped at a damaged record
        qint64 end = 0;         // the end of the last whole record
        qint64 fileSize = 0;
        // Identity of the file the scan was made of.
        quint64 device = 0, inode = 0;
        qint64 mtimeSec = -1, mtimeNsec = -1;
        // False while the modification time is too recent to tell a later
        // change of the same size apart (time stamps are coarse).
        bool trusted = false;
    };

    // Opens the file and brings the scan up to date (the file is scanned
    // again only when it changed); false when the file does not exist.
    bool open();
    void close() { m_file.close(); }
    void scanFile();
    // Raises "Invalid file format." when the scan met a damaged record.
    void requireSound() const;
    QByteArray readData(const TEntryHeader &header);
    // Writes the file anew without the bytes [skipFrom, skipTo) and with
    // `append` at its end.
    void rewrite(qint64 skipFrom, qint64 skipTo, const QByteArray &append);
    void checkName(const QString &name) const;

    QString m_fileName;
    QByteArray m_key;
    QByteArray m_pattern; // the key repeated, for decoding large buffers
    QFile m_file;
    TEntryHeader m_entry;
    TScan m_scan;
};

} // namespace velmora::core
