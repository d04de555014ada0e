#pragma once

// The program's general helpers: compressed texts, component text, files and
// paths, strings and numbers. Strings are single-byte texts (Latin-1 in a
// QString); positions are 1-based.

#include "core/data/ComponentText.h"
#include "core/base/Exceptions.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class QIODevice;

namespace velmora::core {

// A zlib stream that does not inflate: damaged, cut short or too large.
class EDecompressionError : public EVelmoraException
{
public:
    using EVelmoraException::EVelmoraException;
};

// Inflated data larger than this is refused (EDecompressionError).
constexpr qint64 MaxInflatedSize = 64 * 1024 * 1024;

// ---- Compressed texts and component text

// The file inflated as one zlib stream, as text whose every line ends with
// CR LF (lines split at CR, LF or CR LF, the last line ended too). An empty
// file gives ''. EFileError when the file cannot be opened,
// EDecompressionError (its text naming the file) when it does not inflate.
QString DecompressFileToText(const QString &fileName);
// The same from a stream, read from its current position.
QString DecompressStreamToText(QIODevice &stream);
// Inflates the source into the target without line handling and sets the
// target to its start.
void DecompressStream(QIODevice &source, QIODevice &target);
// The inflated bytes of a zlib stream held in memory.
QByteArray DecompressBytes(const QByteArray &compressed);

// Text with every line ended by CR LF, as above.
QString NormalizeLineEnds(const QString &text);
// The lines of a text as the editor has them, whatever its line ends (CR,
// LF, CR LF): a final line end ends the last line, it starts no other.
QStringList SplitLines(const QString &text);

// Reads component text into the object that `component` binds
// (see ComponentText.h). Raises EComponentTextError.
void LoadComponentFromText(const QString &text, IComponentBinder &component);

// ---- Files and paths (paths may be written with '/' or '\')

// True when the file must not be written (held by another program, missing,
// read-only and the user keeps the flag, or it cannot be opened for writing).
// When it exists and the system refuses to open it for writing (a read-only
// file system: no question is asked then), `reason` gets the system's
// reason; it is left alone when the file is held or the user keeps the flag.
bool IsFileInUse(const QString &fileName, QString *reason = nullptr);
// Adds the names, without folder and extension, of the folder's entries that
// match `mask`; a non-empty `extensions` (".a;.b") also filters on the
// extension, ignoring case. With `recursive`, sub-folders matching the mask
// are searched too.
void FindFiles(const QString &folder, QStringList &list, bool recursive, const QString &mask,
               const QString &extensions);
// True when a new file of that name can be created (nothing stays behind).
bool CanCreateFile(const QString &fileName);
// The full path the file system makes of the text; the text unchanged when
// it names nothing.
QString GetShellPath(const QString &path);
// The relative path joined to the base folder and made canonical ("." and
// ".." resolved, never above the root). An absolute relative path stands for
// itself.
QString CombinePath(const QString &relativePath, const QString &baseFolder);
// What makes two names the same file: the canonical path (links, "." and ".."
// resolved), or for a file that is not there the absolute path without "."
// and "..". Compared exactly.
QString FileIdentity(const QString &fileName);

// ---- Strings

QString RemoveSpaces(const QString &text);
QString TextAfter(const QString &separator, const QString &text);
QString TextBefore(const QString &separator, const QString &text);
int CountOccurrences(const QString &part, const QString &text);
QString GetField(const QString &separator, const QString &text, int index);
// Sorts ignoring case and drops duplicates (the first of equal entries stays).
void SortUnique(QStringList &list);
// 1-based position of `part` in `text` searching from `offset`; 0 when absent.
int PosFrom(const QString &part, const QString &text, int offset);
bool IsDigits(const QString &text);

// ---- Numbers (EConvertError with an empty message for a bad text)

quint32 HexToInt(const QString &text);
QString IntToBin(quint64 value, int digits);
quint64 BinToInt(const QString &text, int maxDigits);
QString GroupDigits(const QString &text);

// ---- File extensions, without or with the leading dot

QString GetSysInitExt(bool withDot = false);
QString GetUserExt(bool withDot = false);
QString GetProjectExt(bool withDot = false);
QString GetProjectGroupExt(bool withDot = false);
QString GetSourceExt(bool withDot = false);
QString GetIncludeExt(bool withDot = false);
QString GetLinkerScriptExt(bool withDot = false);

} // namespace velmora::core
