/*
 * Checks library descriptions at three levels: reading a single description, looking libraries up
 * through the index, and the agreement of the shipped set with its index. One description text
 * serves the reader tests, either compressed into a file or passed in as text. The index tests
 * write their own index into a temporary install tree and compare the paths, device lists and
 * exceptions that the lookup functions give. The last two tests read the shipped folders
 * themselves, so a change to the data alone can make them fail.
 */
#include "core/settings/CodeAssistSettings.h"
#include "core/data/ComponentText.h"
#include "core/data/DataFile.h"
#include "core/library/EmbeddedLibraryUnit.h"
#include "core/library/EmbeddedLibraryUtils.h"
#include "core/data/TovalekUtils.h"
#include "core/xml/XMLParser.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QSet>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <zlib.h>

using namespace velmora;
using namespace velmora::core;

namespace {

using velmora::test::zlibStream;

// A description with two targets (the second differing only in case from a
// device name) and one function editor; lines end with LF only.
const char kDescription[] =
    "object EmbeddedLibrary: TEmbeddedLibrary\n"
    "  LibraryType = 2\n"
    "  ID = 'UART'\n"
    "  Title = 'Serial port'\n"
    "  Author = 'me'\n"
    "  TreeRoot = 'Peripherals\\UART'\n"
    "  TargetList = 'LPC1768'\n"
    "  UnitName = 'LPCUart'\n"
    "  Version = '3'\n"
    "  VersionStr = '3.0'\n"
    "  IDEVersion = '1'\n"
    "  BaseLib = ''\n"
    "  Description = 'UART driver'\n"
    "  IsPublished = True\n"
    "  InterfaceSection.Strings = (\n"
    "    'procedure UART_Init(Baud: LongWord);'\n"
    "    'procedure UART_Send(C: Char);')\n"
    "  Targets = <\n"
    "    item\n"
    "      Name = 'LPC1768'\n"
    "      Elements = <\n"
    "        item\n"
    "          ElementType = etStdFunc\n"
    "          Origin = 'LPCUart'\n"
    "          Name = 'UART_Init'\n"
    "          Visible = True\n"
    "          SectionName = 'UART'\n"
    "          EditorName = 'UART_Init'\n"
    "          Help = 'Starts the port'\n"
    "        end\n"
    "        item\n"
    "          ElementType = etObjProp\n"
    "          Name = 'Baud'\n"
    "        end>\n"
    "    end\n"
    "    item\n"
    "      Name = 'lpc1766'\n"
    "      Elements = <>\n"
    "    end>\n"
    "  FunctionEditors = <\n"
    "    item\n"
    "      Name = 'UART_Init'\n"
    "      Content.Strings = (\n"
    "        '[EDITOR_DECLARATION]'\n"
    "        'Name=UART')\n"
    "    end>\n"
    "end\n";

} // namespace

// LoadFromFile has to decompress before it parses, so the text goes through zlibStream first. The
// description mixes plain values, a string list, a collection nested in another and an empty
// collection, and the checks below follow it in that order.
TEST(EmbeddedLibrary, LoadsEveryPropertyFromACompressedFile)
{
    // The folder is deleted with everything in it when dir goes out of scope, so it must outlive
    // the load.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("UART.lib"));
    test::writeFile(file, zlibStream(QByteArray(kDescription)));

    TEmbeddedLibrary lib;
    lib.LoadFromFile(file);
    EXPECT_EQ(lib.LibraryType, 2);
    EXPECT_EQ(lib.ID, "UART");
    EXPECT_EQ(lib.Title, "Serial port");
    EXPECT_EQ(lib.TreeRoot, "Peripherals\\UART");
    EXPECT_EQ(lib.UnitName, "LPCUart");
    EXPECT_EQ(lib.Version, "3");
    EXPECT_EQ(lib.Description, "UART driver");
    EXPECT_TRUE(lib.IsPublished);
    // The closing parenthesis stands right after the last string in the text. It ends the list and
    // must not become part of the second entry.
    EXPECT_EQ(lib.InterfaceSection,
              QStringList({"procedure UART_Init(Baud: LongWord);", "procedure UART_Send(C: Char);"}));
    // The sizes are asserted, not merely expected, because the lines below index into these lists
    // and would go out of range on a short one.
    ASSERT_EQ(lib.Targets.size(), 2);
    ASSERT_EQ(lib.Targets[0].Elements.size(), 2);
    // A reference into the library's own list. It stays valid only as long as lib is not loaded
    // again.
    const TElement &init = lib.Targets[0].Elements[0];
    EXPECT_EQ(init.ElementType, etStdFunc);
    EXPECT_EQ(init.Origin, "LPCUart");
    EXPECT_EQ(init.Name, "UART_Init");
    EXPECT_TRUE(init.Visible);
    EXPECT_EQ(init.SectionName, "UART");
    EXPECT_EQ(init.EditorName, "UART_Init");
    EXPECT_EQ(init.Help, "Starts the port");
    EXPECT_EQ(lib.Targets[0].Elements[1].ElementType, etObjProp);
    // The second element has no Visible line, so this is the value an element has when the text
    // does not name the property.
    EXPECT_FALSE(lib.Targets[0].Elements[1].Visible);
    ASSERT_EQ(lib.FunctionEditors.size(), 1);
    EXPECT_EQ(lib.FunctionEditors[0].Name, "UART_Init");
    EXPECT_EQ(lib.FunctionEditors[0].Content, QStringList({"[EDITOR_DECLARATION]", "Name=UART"}));

    // Targets are matched by exact device name.
    const TElements *elements = lib.FindTargetElements(QStringLiteral("LPC1768"));
    ASSERT_NE(elements, nullptr);
    // Comparing addresses shows that the result points into the library and is not a copy. A
    // caller must not keep it beyond the library or across another load.
    EXPECT_EQ(elements, &lib.Targets[0].Elements);
    EXPECT_EQ(lib.FindTargetElements(QStringLiteral("lpc1768")), nullptr);
    EXPECT_EQ(lib.FindTargetElements(QStringLiteral("LPC1766")), nullptr);
    // Null and empty mean different things: null says that the library has no such target, an
    // empty list says that the target is there without elements. Callers have to test for null
    // before they look at the contents.
    ASSERT_NE(lib.FindTargetElements(QStringLiteral("lpc1766")), nullptr);
    EXPECT_TRUE(lib.FindTargetElements(QStringLiteral("lpc1766"))->isEmpty());
}

// A collection that the new text names is replaced, not extended: the two targets of the first
// text become the single target X. The second text also uses CRLF line ends and another object
// name, and both are accepted.
TEST(EmbeddedLibrary, ReadingAgainReplacesTheCollections)
{
    TEmbeddedLibrary lib;
    lib.LoadFromText(QString::fromLatin1(kDescription));
    lib.LoadFromText(QStringLiteral("object L: TEmbeddedLibrary\r\n  Targets = <\r\n    item\r\n      Name = 'X'\r\n"
                                    "    end>\r\nend\r\n"));
    ASSERT_EQ(lib.Targets.size(), 1);
    EXPECT_EQ(lib.Targets[0].Name, "X");
    EXPECT_TRUE(lib.Targets[0].Elements.isEmpty());
    // What the second text did not name stays.
    EXPECT_EQ(lib.ID, "UART");
    // FunctionEditors is a collection too, yet it keeps its entry because the second text has no
    // such property. Replacement therefore goes property by property, and an object used for a
    // second, unrelated description would hold a mixture of both.
    EXPECT_EQ(lib.FunctionEditors.size(), 1);
}

// The kind of exception tells which stage failed: decompression, parsing the text, or opening the
// file. Each input is correct except for the one thing it is meant to trip over.
TEST(EmbeddedLibrary, BadFilesRaise)
{
    QTemporaryDir dir;
    const QString notZlib = dir.filePath(QStringLiteral("a.lib"));
    // This is a well-formed description that was left uncompressed, so only the decompression step
    // can object to it.
    test::writeFile(notZlib, "object L: TEmbeddedLibrary\nend\n");
    const QString unknownProperty = dir.filePath(QStringLiteral("b.lib"));
    test::writeFile(unknownProperty, zlibStream("object L: TEmbeddedLibrary\n  Colour = 3\nend\n"));
    const QString badKind = dir.filePath(QStringLiteral("c.lib"));
    test::writeFile(badKind, zlibStream("object L: TEmbeddedLibrary\n  Targets = <\n    item\n      Elements = <\n"
                                        "        item\n          ElementType = etBogus\n        end>\n    end>\nend\n"));

    TEmbeddedLibrary lib;
    EXPECT_THROW(lib.LoadFromFile(notZlib), EDecompressionError);
    EXPECT_THROW(lib.LoadFromFile(unknownProperty), EComponentTextError);
    // EXPECT_THROW cannot look into the exception, and the line number matters here, hence the
    // explicit try. An exception of another type escapes the handler and fails the test as well.
    try {
        lib.LoadFromFile(badKind);
        FAIL() << "an unknown element type was read";
    } catch (const EComponentTextError &e) {
        EXPECT_EQ(e.line(), 6);
    }
    EXPECT_THROW(lib.LoadFromFile(dir.filePath(QStringLiteral("missing.lib"))), EFileError);
}

// ---------------------------------------------------------------- index

class LibraryIndexTest : public ::testing::Test
{
protected:
    // Google Test builds a new fixture for each test, so an index written by one test is not there
    // for the next. The lookup functions are given no folder, and the expected paths are all built
    // from this tree.
    test::TempInstallTree tree;
    QString index() const { return tree.file(QStringLiteral("Libs/libinfos.dat")); }

    // Fills two kinds of section. LIBRARY_TYPE gives a library's type, which decides its folder; a
    // section named after a device lists that device's libraries with a number each. The tests
    // rely on the order of the writes, because device lists come back in it.
    void writeIndex()
    {
        TDataFile f(index());
        f.WriteInteger(QStringLiteral("LIBRARY_TYPE"), QStringLiteral("GPIO"), 0);
        f.WriteInteger(QStringLiteral("LIBRARY_TYPE"), QStringLiteral("UART"), 1);
        f.WriteInteger(QStringLiteral("LIBRARY_TYPE"), QStringLiteral("SPI"), 2);
        // Type 3 belongs to neither library folder, so lookups for OLD have to come back empty
        // although the record exists.
        f.WriteInteger(QStringLiteral("LIBRARY_TYPE"), QStringLiteral("OLD"), 3);
        // Names that would leave the library folders.
        f.WriteInteger(QStringLiteral("LIBRARY_TYPE"), QStringLiteral("../Bin/x"), 0);
        f.WriteInteger(QStringLiteral("LIBRARY_TYPE"), QStringLiteral("..\\Bin\\x"), 0);
        f.WriteInteger(QStringLiteral("LIBRARY_TYPE"), QStringLiteral(".."), 0);
        f.WriteInteger(QStringLiteral("LIBRARY_TYPE"), QStringLiteral("C:x"), 0);
        f.WriteInteger(QStringLiteral("LPC1768"), QStringLiteral("GPIO"), 1);
        f.WriteInteger(QStringLiteral("LPC1768"), QStringLiteral("UART"), 0);
        // Two bytes are too short for the integer a reader expects here. The device list shows
        // such a record as -1 instead of dropping it or raising.
        f.WriteBuffer(QStringLiteral("LPC1768"), QStringLiteral("SHORT"), 2, "\x01\x00");
        // The blank in the name forces quotes in the comma text, and 7 shows that a number other
        // than 0 or 1 is passed on as it is.
        f.WriteInteger(QStringLiteral("LPC1768"), QStringLiteral("Two words"), 7);
    }
};

// Type 0 leads to Libs and types 1 and 2 lead to User/ExtLibs. Any other type, a missing record,
// an empty ID or a name with path parts gives an empty string from both functions. This test
// writes no library files, so the result comes from the index alone.
TEST_F(LibraryIndexTest, FileNamesAndFoldersByLibraryType)
{
    writeIndex();
    const QString libs = tree.file(QStringLiteral("Libs/"));
    const QString ext = tree.file(QStringLiteral("User/ExtLibs/"));
    struct Case {
        const char *id;
        QString file;
        QString folder;
    } cases[] = {
        {"GPIO", libs + "GPIO.lib", libs},
        {"UART", ext + "UART.lib", ext},
        {"SPI", ext + "SPI.lib", ext},
        {"OLD", "", ""},       // type 3
        {"NONE", "", ""},      // no record: type 10
        {"../Bin/x", "", ""},
        {"..\\Bin\\x", "", ""},
        {"..", "", ""},
        {"C:x", "", ""},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(GetLibraryFileName(QString::fromLatin1(c.id)), c.file) << c.id;
        EXPECT_EQ(GetLibraryFolder(QString::fromLatin1(c.id)), c.folder) << c.id;
    }
}

// Membership is decided by the record being there, not by its number: UART stands in the list with
// 0 and still counts as a library of the device. Unlike FindTargetElements, this lookup ignores
// the case of both names.
TEST_F(LibraryIndexTest, DeviceLibrariesAsCommaText)
{
    writeIndex();
    EXPECT_EQ(GetDeviceLibraries(QStringLiteral("LPC1768")), "GPIO=1,UART=0,SHORT=-1,\"Two words=7\"");
    EXPECT_EQ(GetDeviceLibraries(QStringLiteral("LPC1343")), "");
    EXPECT_TRUE(IsDeviceLibrary(QStringLiteral("LPC1768"), QStringLiteral("UART")));
    EXPECT_TRUE(IsDeviceLibrary(QStringLiteral("lpc1768"), QStringLiteral("gpio")));
    // SPI has a type record but no entry under the device, and the type alone does not make it a
    // device library.
    EXPECT_FALSE(IsDeviceLibrary(QStringLiteral("LPC1768"), QStringLiteral("SPI")));
    EXPECT_FALSE(IsDeviceLibrary(QStringLiteral("LPC1343"), QStringLiteral("GPIO")));
}

// The catalog: the device's value-1 entries whose files exist, the type of
// a library without a record given by the caller.
TEST_F(LibraryIndexTest, CatalogResolvesFilesWithTheCallersMissingType)
{
    writeIndex();
    // A second handle on the index that writeIndex has left, adding to its records. It is still
    // open while the catalog reads the same file below, so the test needs each write to be visible
    // without closing it.
    TDataFile f(index());
    f.WriteInteger(QStringLiteral("LPC1768"), QStringLiteral("NOTYPE"), 1);
    f.WriteInteger(QStringLiteral("LPC1768"), QStringLiteral("SPI"), 1);
    f.WriteInteger(QStringLiteral("LPC1768"), QStringLiteral("OLD"), 1);
    f.WriteInteger(QStringLiteral("LPC1768"), QStringLiteral("../Bin/x"), 1);
    f.WriteInteger(QStringLiteral("LPC1768"), QStringLiteral("UART"), 0); // listed, but not with 1
    const QString libs = tree.file(QStringLiteral("Libs/"));
    const QString ext = tree.file(QStringLiteral("User/ExtLibs/"));
    QDir().mkpath(ext);
    // Files are created for the entries that must be left out as well. OLD, UART and Bin/x are
    // then missing from the results because of their type, their number and their name, not
    // because a file is absent.
    for (const QString &file : {libs + "GPIO.lib", libs + "NOTYPE.lib", ext + "SPI.lib", ext + "UART.lib",
                                libs + "OLD.lib", tree.file(QStringLiteral("Bin/x.lib"))})
        test::writeFile(file, "x");

    auto ids = [](const QList<TLibraryFile> &files) {
        QStringList out;
        for (const TLibraryFile &f : files)
            out << f.ID + '=' + f.FileName;
        return out;
    };
    // NOTYPE has no type record, so the second argument decides: with 0 it is looked up in Libs
    // and found. With 10, which fits no folder, it disappears from the next result while GPIO and
    // SPI stay.
    EXPECT_EQ(ids(DeviceLibraryFiles(QStringLiteral("LPC1768"), 0)),
              QStringList({"GPIO=" + libs + "GPIO.lib", "NOTYPE=" + libs + "NOTYPE.lib", "SPI=" + ext + "SPI.lib"}));
    EXPECT_EQ(ids(DeviceLibraryFiles(QStringLiteral("LPC1768"), 10)),
              QStringList({"GPIO=" + libs + "GPIO.lib", "SPI=" + ext + "SPI.lib"}));
    // The index still lists GPIO with 1; removing the file is enough to take it out of the
    // catalog.
    QFile::remove(libs + "GPIO.lib");
    EXPECT_EQ(ids(DeviceLibraryFiles(QStringLiteral("LPC1768"), 10)), QStringList({"SPI=" + ext + "SPI.lib"}));
    EXPECT_TRUE(DeviceLibraryFiles(QStringLiteral("LPC1343"), 0).isEmpty());

    EXPECT_EQ(ResolveLibraryFile(QStringLiteral("NOTYPE"), 0), libs + "NOTYPE.lib");
    // No NOTYPE.lib was written under User/ExtLibs, yet the path is returned. ResolveLibraryFile
    // only works out the path, while DeviceLibraryFiles also checks that the file exists.
    EXPECT_EQ(ResolveLibraryFile(QStringLiteral("NOTYPE"), 1), ext + "NOTYPE.lib");
    EXPECT_EQ(ResolveLibraryFile(QStringLiteral("NOTYPE"), 10), "");
    // UART has a record of type 1, so the caller's 10 is not used.
    EXPECT_EQ(ResolveLibraryFile(QStringLiteral("UART"), 10), ext + "UART.lib");
    // This name is refused even though its record has type 0 and Bin/x.lib exists.
    EXPECT_EQ(ResolveLibraryFile(QStringLiteral("../Bin/x"), 0), "");
}

// No index and an unreadable index are different cases. Without one, lookups give empty answers;
// with a damaged one they raise, so that damage is not mistaken for a device without libraries.
TEST_F(LibraryIndexTest, MissingAndDamagedIndex)
{
    EXPECT_EQ(GetDeviceLibraries(QStringLiteral("LPC1768")), "");
    EXPECT_EQ(GetLibraryFileName(QStringLiteral("GPIO")), "");
    EXPECT_EQ(GetLibraryFolder(QStringLiteral("GPIO")), "");
    EXPECT_FALSE(IsDeviceLibrary(QStringLiteral("LPC1768"), QStringLiteral("GPIO")));
    EXPECT_TRUE(DeviceLibraryFiles(QStringLiteral("LPC1768"), 0).isEmpty());
    // With no index there is no type record either, so the caller's type 0 applies and leads to
    // Libs.
    EXPECT_EQ(ResolveLibraryFile(QStringLiteral("GPIO"), 0), tree.file(QStringLiteral("Libs/GPIO.lib")));
    // The lookups above must not leave an empty index behind as a side effect of opening it.
    EXPECT_FALSE(QFileInfo::exists(index()));

    test::writeFile(index(), QByteArray(200, 'x'));
    EXPECT_THROW(GetLibraryFileName(QStringLiteral("GPIO")), EInvalidOperation);
    EXPECT_THROW(GetDeviceLibraries(QStringLiteral("LPC1768")), EInvalidOperation);
    EXPECT_THROW(IsDeviceLibrary(QStringLiteral("LPC1768"), QStringLiteral("GPIO")), EInvalidOperation);
    EXPECT_THROW(DeviceLibraryFiles(QStringLiteral("LPC1768"), 0), EInvalidOperation);
}

// The shipped library descriptions agree with the shipped index: each
// description's ID is its folder's name, and every device the index lists
// for a library has a target in its description.
TEST(ShippedLibraries, DescriptionsMatchTheIndex)
{
    const QString root = test::dataPath(QStringLiteral("../../data/libraries"));
    const QStringList indexLines =
        QString::fromLatin1(test::readFile(root + QStringLiteral("/libinfos.txt"))).split(QLatin1Char('\n'));
    // Maps a library ID to the devices listed for it, the reverse of the line order, which has the
    // device first. IDs that have a type line are collected in typed.
    QMap<QString, QStringList> devicesOf;
    QStringList typed;
    for (const QString &line : indexLines) {
        // Splitting at any run of white space also removes the carriage return of a CRLF line.
        const QStringList f = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (f.isEmpty() || f[0].startsWith(QLatin1Char('#')))
            continue;
        ASSERT_EQ(f.size(), 3) << line.toStdString();
        if (f[0] == QLatin1String("LIBRARY_TYPE"))
            typed << f[1];
        else
            devicesOf[f[1]] << f[0];
    }
    const QStringList folders = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Without folders the loop would check nothing and the test would pass.
    ASSERT_FALSE(folders.isEmpty());
    for (const QString &id : folders) {
        TEmbeddedLibrary lib;
        lib.LoadFromText(QString::fromLatin1(test::readFile(root + '/' + id + '/' + id + QStringLiteral(".lib.txt"))));
        EXPECT_EQ(lib.ID, id);
        EXPECT_TRUE(IsValidLibraryName(lib.ID));
        // The unit's source is named as the library, like the files the build unpacks.
        EXPECT_TRUE(QFileInfo::exists(root + '/' + id + '/' + id + QStringLiteral(".pas"))) << id.toStdString();
        EXPECT_TRUE(typed.contains(id)) << id.toStdString();
        EXPECT_TRUE(lib.IsPublished);
        // Version is kept as text but has to read as a whole number; toInt reports that through
        // the flag.
        bool numericVersion = false;
        lib.Version.toInt(&numericVersion);
        EXPECT_TRUE(numericVersion) << id.toStdString();
        ASSERT_FALSE(devicesOf.value(id).isEmpty()) << id.toStdString();
        for (const QString &device : devicesOf.value(id)) {
            // The match is case-sensitive, so a description must spell the device exactly as the
            // index does.
            const TElements *elements = lib.FindTargetElements(device);
            ASSERT_NE(elements, nullptr) << device.toStdString();
            EXPECT_FALSE(elements->isEmpty()) << device.toStdString();
            // Every element is declared in the interface section.
            for (const TElement &e : *elements)
                EXPECT_TRUE(lib.InterfaceSection.join('\n').contains(e.Name + '(')) << e.Name.toStdString();
        }
    }
}

// What the library tree and the help pages read of the shipped descriptions:
// a tree path that starts with a category, help texts that are documentation
// comments, editors that the elements name; and across the set every element
// kind and a calculated field on the peripheral clock.
TEST(ShippedLibraries, TreePathsHelpTextsAndEditors)
{
    // The names are compared letter for letter, so the spelling here, "Miscelaneous" included, has
    // to match the descriptions.
    const QStringList categories = {"Standard Peripheral Libraries", "Extended Peripheral Libraries",
                                    "Display Driver Libraries",      "Communication Libraries",
                                    "Miscelaneous Libraries",        "Helper Routines Libraries"};
    const QStringList docElements = {"summary", "param", "returns", "example", "_prototype", "seealso"};
    const QString root = test::dataPath(QStringLiteral("../../data/libraries"));
    // Both are gathered over all libraries and checked after the loop, since no single library has
    // to supply every kind.
    QSet<int> kinds;
    bool clockField = false;
    for (const QString &id : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        TEmbeddedLibrary lib;
        lib.LoadFromText(QString::fromLatin1(test::readFile(root + '/' + id + '/' + id + QStringLiteral(".lib.txt"))));
        // TreeRoot is one string with backslashes between the levels: "Peripherals\UART" would
        // give two parts, of which only the first has to be a known category.
        const QStringList path = CommaTextToList(lib.TreeRoot, QLatin1Char('\\'));
        ASSERT_FALSE(path.isEmpty()) << id.toStdString();
        EXPECT_TRUE(categories.contains(path.first())) << id.toStdString() << ": " << lib.TreeRoot.toStdString();
        // Collected before the elements are visited, because each element's EditorName is looked
        // up in this library's own list.
        QStringList editors;
        for (const TFunctionEditor &e : lib.FunctionEditors) {
            editors << e.Name;
            // Both marks have to occur in the same editor; a calculated field in one and the clock
            // in another do not count.
            if (e.Content.join('\n').contains(QLatin1String("FieldType=CALC")) &&
                e.Content.join('\n').contains(QLatin1String("[PCLK]")))
                clockField = true;
        }
        for (const TTargetItem &target : lib.Targets)
            for (const TElement &e : target.Elements) {
                kinds << int(e.ElementType);
                EXPECT_TRUE(e.EditorName.isEmpty() || editors.contains(e.EditorName)) << e.Name.toStdString();
                if (e.Help.isEmpty())
                    continue;
                QByteArray bytes = e.Help.toLatin1();
                // QBuffer works on the array it is given and does not copy it, so bytes has to be
                // a named variable that outlives the buffer.
                QBuffer buffer(&bytes);
                ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
                TXMLParser doc;
                // Each help text is an XML document of its own. One that does not parse ends the
                // test here, since the root is used right below.
                ASSERT_NO_THROW(doc.LoadFromStream(buffer)) << id.toStdString() << " " << e.Name.toStdString();
                QStringList names;
                // Only the direct children of the root are collected; markup nested inside a
                // summary or an example is not held against the list.
                for (int i = 0; i < doc.GetRoot()->Count(); ++i)
                    names << doc.GetRoot()->GetItem(i)->Name();
                EXPECT_TRUE(names.contains(QLatin1String("summary"))) << e.Name.toStdString();
                EXPECT_TRUE(names.contains(QLatin1String("_prototype"))) << e.Name.toStdString();
                for (const QString &n : names)
                    EXPECT_TRUE(docElements.contains(n)) << e.Name.toStdString() << ": " << n.toStdString();
            }
    }
    EXPECT_TRUE(kinds.contains(etStdFunc) && kinds.contains(etIntFunc) && kinds.contains(etObjStdFunc) &&
                kinds.contains(etObjProp));
    EXPECT_TRUE(clockField);
}
