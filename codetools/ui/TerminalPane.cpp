/*
 * Shows terminal text in a read-only pane that mirrors a bounded model. Each addition goes to the
 * model first, which returns the text to insert; the private insert then puts it at the end of the
 * document and cuts from the front what the model dropped, so both hold the same text.
 */
#include "codetools/ui/TerminalPane.h"

#include <QLabel>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

namespace velmora::codetools::ui {

TTerminalPane::TTerminalPane(QWidget *parent, int cap)
    : QPlainTextEdit(parent), m_model(cap)
{
    setReadOnly(true);
    // An undo history would hold on to text that has been cut from the front.
    setUndoRedoEnabled(false);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAnywhere);
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setStyleHint(QFont::TypeWriter);
    mono.setPointSize(9);
    setFont(mono);
}

void TTerminalPane::insert(const QString &text)
{
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    end.insertText(text);
    // The cut comes after the insertion because it counts from the start of the old and new text
    // together: 10 characters plus 4 with a cut of 3 leave 11.
    if (const int cut = m_model.trimmed()) {
        QTextCursor front(document());
        front.setPosition(0);
        front.setPosition(cut, QTextCursor::KeepAnchor);
        front.removeSelectedText();
    }
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void TTerminalPane::appendText(const QString &text)
{
    if (!text.isEmpty())
        insert(m_model.append(text));
}

void TTerminalPane::addLine(const QString &line)
{
    insert(m_model.addLine(line));
}

void TTerminalPane::clearText()
{
    m_model.clear();
    clear();
}

QWidget *MakeToolHeader(const QString &caption, const QString &subCaption, QWidget *parent)
{
    auto *header = new QWidget(parent);
    header->setObjectName(QStringLiteral("HeaderPanel"));
    header->setProperty("themeRole", QStringLiteral("header"));
    // A plain QWidget paints a style sheet background only with this attribute.
    header->setAttribute(Qt::WA_StyledBackground, true);
    auto *layout = new QVBoxLayout(header);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->setSpacing(2);
    auto *title = new QLabel(caption, header);
    title->setObjectName(QStringLiteral("HeaderCaption"));
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 3);
    title->setFont(bold);
    auto *sub = new QLabel(subCaption, header);
    sub->setObjectName(QStringLiteral("HeaderSubCaption"));
    layout->addWidget(title);
    layout->addWidget(sub);
    return header;
}

} // namespace velmora::codetools::ui
