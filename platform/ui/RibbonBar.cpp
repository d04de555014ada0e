#include "platform/ui/RibbonBar.h"

#include <algorithm>

#include <QAction>
#include <QActionEvent>
#include <QBoxLayout>
#include <QCursor>
#include <QEnterEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>
#include <QPixmapCache>
#include <QPointer>
#include <QStackedWidget>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QToolButton>

namespace velmora::platform::ui {

namespace {

constexpr int LargeIcon = 32;
constexpr int SmallIcon = 16;
constexpr int SmallHeight = 22;
constexpr int ArrowSize = 5;

void drawArrow(QPainter &p, const QPointF &centre, const QColor &color)
{
    QPainterPath path;
    path.moveTo(centre.x() - ArrowSize / 2.0 - 0.5, centre.y() - 1.5);
    path.lineTo(centre.x() + ArrowSize / 2.0 + 0.5, centre.y() - 1.5);
    path.lineTo(centre.x(), centre.y() + 1.5);
    path.closeSubpath();
    p.fillPath(path, color);
}

// The page tabs: a caption on the tab row, a hovered tab glowing towards
// its foot, the selected one joined to the page below; the hovered and
// selected ones framed with rounded upper corners.
class TRibbonTabBar : public QTabBar
{
public:
    TRibbonTabBar(const TRibbonColors &colors, QWidget *parent) : QTabBar(parent), m_colors(colors)
    {
        setAttribute(Qt::WA_Hover);
    }

protected:
    // Around the caption: 4 pixels left and right, 4 above (under the frame's
    // top line) and 4 below, at least 16 for the caption itself.
    QSize tabSizeHint(int index) const override
    {
        const QFontMetrics fm = fontMetrics();
        return QSize(fm.size(Qt::TextShowMnemonic, tabText(index)).width() + 2 * (Margin + Frame + HPadding),
                     std::max(fm.height(), 16) + Frame + TopPadding + BottomPadding);
    }

    void paintEvent(QPaintEvent *event) override
    {
        QPainter p(this);
        // Scrolled tabs pass under the scroll buttons, not through them.
        QRegion room(rect());
        for (const QToolButton *button : findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly))
            if (button->isVisible())
                room -= button->geometry();
        p.setClipRegion(room);
        const int selected = currentIndex();
        for (int i = 0; i < count(); ++i)
            if (i != selected)
                paintTab(p, i, event->rect());
        if (selected >= 0)
            paintTab(p, selected, event->rect());
    }

private:
    static constexpr int Margin = 1;    // left and right of each tab
    static constexpr int Frame = 1;     // the frame's width, none at the foot
    static constexpr int HPadding = 2;
    static constexpr int TopPadding = 3;
    static constexpr int BottomPadding = 4;
    static constexpr int Radius = 3;

    void paintTab(QPainter &p, int index, const QRect &dirty) const
    {
        if (!isTabVisible(index))
            return;
        QStyleOptionTab option;
        initStyleOption(&option, index);
        if (!option.rect.intersects(dirty))
            return;
        const bool selected = option.state & QStyle::State_Selected;
        const bool hot = !selected && (option.state & QStyle::State_MouseOver);
        // The selected tab reaches one pixel further down, over the page's line.
        const QRect frame = option.rect.adjusted(Margin, 0, -Margin, selected ? 1 : 0);
        if (selected || hot) {
            p.save();
            p.setRenderHint(QPainter::Antialiasing);
            if (selected) {
                p.fillPath(outline(frame), m_colors.pageStart);
            } else {
                QLinearGradient glow(0, 0, 0, 1);
                glow.setCoordinateMode(QGradient::ObjectBoundingMode);
                glow.setColorAt(0, QColor(255, 255, 255, 0));
                glow.setColorAt(1, m_colors.hotTabGlow);
                p.fillPath(outline(frame), glow);
            }
            drawFrame(p, frame, m_colors.selectedTabBorder);
            p.restore();
        }
        const QRect text = frame.adjusted(Frame + HPadding, Frame + TopPadding, -(Frame + HPadding), -BottomPadding);
        p.setPen(m_colors.tabText);
        p.drawText(text, Qt::AlignCenter | Qt::TextShowMnemonic, tabText(index));
    }

    // The area inside the frame's middle line, its upper corners rounded.
    static QPainterPath outline(const QRect &frame)
    {
        const QRectF r(frame);
        const qreal half = Frame / 2.0;
        const qreal right = r.x() + r.width() - half;
        const qreal bottom = r.y() + r.height();
        const qreal d = 2 * Radius - Frame;
        QPainterPath path;
        path.moveTo(r.x() + Radius, r.y() + half);
        path.lineTo(r.x() + r.width() - Radius, r.y() + half);
        path.arcTo(QRectF(right - 2 * Radius + Frame, r.y() + half, d, d), 90, -90);
        path.lineTo(right, bottom);
        path.arcTo(QRectF(right + Frame, bottom, -Frame, 0), 0, -90);
        path.lineTo(r.x(), bottom);
        path.arcTo(QRectF(r.x() + half, bottom, -Frame, 0), 270, -90);
        path.lineTo(r.x() + half, r.y() + Radius);
        path.arcTo(QRectF(r.x() + half, r.y() + half, d, d), 180, -90);
        path.closeSubpath();
        return path;
    }

    // The frame's right, left and top lines, then the arcs of its corners.
    static void drawFrame(QPainter &p, const QRect &frame, const QColor &color)
    {
        const QRectF r(frame);
        const qreal left = r.x(), top = r.y(), right = r.x() + r.width(), bottom = r.y() + r.height();
        const qreal d = 2 * Radius - Frame, half = Frame / 2.0;
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawRect(QRectF(right - Frame, top + Radius, Frame, bottom - top - Radius));
        QPen pen(color, Frame, Qt::SolidLine, Qt::SquareCap);
        const auto arc = [&](const QRectF &box, int start, int span) {
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawArc(box, start * 16, span * 16);
            p.setPen(Qt::NoPen);
            p.setBrush(color);
        };
        arc(QRectF(right - 2 * Radius + half, top + Radius - Radius + half, d, d), 45, -45);
        p.drawRect(QRectF(left, top + Radius, Frame, bottom - top - Radius));
        arc(QRectF(left + half, top + Radius - Radius + half, d, d), 135, 45);
        p.drawRect(QRectF(left + Radius, top, right - left - 2 * Radius, Frame));
        arc(QRectF(left + half, top + half, d, d), 135, -45);
        arc(QRectF(right - 2 * Radius + half, top + half, d, d), 45, 45);
    }

    const TRibbonColors &m_colors;
};

// The two-part glossy face of a hovered or pressed button.
void drawFace(QPainter &p, const QRectF &r, const TRibbonColors &c, bool pressed)
{
    const QColor ts = pressed ? c.pressedTopStart : c.hotTopStart;
    const QColor te = pressed ? c.pressedTopEnd : c.hotTopEnd;
    const QColor bs = pressed ? c.pressedBottomStart : c.hotBottomStart;
    const QColor be = pressed ? c.pressedBottomEnd : c.hotBottomEnd;
    const QColor border = pressed ? c.pressedBorder : c.hotBorder;
    QPainterPath outline;
    outline.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    p.save();
    p.setClipPath(outline);
    const qreal mid = r.top() + r.height() * 0.4;
    QLinearGradient top(0, r.top(), 0, mid);
    top.setColorAt(0, ts);
    top.setColorAt(1, te);
    p.fillRect(QRectF(r.left(), r.top(), r.width(), mid - r.top()), top);
    QLinearGradient bottom(0, mid, 0, r.bottom());
    bottom.setColorAt(0, bs);
    bottom.setColorAt(1, be);
    p.fillRect(QRectF(r.left(), mid, r.width(), r.bottom() - mid + 1), bottom);
    p.restore();
    p.setPen(border);
    p.drawPath(outline);
}

// A disabled command's icon: its own picture in grey, faded. Made once per
// icon, size and resolution: a build disables and enables the same buttons
// each time.
QPixmap disabledPixmap(const QIcon &icon, const QSize &size, qreal dpr)
{
    const QString key = QStringLiteral("velmora-ribbon-disabled-%1-%2x%3-%4")
                            .arg(icon.cacheKey())
                            .arg(size.width())
                            .arg(size.height())
                            .arg(dpr);
    QPixmap kept;
    if (QPixmapCache::find(key, &kept))
        return kept;
    QImage image = icon.pixmap(size, dpr, QIcon::Normal).toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            const int g = 96 + qGray(p) * 150 / 255;
            line[x] = qRgba(g, g, g, qAlpha(p) * 55 / 100);
        }
    }
    QPixmap pm = QPixmap::fromImage(image);
    pm.setDevicePixelRatio(dpr);
    QPixmapCache::insert(key, pm);
    return pm;
}

void paintIcon(QPainter &p, const QIcon &icon, const QRect &r, bool enabled, QIcon::Mode mode, QIcon::State state,
               qreal dpr)
{
    if (enabled)
        icon.paint(&p, r, Qt::AlignCenter, mode, state);
    else if (!icon.isNull())
        p.drawPixmap(r.topLeft(), disabledPixmap(icon, r.size(), dpr));
}

// A caption line laid out before, at the left of `r` and centred in its
// height.
void drawLine(QPainter &p, const QRect &r, const QStaticText &text)
{
    p.drawStaticText(QPointF(r.x(), r.y() + (r.height() - text.size().height()) / 2), text);
}

const TRibbonColors &defaultColors()
{
    static const TRibbonColors colors;
    return colors;
}

} // namespace

// ---------------------------------------------------------------------------

TRibbonButton::TRibbonButton(Kind kind, QAction *action, QWidget *parent)
    : QToolButton(parent), m_kind(kind)
{
    setDefaultAction(action);
    if (action)
        m_look = lookOf(action);
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    const int icon = kind == Kind::Large ? LargeIcon : SmallIcon;
    setIconSize(QSize(icon, icon));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (action && action->menu())
        setPopupMode(QToolButton::MenuButtonPopup);
}

TRibbonButton::TLook TRibbonButton::lookOf(const QAction *action)
{
    TLook look;
    look.iconText = action->iconText();
    look.icon = action->icon().cacheKey();
    look.toolTip = action->toolTip();
    look.statusTip = action->statusTip();
    look.whatsThis = action->whatsThis();
    look.font = action->font();
    look.menu = action->menu();
    return look;
}

void TRibbonButton::actionEvent(QActionEvent *event)
{
    QAction *action = event->action();
    if (event->type() == QEvent::ActionChanged && action && action == defaultAction()) {
        // The enabling rules change actions' states on idle, during every
        // build among others: taking the action again sets its icon again,
        // which lays the whole ribbon and the main window out again.
        TLook look = lookOf(action);
        if (look == m_look) {
            setCheckable(action->isCheckable());
            setChecked(action->isChecked());
            setEnabled(action->isEnabled());
            return;
        }
        m_look = std::move(look);
    }
    QToolButton::actionEvent(event);
}

QString TRibbonButton::plainText() const
{
    QString t = text();
    t.remove(QLatin1Char('&'));
    return t.simplified();
}

QStringList TRibbonButton::captionLines(const QString &text, const QFontMetrics &fm, Kind kind)
{
    QString plain = text;
    plain.remove(QLatin1Char('&'));
    const QStringList words = plain.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return {};
    if (kind != Kind::Large || words.size() == 1)
        return {words.join(QLatin1Char(' '))};
    // Two lines, broken where the wider line is narrowest.
    int best = 1;
    int bestWidth = INT_MAX;
    for (int i = 1; i < words.size(); ++i) {
        const int w = std::max(fm.horizontalAdvance(words.mid(0, i).join(QLatin1Char(' '))),
                               fm.horizontalAdvance(words.mid(i).join(QLatin1Char(' '))));
        if (w < bestWidth) {
            bestWidth = w;
            best = i;
        }
    }
    return {words.mid(0, best).join(QLatin1Char(' ')), words.mid(best).join(QLatin1Char(' '))};
}

bool TRibbonButton::hasMenuPart() const
{
    return menu() || (defaultAction() && defaultAction()->menu());
}

QRect TRibbonButton::menuPartRect() const
{
    if (!hasMenuPart())
        return {};
    if (popupMode() == QToolButton::InstantPopup)
        return rect();
    if (m_kind == Kind::Large)
        return QRect(0, 4 + LargeIcon + 2, width(), height() - (4 + LargeIcon + 2));
    return QRect(width() - 12, 0, 12, height());
}

const TRibbonButton::TMeasure &TRibbonButton::measure() const
{
    // Asked for on every layout of the ribbon, which each change of an
    // action's state sets off (a tool button takes its action again), and on
    // every paint: measured once per caption, font, resolution and menu part.
    TMeasure &m = m_measure;
    const bool menuPart = hasMenuPart();
    const int dpi = logicalDpiY();
    if (m.hint.isValid() && m.menuPart == menuPart && m.dpi == dpi && m.text == text() && m.font == font())
        return m;
    const QFontMetrics fm = fontMetrics();
    m.text = text();
    m.font = font();
    m.dpi = dpi;
    m.menuPart = menuPart;
    m.lines = captionLines(m.text, fm, m_kind);
    m.widths.clear();
    m.texts.clear();
    for (const QString &line : std::as_const(m.lines)) {
        m.widths << fm.horizontalAdvance(line);
        QStaticText text(line);
        text.setTextFormat(Qt::PlainText);
        text.prepare(QTransform(), m.font);
        m.texts << text;
    }
    const int arrow = menuPart ? ArrowSize + 6 : 0;
    switch (m_kind) {
    case Kind::Large: {
        int w = LargeIcon + 8;
        for (int i = 0; i < m.lines.size(); ++i) {
            const int extra = (i == m.lines.size() - 1 && m.lines.size() == 2) ? arrow : 0;
            w = std::max(w, m.widths[i] + 10 + extra);
        }
        m.hint = QSize(std::max(w, 44), TRibbonGroup::ContentHeight);
        break;
    }
    case Kind::Small: {
        const int textWidth = m.lines.isEmpty() ? 0 : m.widths.first() + 5;
        m.hint = QSize(3 + SmallIcon + 3 + textWidth + arrow + 3, SmallHeight);
        break;
    }
    case Kind::IconOnly:
        m.hint = QSize(SmallIcon + 8 + arrow, SmallHeight);
        break;
    }
    return m;
}

QSize TRibbonButton::sizeHint() const
{
    return measure().hint;
}

void TRibbonButton::enterEvent(QEnterEvent *event)
{
    m_hot = true;
    m_hotMenu = menuPartRect().contains(event->position().toPoint());
    update();
    QToolButton::enterEvent(event);
}

void TRibbonButton::leaveEvent(QEvent *event)
{
    m_hot = false;
    m_hotMenu = false;
    update();
    QToolButton::leaveEvent(event);
}

void TRibbonButton::mouseMoveEvent(QMouseEvent *event)
{
    const bool inMenu = menuPartRect().contains(event->position().toPoint());
    if (inMenu != m_hotMenu) {
        m_hotMenu = inMenu;
        update();
    }
    QToolButton::mouseMoveEvent(event);
}

void TRibbonButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && hasMenuPart() && isEnabled()
        && menuPartRect().contains(event->position().toPoint())) {
        const QPointer<TRibbonButton> self(this);
        showMenu();
        // The open menu held the mouse: a button left while it was open
        // heard no leave, so it asks where the mouse is now.
        if (self) {
            const QPoint at = mapFromGlobal(QCursor::pos());
            m_hot = rect().contains(at);
            m_hotMenu = m_hot && menuPartRect().contains(at);
            update();
        }
        return;
    }
    // The menu part is ours, not the style's: the rest is a plain button.
    QAbstractButton::mousePressEvent(event);
}

void TRibbonButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const TRibbonColors &c = m_colors ? *m_colors : defaultColors();
    const bool enabled = isEnabled();
    const bool pressed = isDown() || (menu() && menu()->isVisible());
    const bool checked = isChecked();
    const QRectF r = QRectF(rect());
    const QRect menuRect = menuPartRect();
    const bool split = hasMenuPart() && popupMode() == QToolButton::MenuButtonPopup;

    if (enabled && (m_hot || pressed || checked)) {
        if (split && !pressed && !checked) {
            // Hovered split button: the part under the mouse lights up fully,
            // the other one only faintly.
            drawFace(p, r, c, false);
            QRectF other = m_hotMenu ? QRectF(rect().adjusted(1, 1, -1, 0)).intersected(QRectF(0, 0, width(), menuRect.top()))
                                     : QRectF(menuRect).adjusted(1, 0, -1, -1);
            if (m_kind != Kind::Large)
                other = m_hotMenu ? QRectF(1, 1, menuRect.left() - 1, height() - 2) : QRectF(menuRect).adjusted(0, 1, -1, -1);
            QColor veil = c.pageStart;
            veil.setAlpha(140);
            p.fillRect(other, veil);
            p.setPen(c.hotBorder);
            if (m_kind == Kind::Large)
                p.drawLine(QPointF(2, menuRect.top() + 0.5), QPointF(width() - 2, menuRect.top() + 0.5));
            else
                p.drawLine(QPointF(menuRect.left() + 0.5, 2), QPointF(menuRect.left() + 0.5, height() - 2));
        } else if (pressed) {
            drawFace(p, r, c, true);
        } else {
            // A checked button keeps a quieter version of the hot face.
            drawFace(p, r, c, false);
            if (checked) {
                p.setPen(c.pressedBorder);
                p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
            }
        }
    }

    const QIcon::Mode mode = !enabled ? QIcon::Disabled : (m_hot ? QIcon::Active : QIcon::Normal);
    const QIcon ic = icon();
    const QColor textColor = enabled ? c.buttonText : c.disabledText;
    p.setPen(textColor);
    const QFontMetrics fm = fontMetrics();
    const TMeasure &measured = measure();
    const QStringList &lines = measured.lines;

    switch (m_kind) {
    case Kind::Large: {
        const QRect iconRect((width() - LargeIcon) / 2, 4, LargeIcon, LargeIcon);
        paintIcon(p, ic, iconRect, enabled, mode, checked ? QIcon::On : QIcon::Off, devicePixelRatioF());
        int y = iconRect.bottom() + 3;
        const int lh = fm.height();
        for (int i = 0; i < lines.size(); ++i) {
            const bool arrowHere = hasMenuPart() && i == lines.size() - 1 && lines.size() == 2;
            const int tw = measured.widths[i] + (arrowHere ? ArrowSize + 4 : 0);
            const int x = (width() - tw) / 2;
            drawLine(p, QRect(x, y, measured.widths[i] + 1, lh), measured.texts[i]);
            if (arrowHere)
                drawArrow(p, QPointF(x + tw - ArrowSize / 2.0, y + lh / 2.0 + 0.5), textColor);
            y += lh;
        }
        if (hasMenuPart() && lines.size() < 2)
            drawArrow(p, QPointF(width() / 2.0, y + fm.height() / 2.0), textColor);
        break;
    }
    case Kind::Small:
    case Kind::IconOnly: {
        const int ix = m_kind == Kind::Small ? 3 : (width() - (hasMenuPart() ? ArrowSize + 6 : 0) - SmallIcon) / 2;
        const QRect iconRect(ix, (height() - SmallIcon) / 2, SmallIcon, SmallIcon);
        paintIcon(p, ic, iconRect, enabled, mode, checked ? QIcon::On : QIcon::Off, devicePixelRatioF());
        if (m_kind == Kind::Small && !lines.isEmpty())
            drawLine(p, QRect(iconRect.right() + 4, 0, width(), height()), measured.texts.first());
        if (hasMenuPart())
            drawArrow(p, QPointF(width() - 3 - ArrowSize / 2.0, height() / 2.0), textColor);
        break;
    }
    }
}

// ---------------------------------------------------------------------------

TRibbonGroup::TRibbonGroup(const QString &caption, QWidget *parent)
    : QWidget(parent), m_caption(caption)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(3, 2, 5, CaptionHeight);
    outer->setSpacing(0);
    m_columns = new QHBoxLayout;
    m_columns->setContentsMargins(0, 0, 0, 0);
    m_columns->setSpacing(1);
    outer->addLayout(m_columns);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedHeight(2 + ContentHeight + CaptionHeight + 2);
}

QSize TRibbonGroup::sizeHint() const
{
    QSize size = QWidget::sizeHint();
    // The caption is never cut.
    size.setWidth(std::max(size.width(), fontMetrics().horizontalAdvance(m_caption) + 16));
    return size;
}

QSize TRibbonGroup::minimumSizeHint() const
{
    return sizeHint();
}

void TRibbonGroup::setCaption(const QString &caption)
{
    m_caption = caption;
    updateGeometry();
    update();
}

TRibbonButton *TRibbonGroup::addLargeButton(QAction *action, QToolButton::ToolButtonPopupMode mode)
{
    auto *button = new TRibbonButton(TRibbonButton::Kind::Large, action, this);
    if (action->menu())
        button->setPopupMode(mode);
    button->setColors(m_colors);
    m_columns->addWidget(button, 0, Qt::AlignTop);
    m_current = nullptr;
    return button;
}

QVBoxLayout *TRibbonGroup::smallColumn()
{
    if (!m_current || m_rowsInCurrent >= RowsPerColumn) {
        m_current = new QVBoxLayout;
        m_current->setContentsMargins(1, 0, 1, 0);
        m_current->setSpacing(0);
        m_current->addStretch(1);
        m_columns->addLayout(m_current);
        m_rowsInCurrent = 0;
    }
    ++m_rowsInCurrent;
    return m_current;
}

TRibbonButton *TRibbonGroup::addSmallButton(QAction *action, QToolButton::ToolButtonPopupMode mode)
{
    QVBoxLayout *column = smallColumn();
    auto *button = new TRibbonButton(TRibbonButton::Kind::Small, action, this);
    if (action->menu())
        button->setPopupMode(mode);
    button->setColors(m_colors);
    column->insertWidget(column->count() - 1, button, 0, Qt::AlignLeft);
    return button;
}

QList<TRibbonButton *> TRibbonGroup::addButtonRow(const QList<QAction *> &actions)
{
    QVBoxLayout *column = smallColumn();
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    QList<TRibbonButton *> result;
    for (QAction *action : actions) {
        auto *button = new TRibbonButton(TRibbonButton::Kind::IconOnly, action, this);
        button->setColors(m_colors);
        row->addWidget(button);
        result.append(button);
    }
    row->addStretch(1);
    column->insertLayout(column->count() - 1, row);
    return result;
}

void TRibbonGroup::addSmallWidget(QWidget *widget)
{
    QVBoxLayout *column = smallColumn();
    widget->setParent(this);
    widget->setFixedHeight(SmallHeight);
    column->insertWidget(column->count() - 1, widget);
}

void TRibbonGroup::beginColumn()
{
    m_current = nullptr;
}

void TRibbonGroup::clear()
{
    while (QLayoutItem *item = m_columns->takeAt(0)) {
        if (QLayout *l = item->layout()) {
            while (QLayoutItem *inner = l->takeAt(0)) {
                if (QLayout *row = inner->layout()) {
                    while (QLayoutItem *cell = row->takeAt(0)) {
                        delete cell->widget();
                        delete cell;
                    }
                }
                delete inner->widget();
                delete inner;
            }
        }
        delete item->widget();
        delete item;
    }
    m_current = nullptr;
    m_rowsInCurrent = 0;
    updateGeometry();
}

void TRibbonGroup::setItemPlaces(int left, int spacing, int right)
{
    auto *outer = static_cast<QVBoxLayout *>(layout());
    const QMargins margins = outer->contentsMargins();
    outer->setContentsMargins(left, margins.top(), right, margins.bottom());
    outer->setAlignment(m_columns, Qt::AlignLeft | Qt::AlignTop);
    m_columns->setSpacing(spacing);
    updateGeometry();
}

QList<TRibbonButton *> TRibbonGroup::buttons() const
{
    if (auto *page = qobject_cast<TRibbonPage *>(parentWidget()))
        page->ensureBuilt();
    return findChildren<TRibbonButton *>(QString(), Qt::FindDirectChildrenOnly);
}

void TRibbonGroup::setColors(const TRibbonColors *colors)
{
    m_colors = colors;
    for (TRibbonButton *b : findChildren<TRibbonButton *>(QString(), Qt::FindDirectChildrenOnly))
        b->setColors(colors);
    update();
}

void TRibbonGroup::paintEvent(QPaintEvent *event)
{
    // A button's change of state repaints the group under that button only:
    // the caption and the separator are drawn where the repaint reaches them.
    const QRect dirty = event->rect();
    const QRect captionRect(0, height() - CaptionHeight - 1, width() - 2, CaptionHeight);
    const QRect separatorRect(width() - 1, 2, 1, height() - 4);
    const bool caption = dirty.intersects(captionRect);
    if (!caption && !dirty.intersects(separatorRect))
        return;
    QPainter p(this);
    const TRibbonColors &c = m_colors ? *m_colors : defaultColors();
    if (caption) {
        const QFont f = font();
        if (m_elided.width != captionRect.width() || m_elided.caption != m_caption || m_elided.font != f) {
            m_elided.width = captionRect.width();
            m_elided.caption = m_caption;
            m_elided.font = f;
            m_elided.text = fontMetrics().elidedText(m_caption, Qt::ElideRight, captionRect.width());
        }
        p.setFont(f);
        p.setPen(c.groupCaption);
        p.drawText(captionRect, Qt::AlignCenter, m_elided.text);
    }
    // A separator that fades out towards both ends.
    QLinearGradient g(0, 0, 0, height());
    QColor clear = c.groupSeparator;
    clear.setAlpha(0);
    g.setColorAt(0, clear);
    g.setColorAt(0.15, c.groupSeparator);
    g.setColorAt(0.85, c.groupSeparator);
    g.setColorAt(1, clear);
    p.fillRect(separatorRect, g);
}

// ---------------------------------------------------------------------------

TRibbonPage::TRibbonPage(const QString &caption, QWidget *parent)
    : QWidget(parent), m_caption(caption)
{
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(4, 1, 4, 0);
    m_layout->setSpacing(2);
    m_layout->addStretch(1);
}

TRibbonGroup *TRibbonPage::addGroup(const QString &caption)
{
    auto *group = new TRibbonGroup(caption, this);
    group->setColors(m_colors);
    m_layout->insertWidget(m_layout->count() - 1, group, 0, Qt::AlignTop);
    return group;
}

TRibbonGroup *TRibbonPage::group(const QString &caption) const
{
    for (TRibbonGroup *g : groups())
        if (g->caption() == caption)
            return g;
    return nullptr;
}

QList<TRibbonGroup *> TRibbonPage::groups() const
{
    QList<TRibbonGroup *> result;
    for (int i = 0; i < m_layout->count(); ++i)
        if (auto *g = qobject_cast<TRibbonGroup *>(m_layout->itemAt(i)->widget()))
            result.append(g);
    return result;
}

void TRibbonPage::setColors(const TRibbonColors *colors)
{
    m_colors = colors;
    for (TRibbonGroup *g : groups())
        g->setColors(colors);
    update();
}

void TRibbonPage::setMadeOnDemand()
{
    m_built = false;
}

void TRibbonPage::ensureBuilt()
{
    if (m_built)
        return;
    m_built = true;
    const QList<std::function<void()>> waiting = std::move(m_waiting);
    m_waiting.clear();
    for (const std::function<void()> &work : waiting)
        work();
}

void TRibbonPage::whenBuilt(std::function<void()> work)
{
    if (m_built)
        work();
    else
        m_waiting.append(std::move(work));
}

void TRibbonPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const TRibbonColors &c = m_colors ? *m_colors : defaultColors();
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, c.pageStart);
    g.setColorAt(0.2, c.pageStart);
    g.setColorAt(1, c.pageEnd);
    p.fillRect(rect(), g);
    p.setPen(c.pageBorder);
    p.drawLine(0, height() - 1, width(), height() - 1);
}

// ---------------------------------------------------------------------------

TRibbonBar::TRibbonBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RibbonBar"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    m_titleRow = new QWidget(this);
    m_titleRow->setObjectName(QStringLiteral("RibbonTitleRow"));
    m_titleRow->hide();
    m_layout->addWidget(m_titleRow);

    m_tabRow = new QWidget(this);
    m_tabRow->setObjectName(QStringLiteral("RibbonTabRow"));
    m_tabRowLayout = new QHBoxLayout(m_tabRow);
    m_tabRowLayout->setContentsMargins(4, 2, 4, 0);
    m_tabRowLayout->setSpacing(4);
    m_tabs = new TRibbonTabBar(m_colors, m_tabRow);
    m_tabs->setObjectName(QStringLiteral("RibbonTabs"));
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    m_tabs->setFocusPolicy(Qt::NoFocus);
    m_tabs->setUsesScrollButtons(true);
    m_tabRowLayout->addWidget(m_tabs, 0, Qt::AlignBottom);
    m_tabRowLayout->addStretch(1);
    m_layout->addWidget(m_tabRow);

    m_pager = new QStackedWidget(this);
    m_pager->setObjectName(QStringLiteral("RibbonPager"));
    m_pager->setFixedHeight(PagerHeight);
    m_layout->addWidget(m_pager);

    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0 && index < m_pager->count()) {
            // Made before it shows: its first paint holds its buttons.
            page(index)->ensureBuilt();
            m_pager->setCurrentIndex(index);
        }
        emit tabSelected(index);
    });
    connect(m_tabs, &QTabBar::tabBarClicked, this, &TRibbonBar::tabClicked);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

TRibbonBar::~TRibbonBar()
{
    if (m_pagerTaken && m_pager && m_pager->parent() != this)
        delete m_pager;
}

void TRibbonBar::setBarHeight(int height)
{
    m_tabRow->setFixedHeight(m_tabRow->sizeHint().height());
    m_titleRow->setFixedHeight(std::max(0, height - m_tabRow->height()));
    m_titleRow->show();
    updateGeometry();
}

TRibbonPage *TRibbonBar::addPage(const QString &caption)
{
    auto *page = new TRibbonPage(caption, m_pager);
    page->setColors(&m_colors);
    m_pager->addWidget(page);
    m_tabs->addTab(caption);
    return page;
}

int TRibbonBar::count() const
{
    return m_pager->count();
}

TRibbonPage *TRibbonBar::page(int index) const
{
    return qobject_cast<TRibbonPage *>(m_pager->widget(index));
}

TRibbonPage *TRibbonBar::page(const QString &name) const
{
    for (int i = 0; i < count(); ++i)
        if (page(i)->caption().trimmed() == name)
            return page(i);
    return nullptr;
}

int TRibbonBar::indexOf(TRibbonPage *page) const
{
    return m_pager->indexOf(page);
}

int TRibbonBar::currentIndex() const
{
    return m_tabs->currentIndex();
}

TRibbonPage *TRibbonBar::currentPage() const
{
    return page(currentIndex());
}

void TRibbonBar::setCurrentIndex(int index)
{
    if (index == m_tabs->currentIndex())
        emit tabSelected(index);
    else
        m_tabs->setCurrentIndex(index);
}

void TRibbonBar::setCurrentPage(TRibbonPage *page)
{
    const int index = indexOf(page);
    if (index >= 0)
        setCurrentIndex(index);
}

void TRibbonBar::setTabVisible(int index, bool visible)
{
    m_tabs->setTabVisible(index, visible);
}

bool TRibbonBar::isTabVisible(int index) const
{
    return m_tabs->isTabVisible(index);
}

void TRibbonBar::setCornerWidget(QWidget *widget, Qt::Corner corner)
{
    const bool left = corner == Qt::TopLeftCorner || corner == Qt::BottomLeftCorner;
    QPointer<QWidget> &slot = left ? m_leftCorner : m_rightCorner;
    if (slot)
        slot->deleteLater();
    slot = widget;
    if (!widget)
        return;
    widget->setParent(m_tabRow);
    if (left)
        m_tabRowLayout->insertWidget(0, widget, 0, Qt::AlignVCenter);
    else
        m_tabRowLayout->addWidget(widget, 0, Qt::AlignVCenter);
}

QWidget *TRibbonBar::pager() const
{
    return m_pager;
}

void TRibbonBar::takePager()
{
    if (m_pagerTaken)
        return;
    m_layout->removeWidget(m_pager);
    m_pagerTaken = true;
    updateGeometry();
}

void TRibbonBar::restorePager()
{
    if (!m_pagerTaken)
        return;
    m_pager->setParent(this);
    m_layout->addWidget(m_pager);
    m_pager->show();
    m_pagerTaken = false;
    updateGeometry();
}

void TRibbonBar::setColors(const TRibbonColors &colors)
{
    m_colors = colors;
    for (int i = 0; i < count(); ++i)
        page(i)->setColors(&m_colors);
    m_tabs->update();
    update();
}

void TRibbonBar::paintEvent(QPaintEvent *event)
{
    const QRect tabArea(0, 0, width(), m_tabRow->geometry().bottom() + 1);
    // Below the tabs the pages paint themselves.
    if (!event->rect().intersects(tabArea))
        return;
    QPainter p(this);
    QLinearGradient g(0, 0, 0, tabArea.height());
    g.setColorAt(0, m_colors.tabRowStart);
    g.setColorAt(1, m_colors.tabRowEnd);
    p.fillRect(tabArea, g);
    p.setPen(m_colors.pageBorder);
    p.drawLine(0, tabArea.bottom(), width(), tabArea.bottom());
}

} // namespace velmora::platform::ui
