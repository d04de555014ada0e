// The program's icons are drawn when first used; they must look as the icon
// holding each size drawn at once looked.

#include "shell/main/ShellResources.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <gtest/gtest.h>

using namespace velmora::shell;

namespace {

QIcon drawnAtOnce(const QString &name)
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64})
        icon.addPixmap(QPixmap::fromImage(renderSvg(QStringLiteral(":/velmora/icons/%1.svg").arg(name), QSize(size, size))));
    return icon;
}

QImage painted(const QIcon &icon, const QRect &rect, QIcon::Mode mode)
{
    QImage image(80, 80, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    icon.paint(&p, rect, Qt::AlignCenter, mode);
    return image;
}

} // namespace

TEST(ShellIcons, DrawnOnUseLookAsTheIconOfEverySize)
{
    initShellResources();
    const QIcon::Mode modes[] = {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected};
    // Asked first at a size of the set, then at others, and the other way
    // round: what was drawn for one request must not change another.
    const struct {
        const char *icon;
        QList<int> sizes;
    } cases[] = {
        {"compile", {32, 16, 20, 12, 64, 40, 96}},
        {"save", {20, 16, 32, 24, 48}},
        {"project-manager", {16, 12, 24, 100, 64}},
        {"welcome-page", {100, 12, 16}},
    };
    for (const auto &c : cases) {
        const QString name = QString::fromLatin1(c.icon);
        const QIcon reference = drawnAtOnce(name);
        const QIcon icon = shellIcon(name);
        ASSERT_FALSE(icon.isNull()) << c.icon;
        for (int size : c.sizes) {
            const QSize s(size, size);
            EXPECT_EQ(icon.actualSize(s), reference.actualSize(s)) << c.icon << " " << size;
            for (QIcon::Mode mode : modes) {
                for (QIcon::State state : {QIcon::Off, QIcon::On})
                    EXPECT_EQ(icon.pixmap(s, mode, state).toImage(), reference.pixmap(s, mode, state).toImage())
                        << c.icon << " " << size << " mode " << mode << " state " << state;
                const QRect rect(3, 5, size < 70 ? size : 70, size < 70 ? size : 70);
                EXPECT_EQ(painted(icon, rect, mode), painted(reference, rect, mode)) << c.icon << " " << size;
            }
        }
        // A copy shares what the icon drew, and gives the same.
        const QIcon copy = shellIcon(name);
        EXPECT_EQ(copy.pixmap(QSize(32, 32)).toImage(), reference.pixmap(QSize(32, 32)).toImage());
        EXPECT_EQ(icon.availableSizes(), reference.availableSizes()) << c.icon;
    }
    EXPECT_TRUE(shellIcon(QStringLiteral("no-such-icon")).isNull());
}

TEST(ShellPictures, PicturesDrawnAtBuildTimeAreThePicturesDrawnNow)
{
    // Read from the build's file at the size every start shows, drawn from
    // the SVG at any other; the splash and the welcome page's header are
    // also what a request without a size gets.
    const struct {
        const char *name, *drawnFile, *svg;
        QSize size;
        bool ownSize;
    } cases[] = {
        {"SPLASH_IMG", ":/velmora/pictures/splash.ppm", ":/velmora/images/splash.svg", {540, 320}, true},
        {"WELCOME_IMG", ":/velmora/pictures/welcome.ppm", ":/velmora/images/welcome.svg", {800, 90}, true},
        {"ICON_IMG", ":/velmora/pictures/icon-160x160.argb", ":/velmora/images/icon.svg", {160, 160}, false},
        {"ICON_IMG", ":/velmora/pictures/icon-64x64.argb", ":/velmora/images/icon.svg", {64, 64}, false},
        {"ICON_IMG", ":/velmora/pictures/icon-20x20.argb", ":/velmora/images/icon.svg", {20, 20}, false},
        {"TITLE_IMG", ":/velmora/pictures/title-112x28.argb", ":/velmora/images/title.svg", {112, 28}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.drawnFile);
        EXPECT_TRUE(QFile::exists(QLatin1String(c.drawnFile))) << c.name;
        const QImage shown = renderPicture(QLatin1String(c.name), c.size);
        ASSERT_EQ(shown.size(), c.size) << c.name;
        const QImage drawn = renderSvg(QLatin1String(c.svg), c.size);
        ASSERT_FALSE(drawn.isNull()) << c.name;
        EXPECT_EQ(shown.convertToFormat(QImage::Format_ARGB32_Premultiplied), drawn) << c.name;
        const QSize ownSize = c.ownSize ? c.size : QSvgRenderer(QLatin1String(c.svg)).defaultSize();
        EXPECT_EQ(renderPicture(QLatin1String(c.name), QSize()).size(), ownSize) << c.name;
        EXPECT_EQ(renderPicture(QLatin1String(c.name), c.size / 2).size(), c.size / 2) << c.name;
        EXPECT_EQ(renderPicture(QLatin1String(c.name), c.size / 2), renderSvg(QLatin1String(c.svg), c.size / 2))
            << c.name;
    }
}

// Every icon's picture at the size the build draws it is the picture its
// SVG gives, premultiplied alpha and all.
TEST(ShellIcons, IconsDrawnAtBuildTimeAreTheIconsDrawnNow)
{
    initShellResources();
    const QStringList names = QDir(QStringLiteral(":/velmora/icons")).entryList({QStringLiteral("*.svg")});
    ASSERT_GT(names.size(), 10);
    for (const QString &file : names) {
        const QString name = QFileInfo(file).completeBaseName();
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(QFile::exists(QStringLiteral(":/velmora/pictures/icons/%1-16.argb").arg(name)));
        EXPECT_EQ(shellIcon(name).pixmap(QSize(16, 16)).toImage(),
                  QPixmap::fromImage(renderSvg(QStringLiteral(":/velmora/icons/") + file, QSize(16, 16))).toImage());
    }
}
