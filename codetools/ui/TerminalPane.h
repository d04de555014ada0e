#pragma once

// The text pane of the serial and TCP/IP terminals: plain text only (nothing
// received is ever read as markup), bounded like its model TBoundedText, and
// kept scrolled to its end. Appending to the last line and adding lines cost
// the appended text plus what is dropped at the front, never the whole pane.

#include "codetools/TerminalUtils.h"

#include <QPlainTextEdit>

namespace velmora::codetools::ui {

class TTerminalPane : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit TTerminalPane(QWidget *parent = nullptr, int cap = 256 * 1024);
    // Appends to the last line.
    void appendText(const QString &text);
    // Starts a new line (the first line when the pane is empty).
    void addLine(const QString &line);
    void clearText();
    // The pane's text with "\n" between lines (what the model holds).
    const QString &text() const { return m_model.text(); }

private:
    void insert(const QString &text);
    TBoundedText m_model;
};

// A header band with a caption and a sub-caption, in the theme's colours.
QWidget *MakeToolHeader(const QString &caption, const QString &subCaption, QWidget *parent);

} // namespace velmora::codetools::ui
