#pragma once

// The text documents: TTextReaderForm shows a plain text (UTF-8 when its
// bytes are, else Latin-1) in a read-only plain editor, or a rich text (RTF,
// read by core/viewers/RichTextReader.h) in a read-only rich editor, both with
// their scroll bars. A rich-text file that holds no RTF is shown as plain
// text; a file that cannot be read, or a rich text cut short, says so above
// the text.

#include "core/viewers/RichTextReader.h"

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QTextDocument;
class QTextEdit;

namespace velmora::shell {

// Fills the document with the rich text's paragraphs and runs.
void FillRichTextDocument(QTextDocument &document, const core::TRichTextDocument &text);

class TTextReaderForm : public QWidget
{
    Q_OBJECT
public:
    TTextReaderForm(bool rich, QWidget *parent = nullptr);

    // False when the file could not be read (the view says why).
    bool LoadFromFile(const QString &fileName);

    bool IsRich() const { return m_rich; }
    QPlainTextEdit *Memo() const { return m_memo; }
    QTextEdit *RichEdit() const { return m_richEdit; }
    QLabel *MessageLabel() const { return m_message; }
    // The text shown, whichever editor shows it.
    QString Text() const;

private:
    void showMessage(const QString &text);

    bool m_rich = false;
    QPlainTextEdit *m_memo = nullptr;
    QTextEdit *m_richEdit = nullptr;
    QLabel *m_message = nullptr;
};

} // namespace velmora::shell
