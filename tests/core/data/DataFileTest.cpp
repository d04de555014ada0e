/*
 * Exercises TDataFile, a container of scrambled records, through temporary files and one golden
 * file. As the offsets used here show, a record is an 80-byte header followed by its data: 4 magic
 * bytes, 36 bytes of section, 36 of name and a 4-byte little-endian data size at offset 76. Tests
 * usually write through one object, then check both what it reads back and the raw bytes or size
 * of the file. Several cases damage or replace the bytes behind the object's back, so expected
 * sizes and patch offsets must follow any change to that layout.
 */
#include "core/data/DataFile.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace velmora::core;
using velmora::test::dataPath;
using velmora::test::readFile;
using velmora::test::writeFile;

namespace {

// Googletest builds a new fixture for each test, so each one starts with its own empty folder and
// the shared default name c.dat cannot collide.
class DataFileTest : public ::testing::Test
{
protected:
    QString path(const QString &name = QStringLiteral("c.dat")) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

// Changes the stored header of the record at `offset` so that its plain size
// becomes `size`. Scrambling is a XOR, so XOR-ing the stored bytes with
// (old ^ new) changes the plain value the same way.
void patchSize(QByteArray &file, int offset, qint32 oldSize, qint32 newSize)
{
    // Going from 6 to -1 gives 0xFFFFFFF9: the low stored byte is XORed with F9 and the other
    // three with FF, lowest byte first as the size is stored.
    const quint32 delta = quint32(oldSize) ^ quint32(newSize);
    for (int i = 0; i < 4; ++i)
        file[offset + 76 + i] = char(file[offset + 76 + i] ^ char(delta >> (8 * i)));
}

// The records of the golden container, in file order.
struct GoldenRecord {
    const char *section;
    const char *name;
    QByteArray data;
};

// The lengths are passed explicitly because the data holds zero bytes, at which the one-argument
// QByteArray constructor would stop. The order matters too, since the written file is compared
// with the golden one as a whole.
QList<GoldenRecord> goldenRecords()
{
    return {
        {"LIBRARY_TYPE", "LibA", QByteArray("\x00\x00\x00\x00", 4)},
        {"LIBRARY_TYPE", "LibB", QByteArray("\x02\x00\x00\x00", 4)},
        {"LPC1768", "LibA", QByteArray("\x05\x00\x00\x00", 4)},
        {"Templates", "Unit", QByteArray("unit Unit1;\r\n\x00", 14)},
        {"S", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", QByteArray("36", 2)},
        {"Empty", "Nothing", QByteArray()},
    };
}

} // namespace

// The stored form is fixed: containers shipped with the installation must
// keep reading, and what we write must read elsewhere.
TEST_F(DataFileTest, ReadsAndWritesTheStoredFormatByteForByte)
{
    const QString golden = dataPath(QStringLiteral("containers/golden.dat"));
    TDataFile in(golden);
    EXPECT_EQ(in.ReadInteger(QStringLiteral("LIBRARY_TYPE"), QStringLiteral("LibB"), -7), 2);
    // Section and name are matched without regard to case, here against LPC1768 and LibA.
    EXPECT_EQ(in.ReadInteger(QStringLiteral("lpc1768"), QStringLiteral("liba"), -7), 5);
    // The stored 14 bytes end in a zero that ReadString leaves out of its result. The record "36"
    // below has no such zero and must still read whole.
    EXPECT_EQ(in.ReadString(QStringLiteral("Templates"), QStringLiteral("Unit"), QString()),
              QStringLiteral("unit Unit1;\r\n"));
    // This name has exactly 36 characters, so it fills its header field with no room for a
    // terminator.
    EXPECT_EQ(in.ReadString(QStringLiteral("S"), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"), QString()),
              QStringLiteral("36"));
    QByteArray empty("x");
    // A record without data gives 0 and empties the target; a missing record gives -1 instead, as
    // the stream test below checks.
    EXPECT_EQ(in.ReadStream(QStringLiteral("Empty"), QStringLiteral("Nothing"), empty), 0);
    EXPECT_TRUE(empty.isEmpty());

    TDataFile out(path());
    for (const GoldenRecord &r : goldenRecords())
        out.WriteStream(QString::fromLatin1(r.section), QString::fromLatin1(r.name), r.data);
    const QByteArray written = readFile(path());
    EXPECT_EQ(written, readFile(golden));

    // Header and data are scrambled separately: the first byte of each is plain.
    EXPECT_EQ(uchar(written[0]), 0x12);
    EXPECT_EQ(written[80], '\0');                           // LibA's data starts with 0
    EXPECT_NE(written.mid(4, 12), QByteArray("LIBRARY_TYPE"));
}

TEST_F(DataFileTest, MissingContainerReadsEmptyAndIsCreatedByTheFirstWrite)
{
    TDataFile file(path());
    EXPECT_EQ(file.ReadInteger(QStringLiteral("A"), QStringLiteral("B"), 42), 42);
    EXPECT_EQ(file.ReadString(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_FALSE(file.SectionExists(QStringLiteral("A")));
    // The stale entry shows that ReadSection replaces the list even when there is no file to read.
    QStringList names{QStringLiteral("stale")};
    file.ReadSection(QStringLiteral("A"), names);
    EXPECT_TRUE(names.isEmpty());
    // Deleting from a missing container must neither fail nor create the file.
    file.DeleteEntry(QStringLiteral("A"), QStringLiteral("B"));
    EXPECT_FALSE(QFileInfo::exists(path()));

    file.WriteInteger(QStringLiteral("A"), QStringLiteral("B"), -5);
    // One 80-byte header plus the 4 bytes of the integer.
    EXPECT_EQ(QFileInfo(path()).size(), 84);
    EXPECT_EQ(TDataFile(path()).ReadInteger(QStringLiteral("a"), QStringLiteral("b"), 0), -5);
}

TEST_F(DataFileTest, RewritingARecordLeavesOneCopyAtTheEnd)
{
    TDataFile file(path());
    file.WriteString(QStringLiteral("Sec"), QStringLiteral("One"), QStringLiteral("first"));
    file.WriteString(QStringLiteral("Sec"), QStringLiteral("Two"), QStringLiteral("second"));
    // An empty string is still stored as its terminator, one byte of data, which the size check
    // below counts.
    file.WriteString(QStringLiteral("Other"), QStringLiteral("X"), QString());
    // Differs from the first record only in case, so it replaces that record: the old one goes and
    // the new one is appended with its own spelling.
    file.WriteString(QStringLiteral("SEC"), QStringLiteral("ONE"), QStringLiteral("again"));

    QStringList names;
    file.ReadSection(QStringLiteral("sec"), names);
    EXPECT_EQ(names, (QStringList{QStringLiteral("Two"), QStringLiteral("ONE")}));
    EXPECT_EQ(file.ReadString(QStringLiteral("Sec"), QStringLiteral("one"), QString()), QStringLiteral("again"));
    // Three records: headers plus "second\0", "\0" and "again\0".
    EXPECT_EQ(QFileInfo(path()).size(), 3 * 80 + 7 + 1 + 6);
}

TEST_F(DataFileTest, TestNameStandsForAnyRecordOfTheSection)
{
    TDataFile file(path());
    file.WriteString(QStringLiteral("Lib"), QStringLiteral("b"), QStringLiteral("B"));
    file.WriteString(QStringLiteral("Lib"), QStringLiteral("a"), QStringLiteral("A"));
    EXPECT_TRUE(file.SectionExists(QStringLiteral("LIB")));
    // Only the whole section name matches; a leading part of it does not.
    EXPECT_FALSE(file.SectionExists(QStringLiteral("Li")));
    EXPECT_TRUE(file.ValueExists(QStringLiteral("lib"), QStringLiteral("$test")));
    // Unlike ordinary names, the special name is matched by exact case; in capitals it is just a
    // name that no record has.
    EXPECT_FALSE(file.ValueExists(QStringLiteral("lib"), QStringLiteral("$TEST")));
    // The first record in file order answers, not the first by name: "b" was written before "a".
    EXPECT_EQ(file.ReadString(QStringLiteral("Lib"), QStringLiteral("$test"), QString()), QStringLiteral("B"));
}

TEST_F(DataFileTest, IntegerAndSectionValueReads)
{
    TDataFile file(path());
    file.WriteBuffer(QStringLiteral("S"), QStringLiteral("short"), 2, "\x01\x02");
    file.WriteString(QStringLiteral("S"), QStringLiteral("text"), QStringLiteral("ABCD"));
    file.WriteInteger(QStringLiteral("S"), QStringLiteral("int"), 1234);
    file.WriteString(QStringLiteral("T"), QStringLiteral("other"), QStringLiteral("x"));

    // Two bytes are too few for an integer, so the default comes back rather than a partly filled
    // value.
    EXPECT_EQ(file.ReadInteger(QStringLiteral("S"), QStringLiteral("short"), 99), 99);
    // Longer data is accepted and its first four bytes are taken, lowest first: 41 42 43 44 become
    // 0x44434241, or 1145258561 in the list below.
    EXPECT_EQ(file.ReadInteger(QStringLiteral("S"), QStringLiteral("text"), 0), 0x44434241);
    // 1234 is 0x04D2, stored as D2 04 00 00. Read as text it ends at the first zero, which leaves
    // two characters.
    EXPECT_EQ(file.ReadString(QStringLiteral("S"), QStringLiteral("int"), QString()), QStringLiteral("\u00d2\u0004"));

    QStringList values{QStringLiteral("kept")};
    // ReadSectionValues appends to the list, unlike ReadSection, which clears it. Mode 0 gives the
    // values as integers, with -1 for data too short to be one; mode 1 below gives them as text.
    file.ReadSectionValues(QStringLiteral("s"), values, 0);
    EXPECT_EQ(values, (QStringList{QStringLiteral("kept"), QStringLiteral("short=-1"),
                                   QStringLiteral("text=1145258561"), QStringLiteral("int=1234")}));
    values.clear();
    file.ReadSectionValues(QStringLiteral("S"), values, 1);
    EXPECT_EQ(values, (QStringList{QStringLiteral("short=\x01\x02"), QStringLiteral("text=ABCD"),
                                   QStringLiteral("int=\u00d2\x04")}));
}

TEST_F(DataFileTest, StreamsAreReplacedAndRewound)
{
    TDataFile file(path());
    QBuffer source;
    source.setData("payload");
    source.open(QIODevice::ReadOnly);
    // WriteStream must store the source from its beginning whatever its position; starting at 3
    // would store only "load", 4 bytes instead of 7.
    source.seek(3);
    EXPECT_EQ(file.WriteStream(QStringLiteral("S"), QStringLiteral("N"), source), 7);

    QBuffer target;
    // The old content is longer than the payload, so a target that was overwritten but not cut
    // would keep a tail of it.
    target.setData("a much longer old content");
    target.open(QIODevice::ReadWrite);
    target.seek(5);
    EXPECT_EQ(file.ReadStream(QStringLiteral("S"), QStringLiteral("N"), target), 7);
    EXPECT_EQ(target.data(), QByteArray("payload"));
    EXPECT_EQ(target.pos(), 0);

    // The same rule is checked on a real file, where shortening goes through the file system
    // instead of a byte array.
    QFile out(m_dir.filePath(QStringLiteral("out.bin")));
    ASSERT_TRUE(out.open(QIODevice::ReadWrite));
    out.write("0123456789abcdef");
    EXPECT_EQ(file.ReadStream(QStringLiteral("S"), QStringLiteral("N"), out), 7);
    EXPECT_EQ(out.pos(), 0);
    EXPECT_EQ(out.readAll(), QByteArray("payload"));

    // A record that is not found leaves the target as it was.
    EXPECT_EQ(file.ReadStream(QStringLiteral("S"), QStringLiteral("missing"), target), -1);
    EXPECT_EQ(target.data(), QByteArray("payload"));
}

TEST_F(DataFileTest, DeleteMovesTheFollowingRecordsDown)
{
    TDataFile file(path());
    file.WriteString(QStringLiteral("S"), QStringLiteral("a"), QStringLiteral("1"));
    file.WriteString(QStringLiteral("S"), QStringLiteral("b"), QStringLiteral("22"));
    file.WriteString(QStringLiteral("S"), QStringLiteral("c"), QStringLiteral("333"));
    const QByteArray before = readFile(path());

    file.DeleteEntry(QStringLiteral("s"), QStringLiteral("B"));
    const QByteArray after = readFile(path());
    // The records take 82, 83 and 84 bytes (80 plus the text and its terminator), so "b" lies at
    // 82 to 164 and the third record must move down from 165 unchanged.
    EXPECT_EQ(after, before.left(82) + before.mid(82 + 83));
    QStringList names;
    file.ReadSection(QStringLiteral("S"), names);
    EXPECT_EQ(names, (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
    EXPECT_EQ(file.ReadString(QStringLiteral("S"), QStringLiteral("c"), QString()), QStringLiteral("333"));

    file.DeleteEntry(QStringLiteral("S"), QStringLiteral("nothing"));
    EXPECT_EQ(readFile(path()), after);
}

// One object sees what other writers did to the file since its last look-up.
TEST_F(DataFileTest, LookUpsFollowChangesMadeElsewhere)
{
    TDataFile reader(path());
    TDataFile writer(path());
    writer.WriteString(QStringLiteral("S"), QStringLiteral("N"), QStringLiteral("one"));
    EXPECT_EQ(reader.ReadString(QStringLiteral("S"), QStringLiteral("N"), QString()), QStringLiteral("one"));
    // The new text is as long as the old one, so the file stays at 84 bytes and its size alone
    // does not tell the reader that something changed.
    writer.WriteString(QStringLiteral("S"), QStringLiteral("N"), QStringLiteral("two"));
    EXPECT_EQ(reader.ReadString(QStringLiteral("S"), QStringLiteral("N"), QString()), QStringLiteral("two"));

    // Rewritten in place by another program: same inode, same size.
    QByteArray bytes = readFile(path());
    TDataFile other(path(QStringLiteral("other.dat")));
    // The record has another name but the same length, 80 + 4 bytes, so that the swap below keeps
    // the file size.
    other.WriteString(QStringLiteral("S"), QStringLiteral("M"), QStringLiteral("six"));
    const QByteArray replacement = readFile(path(QStringLiteral("other.dat")));
    ASSERT_EQ(replacement.size(), bytes.size());
    {
        QFile f(path());
        // ReadWrite without Truncate overwrites the bytes where they are; replacing the file by a
        // rename would give it another inode and miss the case.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.write(replacement);
    }
    EXPECT_EQ(reader.ReadString(QStringLiteral("S"), QStringLiteral("N"), QStringLiteral("gone")), QStringLiteral("gone"));
    EXPECT_EQ(reader.ReadString(QStringLiteral("S"), QStringLiteral("M"), QString()), QStringLiteral("six"));

    // An old, unchanged container is looked up without reading it again; a
    // changed size is still seen.
    QFile f(path());
    // QFile can set a file's time only while the file is open.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
    f.close();
    EXPECT_TRUE(reader.ValueExists(QStringLiteral("S"), QStringLiteral("M")));
    writer.WriteString(QStringLiteral("S"), QStringLiteral("Extra"), QStringLiteral("x"));
    EXPECT_TRUE(reader.ValueExists(QStringLiteral("S"), QStringLiteral("Extra")));
}

TEST_F(DataFileTest, NamesUpToTheHeaderWidth)
{
    TDataFile file(path());
    // 36 characters is the longest name the header holds; the 37-character names below must be
    // refused for section and name alike, before the file is touched.
    const QString name36(36, QLatin1Char('n'));
    file.WriteInteger(name36, name36, 7);
    EXPECT_EQ(file.ReadInteger(name36, name36, 0), 7);
    QStringList names;
    file.ReadSection(name36, names);
    EXPECT_EQ(names, QStringList{name36});

    const QByteArray before = readFile(path());
    EXPECT_THROW(file.WriteInteger(QStringLiteral("S"), QString(37, QLatin1Char('n')), 1), EInvalidOperation);
    EXPECT_THROW(file.WriteInteger(QString(37, QLatin1Char('s')), QStringLiteral("N"), 1), EInvalidOperation);
    EXPECT_EQ(readFile(path()), before);
}

// Damaged containers: every read stops at once with "Invalid file format."
// and no write changes them.
TEST_F(DataFileTest, DamagedContainersRaiseInvalidFileFormat)
{
    TDataFile good(path(QStringLiteral("good.dat")));
    good.WriteString(QStringLiteral("S"), QStringLiteral("first"), QStringLiteral("12345"));  // 6 data bytes
    good.WriteString(QStringLiteral("S"), QStringLiteral("second"), QStringLiteral("x"));
    const QByteArray original = readFile(path(QStringLiteral("good.dat")));

    struct Case {
        const char *what;
        QByteArray bytes;
    };
    QList<Case> cases;
    QByteArray badMagic = original;
    // The first byte of a header is not scrambled but this one is, so the magic has to be checked
    // in full after unscrambling.
    badMagic[1] = char(badMagic[1] ^ 0x01);
    cases.append({"bad magic", badMagic});
    QByteArray badSecondMagic = original;
    // The second record starts at 86: the 80-byte header of the first plus its 6 data bytes.
    badSecondMagic[86 + 2] = char(badSecondMagic[86 + 2] ^ 0x40);
    cases.append({"bad magic of a later record", badSecondMagic});
    QByteArray negative = original;
    patchSize(negative, 0, 6, -1);
    cases.append({"negative size", negative});
    QByteArray hugeNegative = original;
    patchSize(hugeNegative, 0, 6, qint32(0x80000000));
    cases.append({"most negative size", hugeNegative});
    QByteArray pastEnd = original;
    // The last record really has 2 bytes, "x" and its terminator, so a size of 3 reaches one byte
    // past the end of the file.
    patchSize(pastEnd, 86, 2, 3);
    cases.append({"size one past the end", pastEnd});
    QByteArray truncated = original.left(original.size() - 1);
    cases.append({"truncated last record", truncated});
    QByteArray huge = original;
    // Adding the 80-byte header to 0x7fffffff does not fit a signed 32-bit integer, so this also
    // covers the arithmetic of the bounds check.
    patchSize(huge, 0, 6, 0x7fffffff);
    cases.append({"size far past the end", huge});

    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString p = path(QStringLiteral("bad.dat"));
        writeFile(p, c.bytes);
        TDataFile file(p);
        // Both the type and the exact text are checked. An exception of another type leaves the
        // lambda and fails the test.
        auto expectInvalid = [](const std::function<void()> &f) {
            try {
                f();
                ADD_FAILURE() << "no error";
            } catch (const EInvalidOperation &e) {
                EXPECT_EQ(e.message(), QStringLiteral("Invalid file format."));
            }
        };
        expectInvalid([&] { file.ReadString(QStringLiteral("S"), QStringLiteral("second"), QString()); });
        // No record matches, so the scan cannot end early at a hit and has to reach the damaged
        // record wherever it is.
        expectInvalid([&] { file.SectionExists(QStringLiteral("none")); });
        QStringList list;
        expectInvalid([&] { file.ReadSection(QStringLiteral("S"), list); });
        expectInvalid([&] { file.ReadSectionValues(QStringLiteral("S"), list, 1); });
        // Writing a name that is not there yet has nothing to delete, but must still check the
        // existing records before it appends.
        expectInvalid([&] { file.WriteString(QStringLiteral("S"), QStringLiteral("new"), QStringLiteral("v")); });
        expectInvalid([&] { file.DeleteEntry(QStringLiteral("S"), QStringLiteral("second")); });
        EXPECT_EQ(readFile(p), c.bytes);
    }
}

TEST_F(DataFileTest, CutHeaderAtTheEndEndsTheScanButIsNotWrittenBehind)
{
    QByteArray bytes;
    {
        TDataFile file(path());
        file.WriteString(QStringLiteral("S"), QStringLiteral("a"), QStringLiteral("1"));
        file.WriteString(QStringLiteral("S"), QStringLiteral("b"), QStringLiteral("2"));
        bytes = readFile(path());
    }
    // The first record takes 82 bytes; of the second, only 40 of its 80 header bytes remain.
    writeFile(path(), bytes.left(82 + 40));
    TDataFile file(path());
    EXPECT_EQ(file.ReadString(QStringLiteral("S"), QStringLiteral("a"), QString()), QStringLiteral("1"));
    EXPECT_EQ(file.ReadString(QStringLiteral("S"), QStringLiteral("b"), QStringLiteral("none")), QStringLiteral("none"));
    // A record appended here would have its first bytes taken for the rest of the cut header, so
    // the write has to be refused even though reads simply stop there.
    EXPECT_THROW(file.WriteString(QStringLiteral("S"), QStringLiteral("c"), QStringLiteral("3")), EInvalidOperation);
    EXPECT_EQ(readFile(path()).size(), 82 + 40);
}

TEST_F(DataFileTest, FileErrors)
{
    EXPECT_THROW(TDataFile(m_dir.path()), EFileError);  // a folder, not a file
    // A path in a folder that does not exist counts as a missing container: constructing and
    // reading work, and only the write, which would have to create the file, fails.
    TDataFile nowhere(m_dir.filePath(QStringLiteral("no/such/folder/c.dat")));
    EXPECT_EQ(nowhere.ReadInteger(QStringLiteral("S"), QStringLiteral("N"), 3), 3);
    EXPECT_THROW(nowhere.WriteInteger(QStringLiteral("S"), QStringLiteral("N"), 1), EFileError);
}

namespace {
// A container stored without scrambling.
class PlainDataFile : public TDataFile
{
public:
    using TDataFile::TDataFile;
    // One method serves both directions, since a second XOR with the same bytes restores the
    // first; leaving it empty therefore turns off scrambling for reading and writing together.
    void DecodeBuffer(char *, qint64) override {}
};
} // namespace

TEST_F(DataFileTest, ScramblingIsOverridable)
{
    PlainDataFile plain(path());
    plain.WriteString(QStringLiteral("Sec"), QStringLiteral("Name"), QStringLiteral("visible"));
    const QByteArray bytes = readFile(path());
    EXPECT_EQ(bytes.mid(4, 3), QByteArray("Sec"));
    // The length 8 takes in the terminator that WriteString stores after the seven letters.
    EXPECT_EQ(bytes.mid(80), QByteArray("visible", 8));
    EXPECT_EQ(plain.ReadString(QStringLiteral("Sec"), QStringLiteral("Name"), QString()), QStringLiteral("visible"));
    // The base class unscrambles the plain header into a magic that does not match and so rejects
    // the file.
    EXPECT_THROW(TDataFile(path()).SectionExists(QStringLiteral("Sec")), EInvalidOperation);
}

TEST_F(DataFileTest, LargeBuffersScrambleLikeTheByteByByteRule)
{
    // Byte i from 1 on is XORed with key byte (i - 1) mod 29; a zero buffer
    // gives the key away, which then checks every size against that rule.
    TDataFile file(path());
    // One byte longer than the key because byte 0 is left alone; once that byte is removed, key[0]
    // is what was applied to byte 1.
    QByteArray key(TDataFile::KeyLength + 1, '\0');
    file.DecodeBuffer(key.data(), key.size());
    key.remove(0, 1);
    // The sizes lie around the places where the key starts over: 30 is the plain byte plus one
    // full round, 29 * 64 + 1 the plain byte plus 64 rounds, with neighbours one byte to either
    // side.
    for (const qint64 size : {qint64(0), qint64(1), qint64(2), qint64(29), qint64(30), qint64(29 * 64),
                              qint64(29 * 64 + 1), qint64(29 * 64 + 2), qint64(29 * 64 * 3 + 17), qint64(100000)}) {
        QByteArray data(size, '\0');
        // 131 is odd, so the pattern runs through all 256 byte values before it repeats and does
        // not line up with the key.
        for (qint64 i = 0; i < size; ++i)
            data[i] = char((i * 131 + 7) & 0xFF);
        QByteArray expected = data;
        for (qint64 i = 1; i < size; ++i)
            expected[i] = char(expected[i] ^ key[(i - 1) % TDataFile::KeyLength]);
        file.DecodeBuffer(data.data(), size);
        EXPECT_EQ(data, expected) << "size " << size;
    }
}
