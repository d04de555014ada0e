#include "shell/documents/StatusPanels.h"

#include <QLabel>
#include <QStatusBar>

namespace velmora::shell {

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
        auto *label = new QLabel(m_texts.at(i), bar);
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        label->setFrameShape(QFrame::NoFrame);
        if (widths[i] > 0)
            label->setMinimumWidth(widths[i]);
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
