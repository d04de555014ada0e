/*
 * Builds the main window and runs what happens in it: the dock windows and their layout, the
 * editor tabs, and the opening and closing of projects and groups. The order of construction
 * matters, since commands need the ribbon's actions, the debug commands need loaded settings and a
 * layout needs existing docks. Opening and closing share the m_projectOperation flag, and a
 * request that arrives while it is set is refused. Files reach the window from the command line, a
 * second program start, the recent list or the open commands, and their extension decides how they
 * are opened.
 */
#include "shell/MainUnit.h"
#include "shell/MainCommands.h"

#include "core/Log.h"
#include "core/ProjectDefinitionUnit.h"
#include "core/TovalekIDEThemes.h"
#include "core/ui/ThemeStyle.h"
#include "core/Prompter.h"
#include "toolchain/debug/IDEDebuggerUnit.h"
#include "platform/InstallPaths.h"
#include "shell/DockForms.h"
#include "shell/DocumentManagerUnit.h"
#include "shell/ShellResources.h"
#include "shell/Velmorix.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

namespace velmora::shell {

namespace {

// A QPointer turns null when the window is destroyed, so MainForm() then returns null instead of a
// dangling pointer.
QPointer<TMainForm> g_mainForm;

// The text after the last dot of the file name, with the dot ("" without).
QString fileExtension(const QString &fileName)
{
    // The folder is cut off first, so a dot in it does not count: "work.d/Main" gives "",
    // "work.d/Main.tps" gives ".tps". Case is kept, so ".TPS" matches none of the comparisons
    // below.
    const QString name = QFileInfo(fileName).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

// The empty work area shows the product's picture faintly.
class TWorkArea : public QWidget
{
public:
    explicit TWorkArea(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("WorkArea"));
        m_mark = renderPicture(QStringLiteral("ICON_IMG"), QSize(160, 160));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0, QColor(0xF3, 0xF5, 0xF4));
        g.setColorAt(1, QColor(0xE2, 0xE7, 0xE4));
        p.fillRect(rect(), g);
        if (!m_mark.isNull()) {
            // Set after the gradient is painted, so only the picture is faint. It is centred: in
            // an area 1000 wide, a picture 160 wide starts at x = 420.
            p.setOpacity(0.10);
            p.drawImage(QPoint((width() - m_mark.width()) / 2, (height() - m_mark.height()) / 2), m_mark);
        }
    }

private:
    QImage m_mark;
};

} // namespace

TMainForm *MainForm()
{
    return g_mainForm.data();
}

void setMainForm(TMainForm *form)
{
    g_mainForm = form;
}

QString TMainForm::DockInfosFileName()
{
    return platform::programPath(QStringLiteral("DockInfos.ini"));
}

TMainForm::TMainForm(const QString &commandLineFile, QWidget *parent)
    : QMainWindow(parent), m_commandLineFile(commandLineFile)
{
    setObjectName(QStringLiteral("MainForm"));
    // Registered before anything else is built, so code called from this constructor can already
    // reach the window through MainForm().
    setMainForm(this);
    // Must exist before the Install functions run, because they add their rules to it.
    m_updater = new platform::ui::TActionUpdater(this);
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks | QMainWindow::AllowNestedDocks);
    // The side panels take the bottom corners, so the bottom panel lies between them.
    setCorner(Qt::BottomLeftCorner, Qt::LeftDockWidgetArea);
    setCorner(Qt::BottomRightCorner, Qt::RightDockWidgetArea);

    // 1. The window never grows below the work area of its screen.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect work = screen->availableGeometry();
        // QRect::bottom() is the last row inside the rectangle: a work area from 0 with height
        // 1040 gives 1039, hence the + 1.
        setMaximumHeight(work.bottom() + 1);
        resize(std::min(1280, work.width()), std::min(860, work.height()));
    }

    // Work area: the editor tab bar over the documents' pages.
    m_workArea = new TWorkArea(this);
    auto *workLayout = new QVBoxLayout(m_workArea);
    workLayout->setContentsMargins(0, 0, 0, 0);
    workLayout->setSpacing(0);
    m_editorBar = new TEditorBar(m_workArea);
    // Hidden while there are no tabs; EditorBarChange() shows it when the first one arrives.
    m_editorBar->hide();
    connect(m_editorBar, &QTabBar::currentChanged, this, &TMainForm::EditorBarTabSelected);
    connect(m_editorBar, &QTabBar::tabCloseRequested, this, &TMainForm::EditorBarTabClosed);
    connect(m_editorBar, &TEditorBar::changed, this, &TMainForm::EditorBarChange);
    workLayout->addWidget(m_editorBar);
    m_documentPages = new QStackedWidget(m_workArea);
    m_documentPages->setObjectName(QStringLiteral("DocumentPages"));
    workLayout->addWidget(m_documentPages, 1);
    setCentralWidget(m_workArea);
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    statusBar()->setSizeGripEnabled(true);

    // The Install functions look their actions up by name and silently skip missing ones, so the
    // ribbon has to be built first.
    CreateRibbon();
    InstallOpenCommands(this);
    InstallBuildCommands(this);

    // 2. The colour theme (the dock windows' title bars are our own).
    setStyleSheet(QStringLiteral(
        "QDockWidget::title { text-align: left; padding: 3px 6px; border-bottom: 1px solid #B6BEB8;"
        " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #FAFCFA, stop:1 #DCE5DD); }"
        "QMainWindow::separator { background: #D5DDD6; width: 4px; height: 4px; }"
        "QStatusBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #EEF2EF, stop:1 #DCE3DD);"
        " border-top: 1px solid #B6BEB8; }"));
    core::ApplyTheme(this);
    applyRibbonTheme();

    // 3. Caption.
    setWindowTitle(ApplicationTitle);

    // 4. Captions of the new-project commands.
    if (QAction *a = action(QStringLiteral("NewProjectButton"))) {
        a->setText(QStringLiteral("New C-M3 Project"));
        a->setToolTip(QStringLiteral("Create a new C-M3 Project"));
    }

    // 5. The window's pictures.
    setWindowIcon(QIcon(QPixmap::fromImage(renderPicture(QStringLiteral("ICON_IMG"), QSize(64, 64)))));

    // 8. The go-to-line history lives as long as the window.
    m_gotoLineHistory.clear();

    // 9. Settings files and code assist.
    LoadSettings();
    InstallDebugCommands(this);

    // 11. Tool windows and their layout.
    InitDockLayout();

    // 12. The Start page comes first.
    m_ribbon->setCurrentIndex(0);

    // 15. No project yet.
    if (core::TIDEProjectGroup *group = core::ProjectGroup())
        group->Reset();

    // 16./17. The command-line file once the event loop runs, else the last
    // project when so set.
    if (!m_commandLineFile.isEmpty())
        QMetaObject::invokeMethod(this, &TMainForm::OpenProject, Qt::QueuedConnection);
    else
        openLastProject();

    // From here on, errors that reach the event loop clean up Libs/.
    QPointer<TMainForm> self(this);
    // The handler is kept outside this window. The QPointer makes it do nothing once the window is
    // gone, and the destructor removes it as well.
    TVelmorixApplication::setExceptionHandler([self] {
        if (self)
            self->CriticalEventsException();
    });
}

TMainForm::~TMainForm()
{
    // Removed first, so that no later error calls into a window that is being taken apart.
    TVelmorixApplication::setExceptionHandler(nullptr);
    // 1. No instance to hand over to any more.
    if (!handOverFilePath().isEmpty()) {
        // An exception that leaves a destructor ends the program, so a failed write is only
        // logged, here and for the recent projects below.
        try {
            clearHandOverFile(handOverFilePath());
        } catch (const std::exception &e) {
            core::logWarning(QStringLiteral("Cannot rewrite the hand-over file: %1").arg(QString::fromUtf8(e.what())));
        }
    }
    // 3. The recent projects.
    if (core::TSettings *settings = core::IDESettings()) {
        try {
            settings->SaveRecentProjects(settings->RecentProjects);
        } catch (const std::exception &e) {
            core::logWarning(QString::fromUtf8(e.what()));
        }
    }
    // Clears the global pointer only if it still means this window; another one may have been
    // registered since.
    if (MainForm() == this)
        setMainForm(nullptr);
}

void TMainForm::applyRibbonTheme()
{
    const core::TTovalekTheme *theme = core::IDETheme();
    if (!theme)
        return;
    // The ribbon takes the theme's ribbon colours; the rest keeps its own.
    const core::TRibbonButtonStyle &b = theme->RibbonButtonStyle;
    // Starts from the ribbon's present colours. set() replaces one only when the theme's colour is
    // valid, so a colour the theme leaves out keeps its old value.
    platform::ui::TRibbonColors c = m_ribbon->colors();
    const auto set = [](QColor &target, core::TColor color) {
        const QColor q = core::ThemeColor(color);
        if (q.isValid())
            target = q;
    };
    set(c.hotTopStart, b.HotTopStartColor);
    set(c.hotTopEnd, b.HotTopEndColor);
    set(c.hotBottomStart, b.HotBottomStartColor);
    set(c.hotBottomEnd, b.HotBottomEndColor);
    set(c.pressedTopStart, b.ClickedTopStartColor);
    set(c.pressedTopEnd, b.ClickedTopEndColor);
    set(c.pressedBottomStart, b.ClickedBottomStartColor);
    set(c.pressedBottomEnd, b.ClickedBottomEndColor);
    set(c.hotTabGlow, theme->RibbonTabStyle.DefaultHotTabGlowEffectColor);
    set(c.hotBorder, theme->TabSheetBandStyle.BandButtonBorderColor);
    // Derived from the hot border, so it must follow the set() above. darker(130) divides the
    // brightness by 1.3: a value of 200 becomes about 153.
    c.pressedBorder = c.hotBorder.darker(130);
    m_ribbon->setColors(c);
}

const QStringList &TMainForm::RecentProjects() const
{
    // The function returns a reference, so the empty list must outlive the call when there are no
    // settings.
    static const QStringList none;
    const core::TSettings *settings = core::IDESettings();
    return settings ? settings->RecentProjects.items() : none;
}

void TMainForm::AddToMRU(const QString &fileName)
{
    core::TSettings *settings = core::IDESettings();
    if (!settings)
        return;
    settings->RecentProjects.add(fileName);
    // Written at once rather than only at the end of the program, so the entry survives if the
    // program ends abnormally.
    settings->SaveRecentProjects(settings->RecentProjects);
}

void TMainForm::LoadSettings()
{
    core::TSettings *settings = core::IDESettings();
    if (settings) {
        settings->RecentProjects.clear();
        settings->LoadSettings();
        settings->LoadRecentProjects(settings->RecentProjects);
        settings->LoadCompilerSettings();
        settings->LoadDebuggerSettings();
        settings->LoadPrintSettings(m_printSettings);
        // The box is emptied before it is filled, so loading the settings again does not double
        // the favourites.
        m_favoriteBox->clear();
        m_favoriteBox->addItems(settings->Favorites);
        if (m_favoriteBox->count() > 0)
            m_favoriteBox->setCurrentIndex(0);
    }
    LoadCodeAssist();
}

void TMainForm::LoadCodeAssist()
{
    m_codeAssist = core::LoadCodeAssist(platform::programPath(QString::fromLatin1(core::kCodeAssistFile)));
}

// Called from the constructor just after the group was reset, so nothing needs closing first. A
// file that no longer exists is passed over without a message.
void TMainForm::openLastProject()
{
    const core::TSettings *settings = core::IDESettings();
    if (!settings || !settings->OpenLastProject || settings->RecentProjects.isEmpty())
        return;
    const QString fileName = settings->RecentProjects.items().first();
    if (!QFileInfo::exists(fileName))
        return;
    const QString ext = fileExtension(fileName);
    if (ext == QLatin1String(".kvproj"))
        OpenEmbeddedProjects(false, fileName);
    else if (ext == QLatin1String(".kvprojgrp"))
        OpenEmbeddedProjectGroup(fileName);
}

// ---------------------------------------------------------------------------
// Tool windows

platform::ui::TDockClient *TMainForm::dockClient(int index) const
{
    // Indexes out of range give null, which lets ShowDockedFormsButtonClick() pass on the result
    // of a tag lookup unchecked.
    return index >= 0 && index < m_docks.size() ? m_docks[index] : nullptr;
}

platform::ui::TDockClient *TMainForm::dockClient(const QString &formName) const
{
    for (platform::ui::TDockClient *d : m_docks)
        if (d->formName() == formName)
            return d;
    return nullptr;
}

QAction *TMainForm::viewButton(int index) const
{
    return index >= 0 && index < m_viewButtons.size() ? m_viewButtons[index] : nullptr;
}

void TMainForm::CreateDockForms()
{
    for (const TDockFormInfo &info : DockForms) {
        const QString name = QString::fromLatin1(info.formName);
        const QString caption = QString::fromLatin1(info.caption);
        auto *dock = new platform::ui::TDockClient(name, caption, this);
        dock->setWindowIcon(shellIcon(QString::fromLatin1(info.icon)));
        dock->toggleViewAction()->setIcon(dock->windowIcon());
        QWidget *content = nullptr;
        if (platform::ui::DockFormFactory factory = platform::ui::dockFormFactory(name)) {
            // A factory that throws costs only its own window's content: the error is logged,
            // content stays null and an empty page takes its place.
            try {
                content = factory(dock);
            } catch (const std::exception &e) {
                core::logWarning(QStringLiteral("%1: %2").arg(name, QString::fromUtf8(e.what())));
            }
        }
        if (!content)
            content = platform::ui::createEmptyDockPage(caption, dock);
        dock->setContent(content);
        connect(dock, &platform::ui::TDockClient::shownChanged, this, &TMainForm::UpdateDockedFormsButtons);
        // Other methods reach this list through info.index, so each entry's index in DockForms
        // must equal its position in the table.
        m_docks.append(dock);
        // Docked somewhere until a layout places it.
        addDockWidget(info.panel, dock);
        // Starts hidden; the saved layout or DockFormsToDefaultPanels() decides what is shown.
        dock->hide();
    }
}

void TMainForm::InitDockLayout()
{
    CreateDockForms();
    const QString fileName = DockInfosFileName();
    // Stays false both for a missing file and for an unreadable one, and both lead to the default
    // layout. Only the unreadable one is logged, since a missing file is normal on a first start.
    bool restored = false;
    if (QFileInfo::exists(fileName)) {
        restored = platform::ui::loadDockLayout(*this, fileName);
        if (!restored)
            core::logWarning(QStringLiteral("%1 is damaged; the default layout is used").arg(fileName));
    }
    if (!restored)
        DockFormsToDefaultPanels();
    UpdateDockedFormsButtons();
}

void TMainForm::DockFormsToDefaultPanels()
{
    // Every window joins its default panel, in the order of the table; the
    // windows of one stack share it as tabs. The stacks are placed first: a
    // window split off a tabbed one would join its tabs instead.
    QHash<int, platform::ui::TDockClient *> heads;
    for (const TDockFormInfo &info : DockForms) {
        // One number for panel and stack. Qt's left area is 1 and its right area 2, so left gives
        // 2 and 3, right gives 4 and 5. This holds for stacks 0 and 1 only: a stack 2 on the left
        // would also give 4 and collide with the right panel.
        const int key = int(info.panel) * 2 + info.stack;
        if (heads.contains(key))
            continue;
        platform::ui::TDockClient *dock = m_docks[info.index];
        dock->setFloating(false);
        // Stack 1 is split off stack 0 of the same panel, so stack 0 must come earlier in the
        // table. Otherwise the window is simply added to the panel.
        platform::ui::TDockClient *above = info.stack > 0 ? heads.value(int(info.panel) * 2) : nullptr;
        if (above)
            splitDockWidget(above, dock, info.panel == Qt::BottomDockWidgetArea ? Qt::Horizontal : Qt::Vertical);
        else
            addDockWidget(info.panel, dock);
        dock->show();
        heads.insert(key, dock);
    }
    // The second pass adds the remaining windows as tabs. The first pass left a head for every
    // panel and stack in the table, so the lookup always finds one.
    for (const TDockFormInfo &info : DockForms) {
        platform::ui::TDockClient *dock = m_docks[info.index];
        platform::ui::TDockClient *head = heads.value(int(info.panel) * 2 + info.stack);
        if (head == dock)
            continue;
        dock->setFloating(false);
        tabifyDockWidget(head, dock);
        dock->show();
    }
    // Raised only after all tabs exist, so that no window added later covers the front one.
    for (const TDockFormInfo &info : DockForms)
        if (info.front)
            m_docks[info.index]->raise();
    // Before the window is visible the sizes are only noted as due, and showEvent() applies them.
    // With a restored layout the flag is not set here, and the saved sizes stay.
    m_applyDefaultSizes = true;
    if (isVisible())
        applyDefaultPanelSizes();
}

void TMainForm::applyDefaultPanelSizes()
{
    m_applyDefaultSizes = false;
    // One window stands for its whole panel, the first of stack 0. The table needs such a window
    // on the right, left and bottom, or resizeDocks() is handed a null.
    QHash<int, platform::ui::TDockClient *> first;
    for (const TDockFormInfo &info : DockForms)
        if (info.stack == 0 && !first.contains(int(info.panel)))
            first.insert(int(info.panel), m_docks[info.index]);
    resizeDocks({first.value(Qt::RightDockWidgetArea), first.value(Qt::LeftDockWidgetArea)},
                {DefaultRightPanelWidth, DefaultLeftPanelWidth}, Qt::Horizontal);
    resizeDocks({first.value(Qt::BottomDockWidgetArea)}, {DefaultBottomPanelHeight}, Qt::Vertical);
}

void TMainForm::UpdateDockedFormsButtons()
{
    // Buttons and docks are matched by position. The loop stops at the shorter list and skips
    // positions without a button. It also runs on shownChanged, so a dock that is closed by other
    // means unchecks its button.
    for (int i = 0; i < m_docks.size() && i < m_viewButtons.size(); ++i)
        if (QAction *button = m_viewButtons[i])
            button->setChecked(m_docks[i]->shown());
}

void TMainForm::ShowDockedFormsButtonClick(QAction *button)
{
    const int index = dockFormIndexOfTag(button->data().toInt());
    platform::ui::TDockClient *dock = dockClient(index);
    if (!dock)
        return;
    // The button's checked state is the wanted state. show() alone could leave a tabbed window
    // behind its neighbours, so raise() brings it to the front.
    if (button->isChecked()) {
        dock->show();
        dock->raise();
    } else {
        dock->hide();
    }
    UpdateDockedFormsButtons();
}

// ---------------------------------------------------------------------------
// Showing and closing

void TMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Only the first show applies the default sizes; later ones leave the panels as the user has
    // sized them.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    if (m_applyDefaultSizes)
        applyDefaultPanelSizes();
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // 1. A debug session ends only when the user says so.
    if (toolchain::TIDEDebugger *debugger = toolchain::IDEDebugger(); debugger && debugger->Running()) {
        // No and Cancel both keep the window open, and neither the projects nor the layout file
        // are touched.
        if (core::ask(core::PromptKind::Confirmation, ApplicationTitle,
                      QStringLiteral("You are in debugging session. Do you want to stop the debugger ?"),
                      core::PromptButtons::YesNoCancel)
            != core::PromptAnswer::Yes) {
            event->ignore();
            return;
        }
        debugger->StopSession();
        // Lets events already queued by the stop be handled before the documents and projects are
        // closed.
        QCoreApplication::processEvents();
    }
    // 2. Closing is allowed when every save prompt was answered.
    const bool canClose = CloseEmbeddedProjects();
    // 3. The layout is kept either way.
    if (!platform::ui::saveDockLayout(*this, DockInfosFileName()))
        core::logWarning(QStringLiteral("Cannot write %1").arg(DockInfosFileName()));
    if (canClose)
        event->accept();
    else
        event->ignore();
}

namespace {

// Marks a project operation as running for as long as it lasts.
class TProjectOperation
{
public:
    // Sets the flag without testing it, so the caller must check m_projectOperation first. A
    // nested operation would clear the flag while the outer one still runs.
    explicit TProjectOperation(bool &running) : m_running(running) { m_running = true; }
    // Clears the flag on every way out of the operation, early returns and exceptions included.
    ~TProjectOperation() { m_running = false; }
    // A copy would clear the flag as soon as it was destroyed, while the operation goes on.
    TProjectOperation(const TProjectOperation &) = delete;
    TProjectOperation &operator=(const TProjectOperation &) = delete;

private:
    bool &m_running;
};

} // namespace

// True means the caller may open something else or quit; it is also the answer when there is no
// group. False means that another operation is running or that the documents or the group did not
// agree to close, and then the group is not reset.
bool TMainForm::CloseEmbeddedProjects()
{
    if (m_projectOperation)
        return false;
    core::TIDEProjectGroup *group = core::ProjectGroup();
    if (!group)
        return true;
    // Lasts only for this call, so a caller can open the next project right after it returns.
    const TProjectOperation operation(m_projectOperation);
    // The list is built anew from the tabs open now, so files from an earlier attempt do not pile
    // up.
    group->ClearOpenedFiles();
    // The source documents other than the program file reopen next time;
    // then every document closes with its save question.
    if (TDocumentManager *documents = DocumentManager()) {
        const core::TIDEProject *project = core::CurrentProject();
        const QString programFile = project ? project->GetProgramFile() : QString();
        // The outer loop follows the tabs, so files are recorded from left to right whatever the
        // manager's order. If document A is on tab 1 and B on tab 0, B is recorded first. The
        // program file is left out because opening the project opens it anyway.
        for (int i = 0; i < m_editorBar->count(); ++i) {
            for (int d = 0; d < documents->DocumentCount(); ++d) {
                TDocument *document = documents->GetDocument(d);
                if (document->TabIndex() == i && document->DocumentClass() == dcSourceEditor &&
                    document->FileName != programFile)
                    group->AddOpenedFile(document->FileName);
            }
        }
        if (!documents->CloseAll())
            return false;
    }
    if (!group->QuerySaveAll())
        return false;
    const core::TSettings *settings = core::IDESettings();
    // Written before Reset(), while the group still holds its projects and the files recorded
    // above.
    if (group->Opened() && settings && settings->SaveUserConfig)
        group->SaveUserFile();
    group->Reset();
    return true;
}

// With addToGroup the project joins the present group, and a file the group already contains is
// refused. Without it the group is reset first, so the caller must have asked
// CloseEmbeddedProjects() beforehand where unsaved work is possible.
void TMainForm::OpenEmbeddedProjects(bool addToGroup, const QString &fileName)
{
    core::TIDEProjectGroup *group = core::ProjectGroup();
    if (!group || m_projectOperation)
        return;
    const TProjectOperation operation(m_projectOperation);
    if (addToGroup && group->ContainsProjectFile(fileName)) {
        core::inform(ApplicationTitle, QStringLiteral("Project \"%1\" already exists in project group !")
                                           .arg(QFileInfo(fileName).completeBaseName()));
        return;
    }
    if (!addToGroup)
        group->Reset();
    // Read after the reset, and put back if loading fails, so that the failed file does not change
    // which project is current.
    core::TIDEProject *previous = core::CurrentProject();
    core::TIDEProject *project = group->AddProjectFromFile(fileName);
    if (!project) {
        core::setCurrentProject(previous);
        core::showError(ApplicationTitle,
                        QStringLiteral("An error occurred during project loading. Project \"%1\" could not be loaded.")
                            .arg(QFileInfo(fileName).fileName()));
        return;
    }
    core::setCurrentProject(project);
    if (!addToGroup)
        group->LoadUserFile();
    if (TDocumentManager *documents = DocumentManager(); documents && QFileInfo::exists(project->GetProgramFile()))
        documents->OpenSourceFile(project->GetProgramFile());
    project->CheckFileVersion();
    // Only a project opened on its own marks the group as opened, reopens the last files and
    // enters the recent list. One added to a group does none of this.
    if (!addToGroup) {
        group->MarkOpened();
        const core::TSettings *settings = core::IDESettings();
        if (settings && settings->OpenLastFiles)
            group->ReopenFiles();
        AddToMRU(fileName);
    }
    m_ribbon->setCurrentPage(ribbonPage(QStringLiteral("Project")));
}

void TMainForm::OpenEmbeddedProjectGroup(const QString &fileName)
{
    core::TIDEProjectGroup *group = core::ProjectGroup();
    if (!group || m_projectOperation)
        return;
    const TProjectOperation operation(m_projectOperation);
    // The reset comes before the load, so a group file that fails to load leaves the group reset
    // and nothing is added to the recent list.
    group->Reset();
    if (!group->LoadFromFile(fileName))
        return;
    group->SetMultiProject(true);
    group->MarkOpened();
    group->LoadUserFile();
    if (TDocumentManager *documents = DocumentManager()) {
        // Only active members have their program file opened, and only if it exists on disk.
        for (core::TIDEProject *member : group->Projects())
            if (member->Active() && QFileInfo::exists(member->GetProgramFile()))
                documents->OpenSourceFile(member->GetProgramFile());
    }
    if (core::TIDEProject *project = core::CurrentProject())
        project->CheckFileVersion();
    const core::TSettings *settings = core::IDESettings();
    if (settings && settings->OpenLastFiles)
        group->ReopenFiles();
    AddToMRU(fileName);
    m_ribbon->setCurrentPage(ribbonPage(QStringLiteral("Project")));
}

// ---------------------------------------------------------------------------
// Messages

void TMainForm::WMInstanceOpenFile(const QString &fileName)
{
    // The second start cannot raise another program's window: do it here.
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
    // A second start without a file, or with one that does not exist, just brings the window to
    // the front.
    if (fileName.isEmpty() || !QFileInfo::exists(fileName))
        return;
    const QString ext = fileExtension(fileName);
    // Source and include files open beside the current project. A project or group replaces it,
    // and only if CloseEmbeddedProjects() agrees.
    if (ext == QLatin1String(".tps") || ext == QLatin1String(".inc")) {
        if (TDocumentManager *documents = DocumentManager()) {
            if (ext == QLatin1String(".tps"))
                documents->OpenSourceFile(fileName);
            else
                documents->OpenIncludeFile(fileName);
        }
    } else if (ext == QLatin1String(".kvproj")) {
        if (CloseEmbeddedProjects())
            OpenEmbeddedProjects(false, fileName);
    } else if (ext == QLatin1String(".kvprojgrp")) {
        if (CloseEmbeddedProjects())
            OpenEmbeddedProjectGroup(fileName);
    }
}

// Queued by the constructor to run once the event loop starts. The group was reset just before, so
// unlike WMInstanceOpenFile() this does not close projects first.
void TMainForm::OpenProject()
{
    const QString fileName = m_commandLineFile;
    const QString ext = fileExtension(fileName);
    if (ext == QLatin1String(".tps") || ext == QLatin1String(".inc")) {
        if (TDocumentManager *documents = DocumentManager()) {
            if (ext == QLatin1String(".tps"))
                documents->OpenSourceFile(fileName);
            else
                documents->OpenIncludeFile(fileName);
        }
    } else if (ext == QLatin1String(".kvproj")) {
        OpenEmbeddedProjects(false, fileName);
    } else if (ext == QLatin1String(".kvprojgrp")) {
        OpenEmbeddedProjectGroup(fileName);
    }
}

void TMainForm::WMRefreshWelcomeMRU()
{
    for (int i = 0; i < m_editorBar->count(); ++i) {
        IEditorBarDocument *document = m_editorBar->document(i);
        // Class 0 is the document that lists the recent projects; the search ends at the first one
        // found.
        if (document && document->DocumentClass() == 0) {
            document->RefreshRecentProjects();
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// Editor tab bar

void TMainForm::EditorBarTabSelected(int index)
{
    // Null is normal here: Qt selects the first tab inside addTab(), before addDocumentTab() has
    // set its document.
    IEditorBarDocument *document = m_editorBar->document(index);
    if (!document)
        return;
    document->Activate();
    if (document->DocumentClass() == 0)
        document->RefreshRecentProjects();
}

void TMainForm::EditorBarTabClosed(int index)
{
    // A tab with a document is left to the document's Close(). Only a tab without one is removed
    // here.
    if (IEditorBarDocument *document = m_editorBar->document(index))
        document->Close();
    else if (index >= 0 && index < m_editorBar->count())
        m_editorBar->removeTab(index);
    if (m_editorBar->count() == 0)
        m_editorBar->hide();
}

void TMainForm::EditorBarChange()
{
    // An empty bar is left alone; EditorBarTabClosed() hides it.
    if (m_editorBar->count() == 0)
        return;
    m_editorBar->show();
    // Adding or removing a tab can change which one is current, so the current document is
    // activated again. A tab just added may have no document yet.
    if (IEditorBarDocument *document = m_editorBar->document(m_editorBar->currentIndex()))
        document->Activate();
}

void TMainForm::CriticalEventsException()
{
    // The unit files a failed build left in Libs/ (not in its sub-folders).
    QDir libs(platform::programPath(QStringLiteral("Libs")));
    for (const QString &pattern : {QStringLiteral("*.ppu"), QStringLiteral("*.o")}) {
        // The names are relative to Libs/, which is also where libs.remove() looks. The list is
        // complete before the first file is deleted, and a missing folder gives an empty one.
        const QStringList files = libs.entryList({pattern}, QDir::Files | QDir::Hidden);
        for (const QString &f : files)
            libs.remove(f);
    }
}

} // namespace velmora::shell
