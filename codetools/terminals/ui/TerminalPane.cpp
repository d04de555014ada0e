#include "codetools/terminals/ui/TerminalPane.h"

#include <QLabel>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

namespace velmora::codetools::ui {

TTerminalPane::TTerminalPane(QWidget *parent, int cap)
    : QPlainTextEdit(parent), m_model(cap), m_flush(new QTimer(this))
{
    m_flush->setSingleShot(true);
    m_flush->setInterval(kFlushMs);
    connect(m_flush, &QTimer::timeout, this, &TTerminalPane::flush);
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAnywhere);
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setStyleHint(QFont::TypeWriter);
    mono.setPointSize(9);
    setFont(mono);
}

void TTerminalPane::changed(qsizetype added)
{
    m_pendingAdded += added;
    m_pendingCut += m_model.trimmed();
    if (!m_flush->isActive())
        m_flush->start();
}

void TTerminalPane::flush()
{
    m_flush->stop();
    const QString &text = m_model.text();
    if (m_pendingCut >= m_shown || m_pendingAdded >= text.size()) {
        // Everything shown has gone: the model's text replaces it.
        setPlainText(text);
    } else {
        // The model is the shown text less its first m_pendingCut characters
        // plus the new tail.
        QTextCursor end(document());
        end.movePosition(QTextCursor::End);
        end.insertText(text.right(m_pendingAdded));
        if (m_pendingCut > 0) {
            QTextCursor front(document());
            front.setPosition(0);
            front.setPosition(int(m_pendingCut), QTextCursor::KeepAnchor);
            front.removeSelectedText();
        }
    }
    m_shown = text.size();
    m_pendingAdded = 0;
    m_pendingCut = 0;
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void TTerminalPane::appendText(const QString &text)
{
    if (!text.isEmpty())
        changed(m_model.append(text).size());
}

void TTerminalPane::addLine(const QString &line)
{
    changed(m_model.addLine(line).size());
}

void TTerminalPane::clearText()
{
    m_flush->stop();
    m_model.clear();
    clear();
    m_shown = m_pendingAdded = m_pendingCut = 0;
}

QWidget *MakeToolHeader(const QString &caption, const QString &subCaption, QWidget *parent)
{
    auto *header = new QWidget(parent);
    header->setObjectName(QStringLiteral("HeaderPanel"));
    header->setProperty("themeRole", QStringLiteral("header"));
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
