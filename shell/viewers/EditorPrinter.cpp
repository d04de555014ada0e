/*
 * Prints an editor's text through QsciPrinter, with margins, line numbers and header and footer
 * bands computed in the printer's pixels. PrintDocument sets up a hidden view on the same
 * document, runs countPages as a pass without drawing, and then lets printRange print the pages.
 * Both passes go through formatPage, which gives the text area and, when drawing, adds the bands.
 * The page count, the number width and the print time are members that PrintDocument fills before
 * formatPage reads them, so the settings, Title and PrintTime must be in place before it is
 * called.
 */
#include "shell/viewers/EditorPrinter.h"

#include "core/viewers/PrintLayout.h"
#include "core/theme/ui/ThemeStyle.h"

#include <Qsci/qsciscintilla.h>

#include <QFontMetrics>
#include <QMap>
#include <QPainter>
#include <QPaintDevice>

#include <algorithm>

namespace velmora::shell {

namespace {

// An inch has 25.4 mm, so a device of 254 dpi gives 10 pixels per millimetre. The two directions
// are asked separately because their resolutions may differ.
double pixelsPerMillimetre(const QPaintDevice *device, bool vertical)
{
    return (vertical ? device->logicalDpiY() : device->logicalDpiX()) / 25.4;
}

// Copies the editor's style definitions into the print copy.
void copyStyles(QsciScintilla *from, QsciScintilla *to)
{
    // Scintilla numbers its styles from 0 to 255; the default and line number styles lie in that
    // range and are copied too.
    for (long style = 0; style < 256; ++style) {
        to->SendScintilla(QsciScintilla::SCI_STYLESETFORE, style,
                          from->SendScintilla(QsciScintilla::SCI_STYLEGETFORE, style));
        to->SendScintilla(QsciScintilla::SCI_STYLESETBACK, style,
                          from->SendScintilla(QsciScintilla::SCI_STYLEGETBACK, style));
        to->SendScintilla(QsciScintilla::SCI_STYLESETBOLD, style,
                          from->SendScintilla(QsciScintilla::SCI_STYLEGETBOLD, style));
        to->SendScintilla(QsciScintilla::SCI_STYLESETITALIC, style,
                          from->SendScintilla(QsciScintilla::SCI_STYLEGETITALIC, style));
        to->SendScintilla(QsciScintilla::SCI_STYLESETUNDERLINE, style,
                          from->SendScintilla(QsciScintilla::SCI_STYLEGETUNDERLINE, style));
        // The fractional size is in hundredths of a point: 9.5 points go over as 950 and are not
        // rounded.
        to->SendScintilla(QsciScintilla::SCI_STYLESETSIZEFRACTIONAL, style,
                          from->SendScintilla(QsciScintilla::SCI_STYLEGETSIZEFRACTIONAL, style));
        char name[256] = {};
        const long length = from->SendScintilla(QsciScintilla::SCI_STYLEGETFONT, style, name);
        // An empty name, or one that does not fit the buffer with its final zero, is not passed
        // on; the copy then keeps the font it had.
        if (length > 0 && length < long(sizeof name))
            to->SendScintilla(QsciScintilla::SCI_STYLESETFONT, style, name);
    }
}

// Every style drawn as the default one: printing without highlighting.
void plainStyles(QsciScintilla *e)
{
    const long def = QsciScintilla::STYLE_DEFAULT;
    char name[256] = {};
    const long length = e->SendScintilla(QsciScintilla::SCI_STYLEGETFONT, def, name);
    const long size = e->SendScintilla(QsciScintilla::SCI_STYLEGETSIZEFRACTIONAL, def);
    for (long style = 0; style < 256; ++style) {
        // The line numbers keep the look copied from the editor; the other styles become black on
        // white in the default font and size.
        if (style == QsciScintilla::STYLE_LINENUMBER)
            continue;
        e->SendScintilla(QsciScintilla::SCI_STYLESETFORE, style, 0L);
        e->SendScintilla(QsciScintilla::SCI_STYLESETBACK, style, 0xFFFFFFL);
        e->SendScintilla(QsciScintilla::SCI_STYLESETBOLD, style, 0L);
        e->SendScintilla(QsciScintilla::SCI_STYLESETITALIC, style, 0L);
        e->SendScintilla(QsciScintilla::SCI_STYLESETUNDERLINE, style, 0L);
        e->SendScintilla(QsciScintilla::SCI_STYLESETSIZEFRACTIONAL, style, size);
        if (length > 0 && length < long(sizeof name))
            e->SendScintilla(QsciScintilla::SCI_STYLESETFONT, style, name);
    }
}

} // namespace

// The measured rows of one header or footer. Rows[0] belongs to line number 1, and a Height of 0
// tells formatPage that there is nothing to draw.
struct TEditorPrinter::TBand {
    // Height of each row (line numbers 1, 2, ...) and of the whole band.
    QList<int> Rows;
    int Height = 0;
    int Margin = 0; // the internal margin in pixels
};

TEditorPrinter::TEditorPrinter(PrinterMode mode) : QsciPrinter(mode)
{
    // Margins count from the paper's edges.
    setFullPage(true);
}

TEditorPrinter::~TEditorPrinter() = default;

QFont TEditorPrinter::LineFont(const core::TPrintFont &f)
{
    QFont font(f.Name);
    // Qt does not accept a point size of 0 or less, so such a setting prints at 1 point.
    font.setPointSize(std::max(1, f.Size));
    font.setBold(f.Bold);
    font.setItalic(f.Italic);
    font.setUnderline(f.Underline);
    return font;
}

// Lines with the same number share a row, for example a left and a right one. The highest number
// gives the count of rows, and the tallest font in a row gives its height: lines numbered 1, 1 and
// 3 make three rows, the second of them empty. Without any lines the band stays at height 0.
TEditorPrinter::TBand TEditorPrinter::band(const core::TPrintHeaderFooter &part, QPaintDevice *device) const
{
    TBand b;
    int rows = 0;
    for (const core::TPrintLine &line : part.Lines)
        rows = std::max(rows, line.LineNumber);
    // Keeps a huge line number in the settings from creating a list of that size. Lines beyond the
    // limit are left out here and in drawBand.
    rows = std::min(rows, 1000);
    if (rows == 0)
        return b;
    const int empty = QFontMetrics(LineFont(part.DefaultFont), device).height();
    b.Rows = QList<int>(rows, 0);
    for (const core::TPrintLine &line : part.Lines) {
        if (line.LineNumber < 1 || line.LineNumber > rows)
            continue;
        int &h = b.Rows[line.LineNumber - 1];
        h = std::max(h, QFontMetrics(LineFont(line.Font), device).height());
    }
    // A height of 0 marks a row that no line uses; it still takes the space of a line in the
    // default font.
    for (int &h : b.Rows)
        if (h == 0)
            h = empty;
    const core::TUnitSystem unit = m_settings.UnitSystem;
    // The margin counts above and below the rows: rows of 40 and 50 pixels with a margin of 10
    // make a band of 110.
    b.Margin = int(m_settings.HFInternalMargin * core::MillimetresPerUnit(unit) * pixelsPerMillimetre(device, true));
    b.Height = 2 * b.Margin;
    for (int h : b.Rows)
        b.Height += h;
    return b;
}

// The text area of a page, measured from the paper's edges. At 10 pixels per millimetre, a left
// margin of 20 mm and a gutter of 5 mm start the text at pixel 250. Margins larger than the paper
// give a width or height of 0 or less, which PrintDocument checks for.
QRect TEditorPrinter::bodyRect(QPaintDevice *device, int page) const
{
    const core::TPrintSettings &s = m_settings;
    const double mm = core::MillimetresPerUnit(s.UnitSystem);
    const double px = pixelsPerMillimetre(device, false);
    const double py = pixelsPerMillimetre(device, true);
    int left = int((s.Left + s.Gutter) * mm * px);
    int right = int(s.Right * mm * px);
    // On even pages the gutter moves to the right side with the left margin. The sum of both sides
    // stays the same, so the text is equally wide on all pages.
    if (s.MirrorMargins && page % 2 == 0)
        std::swap(left, right);
    const int top = int(s.Top * mm * py);
    const int bottom = int(s.Bottom * mm * py);
    return QRect(left, top, device->width() - left - right, device->height() - top - bottom);
}

// Draws from back to front: the filled box, its frame, then the text. The band must have been
// measured for the same part and device, since the row heights are used as they are.
void TEditorPrinter::drawBand(QPainter &painter, const core::TPrintHeaderFooter &part, const TBand &b,
                              const QRect &box, int page) const
{
    if (part.ShowBox)
        painter.fillRect(box, core::ThemeColor(part.BoxColor));
    const QColor lineColor = core::ThemeColor(part.BorderColor);
    // A pen of width 0 is cosmetic: it draws one pixel wide at any resolution.
    painter.setPen(QPen(lineColor.isValid() ? lineColor : QColor(Qt::black), 0));
    if (part.ShowBorder) {
        painter.setBrush(Qt::NoBrush);
        // Qt draws a rectangle's outline one pixel past its width and height, so the frame is made
        // smaller by one to stay inside the filled box.
        painter.drawRect(box.adjusted(0, 0, -1, -1));
    }
    const double mm = core::MillimetresPerUnit(m_settings.UnitSystem);
    const double px = pixelsPerMillimetre(painter.device(), false);
    const int leftIndent = int(m_settings.LeftHFTextIndent * mm * px);
    const int rightIndent = int(m_settings.RightHFTextIndent * mm * px);
    const bool mirrored = part.MirrorPosition && page % 2 == 0;
    for (const core::TPrintLine &line : part.Lines) {
        if (line.LineNumber < 1 || line.LineNumber > b.Rows.size())
            continue;
        int y = box.top() + b.Margin;
        for (int i = 0; i < line.LineNumber - 1; ++i)
            y += b.Rows.at(i);
        const QRect row(box.left() + leftIndent, y, box.width() - leftIndent - rightIndent, b.Rows.at(line.LineNumber - 1));
        // Centred lines stay centred on mirrored pages; left and right change places.
        Qt::Alignment align = Qt::AlignHCenter;
        if (line.Alignment == core::plaLeft)
            align = mirrored ? Qt::AlignRight : Qt::AlignLeft;
        else if (line.Alignment == core::plaRight)
            align = mirrored ? Qt::AlignLeft : Qt::AlignRight;
        // Bound to the painter's device, the font has the resolution at which band() measured it.
        painter.setFont(QFont(LineFont(line.Font), painter.device()));
        painter.setPen(Qt::black);
        // Aligned at the bottom, a small font stands at the foot of a row that a larger font made
        // taller.
        painter.drawText(row, int(align | Qt::AlignBottom) | Qt::TextSingleLine,
                         core::ExpandPrintMacros(line.Content, page, m_pageCount, Title, m_when));
    }
}

// Runs for each page in the counting pass and again while printing. The area is set before the
// early return, so that both passes break the pages at the same places.
void TEditorPrinter::formatPage(QPainter &painter, bool drawing, QRect &area, int pagenr)
{
    QPaintDevice *device = painter.device();
    const QRect body = bodyRect(device, pagenr);
    area = body;
    // The area grows to the left by the width of the numbers, so the numbers stand in the margin
    // and the text keeps its left edge, as far as the paper allows. Otherwise the numbers take
    // their room from the text. The bands use the body and do not move.
    if (m_settings.LinesNumber && m_settings.LinesNumberInMargin)
        area.setLeft(std::max(0, area.left() - m_lineNumberWidth));
    if (!drawing)
        return;
    const double mm = core::MillimetresPerUnit(m_settings.UnitSystem);
    const double py = pixelsPerMillimetre(device, true);
    // Keeps the fonts, pens and brushes of the bands out of the text drawn next with this painter.
    painter.save();
    const TBand header = band(m_settings.PageHeader, device);
    if (header.Height > 0) {
        // The header distance runs from the paper's top to the band's lower edge, so more rows
        // grow upwards: with the edge at pixel 150, a band of 110 starts at 40.
        const int bottom = int(m_settings.Header * mm * py);
        const QRect box(body.left(), bottom - header.Height, body.width(), header.Height);
        drawBand(painter, m_settings.PageHeader, header, box, pagenr);
        if (m_settings.PageHeader.Line)
            painter.drawLine(box.left(), box.bottom(), box.right(), box.bottom());
    }
    const TBand footer = band(m_settings.PageFooter, device);
    if (footer.Height > 0) {
        // The footer is the reverse: its distance from the paper's bottom fixes the upper edge,
        // and more rows grow downwards.
        const int top = device->height() - int(m_settings.Footer * mm * py);
        const QRect box(body.left(), top, body.width(), footer.Height);
        drawBand(painter, m_settings.PageFooter, footer, box, pagenr);
        if (m_settings.PageFooter.Line)
            painter.drawLine(box.left(), box.top(), box.right(), box.top());
    }
    painter.restore();
}

// Formats the text page by page without drawing; Scintilla returns the position at which the next
// page starts. The page number goes to formatPage because mirrored margins depend on it.
int TEditorPrinter::countPages(QsciScintilla *copy, QPainter &painter)
{
    const long end = copy->SendScintilla(QsciScintilla::SCI_GETLENGTH);
    long pos = 0;
    int page = 0;
    while (pos < end) {
        ++page;
        QRect area;
        formatPage(painter, false, area, page);
        const long next = copy->SendScintilla(QsciScintilla::SCI_FORMATRANGE, false, &painter, area, pos, end);
        // Without progress the loop would not end.
        if (next <= pos)
            return -1; // not one line fits on the page
        pos = next;
    }
    return std::max(page, 1);
}

int TEditorPrinter::PrintDocument(QsciScintilla *editor)
{
    QPainter painter;
    if (!painter.begin(this)) {
        m_error = QStringLiteral("the printer cannot be opened");
        return -1;
    }
    const int pages = PrintDocument(editor, painter);
    // Ends the print job before the caller gets the page count.
    painter.end();
    return pages;
}

int TEditorPrinter::PrintDocument(QsciScintilla *editor, QPainter &painter)
{
    m_error.clear();
    m_pageCount = 0;
    if (!editor) {
        m_error = QStringLiteral("there is no text to print");
        return -1;
    }
    // Taken once, so that all pages carry the same time however long the printing lasts.
    m_when = PrintTime.isValid() ? PrintTime : QDateTime::currentDateTime();
    // All the text styled before it is copied.
    editor->SendScintilla(QsciScintilla::SCI_COLOURISE, 0L, -1L);
    QsciScintilla copy;
    copy.setAttribute(Qt::WA_DontShowOnScreen);
    // The text and its style numbers come with the shared document. The look of each style, the
    // tab width and the margins belong to the view and have to be set on the copy.
    copy.setDocument(editor->document());
    copyStyles(editor, &copy);
    copy.setTabWidth(editor->tabWidth());
    // Has to follow copyStyles, which would bring the highlighting back.
    if (!m_settings.HighLight)
        plainStyles(&copy);
    // Highlighting without colours still prints bold and italic, but in black.
    copy.SendScintilla(QsciScintilla::SCI_SETPRINTCOLOURMODE,
                       long(m_settings.HighLight && m_settings.Colors ? QsciScintilla::SC_PRINT_COLOURONWHITE
                                                                      : QsciScintilla::SC_PRINT_BLACKONWHITE));
    for (int m = 0; m < 5; ++m)
        copy.setMarginWidth(m, 0);
    m_lineNumberWidth = 0;
    if (m_settings.LinesNumber) {
        copy.setMarginType(0, QsciScintilla::NumberMargin);
        // One digit more than the highest line number needs, as space beside the text: 250 lines
        // give "9999".
        const QString digits(QString::number(std::max(1, copy.lines())).size() + 1, QLatin1Char('9'));
        copy.setMarginWidth(0, digits);
        char name[256] = {};
        copy.SendScintilla(QsciScintilla::SCI_STYLEGETFONT, long(QsciScintilla::STYLE_LINENUMBER), name);
        QFont font(QString::fromLatin1(name));
        font.setPointSize(std::max(1, int(copy.SendScintilla(QsciScintilla::SCI_STYLEGETSIZE,
                                                             long(QsciScintilla::STYLE_LINENUMBER)))));
        // The same digits measured in the printer's pixels, by which formatPage widens the area.
        m_lineNumberWidth = QFontMetrics(font, painter.device()).horizontalAdvance(digits);
    }
    setWrapMode(m_settings.Wrap ? QsciScintilla::WrapWord : QsciScintilla::WrapNone);

    // Page 1 stands for all pages, since mirroring only exchanges the sides.
    const QRect body = bodyRect(painter.device(), 1);
    if (body.width() <= 0 || body.height() <= 0) {
        m_error = QStringLiteral("the margins leave no room for the text");
        return -1;
    }
    if (copy.length() == 0) {
        // An empty text still gives one page with its header and footer.
        m_pageCount = 1;
        QRect area;
        formatPage(painter, true, area, 1);
        return 1;
    }
    const int pages = countPages(&copy, painter);
    if (pages < 0) {
        m_error = QStringLiteral("the margins leave no room for a line of text");
        return -1;
    }
    // Must be known before printRange, whose calls of formatPage put it into the headers and
    // footers.
    m_pageCount = pages;
    if (!printRange(&copy, painter)) {
        m_error = QStringLiteral("the pages could not be printed");
        return -1;
    }
    return pages;
}

} // namespace velmora::shell
