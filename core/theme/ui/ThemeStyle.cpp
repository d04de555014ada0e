#include "core/theme/ui/ThemeStyle.h"

#include <QApplication>
#include <QLinearGradient>
#include <QMainWindow>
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
    Q_INIT_RESOURCE(velmora_theme);
}

namespace velmora::core {

namespace {

const char kThemedToolBarProperty[] = "velmoraThemedToolBar";
// The separators between a main window's docked windows: thin and flat.
constexpr int kDockSeparatorExtent = 4;
const QColor kDockSeparatorColor(0xD5, 0xDD, 0xD6);
const QString kSheetBegin = QStringLiteral("/* velmora theme begin */");
const QString kSheetEnd = QStringLiteral("/* velmora theme end */");

QString vgradient(TColor from, TColor to)
{
    return QStringLiteral("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2)")
        .arg(ThemeColorName(from), ThemeColorName(to));
}

// Two gradients stacked: the upper half from a to b, the lower from c to d.
QString vgradient2(TColor a, TColor b, TColor c, TColor d)
{
    return QStringLiteral("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:0.5 %2, "
                          "stop:0.501 %3, stop:1 %4)")
        .arg(ThemeColorName(a), ThemeColorName(b), ThemeColorName(c), ThemeColorName(d));
}

QString buttonSheet(const TRBButtonColors &b, const QString &selector)
{
    return QStringLiteral(
               "%1 { color: black; border: 1px solid #8e8e8e; border-radius: 3px; "
               "padding: 3px 14px; background: %2; }\n"
               "%1:hover { background: %3; }\n"
               "%1:pressed, %1:checked { background: %4; }\n"
               "%1:disabled { color: #8e8e8e; border-color: #b4b4b4; }\n")
        .arg(selector, vgradient(b.DefaultFrom, b.DefaultTo), vgradient(b.OverFrom, b.OverTo),
             vgradient(b.ClickedFrom, b.ClickedTo));
}

// Removes an earlier theme block, so applying twice gives one block.
QString withoutThemeBlock(const QString &sheet)
{
    const int begin = sheet.indexOf(kSheetBegin);
    if (begin < 0)
        return sheet;
    const int end = sheet.indexOf(kSheetEnd, begin);
    if (end < 0)
        return sheet.left(begin);
    return sheet.left(begin) + sheet.mid(end + kSheetEnd.size());
}

// Whether the nearest of the widget's ancestors that has a style sheet
// carries `themed` in it.
bool inheritsSheet(const QWidget &widget, const QString &themed)
{
    for (const QWidget *above = widget.parentWidget(); above; above = above->parentWidget()) {
        const QString sheet = above->styleSheet();
        if (!sheet.isEmpty())
            return sheet.contains(themed);
    }
    return false;
}

TThemeStyle *installedThemeStyle()
{
    return qobject_cast<TThemeStyle *>(QApplication::style());
}

void ensureThemeStyle(const TTovalekTheme *theme)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    if (TThemeStyle *style = installedThemeStyle()) {
        style->setTheme(theme);
        return;
    }
    QApplication::setStyle(new TThemeStyle(theme));
}

void fillHalves(QPainter *p, const QRect &r, TColor a, TColor b, TColor c, TColor d)
{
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

QString ThemeStyleSheet(const TTovalekTheme &t)
{
    const auto c = [](TColor color) { return ThemeColorName(color); };
    const TFlatEditColors &edit = t.ColorManager.FlatEditColors;
    const TFlatComboBoxColors &combo = t.ColorManager.FlatComboBoxColors;
    const TFlatDropButtonStyle &drop = combo.DropButtonStyle;
    const TFlatScrollBarColors &scroll = t.ColorManager.FlatScrollBarColors;
    const TModernTabColors &tabs = t.ModernTabColors;
    const TPopupAppearance &menu = t.PopupAppearance;

    initThemeResources();
    QString s;
    s += kSheetBegin + QLatin1Char('\n');
    s += buttonSheet(t.RBButtonColors, QStringLiteral("QPushButton"));

    // Flat edits, spin boxes, memos, list boxes and combo boxes.
    s += QStringLiteral(
             "QLineEdit, QAbstractSpinBox, QPlainTextEdit, QTextEdit, QListView, QTreeView, "
             "QTableView { background: %1; border: 1px solid %2; "
             "selection-background-color: %4; selection-color: black; }\n"
             "QLineEdit:focus, QAbstractSpinBox:focus, QPlainTextEdit:focus, QTextEdit:focus, "
             "QListView:focus, QTreeView:focus, QTableView:focus { border-color: %3; }\n"
             "QListView::item:selected { background: %4; color: black; }\n")
             .arg(c(edit.MainColor), c(edit.BorderColor), c(edit.FocusedBorderColor),
                  c(t.ScrollListSelectedItemColor));
    s += QStringLiteral(
             "QComboBox { background: %1; border: 1px solid %2; padding: 1px 4px; color: black; }\n"
             "QComboBox:focus, QComboBox:on { border-color: %3; }\n"
             "QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: top right; "
             "width: %4px; border-left: 1px solid %2; background: %5; }\n"
             "QComboBox::down-arrow { image: url(:/velmora/theme/arrow-down.png); }\n"
             "QComboBox::down-arrow:disabled { image: url(:/velmora/theme/arrow-down-disabled.png); }\n"
             "QComboBox QAbstractItemView { background: white; border: 1px solid %3; "
             "selection-background-color: %6; selection-color: black; }\n")
             .arg(c(combo.MainColor), c(combo.BorderColor), c(combo.FocusedBorderColor))
             .arg(drop.ButtonWidth)
             .arg(vgradient2(drop.TopStartColor, drop.TopEndColor, drop.BottomStartColor,
                             drop.BottomEndColor),
                  c(t.ScrollListSelectedItemColor));
    // A spin box's buttons in the look of the combo boxes' drop-down button,
    // each with its arrow (a styled spin box draws none of its own).
    s += QStringLiteral(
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
             .arg(c(combo.BorderColor),
                  vgradient2(drop.TopStartColor, drop.TopEndColor, drop.BottomStartColor, drop.BottomEndColor));

    // Flat scroll bars.
    s += QStringLiteral(
             "QScrollBar:vertical { background: %1; width: 14px; margin: 0; border: none; }\n"
             "QScrollBar:horizontal { background: %1; height: 14px; margin: 0; border: none; }\n"
             "QScrollBar::handle { background: %2; border: 1px solid %3; border-radius: 3px; }\n"
             "QScrollBar::handle:vertical { min-height: 20px; margin: 2px 1px; }\n"
             "QScrollBar::handle:horizontal { min-width: 20px; margin: 1px 2px; }\n"
             "QScrollBar::handle:hover, QScrollBar::handle:pressed { background: %4; }\n"
             "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; "
             "background: none; }\n"
             "QScrollBar::add-page, QScrollBar::sub-page { background: none; }\n")
             .arg(c(scroll.MainColor), c(scroll.ScrollButtonColor), c(scroll.FocusedBorderColor),
                  c(scroll.FocusedScrollButtonColor));

    // Tab strips (document tabs and docked tool windows).
    s += QStringLiteral(
             "QTabBar::tab { background: %4; border: 1px solid #b4b4b4; border-bottom: none; "
             "padding: 4px 12px; margin-right: 1px; color: black; }\n"
             "QTabBar::tab:hover { background: %1; }\n"
             "QTabBar::tab:selected { background: %2; }\n"
             "QTabBar::tab:selected:hover { background: %3; }\n"
             "QTabWidget::pane { border: 1px solid #b4b4b4; background: white; }\n"
             "QTabBar::tab:bottom { border-top: none; border-bottom: 1px solid #b4b4b4; }\n")
             .arg(c(tabs.HotTrackColor), vgradient(tabs.SelectedTabStartColor, tabs.SelectedTabEndColor),
                  vgradient(tabs.SelectedHotTabStartColor, tabs.SelectedHotTabEndColor),
                  c(clBtnFace));

    // Pop-up menus: a gutter band on the left, gradient items.
    s += QStringLiteral(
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

    // Header panels of dialogs and static texts that frame themselves when active.
    s += QStringLiteral(
             "*[themeRole=\"header\"] { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
             "stop:0 white, stop:1 %1); }\n"
             "QLabel[themeRole=\"staticText\"] { border: 1px solid transparent; }\n"
             "QLabel[themeRole=\"staticText\"]:hover { border-color: %2; }\n"
             "QHeaderView::section { background: %3; color: black; border: none; "
             "border-right: 1px solid #a0a0a0; border-bottom: 1px solid #a0a0a0; padding: 2px 4px; }\n")
             .arg(c(t.HeaderGradientColor), c(t.StaticTextActiveBorderColor), c(t.ValueList.TitleColor));
    s += kSheetEnd + QLatin1Char('\n');
    return s;
}

void ApplyTheme(QWidget *form, const TTovalekTheme *theme)
{
    if (!form || !theme)
        return;
    ensureThemeStyle(theme);
    const QString own = withoutThemeBlock(form->styleSheet()).trimmed();
    const QString themed = ThemeStyleSheet(*theme);
    // A window without rules of its own inside one that carries this theme
    // takes the rules from there; a copy of its own would be parsed and
    // matched against its widgets once more for the same look.
    if (own.isEmpty() && inheritsSheet(*form, themed)) {
        if (!form->styleSheet().isEmpty())
            form->setStyleSheet(QString());
        return;
    }
    form->setStyleSheet(own.isEmpty() ? themed : own + QLatin1Char('\n') + themed);
}

void ApplyRBButtonColors(QWidget *button, const TTovalekTheme *theme)
{
    if (!button || !theme)
        return;
    button->setStyleSheet(buttonSheet(theme->RBButtonColors, QStringLiteral("QPushButton")));
}

void AssignToolBarCustomDraw(QToolBar *toolBar, TTovalekTheme *theme)
{
    if (!toolBar || !theme)
        return;
    ensureThemeStyle(theme);
    toolBar->setProperty(kThemedToolBarProperty, true);
    toolBar->update();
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

const TTovalekTheme *TThemeStyle::theme() const
{
    return m_theme ? m_theme : IDETheme();
}

void TThemeStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
                                QPainter *painter, const QWidget *widget) const
{
    if (element == PE_IndicatorDockWidgetResizeHandle && qobject_cast<const QMainWindow *>(widget)) {
        painter->fillRect(option->rect, kDockSeparatorColor);
        return;
    }
    const TTovalekTheme *t = theme();
    if (!t || (element != PE_IndicatorCheckBox && element != PE_IndicatorRadioButton)) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const bool enabled = option->state & State_Enabled;
    const bool hot = enabled && (option->state & State_MouseOver);
    const QColor border = hot ? ThemeColor(t->ColorManager.FlatEditColors.FocusedBorderColor)
                              : QColor(0x8e, 0x8e, 0x8e);
    const QColor face = enabled ? QColor(Qt::white) : QColor(0xf0, 0xf0, 0xf0);
    const QRectF r = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(border);
    painter->setBrush(face);
    if (element == PE_IndicatorRadioButton) {
        painter->drawEllipse(r);
        if (option->state & State_On) {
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
            QPen pen(mark, qMax<qreal>(1.5, r.width() / 6.0));
            pen.setCapStyle(Qt::RoundCap);
            pen.setJoinStyle(Qt::RoundJoin);
            painter->setPen(pen);
            painter->setBrush(Qt::NoBrush);
            QPainterPath tick;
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
    if (element == CE_ToolBar && theme() && IsThemedToolBar(widget)) {
        drawToolBarBackground(option, painter);
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void TThemeStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                     QPainter *painter, const QWidget *widget) const
{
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
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type == CT_ToolButton && theme() && widget && IsThemedToolBar(widget->parentWidget())) {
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
    if (metric == PM_DockWidgetSeparatorExtent && qobject_cast<const QMainWindow *>(widget))
        return kDockSeparatorExtent;
    return QProxyStyle::pixelMetric(metric, option, widget);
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
    const bool droppedDown = widget && t->DroppedDownButton() == widget;
    const bool pressed = droppedDown || (option->state & (State_Sunken | State_On));
    const bool hot = enabled && (option->state & State_MouseOver);
    const bool hasDropDown = option->features
        & (QStyleOptionToolButton::MenuButtonPopup | QStyleOptionToolButton::HasMenu);

    painter->save();
    if (enabled && (pressed || hot)) {
        QPainterPath frame;
        const qreal radius = look.CornerSize / 2.0;
        frame.addRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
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
        const QPixmap pm = option->icon.pixmap(size, painter->device()->devicePixelRatio(), mode);
        const TImageOffset off = ToolButtonImageOffset(size.width(), hasDropDown);
        const QPoint centre(r.left() + r.width() / 2, r.top() + r.height() / 2);
        painter->drawPixmap(QRect(centre + QPoint(off.dx, off.dy), size), pm);
    } else if (!option->text.isEmpty()) {
        QStyleOptionToolButton label = *option;
        label.state &= ~(State_Sunken | State_On | State_MouseOver);
        if (hasDropDown)
            label.rect.setRight(r.right() - look.ArrowRightOffset - 2);
        QProxyStyle::drawControl(CE_ToolButtonLabel, &label, painter, widget);
    }
    painter->restore();
}

} // namespace velmora::core
