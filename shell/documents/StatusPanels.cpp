#include "shell/documents/StatusPanels.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOption>

namespace velmora::shell {

namespace {

// A document panel: its text changes with every key, and a label of a fixed
// size takes a new text without laying the whole window out again. Its
// height follows its font. It paints the bar's look under it from a copy
// kept while neither moves nor changes its look: a new text repaints the
// panel alone, not the bar under it.
class TFixedPanel : public QLabel
{
public:
    TFixedPanel(const QString &text, int width, QWidget *parent) : QLabel(text, parent), m_width(width)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setTextFormat(Qt::PlainText);
        ensurePolished();
        fit();
    }

protected:
    void changeEvent(QEvent *event) override
    {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            fit();
        if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange)
            m_under = QPixmap();
    }
    // A label's painting: the bar and the panel's frame under its text, kept;
    // the text as the label draws it (plain text, no indent).
    void paintEvent(QPaintEvent *) override
    {
        QWidget *bar = parentWidget();
        const qreal ratio = devicePixelRatioF();
        if (m_under.isNull() || m_underPlace != geometry() || (bar && m_underBar != bar->size()) ||
            m_under.devicePixelRatio() != ratio) {
            m_under = QPixmap(size() * ratio);
            m_under.setDevicePixelRatio(ratio);
            m_under.fill(Qt::transparent);
            if (bar)
                bar->render(&m_under, QPoint(), QRegion(geometry()), QWidget::DrawWindowBackground);
            QPainter frame(&m_under);
            drawFrame(&frame);
            m_underPlace = geometry();
            m_underBar = bar ? bar->size() : QSize();
        }
        QPainter painter(this);
        painter.drawPixmap(0, 0, m_under);
        const QString shown = text();
        const Qt::LayoutDirection direction = shown.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
        const int flags = int(QStyle::visualAlignment(direction, alignment())) |
                          (direction == Qt::LeftToRight ? Qt::TextForceLeftToRight : Qt::TextForceRightToLeft);
        const int m = margin();
        QStyleOption option;
        option.initFrom(this);
        style()->drawItemText(&painter, contentsRect().adjusted(m, m, -m, -m), flags, option.palette, isEnabled(),
                              shown, foregroundRole());
    }

private:
    void fit()
    {
        const QMargins m = contentsMargins();
        setFixedSize(m_width, fontMetrics().height() + m.top() + m.bottom() + 2 * margin());
    }
    int m_width;
    QPixmap m_under;
    QRect m_underPlace;
    QSize m_underBar;
};

} // namespace

TStatusPanels::TStatusPanels(QObject *parent) : QObject(parent), m_texts(PanelCount)
{
}

void TStatusPanels::setText(int panel, const QString &text)
{
    if (panel < 0 || panel >= PanelCount || m_texts.at(panel) == text)
        return;
    m_texts[panel] = text;
    emit textChanged(panel, text);
}

void TStatusPanels::clearDocumentPanels()
{
    for (int i = 1; i < PanelCount; ++i)
        setText(i, QString());
}

void TStatusPanels::clearAll()
{
    for (int i = 0; i < PanelCount; ++i)
        setText(i, QString());
}

void TStatusPanels::attach(QStatusBar *bar)
{
    if (!bar || bar->property("velmoraStatusPanels").toBool())
        return;
    bar->setProperty("velmoraStatusPanels", true);
    // Panel 0 takes the free width; the document panels keep theirs.
    static const int widths[PanelCount] = {0, 80, 90, 70, 80, 0};
    QList<QLabel *> labels;
    for (int i = 0; i < PanelCount; ++i) {
        auto *label = widths[i] > 0 ? new TFixedPanel(m_texts.at(i), widths[i], bar) : new QLabel(m_texts.at(i), bar);
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        label->setFrameShape(QFrame::NoFrame);
        if (i == 2)
            label->setAlignment(Qt::AlignCenter);
        bar->addWidget(label, i == 0 || i == PanelCount - 1 ? 1 : 0);
        labels.append(label);
    }
    connect(this, &TStatusPanels::textChanged, bar, [labels](int panel, const QString &text) {
        if (panel >= 0 && panel < labels.size())
            labels.at(panel)->setText(text);
    });
}

} // namespace velmora::shell
