#pragma once

// The main window: the ribbon with the program's commands, the editor tab
// bar in the work area, the twelve dockable tool windows and their layout
// file, and what happens when the window is created, shown, closed and
// destroyed. It is the documents' host (IDocumentHost, DocumentManagerUnit.h).

#include "core/settings/ApplicationSettings.h"
#include "core/settings/CodeAssistSettings.h"
#include "platform/ui/ActionUpdater.h"
#include "platform/ui/DockClient.h"
#include "platform/ui/DockLayout.h"
#include "platform/ui/RibbonBar.h"
#include "shell/documents/DocumentManagerUnit.h"
#include "shell/documents/EditorBar.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QStackedWidget;
class QTabBar;

namespace velmora::platform::ui {
class TAutoHideManager;
}

namespace velmora::core {
class TIDEProject;
}

namespace velmora::shell {

class TMainForm : public QMainWindow, public IDocumentHost
{
    Q_OBJECT
public:
    // Creates the window (FormCreate); `commandLineFile` is the program's
    // first argument, opened once the event loop runs.
    explicit TMainForm(const QString &commandLineFile = QString(), QWidget *parent = nullptr);
    // FormDestroy.
    ~TMainForm() override;

    // ---- Parts of the window
    platform::ui::TRibbonBar *RibbonBar() const { return m_ribbon; }
    // The work area: the editor tab bar above the documents' pages.
    QWidget *WorkArea() const { return m_workArea; }
    TEditorBar *EditorBar() const override { return m_editorBar; }
    QStackedWidget *DocumentPages() const override { return m_documentPages; }
    QStatusBar *DocumentStatusBar() const override { return statusBar(); }

    // ---- Commands. Every ribbon command is an action of this window, named
    // after its command ("CompileAction", "SaveAllAction", "NewProjectButton",
    // ...); tags travel in the action's data. A command's handler connects to
    // the action's triggered signal and gives its enabling rule to the
    // updater; until then the action is disabled.
    QAction *action(const QString &name) const;
    QList<QAction *> commandActions() const { return m_actions.values(); }
    platform::ui::TActionUpdater *ActionUpdater() const { return m_updater; }
    platform::ui::TRibbonPage *ribbonPage(const QString &name) const;
    platform::ui::TRibbonGroup *ribbonGroup(const QString &page, const QString &group) const;

    QMenu *MRUPopupMenu() const { return m_mruMenu; }
    QMenu *SavePopupMenu() const { return m_saveMenu; }
    QMenu *AddGroupPopupMenu() const { return m_addGroupMenu; }
    // The main menu (New Project, New Unit, Close All, Save, Save project
    // as, Save All) on the same actions as the ribbon.
    QMenu *MainMenu() const { return m_mainMenu; }
    // The program calls it once the window is first shown.
    void FormShow();
    // The welcome page was closed: its toggle goes off.
    void WelcomePageClosed() override;
    // The editor gutter's menu over a breakpoint.
    QMenu *BreakpointPopupMenu() const { return m_breakpointMenu; }
    QLineEdit *QuickSearchEdit() const { return m_quickSearchEdit; }
    QLineEdit *WebEdit() const { return m_webEdit; }
    QComboBox *FavoriteBox() const { return m_favoriteBox; }
    // "none", or the name of the debug back end in use.
    QLabel *DebuggerNameLabel() const { return m_debuggerName; }

    // ---- Tool windows
    platform::ui::TDockClient *dockClient(int index) const;
    platform::ui::TDockClient *dockClient(const QString &formName) const;
    // The side bars where tool windows hide at the window's edges.
    platform::ui::TAutoHideManager *AutoHide() const { return m_autoHide; }
    // The View button of a tool window (by its index).
    QAction *viewButton(int index) const;

    // The dock windows; each one's content is made when it is first shown
    // or wanted (TDockClient::content()).
    void CreateDockForms();
    void InitDockLayout();
    void DockFormsToDefaultPanels();
    void UpdateDockedFormsButtons();
    // A View button was toggled: checked shows its window, unchecked hides it.
    void ShowDockedFormsButtonClick(QAction *button);
    // Brings a tool window before the user: slid out of its side bar when it
    // sits there, else its dock shown and raised.
    void ShowDockForm(platform::ui::TDockClient *dock);

    // ---- State loaded with the settings
    // The recent projects (the settings object's list; empty without one).
    const QStringList &RecentProjects() const;
    // Puts the file at the top of the recent projects and saves MRU.xml.
    void AddToMRU(const QString &fileName);
    // The recent-projects drop-down is opening: entries whose file is gone
    // leave the list (not saved), the menu is rebuilt, the welcome page
    // follows.
    void MRUPopupMenuPopup();
    // A recent entry was chosen: the projects close, then the file opens.
    void ReOpenProjectClick(const QString &fileName);
    // The print component's settings (PrintSettings.xml).
    core::TPrintSettings &PrintSettings() { return m_printSettings; }
    // The auto-correct and auto-complete lists (CodeAssist.xml).
    const core::TCodeAssistSettings &CodeAssist() const { return m_codeAssist; }
    // Reads them again from the file beside the program.
    void LoadCodeAssist();
    QStringList &GotoLineHistory() { return m_gotoLineHistory; }

    // ---- Projects
    // The new-project command: the wizard, then the project built from its
    // answers; `adding` puts it into the open group instead of replacing it.
    // Does nothing while another project operation runs.
    void CreateEmbeddedProjects(bool adding);
    // Empties the tool windows that show the current project.
    void ClearToolWindows();
    // Closes documents and projects with their save prompts; false when the
    // user cancelled one, or when another project operation is still running.
    bool CloseEmbeddedProjects();
    // Both do nothing while another project operation runs.
    void OpenEmbeddedProjects(bool addToGroup, const QString &fileName);
    void OpenEmbeddedProjectGroup(const QString &fileName);
    // A new empty group of several projects.
    void CreateEmbeddedProjectGroup();
    // Removes the project selected in the project manager from the group.
    void RemoveEmbeddedProjectFromProjectGroup();
    // The group's current project changed: the tool windows show it.
    void ProjectSelectionChange();
    // True while a project is being closed or opened. Its save questions and
    // messages are modal, so events still arrive meanwhile: the commands that
    // would open or close projects, or build, are disabled until it is over.
    bool ProjectOperationRunning() const { return m_projectOperation; }
    // Ends the program as a close does, without questions: the per-user
    // file, the layout, the recent list and the hand-over file are written,
    // unsaved documents are left as their files are (SIGTERM, SIGHUP). Waits
    // for a project operation or a build to end; an open question is closed
    // first.
    void EndWithoutQuestions();
    // The save questions of a close, without closing (the desktop session
    // ending): false when one was cancelled.
    bool QuerySaveBeforeSessionEnd();

    // ---- Messages
    // A second start handed `fileName` over: bring the window forward and
    // open the file by its extension.
    void WMInstanceOpenFile(const QString &fileName);
    // Opens the command-line file (posted by the creation).
    void OpenProject();
    // The welcome page in the first tab that holds one rebuilds its
    // recent-project labels.
    void WMRefreshWelcomeMRU();

    // ---- Editor tab bar
    // A tab was selected: its document becomes active.
    void EditorBarTabSelected(int index);
    // A tab's close button: its document closes; without tabs the bar hides.
    void EditorBarTabClosed(int index);
    // Tabs came or went: the bar shows while it has tabs.
    void EditorBarChange();
    // The application-wide error handler: removes the unit folders the
    // builds left (TBuildJob) and shows nothing.
    void CriticalEventsException();

    // The layout file beside the program.
    static QString DockInfosFileName();

    // Runs `wire` once the tool window `formName` has its content (at once
    // when it has): for commands that reach the window itself.
    void whenToolWindowMade(const QString &formName, std::function<void()> wire);

signals:
    // Once, by a queued call after the window's first paint.
    void FirstPainted();
    // A tool window's content was made and put in its dock.
    void ToolWindowMade(const QString &formName);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void CreateRibbon();
    void FillMainMenu(QMenu *menu);
    QAction *addCommand(const QString &name, const QString &caption, const QString &icon,
                        const QString &hint = QString(), const QKeySequence &shortcut = QKeySequence(),
                        int tag = 0);
    void LoadSettings();
    void applyRibbonTheme();
    void applyDefaultPanelSizes();
    void openLastProject();
    // Projects: the new-project and project manager commands, the tool
    // windows of the current project, the project manager's tree.
    void installProjectCommands();
    void connectProjectManager();
    void loadToolWindows(core::TIDEProject *project);
    void loadMadeToolWindow(const QString &formName);
    void clearToolWindows(bool editorWindowsToo);
    void updateProjectTree(core::TIDEProject *project, bool joinsGroup);

    QString m_commandLineFile;
    platform::ui::TRibbonBar *m_ribbon = nullptr;
    QWidget *m_workArea = nullptr;
    TEditorBar *m_editorBar = nullptr;
    QStackedWidget *m_documentPages = nullptr;
    platform::ui::TActionUpdater *m_updater = nullptr;
    QHash<QString, QAction *> m_actions;
    QMenu *m_mruMenu = nullptr;
    QMenu *m_saveMenu = nullptr;
    QMenu *m_addGroupMenu = nullptr;
    QMenu *m_mainMenu = nullptr;
    QMenu *m_breakpointMenu = nullptr;
    QLineEdit *m_quickSearchEdit = nullptr;
    QLineEdit *m_webEdit = nullptr;
    QComboBox *m_favoriteBox = nullptr;
    QLabel *m_debuggerName = nullptr;
    QList<platform::ui::TDockClient *> m_docks;
    QList<QAction *> m_viewButtons;
    core::TPrintSettings m_printSettings;
    core::TCodeAssistSettings m_codeAssist;
    QStringList m_gotoLineHistory;
    bool m_shownOnce = false;
    bool m_projectOperation = false;
    // Closing for good: each file of the close that cannot be written asks
    // whether to close anyway (or is only logged when ending without
    // questions).
    bool m_closingWindow = false;
    bool m_endingWithoutQuestions = false;
    bool m_endStateWritten = false;
    bool closeAnyway(const QString &error);
    QStringList writeEndState();
    bool m_applyDefaultSizes = false;
    bool m_paintPending = false;
    // The side bars of the dock windows, and a saved layout waiting for the
    // window's final size.
    platform::ui::TAutoHideManager *m_autoHide = nullptr;
    std::optional<platform::ui::TDockLayout> m_pendingLayout;
    QElapsedTimer m_placing;
};

// The main window (nullptr while it does not exist); setting it sets the
// document host too.
TMainForm *MainForm();
void setMainForm(TMainForm *form);

} // namespace velmora::shell
