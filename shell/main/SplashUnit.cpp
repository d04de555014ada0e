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
#include <vector>

namespace velmora::shell {

namespace {
QPointer<TSplashForm> g_splash;

// out := t * (100 - a) div 100 + a * s div 100 for each of `bytes` bytes;
// with Opaque each fourth byte, the unused one of a 32-bit RGB pixel, is
// 0xff (t's and s's are when a is 0 or 100). On x86-64 it is also made for
// AVX2, taken where the processor has it (twice the bytes at once).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define VELMORA_BLEND_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define VELMORA_BLEND_CLONES
#endif
template <bool Opaque>
VELMORA_BLEND_CLONES void blendInto(uchar *__restrict out, const uchar *__restrict t, const uchar *__restrict s, int bytes,
                                    int a)
{
    if (bytes <= 0)
        return;
    if (a == 0 || a == 100) {
        std::memcpy(out, a == 0 ? t : s, size_t(bytes));
        return;
    }
    int i = 0;
    if (a > 0 && a < 100) {
        // For x up to 255 and 0 < p < 100, x * p div 100 is (x * m) >> 16
        // with m = p * 65536 div 100 + 1: m / 65536 exceeds p / 100 by less
        // than 1 / 65536, so the product by less than 1 / 256, while x * p /
        // 100 is whole or at least 1 / 100 below the next whole number. In
        // fixed runs of 16 the compiler does each run at once.
        const quint16 keep = quint16(quint32(100 - a) * 65536u / 100u + 1u);
        const quint16 add = quint16(quint32(a) * 65536u / 100u + 1u);
        constexpr int Run = 16;
        constexpr uchar Unused[Run] = {0, 0, 0, 0xff, 0, 0, 0, 0xff, 0, 0, 0, 0xff, 0, 0, 0, 0xff};
        for (; i + Run <= bytes; i += Run)
            for (int j = 0; j < Run; ++j)
                out[i + j] = uchar(quint16((quint32(t[i + j]) * keep) >> 16) +
                                   quint16((quint32(s[i + j]) * add) >> 16)) |
                             (Opaque ? Unused[j] : 0);
    }
    for (; i < bytes; ++i)
        out[i] = uchar(t[i] * (100 - a) / 100 + a * s[i] / 100) | (Opaque && i % 4 == 3 ? 0xff : 0);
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
    std::vector<uchar> row(size_t(std::max(bytes, 0)));
    for (int y = 0; y < rows; ++y) {
        std::memcpy(row.data(), target.constScanLine(y), row.size());
        blendInto<false>(target.scanLine(y), row.data(), source.constScanLine(y), bytes, percentage);
    }
}

void BlendFrame(QImage &frame, const QImage &target, const QImage &source, int percentage)
{
    Q_ASSERT(target.format() == QImage::Format_RGB32 && source.format() == QImage::Format_RGB32);
    if (frame.size() != target.size() || frame.format() != QImage::Format_RGB32)
        frame = QImage(target.size(), QImage::Format_RGB32);
    const int rows = std::min(source.height(), target.height());
    const int bytes = 4 * std::min(source.width(), target.width());
    for (int y = 0; y < target.height(); ++y) {
        uchar *row = frame.scanLine(y);
        if (y < rows)
            blendInto<true>(row, target.constScanLine(y), source.constScanLine(y), bytes, percentage);
        // Beyond the source the target as it is.
        const int done = y < rows ? bytes : 0;
        std::memcpy(row + done, target.constScanLine(y) + done, size_t(4 * target.width() - done));
    }
}

void CaptureScreenRect(int left, int top, int width, int height, QImage &bitmap)
{
    QImage shot;
    if (QScreen *screen = QGuiApplication::primaryScreen())
        shot = screen->grabWindow(0, left, top, width, height).toImage();
    if (shot.size() != QSize(width, height)) {
        QImage sized(width, height, QImage::Format_RGB32);
        sized.fill(Qt::black);
        if (!shot.isNull()) {
            QPainter p(&sized);
            p.drawImage(0, 0, shot);
        }
        shot = sized;
    }
    bitmap = shot.convertToFormat(QImage::Format_RGB32);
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
