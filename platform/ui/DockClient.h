#pragma once

// The dockable tool windows: a dock window that keeps the "shown" flag of the
// tool window it holds (set when it is shown, cleared when it is hidden or
// closed, not when the main window is minimised; an auto-hidden window counts
// as shown), the side bars it can hide in as it sees them (IDockSideBars,
// kept by TAutoHideManager in AutoHide.h), and a registry through which each
// tool window's unit supplies its content. The layout file that keeps where
// the windows are docked is DockLayout.h.

#include <QDockWidget>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QAbstractButton;
class QLabel;

namespace velmora::platform::ui {

class TDockClient;

// The auto-hide side bars of a main window, as its dock windows reach them:
// the title bar's auto-hide button puts its window into them, and a window
// shown while it sits in one slides out. A direct child of the main window;
// TAutoHideManager (AutoHide.h) is the one kind.
class IDockSideBars : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // The side bars of a window, or nullptr.
    static IDockSideBars *of(const QWidget *window);

    // Puts a dock window of the main window into the side bar of its edge
    // (`size` is its width, or height at the top and bottom; 0 keeps the size
    // it has), or back into its panel.
    virtual void setAutoHide(TDockClient *dock, bool autoHide, int size = 0) = 0;
    // Slides an auto-hidden window out (another one slides back first).
    virtual void slideOut(TDockClient *dock) = 0;
};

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

} // namespace velmora::platform::ui
