#pragma once

// Applying the colour theme (core/theme/TovalekIDEThemes.h) to Qt widgets:
// an application-wide proxy style that draws the stock controls of the
// windows given to ApplyTheme (edits, lists, buttons, combo and spin boxes,
// scroll bars, tabs, headers, check marks, themed tool bars), a style sheet
// on each of their pop-up menus, and the list and value-list delegates of
// ThemeDelegates.h.

#include "core/theme/TovalekIDEThemes.h"

#include <QColor>
#include <QProxyStyle>
#include <QString>

class QStyleOptionButton;
class QStyleOptionSlider;
class QStyleOptionSpinBox;
class QStyleOptionToolButton;
class QToolBar;
class QWidget;

namespace velmora::core {

// The one conversion from a stored colour to a Qt colour: an invalid QColor
// for clNone and clDefault.
QColor ThemeColor(TColor color);
// "#rrggbb" for style sheets ("transparent" for clNone and clDefault).
QString ThemeColorName(TColor color);

// The style sheet a pop-up menu of a themed window carries (the style puts
// it on the menu when it polishes it).
QString ThemeMenuStyleSheet(const TTovalekTheme &theme);

// The theme's rules for tabs and tab panes, for a tab widget or tab bar with
// a style sheet of its own (put before its own rules, which change what
// they need): the engine that draws it then draws its tabs whole.
QString ThemeTabStyleSheet(const TTovalekTheme &theme);

// Gives the window and everything on it, and the windows opened over it
// (menus, dialogs parented to it), the theme's look: installs the theme's
// application style once and marks the window, so the style draws the
// controls inside it (the window's own style sheet is left as it is;
// applying twice changes nothing). Does nothing without a theme.
void ApplyTheme(QWidget *form, const TTovalekTheme *theme = IDETheme());

// A push button padded less than the theme's 14 pixels left and right of
// its label.
void SetButtonPadding(QWidget *button, int horizontal);

// Push buttons made at run time, outside a themed window: drawn as in one.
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
    QRect subElementRect(SubElement element, const QStyleOption *option,
                         const QWidget *widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sc,
                         const QWidget *widget = nullptr) const override;
    SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                     const QPoint &pos, const QWidget *widget = nullptr) const override;
    void polish(QWidget *widget) override;
    using QProxyStyle::polish;

private:
    const TTovalekTheme *theme() const;
    void drawToolBarBackground(const QStyleOption *option, QPainter *painter) const;
    void drawToolButton(const QStyleOptionToolButton *option, QPainter *painter,
                        const QWidget *widget) const;
    void drawPushButton(const QStyleOptionButton *option, QPainter *painter, const QWidget *widget) const;
    int spinButtonWidth() const;
    void drawSpinBox(const QStyleOptionSpinBox *option, QPainter *painter, const QWidget *widget) const;
    void drawDropButtonFace(QPainter *painter, const QRect &rect, const QColor &border) const;
    void drawThemeImage(QPainter *painter, const QRect &rect, const QString &path) const;
    void drawScrollBar(const QStyleOptionSlider *option, QPainter *painter) const;
    QRect scrollBarSlider(const QStyleOptionSlider *option) const;

    const TTovalekTheme *m_theme;
};

// The title row of a value list: drawn in the value list's title colours
// (in any window).
void MarkValueListHeader(QWidget *header, const TTovalekTheme *theme);

// True when the tool bar was given to AssignToolBarCustomDraw.
bool IsThemedToolBar(const QWidget *widget);

} // namespace velmora::core
