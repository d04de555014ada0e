#include "platform/ui/DockClient.h"
#include "platform/ui/AutoHide.h"

#include "platform/AtomicFile.h"
#include "platform/CheckedRead.h"

#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora::platform::ui {

QIcon pinIcon(bool pinned)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x3A, 0x44, 0x3D), 1.2));
    p.setBrush(QColor(0xFA, 0xFC, 0xFA));
    if (!pinned)
        p.translate(16, 0), p.rotate(90);
    // Head, collar and needle of a pin pointing down.
    p.drawRect(QRectF(5.5, 1.5, 5, 7));
    p.drawLine(QPointF(3.5, 8.5), QPointF(12.5, 8.5));
    p.drawLine(QPointF(8, 8.5), QPointF(8, 14.5));
    return QIcon(pm);
}

QIcon dockCloseIcon()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x3A, 0x44, 0x3D), 1.6));
    p.drawLine(QPointF(4.5, 4.5), QPointF(11.5, 11.5));
    p.drawLine(QPointF(11.5, 4.5), QPointF(4.5, 11.5));
    return QIcon(pm);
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
            if (TAutoHideManager *manager = TAutoHideManager::of(m_dock->parentWidget()))
                manager->setAutoHide(m_dock, true);
        });
        connect(close, &QToolButton::clicked, m_dock, &QDockWidget::close);
        connect(dock, &QDockWidget::windowTitleChanged, m_caption, &QLabel::setText);
    }
    QAbstractButton *autoHideButton() const { return m_autoHide; }
    // Only a docked window of a window with side bars can hide at its edge.
    void updateButtons()
    {
        m_autoHide->setVisible(!m_dock->isFloating() && TAutoHideManager::of(m_dock->parentWidget()));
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
                    if (TAutoHideManager *manager = TAutoHideManager::of(parentWidget()))
                        manager->slideOut(this);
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

// Layout file: an INI text with one section; the state is base64.
const QByteArray Section = "[MainDockServer]";
constexpr int LayoutVersion = 1;
constexpr qint64 MaxLayoutFile = 1024 * 1024;
} // namespace

void registerDockForm(const QString &formName, DockFormFactory factory)
{
    registry().insert(formName, std::move(factory));
}

DockFormFactory dockFormFactory(const QString &formName)
{
    return registry().value(formName);
}

TDockLayout dockLayoutOf(const QMainWindow &window)
{
    TDockLayout layout;
    layout.state = window.saveState(LayoutVersion);
    layout.geometry = window.saveGeometry();
    if (const TAutoHideManager *manager = TAutoHideManager::of(&window))
        for (TDockClient *dock : manager->autoHidden())
            layout.autoHidden.append({dock->formName(), manager->slideSize(dock)});
    return layout;
}

QByteArray dockLayoutText(const TDockLayout &layout)
{
    QByteArray text = Section + "\r\n";
    text += "Version=" + QByteArray::number(LayoutVersion) + "\r\n";
    text += "State=" + layout.state.toBase64() + "\r\n";
    QByteArrayList hidden;
    for (const auto &[name, size] : layout.autoHidden)
        hidden.append(name.toUtf8() + ':' + QByteArray::number(size));
    text += "AutoHide=" + hidden.join(',') + "\r\n";
    if (!layout.geometry.isEmpty())
        text += "Geometry=" + layout.geometry.toBase64() + "\r\n";
    return text;
}

std::optional<TDockLayout> readDockLayout(const QString &fileName)
{
    QByteArray bytes;
    if (!readRegularFile(fileName, TReadKind{"layout file", MaxLayoutFile}, bytes).isEmpty())
        return std::nullopt;
    bool inSection = false;
    int version = -1;
    TDockLayout layout;
    for (const QByteArray &raw : bytes.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            inSection = line == Section;
            continue;
        }
        if (!inSection)
            continue;
        const int eq = line.indexOf('=');
        if (eq <= 0)
            continue;
        const QByteArray key = line.left(eq).trimmed();
        const QByteArray value = line.mid(eq + 1).trimmed();
        if (key == "Version") {
            version = value.toInt();
        } else if (key == "State") {
            layout.state = QByteArray::fromBase64(value, QByteArray::AbortOnBase64DecodingErrors);
        } else if (key == "Geometry") {
            layout.geometry = QByteArray::fromBase64(value, QByteArray::AbortOnBase64DecodingErrors);
        } else if (key == "AutoHide") {
            layout.autoHidden.clear();
            for (const QByteArray &item : value.split(',')) {
                const int colon = item.lastIndexOf(':');
                const QString name = QString::fromUtf8(colon < 0 ? item : item.left(colon)).trimmed();
                const int size = colon < 0 ? 0 : std::max(0, item.mid(colon + 1).toInt());
                if (!name.isEmpty())
                    layout.autoHidden.append({name, size});
            }
        }
    }
    if (version != LayoutVersion || layout.state.isEmpty())
        return std::nullopt;
    return layout;
}

bool applyDockLayout(QMainWindow &window, const TDockLayout &layout)
{
    TAutoHideManager *manager = TAutoHideManager::of(&window);
    // The side bars go first: their windows return to their panels, where
    // the state puts them.
    QList<TDockClient *> wasHidden;
    if (manager) {
        wasHidden = manager->autoHidden();
        for (TDockClient *dock : wasHidden)
            manager->setAutoHide(dock, false);
    }
    if (!window.restoreState(layout.state, LayoutVersion)) {
        if (manager)
            for (TDockClient *dock : wasHidden)
                manager->setAutoHide(dock, true);
        return false;
    }
    if (manager) {
        for (const auto &[name, size] : layout.autoHidden) {
            auto *dock = window.findChild<TDockClient *>(name, Qt::FindDirectChildrenOnly);
            if (dock && window.dockWidgetArea(dock) != Qt::NoDockWidgetArea)
                manager->setAutoHide(dock, true, size);
        }
    }
    return true;
}

QString writeDockLayout(const QMainWindow &window, const QString &fileName)
{
    return platform::writeFileAtomically(fileName, dockLayoutText(dockLayoutOf(window)));
}

bool saveDockLayout(const QMainWindow &window, const QString &fileName)
{
    return writeDockLayout(window, fileName).isEmpty();
}

bool loadDockLayout(QMainWindow &window, const QString &fileName)
{
    const std::optional<TDockLayout> layout = readDockLayout(fileName);
    return layout && applyDockLayout(window, *layout);
}

} // namespace velmora::platform::ui
