// The main window's ribbon: its pages, groups, buttons and the actions behind
// them, with captions, hints, shortcuts and tags.

#include "shell/main/DockForms.h"
#include "shell/main/MainUnit.h"
#include "platform/ui/AutoHide.h"
#include "shell/main/ShellResources.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

namespace velmora::shell {

using platform::ui::TRibbonGroup;
using platform::ui::TRibbonPage;

// Makes a command's QAction, owned by the window, and files it in m_actions under its name. The
// name is both the object name and the key for action(), so it has to be unique: a second insert
// under the same name replaces the first entry, and lookups would then reach the newer action
// while the older one stays a child of the window. The returned action starts disabled, and
// whoever connects its handler has to enable it.
QAction *TMainForm::addCommand(const QString &name, const QString &caption, const QString &icon,
                               const QString &hint, const QKeySequence &shortcut, int tag)
{
    auto *a = new QAction(caption, this);
    a->setObjectName(name);
    // Set explicitly because Qt otherwise derives the icon text from the caption and strips the
    // dots: "Goto Line ..." would lose them.
    a->setIconText(caption);
    if (!icon.isEmpty())
        a->setIcon(shellIcon(icon));
    // Without a hint the caption serves as the tip, with its padding and double spaces collapsed:
    // " Close  All" would become "Close All". Commands with an empty caption therefore need a
    // hint.
    QString tip = hint.isEmpty() ? caption.simplified() : hint;
    if (!shortcut.isEmpty()) {
        // Qt does not fire the shortcut of a disabled action, so the keys do nothing until the
        // command is enabled.
        a->setShortcut(shortcut);
        const QString keys = shortcut.toString(QKeySequence::NativeText);
        // The keys are appended unless the hint already spells them: "Search" with Ctrl+F becomes
        // "Search (Ctrl+F)" where the native text reads that way. The test is a plain substring
        // match on the native text, which differs between platforms.
        if (!tip.contains(keys))
            tip += QStringLiteral(" (%1)").arg(keys);
    }
    a->setToolTip(tip);
    a->setStatusTip(hint);
    // The tag is kept as the action's data, where a handler shared by several commands can read
    // it; FillMainMenu copies it to its entries.
    a->setData(tag);
    // Shortcuts work while the window is active, whatever page is shown.
    addAction(a);
    // No behaviour yet: disabled until the command's handler arrives.
    a->setEnabled(false);
    m_actions.insert(name, a);
    return a;
}

// Builds the ribbon page by page in tab order. Actions are made at once, while the buttons showing
// them are queued on their page. The order matters for shared commands: CompileProjectAction is
// made under Project and looked up under Run, ShowHelpButton goes from Start to Documents,
// BackupAction from Project to Tools. Moving a lookup ahead of its addCommand would give a null
// action.
void TMainForm::CreateRibbon()
{
    using platform::ui::TRibbonBar;
    m_ribbon = new TRibbonBar(this);
    // QMainWindow shows this widget in place of a menu bar, above the tool bars and dock areas,
    // and takes ownership of it.
    setMenuWidget(m_ribbon);

    // The window's icon at the left of the tab row.
    auto *icon = new QLabel;
    icon->setObjectName(QStringLiteral("MainIcon"));
    icon->setPixmap(QPixmap::fromImage(renderPicture(QStringLiteral("ICON_IMG"), QSize(20, 20))));
    icon->setContentsMargins(4, 0, 6, 0);
    m_ribbon->setCornerWidget(icon, Qt::TopLeftCorner);

    // The commands exist from the start (their shortcuts work on every
    // page); the buttons of a page other than the first are made when it is
    // first selected.
    const auto later = [](TRibbonGroup *g, std::function<void()> work) {
        // The group has to be a direct child of its page, since the page is found through
        // parentWidget(); a group wrapped in another container would make the cast give null.
        qobject_cast<TRibbonPage *>(g->parentWidget())->whenBuilt(std::move(work));
    };
    // With MenuButtonPopup a QToolButton that has a menu is split: its face triggers the action
    // and its arrow opens the menu. InstantPopup, used for Add Project, opens the menu from the
    // whole button and does not trigger the action.
    const auto large = [later](TRibbonGroup *g, QAction *a,
                               QToolButton::ToolButtonPopupMode mode = QToolButton::MenuButtonPopup) {
        // Captured by value, as this work can run long after CreateRibbon has returned. The
        // pointers stay good because the action belongs to the window and the group to its page.
        later(g, [g, a, mode] { g->addLargeButton(a, mode); });
    };
    const auto small = [later](TRibbonGroup *g, QAction *a,
                               QToolButton::ToolButtonPopupMode mode = QToolButton::MenuButtonPopup) {
        later(g, [g, a, mode] { g->addSmallButton(a, mode); });
    };
    // An edit with the picture button of its command beside it, as one row.
    const auto editRowWithButton = [this](QWidget *edit, QAction *a) {
        auto *row = new QWidget;
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(3, 0, 0, 0);
        layout->setSpacing(2);
        // Moves the edit out of the group it was created in and into this row, since a layout
        // reparents the widgets it manages. The member pointer to the edit stays valid through the
        // move.
        layout->addWidget(edit);
        auto *button = new platform::ui::TRibbonButton(platform::ui::TRibbonButton::Kind::IconOnly, a);
        // This button is made by hand instead of by the group's addLargeButton or addSmallButton,
        // so its colours are given here. It receives a pointer to the ribbon's own colours, which
        // have to outlive it.
        button->setColors(&m_ribbon->colors());
        layout->addWidget(button);
        layout->addStretch(1);
        return row;
    };

    // ---- Start
    TRibbonPage *start = m_ribbon->addPage(QStringLiteral("    Start    "));
    {
        TRibbonGroup *g = start->addGroup(QStringLiteral("Start"));
        // The window owns the menu, because QAction::setMenu does not take ownership. The menu is
        // still empty when this function ends.
        m_mruMenu = new QMenu(this);
        m_mruMenu->setObjectName(QStringLiteral("MRUPopupMenu"));
        QAction *recent = addCommand(QStringLiteral("OpenDocumentsButton"), QStringLiteral("Recent Project   "),
                                     QStringLiteral("recent-project"), QStringLiteral("Open a project"));
        recent->setMenu(m_mruMenu);
        large(g, recent);
        large(g, addCommand(QStringLiteral("NewTaskAction"), QStringLiteral("New Task"), QStringLiteral("new-task"),
                            QStringLiteral("New Task"), QKeySequence(Qt::CTRL | Qt::Key_T)));
        QAction *welcome = addCommand(QStringLiteral("ShowWelcomePageAction"), QStringLiteral("Welcome Page"),
                                      QStringLiteral("welcome-page"), QStringLiteral("Show the welcome page"));
        welcome->setCheckable(true);
        large(g, welcome);

        TRibbonGroup *o = start->addGroup(QStringLiteral("Options"));
        // Tag 71 is also carried by EnvironmentOptionsButton on the Tools page, so a handler that
        // goes by the tag sees the two commands as the same request.
        large(o, addCommand(QStringLiteral("AllOptionsButton"), QStringLiteral("All Options"), QStringLiteral("options"),
                            QStringLiteral("IDE Options"), {}, 71));
        small(o, addCommand(QStringLiteral("ShowAboutButton"), QStringLiteral("About"), QStringLiteral("about")));
        small(o, addCommand(QStringLiteral("ShowHelpButton"), QStringLiteral("Help"), QStringLiteral("help")));
    }

    // ---- Project
    TRibbonPage *project = m_ribbon->addPage(QStringLiteral("    Project    "));
    // Set before the groups queue their work, so that work waits until the tab is first selected.
    // Start, the first page, is left without it.
    project->setMadeOnDemand();
    {
        TRibbonGroup *g = project->addGroup(QStringLiteral("Project"));
        large(g, addCommand(QStringLiteral("NewProjectButton"), QStringLiteral("New C-M3 Project"),
                            QStringLiteral("new-project"), QStringLiteral("Create a new C-M3 Project"), {}, 0));
        large(g, addCommand(QStringLiteral("NewUnitButton"), QStringLiteral("New Unit"), QStringLiteral("new-unit"),
                            QStringLiteral("Create a new Pascal Unit"), {}, 1));
        large(g, addCommand(QStringLiteral("OpenProjectButton"), QStringLiteral("Open"), QStringLiteral("open"),
                            QStringLiteral("Open a file or a project")));

        TRibbonGroup *pg = project->addGroup(QStringLiteral("Project Group"));
        small(pg, addCommand(QStringLiteral("CreateGroupButton"), QStringLiteral("Create Group"),
                             QStringLiteral("create-group"), QStringLiteral("Create a new project group"), {}, 2));
        m_addGroupMenu = new QMenu(this);
        m_addGroupMenu->setObjectName(QStringLiteral("AddGroupPopupMenu"));
        // The menu holds the command itself, not a copy, so enabling AddExistingProjectAction
        // enables the entry too. The window remains its owner: QMenu::addAction with an existing
        // action does not take it over.
        m_addGroupMenu->addAction(addCommand(QStringLiteral("AddExistingProjectAction"),
                                             QStringLiteral("Add existing Project to Group"), QStringLiteral("open")));
        m_addGroupMenu->addAction(addCommand(QStringLiteral("AddNewProjectAction"),
                                             QStringLiteral("Add new Project to Group"), QStringLiteral("new-project")));
        QAction *add = addCommand(QStringLiteral("AddProjectButton"), QStringLiteral("Add Project   "),
                                  QStringLiteral("add-project"), QStringLiteral("Add a project to the group"));
        add->setMenu(m_addGroupMenu);
        small(pg, add, QToolButton::InstantPopup);
        small(pg, addCommand(QStringLiteral("RemoveProjectAction"), QStringLiteral("Remove Project"),
                             QStringLiteral("remove-project"), QStringLiteral("Remove the project from the group")));

        TRibbonGroup *f = project->addGroup(QStringLiteral("Files"));
        large(f, addCommand(QStringLiteral("CloseAllAction"), QStringLiteral(" Close  All"), QStringLiteral("close-all"),
                            QStringLiteral("Close all documents")));
        m_saveMenu = new QMenu(this);
        m_saveMenu->setObjectName(QStringLiteral("SavePopupMenu"));
        m_saveMenu->addAction(addCommand(QStringLiteral("SaveDocumentAsAction"), QStringLiteral("Save document as..."),
                                         QStringLiteral("save-as")));
        m_saveMenu->addAction(addCommand(QStringLiteral("SaveProjectAsAction"), QStringLiteral("Save project as..."),
                                         QStringLiteral("save-project-as"),
                                         QStringLiteral("Save the project with another name")));
        QAction *save = addCommand(QStringLiteral("SaveAction"), QStringLiteral("Save"), QStringLiteral("save"),
                                   QStringLiteral("Save current unit"));
        save->setMenu(m_saveMenu);
        small(f, save);
        small(f, addCommand(QStringLiteral("SaveAllAction"), QStringLiteral("Save All"), QStringLiteral("save-all"),
                            QStringLiteral("Save the entire project")));

        TRibbonGroup *b = project->addGroup(QStringLiteral("Build and Configuration"));
        // F9 stands in the hint text alone; the shortcut itself is set on CompileAction, under
        // Run. Giving it to this action as well would make the key ambiguous while both are
        // enabled, and Qt then triggers neither.
        large(b, addCommand(QStringLiteral("CompileProjectAction"), QStringLiteral("Compile Project"),
                            QStringLiteral("compile"), QStringLiteral("Compile your project (F9)")));
        large(b, addCommand(QStringLiteral("ShowProjectConfigAction"), QStringLiteral("Startup Config"),
                            QStringLiteral("startup-config"), QStringLiteral("Change your Target Startup configuration")));
        large(b, addCommand(QStringLiteral("ShowProjectOptionsAction"), QStringLiteral("Project Options"),
                            QStringLiteral("project-options"), QStringLiteral("Change your Project Options")));

        TRibbonGroup *t = project->addGroup(QStringLiteral("Tools"));
        large(t, addCommand(QStringLiteral("CleanAction"), QStringLiteral("Clean"), QStringLiteral("clean"),
                            QStringLiteral("Clean your Project folder")));
        large(t, addCommand(QStringLiteral("BackupAction"), QStringLiteral("Backup"), QStringLiteral("backup"),
                            QStringLiteral("Backup your project")));
    }

    // ---- Run
    TRibbonPage *run = m_ribbon->addPage(QStringLiteral("    Run    "));
    run->setMadeOnDemand();
    {
        TRibbonGroup *g = run->addGroup(QStringLiteral("Build Mode"));
        // Looks up the action made for the Project page instead of making a second one, so both
        // buttons share their enabling, icon and handler.
        large(g, action(QStringLiteral("CompileProjectAction")));
        large(g, addCommand(QStringLiteral("StartSimulationAction"), QStringLiteral("Simulator"),
                            QStringLiteral("simulator"), QStringLiteral("Start a simulation")));
        large(g, addCommand(QStringLiteral("StartHardDebugAction"), QStringLiteral("Hard Debug"),
                            QStringLiteral("hard-debug"), QStringLiteral("Start hardware debug session")));

        TRibbonGroup *d = run->addGroup(QStringLiteral("Debugger Management"));
        // The captions are empty, so the hints are what names these commands to the user. The
        // actions are made now, outside the queued work, because Ctrl+F2, F7 and Shift+F7 have to
        // work before the Run page has been opened.
        const QList<QAction *> debugRow{
            addCommand(QStringLiteral("StopDebugAction"), QString(), QStringLiteral("stop"),
                       QStringLiteral("Stop the debugger"), QKeySequence(Qt::CTRL | Qt::Key_F2)),
            addCommand(QStringLiteral("StepDebugAction"), QString(), QStringLiteral("step"), QStringLiteral("Step by Step")),
            addCommand(QStringLiteral("StepIntoDebugAction"), QString(), QStringLiteral("step-into"),
                       QStringLiteral("Step Into"), QKeySequence(Qt::Key_F7)),
            addCommand(QStringLiteral("NextLineDebugAction"), QString(), QStringLiteral("step-instruction"),
                       QStringLiteral("Step Into (by machine instruction)"), QKeySequence(Qt::SHIFT | Qt::Key_F7)),
            addCommand(QStringLiteral("ContinueDebugAction"), QString(), QStringLiteral("continue"),
                       QStringLiteral("Continue")),
        };
        // Made right away rather than with the page, so the debugger's name can be set while the
        // Run page is still unbuilt. The group is its parent until the queued work moves it into
        // its row, where it keeps its text.
        m_debuggerName = new QLabel(QStringLiteral("none"), d);
        m_debuggerName->setObjectName(QStringLiteral("DebuggerNameLabel"));
        QFont bold = m_debuggerName->font();
        bold.setBold(true);
        m_debuggerName->setFont(bold);
        later(d, [d, debugRow, name = m_debuggerName] {
            d->addButtonRow(debugRow);
            auto *connected = new QWidget;
            auto *row = new QHBoxLayout(connected);
            row->setContentsMargins(4, 0, 4, 0);
            row->setSpacing(0);
            row->addWidget(new QLabel(QStringLiteral("Connected to ")));
            row->addWidget(name);
            row->addStretch(1);
            d->addSmallWidget(connected);
        });

        TRibbonGroup *fl = run->addGroup(QStringLiteral("Flash Memory Options"));
        large(fl, addCommand(QStringLiteral("FlashEraseAction"), QStringLiteral("Flash Erase"),
                             QStringLiteral("flash-erase"), QStringLiteral("Erase the flash memory")));
        large(fl, addCommand(QStringLiteral("FlashWriteAction"), QStringLiteral("Flash Write"),
                             QStringLiteral("flash-write"), QStringLiteral("Write the flash memory")));
        large(fl, addCommand(QStringLiteral("FlashReadAction"), QStringLiteral("Flash Read"),
                             QStringLiteral("flash-read"), QStringLiteral("Read the flash memory")));
        large(fl, addCommand(QStringLiteral("FlashVerifyAction"), QStringLiteral("Flash Verify"),
                             QStringLiteral("flash-verify"), QStringLiteral("Verify the flash memory")));
        // Shown when the selected hardware debugger asks for it.
        fl->hide();

        // Commands without a button.
        addCommand(QStringLiteral("CompileAction"), QStringLiteral("Compile"), QStringLiteral("compile"),
                   QStringLiteral("Compile your project"), QKeySequence(Qt::Key_F9));
        addCommand(QStringLiteral("BuildAction"), QStringLiteral("Build"), QStringLiteral("compile"),
                   QStringLiteral("Build your project"), QKeySequence(Qt::SHIFT | Qt::Key_F9));
        addCommand(QStringLiteral("StartDebuggingSessionAction"), QStringLiteral("Start debugging"),
                   QStringLiteral("hard-debug"), QStringLiteral("Start debugging"), QKeySequence(Qt::Key_F8));
    }

    // ---- Code
    TRibbonPage *code = m_ribbon->addPage(QStringLiteral("    Code    "));
    code->setMadeOnDemand();
    {
        TRibbonGroup *s = code->addGroup(QStringLiteral("Search"));
        large(s, addCommand(QStringLiteral("SearchAction"), QStringLiteral("Search"), QStringLiteral("search"),
                            QStringLiteral("Search"), QKeySequence(Qt::CTRL | Qt::Key_F)));
        large(s, addCommand(QStringLiteral("ReplaceAction"), QStringLiteral("Replace"), QStringLiteral("replace"),
                            QStringLiteral("Replace"), QKeySequence(Qt::CTRL | Qt::Key_R)));
        small(s, addCommand(QStringLiteral("FindNextAction"), QStringLiteral("Find Next"), QStringLiteral("find-next"),
                            QStringLiteral("Find Next"), QKeySequence(Qt::Key_F3)));
        small(s, addCommand(QStringLiteral("GotoLineAction"), QStringLiteral("Goto Line ..."),
                            QStringLiteral("goto-line"), QStringLiteral("Goto Line")));

        TRibbonGroup *e = code->addGroup(QStringLiteral("Edition"));
        const QList<QAction *> editRow{
            addCommand(QStringLiteral("UndoAction"), QString(), QStringLiteral("undo"), QStringLiteral("Undo")),
            addCommand(QStringLiteral("RedoAction"), QString(), QStringLiteral("redo"), QStringLiteral("Redo")),
            addCommand(QStringLiteral("CutAction"), QString(), QStringLiteral("cut"), QStringLiteral("Cut")),
            addCommand(QStringLiteral("CopyAction"), QString(), QStringLiteral("copy"), QStringLiteral("Copy")),
            addCommand(QStringLiteral("PasteAction"), QString(), QStringLiteral("paste"), QStringLiteral("Paste")),
            addCommand(QStringLiteral("DeleteAction"), QString(), QStringLiteral("delete"), QStringLiteral("Delete")),
            addCommand(QStringLiteral("SelectAllAction"), QString(), QStringLiteral("select-all"),
                       QStringLiteral("Select All")),
        };
        m_quickSearchEdit = new QLineEdit(e);
        m_quickSearchEdit->setObjectName(QStringLiteral("QuickSearchEdit"));
        m_quickSearchEdit->setFixedWidth(150);
        // The edit is not a command, so addCommand's disabling does not cover it. Enabling
        // QuickSearchAction leaves the edit disabled: the two need enabling separately.
        m_quickSearchEdit->setEnabled(false);
        QAction *quickAction = addCommand(QStringLiteral("QuickSearchAction"), QString(), QStringLiteral("quick-search"),
                                          QStringLiteral("Launch Quick Search"));
        // editRowWithButton is copied in, because the local lambda is gone by the time the page is
        // built. It holds just the window's pointer.
        later(e, [this, e, editRow, quickAction, editRowWithButton] {
            e->addButtonRow(editRow);
            auto *quickLabel = new QLabel(QStringLiteral("Quick search"));
            quickLabel->setContentsMargins(3, 0, 0, 0);
            e->addSmallWidget(quickLabel);
            e->addSmallWidget(editRowWithButton(m_quickSearchEdit, quickAction));
        });

        TRibbonGroup *t = code->addGroup(QStringLiteral("Tools"));
        large(t, addCommand(QStringLiteral("PrintPreviewAction"), QStringLiteral("Print Preview"),
                            QStringLiteral("print-preview"), QStringLiteral("Print Preview")));

        TRibbonGroup *templates = code->addGroup(QStringLiteral("Templates"));
        small(templates, addCommand(QStringLiteral("SaveUnitAsTemplateAction"), QStringLiteral("Save current Unit as Template"),
                                    QStringLiteral("save-as"), QStringLiteral("Save current Unit as Template")));
        small(templates, addCommand(QStringLiteral("SaveProjectAsTemplateAction"), QStringLiteral("Save Project as Template"),
                                    QStringLiteral("save-project-as"), QStringLiteral("Save Project as Template")));
    }

    // ---- Documents
    TRibbonPage *docs = m_ribbon->addPage(QStringLiteral("    Documents    "));
    docs->setMadeOnDemand();
    {
        TRibbonGroup *h = docs->addGroup(QStringLiteral("Help"));
        large(h, addCommand(QStringLiteral("GotoTovalekSiteAction"), QStringLiteral("Web Site"),
                            QStringLiteral("web-site"), QStringLiteral("Visit the Velmora web site")));
        large(h, action(QStringLiteral("ShowHelpButton")));

        TRibbonGroup *t = docs->addGroup(QStringLiteral("Target Docs"));
        large(t, addCommand(QStringLiteral("ShowDSAction"), QStringLiteral("Datasheet"), QStringLiteral("datasheet"),
                            QStringLiteral("Open the datasheet of the target")));
        large(t, addCommand(QStringLiteral("ShowUMAction"), QStringLiteral("User Manual"),
                            QStringLiteral("user-manual"), QStringLiteral("Open the user manual of the target")));

        TRibbonGroup *w = docs->addGroup(QStringLiteral("Web Search"));
        m_webEdit = new QLineEdit(w);
        m_webEdit->setObjectName(QStringLiteral("WebEdit"));
        m_webEdit->setFixedWidth(220);
        m_webEdit->setPlaceholderText(QStringLiteral("http://"));
        QAction *go = addCommand(QStringLiteral("WebSearchButton"), QString(), QStringLiteral("web-go"),
                                 QStringLiteral("Open this address"));
        // Needed before the page is built, as the context menu below is attached to it at once.
        // The queued work later moves it into its row.
        m_favoriteBox = new QComboBox(w);
        m_favoriteBox->setObjectName(QStringLiteral("FavoriteBox"));
        m_favoriteBox->setFixedWidth(244);
        later(w, [this, w, go, editRowWithButton] {
            w->addSmallWidget(editRowWithButton(m_webEdit, go));
            auto *favLabel = new QLabel(QStringLiteral("My favorites :"));
            favLabel->setObjectName(QStringLiteral("FavoriteLabel"));
            favLabel->setContentsMargins(3, 0, 0, 0);
            w->addSmallWidget(favLabel);
            auto *favRow = new QWidget;
            auto *frow = new QHBoxLayout(favRow);
            frow->setContentsMargins(3, 0, 0, 0);
            frow->addWidget(m_favoriteBox);
            frow->addStretch(1);
            w->addSmallWidget(favRow);
        });
        addCommand(QStringLiteral("AddToFavoriteItem"), QStringLiteral("Add to my favorites"), QStringLiteral("favorites"));
        // Qt builds the box's context menu from the actions added to it, so the next addAction is
        // what puts AddToFavoriteItem there. The command has to be made first, or the lookup gives
        // null.
        m_favoriteBox->setContextMenuPolicy(Qt::ActionsContextMenu);
        m_favoriteBox->addAction(action(QStringLiteral("AddToFavoriteItem")));
    }

    // ---- View
    TRibbonPage *view = m_ribbon->addPage(QStringLiteral("    View    "));
    view->setMadeOnDemand();
    {
        TRibbonGroup *tools = view->addGroup(QStringLiteral("Dockable Tool Window"));
        TRibbonGroup *debug = view->addGroup(QStringLiteral("Dockable Debug Window"));
        // One row per View button. The tag links it to its window in DockForms; the captions
        // cannot, as "Compiler Message" here is "Messages" there.
        struct ViewButton {
            const char *caption;
            int tag;
            TRibbonGroup *group;
        };
        const ViewButton buttons[] = {
            {"Project Manager", 700, tools}, {"Code Explorer", 710, tools}, {"Library Explorer", 720, tools},
            {"Macro Editor", 730, tools},    {"Quick Config.", 740, tools}, {"Compiler Message", 750, tools},
            {"Bookmarks", 760, tools},       {"Registers Viewer", 770, tools},
            {"Debug Window", 780, debug},    {"Core Registers", 790, debug}, {"Breakpoints List", 800, debug},
            {"Events Log", 810, debug},
        };
        // Sized first, because the loop fills the slots out of order: Project Manager, with tag
        // 700, comes first in the list and goes to slot 4, while Macro Editor, with tag 730, goes
        // to slot 0. The slot is the window's index in DockForms, not the button's place on the
        // page.
        m_viewButtons.resize(DockFormCount);
        for (const ViewButton &b : buttons) {
            // A tag missing from DockForms would give -1 here, which the size_t conversion turns
            // into an index far beyond the array. A new row in buttons therefore needs a DockForms
            // entry with the same viewTag, and DockFormCount has to cover it.
            const int index = dockFormIndexOfTag(b.tag);
            const TDockFormInfo &info = DockForms[size_t(index)];
            QAction *a = addCommand(QStringLiteral("ShowDockedForm%1Button").arg(b.tag),
                                    QString::fromLatin1(b.caption), QString::fromLatin1(info.icon),
                                    QStringLiteral("Show or hide the %1 window").arg(QString::fromLatin1(info.caption)),
                                    {}, b.tag);
            a->setCheckable(true);
            // addCommand leaves commands disabled; these get their handler right here, so they can
            // be used at once.
            a->setEnabled(true);
            // The button is already toggled when its handler runs.
            connect(a, &QAction::triggered, this, [this, a] { ShowDockedFormsButtonClick(a); });
            m_viewButtons[index] = a;
            // A press on it leaves a slid-out window out: the click decides.
            later(b.group, [group = b.group, a] {
                // Calls addLargeButton directly instead of through large, because the auto-hide
                // manager needs the button it returns, and that exists only once the page is
                // built.
                platform::ui::TAutoHideManager::setTogglesWindows(group->addLargeButton(a));
            });
        }
    }

    // ---- Addins: never shown.
    TRibbonPage *addins = m_ribbon->addPage(QStringLiteral("    Addins    "));
    // The index is looked up instead of written as a number, so adding or moving pages ahead of
    // this one does not hide the wrong tab. Only the tab is hidden; the page object remains.
    m_ribbon->setTabVisible(m_ribbon->indexOf(addins), false);

    // ---- Tools
    TRibbonPage *toolsPage = m_ribbon->addPage(QStringLiteral("    Tools    "));
    toolsPage->setMadeOnDemand();
    {
        TRibbonGroup *o = toolsPage->addGroup(QStringLiteral("IDE Options"));
        large(o, addCommand(QStringLiteral("EnvironmentOptionsButton"), QStringLiteral("Environment Options"),
                            QStringLiteral("environment-options"), QStringLiteral("Environment Options"), {}, 71));
        small(o, addCommand(QStringLiteral("EditorSettingsButton"), QStringLiteral("Editor Settings"),
                            QStringLiteral("editor-settings"), QStringLiteral("Editor Settings"), {}, 72));
        small(o, addCommand(QStringLiteral("CodeAssistantButton"), QStringLiteral("Code Assitant"),
                            QStringLiteral("code-assistant"), QStringLiteral("Code Assitant"), {}, 73));
        small(o, addCommand(QStringLiteral("CompilerOptionsButton"), QStringLiteral("Compiler Options"),
                            QStringLiteral("compiler-options"), QStringLiteral("Compiler Options"), {}, 74));
        small(o, addCommand(QStringLiteral("DebugOptionsButton"), QStringLiteral("Debug Options"),
                            QStringLiteral("debug-options"), QStringLiteral("Debug Options"), {}, 75));
        small(o, addCommand(QStringLiteral("ToolsOptionsButton"), QStringLiteral("Tools"),
                            QStringLiteral("tools-options"), QStringLiteral("Tools"), {}, 76));
        small(o, addCommand(QStringLiteral("PrintSetupButton"), QStringLiteral("Print Options"),
                            QStringLiteral("print-options"), QStringLiteral("Print Options")));

        TRibbonGroup *t = toolsPage->addGroup(QStringLiteral("Tools"));
        large(t, addCommand(QStringLiteral("ShowUARTTerminalButton"), QStringLiteral("UART Terminal"),
                            QStringLiteral("uart-terminal"), QStringLiteral("UART Terminal")));
        large(t, addCommand(QStringLiteral("ShowTCPIPTerminalButton"), QStringLiteral("TCP / IP Terminal"),
                            QStringLiteral("tcpip-terminal"), QStringLiteral("TCP / IP Terminal")));
        small(t, addCommand(QStringLiteral("ShowASCIIChartButton"), QStringLiteral("ASCII Chart"),
                            QStringLiteral("ascii-chart"), QStringLiteral("ASCII Chart")));
        small(t, addCommand(QStringLiteral("ConvertButton"), QStringLiteral("Converter"), QStringLiteral("converter"),
                            QStringLiteral("Converter")));
        small(t, action(QStringLiteral("BackupAction")));
        small(t, addCommand(QStringLiteral("ShowCodeSnippetButton"), QStringLiteral("Code Snippets"),
                            QStringLiteral("code-snippets"), QStringLiteral("Code Snippets")));

        // Filled from Tools.xml; hidden while it holds no tool.
        TRibbonGroup *ext = toolsPage->addGroup(QStringLiteral("External Tools"));
        ext->hide();
    }

    // ---- The editor gutter's menu over a breakpoint (the editor sets the
    // first item's caption and both items' breakpoint).
    m_breakpointMenu = new QMenu(this);
    m_breakpointMenu->setObjectName(QStringLiteral("BreakpointPopupMenu"));
    // These two items belong to the menu and bypass addCommand: action() does not find them, and
    // they start enabled. Their object names are how other code can find them.
    m_breakpointMenu->addAction(QStringLiteral("Disable breakpoint"))->setObjectName(QStringLiteral("BPActivationItem"));
    m_breakpointMenu->addAction(QStringLiteral("Breakpoint properties..."))
        ->setObjectName(QStringLiteral("BPPropertiesItem"));
}

// The main menu, opened from the window icon: items of their own that run
// the ribbon's actions and follow their enabling.
void TMainForm::FillMainMenu(QMenu *menu)
{
    // Call this after CreateRibbon: item looks its commands up by name and uses the result at
    // once, so a name that was not registered would be a null pointer.
    m_mainMenu = menu;
    const auto separator = [menu](const QString &hint) {
        QAction *line = menu->addSeparator();
        line->setToolTip(hint);
        line->setStatusTip(hint);
    };
    const auto item = [this, menu](const char *actionName, const QString &objectName, const QString &caption,
                                   const QString &hint) {
        QAction *target = action(QLatin1String(actionName));
        // The entry has its own caption, such as "New Project" for the ribbon's "New C-M3
        // Project". The icon is copied once, and a later change of the ribbon's icon is not passed
        // on.
        QAction *entry = menu->addAction(target->icon(), caption);
        entry->setObjectName(objectName);
        entry->setData(target->data());
        entry->setToolTip(hint);
        entry->setStatusTip(hint);
        // Sets the starting state, as the changed signal reports later changes only; the
        // connection below takes over from here.
        entry->setEnabled(target->isEnabled());
        // The entry is the context object, so the connection ends when the entry is destroyed with
        // its menu. The signal is also sent for a new icon or text; setEnabled with the same value
        // then has no effect.
        connect(target, &QAction::changed, entry, [entry, target] { entry->setEnabled(target->isEnabled()); });
        connect(entry, &QAction::triggered, target, [target] {
            // The ribbon action's own state decides at the moment of the click, so an entry
            // enabled on its own cannot run a disabled command.
            if (target->isEnabled())
                target->trigger();
        });
    };
    separator(QStringLiteral("Main Tasks"));
    item("NewProjectButton", QStringLiteral("NewProjectItem"), QStringLiteral("New Project"),
         QStringLiteral("Create a new project for\r\na CORTEX-M3"));
    item("NewUnitButton", QStringLiteral("NewUnitButtonItem"), QStringLiteral("New Unit"),
         QStringLiteral("Create a new Pascal Unit"));
    separator(QStringLiteral("Save"));
    item("SaveAction", QStringLiteral("SaveActionItem"), QStringLiteral("Save"), QStringLiteral("Save current unit"));
    item("SaveAllAction", QStringLiteral("SaveAllActionItem"), QStringLiteral("Save All"),
         QStringLiteral("Save the entire project"));
    item("SaveProjectAsAction", QStringLiteral("SaveProjectAsActionItem"), QStringLiteral("Save project as..."),
         QStringLiteral("Save the project with another name"));
    separator(QString());
    item("CloseAllAction", QStringLiteral("CloseAllActionItem"), QStringLiteral("Close All"),
         QStringLiteral("Close all documents"));
    separator(QString());
    QAction *exitItem = menu->addAction(QStringLiteral("Exit"));
    exitItem->setObjectName(QStringLiteral("ExitItem"));
    exitItem->setToolTip(QStringLiteral("Close Velmora..."));
    exitItem->setStatusTip(QStringLiteral("Close Velmora..."));
    // close() sends the window a close event first, so a closeEvent handler can still refuse and
    // keep the program open.
    connect(exitItem, &QAction::triggered, this, &QWidget::close);
}

platform::ui::TRibbonPage *TMainForm::ribbonPage(const QString &name) const
{
    return m_ribbon->page(name);
}

// An unknown page gives nullptr. A group exists as soon as CreateRibbon has run, but on a page
// made on demand its buttons may not exist before the tab is first selected.
platform::ui::TRibbonGroup *TMainForm::ribbonGroup(const QString &page, const QString &group) const
{
    TRibbonPage *p = ribbonPage(page);
    return p ? p->group(group) : nullptr;
}

// An unknown name gives nullptr, the default of value(), and adds nothing to the map. Names have
// to match exactly, including case.
QAction *TMainForm::action(const QString &name) const
{
    return m_actions.value(name);
}

} // namespace velmora::shell
