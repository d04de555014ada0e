/*
 * Checks free functions that inflate zlib data to text and that work on strings, numbers, paths
 * and files. The compression tests build their streams with zlibStream, and many pass them through
 * inflateText, which reads from memory. Tests that need files make them in a QTemporaryDir of
 * their own. The IsFileInUse test also needs a RecordingPrompter, whose answer must be queued
 * before the call that asks the question.
 */
#include "core/base/Prompter.h"
#include "core/data/TovalekUtils.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/file.h>

using namespace velmora::core;
using velmora::test::writeFile;

namespace {

QByteArray zlibStream(const QByteArray &data)
{
    return qCompress(data, 9).mid(4); // qCompress puts a length before the zlib stream
}

// Reads from the start of an in-memory buffer; exceptions pass through to the calling test.
QString inflateText(const QByteArray &stream)
{
    QBuffer b;
    b.setData(stream);
    b.open(QIODevice::ReadOnly);
    return DecompressStreamToText(b);
}

} // namespace

TEST(CompressedText, EveryLineEndsWithCrLf)
{
    // CR LF counts as one line end, but LF followed by CR LF counts as two, so "a\n\r\nb" gets an
    // empty line in the middle. An unended last line is closed, and one that is already ended gets
    // nothing more. Byte E9 must become U+00E9; taken as UTF-8 it would be invalid on its own.
    const struct {
        QByteArray in;
        QString out;
    } cases[] = {
        {"", ""},
        {"one", "one\r\n"},
        {"a\nb", "a\r\nb\r\n"},
        {"a\rb\r", "a\r\nb\r\n"},
        {"a\r\nb\r\n", "a\r\nb\r\n"},
        {"a\n\r\nb", "a\r\n\r\nb\r\n"},
        {"a\n\n", "a\r\n\r\n"},
        {"caf\xe9", QStringLiteral("caf\u00e9\r\n")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        EXPECT_EQ(inflateText(zlibStream(c.in)), c.out);
    }
    // An empty input is an empty text, not an error.
    EXPECT_EQ(inflateText(QByteArray()), QString());
}

TEST(CompressedText, ReadsFilesAndStreamsFromTheirPosition)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("t.def"));
    writeFile(file, zlibStream("line 1\nline 2"));
    EXPECT_EQ(DecompressFileToText(file), QStringLiteral("line 1\r\nline 2\r\n"));
    // A file that cannot be opened raises a file error, not a decompression error.
    EXPECT_THROW(DecompressFileToText(dir.filePath(QStringLiteral("missing.def"))), EFileError);

    // A stream is read from where it stands; the target is left at its start.
    const QByteArray big(5000, 'x');
    QBuffer source;
    source.setData("HEADER" + zlibStream("a\nb" + big) + "trailing");
    source.open(QIODevice::ReadOnly);
    // Skips the six bytes of "HEADER". The bytes after the stream do no harm, because a zlib
    // stream marks its own end.
    source.seek(6);
    QBuffer target;
    target.open(QIODevice::ReadWrite);
    DecompressStream(source, target);
    // Inflating leaves the write position at the end, so the target has to be rewound before a
    // caller can read it straight away.
    EXPECT_EQ(target.pos(), 0);
    EXPECT_EQ(target.data(), "a\nb" + big);
}

TEST(CompressedText, BadStreamsRaiseClearErrors)
{
    const QByteArray good = zlibStream(QByteArray(4000, 'q') + "tail");
    QByteArray damaged = good;
    damaged[good.size() / 2] = char(damaged[good.size() / 2] ^ 0x55);
    QByteArray badChecksum = good;
    // The last four bytes of a zlib stream are its checksum. With one bit changed there, the data
    // inflates fully and fails at the final comparison.
    badChecksum[badChecksum.size() - 1] = char(badChecksum[badChecksum.size() - 1] ^ 1);

    // Cutting six bytes removes the checksum and the last two bytes of compressed data. Two bytes
    // are just the zlib header. Both cases run out of input, which is reported as incomplete and
    // not as damaged.
    const struct {
        const char *what;
        QByteArray stream;
        const char *message;
    } cases[] = {
        {"not zlib", "plain text", "The compressed data is damaged (incorrect header check)."},
        {"cut short", good.left(good.size() - 6), "The compressed data is incomplete."},
        {"only a header", good.left(2), "The compressed data is incomplete."},
        {"damaged checksum", badChecksum, "The compressed data is damaged (incorrect data check)."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            inflateText(c.stream);
            ADD_FAILURE() << "no error";
        } catch (const EDecompressionError &e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(c.message));
        }
    }
    // Kept out of the table because the message depends on what the changed byte happens to mean
    // inside the compressed data; the exception type is all that is checked.
    EXPECT_THROW(inflateText(damaged), EDecompressionError);
}

TEST(CompressedText, InflatedSizeIsCapped)
{
    // One byte above the limit. Zeros compress so well that a short input can ask for a huge
    // output, so the limit has to apply to the inflated size.
    const QByteArray bomb = zlibStream(QByteArray(int(MaxInflatedSize) + 1, '\0'));
    // Keeps the test meaningful: the input must be small for the result to show that output is
    // what counts.
    ASSERT_LT(bomb.size(), 200000);
    EXPECT_THROW(DecompressBytes(bomb), EDecompressionError);
    EXPECT_EQ(DecompressBytes(zlibStream(QByteArray(1000, 'z'))).size(), 1000);
}

TEST(Strings, SplittingAndSearching)
{
    EXPECT_EQ(RemoveSpaces(QStringLiteral(" a b  c ")), QStringLiteral("abc"));
    EXPECT_EQ(TextAfter(QStringLiteral("="), QStringLiteral("key=a=b")), QStringLiteral("a=b"));
    // Nothing after the separator and no separator at all give the same empty result, so a caller
    // cannot tell them apart.
    EXPECT_EQ(TextAfter(QStringLiteral("="), QStringLiteral("key=")), QString());
    EXPECT_EQ(TextAfter(QStringLiteral("="), QStringLiteral("key")), QString());
    EXPECT_EQ(TextBefore(QStringLiteral("::"), QStringLiteral("a::b::c")), QStringLiteral("a"));
    EXPECT_EQ(TextBefore(QStringLiteral("="), QStringLiteral("=value")), QString());
    EXPECT_EQ(TextBefore(QStringLiteral("="), QStringLiteral("value")), QString());
    // Matches do not overlap: they are found at offsets 0 and 2 and one letter is left over.
    // Overlapping matches would give 4.
    EXPECT_EQ(CountOccurrences(QStringLiteral("aa"), QStringLiteral("aaaaa")), 2);
    EXPECT_EQ(CountOccurrences(QString(), QStringLiteral("abc")), 0);
    // Fields count from 0. An index past the end gives an empty string, just as an empty field
    // does.
    EXPECT_EQ(GetField(QStringLiteral(","), QStringLiteral("a,b,c"), 2), QStringLiteral("c"));
    EXPECT_EQ(GetField(QStringLiteral(","), QStringLiteral("a,b,c"), 3), QString());
    EXPECT_EQ(GetField(QStringLiteral(","), QStringLiteral("a,,c"), 1), QString());
    EXPECT_EQ(GetField(QStringLiteral(", "), QStringLiteral("x, y"), 1), QStringLiteral("y"));
    // Positions count from 1 and 0 means not found. In "abcabc" the letter b stands at 2 and 5, so
    // a start at 3 gives 5 and a start at 6 gives 0. A start of 0 finds nothing, even though b is
    // there.
    EXPECT_EQ(PosFrom(QStringLiteral("b"), QStringLiteral("abcabc"), 1), 2);
    EXPECT_EQ(PosFrom(QStringLiteral("b"), QStringLiteral("abcabc"), 3), 5);
    EXPECT_EQ(PosFrom(QStringLiteral("b"), QStringLiteral("abcabc"), 6), 0);
    EXPECT_EQ(PosFrom(QStringLiteral("b"), QStringLiteral("abc"), 0), 0);
    EXPECT_EQ(PosFrom(QString(), QStringLiteral("abc"), 1), 0);
    // An empty string passes, so a caller that needs a number has to check for emptiness itself.
    EXPECT_TRUE(IsDigits(QString()));
    EXPECT_TRUE(IsDigits(QStringLiteral("0123456789")));
    EXPECT_FALSE(IsDigits(QStringLiteral("12a")));
    EXPECT_FALSE(IsDigits(QStringLiteral("-1")));

    QStringList list{QStringLiteral("beta"), QStringLiteral("Alpha"), QStringLiteral("BETA"),
                     QStringLiteral("alpha"), QStringLiteral("gamma")};
    // Sorting and comparing ignore case, and of equal entries the one that came first in the list
    // stays: "Alpha" wins over "alpha" and "beta" over "BETA".
    SortUnique(list);
    EXPECT_EQ(list, (QStringList{QStringLiteral("Alpha"), QStringLiteral("beta"), QStringLiteral("gamma")}));
}

TEST(Numbers, Conversions)
{
    EXPECT_EQ(HexToInt(QStringLiteral("1f")), 31u);
    EXPECT_EQ(HexToInt(QStringLiteral("FFFFFFFF")), 0xFFFFFFFFu);
    EXPECT_EQ(HexToInt(QStringLiteral("0000abCD")), 0xABCDu);
    // Nine digits are too many for 32 bits. Prefixes, spaces and letters beyond F are refused, not
    // skipped.
    for (const char *bad : {"123456789", "1g", "$10", " 1", "0x1"}) {
        SCOPED_TRACE(bad);
        try {
            HexToInt(QString::fromLatin1(bad));
            ADD_FAILURE() << "no error";
        } catch (const EConvertError &e) {
            EXPECT_TRUE(e.message().isEmpty());
        }
    }
    // The second argument is the exact width: 5 is padded to four digits, and 0xFF is cut to its
    // low four bits.
    EXPECT_EQ(IntToBin(5, 4), QStringLiteral("0101"));
    EXPECT_EQ(IntToBin(0xFF, 4), QStringLiteral("1111"));
    EXPECT_EQ(IntToBin(0x80000000u, 32), QStringLiteral("1") + QString(31, QLatin1Char('0')));
    EXPECT_EQ(BinToInt(QStringLiteral("0000"), 4), 0u);
    EXPECT_EQ(BinToInt(QStringLiteral("00101"), 8), 5u);
    // A digit outside the base is an error, as in HexToInt.
    for (const char *bad : {"10a1", "1x1", "2", "1 0", "-1"}) {
        SCOPED_TRACE(bad);
        try {
            BinToInt(QString::fromLatin1(bad), 8);
            ADD_FAILURE() << "no error";
        } catch (const EConvertError &e) {
            EXPECT_TRUE(e.message().isEmpty());
        }
    }
    EXPECT_EQ(BinToInt(QString(32, QLatin1Char('1')), 32), 0xFFFFFFFFu);
    // The length is checked, not the value: five zeros are too long for four bits, while "00101"
    // above is fine for eight.
    EXPECT_THROW(BinToInt(QStringLiteral("00000"), 4), EConvertError);

    // Groups of three are counted from the right, and a full first group gets no space before it:
    // "123456" becomes "123 456".
    const struct {
        const char *in, *out;
    } groups[] = {{"", ""}, {"1", "1"}, {"123", "123"}, {"1000", "1 000"}, {"1234567", "1 234 567"}, {"123456", "123 456"}};
    for (const auto &g : groups)
        EXPECT_EQ(GroupDigits(QString::fromLatin1(g.in)), QString::fromLatin1(g.out)) << g.in;
}

TEST(Paths, CombineAndShellPath)
{
    // Backslashes count as separators in both arguments. From /home/u/proj/src the ".." leads to
    // /home/u/proj, then lib is added and "." is dropped.
    EXPECT_EQ(CombinePath(QStringLiteral("..\\lib\\.\\a.tps"), QStringLiteral("/home/u/proj\\src")),
              QStringLiteral("/home/u/proj/lib/a.tps"));
    EXPECT_EQ(CombinePath(QStringLiteral("a.tps"), QStringLiteral("/p/")), QStringLiteral("/p/a.tps"));
    // An absolute path ignores the base folder but is still tidied.
    EXPECT_EQ(CombinePath(QStringLiteral("/abs/x/../y"), QStringLiteral("/p")), QStringLiteral("/abs/y"));
    // Never above the root.
    EXPECT_EQ(CombinePath(QStringLiteral("../../../../x"), QStringLiteral("/a")), QStringLiteral("/x"));
    EXPECT_EQ(CombinePath(QStringLiteral("/../y/.."), QStringLiteral("/p")), QStringLiteral("/"));
    EXPECT_EQ(CombinePath(QStringLiteral(".."), QStringLiteral("/")), QStringLiteral("/"));
    // With a relative base the result stays relative: ".." cancels "a" and leaves "b".
    EXPECT_EQ(CombinePath(QStringLiteral("../b"), QStringLiteral("a")), QStringLiteral("b"));

    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("f.txt")), "x");
    // Built from the current folder of the process, which GetShellPath has to resolve against as
    // well.
    const QString relative = QDir::current().relativeFilePath(dir.filePath(QStringLiteral("f.txt")));
    EXPECT_EQ(GetShellPath(relative), QDir::cleanPath(dir.filePath(QStringLiteral("f.txt"))));
    // A path that does not exist comes back unchanged.
    EXPECT_EQ(GetShellPath(QStringLiteral("no such thing")), QStringLiteral("no such thing"));
}

TEST(Files, FindFilesByMaskAndExtension)
{
    QTemporaryDir dir;
    for (const char *f : {"a.ppu", "b.PPU", "c.o", "noext", "sub/d.ppu", "sub/deeper/e.ppu", "other/f.ppu"})
        writeFile(dir.filePath(QString::fromLatin1(f)), "x");

    QStringList list;
    // The extension filter ignores case, so b.PPU is found. Names are listed without folder and
    // extension.
    FindFiles(dir.path(), list, false, QStringLiteral("*.*"), QStringLiteral(".ppu"));
    EXPECT_EQ(list, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));

    list.clear();
    // Without an extension filter folders are listed too, and "*.*" also matches names that have
    // no dot.
    FindFiles(dir.path() + QStringLiteral("/"), list, false, QStringLiteral("*.*"), QString());
    EXPECT_EQ(list, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                 QStringLiteral("noext"), QStringLiteral("other"), QStringLiteral("sub")}));

    list = QStringList{QStringLiteral("kept")};
    // New names go after those already in the list. Files of the folder itself come first, then
    // the sub-folders in name order: other gives f, sub gives d, and sub/deeper gives e.
    FindFiles(dir.path(), list, true, QStringLiteral("*"), QStringLiteral(".o;.ppu"));
    EXPECT_EQ(list, (QStringList{QStringLiteral("kept"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                 QStringLiteral("f"), QStringLiteral("d"), QStringLiteral("e")}));

    // Only sub-folders that match the mask are searched.
    list.clear();
    // No file in the top folder starts with s, but the folder sub does, so it is listed and
    // searched. Neither d.ppu nor deeper matches inside it, so nothing is added.
    FindFiles(dir.path(), list, true, QStringLiteral("s*"), QString());
    EXPECT_EQ(list, QStringList{QStringLiteral("sub")});
}

// The answer is yes for a new name in an existing folder, and no if the file is already there or
// its folder is missing.
TEST(Files, CanCreateFileLeavesNothingBehind)
{
    QTemporaryDir dir;
    const QString fresh = dir.filePath(QStringLiteral("new.kvproj"));
    EXPECT_TRUE(CanCreateFile(fresh));
    EXPECT_FALSE(QFile::exists(fresh));
    writeFile(fresh, "x");
    EXPECT_FALSE(CanCreateFile(fresh));
    EXPECT_FALSE(CanCreateFile(dir.filePath(QStringLiteral("no/folder/x"))));
}

TEST(Files, IsFileInUse)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("out.hex"));
    EXPECT_TRUE(IsFileInUse(file)); // missing: it cannot be opened

    writeFile(file, "data");
    EXPECT_FALSE(IsFileInUse(file));

    {
        QFile holder(file);
        ASSERT_TRUE(holder.open(QIODevice::ReadOnly));
        // A flock lock belongs to the open file, not to the process, so a second open in this same
        // test meets it. Closing holder at the end of the block releases the lock.
        ASSERT_EQ(::flock(holder.handle(), LOCK_EX), 0);
        QString reason;
        EXPECT_TRUE(IsFileInUse(file, &reason));
        EXPECT_TRUE(reason.isEmpty()) << reason.toStdString(); // held: no reason of the system's
    }
    EXPECT_FALSE(IsFileInUse(file));

    const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ReadUser | QFile::ReadGroup;
    QFile::setPermissions(file, readOnly);
    RecordingPrompter prompter;
    // The answer has to be queued first, because IsFileInUse asks during the call. After No the
    // file counts as in use and its permissions stay as they were.
    prompter.queue(PromptAnswer::No);
    EXPECT_TRUE(IsFileInUse(file));
    ASSERT_EQ(prompter.questions().size(), 1);
    EXPECT_EQ(prompter.questions()[0].kind, PromptKind::Confirmation);
    EXPECT_EQ(prompter.questions()[0].buttons, PromptButtons::YesNo);
    EXPECT_EQ(prompter.questions()[0].text,
              QStringLiteral("out.hex is a READ-ONLY file.\r\nDo you wish to clear the READ-ONLY flag ?"));
    EXPECT_FALSE(QFile::permissions(file) & QFile::WriteOwner);

    prompter.queue(PromptAnswer::Yes);
    EXPECT_FALSE(IsFileInUse(file));
    EXPECT_TRUE(QFile::permissions(file) & QFile::WriteOwner);
    // Write permission is added to the existing ones; the group's read right must survive.
    EXPECT_TRUE(QFile::permissions(file) & QFile::ReadGroup);
}

TEST(Extensions, WithAndWithoutDot)
{
    // A table of function pointers, so that each extension is checked in both forms, without and
    // with the dot.
    const struct {
        QString (*f)(bool);
        const char *ext;
    } cases[] = {{GetSysInitExt, "sysinit"}, {GetUserExt, "user"},  {GetProjectExt, "kvproj"},
                 {GetProjectGroupExt, "kvprojgrp"}, {GetSourceExt, "tps"}, {GetIncludeExt, "inc"},
                 {GetLinkerScriptExt, "ld"}};
    for (const auto &c : cases) {
        EXPECT_EQ(c.f(false), QString::fromLatin1(c.ext));
        EXPECT_EQ(c.f(true), QLatin1Char('.') + QString::fromLatin1(c.ext));
    }
}
