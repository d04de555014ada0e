#pragma once

// The text pane of the serial and TCP/IP terminals: plain text only (nothing
// received is ever read as markup), bounded like its model TBoundedText, and
// kept scrolled to its end. Appending to the last line and adding lines go to
// the model at once (text() is always up to date); the shown document follows
// at most every kFlushMs with what changed in between: the new tail and the
// text dropped at the front, or the whole model text when a flood replaced
// everything. A flood thus costs the event loop the model's work plus one
// bounded update per period, and the document never holds more than the cap.

#include "codetools/terminals/TerminalUtils.h"

#include <QPlainTextEdit>

class QTimer;

namespace velmora::codetools::ui {

class TTerminalPane : public QPlainTextEdit
{
    Q_OBJECT
public:
    static constexpr int kFlushMs = 50;

    explicit TTerminalPane(QWidget *parent = nullptr, int cap = 256 * 1024);
    // Appends to the last line.
    void appendText(const QString &text);
    // Starts a new line (the first line when the pane is empty).
    void addLine(const QString &line);
    void clearText();
    // The pane's text with "\n" between lines (what the model holds).
    const QString &text() const { return m_model.text(); }

    // Brings the shown document up to the model now.
    void flush();

private:
    void changed(qsizetype added);
    TBoundedText m_model;
    QTimer *m_flush;
    qsizetype m_shown = 0;      // characters of the model the document shows
    qsizetype m_pendingAdded = 0;
    qsizetype m_pendingCut = 0;
};

// A header band with a caption and a sub-caption, in the theme's colours.
QWidget *MakeToolHeader(const QString &caption, const QString &subCaption, QWidget *parent);

} // namespace velmora::codetools::ui
