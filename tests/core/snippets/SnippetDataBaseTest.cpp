// The snippet database on a temporary Snippets.db: its operations, the
// snippet bytes, changes that fail half way, damaged files.

#include "core/snippets/SnippetDataBase.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <functional>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <unistd.h>

using velmora::core::decodeSnippet;
using velmora::core::encodeSnippet;
using velmora::core::ESnippetDataBaseError;
using velmora::core::TSnippet;
using velmora::core::TSnippetDataBase;

namespace {

// Least significant byte first on any machine: le32(12) gives the bytes 0c 00 00 00. The length is
// passed explicitly because the zero bytes would otherwise end the array early.
QByteArray le32(quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    return QByteArray(b, 4);
}

// GoogleTest builds a new fixture object for each test, so each one starts with its own directory
// and a new database file. dbFile() is there for tests that reach the same file through a second
// connection.
class SnippetDataBaseTest : public ::testing::Test
{
protected:
    QString dbFile() const { return m_dir.filePath(QStringLiteral("Snippets.db")); }
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running on a database that was never
        // opened.
        ASSERT_TRUE(m_dir.isValid());
        m_db.Open(dbFile());
    }
    // A snippet database with /A, /A/B, /A/B/S1, /C.
    void fill()
    {
        // Parents come first, because a folder below a missing one is refused.
        m_db.CreateFolder(QStringLiteral("/A"));
        m_db.CreateFolder(QStringLiteral("/A/B"));
        m_db.CreateFolder(QStringLiteral("/C"));
        // OpenStream writes when it is given bytes and reads when it is given the path alone.
        m_db.OpenStream(QStringLiteral("/A/B/S1"), encodeSnippet({QStringLiteral("d"), QStringLiteral("x := 1;")}));
    }
    // Declared before m_db and therefore destroyed after it: the database is gone before the
    // directory that holds its file is removed.
    QTemporaryDir m_dir;
    TSnippetDataBase m_db;
};

} // namespace

TEST(SnippetBytes, LayoutAndLengthChecks)
{
    const QByteArray bytes = encodeSnippet({QStringLiteral("Sends a byte"), QStringLiteral("a;\nb;")});
    // The layout is the signature, then the description and the code, each behind its length in
    // bytes. The code goes in as five characters but is stored as six bytes, since its line feed
    // becomes CR LF. The signature literal is split because E is a hex digit and would be drawn
    // into the \x0d escape.
    const QByteArray expected = QByteArray("\x0d" "EMBED_SNIPPET") + le32(12) + "Sends a byte" + le32(6) + "a;\r\nb;";
    EXPECT_EQ(bytes, expected);
    // Fatal on failure, because the next lines dereference the result.
    ASSERT_TRUE(decodeSnippet(bytes));
    EXPECT_EQ(decodeSnippet(bytes)->Description, QStringLiteral("Sends a byte"));
    EXPECT_EQ(decodeSnippet(bytes)->Code, QStringLiteral("a;\r\nb;"));
    // Latin-1 texts keep their single bytes; any other text is kept whole as
    // UTF-8 behind the byte order mark, and so is a Latin-1 text that begins
    // with the mark's characters.
    const struct {
        // One character outside Latin-1 switches the whole text: the accented e is the single byte
        // e9 in the first case but c3 a9 next to the check mark. The dash and the euro sign have
        // single-byte codes in Windows-1252 but not in Latin-1, so they are marked too. The last
        // text would be ef bb bf 78 as Latin-1, which a reader would take for a marked "x".
        QString text;
        QByteArray stored;
    } texts[] = {
        {QStringLiteral("\u00e9t\u00e9"), QByteArray("\xe9t\xe9")},
        {QStringLiteral("a \u2013 b"), QByteArray("\xef\xbb\xbf" "a \xe2\x80\x93 b")},
        {QStringLiteral("\u20ac 5"), QByteArray("\xef\xbb\xbf\xe2\x82\xac 5")},
        {QStringLiteral("\u2713 \u00e9"), QByteArray("\xef\xbb\xbf\xe2\x9c\x93 \xc3\xa9")},
        {QStringLiteral("\u65e5\u672c"), QByteArray("\xef\xbb\xbf\xe6\x97\xa5\xe6\x9c\xac")},
        {QStringLiteral("\u00ef\u00bb\u00bfx"), QByteArray("\xef\xbb\xbf\xc3\xaf\xc2\xbb\xc2\xbfx")},
    };
    for (const auto &t : texts) {
        const QByteArray stored = encodeSnippet({t.text, t.text});
        // The length counts stored bytes, mark included, and not characters. For the euro text it
        // is 8: three for the mark, three for the sign, one for the blank and one for the digit.
        EXPECT_EQ(stored, QByteArray("\x0d" "EMBED_SNIPPET") + le32(quint32(t.stored.size())) + t.stored +
                              le32(quint32(t.stored.size())) + t.stored)
            << t.text.toStdString();
        const auto back = decodeSnippet(stored);
        ASSERT_TRUE(back) << t.text.toStdString();
        EXPECT_EQ(back->Description, t.text);
        EXPECT_EQ(back->Code, t.text);
    }

    const QByteArray sig("\x0d" "EMBED_SNIPPET");
    // Each length has to be checked against the bytes that remain: 100 is announced with three
    // bytes left, and 5 with four. 0xFFFFFFFF would turn into -1 as a signed 32-bit number, or
    // wrap when added to a 32-bit offset, and so slip past a careless comparison. The second case
    // lacks only the leading 0x0d, which belongs to the signature.
    const struct {
        const char *what;
        QByteArray bytes;
    } bad[] = {
        {"empty", QByteArray()},
        {"no signature", QByteArray("EMBED_SNIPPET") + le32(0) + le32(0)},
        {"signature only", sig},
        {"description length past the end", sig + le32(100) + "abc"},
        {"code length missing", sig + le32(1) + "x"},
        {"code length past the end", sig + le32(1) + "x" + le32(5) + "abcd"},
        {"huge length", sig + le32(0xFFFFFFFFu) + "x"},
    };
    for (const auto &c : bad)
        EXPECT_FALSE(decodeSnippet(c.bytes)) << c.what;
    // Zero lengths are valid: a snippet with empty texts decodes, while the signature alone does
    // not.
    EXPECT_TRUE(decodeSnippet(sig + le32(0) + le32(0)));
}

TEST_F(SnippetDataBaseTest, TreeOperations)
{
    fill();
    EXPECT_TRUE(m_db.Exists(QStringLiteral("/A/B")));
    EXPECT_FALSE(m_db.IsSnippet(QStringLiteral("/A/B")));
    EXPECT_TRUE(m_db.IsSnippet(QStringLiteral("/A/B/S1")));
    // Paths are case-sensitive, so /a is not /A.
    EXPECT_FALSE(m_db.Exists(QStringLiteral("/a")));
    EXPECT_EQ(m_db.FolderNames(QString()), (QStringList{QStringLiteral("A"), QStringLiteral("C")}));
    // An empty path and a single slash both mean the root.
    EXPECT_EQ(m_db.FolderNames(QStringLiteral("/")), m_db.FolderNames(QString()));
    EXPECT_EQ(m_db.FolderNames(QStringLiteral("/A")), QStringList{QStringLiteral("B")});
    // Only direct children are listed; S1 lies one level deeper.
    EXPECT_EQ(m_db.FileNames(QStringLiteral("/A")), QStringList());
    EXPECT_EQ(m_db.FileNames(QStringLiteral("/A/B")), QStringList{QStringLiteral("S1")});
    EXPECT_EQ(decodeSnippet(m_db.OpenStream(QStringLiteral("/A/B/S1")))->Code, QStringLiteral("x := 1;"));

    // Kept in the file: a second connection sees the same tree.
    TSnippetDataBase again;
    // m_db is still open at this point, so its changes have to be in the file when each call
    // returns and not only after Close.
    again.Open(dbFile());
    EXPECT_EQ(again.FileNames(QStringLiteral("/A/B")), QStringList{QStringLiteral("S1")});

    // Moving a folder takes its content; a folder "/AB" beside is untouched.
    m_db.CreateFolder(QStringLiteral("/AB"));
    // The second argument is the full new path and not the folder to move into, so /A/B/S1 becomes
    // /C/B/S1.
    m_db.Move(QStringLiteral("/A/B"), QStringLiteral("/C/B"));
    EXPECT_FALSE(m_db.Exists(QStringLiteral("/A/B")));
    EXPECT_TRUE(m_db.IsSnippet(QStringLiteral("/C/B/S1")));
    EXPECT_TRUE(m_db.Exists(QStringLiteral("/AB")));

    // Deleting a folder takes everything below it, and only that.
    m_db.Delete(QStringLiteral("/C"));
    EXPECT_FALSE(m_db.Exists(QStringLiteral("/C/B/S1")));
    EXPECT_EQ(m_db.FolderNames(QString()), (QStringList{QStringLiteral("A"), QStringLiteral("AB")}));
}

TEST_F(SnippetDataBaseTest, RefusedChangesLeaveTheStoreAsItWas)
{
    fill();
    const QByteArray old = m_db.OpenStream(QStringLiteral("/A/B/S1"));
    // The cases run one after another on the same database without a refill, so the checks after
    // the loop see anything that a refused change left behind.
    const struct {
        const char *what;
        // Wrapped in a function so that the change runs inside EXPECT_THROW and not while the
        // table is being built.
        std::function<void()> change;
    } refused[] = {
        {"empty name", [&] { m_db.CreateFolder(QStringLiteral("/A/")); }},
        {"double slash", [&] { m_db.CreateFolder(QStringLiteral("/A//X")); }},
        {"no leading slash", [&] { m_db.CreateFolder(QStringLiteral("X")); }},
        {"folder exists", [&] { m_db.CreateFolder(QStringLiteral("/A")); }},
        {"folder over a snippet", [&] { m_db.CreateFolder(QStringLiteral("/A/B/S1")); }},
        {"no parent folder", [&] { m_db.CreateFolder(QStringLiteral("/Z/X")); }},
        {"snippet at the root", [&] { m_db.OpenStream(QStringLiteral("/S"), QByteArray("x")); }},
        {"snippet inside a snippet", [&] { m_db.OpenStream(QStringLiteral("/A/B/S1/T"), QByteArray("x")); }},
        {"snippet over a folder", [&] { m_db.OpenStream(QStringLiteral("/A/B"), QByteArray("x")); }},
        {"move onto an existing path", [&] { m_db.Move(QStringLiteral("/A"), QStringLiteral("/C")); }},
        {"move into itself", [&] { m_db.Move(QStringLiteral("/A"), QStringLiteral("/A/B/A")); }},
        {"move of nothing", [&] { m_db.Move(QStringLiteral("/Q"), QStringLiteral("/R")); }},
        {"move a snippet to the root", [&] { m_db.Move(QStringLiteral("/A/B/S1"), QStringLiteral("/S1")); }},
        {"replace onto another snippet",
         [&] {
             // This first call is meant to succeed. S2 stays in the store, and the checks at the
             // end expect it with the bytes "two", which the refused Replace must not have
             // overwritten.
             m_db.OpenStream(QStringLiteral("/A/B/S2"), QByteArray("two"));
             m_db.Replace(QStringLiteral("/A/B/S1"), QStringLiteral("/A/B/S2"), QByteArray("new"));
         }},
        {"replace onto a folder", [&] { m_db.Replace(QStringLiteral("/A/B/S1"), QStringLiteral("/A/B"), QByteArray("n")); }},
        {"replace with an empty name", [&] { m_db.Replace(QStringLiteral("/A/B/S1"), QStringLiteral("/A/B/"), QByteArray("n")); }},
    };
    for (const auto &c : refused)
        EXPECT_THROW(c.change(), ESnippetDataBaseError) << c.what;
    EXPECT_EQ(m_db.OpenStream(QStringLiteral("/A/B/S1")), old);
    EXPECT_EQ(m_db.OpenStream(QStringLiteral("/A/B/S2")), QByteArray("two"));
    EXPECT_EQ(m_db.FolderNames(QString()), (QStringList{QStringLiteral("A"), QStringLiteral("C")}));
    EXPECT_EQ(m_db.FileNames(QStringLiteral("/A/B")), (QStringList{QStringLiteral("S1"), QStringLiteral("S2")}));
}

TEST_F(SnippetDataBaseTest, ReplaceRenamesInOneChange)
{
    fill();
    m_db.Replace(QStringLiteral("/A/B/S1"), QStringLiteral("/A/B/Renamed"), QByteArray("new"));
    EXPECT_FALSE(m_db.Exists(QStringLiteral("/A/B/S1")));
    EXPECT_EQ(m_db.OpenStream(QStringLiteral("/A/B/Renamed")), QByteArray("new"));
    // With the same path twice this is a plain overwrite. It must not be refused as a target that
    // is already taken, and removing the old entry must not take the new bytes with it.
    m_db.Replace(QStringLiteral("/A/B/Renamed"), QStringLiteral("/A/B/Renamed"), QByteArray("again"));
    EXPECT_EQ(m_db.OpenStream(QStringLiteral("/A/B/Renamed")), QByteArray("again"));
}

// A rename whose removal of the old entry fails after the new one was
// written: nothing of the change stays.
TEST_F(SnippetDataBaseTest, WriteFailingHalfWayKeepsTheOldSnippet)
{
    fill();
    const QByteArray old = m_db.OpenStream(QStringLiteral("/A/B/S1"));
    {
        // The second connection needs a name of its own beside the one m_db holds. It changes the
        // same file, so m_db meets the trigger at its next delete.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("saboteur"));
        other.setDatabaseName(dbFile());
        ASSERT_TRUE(other.open());
        QSqlQuery q(other);
        // Inserts pass and deletes fail, which stops Replace after the new entry is written.
        // RAISE(ABORT) undoes only the statement that failed, so the new entry disappears only if
        // both steps share a transaction that is then rolled back.
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON entries "
                                          "BEGIN SELECT RAISE(ABORT, 'disk refused'); END")));
        other.close();
    }
    // Must come after the block above: Qt warns about a connection still in use while a
    // QSqlDatabase or QSqlQuery for it exists.
    QSqlDatabase::removeDatabase(QStringLiteral("saboteur"));
    // Caught by hand and not with EXPECT_THROW, because the message is checked too: the reason
    // given by SQLite has to reach the caller.
    try {
        m_db.Replace(QStringLiteral("/A/B/S1"), QStringLiteral("/A/B/New"), QByteArray("new"));
        ADD_FAILURE() << "the change went through";
    } catch (const ESnippetDataBaseError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("disk refused"))) << e.message().toStdString();
    }
    EXPECT_FALSE(m_db.Exists(QStringLiteral("/A/B/New")));
    EXPECT_EQ(m_db.OpenStream(QStringLiteral("/A/B/S1")), old);
}

// The same with a file the user may not write (file modes do not stop root).
TEST_F(SnippetDataBaseTest, ReadOnlyFileKeepsTheOldSnippet)
{
    fill();
    const QByteArray old = m_db.OpenStream(QStringLiteral("/A/B/S1"));
    // Closed before the mode changes, because a file that is already open for writing stays
    // writable through that handle.
    m_db.Close();
    if (::geteuid() == 0)
        GTEST_SKIP() << "file modes do not apply to root";
    ASSERT_TRUE(QFile::setPermissions(dbFile(), QFile::ReadOwner | QFile::ReadGroup));
    TSnippetDataBase ro;
    // Opening has to succeed without write access, since the old snippet is still read through
    // this connection.
    ro.Open(dbFile());
    EXPECT_THROW(ro.Replace(QStringLiteral("/A/B/S1"), QStringLiteral("/A/B/New"), QByteArray("new")),
                 ESnippetDataBaseError);
    EXPECT_THROW(ro.OpenStream(QStringLiteral("/A/B/S1"), QByteArray("new")), ESnippetDataBaseError);
    EXPECT_EQ(ro.OpenStream(QStringLiteral("/A/B/S1")), old);
    EXPECT_FALSE(ro.Exists(QStringLiteral("/A/B/New")));
    QFile::setPermissions(dbFile(), QFile::ReadOwner | QFile::WriteOwner);
}

// On a disk that is full or mounted read-only (what stops root too): the
// change is refused with an error and the old snippet reads back whole.
TEST(SnippetDataBase, FullOrReadOnlyDiskKeepsTheOldSnippet)
{
    velmora::test::SmallDisk disk("256k");
    VELMORA_NEED_SMALL_DISK(disk);
    const QString name = disk.file(QStringLiteral("Snippets.db"));
    const QByteArray old = encodeSnippet({QStringLiteral("d"), QStringLiteral("x := 1;")});
    // Large enough to need many new pages. A small snippet could fit into free room inside the
    // database file and be stored even on a full disk.
    const QByteArray big = encodeSnippet({QStringLiteral("big"), QString(200 * 1024, QLatin1Char('y'))});
    {
        // The block closes this connection before the disk is spoiled.
        TSnippetDataBase db;
        db.Open(name);
        db.CreateFolder(QStringLiteral("/A"));
        db.OpenStream(QStringLiteral("/A/S1"), old);
    }
    // spoil brings the disk into the bad state and mend ends it, which has to happen before the
    // database is read back and before the next case starts.
    struct Case {
        const char *what;
        std::function<void()> spoil;
        std::function<void()> mend;
    };
    const Case cases[] = {
        {"full disk", [&] { disk.fill(); }, [&] { disk.release(); }},
        {"read-only disk", [&] { ASSERT_TRUE(disk.remountReadOnly()); }, [&] { ASSERT_TRUE(disk.remountWritable()); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.spoil();
        {
            // Closed again at the end of the block, so no connection is open while the disk is
            // mended.
            TSnippetDataBase db;
            try {
                // Only this call can reach the catch below, since EXPECT_THROW handles what the
                // two changes throw.
                db.Open(name);
                EXPECT_THROW(db.Replace(QStringLiteral("/A/S1"), QStringLiteral("/A/New"), big), ESnippetDataBaseError);
                EXPECT_THROW(db.OpenStream(QStringLiteral("/A/S2"), big), ESnippetDataBaseError);
            } catch (const ESnippetDataBaseError &) {
                // Refusing to open a read-only store is an answer too.
            }
        }
        c.mend();
        // A new connection reads what is really on the disk and not pages cached by the one that
        // failed. SQLite also rolls back a journal left by an unfinished change when the file is
        // next read.
        TSnippetDataBase db;
        db.Open(name);
        EXPECT_EQ(db.OpenStream(QStringLiteral("/A/S1")), old);
        EXPECT_FALSE(db.Exists(QStringLiteral("/A/New")));
        EXPECT_FALSE(db.Exists(QStringLiteral("/A/S2")));
    }
}

TEST(SnippetDataBase, DamagedFileIsRefusedAndKept)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("Snippets.db"));
    // 33 bytes repeated 200 times give 6600, well over the 100 bytes of an SQLite header, so the
    // file is refused for its content and not for being short.
    const QByteArray junk = QByteArray("not a database at all, just text\n").repeated(200);
    velmora::test::writeFile(name, junk);
    TSnippetDataBase db;
    // SQLite does not look at the content when a connection is opened, only when a statement first
    // needs it, so Open has to go further than connecting to notice the junk.
    EXPECT_THROW(db.Open(name), ESnippetDataBaseError);
    // A failed Open leaves the object closed, and the same object is used for the second file
    // below.
    EXPECT_FALSE(db.isOpen());
    EXPECT_EQ(velmora::test::readFile(name), junk);

    // A database without our table: its other tables survive.
    const QString other = dir.filePath(QStringLiteral("Other.db"));
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        c.setDatabaseName(other);
        ASSERT_TRUE(c.open());
        QSqlQuery q(c);
        // The table has the expected name but only a column x, so Open cannot be content with
        // finding a table called entries.
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE entries (x INTEGER)")));
        c.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    EXPECT_THROW(db.Open(other), ESnippetDataBaseError);
}

TEST(SnippetDataBase, NothingOpenGivesNothing)
{
    TSnippetDataBase db;
    EXPECT_FALSE(db.Exists(QStringLiteral("/A")));
    // True although Exists says false for the same path, so this answer alone does not show that a
    // snippet is there.
    EXPECT_TRUE(db.IsSnippet(QStringLiteral("/A")));
    EXPECT_TRUE(db.FolderNames(QString()).isEmpty());
    EXPECT_TRUE(db.OpenStream(QStringLiteral("/A/S")).isEmpty());
    // With nothing open, changes do nothing and do not throw. On an open database the same Move of
    // a missing path is an error.
    db.CreateFolder(QStringLiteral("/A"));
    db.Delete(QStringLiteral("/A"));
    db.Move(QStringLiteral("/A"), QStringLiteral("/B"));
    EXPECT_FALSE(db.Exists(QStringLiteral("/A")));
}
