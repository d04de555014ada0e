#include "shell/main/ShellResources.h"

#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QResource>
#include <QSvgRenderer>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>

static void initVelmoraResources()
{
    Q_INIT_RESOURCE(velmora);
    Q_INIT_RESOURCE(velmora_pictures);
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

// A picture drawn at build time, stored uncompressed among the resources:
// a binary PPM file ("P6", its width, height and 255, one blank, then its
// rows of red, green and blue), whose pixels are used where they lie, or an
// ARGB file ("ARGB32P", its width and height, one blank, then its rows of
// premultiplied 32-bit pixels in this machine's byte order).
QImage drawnPicture(const QString &path)
{
    const QResource resource(path);
    if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression || !resource.data())
        return {};
    const auto *bytes = resource.data();
    const qint64 size = resource.size();
    qint64 at = 0;
    const auto blank = [&](qint64 i) { return i < size && (bytes[i] == ' ' || bytes[i] == '\n' || bytes[i] == '\r' || bytes[i] == '\t'); };
    const auto number = [&](int &value) {
        while (blank(at))
            ++at;
        value = 0;
        const qint64 first = at;
        while (at < size && bytes[at] >= '0' && bytes[at] <= '9' && at - first < 5)
            value = value * 10 + (bytes[at++] - '0');
        return at > first;
    };
    const auto starts = [&](const char *magic) {
        const qint64 length = qint64(qstrlen(magic));
        return size >= length && std::memcmp(bytes, magic, size_t(length)) == 0;
    };
    int width = 0, height = 0, maximum = 0;
    if (starts("ARGB32P")) {
        at = 7;
        if (!number(width) || !number(height) || !blank(at) || width <= 0 || height <= 0
            || size - (at + 1) != qint64(width) * height * 4)
            return {};
        // Copied row by row: the resource's bytes need not be aligned for
        // 32-bit pixels.
        QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < height; ++y)
            std::memcpy(image.scanLine(y), bytes + at + 1 + qint64(y) * width * 4, size_t(width) * 4);
        return image;
    }
    if (!starts("P6"))
        return {};
    at = 2;
    if (!number(width) || !number(height) || !number(maximum) || maximum != 255 || !blank(at) || width <= 0
        || height <= 0 || size - (at + 1) != qint64(width) * height * 3)
        return {};
    const QImage pixels(bytes + at + 1, width, height, 3 * width, QImage::Format_RGB888);
    return pixels.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage renderSvg(QSvgRenderer &renderer, const QSize &wanted)
{
    const QSize size = wanted.isEmpty() ? renderer.defaultSize() : wanted;
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    renderer.render(&p);
    return image;
}

constexpr int IconSizes[] = {16, 24, 32, 48, 64};
// The size the build draws every icon at (shell/CMakeLists.txt).
constexpr int DrawnIconSize = 16;

bool isIconSize(const QSize &size)
{
    return size.width() == size.height() && std::find(std::begin(IconSizes), std::end(IconSizes), size.width()) != std::end(IconSizes);
}

// An icon drawn when it is first painted or asked for a picture: the
// ribbon's pages and menus hold many more icons than the first paint shows.
// It gives what an icon holding the picture at each of IconSizes gives; a
// request at one of those sizes draws that size only (an icon holding the one
// picture answers it alike), any other draws them all. Every copy of the icon
// shares the drawings.
class TDrawnOnUseIconEngine : public QIconEngine
{
public:
    TDrawnOnUseIconEngine(const QString &path, const QString &drawnPath) : m_d(std::make_shared<Drawings>())
    {
        m_d->path = path;
        m_d->drawnPath = drawnPath;
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        if (dpr == 1.0 && isIconSize(rect.size()))
            painter->drawPixmap(rect, drawnAt(rect.width()).pixmap(rect.size(), mode, state));
        else
            all().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return isIconSize(size) ? size : all().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return isIconSize(size) ? drawnAt(size.width()).pixmap(size, mode, state) : all().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // `size` is in device pixels here.
        if (scale == 1.0)
            return pixmap(size, mode, state);
        return all().pixmap(scale > 0 ? size / scale : size, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return all().availableSizes(mode, state);
    }
    // Known before it is drawn: the file is one of the compiled-in pictures.
    bool isNull() override { return m_d->failed; }
    QString key() const override { return QStringLiteral("TDrawnOnUseIconEngine"); }
    QIconEngine *clone() const override { return new TDrawnOnUseIconEngine(*this); }

private:
    struct Drawings {
        QString path;
        QString drawnPath; // drawn at build time at DrawnIconSize
        QHash<int, QPixmap> pictures;
        QHash<int, QIcon> single;
        QIcon all;
        bool failed = false;
    };

    // The picture at that size, drawn once. The parsed file is not kept (its
    // paths keep what drawing them made): a size not drawn yet reads it again.
    QPixmap picture(int size, QSvgRenderer *renderer = nullptr)
    {
        Drawings &d = *m_d;
        auto it = d.pictures.constFind(size);
        if (it != d.pictures.constEnd())
            return *it;
        if (size == DrawnIconSize) {
            if (const QImage drawn = drawnPicture(d.drawnPath); drawn.size() == QSize(size, size)) {
                const QPixmap pixmap = QPixmap::fromImage(drawn);
                d.pictures.insert(size, pixmap);
                return pixmap;
            }
        }
        std::unique_ptr<QSvgRenderer> own;
        if (!renderer)
            renderer = (own = std::make_unique<QSvgRenderer>(d.path)).get();
        QPixmap drawn;
        if (renderer->isValid())
            drawn = QPixmap::fromImage(renderSvg(*renderer, QSize(size, size)));
        else
            d.failed = true;
        d.pictures.insert(size, drawn);
        return drawn;
    }
    const QIcon &drawnAt(int size)
    {
        auto it = m_d->single.find(size);
        if (it == m_d->single.end()) {
            QIcon icon;
            if (const QPixmap p = picture(size); !p.isNull())
                icon.addPixmap(p);
            it = m_d->single.insert(size, icon);
        }
        return *it;
    }
    const QIcon &all()
    {
        if (m_d->all.isNull() && !m_d->failed) {
            QSvgRenderer renderer(m_d->path);
            for (int size : IconSizes)
                if (const QPixmap p = picture(size, &renderer); !p.isNull())
                    m_d->all.addPixmap(p);
        }
        return m_d->all;
    }

    std::shared_ptr<Drawings> m_d;
};

} // namespace

QImage renderSvg(const QString &path, const QSize &wanted)
{
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return {};
    return renderSvg(renderer, wanted);
}

QIcon shellIcon(const QString &name)
{
    initShellResources();
    static QHash<QString, QIcon> cache;
    auto it = cache.constFind(name);
    if (it != cache.constEnd())
        return *it;
    QIcon icon;
    const QString path = QStringLiteral(":/velmora/icons/%1.svg").arg(name);
    if (QFile::exists(path))
        icon = QIcon(new TDrawnOnUseIconEngine(
            path, QStringLiteral(":/velmora/pictures/icons/%1-%2.argb").arg(name).arg(DrawnIconSize)));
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
    // Drawn at build time at the sizes every start shows them; the splash
    // and the welcome page's header also stand for their own size.
    static const struct {
        QString name;
        QSize size;
        QString file;
        bool ownSize;
    } drawnFiles[] = {
        {QStringLiteral("SPLASH_IMG"), {540, 320}, QStringLiteral(":/velmora/pictures/splash.ppm"), true},
        {QStringLiteral("WELCOME_IMG"), {800, 90}, QStringLiteral(":/velmora/pictures/welcome.ppm"), true},
        {QStringLiteral("ICON_IMG"), {160, 160}, QStringLiteral(":/velmora/pictures/icon-160x160.argb"), false},
        {QStringLiteral("ICON_IMG"), {64, 64}, QStringLiteral(":/velmora/pictures/icon-64x64.argb"), false},
        {QStringLiteral("ICON_IMG"), {20, 20}, QStringLiteral(":/velmora/pictures/icon-20x20.argb"), false},
        {QStringLiteral("TITLE_IMG"), {112, 28}, QStringLiteral(":/velmora/pictures/title-112x28.argb"), false},
    };
    const QString path = files.value(name);
    if (path.isEmpty())
        return {};
    for (const auto &d : drawnFiles) {
        if (d.name != name || (size.isEmpty() ? !d.ownSize : size != d.size))
            continue;
        const QImage drawn = drawnPicture(d.file);
        if (drawn.size() == d.size)
            return drawn;
    }
    return renderSvg(path, size);
}

} // namespace velmora::shell
