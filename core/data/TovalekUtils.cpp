/*
 * Inflates zlib data, normalizes line ends, and offers small helpers for files, paths, strings and
 * numbers. The decompression calls all run through inflateStream, which passes each block to a
 * sink, so the same limits and errors apply whether the result becomes text, bytes or a written
 * stream. Path helpers first turn backslashes into slashes with slashes() and only then ask Qt or
 * the system. The functions keep no data between calls apart from one compiled expression in
 * SplitLines.
 */
#include "core/data/TovalekUtils.h"

#include "core/base/Prompter.h"
#include "platform/CheckedRead.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/file.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>

namespace velmora::core {

namespace {

constexpr int BlockSize = 1024;

// Inflates one zlib stream read from `source` in blocks, handing the output
// to `sink`. Empty input gives nothing; trailing bytes after the stream's end
// are not read.
template<typename Sink>
void inflateStream(QIODevice &source, Sink sink)
{
    // Zeroed fields make zlib use its own allocator and start with no input.
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        throw EDecompressionError(QStringLiteral("Cannot start the decompression."));
    // Frees zlib's state on every way out, including an exception thrown by the sink.
    struct Guard {
        z_stream *z;
        ~Guard() { inflateEnd(z); }
    } guard{&z};

    char in[BlockSize];
    char out[BlockSize * 16];
    qint64 total = 0;
    bool anyInput = false;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        const qint64 n = source.read(in, BlockSize);
        if (n < 0)
            throw EDecompressionError(QStringLiteral("Cannot read the compressed data. %1").arg(source.errorString()));
        // No bytes at the very first read means an empty source and an empty result; no bytes
        // later means the stream stopped before its end mark.
        if (n == 0) {
            if (!anyInput)
                return;
            throw EDecompressionError(QStringLiteral("The compressed data is incomplete."));
        }
        anyInput = true;
        z.next_in = reinterpret_cast<Bytef *>(in);
        z.avail_in = uInt(n);
        // One input block can inflate to more than `out` holds, so the loop goes on while input is
        // left or the output came back full. If a full buffer was in fact the last output, the
        // next call returns Z_BUF_ERROR with nothing produced; that is not an error here, and the
        // outer loop reads on.
        do {
            z.next_out = reinterpret_cast<Bytef *>(out);
            z.avail_out = sizeof out;
            rc = inflate(&z, Z_NO_FLUSH);
            if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR || rc == Z_STREAM_ERROR || rc == Z_MEM_ERROR) {
                throw EDecompressionError(QStringLiteral("The compressed data is damaged (%1).")
                                              .arg(QString::fromLatin1(z.msg ? z.msg : "zlib error")));
            }
            const qint64 produced = qint64(sizeof out) - z.avail_out;
            // The limit is checked before the sink runs, so the sink is never handed bytes beyond
            // it; a result of exactly MaxInflatedSize still passes.
            total += produced;
            if (total > MaxInflatedSize)
                throw EDecompressionError(QStringLiteral("The decompressed data is larger than %1 bytes.")
                                              .arg(MaxInflatedSize));
            if (produced > 0)
                sink(out, produced);
        } while (rc != Z_STREAM_END && (z.avail_in > 0 || z.avail_out == 0));
    }
}

QByteArray inflateAll(QIODevice &source)
{
    QByteArray result;
    inflateStream(source, [&](const char *p, qint64 n) { result.append(p, int(n)); });
    return result;
}

} // namespace

// ---- Compressed texts and component text

QStringList SplitLines(const QString &text)
{
    // CR LF stands first in the pattern, so that the pair counts as one break and not two.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = text.split(breaks);
    // "a\n" splits into "a" and "" and keeps only "a". Empty text is left as one empty line,
    // because a single entry is not removed.
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Copies whole runs between line ends, with `start` at the first character not yet copied. "a\rb"
// becomes "a\r\nb\r\n", and empty text stays empty.
QString NormalizeLineEnds(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 16 + 2);
    const int n = text.size();
    int start = 0;
    int i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            out.append(QStringView(text).mid(start, i - start));
            out.append(QLatin1String("\r\n"));
            // Steps over the LF of a CR LF pair, which would otherwise add an empty line.
            if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                ++i;
            ++i;
            start = i;
        } else {
            ++i;
        }
    }
    // Text left after the last break is a line without an end, and gets one here.
    if (start < n) {
        out.append(QStringView(text).mid(start));
        out.append(QLatin1String("\r\n"));
    }
    return out;
}

QString DecompressStreamToText(QIODevice &stream)
{
    return NormalizeLineEnds(QString::fromLatin1(inflateAll(stream)));
}

// openRegularFile reports failure through the text it returns; an empty text means that the file
// is open.
QString DecompressFileToText(const QString &fileName)
{
    QFile file;
    if (const QString error = platform::openRegularFile(file, fileName, platform::DataFileRead); !error.isEmpty())
        throw EFileError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, platform::failureReason(error)));
    try {
        return DecompressStreamToText(file);
    } catch (const EDecompressionError &e) {
        // The reason names the file it comes from.
        throw EDecompressionError(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(fileName), e.message()));
    }
}

// The target must already be open for writing and able to seek. A short write counts as a failure,
// and blocks written before an error stay in the target.
void DecompressStream(QIODevice &source, QIODevice &target)
{
    inflateStream(source, [&](const char *p, qint64 n) {
        if (target.write(p, n) != n)
            throw EFileError(QStringLiteral("Cannot write the decompressed data. %1").arg(target.errorString()));
    });
    target.seek(0);
}

QByteArray DecompressBytes(const QByteArray &compressed)
{
    QBuffer buffer;
    buffer.setData(compressed);
    buffer.open(QIODevice::ReadOnly);
    return inflateAll(buffer);
}

// Parsing is complete before binding starts, so text that does not parse leaves the component
// untouched.
void LoadComponentFromText(const QString &text, IComponentBinder &component)
{
    const TComponentObject root = TComponentTextReader::parse(text);
    bindComponentObject(root, component);
}

// ---- Files and paths

namespace {

QString slashes(const QString &path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p;
}

bool matchesMask(const QString &name, const QRegularExpression &mask)
{
    return mask.match(name).hasMatch();
}

// Appends to `list` without clearing it. The mask applies to folders too: one that does not match
// is neither listed nor entered, so "*.inc" does not reach into a folder "lib". Since only bare
// names are stored, equal names from different folders appear more than once.
void findFiles(const QString &folder, QStringList &list, bool recursive, const QRegularExpression &mask,
               const QStringList &extensions, int depth)
{
    // A loop of symbolic links ends here rather than in the stack.
    if (depth > 64)
        return;
    QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                    QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &fi : entries) {
        if (!matchesMask(fi.fileName(), mask))
            continue;
        const QString name = fi.fileName();
        // The last dot splits the name: "a.b.inc" is listed as "a.b" with the extension ".inc",
        // dot included.
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        if (extensions.isEmpty() || extensions.contains(dot < 0 ? QString() : name.mid(dot), Qt::CaseInsensitive))
            list.append(dot < 0 ? name : name.left(dot));
        if (recursive && fi.isDir())
            findFiles(fi.filePath(), list, recursive, mask, extensions, depth + 1);
    }
}

} // namespace

// Checks from cheap to intrusive: read-only file system, write permission with a question to the
// user, opening, and last a trial lock. The order matters, because the question makes sense only
// where clearing the flag can help.
bool IsFileInUse(const QString &fileName, QString *reason)
{
    const QString path = slashes(fileName);
    QFileInfo info(path);
    const bool exists = info.exists();
    // On a read-only file system the file cannot be written whatever its
    // permission bits say, and no flag to clear would help.
    if (exists && !info.isDir() && ::access(QFile::encodeName(path).constData(), W_OK) != 0 && errno == EROFS) {
        if (reason)
            *reason = QString::fromLocal8Bit(std::strerror(EROFS));
        return true;
    }
    const QFile::Permissions perms = info.permissions();
    // Looks at the owner's write bit, not at what the current user may do; the open below settles
    // that.
    const bool readOnly = exists && !info.isDir() && !(perms & QFileDevice::WriteOwner);
    if (readOnly) {
        const QString text = info.fileName() + QStringLiteral(" is a READ-ONLY file.") + QStringLiteral("\r\n")
                             + QStringLiteral("Do you wish to clear the READ-ONLY flag ?");
        if (ask(PromptKind::Confirmation, QStringLiteral("Confirmation"), text, PromptButtons::YesNo) != PromptAnswer::Yes)
            return true;
        // The result is not checked here: if the flag could not be cleared, the open below fails
        // and supplies the reason.
        QFile::setPermissions(path, perms | QFileDevice::WriteOwner | QFileDevice::WriteUser);
    }
    QFile file(path);
    // ExistingOnly keeps this test from creating a missing file; such a file gives true with no
    // reason set.
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) {
        if (reason && exists)
            *reason = file.errorString();
        return true;
    }
    // Another program holding a lock on the file has it in use.
    const bool locked = ::flock(file.handle(), LOCK_EX | LOCK_NB) != 0;
    // The lock was only a probe, taken without waiting, and is given back at once.
    if (!locked)
        ::flock(file.handle(), LOCK_UN);
    file.close();
    return locked;
}

void FindFiles(const QString &folder, QStringList &list, bool recursive, const QString &mask,
               const QString &extensions)
{
    // "*.*" and "*" take every entry, as on the system these folders come from.
    QString pattern = mask.isEmpty() || mask == QLatin1String("*.*") ? QStringLiteral("*") : mask;
    // The converted wildcard is anchored at both ends, so "*.inc" does not match "x.inc2".
    const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern),
                                QRegularExpression::CaseInsensitiveOption);
    // Entries need their leading dot, because they are compared with an extension that includes
    // it.
    QStringList exts;
    for (const QString &e : extensions.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        exts.append(e.trimmed());
    findFiles(slashes(folder), list, recursive, re, exts, 0);
}

// NewOnly makes the open fail on an existing file, so the removal below can only hit the file made
// here.
bool CanCreateFile(const QString &fileName)
{
    const QString path = slashes(fileName);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    file.close();
    file.remove();
    return true;
}

// Text that names nothing comes back as it was given, backslashes included. Symbolic links are not
// resolved, unlike in FileIdentity.
QString GetShellPath(const QString &path)
{
    const QFileInfo info(slashes(path));
    if (path.isEmpty() || !info.exists())
        return path;
    return QDir::cleanPath(info.absoluteFilePath());
}

namespace {

// The path without "." and ".."; an absolute path never climbs above its
// root ("/../x" is "/x", "C:/../x" is "C:/x").
QString cleanWithinRoot(const QString &path)
{
    QString clean = QDir::cleanPath(path);
    // A relative path may keep its leading "..", since there is no root to stop at.
    if (!QDir::isAbsolutePath(clean))
        return clean;
    const qsizetype root = clean.indexOf(QLatin1Char('/')) + 1; // after "/" or "C:/"
    const QLatin1String up("../");
    // Each turn drops one "../" behind the root, so "/../../x" becomes "/x".
    while (QStringView(clean).mid(root).startsWith(up))
        clean.remove(root, up.size());
    // The loop needs a slash after the dots, so a path that is only ".." behind the root is cut
    // here.
    if (QStringView(clean).mid(root) == QLatin1String(".."))
        clean.truncate(root);
    return clean;
}

} // namespace

// "../x" on the base "/a/b" gives "/a/x". An empty base adds no slash, which would make the
// relative path absolute.
QString CombinePath(const QString &relativePath, const QString &baseFolder)
{
    const QString rel = slashes(relativePath);
    if (QDir::isAbsolutePath(rel))
        return cleanWithinRoot(rel);
    QString base = slashes(baseFolder);
    if (!base.isEmpty() && !base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return cleanWithinRoot(base + rel);
}

QString FileIdentity(const QString &fileName)
{
    const QFileInfo info(slashes(fileName));
    // Qt gives an empty canonical path for a file that does not exist, hence the fallback.
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// ---- Strings

QString RemoveSpaces(const QString &text)
{
    // Only the space character goes; tabs and line ends stay.
    QString s = text;
    s.remove(QLatin1Char(' '));
    return s;
}

// Splits at the first separator: "a=b=c" gives "b=c". An absent separator gives the same empty
// result as one at the very end.
QString TextAfter(const QString &separator, const QString &text)
{
    const int i = text.indexOf(separator);
    return i < 0 ? QString() : text.mid(i + separator.size());
}

// Without the separator the result is empty, not the whole text.
QString TextBefore(const QString &separator, const QString &text)
{
    const int i = text.indexOf(separator);
    return i < 0 ? QString() : text.left(i);
}

int CountOccurrences(const QString &part, const QString &text)
{
    // An empty part would be found at the same place forever.
    if (part.isEmpty())
        return 0;
    int count = 0;
    // The search resumes behind each match, so overlapping ones are not counted: "aa" occurs once
    // in "aaa".
    for (int i = text.indexOf(part); i >= 0; i = text.indexOf(part, i + part.size()))
        ++count;
    return count;
}

// The index counts from 0, and empty fields count: in "a;;c" field 2 is "c". An index past the end
// gives an empty string.
QString GetField(const QString &separator, const QString &text, int index)
{
    if (index < 0)
        return QString();
    if (separator.isEmpty())
        return index == 0 ? text : QString();
    const QStringList fields = text.split(separator);
    return index < fields.size() ? fields[index] : QString();
}

void SortUnique(QStringList &list)
{
    // The stable sort keeps equal entries in their given order and makes them neighbours, so
    // comparing with the last kept entry is enough. "b", "A", "a" becomes "A", "b".
    std::stable_sort(list.begin(), list.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    QStringList out;
    for (const QString &s : list)
        if (out.isEmpty() || out.last().compare(s, Qt::CaseInsensitive) != 0)
            out.append(s);
    list = out;
}

int PosFrom(const QString &part, const QString &text, int offset)
{
    if (part.isEmpty() || text.isEmpty() || offset < 1)
        return 0;
    // The two shifts convert between 1-based and 0-based positions, and turn "not found" (-1) into
    // 0. "bc" in "abcabc" from offset 3 gives 5.
    return text.indexOf(part, offset - 1) + 1;
}

// Empty text counts as digits; a sign does not.
bool IsDigits(const QString &text)
{
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// ---- Numbers

quint32 HexToInt(const QString &text)
{
    // Eight digits fill 32 bits, so the sum below cannot overflow. "1F" gives 1 * 16 + 15 = 31,
    // and empty text gives 0.
    if (text.size() > 8)
        throw EConvertError(QString());
    quint32 value = 0;
    for (QChar c : text) {
        const ushort u = c.unicode();
        int d;
        if (u >= '0' && u <= '9')
            d = u - '0';
        else if (u >= 'a' && u <= 'f')
            d = u - 'a' + 10;
        else if (u >= 'A' && u <= 'F')
            d = u - 'A' + 10;
        else
            throw EConvertError(QString());
        value = value * 16 + quint32(d);
    }
    return value;
}

// Gives exactly `digits` characters, highest bit first, and cuts higher bits: 5 is "0101" with
// four digits and "01" with two. Places from 64 up are "0", without an undefined shift.
QString IntToBin(quint64 value, int digits)
{
    QString s;
    for (int i = digits - 1; i >= 0; --i)
        s.append(i < 64 && ((value >> i) & 1) ? QLatin1Char('1') : QLatin1Char('0'));
    return s;
}

quint64 BinToInt(const QString &text, int maxDigits)
{
    // The length is checked before the zeros are skipped, so leading zeros count towards
    // maxDigits.
    if (text.size() > maxDigits)
        throw EConvertError(QString());
    int start = 0;
    while (start < text.size() && text[start] == QLatin1Char('0'))
        ++start;
    quint64 value = 0;
    const int n = text.size() - start;
    for (int i = 0; i < n; ++i) {
        const QChar digit = text[start + i];
        if (digit != QLatin1Char('0') && digit != QLatin1Char('1'))
            throw EConvertError(QString());
        // "0101" leaves three digits after the zero, which add 4 and 1. Shifting by 64 or more is
        // undefined, so a "1" that high adds nothing, though its character is still checked.
        const int power = n - 1 - i;
        if (digit == QLatin1Char('1') && power < 64)
            value += quint64(1) << power;
    }
    return value;
}

QString GroupDigits(const QString &text)
{
    QString s;
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        // A space goes in wherever a multiple of three characters is left: "1234567" becomes "1
        // 234 567".
        if (i > 0 && (n - i) % 3 == 0)
            s.append(QLatin1Char(' '));
        s.append(text[i]);
    }
    return s;
}

// ---- File extensions

namespace {
QString ext(const char *e, bool withDot)
{
    return withDot ? QLatin1Char('.') + QLatin1String(e) : QString::fromLatin1(e);
}
} // namespace

QString GetSysInitExt(bool withDot) { return ext("sysinit", withDot); }
QString GetUserExt(bool withDot) { return ext("user", withDot); }
QString GetProjectExt(bool withDot) { return ext("kvproj", withDot); }
QString GetProjectGroupExt(bool withDot) { return ext("kvprojgrp", withDot); }
QString GetSourceExt(bool withDot) { return ext("tps", withDot); }
QString GetIncludeExt(bool withDot) { return ext("inc", withDot); }
QString GetLinkerScriptExt(bool withDot) { return ext("ld", withDot); }

} // namespace velmora::core
