#pragma once

// The dockable tool windows: a dock window that keeps the "shown" flag of the
// tool window it holds (set when it is shown, cleared when it is hidden or
// closed, not when the main window is minimised; an auto-hidden window counts
// as shown), a registry through which each tool window's unit supplies its
// content, and the layout file that keeps where the windows are docked, which
// of them sit in the auto-hide side bars (AutoHide.h), and the main window's
// geometry.

#include <QByteArray>
#include <QDockWidget>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QMainWindow;

namespace velmora::platform::ui {

class TDockClient : public QDockWidget
{
    Q_OBJECT
public:
    // `formName` names the window in the layout file.
    TDockClient(const QString &formName, const QString &caption, QWidget *parent = nullptr);

    bool shown() const { return m_shown; }
    QString formName() const { return objectName(); }

    // The tool window inside; replaces the previous content. While the
    // window is slid out of its side bar the content sits in the sliding
    // window, not in the dock.
    void setContent(QWidget *content);
    // The content, made first when it is still waiting (setContentFactory).
    QWidget *content() const;

    // A content made when it is first wanted: by content(), or by
    // ensureContent(); until then the dock holds none. A content set later
    // replaces the waiting one.
    using ContentFactory = std::function<QWidget *(TDockClient *dock)>;
    void setContentFactory(ContentFactory factory);
    bool contentPending() const { return bool(m_factory); }
    // Makes a waiting content now; it shows at once when its dock is visible.
    void ensureContent();

    // In an auto-hide side bar (set by TAutoHideManager).
    bool autoHidden() const { return m_autoHidden; }
    void setAutoHidden(bool autoHidden);

    // The title bar's auto-hide button.
    QAbstractButton *autoHideButton() const { return m_autoHideButton; }

signals:
    // The flag changed.
    void shownChanged(bool shown);
    // A waiting content was made and put in place.
    void contentMade();

protected:
    bool event(QEvent *event) override;

private:
    void setShown(bool shown);
    bool m_shown = false;
    bool m_autoHidden = false;
    QPointer<QWidget> m_content;
    ContentFactory m_factory;
    QAbstractButton *m_autoHideButton = nullptr;
};

// The pictures of the pin buttons: pinned (the window stays in its panel)
// and unpinned (it hides at the window's edge).
QIcon pinIcon(bool pinned);
QIcon dockCloseIcon();

// The stand-in content of a tool window whose own window is not there: its
// caption on an empty page.
QWidget *createEmptyDockPage(const QString &caption, QWidget *parent = nullptr);

// ---- Registry of tool window contents

using DockFormFactory = std::function<QWidget *(QWidget *parent)>;

// Registers the content of the tool window `formName` (the form's name, as
// "ProjectManagerForm"). The main window takes the factory when it
// creates its dock windows and calls it once, when the window's content is
// first wanted; a later registration replaces an earlier one.
void registerDockForm(const QString &formName, DockFormFactory factory);
// The registered factory, or an empty function.
DockFormFactory dockFormFactory(const QString &formName);

// Registers a factory when the program starts; put one in a source file of
// the program:  static velmora::platform::ui::TDockFormRegistration reg("X", f);
struct TDockFormRegistration {
    TDockFormRegistration(const QString &formName, DockFormFactory factory)
    {
        registerDockForm(formName, std::move(factory));
    }
};

// ---- Layout file
//
// An INI text, section [MainDockServer]: Version, State (the main window's
// dock state, base64), and since the side bars came AutoHide (the auto-hidden
// windows in tab order, "Name:size" joined by commas) and Geometry (the main
// window's geometry, base64). A file without the last two still restores.

struct TDockLayout {
    QByteArray state;
    QByteArray geometry;                     // empty: not stored
    QList<QPair<QString, int>> autoHidden;   // form name, slide size
};

// The layout of a window (with the auto-hidden windows of its manager).
TDockLayout dockLayoutOf(const QMainWindow &window);
// The layout file's text.
QByteArray dockLayoutText(const TDockLayout &layout);
// Reads a layout file; nothing when it is missing, damaged or of another
// version.
std::optional<TDockLayout> readDockLayout(const QString &fileName);
// Applies a layout's dock state and side bars (not its geometry). False when
// the state does not fit the window; nothing is changed then. Call it once
// the window has its final size (after it is shown), or the panels' sizes are
// scaled to the size the window has then.
bool applyDockLayout(QMainWindow &window, const TDockLayout &layout);

// Writes the dock windows' places and sizes, the side bars and the window's
// geometry to `fileName`, replacing the file as a whole (atomically). Returns
// "" or "<file>: <reason>".
QString writeDockLayout(const QMainWindow &window, const QString &fileName);
// The same; false when it cannot be written.
bool saveDockLayout(const QMainWindow &window, const QString &fileName);
// Restores the layout from `fileName` (dock state and side bars; the
// geometry is the caller's to restore, before the window is shown). False
// when the file is missing, damaged, or of another version, and then nothing
// is changed.
bool loadDockLayout(QMainWindow &window, const QString &fileName);

} // namespace velmora::platform::ui
