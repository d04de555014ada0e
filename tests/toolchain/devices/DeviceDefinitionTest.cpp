/*
 * Follows a device definition from its packed file in McuDefs to the answers drawn from it: the
 * zlib stream is inflated, the component text fills the properties, and these give register
 * declarations, a Pascal unit, the memory map and the document addresses. Tests that need files
 * pack a fixture text, often with one line replaced, into a temporary installation tree, which has
 * to exist before a device is looked up by name. Tests of the register reader pass it lines
 * directly. The web page opener is state shared by the whole program, so the test that sets it
 * also resets it.
 */
#include "toolchain/devices/DeviceDefinitionUnit.h"
#include "toolchain/devices/DeviceDefinitionUtils.h"

#include "core/data/ComponentText.h"
#include "core/base/Exceptions.h"
#include "core/data/ResourceLibrary.h"
#include "core/data/TovalekUtils.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QLibraryInfo>
#include <QProcess>
#include <gtest/gtest.h>

using namespace velmora::toolchain;
using velmora::core::EComponentTextError;
using velmora::core::EConvertError;
using velmora::core::EDecompressionError;
using velmora::core::EFileError;
using velmora::test::TempInstallTree;
using velmora::test::readFile;
using velmora::test::writeFile;

namespace {

using velmora::test::zlibStream;

QByteArray fixtureText()
{
    return readFile(QStringLiteral(VELMORA_TEST_DATA "/devices/LPC9999.txt"));
}

// The fixture's component text with one line replaced.
QByteArray fixtureWith(const QByteArray &from, const QByteArray &to)
{
    QByteArray text = fixtureText();
    // The replacement changes each occurrence and does nothing, without a sign, when the text is
    // not found. The first argument therefore has to match the fixture to the letter, or a test
    // would run on the unchanged text.
    text.replace(from, to);
    return text;
}

// Packs the text correctly whatever it says, so a test that passes nonsense gets a file that
// inflates and then fails as component text. The file name is used as given, with its case and any
// path in it.
void installDefinition(const TempInstallTree &tree, const QString &fileName, const QByteArray &componentText)
{
    writeFile(tree.file(QStringLiteral("McuDefs/") + fileName), zlibStream(componentText));
}

// A text that ends in a line feed yields an empty last line, so the register reader also gets to
// see empty lines.
QStringList lines(const char *text)
{
    return QString::fromLatin1(text).split(QLatin1Char('\n'));
}

// Gives one string per list, with "/" in front of a name that has no group, as in "/C=$3". An
// empty list gives an empty string, which is how a test can expect that nothing was read.
QString describe(const std::vector<TRegisterDeclaration> &regs)
{
    QStringList out;
    for (const TRegisterDeclaration &r : regs)
        out << r.Group + QLatin1Char('/') + r.Name + QLatin1Char('=') + r.Address;
    return out.join(QLatin1Char(' '));
}

} // namespace

TEST(DeviceDefinition, ReadsEveryPropertyFromComponentText)
{
    TDeviceDefinition def;
    def.LoadFromText(QString::fromLatin1(fixtureText()));
    EXPECT_EQ(def.DeviceName, QStringLiteral("LPC9999"));
    EXPECT_EQ(def.DeviceID, QStringLiteral("LPC9999FBD100"));
    EXPECT_EQ(def.DatasheetAddress, QStringLiteral("https://example.org/LPC9999.pdf"));
    EXPECT_EQ(def.UserManualAddress, QString());
    EXPECT_EQ(def.CompilerDirectives, QStringLiteral("FAMILY_X,LPC99XX"));
    // Stops the test here if lines are missing, because the next check reads the third one by
    // index.
    ASSERT_EQ(def.RegisterDefinition.size(), 6);
    // The line is kept exactly as written, blanks included; taking it apart is left to
    // ReadRegisterDeclarations.
    EXPECT_EQ(def.RegisterDefinition[2], QStringLiteral("  T0TCR   :   longword absolute $40004004 ;"));
    EXPECT_EQ(def.PortSize, 32);
    EXPECT_EQ(def.MemoryMap.ROMStart, QStringLiteral("0"));
    // The memory map also stays as it was written, without a dollar sign and in lower case. Only
    // GetDeviceMemoryMap turns "7ffff" into "$0007FFFF".
    EXPECT_EQ(def.MemoryMap.ROMSize, QStringLiteral("7ffff"));
    EXPECT_EQ(def.MemoryMap.RAMStart, QStringLiteral("10000000"));
    EXPECT_EQ(def.MemoryMap.RAMSize, QStringLiteral("8000"));
}

// A definition may leave out any property but the one given here: what is absent reads as an empty
// string, an empty list or 0, and is not an error.
TEST(DeviceDefinition, AbsentPropertiesKeepTheirEmptyDefaults)
{
    const TDeviceDefinition def = [] {
        TDeviceDefinition d;
        d.LoadFromText(QStringLiteral("object D: TDeviceDefinition\r\n  DeviceName = 'X1'\r\nend\r\n"));
        return d;
    }();
    EXPECT_EQ(def.DeviceName, QStringLiteral("X1"));
    EXPECT_TRUE(def.DatasheetAddress.isEmpty());
    EXPECT_TRUE(def.RegisterDefinition.isEmpty());
    EXPECT_EQ(def.PortSize, 0);
    EXPECT_TRUE(def.MemoryMap.ROMStart.isEmpty() && def.MemoryMap.RAMSize.isEmpty());
}

// Two layers can reject a file, and each has its own exception: the inflating step for bytes that
// are no complete zlib stream, and the component reader for text that is no valid definition. A
// file that does not exist is a third kind of error.
TEST(DeviceDefinition, DamagedFilesRaiseTheReadersErrors)
{
    TempInstallTree tree;
    const QString file = tree.file(QStringLiteral("McuDefs/BAD.def"));
    struct Case {
        const char *what;
        QByteArray bytes;
        // Names the layer that has to report the damage, which decides the exception expected in
        // the loop.
        enum { Inflate, Component } error;
    };
    const QByteArray good = zlibStream(fixtureText());
    // The empty file counts as a component error: inflating nothing is accepted, and the reader
    // then finds no object in the text. The damaged byte is changed with an exclusive or, which
    // with a non-zero value always yields a different byte. The last three cases are well packed,
    // so they get as far as the component reader.
    const Case cases[] = {
        {"not a zlib stream", fixtureText(), Case::Inflate},
        {"stream cut short", good.left(good.size() / 2), Case::Inflate},
        {"a damaged byte", [&] { QByteArray b = good; b[b.size() / 2] = char(b[b.size() / 2] ^ 0x5A); return b; }(),
         Case::Inflate},
        {"empty file", QByteArray(), Case::Component},
        {"unknown property", zlibStream(fixtureWith("PortSize = 32", "PinCount = 100")), Case::Component},
        {"string where an integer belongs", zlibStream(fixtureWith("PortSize = 32", "PortSize = '32'")),
         Case::Component},
        {"no end", zlibStream(fixtureWith("\nend\n", "\n")), Case::Component},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Writes every case over the same file, so each load also has to read the current
        // contents.
        writeFile(file, c.bytes);
        if (c.error == Case::Inflate) {
            EXPECT_THROW(LoadDeviceDefinitionFile(file), EDecompressionError);
        } else {
            EXPECT_THROW(LoadDeviceDefinitionFile(file), EComponentTextError);
        }
    }
    EXPECT_THROW(LoadDeviceDefinitionFile(tree.file(QStringLiteral("McuDefs/NONE.def"))), EFileError);
}

TEST(RegisterDeclarations, FiltersGroupsAndDeclarations)
{
    // Besides the filters this mixes uneven blanks, a comment behind a declaration, a comment
    // line, an empty line and a blank after the comma of a filter list. None of these may change
    // what is read.
    const QStringList source = lines("CORE_ID : longword absolute $E000ED00;\n"
                                     "## Timers\n"
                                     "  T0TCR   :   longword absolute $40004004 ;  // comment\n"
                                     "//IFDEF LPC1768, LPC1769\n"
                                     "T1TCR : longword absolute $40008004;\n"
                                     "//ENDIF\n"
                                     "//IFNDEF LPC1768,LPC1769\n"
                                     "T2TCR : longword absolute $40090004;\n"
                                     "//IFDEF LPC1769\n"
                                     "T3TCR : longword absolute $40094004;\n"
                                     "//ENDIF\n"
                                     "//ENDIF\n"
                                     "## UART\n"
                                     "// a comment line\n"
                                     "\n"
                                     "U0LCR : longword absolute $4000C00C;\n");
    struct Case {
        const char *device;
        const char *expected;
    };
    // LPC1769 shows that filters inside a skipped stretch are not evaluated: the inner //IFDEF
    // names it, yet T3TCR is not read, because the surrounding //IFNDEF block is being skipped.
    const Case cases[] = {
        // A listed device reads the //IFDEF block and skips the //IFNDEF one.
        {"LPC1768", "/CORE_ID=$E000ED00 Timers/T0TCR=$40004004 Timers/T1TCR=$40008004 UART/U0LCR=$4000C00C"},
        {"lpc1769", "/CORE_ID=$E000ED00 Timers/T0TCR=$40004004 Timers/T1TCR=$40008004 UART/U0LCR=$4000C00C"},
        // Another device skips the //IFDEF block; inside //IFNDEF the nested
        // //IFDEF switches to skipping, and its //ENDIF ends it: the stray
        // //ENDIF after it is an ignored line.
        {"LPC1766", "/CORE_ID=$E000ED00 Timers/T0TCR=$40004004 Timers/T2TCR=$40090004 UART/U0LCR=$4000C00C"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.device);
        EXPECT_EQ(describe(ReadRegisterDeclarations(source, QString::fromLatin1(c.device))),
                  QString::fromLatin1(c.expected));
    }
}

TEST(RegisterDeclarations, ASkippedStretchEndsAtTheFirstEndifEvenAfterANestedFilter)
{
    // For LPC1768 the first filter starts skipping, so A is dropped. The inner filter names the
    // device but is passed over with the rest, and B is dropped too. The first //ENDIF ends the
    // stretch, C is read, and the second //ENDIF has nothing left to end.
    const QStringList source = lines("//IFDEF OTHER\n"
                                     "A : longword absolute $1;\n"
                                     "//IFDEF LPC1768\n"
                                     "B : longword absolute $2;\n"
                                     "//ENDIF\n"
                                     "C : longword absolute $3;\n"
                                     "//ENDIF\n"
                                     "//IFDEF \n"
                                     "D : longword absolute $4;\n");
    // The empty list leaves the state as it was (included).
    EXPECT_EQ(describe(ReadRegisterDeclarations(source, QStringLiteral("LPC1768"))),
              QStringLiteral("/C=$3 /D=$4"));
}

// An entry has to equal the device name as a whole, so "LPC17" does not cover LPC1768. The entries
// are not raised to upper case either, which is why "lpc1768" matches nothing here.
TEST(RegisterDeclarations, FilterListsAreMatchedExactly)
{
    const QStringList source = lines("//IFDEF LPC17\nA : longword absolute $1;\n//ENDIF\n"
                                     "//IFDEF lpc1768\nB : longword absolute $2;\n//ENDIF\n");
    EXPECT_EQ(describe(ReadRegisterDeclarations(source, QStringLiteral("LPC1768"))), QString());
}

// The unit that declares the registers for programs holds the registers
// the viewer lists for the device, under the names it inserts.
TEST(DeviceRegistersUnit, DeclaresTheRegistersTheViewerListsUnderTheNamesItInserts)
{
    TDeviceDefinition def;
    def.RegisterDefinition = lines("## Timers\n"
                                   "  T0TCR :  longword absolute $40004004 ;  // comment\n"
                                   "//IFDEF LPC1769\n"
                                   "T1TCR : longword absolute $40008004;\n"
                                   "//ENDIF\n"
                                   "Label : longword absolute $4000800C;\n"
                                   "Try : longword absolute $40008010;\n");
    // The lower-case device name must work as it does for the viewer. T1TCR belongs to LPC1769 and
    // has to be missing from the unit.
    const QString text = DeviceRegistersUnitText(def, QStringLiteral("lpc1768"));
    EXPECT_TRUE(text.startsWith("unit DeviceRegisters;\r\n")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("implementation\r\n\r\nend.\r\n"));
    QStringList declared;
    // Picks out the declarations by the word "absolute", which leaves aside the directives that
    // mention the same names.
    for (const QString &line : text.split("\r\n"))
        if (line.contains(" absolute "))
            declared << line.trimmed();
    // Reserved words (in any language mode) go with the "&" escape, which is
    // also what the viewer inserts.
    EXPECT_EQ(declared, QStringList({"T0TCR: longword absolute $40004004;", "&Label: longword absolute $4000800C;",
                                     "&Try: longword absolute $40008010;"}));
    EXPECT_EQ(RegisterSourceName("Label"), "&Label");
    // Reserved words are recognised whatever their case, but the name keeps the spelling of the
    // definition and only gains the "&".
    EXPECT_EQ(RegisterSourceName("TRY"), "&TRY");
    EXPECT_EQ(RegisterSourceName("T0TCR"), "T0TCR");
    // Each plain name is checked, once the units every module sees are
    // loaded (after "var"), not to hide one of theirs.
    const qsizetype var = text.indexOf("\r\nvar\r\n");
    const qsizetype check = text.indexOf("{$if declared(T0TCR)}{$error T0TCR is declared by the system or controller unit}{$endif}");
    EXPECT_GT(var, 0);
    // The check must stand before the declaration it protects. Behind it, declared(T0TCR) would be
    // true because of the unit's own variable, and every build would stop.
    EXPECT_GT(check, var);
    EXPECT_LT(check, text.indexOf("T0TCR: longword"));

    // No register: no empty var section.
    EXPECT_FALSE(DeviceRegistersUnitText(TDeviceDefinition(), "LPC1768").contains("var"));

    // A name that cannot be an identifier, a register declared twice (names
    // ignore case) and a register without an address stop the data build.
    const struct {
        const char *lines;
        const char *error;
    } bad[] = {
        {"FIO-PIN : longword absolute $1;\n", "LPC1768: the register \"FIO-PIN\" is not a Pascal identifier"},
        {"2ND : longword absolute $1;\n", "LPC1768: the register \"2ND\" is not a Pascal identifier"},
        {"A_B : longword absolute $1;\nA_b : longword absolute $2;\n",
         "LPC1768: the register A_b is declared twice ($1 and $2)"},
        {"A : longword absolute FIO;\n", "LPC1768: the register A has no address (\"FIO\")"},
    };
    // The messages are compared in full, since they have to lead to the faulty line: they name the
    // device, the register and, for a double declaration, both addresses. A_B and A_b clash
    // because Pascal ignores case in names.
    for (const auto &c : bad) {
        TDeviceDefinition d;
        d.RegisterDefinition = lines(c.lines);
        try {
            DeviceRegistersUnitText(d, "LPC1768");
            // Reached only when no exception came. Without it a bad definition that was accepted
            // would pass unnoticed.
            ADD_FAILURE() << c.lines;
        } catch (const velmora::core::EVelmoraException &e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(c.error));
        }
    }
}

// Shows the conversion of the fixture's values: "0" is filled up to "$00000000", "7ffff" becomes
// "$0007FFFF" and "8000" becomes "$00008000".
TEST(DeviceDefinitionUtils, MemoryMapValuesAreEightUpperCaseDigits)
{
    TempInstallTree tree;
    installDefinition(tree, QStringLiteral("LPC9999.def"), fixtureText());
    QString romStart, romSize, ramStart, ramSize;
    GetDeviceMemoryMap(QStringLiteral("LPC9999"), romStart, romSize, ramStart, ramSize);
    EXPECT_EQ(romStart, QStringLiteral("$00000000"));
    EXPECT_EQ(romSize, QStringLiteral("$0007FFFF"));
    EXPECT_EQ(ramStart, QStringLiteral("$10000000"));
    EXPECT_EQ(ramSize, QStringLiteral("$00008000"));
}

TEST(DeviceDefinitionUtils, AMissingOrBadMemoryMapLeavesTheOutputsAlone)
{
    TempInstallTree tree;
    // The quotes are part of the searched text, so only the RAM size of exactly 8000 is replaced.
    // One value holds a letter that is no hexadecimal digit; the other, 100000000, has nine digits
    // and is one more than 32 bits can hold.
    installDefinition(tree, QStringLiteral("BADHEX.def"), fixtureWith("'8000'", "'80G0'"));
    installDefinition(tree, QStringLiteral("TOOLONG.def"), fixtureWith("'8000'", "'100000000'"));
    for (const char *device : {"NODEVICE", "BADHEX", "TOOLONG"}) {
        SCOPED_TRACE(device);
        QString a = QStringLiteral("a"), b = QStringLiteral("b"), c = QStringLiteral("c"), d = QStringLiteral("d");
        // A device without a definition is no error and returns quietly, while a definition with
        // an unreadable number throws.
        if (QByteArray(device) == "NODEVICE")
            EXPECT_NO_THROW(GetDeviceMemoryMap(QString::fromLatin1(device), a, b, c, d));
        else
            EXPECT_THROW(GetDeviceMemoryMap(QString::fromLatin1(device), a, b, c, d), EConvertError);
        // Only the RAM size, the last of the four, is bad. The three good values must not have
        // been written either, so all four have to be converted before the first output is set.
        EXPECT_EQ(QStringList({a, b, c, d}).join(QLatin1Char(',')), QStringLiteral("a,b,c,d"));
    }
}

TEST(DeviceDefinitionUtils, FilesAreFoundIgnoringCase)
{
    TempInstallTree tree;
    // Name and extension both differ in case from the usual spelling, so on a file system that
    // respects case the lookup cannot simply put a path together and open it.
    installDefinition(tree, QStringLiteral("lpc9999.Def"), fixtureText());
    for (const char *device : {"LPC9999", "lpc9999", "Lpc9999"}) {
        SCOPED_TRACE(device);
        EXPECT_EQ(GetDeviceCompilerDirectives(QString::fromLatin1(device)), QStringLiteral("FAMILY_X,LPC99XX"));
        // The device name returned is the one stored in the definition, not the spelling that was
        // asked for.
        EXPECT_EQ(LoadDeviceDefinition(QString::fromLatin1(device)).DeviceName, QStringLiteral("LPC9999"));
    }
}

TEST(DeviceDefinitionUtils, NamesThatAreNotDeviceNamesReadNothingOutsideMcuDefs)
{
    TempInstallTree tree;
    // Definitions that a path in a project file could reach.
    installDefinition(tree, QStringLiteral("../EVIL.def"), fixtureText());
    installDefinition(tree, QStringLiteral("sub/EVIL.def"), fixtureText());
    // Covers both kinds of slash, an absolute path, the empty name, the dot names, a trailing
    // blank and a name that already carries its extension.
    const char *names[] = {"../EVIL", "..\\EVIL", "sub/EVIL", "SUB\\EVIL", "", ".", "..", "EVIL ", "/tmp/EVIL",
                           "LPC9999.def"};
    for (const char *name : names) {
        SCOPED_TRACE(name);
        const QString device = QString::fromLatin1(name);
        // The questions answer such a name like an unknown device, with an empty text, a "no" or
        // untouched outputs. Only the request to open a document throws.
        EXPECT_FALSE(IsValidDeviceName(device));
        EXPECT_EQ(FindDeviceDefinitionFile(device), QString());
        EXPECT_EQ(GetDeviceCompilerDirectives(device), QString());
        EXPECT_FALSE(HasDeviceDatasheet(device));
        QString a = QStringLiteral("kept");
        GetDeviceMemoryMap(device, a, a, a, a);
        EXPECT_EQ(a, QStringLiteral("kept"));
        EXPECT_THROW(OpenDeviceDatasheet(device), EFileError);
    }
    // Letters of either case, digits and underscores are all allowed in a device name.
    EXPECT_TRUE(IsValidDeviceName(QStringLiteral("ATSAM3X8E_rev_B")));
}

TEST(DeviceDefinitionUtils, DocumentsAreOpenedThroughTheWebPageOpener)
{
    TempInstallTree tree;
    installDefinition(tree, QStringLiteral("LPC9999.def"), fixtureText());
    installDefinition(tree, QStringLiteral("LPC9998.def"),
                      fixtureWith("UserManualAddress = ''", "UserManualAddress = 'C:\\Docs\\UM.pdf'"));
    QStringList opened;
    // The opener keeps a reference to the local list, so it has to be reset before this test
    // returns. Addresses are recorded here instead of being opened.
    SetWebPageOpener([&](const QString &address) { opened << address; });

    EXPECT_TRUE(HasDeviceDatasheet(QStringLiteral("LPC9999")));
    EXPECT_FALSE(HasDeviceUserManual(QStringLiteral("LPC9999")));
    EXPECT_TRUE(HasDeviceUserManual(QStringLiteral("LPC9998")));
    EXPECT_FALSE(HasDeviceDatasheet(QStringLiteral("NODEVICE")));
    EXPECT_FALSE(HasDeviceUserManual(QStringLiteral("NODEVICE")));

    OpenDeviceDatasheet(QStringLiteral("lpc9999"));
    OpenDeviceUserManual(QStringLiteral("LPC9998"));
    // A device without a definition must throw before the opener is called; the list compared next
    // shows that no third address was recorded.
    EXPECT_THROW(OpenDeviceUserManual(QStringLiteral("NODEVICE")), EFileError);
    // Both addresses arrive as stored, the web address and the local path alike, and in the order
    // of the calls.
    EXPECT_EQ(opened, QStringList({QStringLiteral("https://example.org/LPC9999.pdf"), QStringLiteral("C:\\Docs\\UM.pdf")}));
    SetWebPageOpener(nullptr);
}

namespace {

// Packs plain texts into <tree>/libvexa.rcc as the build does.
void packResourceLibrary(const TempInstallTree &tree, const QList<QPair<QString, QByteArray>> &texts)
{
    const QString work = tree.file(QStringLiteral("packing"));
    QDir().mkpath(work + QStringLiteral("/text"));
    // The empty prefix and the alias together place each text at "/text/<name>" inside the
    // library.
    QString qrc = QStringLiteral("<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/\">\n");
    for (const auto &t : texts) {
        // Each text is packed as a zlib stream before rcc sees it, and rcc is told not to
        // compress, so the library holds exactly these bytes.
        writeFile(work + QStringLiteral("/text/") + t.first, zlibStream(t.second));
        qrc += QStringLiteral("<file alias=\"text/%1\">text/%1</file>\n").arg(t.first);
    }
    qrc += QStringLiteral("</qresource>\n</RCC>\n");
    writeFile(work + QStringLiteral("/lib.qrc"), qrc.toUtf8());
    QProcess p;
    p.setWorkingDirectory(work);
    p.start(QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + QStringLiteral("/rcc"),
            {QStringLiteral("--binary"), QStringLiteral("--no-compress"), QStringLiteral("lib.qrc"),
             QStringLiteral("-o"), tree.file(QStringLiteral("libvexa.rcc"))});
    // Waits at most 30 seconds, and also fails when rcc could not be started. A failed ASSERT
    // leaves only this helper, not the test that called it.
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

} // namespace

TEST(DeviceDefinitionUtils, TargetDevicesAreTheBracketedNamesInOrder)
{
    // A name counts only when its bracket is the first character of the line, so " [LPC1769]" and
    // "x[NOT]" are left out. Text behind the closing bracket is ignored, and the last line needs
    // no line end.
    EXPECT_EQ(TargetDevicesFromText(QStringLiteral("; comment\r\n[LPC1768]\r\nlpc1768\r\n [LPC1769]\r\n"
                                                   "[ATSAM3X8E] trailing\r\nsam3x8e\r\nx[NOT]\r\n[LPC1311]")),
              QStringLiteral("LPC1768,ATSAM3X8E,LPC1311"));
    EXPECT_EQ(TargetDevicesFromText(QString()), QString());

    TempInstallTree tree;
    EXPECT_EQ(GetTargetDevices(), QString()); // no resource library
    packResourceLibrary(tree, {{QStringLiteral("TARGETUNITS"), "[LPC1343]\nlpc13xx\n[LPC1768]\nlpc1768\n"}});
    EXPECT_EQ(GetTargetDevices(), QStringLiteral("LPC1343,LPC1768"));
    // Replaces the library by one without the target list. A missing library gives an empty
    // answer, but a library that lacks this text is an error.
    packResourceLibrary(tree, {{QStringLiteral("WIZARDLIST"), "[VENDORS]\n"}});
    EXPECT_THROW(GetTargetDevices(), velmora::core::EResNotFound);
}

// The commands' enabling asks for the documents every time the program is
// idle; the answers follow the definition file as it changes, appears or goes.
TEST(DeviceDefinitionUtils, DocumentAnswersFollowTheDefinitionFile)
{
    TempInstallTree tree;
    const QString device = QStringLiteral("LPC9999");
    // Asked before the file exists, so that a remembered "no" would show up as wrong once the
    // definition is installed.
    EXPECT_FALSE(HasDeviceDatasheet(device));
    installDefinition(tree, QStringLiteral("LPC9999.def"), fixtureText());
    EXPECT_TRUE(HasDeviceDatasheet(device));
    EXPECT_FALSE(HasDeviceUserManual(device));

    // Changes the file right after it was asked about. An answer remembered by device name alone
    // would now be out of date.
    installDefinition(tree, QStringLiteral("LPC9999.def"),
                      fixtureWith("UserManualAddress = ''", "UserManualAddress = 'C:\\Docs\\UM.pdf'"));
    EXPECT_TRUE(HasDeviceUserManual(device));

    // Starts again from the plain fixture, so the user manual installed before is gone as well and
    // both answers turn to "no".
    installDefinition(tree, QStringLiteral("LPC9999.def"),
                      fixtureWith("DatasheetAddress = 'https://example.org/LPC9999.pdf'", "DatasheetAddress = ''"));
    EXPECT_FALSE(HasDeviceDatasheet(device));
    EXPECT_FALSE(HasDeviceUserManual(device));

    // The word is packed like any other text, so the file inflates and fails only as component
    // text. Unlike a missing file, a damaged one throws instead of answering "no".
    installDefinition(tree, QStringLiteral("LPC9999.def"), "damaged");
    EXPECT_THROW(HasDeviceDatasheet(device), velmora::core::EVelmoraException);

    ASSERT_TRUE(QFile::remove(tree.file(QStringLiteral("McuDefs/LPC9999.def"))));
    EXPECT_FALSE(HasDeviceDatasheet(device));
    // The definition returns under a different spelling, so the answer must come from a new search
    // and not from the path found earlier.
    installDefinition(tree, QStringLiteral("lpc9999.def"), fixtureText());
    EXPECT_TRUE(HasDeviceDatasheet(device));
}
