#pragma once

// The dockable tool windows: a dock window that keeps the "shown" flag of the
// tool window it holds (set when it is shown, cleared when it is hidden or
// closed, not when the main window is minimised), a registry through which
// each tool window's unit supplies its content, and the layout file that
// keeps where the windows are docked.

#include <QDockWidget>
#include <QString>

#include <functional>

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

    // The tool window inside; replaces the previous content.
    void setContent(QWidget *content);
    QWidget *content() const { return widget(); }

signals:
    // The flag changed.
    void shownChanged(bool shown);

protected:
    bool event(QEvent *event) override;

private:
    void setShown(bool shown);
    bool m_shown = false;
};

// The stand-in content of a tool window whose own window is not there: its
// caption on an empty page.
QWidget *createEmptyDockPage(const QString &caption, QWidget *parent = nullptr);

// ---- Registry of tool window contents

using DockFormFactory = std::function<QWidget *(QWidget *parent)>;

// Registers the content of the tool window `formName` (the form's name, as
// "ProjectManagerForm"). The main window calls the factory once, when it
// creates its dock windows; a later registration replaces an earlier one.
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

// Writes the dock windows' places and sizes (QMainWindow state) to `fileName`,
// replacing the file as a whole. False when it cannot be written.
bool saveDockLayout(const QMainWindow &window, const QString &fileName);
// Restores the layout from `fileName`. False when the file is missing,
// damaged, or of another version, and then nothing is changed.
bool loadDockLayout(QMainWindow &window, const QString &fileName);

} // namespace velmora::platform::ui
