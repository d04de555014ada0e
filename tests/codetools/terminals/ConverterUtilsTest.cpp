// The number converter's fields and the ASCII chart's rows.

#include "codetools/terminals/ConverterUtils.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace velmora::codetools;
using F = TConverterField;

namespace {

// Types `text` into the focused field key by key, as the window does.
void type(TConverter &c, F f, const QString &text)
{
    QString now = c.field(f).text;
    for (QChar k : text) {
        c.keyPressed(f, k);
        now += k;
        c.changed(f, now, true);
    }
}

// Presses the keys of `text`, then changes the field to it at once (a paste
// after the keys, so no value in between converts).
void enter(TConverter &c, F f, const QString &text)
{
    for (QChar k : text)
        c.keyPressed(f, k);
    c.changed(f, text, true);
}

TConverter withWidth(int width)
{
    TConverter c;
    c.setWidth(width, nullptr);
    return c;
}

} // namespace

TEST(ConverterUtilsTest, KeyFilters)
{
    const struct {
        F field;
        const char *accepted;
        const char *refused;
    } cases[] = {
        {F::Decimal, "0123456789\b", ". xAaF-+"},
        {F::Hexa, "0123456789abcdefABCDEF \b", ".gGxX-"},
        {F::Binary, "01 \b", ".2aA-"},
    };
    for (const auto &c : cases) {
        for (const char *k = c.accepted; *k; ++k)
            EXPECT_TRUE(ConverterKeyAccepted(c.field, QChar(*k))) << int(c.field) << *k;
        for (const char *k = c.refused; *k; ++k)
            EXPECT_FALSE(ConverterKeyAccepted(c.field, QChar(*k))) << int(c.field) << *k;
    }
}

TEST(ConverterUtilsTest, Grouping)
{
    EXPECT_EQ(GroupHexText("AB", 2), "AB");
    EXPECT_EQ(GroupHexText("ABCD", 4), "AB CD");
    EXPECT_EQ(GroupHexText("0123ABCD", 8), "01 23 AB CD");
    EXPECT_EQ(GroupBinText("10101010", 2), "10101010");
    EXPECT_EQ(GroupBinText("1111000011110000", 4), "11110000 11110000");
    EXPECT_EQ(GroupBinText(QString(32, '1'), 8), "11111111 11111111 11111111 11111111");
}

TEST(ConverterUtilsTest, ConversionsAndLimits)
{
    const struct {
        int width;
        F field;
        const char *typed;
        const char *decimal, *hexa, *binary; // texts of the three fields afterwards
        F messageField;
        const char *message;
    } cases[] = {
        {8, F::Decimal, "4294967295", "4294967295", "FF FF FF FF", "11111111 11111111 11111111 11111111", F::Decimal, ""},
        {8, F::Decimal, "4294967296", "4294967296", "", "", F::Decimal, "Out of Range !"},
        {8, F::Decimal, "99999999999999999999", "99999999999999999999", "", "", F::Decimal, "Out of Range !"},
        {2, F::Decimal, "255", "255", "FF", "11111111", F::Decimal, ""},
        {4, F::Decimal, "4660", "4660", "12 34", "00010010 00110100", F::Decimal, ""},
        {2, F::Hexa, "100", "256", "100", "", F::Hexa, "Out of Range !"},
        {8, F::Hexa, "1 2 3 4 5 6 7 8 9", "", "1 2 3 4 5 6 7 8 9", "", F::Hexa, "Out of Range !"},
        {8, F::Hexa, "dead beef", "3735928559", "dead beef", "11011110 10101101 10111110 11101111", F::Hexa, ""},
        {4, F::Binary, "10000000000000000", "", "", "10000000000000000", F::Binary, "Out of Range !"},
        {8, F::Binary, "10000000000000000000000000000000", "2147483648", "80 00 00 00",
         "10000000000000000000000000000000", F::Binary, ""},
        {2, F::Binary, "0000 0101", "5", "05", "0000 0101", F::Binary, ""},
    };
    for (const auto &c : cases) {
        TConverter conv = withWidth(c.width);
        enter(conv, c.field, QString::fromLatin1(c.typed));
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(conv.field(F::Decimal).text, c.decimal);
        EXPECT_EQ(conv.field(F::Hexa).text, c.hexa);
        EXPECT_EQ(conv.field(F::Binary).text, c.binary);
        EXPECT_EQ(conv.field(c.messageField).message, c.message);
        for (F f : {F::Decimal, F::Hexa, F::Binary})
            EXPECT_FALSE(conv.field(f).invalid);
    }
}

TEST(ConverterUtilsTest, OutOfRangeLeavesTheOtherFieldsAsTheyWere)
{
    TConverter c;
    type(c, F::Decimal, "17");
    EXPECT_EQ(c.field(F::Hexa).text, "00 00 00 11");
    c.changed(F::Decimal, "", true);
    type(c, F::Decimal, "4294967296");
    EXPECT_EQ(c.field(F::Decimal).message, "Out of Range !");
    // The last good value, 429496729, stays in the other fields.
    EXPECT_EQ(c.field(F::Hexa).text, "19 99 99 99");
    EXPECT_EQ(c.field(F::Binary).text, "00011001 10011001 10011001 10011001");

    TConverter h = withWidth(2);
    type(h, F::Hexa, "7");
    EXPECT_EQ(h.field(F::Binary).text, "00000111");
    type(h, F::Hexa, "00");
    EXPECT_EQ(h.field(F::Decimal).text, "1792");
    EXPECT_EQ(h.field(F::Binary).text, "01110000"); // from "70", the last value that fit
    EXPECT_EQ(h.field(F::Hexa).message, "Out of Range !");
}

TEST(ConverterUtilsTest, InvalidCharactersStopConversionWithAMessage)
{
    TConverter c;
    type(c, F::Decimal, "12x");
    EXPECT_TRUE(c.field(F::Decimal).invalid);
    EXPECT_EQ(c.field(F::Decimal).message, "Invalide character.");
    EXPECT_EQ(c.field(F::Hexa).text, "00 00 00 0C");
    type(c, F::Decimal, "3");
    EXPECT_EQ(c.field(F::Hexa).text, "00 00 00 0C"); // "12x3" converts nothing
    // Backspace clears the mark; the field converts again once the x is gone.
    c.keyPressed(F::Decimal, QChar(8));
    c.changed(F::Decimal, "12x", true);
    EXPECT_TRUE(c.field(F::Decimal).invalid);
    c.keyPressed(F::Decimal, QChar(8));
    c.changed(F::Decimal, "12", true);
    EXPECT_FALSE(c.field(F::Decimal).invalid);
    EXPECT_EQ(c.field(F::Decimal).message, "");

    // The point is refused by the key filter of every field, so it never
    // leaves a field marked invalid without its message.
    for (F f : {F::Decimal, F::Hexa, F::Binary}) {
        TConverter d;
        type(d, f, "1.");
        EXPECT_TRUE(d.field(f).invalid);
        EXPECT_EQ(d.field(f).message, "Invalide character.") << int(f);
    }
    // Pasted text with a bad character shows the message too.
    TConverter p;
    p.changed(F::Binary, "0120", true);
    EXPECT_EQ(p.field(F::Binary).message, "Invalide character.");
}

TEST(ConverterUtilsTest, EveryTextChangeConvertsOrShowsTheError)
{
    // 123, Home, Delete: the Delete key carries a control character and is
    // no typed character; the new text converts.
    TConverter c;
    type(c, F::Decimal, "123");
    EXPECT_EQ(c.field(F::Hexa).text, "00 00 00 7B");
    for (const QChar key : {QChar(0x7F), QChar(8), QChar(0x16), QChar(0x03), QChar(0x18), QChar('\r')}) {
        c.keyPressed(F::Decimal, key);
        EXPECT_FALSE(c.field(F::Decimal).invalid) << key.unicode();
    }
    c.changed(F::Decimal, "23", true);
    EXPECT_EQ(c.field(F::Decimal).message, "");
    EXPECT_EQ(c.field(F::Hexa).text, "00 00 00 17");
    // Pasted (Ctrl+V: a control character, then the whole text at once).
    c.keyPressed(F::Decimal, QChar(0x16));
    c.changed(F::Decimal, "65535", true);
    EXPECT_EQ(c.field(F::Hexa).text, "00 00 FF FF");
    EXPECT_EQ(c.field(F::Binary).text, "00000000 00000000 11111111 11111111");

    // An error under one field goes when another field makes the value valid.
    type(c, F::Hexa, "G");
    EXPECT_EQ(c.field(F::Hexa).message, "Invalide character.");
    c.changed(F::Decimal, "5", true);
    EXPECT_EQ(c.field(F::Hexa).text, "00 00 00 05");
    EXPECT_EQ(c.field(F::Hexa).message, "");
    EXPECT_FALSE(c.field(F::Hexa).invalid);
    // A refused key whose text is then taken away again: the field converts.
    c.keyPressed(F::Binary, QChar('2'));
    EXPECT_EQ(c.field(F::Binary).message, "Invalide character.");
    c.changed(F::Binary, "1111", true);
    EXPECT_EQ(c.field(F::Binary).message, "");
    EXPECT_EQ(c.field(F::Decimal).text, "15");
}

TEST(ConverterUtilsTest, WidthChangeConvertsTheFocusedFieldOnly)
{
    TConverter c;
    type(c, F::Decimal, "300");
    EXPECT_EQ(c.field(F::Hexa).text, "00 00 01 2C");
    const F focused = F::Decimal;
    c.setWidth(2, &focused);
    EXPECT_EQ(c.field(F::Decimal).message, "Out of Range !");
    c.setWidth(4, &focused);
    EXPECT_EQ(c.field(F::Hexa).text, "01 2C");
    EXPECT_EQ(c.field(F::Binary).text, "00000001 00101100");
    c.setWidth(8, nullptr); // chosen with the mouse: nothing changes yet
    EXPECT_EQ(c.field(F::Hexa).text, "01 2C");
}

TEST(ConverterUtilsTest, ASCIIChartRows)
{
    const QStringList rows = ASCIIChartRows();
    ASSERT_EQ(rows.size(), 257);
    EXPECT_EQ(rows.last(), "");
    const struct {
        int code;
        const char *row;
    } cases[] = {
        {0, "0|$00|0000 0000|NUL|Null"},
        {10, "10|$0A|0000 1010|LF|Line feed"},
        {23, "23|$17|0001 0111|ETB|End of transmission block"},
        {32, "32|$20|0010 0000|SP|Space"},
        {65, "65|$41|0100 0001|A|"},
        {124, "124|$7C|0111 1100|||"},
        {127, "127|$7F|0111 1111|DEL|Delete"},
        {233, "233|$E9|1110 1001|é|"},
        {255, "255|$FF|1111 1111|ÿ|"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rows.at(c.code), QString::fromUtf8(c.row));
    // Every row's fields, the separator's own row too.
    for (int code = 0; code < 256; ++code) {
        const QStringList fields = ASCIIRowFields(rows.at(code));
        ASSERT_EQ(fields.size(), 5) << code;
        EXPECT_EQ(fields.at(3), ASCIISymbol(code)) << code;
        EXPECT_EQ(fields.at(4), ASCIIName(code)) << code;
    }
    EXPECT_EQ(ASCIIRowFields(rows.at(124)), (QStringList{"124", "$7C", "0111 1100", "|", ""}));
    EXPECT_EQ(ASCIIRowFields(rows.last()), QStringList());
    for (int code = 1; code < 33; ++code)
        EXPECT_FALSE(ASCIIName(code).isEmpty()) << code;
    EXPECT_EQ(ASCIIName(33), "");
}

TEST(ConverterUtilsTest, ASCIICopyForms)
{
    using C = TASCIICopyForm;
    EXPECT_EQ(ASCIICopyText(65, C::Decimal), "65");
    EXPECT_EQ(ASCIICopyText(65, C::Hexa), "$41");
    EXPECT_EQ(ASCIICopyText(65, C::Binary), "0100 0001");
    EXPECT_EQ(ASCIICopyText(65, C::Char), "A");
    EXPECT_EQ(ASCIICopyText(200, C::Char), QString::fromUtf8("È"));
    EXPECT_FALSE(ASCIICopyAllowed(10, C::Char));
    EXPECT_TRUE(ASCIICopyAllowed(10, C::Binary));
    EXPECT_TRUE(ASCIICopyAllowed(32, C::Char));
    EXPECT_FALSE(ASCIICopyAllowed(256, C::Decimal));
}
