#pragma once

// The snippet database: a tree of folders holding snippets, kept in one
// SQLite file (User/Snippets.db) as one table of paths with their kind and
// bytes. A path is "/" followed by the folder names joined with "/"
// (/Drivers/UART); a snippet is a file directly inside a folder
// (/Drivers/UART/Send byte), never at the root. Every change runs in one
// transaction, so a failed change leaves the file as it was. Errors (a
// damaged file, a refused path, a failed write) are thrown as
// ESnippetDataBaseError with the reason.
//
// A snippet's bytes: the byte 13 and "EMBED_SNIPPET" (14 bytes), then the
// description and the code, each as a 32-bit little-endian length followed
// by that many bytes, code lines separated by CR LF. A text is single-byte
// Latin-1 characters, or, when Latin-1 cannot hold it, the UTF-8 byte order
// mark (EF BB BF) followed by the text in UTF-8.

#include "core/base/Exceptions.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora::core {

class ESnippetDataBaseError : public EVelmoraException
{
public:
    using EVelmoraException::EVelmoraException;
};

struct TSnippet {
    QString Description;
    QString Code;
};

// The signature at the start of every snippet.
QByteArray snippetSignature();
// A snippet's bytes; the code's line ends become CR LF.
QByteArray encodeSnippet(const TSnippet &snippet);
// The snippet held by the bytes; nothing when the signature is missing or a
// length runs past the end of the bytes.
std::optional<TSnippet> decodeSnippet(const QByteArray &bytes);

class TSnippetDataBase
{
public:
    TSnippetDataBase();
    ~TSnippetDataBase();
    TSnippetDataBase(const TSnippetDataBase &) = delete;
    TSnippetDataBase &operator=(const TSnippetDataBase &) = delete;

    // Opens the file read-write, creating it when it does not exist. A file
    // that is not a snippet database is refused and left as it is.
    void Open(const QString &fileName);
    void Close();
    bool isOpen() const { return !m_connection.isEmpty(); }
    QString fileName() const { return m_fileName; }

    // Without an open database every query gives nothing (IsSnippet gives
    // true) and every change does nothing.
    bool Exists(const QString &path) const;
    bool IsSnippet(const QString &path) const;
    bool IsFolder(const QString &path) const;
    // The names inside a folder ("" or "/" for the root), ignoring case in
    // their order.
    QStringList FolderNames(const QString &folder) const;
    QStringList FileNames(const QString &folder) const;

    // A new folder; its parent must be a folder (or the root) and the path
    // must be free.
    void CreateFolder(const QString &path);
    // The bytes of a snippet; throws when there is no snippet at `path`.
    QByteArray OpenStream(const QString &path) const;
    // Creates the snippet anew (replacing one of the same path); its folder
    // must exist.
    void OpenStream(const QString &path, const QByteArray &bytes);
    // Writes the snippet under `newPath` and then removes `oldPath`, as one
    // change; refused when `newPath` names another existing entry.
    void Replace(const QString &oldPath, const QString &newPath, const QByteArray &bytes);
    // Removes a snippet, or a folder with everything inside it.
    void Delete(const QString &path);
    // Moves or renames an entry (a folder with its content); refused when
    // the new path exists, lies below the old one or has no folder above it.
    void Move(const QString &oldPath, const QString &newPath);

    // A path starts with "/" and has no empty name ("//", a trailing "/").
    static bool isValidPath(const QString &path);
    // "/A/B" for "/A/B/C"; "" for "/A".
    static QString parentPath(const QString &path);

private:
    class TTransaction;
    int kindOf(const QString &path) const;  // -1 none, 0 folder, 1 snippet
    QStringList childNames(const QString &folder, int kind) const;
    void requireValid(const QString &path) const;
    void requireFolderFor(const QString &path) const;

    QString m_connection;
    QString m_fileName;
};

} // namespace velmora::core
