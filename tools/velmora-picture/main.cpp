// velmora-picture: draws an SVG picture at a given size into a PNG, PPM or
// ARGB file, so that a picture the program shows at every start (the splash,
// the welcome page's header, the window's pictures, the icons of its first
// paint) is read rather than drawn. A PPM file holds the pixels as they are
// (read without unpacking); it takes opaque pictures only. An ARGB file holds
// any picture as drawn: the text "ARGB32P", the width and the height, each
// followed by one blank, then the premultiplied 32-bit pixels row by row in
// the byte order of the machine that drew them (the program it is built
// into).
//
// usage: velmora-picture PICTURE.svg WIDTH HEIGHT OUT.png|OUT.ppm|OUT.argb

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool wide = false, high = false;
    const int width = args.size() == 5 ? args.at(2).toInt(&wide) : 0;
    const int height = args.size() == 5 ? args.at(3).toInt(&high) : 0;
    if (!wide || !high || width <= 0 || height <= 0 || width > 4096 || height > 4096) {
        std::fprintf(stderr, "usage: velmora-picture PICTURE.svg WIDTH HEIGHT OUT.png|OUT.ppm|OUT.argb\n");
        return 2;
    }
    QSvgRenderer renderer(args.at(1));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "velmora-picture: %s is no SVG picture\n", qPrintable(args.at(1)));
        return 1;
    }
    // Drawn as the program draws its SVG pictures.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    painter.end();
    const bool pixels = args.at(4).endsWith(QLatin1String(".ppm"));
    if (pixels && image.hasAlphaChannel()
        && image.convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_ARGB32_Premultiplied) != image) {
        std::fprintf(stderr, "velmora-picture: %s is not opaque: a PPM file cannot hold it\n", qPrintable(args.at(1)));
        return 1;
    }
    const bool argb = args.at(4).endsWith(QLatin1String(".argb"));
    QSaveFile out(args.at(4));
    bool written = out.open(QIODevice::WriteOnly);
    if (written && argb) {
        written = out.write(QStringLiteral("ARGB32P %1 %2\n").arg(width).arg(height).toLatin1()) > 0;
        for (int y = 0; written && y < height; ++y)
            written = out.write(reinterpret_cast<const char *>(image.constScanLine(y)), 4 * width) == 4 * width;
    } else if (written) {
        written = image.save(&out, pixels ? "PPM" : "PNG");
    }
    if (!written || !out.commit()) {
        std::fprintf(stderr, "velmora-picture: cannot write %s: %s\n", qPrintable(args.at(4)),
                     qPrintable(out.errorString()));
        return 1;
    }
    return 0;
}
