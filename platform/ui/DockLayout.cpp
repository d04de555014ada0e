/*
 * Carries a main window's dock arrangement to a text file and back. Saving runs dockLayoutOf,
 * dockLayoutText and an atomic write; loading runs readDockLayout, then applyDockLayout, so a file
 * that is rejected leaves the window untouched. Auto-hidden windows are listed apart from Qt's
 * saved state, by form name and slide size, and go back to their side bars only after that state
 * is restored.
 */
#include "platform/ui/DockLayout.h"

#include "platform/AtomicFile.h"
#include "platform/CheckedRead.h"
#include "platform/ui/AutoHide.h"
#include "platform/ui/DockClient.h"

#include <QMainWindow>

#include <algorithm>

namespace velmora::platform::ui {

namespace {
// Layout file: an INI text with one section; the state is base64.
const QByteArray Section = "[MainDockServer]";
// Serves both as the file's Version and as the number given to saveState and restoreState, so
// raising it makes existing files unreadable here.
constexpr int LayoutVersion = 1;
constexpr qint64 MaxLayoutFile = 1024 * 1024;
} // namespace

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
    // Geometry is optional, unlike State, without which the reader rejects the file.
    if (!layout.geometry.isEmpty())
        text += "Geometry=" + layout.geometry.toBase64() + "\r\n";
    return text;
}

std::optional<TDockLayout> readDockLayout(const QString &fileName)
{
    QByteArray bytes;
    // A non-empty result means the read failed.
    if (!readRegularFile(fileName, TReadKind{"layout file", MaxLayoutFile}, bytes).isEmpty())
        return std::nullopt;
    bool inSection = false;
    int version = -1;
    TDockLayout layout;
    for (const QByteArray &raw : bytes.split('\n')) {
        // Trimming also drops the '\r' that splitting at '\n' leaves behind.
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            inSection = line == Section;
            continue;
        }
        if (!inSection)
            continue;
        // Only the first '=' separates, so base64 padding at the end of a value survives.
        const int eq = line.indexOf('=');
        if (eq <= 0)
            continue;
        const QByteArray key = line.left(eq).trimmed();
        const QByteArray value = line.mid(eq + 1).trimmed();
        if (key == "Version") {
            // Text that is no number gives 0, which the check at the end rejects just like a
            // missing version (-1).
            version = value.toInt();
        } else if (key == "State") {
            // Damaged base64 decodes to an empty array, so the whole layout is refused below.
            layout.state = QByteArray::fromBase64(value, QByteArray::AbortOnBase64DecodingErrors);
        } else if (key == "Geometry") {
            layout.geometry = QByteArray::fromBase64(value, QByteArray::AbortOnBase64DecodingErrors);
        } else if (key == "AutoHide") {
            layout.autoHidden.clear();
            for (const QByteArray &item : value.split(',')) {
                // "ProjectManagerForm:240" gives that name and 240. Without a colon, or with a
                // negative or unreadable number, the size is 0, which lets the window keep the
                // size it has.
                const int colon = item.lastIndexOf(':');
                const QString name = QString::fromUtf8(colon < 0 ? item : item.left(colon)).trimmed();
                const int size = colon < 0 ? 0 : std::max(0, item.mid(colon + 1).toInt());
                // An empty "AutoHide=" still splits into one empty item, dropped here.
                if (!name.isEmpty())
                    layout.autoHidden.append({name, size});
            }
        }
    }
    if (version != LayoutVersion || layout.state.isEmpty())
        return std::nullopt;
    return layout;
}

// Restores the dock state and side bars; layout.geometry is not applied.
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
        // The state was refused, so the windows taken out above return to their side bars.
        if (manager)
            for (TDockClient *dock : wasHidden)
                manager->setAutoHide(dock, true);
        return false;
    }
    if (manager) {
        for (const auto &[name, size] : layout.autoHidden) {
            auto *dock = window.findChild<TDockClient *>(name, Qt::FindDirectChildrenOnly);
            // Names with no matching dock window, and windows without a dock area, are skipped.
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
    // The writer returns an empty string on success.
    return writeDockLayout(window, fileName).isEmpty();
}

bool loadDockLayout(QMainWindow &window, const QString &fileName)
{
    const std::optional<TDockLayout> layout = readDockLayout(fileName);
    return layout && applyDockLayout(window, *layout);
}

} // namespace velmora::platform::ui
