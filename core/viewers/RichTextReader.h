#pragma once

// A reader of the rich text (RTF) the text viewer shows: paragraphs with
// their alignment, runs of text with font, size, bold, italic, underline and
// colour, tabs and line breaks, the 8-bit (\'hh, Windows-1252) and Unicode
// (\uN) characters. The font and colour tables are read; other destinations
// (pictures, style sheet, document information, headers, "\*" groups) are
// skipped. A control word the reader does not know is ignored: the text it
// governs is shown plain.
//
// The reader never fails: bytes that do not start with "{\rtf" are not rich
// text (IsRichText), and a text that ends before its groups close gives what
// was read with Truncated set.

#include <QByteArray>
#include <QList>
#include <QString>

namespace velmora::core {

struct TRichTextRun {
    QString Text;
    QString FontName;   // empty: the viewer's font
    double FontSize = 0; // points; 0: the viewer's size
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool HasColor = false;
    quint32 Color = 0; // 0xRRGGBB
};

enum TRichTextAlignment { rtaLeft = 0, rtaCenter = 1, rtaRight = 2, rtaJustify = 3 };

struct TRichTextParagraph {
    TRichTextAlignment Alignment = rtaLeft;
    QList<TRichTextRun> Runs;
    QString PlainText() const;
};

struct TRichTextDocument {
    QList<TRichTextParagraph> Paragraphs;
    // The text ended inside an open group.
    bool Truncated = false;
    QString PlainText() const;
};

bool IsRichText(const QByteArray &bytes);
TRichTextDocument ReadRichText(const QByteArray &bytes);

} // namespace velmora::core
