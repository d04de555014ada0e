// The window-fit tests run inside the program's own application object on an
// offscreen screen of 1366 x 768 pixels at 96 dpi, the size the windows are
// looked at on (a display can still be asked for with QT_QPA_PLATFORM).

#include "shell/main/Velmorix.h"

#include <QByteArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char **argv)
{
    QTemporaryDir config;
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen") {
        const QByteArray file = config.filePath(QStringLiteral("screen.json")).toLocal8Bit();
        if (FILE *out = std::fopen(file.constData(), "w")) {
            std::fputs("{\"screens\": [{\"name\": \"Screen\", \"x\": 0, \"y\": 0, \"width\": 1366, \"height\": 768,"
                       " \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}",
                       out);
            std::fclose(out);
        }
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + file);
    }
    velmora::shell::TVelmorixApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
