/*
 * Draws Qt widgets in the theme's colours through one application-wide proxy style over Fusion.
 * The public functions install that style and then set a dynamic property on a window, button,
 * tool bar or header; the style's overrides look for these marks, for windows by climbing the
 * parents, and leave most unmarked widgets to Fusion. Polishing sets palettes and attributes, or
 * puts style sheet rules on spin boxes and headers that a style sheet engine draws. Sizes,
 * sub-rectangles and painting share the same paddings and borders, so a change to one must be made
 * in the others.
 */
#include "core/theme/ui/ThemeStyle.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QCommonStyle>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QLinearGradient>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

// The theme's images live in a resource of this static library.
static void initThemeResources()
{
    // A resource in a static library is not registered by itself, as the linker may drop its
    // initialiser when nothing refers to it. The macro cannot be used inside a namespace, which is
    // why this function stands outside velmora::core.
    Q_INIT_RESOURCE(velmora_theme);
}

namespace velmora::core {

namespace {

// Looked up on the tool bar itself, or on a tool button's direct parent; unlike the form mark it
// is not searched for further up.
const char kThemedToolBarProperty[] = "velmoraThemedToolBar";
// The separators between a main window's docked windows: thin and flat.
constexpr int kDockSeparatorExtent = 4;
const QColor kDockSeparatorColor(0xD5, 0xDD, 0xD6);
// Set on the windows given to ApplyTheme: the style draws what is inside them.
const char kThemedFormProperty[] = "velmoraThemedForm";

// Two gradients stacked: the upper half from a to b, the lower from c to d.
QString vgradient2(TColor a, TColor b, TColor c, TColor d)
{
    // The third stop lies at 0.501 because a gradient holds one colour per position: a second stop
    // at 0.5 would replace the first and the hard edge in the middle would be lost.
    return QStringLiteral("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:0.5 %2, "
                          "stop:0.501 %3, stop:1 %4)")
        .arg(ThemeColorName(a), ThemeColorName(b), ThemeColorName(c), ThemeColorName(d));
}

// Null when the application's current style is of another class; ensureThemeStyle then installs a
// new TThemeStyle.
TThemeStyle *installedThemeStyle()
{
    return qobject_cast<TThemeStyle *>(QApplication::style());
}

// There is one style for the whole application, so the theme passed for one window becomes the
// theme of every window already marked.
void ensureThemeStyle(const TTovalekTheme *theme)
{
    // Widget styles need a QApplication; with a plain QCoreApplication, or none at all, nothing is
    // installed and the callers only set their marks.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    if (TThemeStyle *style = installedThemeStyle()) {
        style->setTheme(theme);
        return;
    }
    // QApplication takes ownership of the style and polishes the existing widgets with it.
    QApplication::setStyle(new TThemeStyle(theme));
}

// Room around a push button's label, inside its one-pixel border (the
// room left and right set apart by SetButtonPadding).
const QSize kButtonPadding(14, 3);
const char kButtonPaddingProperty[] = "velmoraButtonPadding";

// A button's own value replaces the horizontal room only. With the property set to 6 the result is
// 6 by 3, without it 14 by 3; 0 counts as a value of its own, since only an unset property is
// invalid.
QSize buttonPadding(const QWidget *button)
{
    const QVariant own = button ? button->property(kButtonPaddingProperty) : QVariant();
    return own.isValid() ? QSize(own.toInt(), kButtonPadding.height()) : kButtonPadding;
}

// Room around a combo box's text, inside its border.
const QSize kComboPadding(4, 1);

const char kValueListHeaderProperty[] = "velmoraValueListHeader";

bool isValueListHeader(const QWidget *widget)
{
    return widget && widget->property(kValueListHeaderProperty).toBool();
}

// Whether the widget sits in a window the theme was applied to (or in a
// window opened over one, as a menu is).
bool themed(const QWidget *widget)
{
    // The climb starts at the widget itself and crosses window borders, so a dialog or menu whose
    // parent lies in a marked window is themed without a mark of its own. A widget with no parent
    // and no mark is not themed.
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (w->property(kThemedFormProperty).toBool())
            return true;
    return false;
}

// The line edit of a combo box or spin box: its owner draws the frame.
bool embeddedEdit(const QWidget *widget)
{
    const QWidget *owner = widget ? widget->parentWidget() : nullptr;
    return qobject_cast<const QComboBox *>(owner) || qobject_cast<const QAbstractSpinBox *>(owner);
}

// The roles a widget takes with the property themeRole: a dialog's header
// panel (a gradient from white to the theme's header colour) and a static
// text that frames itself under the mouse.
enum class Role { None, Header, StaticText };

// An unknown name gives None, and so does "staticText" on anything but a QLabel. The property
// alone is not enough: the callers that paint or polish a role also ask themed().
Role roleOf(const QWidget *widget)
{
    if (!widget)
        return Role::None;
    const QVariant role = widget->property("themeRole");
    if (!role.isValid())
        return Role::None;
    const QString name = role.toString();
    if (name == QLatin1String("header"))
        return Role::Header;
    if (name == QLatin1String("staticText") && qobject_cast<const QLabel *>(widget))
        return Role::StaticText;
    return Role::None;
}

// Marks the theme's rules put before a widget's own.
const QString kThemeRulesMark = QStringLiteral("/* velmora theme */");

// Whether a style sheet engine draws the widget (a style sheet above it).
bool underStyleSheet(const QWidget *widget)
{
    // Compared by class name because Qt keeps its style sheet style private, leaving no type to
    // cast to. The widget must not be null; callers test it with a cast first.
    return qstrcmp(widget->style()->metaObject()->className(), "QStyleSheetStyle") == 0;
}

// Header views of themed windows and value lists' title rows (a header
// under a style sheet engine has the rules of its own that polish gives it).
bool isThemedHeader(const QWidget *widget)
{
    return qobject_cast<const QHeaderView *>(widget) && (isValueListHeader(widget) || themed(widget))
        && !underStyleSheet(widget);
}

// Room around a header section's label.
QMargins headerPadding(const QWidget *header)
{
    return isValueListHeader(header) ? QMargins(2, 2, 2, 2) : QMargins(4, 2, 4, 2);
}

// A tab of a tab bar in a themed window: the room between its edge and its
// label (the margin at its right, the border, the padding).
bool isThemedTabBar(const QWidget *widget)
{
    return qobject_cast<const QTabBar *>(widget) && themed(widget);
}

// The counterpart of the CT_TabBarTab size in sizeFromContents, which adds 27 by 9 pixels around
// the label. A north tab of 100 by 30 gives a rectangle at (13, 5) of 73 by 21, which is 100 - 27
// by 30 - 9. A south tab has its border below instead of above, so only the position shifts by one
// pixel.
QRect tabContents(const QStyleOptionTab &tab)
{
    const bool south = tab.shape == QTabBar::RoundedSouth || tab.shape == QTabBar::TriangularSouth;
    return tab.rect.adjusted(1 + 12, (south ? 0 : 1) + 4, -(1 + 1 + 12), -((south ? 1 : 0) + 4));
}

// The flat frame of edits and lists: the face and a one-pixel border.
bool isFlatBox(const QWidget *widget)
{
    // Header views are item views too and have to be excluded by hand, or they would get an edit's
    // frame. A null widget gives false, as every cast fails.
    return (qobject_cast<const QLineEdit *>(widget) && !embeddedEdit(widget))
        || qobject_cast<const QAbstractSpinBox *>(widget) || qobject_cast<const QPlainTextEdit *>(widget)
        || qobject_cast<const QTextEdit *>(widget)
        || (qobject_cast<const QAbstractItemView *>(widget) && !qobject_cast<const QHeaderView *>(widget));
}

// The list a combo box drops down.
bool isComboList(const QWidget *widget)
{
    if (!qobject_cast<const QAbstractItemView *>(widget))
        return false;
    // The list is not a direct child of the combo box but sits in a popup container, so all the
    // parents are searched.
    for (const QWidget *w = widget->parentWidget(); w; w = w->parentWidget())
        if (qobject_cast<const QComboBox *>(w))
            return true;
    return false;
}

// A vertical gradient over whatever it fills.
QBrush verticalGradient(std::initializer_list<std::pair<qreal, TColor>> stops)
{
    QLinearGradient g(0, 0, 0, 1);
    // The coordinates run from 0 to 1 over the filled shape, so the same brush fits a button of
    // any size and can also be stored in a palette.
    g.setCoordinateMode(QGradient::ObjectBoundingMode);
    for (const auto &[at, color] : stops)
        g.setColorAt(at, ThemeColor(color));
    return QBrush(g);
}

// A box with a one-pixel border: the face fills it whole, the border is
// drawn over its edge; with a radius the face is the rounded outline and
// the corners are quarter arcs, drawn edge by edge (bottom, right, left,
// top) with each edge's halves of its corners.
void paintBox(QPainter *p, const QRect &rect, const QBrush &face, const QColor &border, int radius = 0)
{
    // An empty face brush leaves the inside untouched and an invalid border colour leaves the
    // border out, so callers can ask for a frame alone or a fill alone.
    p->save();
    p->setRenderHint(QPainter::Antialiasing, true);
    const QRectF r(rect);
    const qreal R = radius;
    // Rounding needs room for two corners on each side: radius 3 needs at least 6 by 6 pixels. A
    // smaller box gets square corners instead of crossing arcs.
    if (radius > 0 && 2 * radius <= rect.width() && 2 * radius <= rect.height()) {
        // The outline runs through the middle of the one-pixel border, half a pixel inside the
        // rectangle, so a corner's arc has a diameter one less than twice the radius: 5 for radius
        // 3.
        const qreal d = 2 * R - 1;
        QPainterPath outline;
        outline.moveTo(r.left() + R, r.top() + 0.5);
        outline.lineTo(r.right() - R, r.top() + 0.5);
        outline.arcTo(r.right() - 2 * R + 0.5, r.top() + 0.5, d, d, 90, -90);
        outline.lineTo(r.right() - 0.5, r.bottom() - R);
        outline.arcTo(r.right() - 2 * R + 0.5, r.bottom() - 2 * R + 0.5, d, d, 0, -90);
        outline.lineTo(r.left() + R, r.bottom() - 0.5);
        outline.arcTo(r.left() + 0.5, r.bottom() - 2 * R + 0.5, d, d, 270, -90);
        outline.lineTo(r.left() + 0.5, r.top() + R);
        outline.arcTo(r.left() + 0.5, r.top() + 0.5, d, d, 180, -90);
        outline.closeSubpath();
        if (face.style() != Qt::NoBrush)
            p->fillPath(outline, face);
        if (border.isValid()) {
            const QRectF tl(r.left() + 0.5, r.top() + 0.5, d, d);
            const QRectF tr(r.right() - 2 * R + 0.5, r.top() + 0.5, d, d);
            const QRectF bl(r.left() + 0.5, r.bottom() - 2 * R + 0.5, d, d);
            const QRectF br(r.right() - 2 * R + 0.5, r.bottom() - 2 * R + 0.5, d, d);
            QPen pen(border, 1);
            // The square cap lengthens each arc by half a pixel at its ends, which closes the
            // joins between the arcs and the straight strips.
            pen.setCapStyle(Qt::SquareCap);
            // Draws one straight strip and two eighths of a circle. The strip is filled without a
            // pen to stay exactly one pixel wide, so the pen has to be set again for the arcs. Qt
            // counts angles in sixteenths of a degree, hence the factor 16.
            const auto edge = [&](const QRectF &strip, const QRectF &c1, int a1, int s1, const QRectF &c2,
                                  int a2, int s2) {
                p->setPen(Qt::NoPen);
                p->setBrush(border);
                p->drawRect(strip);
                p->setPen(pen);
                p->setBrush(Qt::NoBrush);
                p->drawArc(c1, a1 * 16, s1 * 16);
                p->drawArc(c2, a2 * 16, s2 * 16);
            };
            // Neighbouring edges each bring 45 degrees of a shared corner. At the bottom left this
            // edge covers 270 down to 225 degrees and the left edge 180 up to 225, which together
            // make the quarter.
            edge(QRectF(r.left() + R, r.bottom() - 1, r.width() - 2 * R, 1), bl, -90, -45, br, -90, 45);
            edge(QRectF(r.right() - 1, r.top() + R, 1, r.height() - 2 * R), tr, 45, -45, br, 315, 45);
            edge(QRectF(r.left(), r.top() + R, 1, r.height() - 2 * R), tl, 135, 45, bl, 180, 45);
            edge(QRectF(r.left() + R, r.top(), r.width() - 2 * R, 1), tl, 135, -45, tr, 45, 45);
        }
    } else {
        if (face.style() != Qt::NoBrush)
            p->fillRect(rect, face);
        // The strips lie inside the rectangle, over the face, so the box never paints outside its
        // bounds.
        if (border.isValid()) {
            p->setPen(Qt::NoPen);
            p->setBrush(border);
            p->drawRect(QRectF(r.left(), r.bottom() - 1, r.width(), 1));
            p->drawRect(QRectF(r.right() - 1, r.top(), 1, r.height()));
            p->drawRect(QRectF(r.left(), r.top(), 1, r.height()));
            p->drawRect(QRectF(r.left(), r.top(), r.width(), 1));
        }
    }
    p->restore();
}

// Sets the palette roles a themed control's face and selection take.
void setFacePalette(QWidget *w, const QBrush &face, const QColor &selection)
{
    // Starts from the widget's present palette, so roles not named here keep their brushes. An
    // empty face or an invalid selection colour skips its part, which is how buttons and combo
    // boxes leave the highlight alone.
    QPalette pal = w->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Disabled, QPalette::Inactive}) {
        if (face.style() != Qt::NoBrush) {
            pal.setBrush(group, QPalette::Base, face);
            pal.setBrush(group, w->backgroundRole(), face);
            pal.setBrush(group, QPalette::Window, face);
            // Not for lists and memos: a table's corner button keeps the
            // stock colours.
            if (!qobject_cast<QAbstractScrollArea *>(w))
                pal.setBrush(group, QPalette::Button, face);
        }
        if (selection.isValid()) {
            pal.setColor(group, QPalette::Highlight, selection);
            pal.setColor(group, QPalette::HighlightedText, Qt::black);
        }
    }
    w->setPalette(pal);
}

void fillHalves(QPainter *p, const QRect &r, TColor a, TColor b, TColor c, TColor d)
{
    // An odd height gives the extra row to the lower half: 25 rows become 12 and 13. Taking the
    // lower height as the remainder leaves no gap between the two fills.
    const int upperHeight = r.height() / 2;
    const QRect upper(r.left(), r.top(), r.width(), upperHeight);
    const QRect lower(r.left(), r.top() + upperHeight, r.width(), r.height() - upperHeight);
    QLinearGradient g1(upper.topLeft(), upper.bottomLeft());
    g1.setColorAt(0, ThemeColor(a));
    g1.setColorAt(1, ThemeColor(b));
    p->fillRect(upper, g1);
    QLinearGradient g2(lower.topLeft(), lower.bottomLeft());
    g2.setColorAt(0, ThemeColor(c));
    g2.setColorAt(1, ThemeColor(d));
    p->fillRect(lower, g2);
}

} // namespace

// A colour that means "none" becomes an invalid QColor, which paintBox takes as "no border". The
// other colours are made fully opaque.
QColor ThemeColor(TColor color)
{
    bool none = false;
    const std::uint32_t rgb = ColorToRGB(color, &none);
    if (none)
        return QColor();
    return QColor::fromRgb(QRgb(0xFF000000u | rgb));
}

QString ThemeColorName(TColor color)
{
    const QColor c = ThemeColor(color);
    return c.isValid() ? c.name(QColor::HexRgb) : QStringLiteral("transparent");
}

QString ThemeTabStyleSheet(const TTovalekTheme &t)
{
    const auto c = [](TColor color) { return ThemeColorName(color); };
    const TModernTabColors &tabs = t.ModernTabColors;
    const auto gradient = [&](TColor from, TColor to) {
        return QStringLiteral("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2)").arg(c(from), c(to));
    };
    // The last rules win where several match, so the selected and hovered rule has to come after
    // the two it combines. The four texts are passed in one arg call, where %4 is the plain tab's
    // face although it appears first.
    return QStringLiteral(
               "QTabBar::tab { background: %4; border: 1px solid #b4b4b4; border-bottom: none; "
               "padding: 4px 12px; margin-right: 1px; color: black; }\n"
               "QTabBar::tab:hover { background: %1; }\n"
               "QTabBar::tab:selected { background: %2; }\n"
               "QTabBar::tab:selected:hover { background: %3; }\n"
               "QTabWidget::pane { border: 1px solid #b4b4b4; background: white; }\n"
               "QTabBar::tab:bottom { border-top: none; border-bottom: 1px solid #b4b4b4; }\n")
        .arg(c(tabs.HotTrackColor), gradient(tabs.SelectedTabStartColor, tabs.SelectedTabEndColor),
             gradient(tabs.SelectedHotTabStartColor, tabs.SelectedHotTabEndColor), c(clBtnFace));
}

// The gutter is each item's 26 pixel left border, not a band of the menu itself. The selected rule
// repeats the border colour to keep the gutter unbroken beside a highlighted item, and the
// separator's left margin of 30 keeps its line clear of the gutter.
QString ThemeMenuStyleSheet(const TTovalekTheme &t)
{
    const auto c = [](TColor color) { return ThemeColorName(color); };
    const TPopupAppearance &menu = t.PopupAppearance;
    // A gutter band on the left, gradient items.
    return QStringLiteral(
               "QMenu { background: %2; border: 1px solid %4; padding: 2px 0; }\n"
               "QMenu::item { color: black; background: transparent; border-left: 26px solid %1; "
               "padding: 4px 24px 4px 8px; }\n"
               "QMenu::item:selected { background: %3; border-left-color: %1; }\n"
               "QMenu::item:disabled { color: #8e8e8e; }\n"
               "QMenu::icon { padding-left: 4px; }\n"
               "QMenu::separator { height: 1px; background: %4; margin: 3px 2px 3px 30px; }\n")
        .arg(c(menu.GutterColor), c(menu.ItemBackgroundColor),
             vgradient2(menu.ItemTopStartColor, menu.ItemTopEndColor, menu.ItemBottomStartColor,
                        menu.ItemBottomEndColor),
             c(menu.SeparatorLineColor));
}

namespace {

// What the style cannot draw the same under a style sheet engine (a window
// with rules of its own): a spin box's buttons and a header's sections keep
// rules of their own there.
QString spinBoxSheet(const TTovalekTheme &t)
{
    // Colours, button width and borders follow drawSpinBox and drawDropButtonFace, which paint
    // spin boxes outside a style sheet engine; a change to one look has to be made in the other.
    // In the second text the number is filled in first and takes %1, so the two strings that
    // follow take %2 and %3.
    const auto c = [](TColor color) { return ThemeColorName(color); };
    const TFlatEditColors &edit = t.ColorManager.FlatEditColors;
    const TFlatComboBoxColors &combo = t.ColorManager.FlatComboBoxColors;
    const TFlatDropButtonStyle &drop = combo.DropButtonStyle;
    return QStringLiteral(
               "QAbstractSpinBox { background: %1; border: 1px solid %2; "
               "selection-background-color: %4; selection-color: black; }\n"
               "QAbstractSpinBox:focus { border-color: %3; }\n")
               .arg(c(edit.MainColor), c(edit.BorderColor), c(edit.FocusedBorderColor),
                    c(t.ScrollListSelectedItemColor))
        + QStringLiteral(
              "QAbstractSpinBox::up-button, QAbstractSpinBox::down-button { subcontrol-origin: padding; "
              "width: %1px; border-left: 1px solid %2; background: %3; }\n"
              "QAbstractSpinBox::up-button { subcontrol-position: top right; }\n"
              "QAbstractSpinBox::down-button { subcontrol-position: bottom right; }\n"
              "QAbstractSpinBox::up-arrow { image: url(:/velmora/theme/arrow-up.png); }\n"
              "QAbstractSpinBox::down-arrow { image: url(:/velmora/theme/arrow-down.png); }\n"
              "QAbstractSpinBox::up-arrow:disabled, QAbstractSpinBox::up-arrow:off "
              "{ image: url(:/velmora/theme/arrow-up-disabled.png); }\n"
              "QAbstractSpinBox::down-arrow:disabled, QAbstractSpinBox::down-arrow:off "
              "{ image: url(:/velmora/theme/arrow-down-disabled.png); }\n")
              .arg(drop.ButtonWidth)
              .arg(c(combo.BorderColor), vgradient2(drop.TopStartColor, drop.TopEndColor, drop.BottomStartColor,
                                                   drop.BottomEndColor));
}

// Repeats the paddings of headerPadding and the border of the CE_HeaderSection drawing for headers
// that an engine draws. The three strings go in first and then the numbers, top as %4 and left as
// %5; the rule uses them for bottom and right as well, so this holds only while the margins are
// symmetrical.
QString headerSheet(const TTovalekTheme &t, bool valueList)
{
    const TColor text = valueList ? t.ValueList.TitleTextColor : TColor(clBlack);
    const QMargins pad = valueList ? QMargins(2, 2, 2, 2) : QMargins(4, 2, 4, 2);
    return QStringLiteral("QHeaderView::section { background: %1; color: %2;%3 border: none; "
                          "border-right: 1px solid #a0a0a0; border-bottom: 1px solid #a0a0a0; "
                          "padding: %4px %5px; }")
        .arg(ThemeColorName(t.ValueList.TitleColor), ThemeColorName(text),
             valueList ? QStringLiteral(" font-weight: normal;") : QString())
        .arg(pad.top())
        .arg(pad.left());
}

} // namespace

// The order matters: the style has to be installed before anything is polished, and the mark has
// to be set first because polish asks themed() about each child. Children added later need no
// further call, since they find the mark through their parents when Qt polishes them.
void ApplyTheme(QWidget *form, const TTovalekTheme *theme)
{
    if (!form || !theme)
        return;
    ensureThemeStyle(theme);
    // A second call for the same window still hands over the theme above, but does not polish the
    // children again.
    if (form->property(kThemedFormProperty).toBool())
        return;
    form->setProperty(kThemedFormProperty, true);
    // What was polished before takes the theme's palettes now, and sizes
    // worked out before are worked out again.
    QEvent change(QEvent::StyleChange);
    const QList<QWidget *> children = form->findChildren<QWidget *>();
    for (QWidget *w : children) {
        // Widgets not yet polished are left to Qt, which polishes them before they are first
        // shown, by then with the mark in place. Going through the widget's own style lets a style
        // sheet engine take part where there is one.
        if (w->testAttribute(Qt::WA_WState_Polished))
            w->style()->polish(w);
        QCoreApplication::sendEvent(w, &change);
    }
    form->update();
}

// The room is counted for each side and without the border, so a value of 6 makes the button 2 *
// (6 + 1) = 14 pixels wider than its label. The geometry update is needed because sizeFromContents
// reads this property and a layout would otherwise keep the old width.
void SetButtonPadding(QWidget *button, int horizontal)
{
    if (!button)
        return;
    button->setProperty(kButtonPaddingProperty, horizontal);
    button->updateGeometry();
    button->update();
}

void ApplyRBButtonColors(QWidget *button, const TTovalekTheme *theme)
{
    if (!button || !theme)
        return;
    ensureThemeStyle(theme);
    // The button gets the mark meant for whole windows. As themed() begins with the widget itself,
    // this themes a single button, and what it parents, inside a window that has no mark.
    button->setProperty(kThemedFormProperty, true);
    if (button->testAttribute(Qt::WA_WState_Polished)) {
        button->style()->polish(button);
        QEvent change(QEvent::StyleChange);
        QCoreApplication::sendEvent(button, &change);
    }
    button->update();
}

void AssignToolBarCustomDraw(QToolBar *toolBar, TTovalekTheme *theme)
{
    if (!toolBar || !theme)
        return;
    // Only marks the bar and repaints it, with no polishing: the bar and its buttons are
    // recognised by the mark each time they are measured or drawn.
    ensureThemeStyle(theme);
    toolBar->setProperty(kThemedToolBarProperty, true);
    toolBar->update();
}

// Unlike ApplyTheme, a null theme does not stop the marking; it only means that no style is
// installed here. The mark by itself makes the header count as themed, even in an unmarked window.
void MarkValueListHeader(QWidget *header, const TTovalekTheme *theme)
{
    if (!header)
        return;
    if (theme)
        ensureThemeStyle(theme);
    header->setProperty(kValueListHeaderProperty, true);
    header->update();
}

bool IsThemedToolBar(const QWidget *widget)
{
    return widget && widget->property(kThemedToolBarProperty).toBool();
}

// --- TThemeStyle -----------------------------------------------------------

TThemeStyle::TThemeStyle(const TTovalekTheme *theme)
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))), m_theme(theme)
{
}

// Can still be null when the style has no theme and no global one is set. The overrides test this
// before they use the theme, while the private drawing helpers and spinButtonWidth do not, so
// those must be called only after such a test.
const TTovalekTheme *TThemeStyle::theme() const
{
    return m_theme ? m_theme : IDETheme();
}

void TThemeStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
                                QPainter *painter, const QWidget *widget) const
{
    // Tested before the theme is read, so the separators look like this in every main window,
    // marked or not, and even without a theme.
    if (element == PE_IndicatorDockWidgetResizeHandle && qobject_cast<const QMainWindow *>(widget)) {
        painter->fillRect(option->rect, kDockSeparatorColor);
        return;
    }
    const TTovalekTheme *t = theme();
    if (t && element == PE_FrameTabWidget && qobject_cast<const QTabWidget *>(widget) && themed(widget)) {
        paintBox(painter, option->rect, QColor(Qt::white), QColor(0xb4, 0xb4, 0xb4));
        return;
    }
    // Qt asks for this element for widgets with the styled background attribute, which polish sets
    // on those that have a role. A static text paints nothing here until the mouse is over it.
    if (t && element == PE_Widget) {
        const Role role = roleOf(widget);
        if (role != Role::None && themed(widget)) {
            if (role == Role::Header) {
                QLinearGradient g(0, 0, 1, 0);
                g.setCoordinateMode(QGradient::ObjectBoundingMode);
                g.setColorAt(0, Qt::white);
                g.setColorAt(1, ThemeColor(t->HeaderGradientColor));
                painter->fillRect(option->rect, g);
            } else if (option->state & State_MouseOver) {
                paintBox(painter, option->rect, Qt::NoBrush, ThemeColor(t->StaticTextActiveBorderColor));
            }
            return;
        }
    }
    // Line edits arrive as a panel, while lists, memos and other scroll areas arrive as a plain
    // widget background. The box already includes the border, so a separate request for the line
    // edit's frame is answered by drawing nothing; passing it on would put Fusion's frame on top.
    if (t && (element == PE_PanelLineEdit || element == PE_FrameLineEdit || element == PE_Widget)
        && isFlatBox(widget) && themed(widget)) {
        if (element != PE_FrameLineEdit) {
            const TFlatEditColors &edit = t->ColorManager.FlatEditColors;
            if (isComboList(widget))
                paintBox(painter, option->rect, QColor(Qt::white), ThemeColor(edit.FocusedBorderColor));
            else
                paintBox(painter, option->rect, ThemeColor(edit.MainColor),
                         ThemeColor(option->state & State_HasFocus ? edit.FocusedBorderColor : edit.BorderColor));
        }
        return;
    }
    // Past this point only check box and radio button indicators remain. They are not tested with
    // themed(), so they take the theme's look in unmarked windows too.
    if (!t || (element != PE_IndicatorCheckBox && element != PE_IndicatorRadioButton)) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const bool enabled = option->state & State_Enabled;
    const bool hot = enabled && (option->state & State_MouseOver);
    const QColor border = hot ? ThemeColor(t->ColorManager.FlatEditColors.FocusedBorderColor)
                              : QColor(0x8e, 0x8e, 0x8e);
    const QColor face = enabled ? QColor(Qt::white) : QColor(0xf0, 0xf0, 0xf0);
    // Moved in by half a pixel so that the antialiased one-pixel outline falls on whole pixels
    // instead of blurring over two.
    const QRectF r = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(border);
    painter->setBrush(face);
    if (element == PE_IndicatorRadioButton) {
        painter->drawEllipse(r);
        if (option->state & State_On) {
            // An inset of 28 percent on each side leaves a dot of 44 percent of the width: about
            // 5.3 pixels in a circle of 12.
            const qreal inset = r.width() * 0.28;
            QColor dot = ThemeColor(t->RadioCheckColor);
            if (!enabled)
                dot = QColor(0xa0, 0xa0, 0xa0);
            painter->setPen(Qt::NoPen);
            painter->setBrush(dot);
            painter->drawEllipse(r.adjusted(inset, inset, -inset, -inset));
        }
    } else {
        painter->drawRect(r);
        QColor mark = ThemeColor(t->CheckBoxCrossColor);
        if (!enabled)
            mark = QColor(0xa0, 0xa0, 0xa0);
        if (option->state & State_On) {
            // The stroke grows with the box but never falls below 1.5 pixels: a box 12 wide gets
            // 2, one 6 wide gets 1.5 instead of 1.
            QPen pen(mark, qMax<qreal>(1.5, r.width() / 6.0));
            pen.setCapStyle(Qt::RoundCap);
            pen.setJoinStyle(Qt::RoundJoin);
            painter->setPen(pen);
            painter->setBrush(Qt::NoBrush);
            QPainterPath tick;
            // The three points are fractions of the box, so the tick keeps its shape at any
            // indicator size.
            tick.moveTo(r.left() + r.width() * 0.22, r.top() + r.height() * 0.52);
            tick.lineTo(r.left() + r.width() * 0.42, r.top() + r.height() * 0.74);
            tick.lineTo(r.left() + r.width() * 0.80, r.top() + r.height() * 0.28);
            painter->drawPath(tick);
        } else if (option->state & State_NoChange) {
            const qreal inset = r.width() * 0.28;
            painter->setPen(Qt::NoPen);
            painter->setBrush(mark);
            painter->drawRect(r.adjusted(inset, inset, -inset, -inset));
        }
    }
    painter->restore();
}

void TThemeStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                              const QWidget *widget) const
{
    // Depends on the bar's own mark and not on themed(), so a plain tool bar inside a themed
    // window is still drawn by Fusion.
    if (element == CE_ToolBar && theme() && IsThemedToolBar(widget)) {
        drawToolBarBackground(option, painter);
        return;
    }
    const TTovalekTheme *t = theme();
    if (t && element == CE_PushButton && qobject_cast<const QPushButton *>(widget) && themed(widget)) {
        // When the option is not of the expected type the cast gives null and the call falls
        // through to Fusion at the end. The other branches here work the same way.
        if (const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option)) {
            drawPushButton(button, painter, widget);
            return;
        }
    }
    if (t && element == CE_ComboBoxLabel && themed(widget)) {
        if (const auto *combo = qstyleoption_cast<const QStyleOptionComboBox *>(option)) {
            const QRect edit = subControlRect(CC_ComboBox, combo, SC_ComboBoxEditField, widget);
            painter->save();
            // Keeps a long text or a wide icon from running over the drop-down button.
            painter->setClipRect(edit);
            // An entry with an icon is left to Fusion, which places icon and text together. A
            // plain text is drawn here in black, except in an editable combo box, where the line
            // edit shows the text and a second copy would lie beneath it.
            if (!combo->currentIcon.isNull()) {
                QStyleOptionComboBox plain = *combo;
                QProxyStyle::drawControl(element, &plain, painter, widget);
            } else if (!combo->currentText.isEmpty() && !combo->editable) {
                QPalette pal = combo->palette;
                pal.setColor(QPalette::Text, Qt::black);
                drawItemText(painter, edit, combo->textAlignment, pal, combo->state & State_Enabled,
                             combo->currentText, QPalette::Text);
            }
            painter->restore();
            return;
        }
    }
    if (t && element == CE_TabBarTabShape && isThemedTabBar(widget)) {
        if (const auto *tab = qstyleoption_cast<const QStyleOptionTab *>(option)) {
            const TModernTabColors &c = t->ModernTabColors;
            const bool selected = tab->state & State_Selected;
            const bool hot = tab->state & State_MouseOver;
            const QBrush face = selected ? (hot ? verticalGradient({{0, c.SelectedHotTabStartColor}, {1, c.SelectedHotTabEndColor}})
                                                : verticalGradient({{0, c.SelectedTabStartColor}, {1, c.SelectedTabEndColor}}))
                                         : QBrush(ThemeColor(hot ? c.HotTrackColor : clBtnFace));
            // The last column stays unpainted and forms the gap to the next tab; it is one of the
            // pixels that tabContents and sizeFromContents count on the right.
            const QRectF r(tab->rect.adjusted(0, 0, -1, 0));
            const bool south = tab->shape == QTabBar::RoundedSouth || tab->shape == QTabBar::TriangularSouth;
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing, true);
            painter->fillRect(r, face);
            painter->setPen(Qt::NoPen);
            painter->setBrush(QColor(0xb4, 0xb4, 0xb4));
            painter->drawRect(QRectF(r.right() - 1, r.top(), 1, r.height()));
            painter->drawRect(QRectF(r.left(), r.top(), 1, r.height()));
            // The edge towards the pane stays open: tabs below the pane get their line at the
            // bottom, the others at the top.
            painter->drawRect(south ? QRectF(r.left(), r.bottom() - 1, r.width(), 1) : QRectF(r.left(), r.top(), r.width(), 1));
            painter->restore();
            return;
        }
    }
    if (t && element == CE_TabBarTabLabel && isThemedTabBar(widget)) {
        if (const auto *tab = qstyleoption_cast<const QStyleOptionTab *>(option)) {
            QStyleOptionTab label = *tab;
            for (const QPalette::ColorRole role : {QPalette::ButtonText, QPalette::WindowText, QPalette::Text})
                label.palette.setColor(role, Qt::black);
            // Named explicitly to pass over Fusion's own label drawing. The option is copied first
            // because the caller's palette must stay as it was.
            QCommonStyle::drawControl(element, &label, painter, widget);
            return;
        }
    }
    if (t && element == CE_ShapedFrame && isFlatBox(widget) && themed(widget))
        return; // drawn as the background, under the corner between the scroll bars
    if (t && element == CE_Header && isThemedHeader(widget)) {
        if (const auto *header = qstyleoption_cast<const QStyleOptionHeader *>(option)) {
            QStyleOptionHeaderV2 section;
            // Copies the common part of the header option and then, when the caller passed the
            // newer type, its two extra fields. Without them the label would lose the header's
            // elide mode.
            static_cast<QStyleOptionHeader &>(section) = *header;
            if (const auto *v2 = qstyleoption_cast<const QStyleOptionHeaderV2 *>(option)) {
                section.textElideMode = v2->textElideMode;
                section.isSectionDragTarget = v2->isSectionDragTarget;
            }
            const QBrush face = ThemeColor(t->ValueList.TitleColor);
            section.palette.setBrush(QPalette::Button, face);
            section.palette.setBrush(QPalette::Window, face);
            const bool valueList = isValueListHeader(widget);
            const QColor text = valueList ? ThemeColor(t->ValueList.TitleTextColor) : QColor(Qt::black);
            for (const QPalette::ColorRole role : {QPalette::ButtonText, QPalette::WindowText, QPalette::Text})
                section.palette.setColor(role, text);
            // Goes through this method again, into the section branch below, which paints the
            // background and the two border lines.
            drawControl(CE_HeaderSection, &section, painter, widget);
            // The label inside the padding, the border right and below.
            const QMargins pad = headerPadding(widget);
            // With the ordinary padding of 4 and 2, a section of 100 by 24 leaves a label of 91 by
            // 19 at (4, 2): the paddings on both sides and one pixel of border right and below are
            // taken off.
            section.rect = header->rect.adjusted(pad.left(), pad.top(), -pad.right() - 1, -pad.bottom() - 1);
            if (header->sortIndicator != QStyleOptionHeader::None) {
                QStyleOptionHeaderV2 arrow = section;
                // The sort arrow gets a square as high as the label area, at its right end, and
                // the label stops just before it. In the 91 by 19 example the arrow takes 19
                // pixels and the label keeps 72.
                const int size = section.rect.height();
                arrow.rect = QRect(section.rect.right() - size + 1, section.rect.top(), size, size);
                section.rect.setRight(arrow.rect.left() - 1);
                proxy()->drawPrimitive(PE_IndicatorHeaderArrow, &arrow, painter, widget);
            }
            drawControl(CE_HeaderLabel, &section, painter, widget);
            return;
        }
    }
    // Reached from the branch above and also when a section alone is requested. Only the right and
    // bottom edges are drawn, so neighbouring sections are parted by one line and not two.
    if (t && element == CE_HeaderSection && isThemedHeader(widget)) {
        const QRectF r(option->rect);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->fillRect(option->rect, ThemeColor(t->ValueList.TitleColor));
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0xa0, 0xa0, 0xa0));
        painter->drawRect(QRectF(r.left(), r.bottom() - 1, r.width(), 1));
        painter->drawRect(QRectF(r.right() - 1, r.top(), 1, r.height()));
        painter->restore();
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void TThemeStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                     QPainter *painter, const QWidget *widget) const
{
    // The theme test in this condition is what allows drawScrollBar to use theme() unchecked; the
    // same goes for the other branches below.
    if (control == CC_ScrollBar && theme() && themed(widget)) {
        if (const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option)) {
            drawScrollBar(bar, painter);
            return;
        }
    }
    if (control == CC_SpinBox && theme() && themed(widget)) {
        if (const auto *spin = qstyleoption_cast<const QStyleOptionSpinBox *>(option)) {
            drawSpinBox(spin, painter, widget);
            return;
        }
    }
    if (control == CC_ComboBox && theme() && themed(widget)) {
        if (const auto *combo = qstyleoption_cast<const QStyleOptionComboBox *>(option)) {
            const TFlatComboBoxColors &colors = theme()->ColorManager.FlatComboBoxColors;
            // The border takes the focus colour while the box has the focus or while its list is
            // open, which Qt reports as State_On.
            const bool hot = combo->state & (State_HasFocus | State_On);
            paintBox(painter, combo->rect, ThemeColor(colors.MainColor),
                     ThemeColor(hot ? colors.FocusedBorderColor : colors.BorderColor));
            const QRect drop = subControlRect(CC_ComboBox, combo, SC_ComboBoxArrow, widget);
            drawDropButtonFace(painter, drop, ThemeColor(colors.BorderColor));
            // The arrow in the middle of the face, rounded down and right.
            const QRect face = drop.adjusted(1, 0, 0, 0);
            // The size reserved for the arrow. With the default button width the face is 18 pixels
            // wide, so the arrow starts (18 - 9 + 1) / 2 = 5 pixels in and leaves 4 on its right.
            const QSize arrow(9, 5);
            drawThemeImage(painter,
                           QRect(face.left() + (face.width() - arrow.width() + 1) / 2,
                                 face.top() + (face.height() - arrow.height() + 1) / 2, arrow.width(), arrow.height()),
                           combo->state & State_Enabled ? QStringLiteral(":/velmora/theme/arrow-down.png")
                                                        : QStringLiteral(":/velmora/theme/arrow-down-disabled.png"));
            return;
        }
    }
    // A tool button follows the mark of its direct parent, so buttons outside a marked tool bar
    // keep Fusion's look even in a themed window.
    if (control == CC_ToolButton && theme() && widget && IsThemedToolBar(widget->parentWidget())) {
        if (const auto *tb = qstyleoption_cast<const QStyleOptionToolButton *>(option)) {
            drawToolButton(tb, painter, widget);
            return;
        }
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

QSize TThemeStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                                    const QWidget *widget) const
{
    if (type == CT_LineEdit && theme() && themed(widget)) {
        // One pixel of border on every side, matching the contents rectangle that subElementRect
        // gives back.
        if (isFlatBox(widget))
            return size + QSize(2, 2);
        // A spin box's edit: the spin box adds its frame.
        if (qobject_cast<const QAbstractSpinBox *>(widget->parentWidget()))
            return size;
    }
    // Adds a gap of 1, two borders and twice 12 of padding across, and one border and twice 4 of
    // padding down: 27 by 9. tabContents takes the same amounts off again, so the two must change
    // together.
    if (type == CT_TabBarTab && theme() && isThemedTabBar(widget))
        return size + QSize(1 + 2 + 2 * 12, 1 + 2 * 4);
    // With a button width of 18 this adds 2 * 5 + 19 + 2 = 31 pixels across and 2 * 2 = 4 down.
    if (type == CT_ComboBox && theme() && themed(widget)) {
        // The padding and border, the drop-down button with its border and
        // two pixels more, so the combo boxes keep the widths they always had.
        return size + QSize(2 * (kComboPadding.width() + 1) + spinButtonWidth() + 2, 2 * (kComboPadding.height() + 1));
    }
    if (type == CT_PushButton && theme() && qobject_cast<const QPushButton *>(widget) && themed(widget)) {
        // With the default padding a button is 30 pixels wider and 8 higher than its label;
        // drawPushButton takes off the same padding and border.
        const QSize pad = buttonPadding(widget);
        return size + QSize(2 * (pad.width() + 1), 2 * (pad.height() + 1));
    }
    if (type == CT_HeaderSection && theme() && isThemedHeader(widget)) {
        // Added to Fusion's own size, so this comes on top of whatever room Fusion already gives:
        // 9 by 5 for an ordinary header and 5 by 5 for a value list.
        const QMargins pad = headerPadding(widget);
        return QProxyStyle::sizeFromContents(type, option, size, widget)
            + QSize(pad.left() + pad.right() + 1, pad.top() + pad.bottom() + 1);
    }
    if (type == CT_SpinBox && theme() && themed(widget)) {
        if (const auto *spin = qstyleoption_cast<const QStyleOptionSpinBox *>(option)) {
            // A spin box without buttons needs only its border. With them the default width adds
            // 19 more, the same amount that subControlRect takes from the edit field.
            const int buttons = spin->buttonSymbols != QAbstractSpinBox::NoButtons ? spinButtonWidth() : 0;
            return size + QSize(buttons + 2, 2);
        }
    }
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type == CT_ToolButton && theme() && widget && IsThemedToolBar(widget->parentWidget())) {
        // A button with an arrow is at least twice as wide as its icon. For a 16 pixel icon in a
        // button 32 wide, the image fills columns 4 to 19 and the arrow starts at column 22, so
        // they do not touch.
        if (const auto *tb = qstyleoption_cast<const QStyleOptionToolButton *>(option)) {
            // Room for the image left of the centre and the arrow at the right.
            if (tb->features & (QStyleOptionToolButton::MenuButtonPopup | QStyleOptionToolButton::HasMenu))
                result.setWidth(qMax(result.width(), tb->iconSize.width() * 2));
        }
    }
    return result;
}

int TThemeStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    // Answered before the theme is looked at, like the drawing of the separators, so their size
    // and look always go together.
    if (metric == PM_DockWidgetSeparatorExtent && qobject_cast<const QMainWindow *>(widget))
        return kDockSeparatorExtent;
    if (theme()) {
        switch (metric) {
        // Must stay equal to the border paintBox draws; a larger value would leave an empty rim
        // inside the frame.
        case PM_DefaultFrameWidth:
            if ((isFlatBox(widget) || qobject_cast<const QPushButton *>(widget)) && themed(widget))
                return 1;
            break;
        // sizeFromContents adds the room around a tab's label itself, so any spacing from here
        // would be counted twice. The zero shifts also keep a label in place when its tab becomes
        // selected.
        case PM_TabBarTabHSpace:
        case PM_TabBarTabVSpace:
        case PM_TabBarTabShiftHorizontal:
        case PM_TabBarTabShiftVertical:
            if (isThemedTabBar(widget))
                return 0;
            break;
        case PM_TabBarBaseOverlap:
            // The pane starts below the tabs.
            if (themed(widget)
                && (qobject_cast<const QTabWidget *>(widget)
                    || (qobject_cast<const QTabBar *>(widget) && qobject_cast<const QTabWidget *>(widget->parentWidget()))))
                return 0;
            break;
        case PM_ScrollBarExtent:
            if (themed(widget))
                return 14;
            break;
        // The same sum as the least length in scrollBarSlider; the two have to stay equal.
        case PM_ScrollBarSliderMin:
            // The handle's least length, its border and its margins.
            if (themed(widget))
                return 20 + 2 + 4;
            break;
        default:
            break;
        }
    }
    return QProxyStyle::pixelMetric(metric, option, widget);
}

QRect TThemeStyle::subElementRect(SubElement element, const QStyleOption *option, const QWidget *widget) const
{
    if (theme() && isThemedTabBar(widget)) {
        // The label inside the padding; the close buttons by the tab's edge.
        if (element == SE_TabBarTabText) {
            if (const auto *tab = qstyleoption_cast<const QStyleOptionTab *>(option)) {
                // Works on a copy with a smaller rectangle, so the common style lays out the text
                // as if the padding and borders were not part of the tab.
                QStyleOptionTab inside = *tab;
                inside.rect = tabContents(*tab);
                return QCommonStyle::subElementRect(element, &inside, widget);
            }
        }
        if (element == SE_TabBarTabLeftButton || element == SE_TabBarTabRightButton)
            return QCommonStyle::subElementRect(element, option, widget);
    }
    if (theme() && (element == SE_TabWidgetTabPane || element == SE_TabWidgetTabContents)
        && qobject_cast<const QTabWidget *>(widget) && themed(widget)) {
        // The contents start one pixel inside the pane on each side, where drawPrimitive paints
        // the pane's border; without this the page would cover it.
        const QRect pane = QCommonStyle::subElementRect(SE_TabWidgetTabPane, option, widget);
        return element == SE_TabWidgetTabPane ? pane : pane.adjusted(1, 1, -1, -1);
    }
    // A static text keeps room for the frame it shows under the mouse.
    if (element == SE_ShapedFrameContents && theme() && roleOf(widget) == Role::StaticText && themed(widget))
        return option->rect.adjusted(1, 1, -1, -1);
    // Keeps text and viewport off the one-pixel border. Without it the contents would be laid over
    // the frame that the background paints.
    if (theme() && isFlatBox(widget) && themed(widget)) {
        switch (element) {
        case SE_LineEditContents:
        case SE_FrameContents:
        case SE_ShapedFrameContents:
            return option->rect.adjusted(1, 1, -1, -1);
        default:
            break;
        }
    }
    return QProxyStyle::subElementRect(element, option, widget);
}

QRect TThemeStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sc,
                                  const QWidget *widget) const
{
    if (control == CC_ComboBox && theme() && themed(widget)) {
        // In a combo box of 120 by 24 with the default button width the inside runs from 1 to 118,
        // the button takes columns 100 to 118, and the text gets columns 5 to 99 at a height of
        // 20.
        const QRect inside = option->rect.adjusted(1, 1, -1, -1);
        const int width = spinButtonWidth();
        const QRect drop(inside.right() - width + 1, inside.top(), width, inside.height());
        switch (sc) {
        case SC_ComboBoxArrow:
            return drop;
        case SC_ComboBoxEditField:
            return QRect(inside.left() + kComboPadding.width(), inside.top() + kComboPadding.height(),
                         drop.left() - inside.left() - kComboPadding.width(),
                         inside.height() - 2 * kComboPadding.height());
        case SC_ComboBoxFrame:
            return option->rect;
        case SC_ComboBoxListBoxPopup:
            return option->rect;
        default:
            break;
        }
    }
    if (control == CC_SpinBox && theme() && themed(widget)) {
        if (const auto *spin = qstyleoption_cast<const QStyleOptionSpinBox *>(option)) {
            const QRect inside = spin->rect.adjusted(1, 1, -1, -1);
            const bool buttons = spin->buttonSymbols != QAbstractSpinBox::NoButtons;
            const int width = buttons ? spinButtonWidth() : 0;
            // An odd height leaves one row between the buttons: 21 gives two buttons of 10, one
            // held at the top and the other at the bottom, and the face shows through between
            // them.
            const int half = inside.height() / 2;
            switch (sc) {
            case SC_SpinBoxUp:
                return buttons ? QRect(inside.right() - width + 1, inside.top(), width, half) : QRect();
            case SC_SpinBoxDown:
                return buttons ? QRect(inside.right() - width + 1, inside.bottom() - half + 1, width, half) : QRect();
            // Without buttons the width is 0 and the edit field takes the whole inside.
            case SC_SpinBoxEditField:
                return inside.adjusted(0, 0, -width, 0);
            case SC_SpinBoxFrame:
                return spin->rect;
            default:
                return QRect();
            }
        }
    }
    if (control == CC_ScrollBar && theme() && themed(widget)) {
        if (const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option)) {
            // The page areas are whatever lies before and after the handle, so handle and pages
            // together cover the bar without gaps or overlaps. At either end of the range one of
            // them has no length.
            const QRect r = bar->rect;
            const QRect slider = scrollBarSlider(bar);
            const bool vertical = bar->orientation == Qt::Vertical;
            switch (sc) {
            case SC_ScrollBarSlider:
                return slider;
            case SC_ScrollBarGroove:
                return r;
            case SC_ScrollBarSubPage:
                return vertical ? QRect(r.left(), r.top(), r.width(), slider.top() - r.top())
                                : QRect(r.left(), r.top(), slider.left() - r.left(), r.height());
            case SC_ScrollBarAddPage:
                return vertical ? QRect(r.left(), slider.bottom() + 1, r.width(), r.bottom() - slider.bottom())
                                : QRect(slider.right() + 1, r.top(), r.right() - slider.right(), r.height());
            default:
                // No arrow buttons.
                return QRect();
            }
        }
    }
    return QProxyStyle::subControlRect(control, option, sc, widget);
}

QStyle::SubControl TThemeStyle::hitTestComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                                      const QPoint &pos, const QWidget *widget) const
{
    if (control == CC_ScrollBar && theme() && themed(widget)) {
        // The groove is not among the candidates because it covers the whole bar and would match
        // everywhere. A point outside the bar gives SC_None.
        for (const SubControl sc : {SC_ScrollBarSlider, SC_ScrollBarSubPage, SC_ScrollBarAddPage})
            if (subControlRect(control, option, sc, widget).contains(pos))
                return sc;
        return SC_None;
    }
    return QProxyStyle::hitTestComplexControl(control, option, pos, widget);
}

void TThemeStyle::polish(QWidget *widget)
{
    // The base style goes first so that the palettes and attributes set below are not overwritten
    // by it.
    QProxyStyle::polish(widget);
    const TTovalekTheme *t = theme();
    if (!t || !widget)
        return;
    // Under a style sheet engine (a sheet on the window or on the widget)
    // spin boxes and headers take the theme's rules before their own: the
    // engine works their sizes out itself.
    const bool header = qobject_cast<QHeaderView *>(widget) && (isValueListHeader(widget) || themed(widget));
    // Setting a style sheet makes Qt polish the widget again. The mark inside the sheet is what
    // stops that second pass from adding the rules once more, without end.
    if ((header || qobject_cast<QAbstractSpinBox *>(widget)) && underStyleSheet(widget)
        && !widget->styleSheet().contains(kThemeRulesMark)) {
        const QString rules = header ? headerSheet(*t, isValueListHeader(widget)) : spinBoxSheet(*t);
        // The widget's own rules come last, so where both speak about the same thing with equal
        // weight the widget's own win.
        widget->setStyleSheet(kThemeRulesMark + QLatin1Char('\n') + rules + QLatin1Char('\n') + widget->styleSheet());
        return;
    }
    // A spin box's line edit is not a flat box, as it has no frame of its own, but it still needs
    // the theme's face and selection colours. A combo box's line edit is not included.
    const bool box = isFlatBox(widget)
        || (qobject_cast<QLineEdit *>(widget) && qobject_cast<QAbstractSpinBox *>(widget->parentWidget()));
    // Recognised by class name because the corner button's class is private to Qt.
    if (qstrcmp(widget->metaObject()->className(), "QTableCornerButton") == 0
        && qobject_cast<QAbstractItemView *>(widget->parentWidget()) && themed(widget)) {
        // A table's corner button is drawn in the stock colours, not in the
        // table's face.
        const QPalette stock = QApplication::palette(widget);
        QPalette pal = widget->palette();
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Disabled, QPalette::Inactive})
            for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base})
                pal.setBrush(group, role, stock.brush(group, role));
        widget->setPalette(pal);
        return;
    }
    // A menu that already has a sheet keeps it untouched. The same test ends the repeated
    // polishing that setStyleSheet causes, because the sheet is no longer empty by then.
    if (auto *menu = qobject_cast<QMenu *>(widget)) {
        // Menus keep their style sheet: the engine's drawing of its items
        // (gutter, icons, check marks, shortcuts) is theirs. A sheet on the
        // menu alone keeps the engine off the windows.
        if (menu->styleSheet().isEmpty() && themed(menu))
            menu->setStyleSheet(ThemeMenuStyleSheet(*t));
        return;
    }
    if (const Role role = roleOf(widget); role != Role::None && themed(widget)) {
        // This attribute makes Qt request the widget's background from the style, which leads to
        // the role branch of drawPrimitive; without it the role would never be painted.
        widget->setAttribute(Qt::WA_StyledBackground);
        if (role == Role::StaticText) {
            // Has Qt repaint the label as the mouse enters and leaves, and report it as hovered,
            // which the frame depends on.
            widget->setAttribute(Qt::WA_Hover);
            // The label works out its frame again.
            QEvent change(QEvent::StyleChange);
            QCoreApplication::sendEvent(widget, &change);
        }
        return;
    }
    const bool button = qobject_cast<QPushButton *>(widget);
    const bool combo = qobject_cast<QComboBox *>(widget);
    // From here on only edits, lists, push buttons, combo boxes and scroll bars matter. The cheap
    // type tests come before themed(), which climbs the parents.
    if (!box && !button && !combo && !qobject_cast<QScrollBar *>(widget))
        return;
    if (!themed(widget))
        return;
    if (button) {
        // The face behind the label (what a grab of the button shows at
        // its rounded corners) and the label's colours.
        const TRBButtonColors &b = t->RBButtonColors;
        setFacePalette(widget, verticalGradient({{0, b.DefaultFrom}, {1, b.DefaultTo}}), QColor());
        // Read back after setFacePalette has stored its changes; a palette taken earlier would
        // undo the face when it is set again.
        QPalette pal = widget->palette();
        for (const QPalette::ColorRole role : {QPalette::ButtonText, QPalette::WindowText, QPalette::Text}) {
            pal.setColor(QPalette::Active, role, Qt::black);
            pal.setColor(QPalette::Inactive, role, Qt::black);
            pal.setColor(QPalette::Disabled, role, QColor(0x8e, 0x8e, 0x8e));
        }
        widget->setPalette(pal);
        return;
    }
    // Lists and memos have their box painted as the background in drawPrimitive, and Qt asks for
    // that background only with this attribute.
    if (qobject_cast<QAbstractScrollArea *>(widget))
        widget->setAttribute(Qt::WA_StyledBackground);
    if (combo) {
        setFacePalette(widget, ThemeColor(t->ColorManager.FlatComboBoxColors.MainColor), QColor());
        QPalette pal = widget->palette();
        for (const QPalette::ColorRole role : {QPalette::ButtonText, QPalette::WindowText, QPalette::Text})
            pal.setColor(role, Qt::black);
        widget->setPalette(pal);
    } else if (box) {
        // The list of a combo box is plain white whatever the edit colour is, just as
        // drawPrimitive paints it; both share the theme's selection colour with black text.
        setFacePalette(widget, isComboList(widget) ? QColor(Qt::white) : ThemeColor(t->ColorManager.FlatEditColors.MainColor),
                       ThemeColor(t->ScrollListSelectedItemColor));
    }
    else
        widget->setAttribute(Qt::WA_Hover);
}

// A push button: a rounded box in the theme's button gradients, the label
// in black (grey when disabled) inside the padding.
void TThemeStyle::drawPushButton(const QStyleOptionButton *button, QPainter *painter, const QWidget *widget) const
{
    const TRBButtonColors &b = theme()->RBButtonColors;
    const bool enabled = button->state & State_Enabled;
    // Pressed or checked is tested before hovering, so a button held down under the mouse shows
    // the pressed gradient.
    const QBrush face = (button->state & (State_Sunken | State_On))
        ? verticalGradient({{0, b.ClickedFrom}, {1, b.ClickedTo}})
        : (button->state & State_MouseOver) ? verticalGradient({{0, b.OverFrom}, {1, b.OverTo}})
                                           : verticalGradient({{0, b.DefaultFrom}, {1, b.DefaultTo}});
    paintBox(painter, button->rect, face, enabled ? QColor(0x8e, 0x8e, 0x8e) : QColor(0xb4, 0xb4, 0xb4), 3);
    QStyleOptionButton label = *button;
    const QSize pad = buttonPadding(widget);
    // Takes off the padding and one pixel of border on each side, the exact reverse of
    // sizeFromContents, so a button at its suggested size has just enough room for its label.
    label.rect = button->rect.adjusted(pad.width() + 1, pad.height() + 1, -pad.width() - 1, -pad.height() - 1);
    const QColor text = enabled ? QColor(Qt::black) : QColor(0x8e, 0x8e, 0x8e);
    for (const QPalette::ColorRole role : {QPalette::ButtonText, QPalette::WindowText, QPalette::Text})
        label.palette.setColor(role, text);
    label.palette.setBrush(QPalette::Button, face);
    label.palette.setBrush(QPalette::Window, face);
    // Only the label is left to the underlying style, with palette and rectangle prepared here, so
    // icons and shortcut underlines are still handled there.
    proxy()->drawControl(CE_PushButtonLabel, &label, painter, widget);
    if (button->features & QStyleOptionButton::HasMenu) {
        const int size = QProxyStyle::pixelMetric(PM_MenuButtonIndicator, button, widget);
        // At the bottom right inside the border.
        QStyleOptionButton arrow = label;
        arrow.rect = QRect(button->rect.right() - size, button->rect.bottom() - size, size, size);
        proxy()->drawPrimitive(PE_IndicatorArrowDown, &arrow, painter, widget);
    }
}

// A spin box's buttons: the combo boxes' drop-down width and a border left of it.
int TThemeStyle::spinButtonWidth() const
{
    // With the default width of 18 this gives 19. Combo boxes use it too, in subControlRect and
    // sizeFromContents, which keeps both kinds of button equally wide.
    return theme()->ColorManager.FlatComboBoxColors.DropButtonStyle.ButtonWidth + 1;
}

void TThemeStyle::drawSpinBox(const QStyleOptionSpinBox *spin, QPainter *painter, const QWidget *widget) const
{
    const TTovalekTheme *t = theme();
    const TFlatEditColors &edit = t->ColorManager.FlatEditColors;
    paintBox(painter, spin->rect, ThemeColor(edit.MainColor),
             ThemeColor(spin->state & State_HasFocus ? edit.FocusedBorderColor : edit.BorderColor));
    if (spin->buttonSymbols == QAbstractSpinBox::NoButtons)
        return;
    const TFlatComboBoxColors &combo = t->ColorManager.FlatComboBoxColors;
    const bool enabled = spin->state & State_Enabled;
    // One row per button: its rectangle, the step that must be possible for it to look active, and
    // its two pictures.
    const struct {
        SubControl control;
        QAbstractSpinBox::StepEnabledFlag step;
        const char *image;
        const char *off;
    } buttons[] = {{SC_SpinBoxUp, QAbstractSpinBox::StepUpEnabled, ":/velmora/theme/arrow-up.png",
                    ":/velmora/theme/arrow-up-disabled.png"},
                   {SC_SpinBoxDown, QAbstractSpinBox::StepDownEnabled, ":/velmora/theme/arrow-down.png",
                    ":/velmora/theme/arrow-down-disabled.png"}};
    for (const auto &b : buttons) {
        const QRect r = subControlRect(CC_SpinBox, spin, b.control, widget);
        drawDropButtonFace(painter, r, ThemeColor(combo.BorderColor));
        // A button also turns grey when its direction is exhausted: at the maximum the up arrow is
        // drawn disabled while the down arrow stays active.
        const bool on = enabled && (spin->stepEnabled & b.step);
        drawThemeImage(painter, r.adjusted(1, 0, 0, 0), QLatin1String(on ? b.image : b.off));
    }
}

// The face of a drop-down or spin button: two gradients stacked, a border at its left.
void TThemeStyle::drawDropButtonFace(QPainter *painter, const QRect &r, const QColor &border) const
{
    const TFlatDropButtonStyle &drop = theme()->ColorManager.FlatComboBoxColors.DropButtonStyle;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    // The stops at 0.5 and 0.501 make the hard edge between the two gradients, as in vgradient2.
    painter->fillRect(r, verticalGradient({{0, drop.TopStartColor}, {0.5, drop.TopEndColor},
                                           {0.501, drop.BottomStartColor}, {1, drop.BottomEndColor}}));
    painter->setPen(Qt::NoPen);
    painter->setBrush(border);
    painter->drawRect(QRectF(r.left(), r.top(), 1, r.height()));
    painter->restore();
}

// One of the theme's pictures, centred in the rectangle.
void TThemeStyle::drawThemeImage(QPainter *painter, const QRect &r, const QString &path) const
{
    // Has to come before the icon is made, since the path points into the library's resource.
    initThemeResources();
    const QIcon image(path);
    // An icon never reports more than the size asked for, so asking for at least 64 by 64 lets a
    // small picture keep its natural size. Asking for the button's few pixels could shrink it.
    const QSize size = image.actualSize(r.size().expandedTo(QSize(64, 64)));
    image.paint(painter, QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, r));
}

// Where the handle of a flat scroll bar lies: the whole bar is its track.
QRect TThemeStyle::scrollBarSlider(const QStyleOptionSlider *bar) const
{
    // A bar 200 pixels long with the range 0 to 300 and a page of 100 gets a handle of 100 * 200 /
    // 400 = 50 pixels. At position 150 it starts at 75, halfway along the 150 pixels left to move
    // in. With a maximum of 9900 the sum gives 2 and the handle is raised to 26.
    const QRect r = bar->rect;
    const bool vertical = bar->orientation == Qt::Vertical;
    const int length = vertical ? r.height() : r.width();
    const int least = 20 + 2 + 4;
    int handle = length;
    // With nothing to scroll the handle fills the whole bar, and the division is skipped.
    if (bar->maximum != bar->minimum) {
        // The unsigned difference and the 64-bit products hold even when the range spans all of
        // int, where a plain subtraction or multiplication would overflow.
        const uint range = uint(bar->maximum) - uint(bar->minimum);
        handle = int((qint64(bar->pageStep) * length) / (qint64(range) + bar->pageStep));
        // The lower bound drops to the bar's own length when that is under 26, because qBound
        // needs its minimum to be no larger than its maximum.
        handle = qBound(qMin(least, length), handle, length);
    }
    const int start = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition,
                                              length - handle, bar->upsideDown);
    return vertical ? QRect(r.left(), r.top() + start, r.width(), handle)
                    : QRect(r.left() + start, r.top(), handle, r.height());
}

void TThemeStyle::drawScrollBar(const QStyleOptionSlider *bar, QPainter *painter) const
{
    const TFlatScrollBarColors &colors = theme()->ColorManager.FlatScrollBarColors;
    painter->fillRect(bar->rect, ThemeColor(colors.MainColor));
    if (!(bar->subControls & SC_ScrollBarSlider))
        return;
    QRect handle = scrollBarSlider(bar);
    // The painted handle is smaller than the area that reacts to the mouse: 2 pixels are left free
    // at each end and 1 at each side. Hit tests use the full rectangle from scrollBarSlider.
    handle = bar->orientation == Qt::Vertical ? handle.adjusted(1, 2, -1, -2) : handle.adjusted(2, 1, -2, -1);
    // Being over the bar is not enough: the handle itself must be the active part, so it does not
    // light up while the mouse is on the track.
    const bool active = (bar->activeSubControls & SC_ScrollBarSlider)
        && (bar->state & (State_MouseOver | State_Sunken));
    paintBox(painter, handle, ThemeColor(active ? colors.FocusedScrollButtonColor : colors.ScrollButtonColor),
             ThemeColor(colors.FocusedBorderColor), 3);
}

void TThemeStyle::drawToolBarBackground(const QStyleOption *option, QPainter *painter) const
{
    const TToolBarLook &look = theme()->ToolBar;
    const QRect r = option->rect;
    painter->save();
    fillHalves(painter, r, look.UpperStartColor, look.UpperEndColor, look.LowerStartColor,
               look.LowerEndColor);
    // The frame starts outside the bar on the left and top and ends just
    // below it, so only its right edge and rounded corners show.
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(ThemeColor(look.FrameColor));
    painter->setBrush(Qt::NoBrush);
    const qreal radius = look.CornerSize / 2.0;
    // For a bar of 200 by 30 at the origin the right line falls on column 199, the last one
    // inside, and the bottom line on row 30, one below the last. The left and top lines lie at -3.
    painter->drawRoundedRect(QRect(r.left() - 3, r.top() - 3, r.width() + 2, r.height() + 3),
                             radius, radius);
    painter->restore();
}

void TThemeStyle::drawToolButton(const QStyleOptionToolButton *option, QPainter *painter,
                                 const QWidget *widget) const
{
    const TTovalekTheme *t = theme();
    const TToolBarLook &look = t->ToolBar;
    const QRect r = option->rect;
    const bool enabled = option->state & State_Enabled;
    // The theme names the button whose menu is open, and that button counts as pressed whatever
    // its own state says. The comparison is by address.
    const bool droppedDown = widget && t->DroppedDownButton() == widget;
    const bool pressed = droppedDown || (option->state & (State_Sunken | State_On));
    const bool hot = enabled && (option->state & State_MouseOver);
    const bool hasDropDown = option->features
        & (QStyleOptionToolButton::MenuButtonPopup | QStyleOptionToolButton::HasMenu);

    painter->save();
    // A disabled button gets neither fill nor frame, even when it is checked or its menu is open.
    if (enabled && (pressed || hot)) {
        QPainterPath frame;
        const qreal radius = look.CornerSize / 2.0;
        frame.addRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
        // The clip cuts the square gradients to the rounded shape. It is lifted before the outline
        // is drawn, since it runs through the middle of that line and would cut off its outer
        // half.
        painter->setClipPath(frame);
        if (pressed)
            fillHalves(painter, r, look.PressedUpperStartColor, look.PressedUpperEndColor,
                       look.PressedLowerStartColor, look.PressedLowerEndColor);
        else
            fillHalves(painter, r, look.HotUpperStartColor, look.HotUpperEndColor,
                       look.HotLowerStartColor, look.HotLowerEndColor);
        painter->setClipping(false);
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(ThemeColor(look.ButtonFrameColor));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(frame);
        painter->setRenderHint(QPainter::Antialiasing, false);
    }

    if (hasDropDown) {
        // The arrow is 5 pixels wide and 3 high. In a button 32 wide its left end is at 31 - 9 =
        // 22 and its tip at 24.5, at mid-height.
        const int x = r.right() - look.ArrowRightOffset;
        const int y = r.center().y();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(Qt::NoPen);
        painter->setBrush(enabled ? ThemeColor(look.ArrowColor) : QColor(0xa0, 0xa0, 0xa0));
        const QPointF arrow[3] = {QPointF(x, y - 1.5), QPointF(x + 5, y - 1.5), QPointF(x + 2.5, y + 1.5)};
        painter->drawPolygon(arrow, 3);
        painter->setRenderHint(QPainter::Antialiasing, false);
    }

    if (!option->icon.isNull()) {
        const QSize size = option->iconSize;
        const QIcon::Mode mode = enabled ? QIcon::Normal : QIcon::Disabled;
        // Asked for at the device's pixel ratio so the image stays sharp on scaled displays, while
        // the rectangle it is drawn into keeps the logical size.
        const QPixmap pm = option->icon.pixmap(size, painter->device()->devicePixelRatio(), mode);
        const TImageOffset off = ToolButtonImageOffset(size.width(), hasDropDown);
        // Worked out from half the width because QRect::center() rounds the other way on even
        // sizes: 15 instead of 16 for a width of 32. From (16, 16) a 16 pixel image lands at (8,
        // 8), or at (4, 8) beside an arrow.
        const QPoint centre(r.left() + r.width() / 2, r.top() + r.height() / 2);
        painter->drawPixmap(QRect(centre + QPoint(off.dx, off.dy), size), pm);
    } else if (!option->text.isEmpty()) {
        QStyleOptionToolButton label = *option;
        // Pressed and hovered are already shown by the fill above; clearing them lets the label be
        // drawn as that of a button at rest. With an arrow the label also ends two pixels before
        // it.
        label.state &= ~(State_Sunken | State_On | State_MouseOver);
        if (hasDropDown)
            label.rect.setRight(r.right() - look.ArrowRightOffset - 2);
        QProxyStyle::drawControl(CE_ToolButtonLabel, &label, painter, widget);
    }
    painter->restore();
}

} // namespace velmora::core
