#pragma once

// The program's pictures: the icon set of the ribbon and the tool windows
// (resources/icons/<name>.svg) and the named pictures "SPLASH_IMG",
// "TITLE_IMG", "ICON_IMG" and "WELCOME_IMG", all compiled into the program.

#include <QIcon>
#include <QImage>
#include <QSize>
#include <QString>

namespace velmora::shell {

// Makes the compiled resources available (once per process).
void initShellResources();

// The icon `name` drawn at 16, 24, 32, 48 and 64 pixels, the first time it
// is painted or asked for a picture; an empty icon when unknown.
QIcon shellIcon(const QString &name);

// An SVG file drawn at `size` (its own size when empty); empty when it is
// no SVG picture.
QImage renderSvg(const QString &path, const QSize &size = QSize());

// A named picture rendered at `size` (its own size when empty).
QImage renderPicture(const QString &name, const QSize &size = QSize());

} // namespace velmora::shell
