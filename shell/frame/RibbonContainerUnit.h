#pragma once

// The ribbon container: while the ribbon is collapsed to its tab row, its
// page area lives here, in an overlay over the top of the main window's
// client area that drops down when a tab is clicked and fades out when the
// user clicks elsewhere or a modal window opens. The fade is a timer of
// 50 ms stepping the overlay's opacity 250, 200, 150, 100, 50 (of 255),
// then hiding it.

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QGraphicsOpacityEffect;

namespace velmora::platform::ui {
struct TRibbonColors;
}

namespace velmora::shell {

class TRibbonContainerForm : public QWidget
{
    Q_OBJECT
public:
    static constexpr int Top = 60;
    static constexpr int PageHeight = 89;
    static constexpr int StartCounter = 250;
    static constexpr int Step = 50;

    // A child of the main window, hidden.
    explicit TRibbonContainerForm(QWidget *mainWindow);

    // Holds the ribbon's page area (nullptr gives it up without deleting it).
    void setPager(QWidget *pager);
    QWidget *pager() const { return m_pager; }
    void setColors(const platform::ui::TRibbonColors *colors);

    // At (0, 60), the width of the main window, 89 high, above its siblings.
    void place();
    // Drops down: placed, fully opaque, shown.
    void dropDown();
    // Starts the fade (again at 250 when one runs).
    void FadeOut();
    bool isFading() const { return m_timer.isActive(); }
    // One step of the fade.
    void TimerTimer();

    QTimer &Timer() { return m_timer; }
    int Counter() const { return m_counter; }
    // The opacity in force, 0 to 255.
    int opacity() const;

signals:
    // Each step of the fade with the opacity it set.
    void faded(int opacity);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTimer m_timer;
    int m_counter = StartCounter;
    QGraphicsOpacityEffect *m_effect = nullptr;
    QPointer<QWidget> m_pager;
    const platform::ui::TRibbonColors *m_colors = nullptr;
};

} // namespace velmora::shell
