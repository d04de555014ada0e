/*
 * Keeps named records, grouped by section, in one scrambled container file. Single look-ups go
 * through FindEntry, which has open() bring the cached header scan up to date, takes the first
 * match and leaves the file open so that readData can fetch and unscramble the bytes. Writes
 * encode a new record, find the byte range of the old one and let rewrite() build the new file in
 * memory before saving it. The file handle, the scan and the last found entry are shared members,
 * so calls on one object must not overlap. Scrambling is virtual, so a subclass can change it.
 */
#include "core/data/DataFile.h"

#include "core/base/AtomicSave.h"

#include <QBuffer>
#include <QDateTime>
#include <QFileDevice>
#include <QFileInfo>
#include <QtEndian>

#include <sys/stat.h>
#include <utility>

namespace velmora::core {

namespace {

// The container key: every container the program reads or writes uses it.
// It only scrambles the bytes; containers hold no secrets.
const char ContainerKey[] = "Vx7#Qm2Lp!R9wZt4@Kc8NbF1sHy6D";
// sizeof also counts the closing NUL, hence the minus one.
static_assert(sizeof(ContainerKey) - 1 == TDataFile::KeyLength, "the container key has 29 characters");

const char InvalidFormat[] = "Invalid file format.";
const QString TestName = QStringLiteral("$test");

// The section has to match before the name counts, so "$test" finds the first record of that
// section, not of the file. The special name itself is compared with case: "$TEST" is an ordinary
// name.
bool matches(const TDataFile::TEntryHeader &h, const QString &section, const QString &name)
{
    if (h.section.compare(section, Qt::CaseInsensitive) != 0)
        return false;
    return name == TestName || h.name.compare(name, Qt::CaseInsensitive) == 0;
}

// A name that fills its 36-byte field has no closing NUL, so the field width has to bound the loop
// as well.
QString readName(const char *p)
{
    int n = 0;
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
    // only created by the first write. (No scan here: a subclass's
    // DecodeBuffer is not in force yet.)
    if (QFile::exists(m_fileName)) {
        // The probe closes at the end of this block; later operations open the file again through
        // open().
        QFile probe;
        if (const QString error = platform::openRegularFile(probe, m_fileName, platform::DataFileRead);
            !error.isEmpty())
            throw EFileError(CannotOpenFileText.arg(m_fileName, platform::failureReason(error)));
    }
}

TDataFile::~TDataFile() = default;

// On true, m_file is open and m_scan describes it; the caller closes the file. The scan stays
// usable after that, which is why several callers close first and look at the headers afterwards.
bool TDataFile::open()
{
    // A call that threw midway, or a FindEntry that succeeded, can have left the file open.
    m_file.close();
    m_file.setFileName(m_fileName);
    if (!QFile::exists(m_fileName)) {
        // Dropping the scan also clears its identity, so a file that appears later under this name
        // is scanned afresh.
        m_scan = TScan();
        return false;
    }
    // Unbuffered: a scan seeks after every header, a read buffer would only
    // pull in data that is skipped.
    if (const QString error = platform::openRegularFile(m_file, m_fileName, platform::DataFileRead, QIODevice::Unbuffered);
        !error.isEmpty())
        throw EFileError(CannotOpenFileText.arg(m_fileName, platform::failureReason(error)));
    // The status is taken from the open handle, not from the path, so it describes the very file
    // that is scanned even if the path is replaced meanwhile.
    struct stat st;
    if (::fstat(m_file.handle(), &st) != 0 || !S_ISREG(st.st_mode)) {
        m_file.close();
        throw EFileError(QStringLiteral("Cannot open file \"%1\". It is not a regular file.").arg(m_fileName));
    }
    // One differing field is enough for a new scan. The age test below decides about reuse: a file
    // stamped at second 100 and scanned at 102 is scanned again on the next open, since 2 > 2 is
    // false; scanned at 103, its headers are kept.
    if (!m_scan.trusted || m_scan.device != quint64(st.st_dev) || m_scan.inode != quint64(st.st_ino)
        || m_scan.fileSize != st.st_size || m_scan.mtimeSec != st.st_mtim.tv_sec
        || m_scan.mtimeNsec != st.st_mtim.tv_nsec) {
        m_scan = TScan();
        m_scan.device = st.st_dev;
        m_scan.inode = st.st_ino;
        m_scan.fileSize = st.st_size;
        m_scan.mtimeSec = st.st_mtim.tv_sec;
        m_scan.mtimeNsec = st.st_mtim.tv_nsec;
        // File times tick coarsely: a file changed in the last seconds could
        // change again unseen, so its scan is not kept.
        m_scan.trusted = QDateTime::currentSecsSinceEpoch() - qint64(st.st_mtim.tv_sec) > 2;
        scanFile();
    }
    return true;
}

// Hops from header to header without reading the data. With a 200-byte file whose first record
// holds 20 bytes, the data starts at 80 and the record ends at 100; the next header is read there,
// and its size may be at most 200 - 100 - 80 = 20.
void TDataFile::scanFile()
{
    const qint64 fileSize = m_scan.fileSize;
    qint64 pos = 0;
    char raw[HeaderSize];
    // Fewer than 80 bytes left (the end, or a cut header) ends the scan.
    while (fileSize - pos >= HeaderSize) {
        if (!m_file.seek(pos) || m_file.read(raw, HeaderSize) != HeaderSize)
            break;
        // Unscrambling restarts with each header, so a header can be read without knowing the data
        // before it.
        DecodeBuffer(raw, HeaderSize);
        // The size follows the magic (4 bytes) and two 36-byte names: 4 + 36 + 36 = 76.
        const qint32 size = qFromLittleEndian<qint32>(raw + 76);
        // A bad magic, a negative size or a size past the end of the file
        // cannot be a record.
        if (qFromLittleEndian<qint32>(raw) != Magic || size < 0 || size > fileSize - pos - HeaderSize) {
            m_scan.damaged = true;
            return;
        }
        TEntryHeader h;
        h.section = readName(raw + 4);
        h.name = readName(raw + 40);
        h.headerOffset = pos;
        h.dataOffset = pos + HeaderSize;
        h.size = size;
        m_scan.headers.append(h);
        pos = h.dataOffset + size;
        // Moves on only after a whole record. Behind a cut header it stays below fileSize, which
        // is how WriteBuffer notices leftover bytes.
        m_scan.end = pos;
    }
}

void TDataFile::requireSound() const
{
    if (m_scan.damaged)
        invalidFormat();
}

// On true the file stays open for readData and the caller must close it; on false or an exception
// from requireSound it is already closed. m_entry is a copy, so a later rescan does not change it,
// but it means something only after a true result.
bool TDataFile::FindEntry(const QString &section, const QString &name)
{
    if (!open())
        return false;
    // Records before a damaged one are found; a search that reaches it fails.
    for (const TEntryHeader &h : std::as_const(m_scan.headers)) {
        if (matches(h, section, name)) {
            m_entry = h;
            return true;
        }
    }
    close();
    requireSound();
    return false;
}

QList<TDataFile::TEntryHeader> TDataFile::ReadHeaders()
{
    if (!open())
        return {};
    close();
    requireSound();
    return m_scan.headers;
}

// Needs m_file open and a header from its current scan. The size came from a non-negative qint32,
// so the cast to int loses nothing, and an empty record gives an empty array.
QByteArray TDataFile::readData(const TEntryHeader &header)
{
    QByteArray data(int(header.size), Qt::Uninitialized);
    if (!m_file.seek(header.dataOffset) || m_file.read(data.data(), header.size) != header.size)
        throw EFileError(QStringLiteral("Cannot read file \"%1\". %2").arg(m_fileName, m_file.errorString()));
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
    close();
    return found;
}

void TDataFile::ReadSection(const QString &section, QStringList &list)
{
    list.clear();
    for (const TEntryHeader &h : ReadHeaders())
        if (h.section.compare(section, Qt::CaseInsensitive) == 0)
            list.append(h.name);
}

void TDataFile::ReadSectionValues(const QString &section, QStringList &list, int mode)
{
    // The matching headers are copied because the open() below may replace m_scan.
    QList<TEntryHeader> entries;
    for (const TEntryHeader &h : ReadHeaders())
        if (h.section.compare(section, Qt::CaseInsensitive) == 0)
            entries.append(h);
    if (entries.isEmpty() || !open())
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
    close();
}

qint64 TDataFile::ReadStream(const QString &section, const QString &name, QByteArray &data)
{
    if (!FindEntry(section, name))
        return -1;
    data = readData(m_entry);
    close();
    return data.size();
}

qint64 TDataFile::ReadStream(const QString &section, const QString &name, QIODevice &stream)
{
    QByteArray data;
    const qint64 size = ReadStream(section, name, data);
    if (size < 0)
        return size;
    // A QBuffer takes the new array whole, so no old bytes can remain behind shorter data.
    if (auto *buffer = qobject_cast<QBuffer *>(&stream)) {
        buffer->buffer() = data;
        buffer->seek(0);
        return size;
    }
    // Without the truncation, writing 40 bytes over a 100-byte file would leave 60 old bytes at
    // its end.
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
    // The default is for a missing record only; a record that is present but empty gives an empty
    // string.
    if (ReadStream(section, name, data) < 0)
        return defaultValue;
    const int nul = data.indexOf('\0');
    return QString::fromLatin1(data.constData(), nul < 0 ? data.size() : nul);
}

qint32 TDataFile::ReadInteger(const QString &section, const QString &name, qint32 defaultValue)
{
    QByteArray data;
    // One comparison covers both the -1 of a missing record and data shorter than an integer.
    if (ReadStream(section, name, data) < 4)
        return defaultValue;
    return qFromLittleEndian<qint32>(data.constData());
}

// Latin-1 takes at most one byte per UTF-16 unit, so a name that passes here fits its field and
// the copies in EncodeRecord stay inside the header.
void TDataFile::checkName(const QString &name) const
{
    if (name.size() > NameSize)
        throw EInvalidOperation(QStringLiteral("The name \"%1\" is longer than %2 characters.").arg(name).arg(NameSize));
}

QByteArray TDataFile::EncodeRecord(const QString &section, const QString &name, const QByteArray &data)
{
    checkName(section);
    checkName(name);
    QByteArray record(HeaderSize, '\0');
    char *h = record.data();
    qToLittleEndian<qint32>(Magic, h);
    const QByteArray s = section.toLatin1();
    const QByteArray n = name.toLatin1();
    memcpy(h + 4, s.constData(), size_t(s.size()));
    memcpy(h + 40, n.constData(), size_t(n.size()));
    qToLittleEndian<qint32>(qint32(data.size()), h + 76);
    // Header and data are scrambled apart, each from its own first byte. A stored record therefore
    // does not depend on its offset, and rewrite() can move records as raw bytes.
    EncodeBuffer(h, HeaderSize);
    // Writing through data() detaches this copy, so the caller's array stays unscrambled.
    QByteArray body = data;
    EncodeBuffer(body.data(), body.size());
    record.append(body);
    return record;
}

// An empty range such as [0, 0) keeps the whole old file. When there is no file, the result is
// just the appended bytes.
void TDataFile::rewrite(qint64 skipFrom, qint64 skipTo, const QByteArray &append)
{
    const QString cannotWrite = QStringLiteral("Cannot write file \"%1\". %2");
    QByteArray bytes;
    if (open()) {
        const qint64 size = m_scan.fileSize;
        bytes.reserve(size - (skipTo - skipFrom) + append.size());
        auto copy = [&](qint64 from, qint64 to) {
            if (from >= to)
                return true;
            if (!m_file.seek(from))
                return false;
            const qsizetype start = bytes.size();
            bytes.resize(start + (to - from));
            return m_file.read(bytes.data() + start, to - from) == to - from;
        };
        const bool ok = copy(0, skipFrom) && copy(skipTo, size);
        // Closing the file resets its error string, so the reason is fetched first.
        const QString reason = m_file.errorString();
        m_file.close();
        if (!ok)
            throw EFileError(cannotWrite.arg(m_fileName, reason));
    }
    bytes.append(append);
    SaveBytesToFile(m_fileName, bytes, cannotWrite);
}

qint64 TDataFile::WriteBuffer(const QString &section, const QString &name, qint64 size, const char *buffer)
{
    // The size field is a signed 32-bit number, which sets the upper limit. A null buffer is
    // accepted only with size 0.
    if (size < 0 || size > 0x7fffffff || (size > 0 && !buffer))
        throw EInvalidOperation(QStringLiteral("Invalid record size."));
    // Encoding comes before the file is opened, so a name that is too long is refused before
    // anything else happens.
    const QByteArray record = EncodeRecord(section, name, QByteArray(buffer, int(size)));

    // The new record goes at the end, so the file must end on a record boundary.
    qint64 skipFrom = 0, skipTo = 0;
    if (open()) {
        close();
        requireSound();
        // If the last whole record ended at 100 in a 110-byte file, a record appended at 110 would
        // never be found, because a scan looks for the next header at 100.
        if (m_scan.end != m_scan.fileSize)
            invalidFormat();
        for (const TEntryHeader &h : std::as_const(m_scan.headers)) {
            if (matches(h, section, name)) {
                skipFrom = h.headerOffset;
                // The range covers header and data: a 20-byte record at offset 100 is cut out as
                // [100, 200).
                skipTo = h.dataOffset + h.size;
                break;
            }
        }
    }
    rewrite(skipFrom, skipTo, record);
    return size;
}

qint64 TDataFile::WriteStream(const QString &section, const QString &name, const QByteArray &data)
{
    return WriteBuffer(section, name, data.size(), data.constData());
}

qint64 TDataFile::WriteStream(const QString &section, const QString &name, QIODevice &stream)
{
    // A sequential device cannot seek, so it is read from where it stands.
    if (!stream.isSequential())
        stream.seek(0);
    return WriteStream(section, name, stream.readAll());
}

void TDataFile::WriteString(const QString &section, const QString &name, const QString &value)
{
    QByteArray data = value.toLatin1();
    // The NUL is part of the stored size, so "ab" takes 3 bytes; ReadString stops at it.
    data.append('\0');
    WriteStream(section, name, data);
}

void TDataFile::WriteInteger(const QString &section, const QString &name, qint32 value)
{
    char data[4];
    qToLittleEndian<qint32>(value, data);
    WriteBuffer(section, name, 4, data);
}

void TDataFile::DeleteEntry(const QString &section, const QString &name)
{
    const bool found = FindEntry(section, name);
    close();
    // A record that is not found leaves the file unwritten. One lying before a damaged record can
    // still be deleted; the bytes behind it are copied as they are.
    if (found)
        rewrite(m_entry.headerOffset, m_entry.dataOffset + m_entry.size, QByteArray());
}

void TDataFile::DecodeBuffer(char *buffer, qint64 count)
{
    // Byte i (from 1 on) is XORed with key byte (i - 1) mod the key length.
    // Large buffers go through the key repeated to a whole number of 64-byte
    // blocks, which the compiler turns into wide XORs.
    const QByteArray &key = m_key;
    const int keyLength = key.size();
    if (keyLength == 0 || count <= 1)
        return;
    // Byte 0 stays as it is, so a buffer of one byte is left unchanged.
    char *p = buffer + 1;
    qint64 n = count - 1;
    constexpr int Blocks = 64;
    // With the 29-byte key a block is 29 * 64 = 1856 bytes. A count of 4000 leaves n = 3999: two
    // blocks take 3712 bytes and the loop at the end handles the other 287.
    if (n >= keyLength * Blocks) {
        if (m_pattern.size() != keyLength * Blocks)
            m_pattern = key.repeated(Blocks);
        const char *pattern = m_pattern.constData();
        const qint64 period = m_pattern.size();
        while (n >= period) {
            for (qint64 j = 0; j < period; ++j)
                p[j] = char(p[j] ^ pattern[j]);
            p += period;
            n -= period;
        }
    }
    // The rest starts at a whole period, so at key byte 0.
    int k = 0;
    for (qint64 i = 0; i < n; ++i) {
        p[i] = char(p[i] ^ key[k]);
        if (++k == keyLength)
            k = 0;
    }
}

// XOR with the same key bytes undoes itself, so one routine serves both ways. A subclass that
// overrides only DecodeBuffer changes this direction too.
void TDataFile::EncodeBuffer(char *buffer, qint64 count)
{
    DecodeBuffer(buffer, count);
}

} // namespace velmora::core
