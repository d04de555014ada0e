/*
 * Holds the ribbon's pages while the ribbon is collapsed, as a child widget laid over the main
 * window. dropDown shows it opaque; FadeOut starts a timer whose ticks lower the opacity until the
 * last one hides it. Both reset the same counter, so either can interrupt a running fade.
 */
#include "shell/frame/RibbonContainerUnit.h"

#include "platform/ui/RibbonBar.h"

#include <QGraphicsOpacityEffect>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace velmora::shell {

TRibbonContainerForm::TRibbonContainerForm(QWidget *mainWindow) : QWidget(mainWindow)
{
    setObjectName(QStringLiteral("RibbonContainerForm"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_timer.setInterval(50);
    connect(&m_timer, &QTimer::timeout, this, &TRibbonContainerForm::TimerTimer);
    hide();
}

// Null only takes the old pager out of the layout; it stays a child of the container until someone
// gives it another parent. The show call is needed because setParent hides a widget.
void TRibbonContainerForm::setPager(QWidget *pager)
{
    if (m_pager == pager)
        return;
    if (m_pager)
        layout()->removeWidget(m_pager);
    m_pager = pager;
    if (pager) {
        pager->setParent(this);
        layout()->addWidget(pager);
        pager->show();
    }
}

void TRibbonContainerForm::setColors(const platform::ui::TRibbonColors *colors)
{
    m_colors = colors;
    update();
}

void TRibbonContainerForm::place()
{
    if (QWidget *main = parentWidget())
        setGeometry(0, Top, main->width(), PageHeight);
    raise();
}

void TRibbonContainerForm::dropDown()
{
    m_timer.stop();
    m_counter = StartCounter;
    // This deletes the installed effect, so m_effect is cleared with it and the next FadeOut makes
    // a new one.
    setGraphicsEffect(nullptr);
    m_effect = nullptr;
    place();
    show();
}

void TRibbonContainerForm::FadeOut()
{
    m_counter = StartCounter;
    if (!m_effect) {
        m_effect = new QGraphicsOpacityEffect(this);
        m_effect->setOpacity(1.0);
        setGraphicsEffect(m_effect);
    }
    place();
    m_timer.start();
}

void TRibbonContainerForm::TimerTimer()
{
    if (!m_effect) {
        m_timer.stop();
        return;
    }
    const int shown = m_counter;
    m_effect->setOpacity(shown / 255.0);
    m_counter -= Step;
    emit faded(shown);
    // The end is an exact match, so StartCounter must be a multiple of Step or the fade would run
    // past it. With 255 and 51, for illustration, the ticks would show 255, 204, 153, 102 and 51,
    // then hide.
    if (shown == Step) {
        m_timer.stop();
        hide();
        // Opaque again for the next drop-down (the effect goes with it).
        setGraphicsEffect(nullptr);
        m_effect = nullptr;
        m_counter = StartCounter;
        place();
    }
}

int TRibbonContainerForm::opacity() const
{
    return m_effect ? int(std::lround(m_effect->opacity() * 255)) : 255;
}

void TRibbonContainerForm::paintEvent(QPaintEvent *)
{
    // Like a ribbon page: the upper fifth and the rest as two gradients.
    const platform::ui::TRibbonColors fallback;
    const platform::ui::TRibbonColors &c = m_colors ? *m_colors : fallback;
    QPainter p(this);
    // Dividing by 5.0 keeps the fraction for rounding: a height of 89 gives 17.8, so 18 rows above
    // and 71 below. Both gradients use the same colour where they meet, which avoids a seam.
    const int upper = int(std::lround(height() / 5.0));
    QLinearGradient top(0, 0, 0, upper);
    top.setColorAt(0, c.pageStart);
    top.setColorAt(1, c.pageStart.darker(102));
    p.fillRect(QRect(0, 0, width(), upper), top);
    QLinearGradient rest(0, upper, 0, height());
    rest.setColorAt(0, c.pageStart.darker(102));
    rest.setColorAt(1, c.pageEnd);
    p.fillRect(QRect(0, upper, width(), height() - upper), rest);
}

} // namespace velmora::shell
