#include "shell/main/SplashUnit.h"

#include "core/base/Prompter.h"
#include "shell/main/DialogPrompter.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QScreen>
#include <QThread>
#include <QApplication>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace velmora::shell;

TEST(Splash, BlendBitmapsTruncatesEachTerm)
{
    struct Case {
        int target, source, a, expected;
    } cases[] = {
        {200, 100, 50, 150}, {255, 0, 95, 12}, {255, 255, 95, 254}, // 12 + 242: both terms truncated
        {10, 250, 0, 10},    {10, 250, 100, 250}, {99, 1, 33, 66},
    };
    for (const Case &c : cases) {
        QImage target(3, 2, QImage::Format_RGB32);
        target.fill(QColor(c.target, c.target, c.target));
        QImage source(3, 2, QImage::Format_RGB32);
        source.fill(QColor(c.source, 0, c.source));
        BlendBitmaps(target, source, c.a);
        EXPECT_EQ(target.format(), QImage::Format_RGB888);
        EXPECT_EQ(source.format(), QImage::Format_RGB888);
        const QColor px = target.pixelColor(2, 1);
        EXPECT_EQ(px.red(), c.expected) << c.target << " " << c.source << " " << c.a;
        EXPECT_EQ(px.green(), c.target * (100 - c.a) / 100) << c.a;
        EXPECT_EQ(px.blue(), c.expected);
    }
}

TEST(Splash, BlendBitmapsGivesTheFormulaForEveryValuePairAndPercentage)
{
    // Rows of 256 pixels: target value x in every channel of row y with
    // source value y, so that every pair is blended, in long runs.
    QImage target(256, 256, QImage::Format_RGB888);
    QImage source(256, 256, QImage::Format_RGB888);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            target.setPixelColor(x, y, QColor(x, x, 255 - x));
            source.setPixelColor(x, y, QColor(y, 255 - y, y));
        }
    for (int a = -5; a <= 105; ++a) {
        QImage t = target.copy();
        QImage s = source.copy();
        BlendBitmaps(t, s, a);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                const QColor got = t.pixelColor(x, y);
                const auto formula = [a](int tv, int sv) { return uchar(tv * (100 - a) / 100 + a * sv / 100); };
                ASSERT_EQ(got.red(), formula(x, y)) << x << " " << y << " " << a;
                ASSERT_EQ(got.green(), formula(x, 255 - y)) << x << " " << y << " " << a;
                ASSERT_EQ(got.blue(), formula(255 - x, y)) << x << " " << y << " " << a;
            }
    }
}

TEST(Splash, BlendingCoversOnlyTheSourcesArea)
{
    QImage target(4, 4, QImage::Format_RGB888);
    target.fill(Qt::white);
    QImage source(2, 2, QImage::Format_RGB888);
    source.fill(Qt::black);
    BlendBitmaps(target, source, 100);
    EXPECT_EQ(target.pixelColor(1, 1), QColor(Qt::black));
    EXPECT_EQ(target.pixelColor(3, 3), QColor(Qt::white));
    EXPECT_EQ(target.pixelColor(2, 0), QColor(Qt::white));
}

// Every fade step blended into the one reused frame shows what blending a
// copy of the picture with BlendBitmaps shows, the pixel's unused byte 0xff.
TEST(Splash, FadeFramesAreTheBlendOfEachStep)
{
    const QImage picture = TSplashForm::splashPicture().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(picture.isNull());
    // A screen behind with every value in every channel.
    QImage behind(picture.size(), QImage::Format_RGB32);
    for (int y = 0; y < behind.height(); ++y)
        for (int x = 0; x < behind.width(); ++x)
            behind.setPixel(x, y, qRgb((x * 7 + y) & 255, (x + y * 13) & 255, (x * y) & 255));
    QImage frame = behind;
    for (int k = 1; k <= TSplashForm::FadeSteps; ++k) {
        const int a = 100 - k * 100 / TSplashForm::FadeSteps;
        SCOPED_TRACE(a);
        BlendFrame(frame, picture, behind, a);
        QImage expected = picture.convertToFormat(QImage::Format_RGB888);
        QImage source = behind.convertToFormat(QImage::Format_RGB888);
        BlendBitmaps(expected, source, a);
        ASSERT_EQ(frame.format(), QImage::Format_RGB32);
        ASSERT_EQ(frame.convertToFormat(QImage::Format_RGB888), expected);
        for (int y = 0; y < frame.height(); ++y) {
            const auto *row = reinterpret_cast<const QRgb *>(frame.constScanLine(y));
            for (int x = 0; x < frame.width(); ++x)
                ASSERT_EQ(qAlpha(row[x]), 255) << x << " " << y;
        }
    }
    EXPECT_EQ(frame, picture);
    // The screen behind is left as it was.
    EXPECT_EQ(behind.pixel(3, 2), qRgb(23, 29, 6));
}

TEST(Splash, ShowsItsPictureCentredAndHoldsIt)
{
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<TSplashForm> splash(ShowSplash());
    EXPECT_GE(clock.elapsed(), TSplashForm::HoldMs);
    ASSERT_TRUE(splash);
    EXPECT_TRUE(splash->isVisible());
    EXPECT_EQ(splash->size(), QSize(540, 320));
    EXPECT_TRUE(splash->windowFlags() & Qt::FramelessWindowHint);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(splash->geometry().center().x() / 2, screen.center().x() / 2);
    // The last fade step shows the picture itself.
    const QImage picture = TSplashForm::splashPicture();
    ASSERT_FALSE(picture.isNull());
    const QImage shown = splash->SplashImage()->pixmap().toImage().convertToFormat(QImage::Format_RGB888);
    EXPECT_EQ(shown, picture.convertToFormat(QImage::Format_RGB888));
}

TEST(Splash, WorkDoneDuringTheHoldRunsOnTheFadedPictureAndLengthensItOnlyWhenLonger)
{
    const QImage picture = TSplashForm::splashPicture().convertToFormat(QImage::Format_RGB888);
    struct Case {
        int holdMs, workMs;
    } cases[] = {{600, 100}, {100, 400}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.holdMs);
        bool shownDuringWork = false;
        QImage shownThen;
        qint64 idle = -1;
        QElapsedTimer clock;
        const auto work = [&] {
            clock.start();
            // The fade is over: the window shows the splash itself.
            const QWidget *top = nullptr;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (qobject_cast<TSplashForm *>(w) && w->isVisible())
                    top = w;
            shownDuringWork = top != nullptr;
            if (top)
                shownThen = static_cast<const TSplashForm *>(top)->SplashImage()->pixmap().toImage().convertToFormat(
                    QImage::Format_RGB888);
            QThread::msleep(ulong(c.workMs));
        };
        std::unique_ptr<TSplashForm> splash(ShowSplash(c.holdMs, work, &idle));
        const qint64 sinceWork = clock.elapsed();
        EXPECT_TRUE(shownDuringWork);
        EXPECT_EQ(shownThen, picture);
        // The hold lasts its time after the fade, or the work's when longer,
        // and tells how long it waited beyond the work (its clock starts just
        // before the work's: a millisecond is given).
        EXPECT_GE(sinceWork, std::max(c.holdMs, c.workMs) - 1);
        if (c.workMs >= c.holdMs)
            EXPECT_EQ(idle, 0);
        else
            EXPECT_GT(idle, 0);
    }

    // The work failing frees the splash and reaches the caller.
    EXPECT_THROW(ShowSplash(50, [] { throw std::runtime_error("no window"); }), std::runtime_error);
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<TSplashForm *>(w)) << "a splash was left behind";
}

// A question asked while the splash shows (a plug-in's check at start-up)
// does not wait behind it: the splash steps aside, then comes back.
TEST(Splash, AQuestionDuringTheHoldIsNotHiddenBehindTheSplash)
{
    TDialogPrompter dialogs;
    velmora::core::IPrompter *previous = velmora::core::setPrompter(&dialogs);
    bool asked = false;
    bool splashInTheWay = true;
    QString text;
    const auto work = [&] {
        QTimer::singleShot(50, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            asked = true;
            text = box->text();
            splashInTheWay = false;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (qobject_cast<TSplashForm *>(w) && w->isVisible())
                    splashInTheWay = true;
            box->button(QMessageBox::Ok)->click();
        });
        velmora::core::showError(QStringLiteral("Velmora"),
                                 QStringLiteral("Plugin registration error. Duplicate ID.\n/p/Twice.so"));
    };
    std::unique_ptr<TSplashForm> splash(ShowSplash(0, work));
    velmora::core::setPrompter(previous);
    ASSERT_TRUE(asked);
    EXPECT_EQ(text, QStringLiteral("Plugin registration error. Duplicate ID.\n/p/Twice.so"));
    EXPECT_FALSE(splashInTheWay);
    ASSERT_TRUE(splash);
    EXPECT_TRUE(splash->isVisible());
}
