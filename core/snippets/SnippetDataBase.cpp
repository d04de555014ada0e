/*
 * Keeps a tree of folders and snippets in one SQLite table keyed by full path, and converts
 * snippets to and from the bytes stored there. The tree exists only in the paths: children,
 * deletions and moves are found by comparing path prefixes, so there are no parent links to
 * maintain. Open must succeed first; without a database the changing calls return and do nothing.
 * Each change makes its checks and statements under a TTransaction, so an exception before commit
 * undoes it. Queries find the database through the connection name in m_connection, which puts the
 * checks on the same connection as the change.
 */
#include "core/snippets/SnippetDataBase.h"

#include <QAtomicInt>
#include <QByteArrayView>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtEndian>

#include <algorithm>

namespace velmora::core {

namespace {

// These numbers are stored in the kind column, so existing databases depend on them. They must
// stay non-negative, because kindOf returns -1 for no entry and Exists tests for >= 0.
constexpr int KindFolder = 0;
constexpr int KindSnippet = 1;

// The root may be given as "/" or as an empty text. Dropping its slash lets childNames append one
// in either case: "/" gives the prefix "/" and not "//", "/A" gives "/A/".
QString rootless(const QString &folder)
{
    return folder == QLatin1String("/") ? QString() : folder;
}

// A text that Latin-1 cannot hold is written whole as UTF-8 behind the
// UTF-8 byte order mark; Latin-1 texts keep one byte a character, as older
// snippets hold them. A Latin-1 text that itself begins with the mark's
// three characters goes as UTF-8 too, so that no text reads back as another.
const QByteArray kUtf8Mark("\xEF\xBB\xBF");

// "é" becomes the single byte E9, while "€" lies above FF and becomes EF BB BF E2 82 AC.
QByteArray textBytes(const QString &text)
{
    const bool latin1 = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 0xFF; });
    if (latin1 && !text.startsWith(QString::fromLatin1(kUtf8Mark)))
        return text.toLatin1();
    return kUtf8Mark + text.toUtf8();
}

QString bytesText(QByteArrayView bytes)
{
    if (bytes.startsWith(kUtf8Mark))
        return QString::fromUtf8(bytes.sliced(kUtf8Mark.size()));
    return QString::fromLatin1(bytes);
}

// The prefix counts encoded bytes, not characters, low byte first: "AB" is written as 02 00 00 00
// 41 42, and "€" has a length of 6 with its mark.
void appendText(QByteArray &out, const QString &text)
{
    const QByteArray bytes = textBytes(text);
    char length[4];
    qToLittleEndian<quint32>(quint32(bytes.size()), length);
    out.append(length, 4);
    out.append(bytes);
}

// Reads one length-prefixed text at `pos`; false when it runs past the end.
bool readText(const QByteArray &bytes, qsizetype &pos, QString &text)
{
    if (bytes.size() - pos < 4)
        return false;
    const quint32 length = qFromLittleEndian<quint32>(bytes.constData() + pos);
    // `pos` is not put back when the next check fails, so a caller has to stop at the first false,
    // as decodeSnippet does.
    pos += 4;
    // Compared as unsigned 64-bit values before the conversion to qsizetype, so an oversized
    // length is refused and cannot wrap to a negative one. The remainder is at least 0, since four
    // bytes were available above.
    if (quint64(length) > quint64(bytes.size() - pos))
        return false;
    text = bytesText(QByteArrayView(bytes.constData() + pos, qsizetype(length)));
    pos += qsizetype(length);
    return true;
}

// SQLite's substr counts characters (code points), QString UTF-16 units.
int codePoints(const QString &text)
{
    // "/😀" is three UTF-16 units but two code points; using size() for the SQL offsets would cut
    // such paths in the wrong place.
    return int(text.toUcs4().size());
}

QString sqlReason(const QSqlError &e)
{
    const QString text = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    return text.trimmed();
}

} // namespace

QByteArray snippetSignature()
{
    return QByteArray("\rEMBED_SNIPPET");
}

QByteArray encodeSnippet(const TSnippet &snippet)
{
    QByteArray out = snippetSignature();
    appendText(out, snippet.Description);
    QString code = snippet.Code;
    // The order matters: pairs shrink to LF, then lone CRs become LF, then each LF grows to CRLF.
    // "a\r\nb\rc" ends as "a\r\nb\r\nc"; replacing CR first would make two line ends of the first
    // pair. Code therefore reads back with CRLF whatever it came with.
    code.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    code.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    code.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    appendText(out, code);
    return out;
}

std::optional<TSnippet> decodeSnippet(const QByteArray &bytes)
{
    if (!bytes.startsWith(snippetSignature()))
        return std::nullopt;
    TSnippet s;
    qsizetype pos = snippetSignature().size();
    // The texts have to be read in the order encodeSnippet writes them. Bytes after the second one
    // are ignored.
    if (!readText(bytes, pos, s.Description) || !readText(bytes, pos, s.Code))
        return std::nullopt;
    return s;
}

// ---------------------------------------------------------------------------

// One change: begun on creation, rolled back unless committed.
class TSnippetDataBase::TTransaction
{
public:
    // The `false` keeps database() from opening a closed connection by itself.
    explicit TTransaction(const QString &connection) : m_db(QSqlDatabase::database(connection, false))
    {
        if (!m_db.transaction())
            throw ESnippetDataBaseError(QStringLiteral("Snippets database: %1").arg(sqlReason(m_db.lastError())));
    }
    ~TTransaction()
    {
        // Reached without m_done when a check or statement throws between construction and commit.
        // If the constructor itself throws, this destructor does not run, and there is no
        // transaction to undo.
        if (!m_done)
            m_db.rollback();
    }
    QSqlQuery run(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery q(m_db);
        if (!q.prepare(sql))
            throw ESnippetDataBaseError(QStringLiteral("Snippets database: %1").arg(sqlReason(q.lastError())));
        // Bound by position, so the list must follow the order of the question marks. Binding also
        // means that a quote in a path needs no escaping.
        for (const QVariant &v : values)
            q.addBindValue(v);
        if (!q.exec())
            throw ESnippetDataBaseError(QStringLiteral("Snippets database: %1").arg(sqlReason(q.lastError())));
        return q;
    }
    void commit()
    {
        if (!m_db.commit())
            throw ESnippetDataBaseError(QStringLiteral("Snippets database: %1").arg(sqlReason(m_db.lastError())));
        // Set only after a successful commit; a failed one throws and leaves the rollback to the
        // destructor.
        m_done = true;
    }

private:
    QSqlDatabase m_db;
    bool m_done = false;
};

TSnippetDataBase::TSnippetDataBase() = default;

TSnippetDataBase::~TSnippetDataBase()
{
    Close();
}

void TSnippetDataBase::Open(const QString &fileName)
{
    // The old database is closed before the new one is tried, so a failed Open leaves none open.
    Close();
    // Shared by all instances, so that each Open gets a connection name of its own: Qt keeps
    // connections by name, and adding one under a used name would replace it.
    static QAtomicInt counter;
    const QString name = QStringLiteral("velmora-snippets-%1").arg(counter.fetchAndAddRelaxed(1));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        if (!db.isValid()) {
            // Qt wants no live handle on a connection when it is removed, so `db` is overwritten
            // with an empty one first. The failure path below does the same.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            throw ESnippetDataBaseError(QStringLiteral("%1: the SQLite driver of Qt is not installed").arg(fileName));
        }
        db.setDatabaseName(fileName);
        // Has to be set before open(). A statement then waits up to 2000 ms for another
        // connection's lock before it fails.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
        QString failure;
        if (!db.open()) {
            failure = sqlReason(db.lastError());
        } else {
            // A file of another kind fails here, before anything is written.
            QSqlQuery q(db);
            // The chain stops at the first failure. Its last query names all three columns because
            // IF NOT EXISTS also accepts an existing `entries` table of another shape. The query
            // object ends with this block, before the connection may be removed.
            if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
                failure = sqlReason(q.lastError());
            else if (!q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS entries ("
                                            "path TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, bytes BLOB)")))
                failure = sqlReason(q.lastError());
            else if (!q.exec(QStringLiteral("SELECT path, kind, bytes FROM entries LIMIT 1")))
                failure = sqlReason(q.lastError());
        }
        if (!failure.isEmpty()) {
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            throw ESnippetDataBaseError(QStringLiteral("%1: %2").arg(fileName, failure));
        }
    }
    m_connection = name;
    m_fileName = fileName;
}

void TSnippetDataBase::Close()
{
    // Makes a repeated Close harmless, which Open and the destructor rely on.
    if (m_connection.isEmpty())
        return;
    {
        // The block ends the handle's life before removeDatabase is called.
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
    m_connection.clear();
    m_fileName.clear();
}

bool TSnippetDataBase::isValidPath(const QString &path)
{
    if (!path.startsWith(QLatin1Char('/')))
        return false;
    // "/A/B" passes; "/", "/A/" and "/A//B" each give an empty name and fail.
    const QStringList names = path.mid(1).split(QLatin1Char('/'));
    for (const QString &n : names)
        if (n.isEmpty())
            return false;
    return true;
}

QString TSnippetDataBase::parentPath(const QString &path)
{
    // "/A/B" gives "/A". "/A" has its only slash at 0 and gives an empty text, which the callers
    // take as the top level.
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QString() : path.left(slash);
}

void TSnippetDataBase::requireValid(const QString &path) const
{
    if (!isValidPath(path))
        throw ESnippetDataBaseError(QStringLiteral("Invalid snippet path \"%1\"").arg(path));
}

void TSnippetDataBase::requireFolderFor(const QString &path) const
{
    const QString parent = parentPath(path);
    // The root has no row of its own, so a top-level path passes unchecked. A parent that is a
    // snippet is refused like a missing one.
    if (!parent.isEmpty() && kindOf(parent) != KindFolder)
        throw ESnippetDataBaseError(QStringLiteral("The folder \"%1\" does not exist").arg(parent));
}

// Returns -1 both for an unknown path and while no database is open.
int TSnippetDataBase::kindOf(const QString &path) const
{
    if (!isOpen())
        return -1;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("SELECT kind FROM entries WHERE path = ?"));
    q.addBindValue(path);
    if (!q.exec())
        throw ESnippetDataBaseError(QStringLiteral("Snippets database: %1").arg(sqlReason(q.lastError())));
    return q.next() ? q.value(0).toInt() : -1;
}

bool TSnippetDataBase::Exists(const QString &path) const
{
    return kindOf(path) >= 0;
}

bool TSnippetDataBase::IsSnippet(const QString &path) const
{
    // While no database is open this is true for any path, whereas Exists and IsFolder are false.
    return !isOpen() || kindOf(path) == KindSnippet;
}

bool TSnippetDataBase::IsFolder(const QString &path) const
{
    return kindOf(path) == KindFolder;
}

QStringList TSnippetDataBase::childNames(const QString &folder, int kind) const
{
    QStringList names;
    if (!isOpen())
        return names;
    const QString prefix = rootless(folder) + QLatin1Char('/');
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    const int n = codePoints(prefix);
    // For "/A" the prefix is "/A/" and n is 3; substr counts from 1, so the name starts at 4.
    // "/A/x" gives "x", while "/A/B/y" gives "B/y", whose slash rules it out as a deeper entry.
    // Comparing with substr and not LIKE keeps % and _ in names ordinary characters.
    q.prepare(QStringLiteral("SELECT substr(path, ?) AS name FROM entries WHERE kind = ?"
                             " AND substr(path, 1, ?) = ? AND instr(substr(path, ?), '/') = 0"
                             " ORDER BY lower(name), name"));
    for (const QVariant &v : QVariantList{n + 1, kind, n, prefix, n + 1})
        q.addBindValue(v);
    if (!q.exec())
        throw ESnippetDataBaseError(QStringLiteral("Snippets database: %1").arg(sqlReason(q.lastError())));
    while (q.next())
        names.append(q.value(0).toString());
    return names;
}

QStringList TSnippetDataBase::FolderNames(const QString &folder) const
{
    return childNames(folder, KindFolder);
}

QStringList TSnippetDataBase::FileNames(const QString &folder) const
{
    return childNames(folder, KindSnippet);
}

void TSnippetDataBase::CreateFolder(const QString &path)
{
    if (!isOpen())
        return;
    requireValid(path);
    TTransaction t(m_connection);
    requireFolderFor(path);
    if (Exists(path))
        throw ESnippetDataBaseError(QStringLiteral("\"%1\" already exists").arg(path));
    t.run(QStringLiteral("INSERT INTO entries (path, kind, bytes) VALUES (?, ?, NULL)"), {path, KindFolder});
    t.commit();
}

QByteArray TSnippetDataBase::OpenStream(const QString &path) const
{
    if (!isOpen())
        return {};
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("SELECT bytes FROM entries WHERE path = ? AND kind = ?"));
    q.addBindValue(path);
    q.addBindValue(KindSnippet);
    if (!q.exec())
        throw ESnippetDataBaseError(QStringLiteral("Snippets database: %1").arg(sqlReason(q.lastError())));
    // A missing path and a folder both end here, so an empty result from an open database means a
    // snippet without bytes.
    if (!q.next())
        throw ESnippetDataBaseError(QStringLiteral("\"%1\" is not a snippet").arg(path));
    return q.value(0).toByteArray();
}

void TSnippetDataBase::OpenStream(const QString &path, const QByteArray &bytes)
{
    if (!isOpen())
        return;
    requireValid(path);
    TTransaction t(m_connection);
    if (parentPath(path).isEmpty())
        throw ESnippetDataBaseError(QStringLiteral("A snippet needs a folder: \"%1\"").arg(path));
    requireFolderFor(path);
    // Needed because the statement below replaces any row with this path: a folder would turn into
    // a snippet with entries still beneath it.
    if (IsFolder(path))
        throw ESnippetDataBaseError(QStringLiteral("\"%1\" is a folder").arg(path));
    // An existing snippet is overwritten. A null array would be stored as SQL NULL, which folders
    // have, so it is exchanged for an empty one.
    t.run(QStringLiteral("INSERT OR REPLACE INTO entries (path, kind, bytes) VALUES (?, ?, ?)"),
          {path, KindSnippet, bytes.isNull() ? QByteArray("") : bytes});
    t.commit();
}

void TSnippetDataBase::Replace(const QString &oldPath, const QString &newPath, const QByteArray &bytes)
{
    if (!isOpen())
        return;
    requireValid(newPath);
    TTransaction t(m_connection);
    if (kindOf(oldPath) != KindSnippet)
        throw ESnippetDataBaseError(QStringLiteral("\"%1\" is not a snippet").arg(oldPath));
    if (parentPath(newPath).isEmpty())
        throw ESnippetDataBaseError(QStringLiteral("A snippet needs a folder: \"%1\"").arg(newPath));
    requireFolderFor(newPath);
    // Keeping the same path is allowed and just rewrites the bytes; another path must be free, or
    // its entry would be overwritten.
    if (newPath != oldPath && Exists(newPath))
        throw ESnippetDataBaseError(QStringLiteral("\"%1\" already exists").arg(newPath));
    // The new entry first: a failure after it rolls the whole change back.
    t.run(QStringLiteral("INSERT OR REPLACE INTO entries (path, kind, bytes) VALUES (?, ?, ?)"),
          {newPath, KindSnippet, bytes.isNull() ? QByteArray("") : bytes});
    // With equal paths this would delete the row just written.
    if (newPath != oldPath)
        t.run(QStringLiteral("DELETE FROM entries WHERE path = ?"), {oldPath});
    t.commit();
}

void TSnippetDataBase::Delete(const QString &path)
{
    // An invalid path is ignored here and does not throw. "/" is invalid too, so the whole tree
    // cannot be deleted in one call.
    if (!isOpen() || !isValidPath(path))
        return;
    TTransaction t(m_connection);
    // The closing slash limits the match to real descendants: deleting "/A" takes "/A/x" but
    // leaves "/AB".
    const QString prefix = path + QLatin1Char('/');
    t.run(QStringLiteral("DELETE FROM entries WHERE path = ? OR substr(path, 1, ?) = ?"),
          {path, codePoints(prefix), prefix});
    t.commit();
}

void TSnippetDataBase::Move(const QString &oldPath, const QString &newPath)
{
    if (!isOpen())
        return;
    requireValid(oldPath);
    requireValid(newPath);
    if (oldPath == newPath)
        return;
    TTransaction t(m_connection);
    const int kind = kindOf(oldPath);
    if (kind < 0)
        throw ESnippetDataBaseError(QStringLiteral("\"%1\" does not exist").arg(oldPath));
    const QString prefix = oldPath + QLatin1Char('/');
    // The folder check below would not stop this: for "/A" to "/A/B" the parent "/A" still exists
    // at that point, but the update would rename it away.
    if (newPath.startsWith(prefix))
        throw ESnippetDataBaseError(QStringLiteral("Cannot move \"%1\" into itself").arg(oldPath));
    if (kind == KindSnippet && parentPath(newPath).isEmpty())
        throw ESnippetDataBaseError(QStringLiteral("A snippet needs a folder: \"%1\"").arg(newPath));
    requireFolderFor(newPath);
    if (Exists(newPath))
        throw ESnippetDataBaseError(QStringLiteral("\"%1\" already exists").arg(newPath));
    // One statement moves the entry and all below it, leaving kind and bytes as they are. For "/A"
    // to "/B/C" the tail starts at 3: "/A" leaves an empty tail and becomes "/B/C", "/A/x" leaves
    // "/x" and becomes "/B/C/x".
    t.run(QStringLiteral("UPDATE entries SET path = ? || substr(path, ?) WHERE path = ? OR substr(path, 1, ?) = ?"),
          {newPath, codePoints(oldPath) + 1, oldPath, codePoints(prefix), prefix});
    t.commit();
}

} // namespace velmora::core
