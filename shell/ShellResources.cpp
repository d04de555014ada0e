/*
 * Turns the compiled-in SVG files into icons and images for the shell. shellIcon and renderPicture
 * both register the resource set first and then look the name up. An icon is cached per name
 * behind an engine that reads its file on first use, while a picture is drawn anew on each call.
 * Both kinds of drawing end in the same rendering helper, and a name without a file gives a null
 * icon or image.
 */
#include "shell/ShellResources.h"

#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

// Q_INIT_RESOURCE declares a function, so it must be expanded outside any namespace; hence this
// helper stands above velmora::shell.
static void initVelmoraResources()
{
    Q_INIT_RESOURCE(velmora);
}

namespace velmora::shell {

void initShellResources()
{
    // The initialiser of a local static runs once, so later calls cost only a check.
    static const bool done = [] {
        initVelmoraResources();
        return true;
    }();
    (void)done;
}

namespace {

QImage renderSvg(QSvgRenderer &renderer, const QSize &wanted)
{
    // A size with a zero or negative side counts as empty and selects the SVG's own default size.
    const QSize size = wanted.isEmpty() ? renderer.defaultSize() : wanted;
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels; without the fill they would show through wherever
    // the SVG paints nothing.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    renderer.render(&p);
    return image;
}

QImage renderSvg(const QString &path, const QSize &wanted)
{
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return {};
    return renderSvg(renderer, wanted);
}

// The icon's pictures at each of its sizes, drawn from one reading of the file.
QIcon renderIcon(const QString &path)
{
    QIcon icon;
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return icon;
    for (int size : {16, 24, 32, 48, 64}) {
        const QImage image = renderSvg(renderer, QSize(size, size));
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

// An icon drawn the first time it is painted or asked for a picture: the
// ribbon's pages and menus hold many more icons than the first paint shows.
// Every copy of the icon shares the one drawing.
class TDrawnOnUseIconEngine : public QIconEngine
{
public:
    explicit TDrawnOnUseIconEngine(const QString &path) : m_path(path) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // `size` is in device pixels here.
        return icon().pixmap(scale > 0 ? size / scale : size, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    // Known before it is drawn: the file is one of the compiled-in pictures.
    bool isNull() override { return m_drawn && m_icon.isNull(); }
    QString key() const override { return QStringLiteral("TDrawnOnUseIconEngine"); }
    // QIcon asks for a clone when it detaches. A clone made before the drawing draws for itself
    // later.
    QIconEngine *clone() const override { return new TDrawnOnUseIconEngine(*this); }

private:
    const QIcon &icon()
    {
        if (!m_drawn) {
            m_icon = renderIcon(m_path);
            // Set even when the file could not be read, so a broken picture is not parsed again at
            // every paint.
            m_drawn = true;
        }
        return m_icon;
    }

    QString m_path;
    QIcon m_icon;
    bool m_drawn = false;
};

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
    // The check keeps a missing name a truly null icon, because the engine reports itself as not
    // null until it has drawn. The QIcon owns the engine.
    if (QFile::exists(path))
        icon = QIcon(new TDrawnOnUseIconEngine(path));
    // Null icons are stored too, so an unknown name is looked up in the resources once.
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
