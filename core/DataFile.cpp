/*
 * Keeps named records, grouped in sections, in one container file of scrambled header and data
 * pairs laid end to end. There is no index: a look-up walks the headers from the start and takes
 * the first match, ignoring case. Each scan opens the file afresh and passes positions on in entry
 * headers. A write or delete copies the file to a new one without the old record and then replaces
 * it, so offsets from earlier scans no longer hold afterwards.
 */
#include "core/DataFile.h"

#include <QBuffer>
#include <QFileDevice>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

namespace velmora::core {

namespace {

// The container key: every container the program reads or writes uses it.
// It only scrambles the bytes; containers hold no secrets.
const char ContainerKey[] = "Vx7#Qm2Lp!R9wZt4@Kc8NbF1sHy6D";
static_assert(sizeof(ContainerKey) - 1 == TDataFile::KeyLength, "the container key has 29 characters");

const char InvalidFormat[] = "Invalid file format.";
const QString TestName = QStringLiteral("$test");

// The name "$test" fits every record of the section, which is how SectionExists asks for a section
// without knowing a name in it.
bool matches(const TDataFile::TEntryHeader &h, const QString &section, const QString &name)
{
    if (h.section.compare(section, Qt::CaseInsensitive) != 0)
        return false;
    return name == TestName || h.name.compare(name, Qt::CaseInsensitive) == 0;
}

QString readName(const char *p)
{
    int n = 0;
    // A name that fills the whole field has no NUL after it, so the length bound is needed too.
    while (n < TDataFile::NameSize && p[n] != '\0')
        ++n;
    return QString::fromLatin1(p, n);
}

void invalidFormat()
{
    throw EInvalidOperation(QString::fromLatin1(InvalidFormat));
}

} // namespace

TDataFile::TDataFile(const QString &fileName)
    : m_fileName(fileName), m_key(ContainerKey)
{
    // An existing file must open now; a missing one reads as empty and is
    // only created by the first write.
    if (openForReading())
        m_file.close();
}

TDataFile::~TDataFile() = default;

bool TDataFile::openForReading()
{
    m_file.close();
    m_file.setFileName(m_fileName);
    if (!QFile::exists(m_fileName))
        return false;
    // Unbuffered: a scan seeks after every header, a read buffer would only
    // pull in data that is skipped.
    if (m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return true;
    throw EFileError(QStringLiteral("Cannot open file \"%1\". %2").arg(m_fileName, m_file.errorString()));
}

// Reads the header at the current position and returns false at the end of the records. A tail too
// short for a header also counts as the end, while a wrong magic number or an impossible size
// throws. The caller has to seek past the data before the next call.
bool TDataFile::readHeader(qint64 fileSize, TEntryHeader &header)
{
    const qint64 pos = m_file.pos();
    if (fileSize - pos < HeaderSize)
        return false;
    char raw[HeaderSize];
    if (m_file.read(raw, HeaderSize) != HeaderSize)
        return false;
    DecodeBuffer(raw, HeaderSize);
    if (qFromLittleEndian<qint32>(raw) != Magic)
        invalidFormat();
    const qint32 size = qFromLittleEndian<qint32>(raw + 76);
    // A negative size or one past the end of the file cannot be a record.
    if (size < 0 || size > fileSize - pos - HeaderSize)
        invalidFormat();
    header.section = readName(raw + 4);
    header.name = readName(raw + 40);
    header.headerOffset = pos;
    header.dataOffset = pos + HeaderSize;
    header.size = size;
    return true;
}

// On success the file stays open and m_entry holds the record, ready for readData; the caller
// closes the file. When nothing is found m_entry keeps its former content, so it may be used only
// after a result of true.
bool TDataFile::FindEntry(const QString &section, const QString &name)
{
    if (!openForReading())
        return false;
    const qint64 fileSize = m_file.size();
    TEntryHeader h;
    while (readHeader(fileSize, h)) {
        if (matches(h, section, name)) {
            m_entry = h;
            return true;
        }
        if (!m_file.seek(h.dataOffset + h.size))
            return false;
    }
    return false;
}

QList<TDataFile::TEntryHeader> TDataFile::ReadHeaders()
{
    QList<TEntryHeader> list;
    if (!openForReading())
        return list;
    const qint64 fileSize = m_file.size();
    TEntryHeader h;
    while (readHeader(fileSize, h)) {
        list.append(h);
        if (!m_file.seek(h.dataOffset + h.size))
            break;
    }
    m_file.close();
    return list;
}

// Needs the file open. Data is scrambled separately from its header, so it is decoded as a buffer
// of its own.
QByteArray TDataFile::readData(const TEntryHeader &header)
{
    QByteArray data(int(header.size), Qt::Uninitialized);
    if (!m_file.seek(header.dataOffset) || m_file.read(data.data(), header.size) != header.size)
        invalidFormat();
    DecodeBuffer(data.data(), data.size());
    return data;
}

bool TDataFile::SectionExists(const QString &section)
{
    return ValueExists(section, TestName);
}

bool TDataFile::ValueExists(const QString &section, const QString &name)
{
    const bool found = FindEntry(section, name);
    m_file.close();
    return found;
}

void TDataFile::ReadSection(const QString &section, QStringList &list)
{
    list.clear();
    for (const TEntryHeader &h : ReadHeaders())
        if (h.section.compare(section, Qt::CaseInsensitive) == 0)
            list.append(h.name);
}

// Adds a "name=value" line per record and, unlike ReadSection, does not clear the list first. Mode
// 0 reads integers, with -1 for data shorter than four bytes; other modes read text up to the
// first NUL.
void TDataFile::ReadSectionValues(const QString &section, QStringList &list, int mode)
{
    QList<TEntryHeader> entries;
    for (const TEntryHeader &h : ReadHeaders())
        if (h.section.compare(section, Qt::CaseInsensitive) == 0)
            entries.append(h);
    if (entries.isEmpty() || !openForReading())
        return;
    for (const TEntryHeader &h : entries) {
        // Each value is what a look-up of the record's name gives: the first
        // record of the section with that name.
        const TEntryHeader *found = nullptr;
        for (const TEntryHeader &e : entries) {
            if (matches(e, section, h.name)) {
                found = &e;
                break;
            }
        }
        const QByteArray data = readData(*found);
        QString value;
        if (mode == 0) {
            value = QString::number(data.size() >= 4 ? qFromLittleEndian<qint32>(data.constData()) : -1);
        } else {
            const int nul = data.indexOf('\0');
            value = QString::fromLatin1(data.constData(), nul < 0 ? data.size() : nul);
        }
        list.append(h.name + QLatin1Char('=') + value);
    }
    m_file.close();
}

// Returns the size, or -1 when the record is missing; 0 is a record without data. The caller's
// data is left alone when nothing is found.
qint64 TDataFile::ReadStream(const QString &section, const QString &name, QByteArray &data)
{
    if (!FindEntry(section, name)) {
        m_file.close();
        return -1;
    }
    data = readData(m_entry);
    m_file.close();
    return data.size();
}

qint64 TDataFile::ReadStream(const QString &section, const QString &name, QIODevice &stream)
{
    QByteArray data;
    const qint64 size = ReadStream(section, name, data);
    if (size < 0)
        return size;
    if (auto *buffer = qobject_cast<QBuffer *>(&stream)) {
        buffer->buffer() = data;
        buffer->seek(0);
        return size;
    }
    // Without the truncation, the rest of a longer old content would remain after the new data.
    if (auto *file = qobject_cast<QFileDevice *>(&stream))
        file->resize(0);
    stream.seek(0);
    if (stream.write(data) != data.size())
        throw EFileError(QStringLiteral("Cannot write the record %1 of \"%2\". %3")
                             .arg(name, m_fileName, stream.errorString()));
    stream.seek(0);
    return size;
}

QString TDataFile::ReadString(const QString &section, const QString &name, const QString &defaultValue)
{
    QByteArray data;
    if (ReadStream(section, name, data) < 0)
        return defaultValue;
    const int nul = data.indexOf('\0');
    return QString::fromLatin1(data.constData(), nul < 0 ? data.size() : nul);
}

qint32 TDataFile::ReadInteger(const QString &section, const QString &name, qint32 defaultValue)
{
    QByteArray data;
    // A missing record gives -1, so one test covers both that and data too short for an integer.
    if (ReadStream(section, name, data) < 4)
        return defaultValue;
    return qFromLittleEndian<qint32>(data.constData());
}

void TDataFile::checkName(const QString &name) const
{
    // EncodeRecord copies names into fixed fields of the header; this bound keeps them from
    // running over into what follows.
    if (name.size() > NameSize)
        throw EInvalidOperation(QStringLiteral("The name \"%1\" is longer than %2 characters.").arg(name).arg(NameSize));
}

QByteArray TDataFile::EncodeRecord(const QString &section, const QString &name, const QByteArray &data)
{
    checkName(section);
    checkName(name);
    // The zero fill ends names shorter than their field, as readName expects.
    QByteArray record(HeaderSize, '\0');
    char *h = record.data();
    qToLittleEndian<qint32>(Magic, h);
    const QByteArray s = section.toLatin1();
    const QByteArray n = name.toLatin1();
    memcpy(h + 4, s.constData(), size_t(s.size()));
    memcpy(h + 40, n.constData(), size_t(n.size()));
    qToLittleEndian<qint32>(qint32(data.size()), h + 76);
    EncodeBuffer(h, HeaderSize);
    // A copy is scrambled, so the caller's data stays readable.
    QByteArray body = data;
    EncodeBuffer(body.data(), body.size());
    record.append(body);
    return record;
}

// Writes the file anew without the bytes from skipFrom up to skipTo, followed by append; equal
// bounds drop nothing. QSaveFile writes to a temporary file and replaces the original only in
// commit, so a failure on the way leaves the old container in place.
void TDataFile::rewrite(qint64 skipFrom, qint64 skipTo, const QByteArray &append)
{
    QSaveFile out(m_fileName);
    if (!out.open(QIODevice::WriteOnly))
        throw EFileError(QStringLiteral("Cannot write file \"%1\". %2").arg(m_fileName, out.errorString()));
    if (openForReading()) {
        const qint64 size = m_file.size();
        char chunk[65536];
        auto copy = [&](qint64 from, qint64 to) {
            if (!m_file.seek(from))
                return false;
            while (from < to) {
                const qint64 n = m_file.read(chunk, qMin<qint64>(sizeof chunk, to - from));
                if (n <= 0 || out.write(chunk, n) != n)
                    return false;
                from += n;
            }
            return true;
        };
        const bool ok = copy(0, skipFrom) && copy(skipTo, size);
        // Closed before the commit, since some systems refuse to replace an open file.
        m_file.close();
        if (!ok) {
            out.cancelWriting();
            throw EFileError(QStringLiteral("Cannot write file \"%1\". %2").arg(m_fileName, out.errorString()));
        }
    }
    if (out.write(append) != append.size() || !out.commit())
        throw EFileError(QStringLiteral("Cannot write file \"%1\". %2").arg(m_fileName, out.errorString()));
}

qint64 TDataFile::WriteBuffer(const QString &section, const QString &name, qint64 size, const char *buffer)
{
    if (size < 0 || size > 0x7fffffff || (size > 0 && !buffer))
        throw EInvalidOperation(QStringLiteral("Invalid record size."));
    const QByteArray record = EncodeRecord(section, name, QByteArray(buffer, int(size)));

    // The new record goes at the end, so the file must end on a record boundary.
    qint64 skipFrom = 0, skipTo = 0, end = 0;
    bool found = false;
    // A replaced record moves to the end: writing B to a file with A, B, C gives A, C, B. Without
    // a match both bounds stay 0 and the whole file is kept.
    for (const TEntryHeader &h : ReadHeaders()) {
        if (!found && matches(h, section, name)) {
            found = true;
            skipFrom = h.headerOffset;
            skipTo = h.dataOffset + h.size;
        }
        end = h.dataOffset + h.size;
    }
    if (QFileInfo::exists(m_fileName) && QFileInfo(m_fileName).size() != end)
        invalidFormat();
    rewrite(skipFrom, skipTo, record);
    return size;
}

qint64 TDataFile::WriteStream(const QString &section, const QString &name, const QByteArray &data)
{
    return WriteBuffer(section, name, data.size(), data.constData());
}

qint64 TDataFile::WriteStream(const QString &section, const QString &name, QIODevice &stream)
{
    if (!stream.isSequential())
        stream.seek(0);
    return WriteStream(section, name, stream.readAll());
}

void TDataFile::WriteString(const QString &section, const QString &name, const QString &value)
{
    QByteArray data = value.toLatin1();
    // The NUL marks the end for ReadString, which also cuts at a NUL within the text.
    data.append('\0');
    WriteStream(section, name, data);
}

void TDataFile::WriteInteger(const QString &section, const QString &name, qint32 value)
{
    char data[4];
    qToLittleEndian<qint32>(value, data);
    WriteBuffer(section, name, 4, data);
}

// Closing the file does not touch m_entry, so its offsets still serve for the rewrite. A missing
// record leaves the file alone.
void TDataFile::DeleteEntry(const QString &section, const QString &name)
{
    const bool found = FindEntry(section, name);
    m_file.close();
    if (found)
        rewrite(m_entry.headerOffset, m_entry.dataOffset + m_entry.size, QByteArray());
}

// Works in place by XOR with the repeated key, so the same call scrambles and restores. The first
// byte is left as it is: with 29 key characters, byte 1 takes key[0], byte 29 takes key[28] and
// byte 30 takes key[0] again. The key starts over on each call, so a buffer must be decoded with
// the bounds it was encoded with.
void TDataFile::DecodeBuffer(char *buffer, qint64 count)
{
    const QByteArray &key = m_key;
    const int keyLength = key.size();
    int k = 0;
    for (qint64 i = 1; i < count; ++i) {
        buffer[i] = char(buffer[i] ^ key[k]);
        if (++k == keyLength)
            k = 0;
    }
}

void TDataFile::EncodeBuffer(char *buffer, qint64 count)
{
    DecodeBuffer(buffer, count);
}

} // namespace velmora::core
