/*
 * Shows a text file in one of two read-only editors, chosen once in the constructor. LoadFromFile
 * reads the bytes, then either parses them as RTF and has FillRichTextDocument rebuild the
 * document block by block, or decodes them and sets them as plain text. Problems go to the log and
 * to a label above the editor, which stays hidden while its text is empty.
 */
#include "shell/viewers/TextReaderUnit.h"

#include "platform/CheckedRead.h"

#include "core/base/Log.h"
#include "shell/documents/DocumentRules.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

namespace velmora::shell {

namespace {

constexpr qint64 kMaxTextBytes = 64 * 1024 * 1024;

QString plainText(const QByteArray &bytes)
{
    QString text = DecodeSourceBytes(bytes).Text;
    // Pairs go first: the other way round, "a\r\nb" would become "a\n\nb" and gain an empty line.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

Qt::Alignment alignment(core::TRichTextAlignment a)
{
    switch (a) {
    case core::rtaCenter:
        return Qt::AlignHCenter;
    case core::rtaRight:
        return Qt::AlignRight;
    case core::rtaJustify:
        return Qt::AlignJustify;
    case core::rtaLeft:
        break;
    }
    return Qt::AlignLeft;
}

// Both editors get the name "Memo", so one lookup by object name finds whichever was made.
void setUpEditor(QAbstractScrollArea *edit)
{
    edit->setObjectName(QStringLiteral("Memo"));
    edit->setFrameShape(QFrame::NoFrame);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Dropped files go to the view.
    edit->setAcceptDrops(false);
    edit->viewport()->setAcceptDrops(false);
}

} // namespace

void FillRichTextDocument(QTextDocument &document, const core::TRichTextDocument &text)
{
    document.clear();
    QTextCursor cursor(&document);
    bool first = true;
    for (const core::TRichTextParagraph &paragraph : text.Paragraphs) {
        QTextBlockFormat block;
        block.setAlignment(alignment(paragraph.Alignment));
        // A cleared QTextDocument still has one empty block, which the first paragraph takes over;
        // inserting a block for it too would leave an empty line on top. Three paragraphs make
        // three blocks, and a text with none leaves the single empty one.
        if (first)
            cursor.setBlockFormat(block);
        else
            cursor.insertBlock(block);
        first = false;
        for (const core::TRichTextRun &run : paragraph.Runs) {
            // A new format for each run, so nothing carries over from the one before. A missing
            // font name, size or colour is left unset and falls back on the document's defaults.
            QTextCharFormat format;
            if (!run.FontName.isEmpty())
                format.setFontFamilies({run.FontName});
            if (run.FontSize > 0)
                format.setFontPointSize(run.FontSize);
            format.setFontWeight(run.Bold ? QFont::Bold : QFont::Normal);
            format.setFontItalic(run.Italic);
            format.setFontUnderline(run.Underline);
            if (run.HasColor)
                format.setForeground(QColor::fromRgb(run.Color));
            cursor.insertText(run.Text, format);
        }
    }
}

TTextReaderForm::TTextReaderForm(bool rich, QWidget *parent) : QWidget(parent), m_rich(rich)
{
    setObjectName(QStringLiteral("TextReaderForm"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("MessageLabel"));
    m_message->setStyleSheet(QStringLiteral("color: #B00000; padding: 3px;"));
    m_message->setWordWrap(true);
    m_message->hide();
    layout->addWidget(m_message);
    // Just one editor is made and the other pointer stays null. m_rich keeps its value after this,
    // so Text and LoadFromFile can pick the editor by it without a null check.
    if (rich) {
        m_richEdit = new QTextEdit(this);
        m_richEdit->setReadOnly(true);
        m_richEdit->setLineWrapMode(QTextEdit::WidgetWidth);
        setUpEditor(m_richEdit);
        layout->addWidget(m_richEdit, 1);
    } else {
        m_memo = new QPlainTextEdit(this);
        m_memo->setReadOnly(true);
        m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
        m_memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        setUpEditor(m_memo);
        layout->addWidget(m_memo, 1);
    }
}

QString TTextReaderForm::Text() const
{
    return m_rich ? m_richEdit->toPlainText() : m_memo->toPlainText();
}

void TTextReaderForm::showMessage(const QString &text)
{
    m_message->setText(text);
    m_message->setVisible(!text.isEmpty());
}

bool TTextReaderForm::LoadFromFile(const QString &fileName)
{
    const QString name = QFileInfo(fileName).fileName();
    QByteArray bytes;
    if (const QString error = platform::readRegularFile(fileName, platform::TReadKind{"text file", kMaxTextBytes}, bytes);
        !error.isEmpty()) {
        showMessage(QStringLiteral("\"%1\" cannot be read: %2.").arg(name, platform::failureReason(error)));
        core::logWarning(error);
        return false;
    }
    // Clears the message of an earlier load before the new text goes in; a truncated rich text
    // sets its own further down and still counts as loaded.
    showMessage(QString());
    if (m_rich && core::IsRichText(bytes)) {
        const core::TRichTextDocument text = core::ReadRichText(bytes);
        FillRichTextDocument(*m_richEdit->document(), text);
        if (text.Truncated) {
            showMessage(QStringLiteral("\"%1\" ends before its rich text is complete: what could be read is shown.")
                            .arg(name));
            core::logWarning(QStringLiteral("%1: the rich text is cut short").arg(fileName));
        }
    } else if (m_rich) {
        m_richEdit->setPlainText(plainText(bytes));
    } else {
        m_memo->setPlainText(plainText(bytes));
    }
    return true;
}

} // namespace velmora::shell
