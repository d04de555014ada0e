/*
 * Checks the typed layer on top of the XML parser: reading values from a tree by element and
 * attribute name, converting between text and integers, booleans, floats and colours, and building
 * items. The fixture loads one small settings document that the reading tests share in content but
 * not in state. The central rule is the split between missing and malformed: a missing or empty
 * value gives the caller's default, while a value that cannot be converted raises EConvertError,
 * except in the reader for an element's own attribute, which falls back to the default.
 */
#include "core/xml/XMLUtils.h"

#include <QBuffer>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace velmora::core;

namespace {

// A settings-like document read back from its saved bytes.
class XMLUtilsRead : public ::testing::Test
{
protected:
    // Runs before each fixture test, so a test always starts from a freshly loaded tree.
    void SetUp() override
    {
        QBuffer buffer;
        // The names mix cases on purpose, such as "value" beside "Value", because lookups must
        // ignore it. Count is malformed and sits on the root itself, for the reader that does not
        // throw.
        buffer.setData("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
                       "<Settings Version=\"1\" Count=\"12x\" Good=\"$1F\">\r\n"
                       "  <Bare/>\r\n"
                       "  <Num Value=\"-42\"/>\r\n"
                       "  <Hex value=\"$ff\"/>\r\n"
                       "  <BadNum Value=\"12x\"/>\r\n"
                       "  <Two Value=\"2\"/>\r\n"
                       "  <Zero Value=\"0\"/>\r\n"
                       "  <Word Value=\"true\"/>\r\n"
                       "  <Dot Value=\"1.5\"/>\r\n"
                       "  <Comma Value=\"2,25\"/>\r\n"
                       "  <NoneCol Value=\"clNone\"/>\r\n"
                       "  <WhiteCol Value=\"$00FFFFFF\"/>\r\n"
                       "  <SysCol Value=\"clbtnface\"/>\r\n"
                       "  <BadCol Value=\"clPink\"/>\r\n"
                       "  <Path>C:\\a b\\c</Path>\r\n"
                       "</Settings>\r\n");
        buffer.open(QIODevice::ReadOnly);
        doc.LoadFromStream(buffer);
        root = doc.GetRoot();
    }
    TXMLParser doc;
    // Points into doc, which owns the item; it is set after the load and must not be used beyond
    // doc's life.
    TXMLItem *root = nullptr;
};

} // namespace

TEST_F(XMLUtilsRead, DefaultsForMissingElementsAndEmptyValues)
{
    const QString v = QStringLiteral("Value");
    // "Bare" exists without the attribute and "Missing" does not exist at all; the typed readers
    // treat the two alike.
    for (const char *name : {"Bare", "Missing"}) {
        const QString n = QString::fromLatin1(name);
        EXPECT_EQ(ReadXMLString(root, n, v, QStringLiteral("d")), QStringLiteral("d")) << name;
        EXPECT_EQ(ReadXMLInteger(root, n, v, 7), 7) << name;
        EXPECT_TRUE(ReadXMLBool(root, n, v, true)) << name;
        EXPECT_EQ(ReadXMLFloat(root, n, v, 0.5), 0.5) << name;
        EXPECT_EQ(ReadXMLColor(root, n, v, clRed), clRed) << name;
    }
    EXPECT_EQ(ReadXMLText(root, QStringLiteral("Missing"), QStringLiteral("d")), QStringLiteral("d"));
    // The text reader does tell them apart: an element that is there but empty gives an empty
    // text, not the default.
    EXPECT_EQ(ReadXMLText(root, QStringLiteral("Bare"), QStringLiteral("d")), QString());
    EXPECT_EQ(ReadXMLText(root, QStringLiteral("path"), QString()), QStringLiteral("C:\\a b\\c"));
    // A null parent counts as missing.
    EXPECT_EQ(ReadXMLInteger(nullptr, QStringLiteral("Num"), v, 3), 3);
    EXPECT_EQ(ReadXMLText(nullptr, QStringLiteral("Path"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(FindXMLItem(nullptr, QStringLiteral("Path")), nullptr);
    EXPECT_EQ(ReadXMLParamInteger(nullptr, QStringLiteral("Version"), 9), 9);
}

TEST_F(XMLUtilsRead, TypedValuesAndTheirErrors)
{
    // In upper case, while the document has "Value" and "value".
    const QString v = QStringLiteral("VALUE");
    EXPECT_EQ(ReadXMLInteger(root, QStringLiteral("num"), v, 0), -42);
    // A leading "$" marks hexadecimal: $ff is 15 * 16 + 15 = 255.
    EXPECT_EQ(ReadXMLInteger(root, QStringLiteral("Hex"), v, 0), 255);
    EXPECT_THROW(ReadXMLInteger(root, QStringLiteral("BadNum"), v, 0), EConvertError);
    // Booleans are read as numbers, so 2 is true and 0 is false, and the word "true" is an error.
    EXPECT_TRUE(ReadXMLBool(root, QStringLiteral("Two"), v, false));
    EXPECT_FALSE(ReadXMLBool(root, QStringLiteral("Zero"), v, true));
    EXPECT_THROW(ReadXMLBool(root, QStringLiteral("Word"), v, false), EConvertError);
    EXPECT_DOUBLE_EQ(ReadXMLFloat(root, QStringLiteral("Dot"), v, 0), 1.5);
    // Both the point and the comma are taken as decimal separator, so "2,25" gives 2.25.
    EXPECT_DOUBLE_EQ(ReadXMLFloat(root, QStringLiteral("Comma"), v, 0), 2.25);
    EXPECT_THROW(ReadXMLFloat(root, QStringLiteral("Word"), v, 0), EConvertError);
    EXPECT_EQ(ReadXMLColor(root, QStringLiteral("NoneCol"), v, clRed), clNone);
    // A colour given as a number equals the named one of the same value, and names match without
    // regard to case, as the next check shows.
    EXPECT_EQ(ReadXMLColor(root, QStringLiteral("WhiteCol"), v, clRed), clWhite);
    EXPECT_EQ(ReadXMLColor(root, QStringLiteral("SysCol"), v, clRed), clBtnFace);
    EXPECT_THROW(ReadXMLColor(root, QStringLiteral("BadCol"), v, clRed), EConvertError);
    // Only the attribute reader of the element itself swallows the error.
    EXPECT_EQ(ReadXMLParamInteger(root, QStringLiteral("count"), 5), 5);
    // Hexadecimal works for attributes too: $1F is 16 + 15 = 31.
    EXPECT_EQ(ReadXMLParamInteger(root, QStringLiteral("Good"), 5), 31);
    EXPECT_EQ(ReadXMLParamInteger(root, QStringLiteral("Version"), 5), 1);
    // That this call throws is already asserted above; here just the message is read, which must
    // quote the faulty text.
    try {
        ReadXMLInteger(root, QStringLiteral("BadNum"), v, 0);
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("'12x' is not a valid integer value"));
    }
}

TEST(XMLUtils, TextConversions)
{
    // A case without a value stands for text that must be refused.
    struct IntCase {
        const char *text;
        std::optional<int> value;
    };
    // Hexadecimal covers the full 32 bits and wraps into the sign, so $FFFFFFFF is -1, while
    // $100000000 needs 33 bits and is refused. Decimal has to fit the signed range, so 2147483648
    // fails although -2147483648 passes. Leading spaces are accepted, trailing ones are not.
    const IntCase ints[] = {
        {"0", 0}, {"+17", 17}, {"-17", -17}, {"  5", 5}, {"$10", 16}, {"$7fffffff", 0x7fffffff},
        {"$FFFFFFFF", -1}, {"-$10", -16}, {"2147483647", 2147483647}, {"-2147483648", INT32_MIN},
        {"2147483648", {}}, {"$100000000", {}}, {"", {}}, {"-", {}}, {"$", {}}, {"1 ", {}},
        {"12x", {}}, {"0x10", {}}, {"1.0", {}},
    };
    for (const IntCase &c : ints) {
        const QString text = QString::fromLatin1(c.text);
        if (c.value) {
            EXPECT_EQ(StrToInt(text), *c.value) << c.text;
        } else {
            EXPECT_THROW(StrToInt(text), EConvertError) << c.text;
            // The same bad text must give the fallback here instead of an exception.
            EXPECT_EQ(StrToIntDef(text, 99), 99) << c.text;
        }
    }

    struct BoolCase {
        const char *text;
        std::optional<bool> value;
    };
    // Any number other than zero is true, with either decimal separator. "nan" and "inf" are
    // refused although many number parsers accept them.
    const BoolCase bools[] = {
        {"1", true}, {"0", false}, {"2", true}, {"-1", true}, {"0.0", false}, {"0,5", true},
        {"true", {}}, {"False", {}}, {"", {}}, {"yes", {}}, {"nan", {}}, {"inf", {}},
    };
    for (const BoolCase &c : bools) {
        const QString text = QString::fromLatin1(c.text);
        if (c.value)
            EXPECT_EQ(StrToBool(text), *c.value) << c.text;
        else
            EXPECT_THROW(StrToBool(text), EConvertError) << c.text;
    }
    EXPECT_EQ(BoolToStr(true), QStringLiteral("1"));
    EXPECT_EQ(BoolToStr(false), QStringLiteral("0"));

    // Going to text and back must return the same number, including very small and very large ones
    // and 0.1, which has no exact binary form.
    for (double d : {0.0, 1.5, -2.25, 0.1, 1e-7, 123456.789, 1e20})
        EXPECT_DOUBLE_EQ(StrToFloat(FloatToStr(d)), d) << d;
    EXPECT_EQ(FloatToStr(1.5), QStringLiteral("1.5"));
    // Malformed numbers and one too large for a double, 1e400, are errors and not silently zero or
    // infinity.
    for (const char *bad : {"", "1.2.3", "1e", ".", "abc", "1,2,3", "1e400"})
        EXPECT_THROW(StrToFloat(QString::fromLatin1(bad)), EConvertError) << bad;

    struct ColorCase {
        TColor color;
        const char *text;
    };
    // Colours with a name are written by name, others as "$" and eight hexadecimal digits with
    // leading zeros. Both directions are checked with the same table, so the two functions must
    // agree.
    const ColorCase colors[] = {
        {clNone, "clNone"}, {clBlack, "clBlack"}, {clWhite, "clWhite"}, {clWindow, "clWindow"},
        {clDefault, "clDefault"}, {0x00123456, "$00123456"}, {0x00ABCDEF, "$00ABCDEF"},
        {TColor(0xFF00FFFF), "$FF00FFFF"},
    };
    for (const ColorCase &c : colors) {
        EXPECT_EQ(ColorToString(c.color), QString::fromLatin1(c.text));
        EXPECT_EQ(StringToColor(QString::fromLatin1(c.text)), c.color) << c.text;
    }
    // Plain decimal is accepted as well; 255 is red because red is in the lowest byte of a TColor.
    EXPECT_EQ(StringToColor(QStringLiteral("255")), clRed);
    EXPECT_THROW(StringToColor(QStringLiteral("red")), EConvertError);
}

TEST(XMLUtils, BuildersShapeTheTree)
{
    TXMLParser doc;
    TXMLItem *root = doc.GetRoot();
    root->SetName(QStringLiteral("Root"));
    SetXMLParam(QStringLiteral("Version"), QStringLiteral("1"), root);
    SetXMLParam(QStringLiteral("Extra"), QStringLiteral("x"), root);
    SetXMLParam(QStringLiteral("EXTRA"), QString(), root); // removes, ignoring case
    // Setting an existing name in another case replaces the entry, spelling included, instead of
    // adding a second one.
    SetXMLParam(QStringLiteral("version"), QStringLiteral("2"), root);
    EXPECT_EQ(root->Params(), QStringList({QStringLiteral("version=2")}));

    // The item is still created and returned when the value is empty; just the attribute is left
    // out.
    TXMLItem *bare = AddXMLValueItem(QStringLiteral("Key"), QStringLiteral("Value"), QString(), root);
    EXPECT_TRUE(bare->Params().isEmpty());
    TXMLItem *text = AddXMLTextItem(QStringLiteral("Text"), QStringLiteral("t"), root);
    // Text items are marked as one-line, which fits <Text>t</Text> standing on a single line in
    // the bytes below.
    EXPECT_TRUE(text->oneLine());
    // A null parent yields null, so the result has to be checked before use when the parent may be
    // missing.
    EXPECT_EQ(AddXMLItem(QStringLiteral("X"), nullptr), nullptr);
    EXPECT_EQ(doc.saveToBytes(),
              QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
                         "<Root version=\"2\">\r\n  <Key/>\r\n  <Text>t</Text>\r\n</Root>\r\n"));
}
