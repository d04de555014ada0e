#include "shell/ShellResources.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

static void initVelmoraResources()
{
    Q_INIT_RESOURCE(velmora);
}

namespace velmora::shell {

void initShellResources()
{
    static const bool done = [] {
        initVelmoraResources();
        return true;
    }();
    (void)done;
}

namespace {

QImage renderSvg(const QString &path, const QSize &wanted)
{
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return {};
    const QSize size = wanted.isEmpty() ? renderer.defaultSize() : wanted;
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    renderer.render(&p);
    return image;
}

} // namespace

QIcon shellIcon(const QString &name)
{
    initShellResources();
    static QHash<QString, QIcon> cache;
    auto it = cache.constFind(name);
    if (it != cache.constEnd())
        return *it;
    QIcon icon;
    const QString path = QStringLiteral(":/velmora/icons/%1.svg").arg(name);
    if (QFile::exists(path)) {
        for (int size : {16, 24, 32, 48, 64}) {
            const QImage image = renderSvg(path, QSize(size, size));
            if (!image.isNull())
                icon.addPixmap(QPixmap::fromImage(image));
        }
    }
    cache.insert(name, icon);
    return icon;
}

QImage renderPicture(const QString &name, const QSize &size)
{
    initShellResources();
    static const QHash<QString, QString> files = {
        {QStringLiteral("SPLASH_IMG"), QStringLiteral(":/velmora/images/splash.svg")},
        {QStringLiteral("TITLE_IMG"), QStringLiteral(":/velmora/images/title.svg")},
        {QStringLiteral("ICON_IMG"), QStringLiteral(":/velmora/images/icon.svg")},
        {QStringLiteral("WELCOME_IMG"), QStringLiteral(":/velmora/images/welcome.svg")},
    };
    const QString path = files.value(name);
    if (path.isEmpty())
        return {};
    return renderSvg(path, size);
}

} // namespace velmora::shell
