#pragma once

#include <functional>

#include <QImage>
#include <QWidget>

class QLabel;

namespace velmora::shell {

// Target := Target*(100-A) div 100 + A*Source div 100 for each channel of
// each pixel, over Source's rows and columns; both become 24-bit images.
void BlendBitmaps(QImage &target, QImage &source, int percentage);

// The same blend of `target` and `source` (both Format_RGB32) written into
// `frame`, which is given target's size and format when it has others: one
// fade step ready to be painted, the pixels BlendBitmaps gives.
void BlendFrame(QImage &frame, const QImage &target, const QImage &source, int percentage);

// Sizes `bitmap` to width x height and copies that rectangle of the screen
// into it (black where nothing can be read), as a 32-bit RGB image.
void CaptureScreenRect(int left, int top, int width, int height, QImage &bitmap);

// The borderless picture shown while the main window is created.
class TSplashForm : public QWidget
{
    Q_OBJECT
public:
    explicit TSplashForm(QWidget *parent = nullptr);

    QLabel *SplashImage() const { return m_image; }
    // The picture as drawn when the form was made.
    const QImage &Picture() const { return m_picture; }
    // The picture "SPLASH_IMG".
    static QImage splashPicture();

    static constexpr int PictureWidth = 540;
    static constexpr int PictureHeight = 320;
    static constexpr int FadeSteps = 20;
    static constexpr int HoldMs = 4000;

    // While a fade runs the form paints its frame itself, its picture's
    // label hidden; an empty frame ends the fade and shows the label.
    void setFadeFrame(const QImage &frame);
    QImage &fadeFrame() { return m_fadeFrame; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_image;
    QImage m_picture;
    QImage m_fadeFrame;
};

// Creates, centres and fades in the splash, then holds it for `holdMs`
// without processing events; the caller frees it. `duringHold`, when given,
// runs at the start of the hold (the main block makes the main window there):
// the hold then lasts `holdMs` or as long as that work, whichever is longer,
// and `idleMs`, when given, receives the part of it spent waiting. An
// exception from the work frees the splash and goes on to the caller.
TSplashForm *ShowSplash(int holdMs = TSplashForm::HoldMs, const std::function<void()> &duringHold = {},
                        qint64 *idleMs = nullptr);

// The splash while it exists (from ShowSplash until the main block frees it).
TSplashForm *SplashForm();
void setSplashForm(TSplashForm *form);

} // namespace velmora::shell
