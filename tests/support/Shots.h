#pragma once

// Pictures of windows for looking at them: with VELMORA_SHOTS_DIR set, a
// window is saved there as a PNG. On a real display (the xcb platform, e.g.
// Xvfb with a window manager) the whole screen is taken, so the picture shows
// the window as the user sees it, frame and placement included; offscreen it
// is the window's own rendering.

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>

namespace velmora::test {

inline void saveShot(QWidget &w, const char *name)
{
    const QString shots = qEnvironmentVariable("VELMORA_SHOTS_DIR");
    if (shots.isEmpty())
        return;
    QDir().mkpath(shots);
    QPixmap picture;
    if (QGuiApplication::platformName() == QLatin1String("xcb") && QTest::qWaitForWindowExposed(w.window())) {
        QTest::qWait(300);
        picture = w.screen()->grabWindow(0);
    } else {
        picture = w.grab();
    }
    picture.save(QDir(shots).filePath(QString::fromLatin1(name)));
}

} // namespace velmora::test
