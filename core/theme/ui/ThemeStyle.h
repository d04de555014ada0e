#pragma once

// Applying the colour theme (core/theme/TovalekIDEThemes.h) to Qt widgets: a style
// sheet per window for the stock controls, an application-wide proxy style
// for what style sheets cannot draw (check marks, themed tool bars), and
// the list and value-list delegates of ThemeDelegates.h.

#include "core/theme/TovalekIDEThemes.h"

#include <QColor>
#include <QProxyStyle>
#include <QString>

class QStyleOptionToolButton;
class QToolBar;
class QWidget;

namespace velmora::core {

// The one conversion from a stored colour to a Qt colour: an invalid QColor
// for clNone and clDefault.
QColor ThemeColor(TColor color);
// "#rrggbb" for style sheets ("transparent" for clNone and clDefault).
QString ThemeColorName(TColor color);

// The style sheet that ApplyTheme gives a window.
QString ThemeStyleSheet(const TTovalekTheme &theme);

// Gives the window and everything on it the theme's look: installs the
// theme's application style once and puts the theme's style sheet on the
// window (after the window's own rules; applying twice changes nothing). A
// window without rules of its own whose nearest ancestor with a style sheet
// carries the theme's already has the look from there and gets no copy.
// Does nothing without a theme.
void ApplyTheme(QWidget *form, const TTovalekTheme *theme = IDETheme());

// Push buttons made at run time, outside a themed window.
void ApplyRBButtonColors(QWidget *button, const TTovalekTheme *theme = IDETheme());

// Lets the theme draw the tool bar's background and its buttons (hot,
// pressed and checked looks, drop-down arrow). A tool button whose menu is
// open is the theme's DroppedDownButton and is drawn pressed.
void AssignToolBarCustomDraw(QToolBar *toolBar, TTovalekTheme *theme = IDETheme());

// The application style installed by ApplyTheme: the stock style plus the
// theme's check marks, radio marks and themed tool bars.
class TThemeStyle : public QProxyStyle
{
    Q_OBJECT
public:
    explicit TThemeStyle(const TTovalekTheme *theme);
    // The theme drawn with (the program's theme when none is set).
    void setTheme(const TTovalekTheme *theme) { m_theme = theme; }

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                            QPainter *painter, const QWidget *widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;

private:
    const TTovalekTheme *theme() const;
    void drawToolBarBackground(const QStyleOption *option, QPainter *painter) const;
    void drawToolButton(const QStyleOptionToolButton *option, QPainter *painter,
                        const QWidget *widget) const;

    const TTovalekTheme *m_theme;
};

// True when the tool bar was given to AssignToolBarCustomDraw.
bool IsThemedToolBar(const QWidget *widget);

} // namespace velmora::core
