#pragma once

// The event log (dock "EventLogForm", caption "Events Log"): free-text notes
// the user keeps while working on a project, one message a line, in the
// order added. The list lives only in memory; it can be cleared or saved to
// a text file. The three commands need an open project.

#include <QString>
#include <QWidget>

#include <functional>

class QAction;
class QListWidget;
class QToolBar;

namespace velmora::platform::ui {
class TActionUpdater;
}

namespace velmora::shell {

class TEventLogForm : public QWidget
{
    Q_OBJECT
public:
    explicit TEventLogForm(QWidget *parent = nullptr);

    QListWidget *LogBox = nullptr;
    QAction *DeleteLogAction = nullptr;
    QAction *AddMessageAction = nullptr;
    QAction *SaveToFileAction = nullptr;

    // Asks for the file to save into (filter, default extension); false when
    // the user cancels. The window shows a save dialog unless replaced.
    std::function<bool(const QString &filter, const QString &defaultExt, QString &chosen)> AskSaveFileName;

    void AddMessageActionExecute();
    void DeleteLogActionExecute();
    void SaveToFileActionExecute();
    // Writes the lines, one a line, replacing the file; "" or the reason the
    // write failed ("<file>: <reason>").
    QString SaveToFile(const QString &fileName) const;

    platform::ui::TActionUpdater *ActionUpdater() const { return m_updater; }

private:
    QToolBar *m_toolBar = nullptr;
    platform::ui::TActionUpdater *m_updater = nullptr;
};

} // namespace velmora::shell
