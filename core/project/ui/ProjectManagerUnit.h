#pragma once

// The project manager: the dockable tool window that shows the open project
// group as a tree (the group, its projects, each project's fixed entries and
// its sections with their files and web links). The sections belong to the
// project model (TIDEProject::Sections): every command changes the model and
// the tree shows the change, so a save writes them with the window gone.

#include "core/project/ProjectDefinitionUnit.h"

#include <QHash>
#include <QMetaType>
#include <QPointer>
#include <QString>
#include <QTreeWidget>
#include <QWidget>

#include <functional>

class QAction;
class QMenu;
class QTimer;
class QToolBar;
class QToolButton;

namespace velmora::core {

struct TEditorTabDragData;

// The data every tree node carries.
struct TProjectNode {
    enum : quint8 {
        nkNone = 0,
        nkProject = 1,
        nkVersion = 2,
        nkDevice = 3,
        nkMainUnits = 4,
        nkProgram = 5,
        nkSysInit = 6,
        nkSection = 7,
        nkFile = 8, // a file or a web link
        nkMissingFile = 9,
        nkGroup = 10,
        nkLinkerScript = 11
    };
    QString ProjectGuid = TIDEProject::NullGUID;
    quint8 NodeKind = nkNone;
    QString FileName; // the device name for a device node
    QString Link;
    QString Extension; // with its dot
    bool Active = false;
};

// The node's data (a default node for none).
TProjectNode projectNodeOf(const QTreeWidgetItem *item);
void setProjectNode(QTreeWidgetItem *item, const TProjectNode &node);

// The window's commands, each with its enabling rule.
enum class TProjectManagerCommand {
    ProjectList,
    OpenProject,
    AddExistingProject,
    RemoveProject,
    AddSection,
    RenameSection,
    RemoveSection,
    AddFiles,
    RemoveFile,
    AddWebLink,
    Options,
    Select,
    Backup,
    Clean
};

// What the window asks of the main window and of windows not in this
// library. An empty function leaves the command that needs it disabled.
struct TProjectManagerHooks {
    // Closes the open projects with their prompts, then opens the file
    // (".kvproj" alone, ".kvprojgrp" as a group).
    std::function<void(const QString &fileName)> OpenProjectFile;
    // Opens the project and adds it to the group.
    std::function<void(const QString &fileName)> AddExistingProject;
    // The main window's remove-project command.
    std::function<void()> RemoveSelectedProject;
    // The project options dialog (page 0 all, 1 the version page).
    std::function<void(TIDEProject *project, int page)> ShowProjectOptions;
    std::function<void()> BackupProject;
    std::function<void()> CleanProjectFolder;
    // Opens the device's datasheet when its definition names one.
    std::function<void(const QString &device)> OpenDeviceDatasheet;
    // A file dialog from a stored filter; several files when `multi`.
    // Empty when cancelled. Defaults to QFileDialog.
    std::function<QStringList(const QString &filter, bool multi)> FileDialog;
};

class TProjectManagerForm;

// The tree control: mouse presses, drags and drops go to the window.
class TProjectTree : public QTreeWidget
{
    Q_OBJECT
public:
    explicit TProjectTree(TProjectManagerForm *form);
    QTreeWidgetItem *DropTarget() const { return m_dropTarget; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void setDropTarget(QTreeWidgetItem *item);
    bool onBranchArrow(const QTreeWidgetItem *item, const QPoint &point) const;
    TProjectManagerForm *m_form;
    QPoint m_pressPoint;
    bool m_mayDrag = false;
    QTreeWidgetItem *m_dragged = nullptr;
    QTreeWidgetItem *m_dropTarget = nullptr;
};

class TProjectManagerForm : public QWidget
{
    Q_OBJECT
public:
    explicit TProjectManagerForm(QWidget *parent = nullptr);
    ~TProjectManagerForm() override;

    TProjectTree *Tree() const { return m_tree; }
    QMenu *ProjectListPopup() const { return m_projectList; }
    QMenu *PopupMenu() const { return m_popup; }
    QToolBar *ToolBar() const { return m_toolBar; }
    TProjectManagerHooks Hooks;

    // ---- Operations of the other windows and commands
    QTreeWidgetItem *AddGroupNode(const QString &caption);
    void RenameGroupNode(const QString &groupFile);
    bool HasGroupNode() const { return m_groupNode != nullptr; }
    QTreeWidgetItem *GroupNode() const { return m_groupNode; }
    void MoveProjectsUnderGroup();
    QTreeWidgetItem *AddProjectNode(TIDEProject *project, bool underGroup);
    void RemoveProjectNode(const QString &guid);
    void RenameProjectNodes(const QString &guid, const QString &newProjectFile);
    bool SectionExists(const QString &name) const;
    QTreeWidgetItem *AddSectionNode(const QString &name);
    void DeleteNode(QTreeWidgetItem *node);
    QTreeWidgetItem *ProjectRootOf(QTreeWidgetItem *node) const;
    QTreeWidgetItem *FindProjectNode(const QString &guid) const;
    TIDEProject *SelectedProject() const;
    void ClearTree();
    void ExpandActiveProject();
    void ExpandGroupNode();
    void UpdateVersionNode(TIDEProject *project);
    void DeleteVersionNode(TIDEProject *project);
    void AddLinkerScriptNode(TIDEProject *project);
    void DeleteLinkerScriptNode(TIDEProject *project);
    void MarkActiveProject(const QString &guid);
    void ClearActiveMarks();
    // The tree built afresh from the open group, as opening it shows it: the
    // group node when the group holds several projects, every project with
    // the active one marked, expanded and selected.
    void LoadProjectGroup();

    // ---- Remembered nodes
    QTreeWidgetItem *SelectedNode() const { return m_selected; }
    void SetSelectedNode(QTreeWidgetItem *node);
    QTreeWidgetItem *ActiveProjectNode() const { return m_activeNode; }
    QTreeWidgetItem *CurrentContainer() const { return m_container; }

    // ---- Commands
    bool IsCommandEnabled(TProjectManagerCommand command, bool toolButton = true) const;
    QAction *CommandAction(TProjectManagerCommand command) const;
    void UpdateCommands();
    void RunCommand(TProjectManagerCommand command);
    void CleanProjectManager();
    // Opens the selected node (the double-click action).
    void OpenSelectedNode();
    // A project-list menu entry was chosen.
    void ProjectListEntryChosen(const QString &guid);

    // ---- Drops. Each shows the refusal's message and returns false when
    // nothing changed.
    bool DropNode(QTreeWidgetItem *dragged, QTreeWidgetItem *target);
    bool DropEditorTab(const TEditorTabDragData &tab, QTreeWidgetItem *target);

    // Texts.
    inline static const QString Caption = QStringLiteral("Project Manager");
    inline static const QString OpenFilter =
        QStringLiteral("Velmora Project (*.kvproj)|*.kvproj|Velmora Project Group (*.kvprojgrp)|*.kvprojgrp");
    inline static const QString AddFilter = QStringLiteral("Velmora Project (*.kvproj)|*.kvproj");
    static const QString FileListFilter;

signals:
    // The tree changed (nodes added, removed or marked).
    void treeChanged();

private:
    friend class TProjectTree;
    void createCommands();
    void press(QTreeWidgetItem *item, Qt::MouseButton button, const QPoint &globalPos, bool &mayDrag);
    QTreeWidgetItem *mainUnitsOf(QTreeWidgetItem *projectNode) const;
    QTreeWidgetItem *addNode(QTreeWidgetItem *parent, const QString &caption, const TProjectNode &data,
                             bool detached = false);
    QTreeWidgetItem *addEntryNode(QTreeWidgetItem *section, const TProjectSectionEntry &entry);
    void setNodeIcon(QTreeWidgetItem *item, const TProjectNode &data);
    TIDEProject *projectOf(const QTreeWidgetItem *node) const;
    void markModified(const QTreeWidgetItem *node);
    void rebuildProjectList();
    void forget(QTreeWidgetItem *node);
    void updateContainer();
    // The project's sections in the model; the tree index of a section node
    // among its project's sections, of an entry within its section.
    int sectionIndex(const QTreeWidgetItem *section) const;
    void editSections(const QTreeWidgetItem *node, const std::function<void(QList<TProjectSection> &)> &edit);
    void addSectionCommand();
    void renameSectionCommand();
    void removeSectionCommand();
    void addFilesCommand();
    void addWebLinkCommand();
    void selectCommand();
    void openProjectCommand();
    void addExistingProjectCommand();
    QStringList fileDialog(const QString &filter, bool multi);
    QString versionCaption(const TIDEProject *project) const;

    TProjectTree *m_tree = nullptr;
    QToolBar *m_toolBar = nullptr;
    QMenu *m_popup = nullptr;
    QMenu *m_projectList = nullptr;
    QMenu *m_cleanMenu = nullptr;
    QToolButton *m_projectListButton = nullptr;
    QHash<int, QAction *> m_actions;      // tool bar
    QHash<int, QAction *> m_popupActions; // pop-up menu
    QTreeWidgetItem *m_groupNode = nullptr;
    QTreeWidgetItem *m_activeNode = nullptr;
    QTreeWidgetItem *m_selected = nullptr;
    QTreeWidgetItem *m_container = nullptr;
    int m_clickCount = 0;
    QTimer *m_clickTimer = nullptr;
};

// The program's project manager once made (nullptr until then). The main
// window makes its tool windows when they are first shown; the window builds
// its tree from the open group then, so what only changes the tree goes to
// the window that exists and is left alone while there is none.
TProjectManagerForm *MadeProjectManagerForm();
// The same for a caller that needs the window's widgets: while it is still
// to be made, the maker set here makes it first.
TProjectManagerForm *ProjectManagerForm();
void setProjectManagerMaker(std::function<void()> maker);

// The project selected in the project manager; while the window is not made,
// the active project (the node its tree selects when it is made).
TIDEProject *ProjectManagerSelectedProject();

} // namespace velmora::core

Q_DECLARE_METATYPE(velmora::core::TProjectNode)
