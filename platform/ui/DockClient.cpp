#include "platform/ui/DockClient.h"

#include <QEvent>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QMainWindow>
#include <QSaveFile>
#include <QVBoxLayout>

namespace velmora::platform::ui {

TDockClient::TDockClient(const QString &formName, const QString &caption, QWidget *parent)
    : QDockWidget(caption, parent)
{
    setObjectName(formName);
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable
                | QDockWidget::DockWidgetFloatable);
}

void TDockClient::setContent(QWidget *content)
{
    QWidget *old = widget();
    setWidget(content);
    if (old && old != content)
        old->deleteLater();
}

bool TDockClient::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
        setShown(true);
        break;
    case QEvent::Hide:
        // A minimised main window hides its docks too, but they stay shown.
        if (isHidden())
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

bool saveDockLayout(const QMainWindow &window, const QString &fileName)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray text = Section + "\r\n";
    text += "Version=" + QByteArray::number(LayoutVersion) + "\r\n";
    text += "State=" + window.saveState(LayoutVersion).toBase64() + "\r\n";
    file.write(text);
    return file.commit();
}

bool loadDockLayout(QMainWindow &window, const QString &fileName)
{
    QFile file(fileName);
    if (file.size() > MaxLayoutFile || !file.open(QIODevice::ReadOnly))
        return false;
    bool inSection = false;
    int version = -1;
    QByteArray state;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine(MaxLayoutFile).trimmed();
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
        if (key == "Version")
            version = value.toInt();
        else if (key == "State")
            state = QByteArray::fromBase64(value, QByteArray::AbortOnBase64DecodingErrors);
    }
    if (version != LayoutVersion || state.isEmpty())
        return false;
    return window.restoreState(state, LayoutVersion);
}

} // namespace velmora::platform::ui
