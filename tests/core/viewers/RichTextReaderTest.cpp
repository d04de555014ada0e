/*
 * Feeds small RTF byte strings to the rich text reader and checks the document that comes back:
 * paragraphs with an alignment, made of runs that carry text, font, size, styles and colour.
 * IsRichText judges the leading bytes, ReadRichText does the parsing. Damaged input raises no
 * error; the reader returns what it understood and sets Truncated when the text stops before its
 * closing brace.
 */
#include "core/viewers/RichTextReader.h"

#include <gtest/gtest.h>

using namespace velmora::core;

TEST(RichTextReader, ReadsParagraphsRunsFontsAndColours)
{
    const QByteArray rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil Arial;}{\\f1\\fmodern\\fcharset0 Courier New;}}\r\n"
        "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green128\\blue0;}\r\n"
        "{\\*\\generator Writer 1.0;}\\viewkind4\\uc1\\pard\\qc\\f0\\fs28 Title\\par\r\n"
        "\\pard\\f1\\fs20 plain \\b bold\\b0 , \\i italic\\i0 , \\ul under\\ulnone , \\cf1 red\\cf0\\par\r\n"
        "\\qr tab\\tab end\\line next\\par\r\n"
        "}";
    ASSERT_TRUE(IsRichText(rtf));
    const TRichTextDocument doc = ReadRichText(rtf);
    EXPECT_FALSE(doc.Truncated);
    ASSERT_EQ(doc.Paragraphs.size(), 3);
    const TRichTextParagraph &title = doc.Paragraphs.at(0);
    EXPECT_EQ(title.Alignment, rtaCenter);
    ASSERT_EQ(title.Runs.size(), 1);
    EXPECT_EQ(title.Runs.at(0).Text, QStringLiteral("Title"));
    EXPECT_EQ(title.Runs.at(0).FontName, QStringLiteral("Arial"));
    // The \fs word counts half points, so 28 means 14 points.
    EXPECT_EQ(title.Runs.at(0).FontSize, 14.0);

    const TRichTextParagraph &body = doc.Paragraphs.at(1);
    // \pard resets the paragraph, so the title's centring does not carry over.
    EXPECT_EQ(body.Alignment, rtaLeft);
    EXPECT_EQ(body.PlainText(), QStringLiteral("plain bold, italic, under, red"));
    QStringList styled;
    for (const TRichTextRun &run : body.Runs) {
        EXPECT_EQ(run.FontName, QStringLiteral("Courier New"));
        if (run.Bold)
            styled << QStringLiteral("b:") + run.Text;
        if (run.Italic)
            styled << QStringLiteral("i:") + run.Text;
        if (run.Underline)
            styled << QStringLiteral("u:") + run.Text;
        if (run.HasColor)
            styled << QStringLiteral("c%1:").arg(run.Color, 6, 16, QLatin1Char('0')) + run.Text;
    }
    EXPECT_EQ(styled, (QStringList{"b:bold", "i:italic", "u:under", "cff0000:red"}));
    EXPECT_EQ(doc.Paragraphs.at(2).Alignment, rtaRight);
    EXPECT_EQ(doc.Paragraphs.at(2).PlainText(), QStringLiteral("tab\tend") + QChar(QChar::LineSeparator) + "next");
}

TEST(RichTextReader, CharactersEscapesAndUnknownWords)
{
    const struct {
        QByteArray body;
        QString text;
    } cases[] = {
        {"caf\\'e9 \\'80", QStringLiteral("caf\u00e9 \u20ac")},
        {"\\u8364?x \\uc2\\u-3913??y", QStringLiteral("\u20acx \uf0b7y")},
        {"a\\{b\\}c\\\\d", QStringLiteral("a{b}c\\d")},
        // A word the reader does not know leaves its text plain.
        {"\\unknownword12 kept {\\strange more}", QStringLiteral("kept more")},
        // Destinations marked \* and pictures are left out.
        {"x{\\*\\shppict{\\pict\\pngblip 89504e47}}{\\pict ff00}y", QStringLiteral("xy")},
        {"\\bin3 {}}z", QStringLiteral("z")},
        {"\\ldblquote q\\rdblquote  \\emdash", QStringLiteral("\u201cq\u201d \u2014")},
    };
    for (const auto &c : cases) {
        const TRichTextDocument doc = ReadRichText("{\\rtf1 " + c.body + "}");
        EXPECT_EQ(doc.PlainText(), c.text) << c.body.constData();
        EXPECT_FALSE(doc.Truncated) << c.body.constData();
    }
}

// A text cut in the middle gives what was read, marked truncated; bytes
// that are no rich text are recognised as such.
TEST(RichTextReader, TruncatedTextKeepsWhatWasRead)
{
    const QByteArray full = "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\b first\\b0\\par second \\'e";
    // The text never closes its first group, so the full length counts as cut too, as does the
    // empty text at 0.
    for (int cut = 0; cut <= full.size(); ++cut) {
        const TRichTextDocument doc = ReadRichText(full.left(cut));
        EXPECT_TRUE(doc.Truncated) << cut;
    }
    const TRichTextDocument doc = ReadRichText(full);
    // The final \'e has one of its two hex digits and yields no character.
    EXPECT_EQ(doc.PlainText(), QStringLiteral("first\nsecond "));
    EXPECT_FALSE(IsRichText("plain text"));
    EXPECT_FALSE(IsRichText(""));
    // A byte order mark and line breaks ahead of the opening brace do not hide the signature.
    EXPECT_TRUE(IsRichText("\xEF\xBB\xBF\r\n{\\rtf1}"));
    // Deep nesting and stray closing braces are harmless.
    EXPECT_FALSE(ReadRichText("{\\rtf1 a}}}b").Truncated);
    EXPECT_TRUE(ReadRichText("{\\rtf1 " + QByteArray(100000, '{') + "x").Truncated);
}
