#include "platform/ui/DockClient.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace velmora::platform::ui {

namespace {

// A 16-pixel title bar picture, drawn once per application (every dock
// window's title bar and the sliding window's show the same ones).
QIcon titleBarIcon(const QString &key, const std::function<void(QPainter &)> &draw)
{
    QPixmap pm;
    if (!QPixmapCache::find(key, &pm)) {
        pm = QPixmap(16, 16);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p);
        p.end();
        QPixmapCache::insert(key, pm);
    }
    return QIcon(pm);
}

} // namespace

QIcon pinIcon(bool pinned)
{
    return titleBarIcon(pinned ? QStringLiteral("velmora-dock-pinned") : QStringLiteral("velmora-dock-unpinned"),
                        [pinned](QPainter &p) {
                            p.setPen(QPen(QColor(0x3A, 0x44, 0x3D), 1.2));
                            p.setBrush(QColor(0xFA, 0xFC, 0xFA));
                            if (!pinned)
                                p.translate(16, 0), p.rotate(90);
                            // Head, collar and needle of a pin pointing down.
                            p.drawRect(QRectF(5.5, 1.5, 5, 7));
                            p.drawLine(QPointF(3.5, 8.5), QPointF(12.5, 8.5));
                            p.drawLine(QPointF(8, 8.5), QPointF(8, 14.5));
                        });
}

QIcon dockCloseIcon()
{
    return titleBarIcon(QStringLiteral("velmora-dock-close"), [](QPainter &p) {
        p.setPen(QPen(QColor(0x3A, 0x44, 0x3D), 1.6));
        p.drawLine(QPointF(4.5, 4.5), QPointF(11.5, 11.5));
        p.drawLine(QPointF(11.5, 4.5), QPointF(4.5, 11.5));
    });
}

IDockSideBars *IDockSideBars::of(const QWidget *window)
{
    return window ? window->findChild<IDockSideBars *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

namespace {

// The dock window's title: its icon and caption, the auto-hide button and
// the close button. Drags and double clicks go on to the dock window, which
// moves or floats as usual.
class TDockTitleBar : public QWidget
{
public:
    TDockTitleBar(TDockClient *dock) : QWidget(dock), m_dock(dock)
    {
        setObjectName(QStringLiteral("DockTitleBar"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(6, 2, 2, 2);
        row->setSpacing(2);
        m_caption = new QLabel(dock->windowTitle(), this);
        m_caption->setObjectName(QStringLiteral("DockCaption"));
        row->addWidget(m_caption, 1);
        const auto button = [this, row](const char *name, const QIcon &icon, const QString &tip) {
            auto *b = new QToolButton(this);
            b->setObjectName(QString::fromLatin1(name));
            b->setIcon(icon);
            b->setToolTip(tip);
            b->setAutoRaise(true);
            b->setFocusPolicy(Qt::NoFocus);
            b->setIconSize(QSize(12, 12));
            row->addWidget(b);
            return b;
        };
        m_autoHide = button("AutoHideButton", pinIcon(true), QStringLiteral("Auto Hide"));
        auto *close = button("CloseButton", dockCloseIcon(), QStringLiteral("Close"));
        connect(m_autoHide, &QToolButton::clicked, this, [this] {
            if (IDockSideBars *sideBars = IDockSideBars::of(m_dock->parentWidget()))
                sideBars->setAutoHide(m_dock, true);
        });
        connect(close, &QToolButton::clicked, m_dock, &QDockWidget::close);
        connect(dock, &QDockWidget::windowTitleChanged, m_caption, &QLabel::setText);
    }
    QAbstractButton *autoHideButton() const { return m_autoHide; }
    // Only a docked window of a window with side bars can hide at its edge.
    void updateButtons()
    {
        m_autoHide->setVisible(!m_dock->isFloating() && IDockSideBars::of(m_dock->parentWidget()));
    }

protected:
    void showEvent(QShowEvent *) override { updateButtons(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0, QColor(0xFA, 0xFC, 0xFA));
        g.setColorAt(1, QColor(0xDC, 0xE5, 0xDD));
        p.fillRect(rect(), g);
        p.setPen(QColor(0xB6, 0xBE, 0xB8));
        p.drawLine(0, height() - 1, width(), height() - 1);
    }
    // Drags and double clicks belong to the dock window.
    void mousePressEvent(QMouseEvent *e) override { e->ignore(); }
    void mouseMoveEvent(QMouseEvent *e) override { e->ignore(); }
    void mouseReleaseEvent(QMouseEvent *e) override { e->ignore(); }
    void mouseDoubleClickEvent(QMouseEvent *e) override { e->ignore(); }

private:
    TDockClient *m_dock;
    QLabel *m_caption;
    QToolButton *m_autoHide;
};

} // namespace

TDockClient::TDockClient(const QString &formName, const QString &caption, QWidget *parent)
    : QDockWidget(caption, parent)
{
    setObjectName(formName);
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable
                | QDockWidget::DockWidgetFloatable);
    auto *title = new TDockTitleBar(this);
    m_autoHideButton = title->autoHideButton();
    setTitleBarWidget(title);
    connect(this, &QDockWidget::topLevelChanged, title, [title] { title->updateButtons(); });
}

QWidget *TDockClient::content() const
{
    if (m_factory)
        const_cast<TDockClient *>(this)->ensureContent();
    return m_content;
}

void TDockClient::setContentFactory(ContentFactory factory)
{
    m_factory = std::move(factory);
}

void TDockClient::ensureContent()
{
    if (!m_factory)
        return;
    const ContentFactory factory = std::move(m_factory);
    m_factory = nullptr;
    QWidget *made = factory(this);
    if (!made)
        return;
    setContent(made);
    // A child added to a visible window would show only once the events
    // posted before it are done: after a paint without it.
    if (QWidget *holder = made->parentWidget(); holder && holder->isVisible())
        made->show();
    emit contentMade();
}

void TDockClient::setContent(QWidget *content)
{
    m_factory = nullptr;
    QWidget *old = m_content;
    m_content = content;
    if (!m_autoHidden || !old || old->parentWidget() == this)
        setWidget(content);
    else if (QWidget *holder = old->parentWidget(); holder && holder->layout()) {
        // Slid out: the new content takes the old one's place there.
        holder->layout()->replaceWidget(old, content);
        content->show();
    }
    if (old && old != content)
        old->deleteLater();
}

void TDockClient::setAutoHidden(bool autoHidden)
{
    m_autoHidden = autoHidden;
    if (autoHidden)
        setShown(true);
}

bool TDockClient::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
        setShown(true);
        // Shown while it sits in its side bar (by a command that wants it
        // seen): it slides out instead of taking room in its panel.
        if (m_autoHidden)
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (!m_autoHidden || isHidden())
                        return;
                    hide();
                    if (IDockSideBars *sideBars = IDockSideBars::of(parentWidget()))
                        sideBars->slideOut(this);
                },
                Qt::QueuedConnection);
        break;
    case QEvent::Hide:
        // A minimised main window hides its docks too, but they stay shown;
        // so does a window that went to its side bar.
        if (isHidden() && !m_autoHidden)
            setShown(false);
        break;
    case QEvent::Close:
        setShown(false);
        break;
    default:
        break;
    }
    return QDockWidget::event(event);
}

void TDockClient::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    emit shownChanged(shown);
}

QWidget *createEmptyDockPage(const QString &caption, QWidget *parent)
{
    auto *page = new QWidget(parent);
    page->setObjectName(QStringLiteral("EmptyDockPage"));
    page->setAutoFillBackground(true);
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, Qt::white);
    page->setPalette(pal);
    auto *layout = new QVBoxLayout(page);
    auto *label = new QLabel(caption, page);
    label->setAlignment(Qt::AlignCenter);
    label->setEnabled(false);
    layout->addWidget(label);
    return page;
}

namespace {
QHash<QString, DockFormFactory> &registry()
{
    static QHash<QString, DockFormFactory> factories;
    return factories;
}
} // namespace

void registerDockForm(const QString &formName, DockFormFactory factory)
{
    registry().insert(formName, std::move(factory));
}

DockFormFactory dockFormFactory(const QString &formName)
{
    return registry().value(formName);
}

} // namespace velmora::platform::ui
