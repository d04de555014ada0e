#pragma once

// The print component of the source editor: a QsciPrinter that lays out the
// pages of an editor's text with the print settings (margins in their unit,
// line numbers, highlighting, colours, wrapping) and draws the page header
// and footer with their frames and lines, the macros replaced for each page.
// A first pass lays the pages out without drawing to know $PAGECOUNT$.
//
// The text is printed from a hidden copy of the editor that shares its
// document and styles, so the user's editor keeps its margins and markers.

#include "core/settings/ApplicationSettings.h"

#include <Qsci/qsciprinter.h>

#include <QDateTime>
#include <QFont>
#include <QString>

class QsciScintilla;
class QPaintDevice;

namespace velmora::shell {

class TEditorPrinter : public QsciPrinter
{
public:
    explicit TEditorPrinter(PrinterMode mode = HighResolution);
    ~TEditorPrinter() override;

    core::TPrintSettings &Settings() { return m_settings; }
    const core::TPrintSettings &Settings() const { return m_settings; }
    void SetSettings(const core::TPrintSettings &settings) { m_settings = settings; }
    // $TITLE$: the document's file name.
    QString Title;
    // $DATE$ and $TIME$; null means the moment of printing.
    QDateTime PrintTime;

    // Prints the editor's text on this printer, or with a painter already
    // open on it (the preview's). The number of pages, or -1 when nothing
    // could be printed (LastError says why).
    int PrintDocument(QsciScintilla *editor);
    int PrintDocument(QsciScintilla *editor, QPainter &painter);
    int PageCount() const { return m_pageCount; }
    QString LastError() const { return m_error; }

    void formatPage(QPainter &painter, bool drawing, QRect &area, int pagenr) override;

    // The font of a header or footer line.
    static QFont LineFont(const core::TPrintFont &font);

private:
    struct TBand;
    TBand band(const core::TPrintHeaderFooter &part, QPaintDevice *device) const;
    void drawBand(QPainter &painter, const core::TPrintHeaderFooter &part, const TBand &b, const QRect &box,
                  int page) const;
    QRect bodyRect(QPaintDevice *device, int page) const;
    int countPages(QsciScintilla *copy, QPainter &painter);

    core::TPrintSettings m_settings;
    int m_pageCount = 0;
    int m_lineNumberWidth = 0;
    QDateTime m_when;
    QString m_error;
};

} // namespace velmora::shell
