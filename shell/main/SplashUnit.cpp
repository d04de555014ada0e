#include "shell/main/SplashUnit.h"

#include "shell/main/ShellResources.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>

#include <cstring>

namespace velmora::shell {

namespace {
QPointer<TSplashForm> g_splash;

// One row of BlendBitmaps, each channel's two terms rounded down.
void blendRow(uchar *__restrict t, const uchar *__restrict s, int bytes, int a)
{
    int i = 0;
    if (a >= 0 && a <= 100) {
        // Both terms are at most 25500, where (x * 41944) >> 22 is x div
        // 100; in fixed runs of 16 the compiler does each run at once.
        const auto div100 = [](quint16 x) { return quint16(quint16((quint32(x) * 41944u) >> 16) >> 6); };
        const quint16 keep = quint16(100 - a);
        const quint16 add = quint16(a);
        constexpr int Run = 16;
        for (; i + Run <= bytes; i += Run)
            for (int j = 0; j < Run; ++j)
                t[i + j] = uchar(div100(quint16(t[i + j] * keep)) + div100(quint16(s[i + j] * add)));
    }
    for (; i < bytes; ++i)
        t[i] = uchar(t[i] * (100 - a) / 100 + a * s[i] / 100);
}
} // namespace

TSplashForm *SplashForm()
{
    return g_splash.data();
}

void setSplashForm(TSplashForm *form)
{
    g_splash = form;
}

void BlendBitmaps(QImage &target, QImage &source, int percentage)
{
    target = target.convertToFormat(QImage::Format_RGB888);
    source = source.convertToFormat(QImage::Format_RGB888);
    const int rows = std::min(source.height(), target.height());
    const int bytes = 3 * std::min(source.width(), target.width());
    for (int y = 0; y < rows; ++y)
        blendRow(target.scanLine(y), source.constScanLine(y), bytes, percentage);
}

void BlendFrame(QImage &frame, const QImage &target, const QImage &source, int percentage)
{
    Q_ASSERT(target.format() == QImage::Format_RGB32 && source.format() == QImage::Format_RGB32);
    if (frame.size() != target.size() || frame.format() != QImage::Format_RGB32)
        frame = QImage(target.size(), QImage::Format_RGB32);
    const int rows = std::min(source.height(), target.height());
    const int width = std::min(source.width(), target.width());
    for (int y = 0; y < target.height(); ++y) {
        uchar *row = frame.scanLine(y);
        std::memcpy(row, target.constScanLine(y), size_t(4 * target.width()));
        if (y >= rows)
            continue;
        blendRow(row, source.constScanLine(y), 4 * width, percentage);
        // The unused byte of a 32-bit RGB pixel stays 0xff.
        auto *pixels = reinterpret_cast<quint32 *>(row);
        for (int x = 0; x < width; ++x)
            pixels[x] |= 0xff000000u;
    }
}

void CaptureScreenRect(int left, int top, int width, int height, QImage &bitmap)
{
    QImage shot;
    if (QScreen *screen = QGuiApplication::primaryScreen())
        shot = screen->grabWindow(0, left, top, width, height).toImage();
    if (shot.size() != QSize(width, height)) {
        QImage sized(width, height, QImage::Format_RGB888);
        sized.fill(Qt::black);
        if (!shot.isNull()) {
            QPainter p(&sized);
            p.drawImage(0, 0, shot);
        }
        shot = sized;
    }
    bitmap = shot.convertToFormat(QImage::Format_RGB888);
}

QImage TSplashForm::splashPicture()
{
    return renderPicture(QStringLiteral("SPLASH_IMG"), QSize(PictureWidth, PictureHeight));
}

TSplashForm::TSplashForm(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("SplashForm"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_image = new QLabel(this);
    m_image->setObjectName(QStringLiteral("SplashImage"));
    m_picture = splashPicture();
    m_image->setPixmap(QPixmap::fromImage(m_picture));
    m_image->setFixedSize(PictureWidth, PictureHeight);
    layout->addWidget(m_image);
    setFixedSize(PictureWidth, PictureHeight);
}

void TSplashForm::setFadeFrame(const QImage &frame)
{
    m_fadeFrame = frame;
    m_image->setVisible(m_fadeFrame.isNull());
}

void TSplashForm::paintEvent(QPaintEvent *)
{
    if (m_fadeFrame.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(0, 0, m_fadeFrame);
}

TSplashForm *ShowSplash(int holdMs, const std::function<void()> &duringHold, qint64 *idleMs)
{
    auto *splash = new TSplashForm;
    // Known from the start: a question asked during the hold moves it aside.
    setSplashForm(splash);
    // Centred on the screen.
    QRect screen(0, 0, 1024, 768);
    if (QScreen *s = QGuiApplication::primaryScreen())
        screen = s->geometry();
    const int left = qRound(screen.width() / 2.0 - splash->width() / 2.0) + screen.left();
    const int top = qRound(screen.height() / 2.0 - splash->height() / 2.0) + screen.top();
    splash->move(left, top);

    // First look like the screen behind, then fade the picture in. Each step
    // is blended into one frame that the form paints (no image or pixmap
    // made per step); the label shows the picture once the fade is over.
    const QImage picture = splash->Picture().convertToFormat(QImage::Format_RGB32);
    QImage capture;
    CaptureScreenRect(left, top, splash->width(), splash->height(), capture);
    capture = capture.convertToFormat(QImage::Format_RGB32);
    splash->setFadeFrame(capture);
    splash->show();
    splash->repaint();
    for (int k = 1; k <= TSplashForm::FadeSteps; ++k) {
        BlendFrame(splash->fadeFrame(), picture, capture, 100 - (k * 100 / TSplashForm::FadeSteps));
        splash->repaint();
        QCoreApplication::processEvents();
    }
    splash->setFadeFrame(QImage());
    QElapsedTimer hold;
    hold.start();
    if (duringHold) {
        try {
            duringHold();
        } catch (...) {
            delete splash;
            throw;
        }
    }
    const qint64 idleUs = std::max<qint64>(0, qint64(holdMs) * 1000 - hold.nsecsElapsed() / 1000);
    if (idleMs)
        *idleMs = idleUs / 1000;
    QThread::usleep(ulong(idleUs));
    return splash;
}

} // namespace velmora::shell
