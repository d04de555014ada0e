#include "shell/main/MainUnit.h"
#include "shell/services/ProjectServiceCommands.h"
#include "shell/commands/MainCommands.h"
#include "shell/viewers/ViewerCommands.h"
#include "shell/editing/EditorCommands.h"

#include "core/base/Log.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "core/theme/TovalekIDEThemes.h"
#include "core/theme/ui/ThemeStyle.h"
#include "core/base/Prompter.h"
#include "core/project/ui/ProjectManagerUnit.h"
#include "core/project/ui/ProjectToolWindows.h"
#include "core/project/ui/ProjectWizardUnit.h"
#include "platform/AtomicFile.h"
#include "platform/CheckedRead.h"
#include "toolchain/debug/IDEDebuggerUnit.h"
#include "platform/InstallPaths.h"
#include "platform/SingleInstance.h"
#include "platform/ui/AutoHide.h"
#include "platform/ui/WindowGeometry.h"
#include "shell/main/DockForms.h"
#include "shell/documents/CodeAssist.h"
#include "shell/documents/DocumentManagerUnit.h"
#include "shell/main/ShellResources.h"
#include "shell/frame/MainFrame.h"
#include "shell/tools/ToolsCommands.h"
#include "shell/welcome/AboutUnit.h"
#include "shell/main/Velmorix.h"
#include "toolchain/startup/ARMPlatformManagement.h"
#include "toolchain/messages/CompilerMsgUnit.h"
#include "core/base/AtomicSave.h"
#include "toolchain/build/CompilerWindowUnit.h"
#include "toolchain/devices/DeviceDefinitionUtils.h"
#include "shell/plugins/PluginCommands.h"
#include "shell/plugins/PluginManager.h"

#include <QAction>
#include <QDialog>
#include <QTimer>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <optional>

namespace velmora::shell {

namespace {

// A layout file that does not read is set aside and told; the window takes
// the default layout.
void tellDamagedLayout(const QString &fileName)
{
    QString text = QStringLiteral("%1 is damaged; the default layout is used.").arg(QDir::toNativeSeparators(fileName));
    try {
        text += QStringLiteral(" The damaged file is kept as \"%1\".")
                    .arg(QDir::toNativeSeparators(core::KeepDamagedFile(fileName)));
    } catch (const core::EFileError &e) {
        text += u' ' + e.message() + u'.';
    }
    core::logWarning(text);
    toolchain::AddMessageLater(text, toolchain::MsgFailure);
}

QPointer<TMainForm> g_mainForm;

// The text after the last dot of the file name, with the dot ("" without).
QString fileExtension(const QString &fileName)
{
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
            p.setOpacity(0.10);
            p.drawImage(QPoint((width() - m_mark.width()) / 2, (height() - m_mark.height()) / 2), m_mark);
        }
    }

private:
    QImage m_mark;
};

// The status bar: a light gradient under a line that parts it from the work
// area, its items and message drawn over it as usual.
class TMainStatusBar : public QStatusBar
{
public:
    // As the window's own status bar: its items never widen the window.
    explicit TMainStatusBar(QWidget *parent) : QStatusBar(parent)
    {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        {
            QPainter p(this);
            QLinearGradient g(0, 0, 0, 1);
            g.setCoordinateMode(QGradient::ObjectBoundingMode);
            g.setColorAt(0, QColor(0xEE, 0xF2, 0xEF));
            g.setColorAt(1, QColor(0xDC, 0xE3, 0xDD));
            p.fillRect(rect(), g);
            p.fillRect(QRect(0, 0, width(), 1), QColor(0xB6, 0xBE, 0xB8));
        }
        QStatusBar::paintEvent(event);
    }
};

} // namespace

TMainForm *MainForm()
{
    return g_mainForm.data();
}

void setMainForm(TMainForm *form)
{
    g_mainForm = form;
    setDocumentHost(form);
}

QString TMainForm::DockInfosFileName()
{
    return platform::programPath(QStringLiteral("DockInfos.ini"));
}

TMainForm::TMainForm(const QString &commandLineFile, QWidget *parent)
    : QMainWindow(parent), m_commandLineFile(commandLineFile)
{
    setObjectName(QStringLiteral("MainForm"));
    setMainForm(this);
    m_updater = new platform::ui::TActionUpdater(this);
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks | QMainWindow::AllowNestedDocks);
    setCorner(Qt::BottomLeftCorner, Qt::LeftDockWidgetArea);
    setCorner(Qt::BottomRightCorner, Qt::RightDockWidgetArea);

    // 1. The window, its frame included, stays inside the work area of its
    // screen (the frame is known once the window is shown: see showEvent).
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect work = screen->availableGeometry();
        setMaximumHeight(work.height());
        setGeometry(platform::ui::initialWindowGeometry(QSize(1280, 860), QMargins(), work));
    }

    // Work area: the editor tab bar over the documents' pages.
    m_workArea = new TWorkArea(this);
    auto *workLayout = new QVBoxLayout(m_workArea);
    workLayout->setContentsMargins(0, 0, 0, 0);
    workLayout->setSpacing(0);
    m_editorBar = new TEditorBar(m_workArea);
    m_editorBar->hide();
    connect(m_editorBar, &QTabBar::currentChanged, this, &TMainForm::EditorBarTabSelected);
    connect(m_editorBar, &QTabBar::tabCloseRequested, this, &TMainForm::EditorBarTabClosed);
    connect(m_editorBar, &TEditorBar::changed, this, &TMainForm::EditorBarChange);
    workLayout->addWidget(m_editorBar);
    m_documentPages = new QStackedWidget(m_workArea);
    m_documentPages->setObjectName(QStringLiteral("DocumentPages"));
    workLayout->addWidget(m_documentPages, 1);
    setCentralWidget(m_workArea);
    setStatusBar(new TMainStatusBar(this));
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    statusBar()->setSizeGripEnabled(true);

    CreateRibbon();
    InstallMainFrame(this, m_ribbon); // no system frame; the ribbon is the title bar (shell/frame/MainFrame.h)
    FillMainMenu(mainFrame(this)->MainPopupMenu());
    InstallOpenCommands(this);
    InstallBuildCommands(this);
    InstallEditorCommands(this);
    InstallToolsCommands(this);
    InstallAboutCommand(this);
    InstallViewersAndPrinting(this);

    // 2. The colour theme (the dock windows' title bars are our own, the
    // status bar draws itself, the theme's style draws the separators).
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

    // 9. Settings files and code assist. A damaged settings file, now or
    // later, is told in the Messages list.
    core::SetSettingsFileFaultHandler(
        [](const QString &text) { toolchain::AddMessageLater(text, toolchain::MsgFailure); });
    LoadSettings();
    InstallDebugCommands(this);

    // 10. The plug-ins; what fails to load is reported and does not stop us.
    if (TPluginManager *plugins = PluginManager()) {
        plugins->LoadPlugins();
        InstallPluginCommands(this, plugins);
    }

    // 11. Tool windows and their layout.
    InitDockLayout();
    installProjectCommands();
    installProjectServiceCommands(this);
    InstallFileCommands(this);
    InstallFlashCommands(this);
    InstallBreakpointMenu(this);
    // Last: the enabling rules of the project, file, build, debug and flash
    // commands.
    InstallCommandRules(this);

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

    // From here on, errors that reach the event loop remove the unit folders
    // of the builds.
    QPointer<TMainForm> self(this);
    TVelmorixApplication::setExceptionHandler([self] {
        if (self)
            self->CriticalEventsException();
    });
}

TMainForm::~TMainForm()
{
    TVelmorixApplication::setExceptionHandler(nullptr);
    core::setProjectManagerMaker({});
    if (TPluginManager *plugins = PluginManager())
        plugins->UnloadPlugins();
    // 1. and 3., when the close did not write them.
    for (const QString &error : writeEndState())
        core::logWarning(error);
    if (core::TIDEProjectGroup *group = core::ProjectGroup())
        group->OnSelectionChange = nullptr;
    if (MainForm() == this) {
        setMainForm(nullptr);
        setCodeAssistLists({});
    }
}

QStringList TMainForm::writeEndState()
{
    if (m_endStateWritten)
        return {};
    m_endStateWritten = true;
    QStringList errors;
    // 1. No instance to hand over to any more, unless the file names
    // another running one (a start that came while this one was ending).
    const QString handOver = handOverFilePath();
    const THandOverInfo named = handOver.isEmpty() ? THandOverInfo() : readHandOverFile(handOver);
    if (!handOver.isEmpty()
        && (!named.valid() || named.processId == QCoreApplication::applicationPid()
            || !platform::processAlive(named.processId))) {
        try {
            clearHandOverFile(handOver);
        } catch (const std::exception &e) {
            errors << QStringLiteral("Cannot rewrite the hand-over file: %1").arg(QString::fromUtf8(e.what()));
        }
    }
    // 3. The recent projects.
    if (core::TSettings *settings = core::IDESettings()) {
        try {
            settings->SaveRecentProjects(settings->RecentProjects);
        } catch (const std::exception &e) {
            errors << QString::fromUtf8(e.what());
        }
    }
    return errors;
}

bool TMainForm::closeAnyway(const QString &error)
{
    core::logWarning(error);
    if (m_endingWithoutQuestions)
        return true;
    return core::ask(core::PromptKind::Error, QStringLiteral("Error"),
                     error + QStringLiteral("\r\nDo you want to close anyway ?"), core::PromptButtons::YesNo)
           == core::PromptAnswer::Yes;
}

void TMainForm::applyRibbonTheme()
{
    const core::TTovalekTheme *theme = core::IDETheme();
    if (!theme)
        return;
    // The ribbon takes the theme's ribbon colours; the rest keeps its own.
    const core::TRibbonButtonStyle &b = theme->RibbonButtonStyle;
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
    c.pressedBorder = c.hotBorder.darker(130);
    m_ribbon->setColors(c);
}

const QStringList &TMainForm::RecentProjects() const
{
    static const QStringList none;
    const core::TSettings *settings = core::IDESettings();
    return settings ? settings->RecentProjects.items() : none;
}

void TMainForm::AddToMRU(const QString &fileName)
{
    core::TSettings *settings = core::IDESettings();
    if (!settings)
        return;
    // The entry moves to the top (names compared as written); ten at most.
    settings->RecentProjects.add(fileName);
    try {
        settings->SaveRecentProjects(settings->RecentProjects);
    } catch (const std::exception &e) {
        core::logWarning(QString::fromUtf8(e.what()));
    }
}

void TMainForm::MRUPopupMenuPopup()
{
    if (core::TSettings *settings = core::IDESettings())
        settings->RecentProjects.removeMissing();
    m_mruMenu->clear();
    QAction *title = m_mruMenu->addSeparator();
    title->setObjectName(QStringLiteral("MRUTitleItem"));
    title->setToolTip(QStringLiteral("Most Recent Projects"));
    title->setStatusTip(QStringLiteral("Most Recent Projects"));
    const QStringList &recent = RecentProjects();
    if (recent.isEmpty()) {
        QAction *none = m_mruMenu->addAction(QStringLiteral("No recent file..."));
        QFont italic = none->font();
        italic.setItalic(true);
        none->setFont(italic);
    }
    for (const QString &file : recent) {
        QAction *entry = m_mruMenu->addAction(file);
        entry->setData(file);
        connect(entry, &QAction::triggered, this, [this, file] { ReOpenProjectClick(file); });
    }
    WMRefreshWelcomeMRU();
}

void TMainForm::ReOpenProjectClick(const QString &fileName)
{
    const QString ext = fileExtension(fileName);
    if (ext != QLatin1String(".kvproj") && ext != QLatin1String(".kvprojgrp"))
        return;
    if (!CloseEmbeddedProjects())
        return;
    if (ext == QLatin1String(".kvproj"))
        OpenEmbeddedProjects(false, fileName);
    else
        OpenEmbeddedProjectGroup(fileName);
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
    // The source editors correct and complete with these lists from now on.
    setCodeAssistLists(m_codeAssist);
}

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
        // The content is made when the window is first shown, or when a
        // command wants its data; by the factory registered now. The Messages
        // at once: it holds the messages list from the start.
        dock->setContentFactory(
            [name, caption, factory = platform::ui::dockFormFactory(name)](platform::ui::TDockClient *d) {
                QWidget *content = nullptr;
                if (factory) {
                    try {
                        content = factory(d);
                    } catch (const std::exception &e) {
                        core::logWarning(QStringLiteral("%1: %2").arg(name, QString::fromUtf8(e.what())));
                    }
                }
                return content ? content : platform::ui::createEmptyDockPage(caption, d);
            });
        // The commands that reach the window are wired once it is there.
        connect(dock, &platform::ui::TDockClient::contentMade, this, [this, name] {
            emit ToolWindowMade(name);
            loadMadeToolWindow(name);
        });
        if (name == QLatin1String("CompilerMsgForm"))
            dock->ensureContent();
        dock->installEventFilter(this);
        connect(dock, &platform::ui::TDockClient::shownChanged, this, &TMainForm::UpdateDockedFormsButtons);
        m_docks.append(dock);
        // Docked somewhere until a layout places it.
        addDockWidget(info.panel, dock);
        dock->hide();
    }
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    // A tool window shown after the main window's first show: its content
    // first. (During that show the window's own showEvent decides, once the
    // layout has put the side bars' windows away.)
    if (event->type() == QEvent::Show && m_shownOnce)
        if (auto *dock = qobject_cast<platform::ui::TDockClient *>(watched); dock && m_docks.contains(dock))
            dock->ensureContent();
    return QMainWindow::eventFilter(watched, event);
}

bool TMainForm::event(QEvent *event)
{
    if (event->type() == QEvent::Paint && m_paintPending) {
        m_paintPending = false;
        QMetaObject::invokeMethod(this, &TMainForm::FirstPainted, Qt::QueuedConnection);
    }
    return QMainWindow::event(event);
}

void TMainForm::InitDockLayout()
{
    if (!m_autoHide)
        m_autoHide = new platform::ui::TAutoHideManager(this);
    CreateDockForms();
    const QString fileName = DockInfosFileName();
    bool restored = false;
    if (QFileInfo::exists(fileName)) {
        // The places now; the sizes again once the window has its final
        // size (showEvent): a state restored into a window of another size
        // has its panels scaled to it.
        std::optional<platform::ui::TDockLayout> layout = platform::ui::readDockLayout(fileName);
        if (layout && !layout->geometry.isEmpty() && restoreGeometry(layout->geometry))
            platform::ui::fitWindowToScreen(*this);
        restored = layout && platform::ui::applyDockLayout(*this, *layout);
        if (restored)
            m_pendingLayout = layout;
        else
            tellDamagedLayout(fileName);
    }
    if (!restored)
        DockFormsToDefaultPanels();
    UpdateDockedFormsButtons();
    // A failure row (of a build, a session, a flash job, a plug-in) is
    // shown to the user at once; one found while the window is made (a
    // damaged settings file) once the window is on screen.
    if (toolchain::TCompilerMessages *messages = toolchain::CompilerMessages())
        connect(messages, &toolchain::TCompilerMessages::rowAdded, this, [this, messages](int row) {
            if (row < 0 || row >= messages->count() || messages->row(row).Kind != toolchain::MsgFailure)
                return;
            if (isVisible())
                ShowDockForm(dockClient(QStringLiteral("CompilerMsgForm")));
            else
                connect(
                    this, &TMainForm::FirstPainted, this,
                    [this] { ShowDockForm(dockClient(QStringLiteral("CompilerMsgForm"))); },
                    Qt::SingleShotConnection);
        });
}

void TMainForm::DockFormsToDefaultPanels()
{
    // Every window joins its default panel, in the order of the table; the
    // windows of one stack share it as tabs. The stacks are placed first: a
    // window split off a tabbed one would join its tabs instead.
    // Before the window shows, its layout is worked out once, at the show,
    // rather than at each window placed.
    const bool layOutAtShow = !isVisible() && layout()->isEnabled();
    if (layOutAtShow)
        layout()->setEnabled(false);
    QHash<int, platform::ui::TDockClient *> heads;
    for (const TDockFormInfo &info : DockForms) {
        const int key = int(info.panel) * 2 + info.stack;
        if (heads.contains(key))
            continue;
        platform::ui::TDockClient *dock = m_docks[info.index];
        dock->setFloating(false);
        platform::ui::TDockClient *above = info.stack > 0 ? heads.value(int(info.panel) * 2) : nullptr;
        if (above)
            splitDockWidget(above, dock, info.panel == Qt::BottomDockWidgetArea ? Qt::Horizontal : Qt::Vertical);
        else
            addDockWidget(info.panel, dock);
        dock->show();
        heads.insert(key, dock);
    }
    for (const TDockFormInfo &info : DockForms) {
        platform::ui::TDockClient *dock = m_docks[info.index];
        platform::ui::TDockClient *head = heads.value(int(info.panel) * 2 + info.stack);
        if (head == dock)
            continue;
        dock->setFloating(false);
        tabifyDockWidget(head, dock);
        dock->show();
    }
    for (const TDockFormInfo &info : DockForms)
        if (info.front)
            m_docks[info.index]->raise();
    if (layOutAtShow)
        layout()->setEnabled(true);
    m_applyDefaultSizes = true;
    if (isVisible())
        applyDefaultPanelSizes();
}

void TMainForm::applyDefaultPanelSizes()
{
    m_applyDefaultSizes = false;
    QHash<int, platform::ui::TDockClient *> first;
    for (const TDockFormInfo &info : DockForms)
        if (info.stack == 0 && !first.contains(int(info.panel)))
            first.insert(int(info.panel), m_docks[info.index]);
    resizeDocks({first.value(Qt::RightDockWidgetArea), first.value(Qt::LeftDockWidgetArea)},
                {DefaultRightPanelWidth, DefaultLeftPanelWidth}, Qt::Horizontal);
    resizeDocks({first.value(Qt::BottomDockWidgetArea)}, {DefaultBottomPanelHeight}, Qt::Vertical);
    // Then each goes to the side bar of its panel's edge, at its panel's size,
    // leaving the work area to the editor.
    for (const TDockFormInfo &info : DockForms) {
        const int size = info.panel == Qt::RightDockWidgetArea  ? DefaultRightPanelWidth
                         : info.panel == Qt::LeftDockWidgetArea ? DefaultLeftPanelWidth
                                                                : DefaultBottomPanelHeight;
        m_autoHide->setAutoHide(m_docks[info.index], true, size);
    }
}

void TMainForm::UpdateDockedFormsButtons()
{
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
    // A window behind another tab of its group is not in view: its button
    // brings it forward rather than closing it. A window in its side bar is
    // shown there (its tab on the edge): the button hides it.
    const bool autoHidden = m_autoHide->isAutoHidden(dock);
    if (!button->isChecked() && dock->shown() && !autoHidden && !dock->isVisible()) {
        dock->show();
        dock->raise();
    } else if (button->isChecked()) {
        dock->show();
        dock->raise();
    } else {
        // Out of its side bar too.
        m_autoHide->setAutoHide(dock, false);
        dock->hide();
    }
    UpdateDockedFormsButtons();
}

void TMainForm::ShowDockForm(platform::ui::TDockClient *dock)
{
    if (!dock)
        return;
    if (m_autoHide && m_autoHide->isAutoHidden(dock)) {
        if (m_autoHide->openDock() != dock)
            m_autoHide->slideOut(dock);
    } else {
        dock->show();
        dock->raise();
    }
    UpdateDockedFormsButtons();
}

// ---------------------------------------------------------------------------
// Showing and closing

void TMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_shownOnce)
        return;
    // The window system adds its frame and title bar now or soon after
    // (moveEvent): the window gives way to them.
    m_placing.start();
    platform::ui::fitFrameToScreen(*this);
    // The window has its final size now: the panels get their sizes.
    if (m_pendingLayout) {
        platform::ui::applyDockLayout(*this, *m_pendingLayout);
        m_pendingLayout.reset();
        UpdateDockedFormsButtons();
    }
    if (m_applyDefaultSizes)
        applyDefaultPanelSizes();
    // The tool windows in view get their contents before the first paint;
    // those in the side bars, hidden or behind another tab wait.
    for (platform::ui::TDockClient *dock : std::as_const(m_docks))
        if (dock->isVisible())
            dock->ensureContent();
    // From now on a tool window shown gets its content (the side bars' windows
    // the layout took out and put back above did not need theirs).
    m_shownOnce = true;
    m_paintPending = true;
}

// Run by the program once the window is first shown (not by showEvent, so
// tests that show a window get none): the welcome page at start when the
// settings ask for it; a project opened at creation is open already, a
// command-line file (posted at creation) opens after it.
void TMainForm::FormShow()
{
    const core::TSettings *settings = core::IDESettings();
    if (!settings || !settings->ShowWelcomePage)
        return;
    if (TDocumentManager *documents = DocumentManager())
        documents->ShowWelcomePage();
    if (QAction *toggle = action(QStringLiteral("ShowWelcomePageAction")))
        toggle->setChecked(true);
}

void TMainForm::WelcomePageClosed()
{
    if (QAction *toggle = action(QStringLiteral("ShowWelcomePageAction")))
        toggle->setChecked(false);
}

void TMainForm::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    // The window system frames and places the new window after it is shown:
    // its frame stays inside the work area too.
    if (m_placing.isValid() && m_placing.elapsed() < 2000)
        platform::ui::fitFrameToScreen(*this);
}

namespace {

// Answers every question with No (Ok where that is the only button) and logs
// it: the program ends with nobody there to answer.
class TNoQuestionsPrompter : public core::IPrompter
{
public:
    TNoQuestionsPrompter() : m_previous(core::setPrompter(this)) {}
    ~TNoQuestionsPrompter() override { core::setPrompter(m_previous); }
    TNoQuestionsPrompter(const TNoQuestionsPrompter &) = delete;
    TNoQuestionsPrompter &operator=(const TNoQuestionsPrompter &) = delete;

    core::PromptAnswer ask(core::PromptKind, const QString &, const QString &text,
                           core::PromptButtons buttons) override
    {
        core::logWarning(text);
        switch (buttons) {
        case core::PromptButtons::Ok: return core::PromptAnswer::Ok;
        case core::PromptButtons::OkCancel: return core::PromptAnswer::Cancel;
        default: return core::PromptAnswer::No;
        }
    }

private:
    core::IPrompter *m_previous;
};

} // namespace

void TMainForm::closeEvent(QCloseEvent *event)
{
    std::optional<TNoQuestionsPrompter> noQuestions;
    if (m_endingWithoutQuestions)
        noQuestions.emplace();
    // 1. A debug session ends only when the user says so.
    if (toolchain::TIDEDebugger *debugger = toolchain::IDEDebugger(); debugger && debugger->Running()) {
        if (!m_endingWithoutQuestions
            && core::ask(core::PromptKind::Confirmation, ApplicationTitle,
                         QStringLiteral("You are in debugging session. Do you want to stop the debugger ?"),
                         core::PromptButtons::YesNoCancel)
                   != core::PromptAnswer::Yes) {
            event->ignore();
            return;
        }
        debugger->StopSession();
    }
    // 2. Closing is allowed when every save prompt was answered.
    m_closingWindow = true;
    bool canClose = CloseEmbeddedProjects();
    m_closingWindow = false;
    // 3. The layout is kept either way.
    if (const QString error = platform::ui::writeDockLayout(*this, DockInfosFileName()); !error.isEmpty()) {
        const QString text = QStringLiteral("Cannot write the dock layout: %1").arg(error);
        if (canClose)
            canClose = closeAnyway(text);
        else
            core::logWarning(text);
    }
    // The hand-over file and the recent projects, each failure told.
    if (canClose) {
        for (const QString &error : writeEndState()) {
            if (!closeAnyway(error)) {
                m_endStateWritten = false;
                canClose = false;
                break;
            }
        }
    }
    if (canClose)
        event->accept();
    else
        event->ignore();
}

void TMainForm::EndWithoutQuestions()
{
    m_endingWithoutQuestions = true;
    // An open question ends first (as Cancel), a project operation or a
    // build runs to its end; then the window closes.
    const auto later = [this] { QTimer::singleShot(20, this, &TMainForm::EndWithoutQuestions); };
    if (QWidget *modal = QApplication::activeModalWidget()) {
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
        later();
        return;
    }
    if (MainCommandsBusy(this)) {
        later();
        return;
    }
    if (close())
        QCoreApplication::quit();
    else
        later();
}

bool TMainForm::QuerySaveBeforeSessionEnd()
{
    if (MainCommandsBusy(this))
        return false;
    if (TDocumentManager *documents = DocumentManager())
        if (!documents->QuerySaveAll())
            return false;
    core::TIDEProjectGroup *group = core::ProjectGroup();
    return !group || group->QuerySaveAll();
}

namespace {

// Marks a project operation as running for as long as it lasts.
class TProjectOperation
{
public:
    explicit TProjectOperation(bool &running) : m_running(running) { m_running = true; }
    ~TProjectOperation() { m_running = false; }
    TProjectOperation(const TProjectOperation &) = delete;
    TProjectOperation &operator=(const TProjectOperation &) = delete;

private:
    bool &m_running;
};

// The project manager when it exists: one made later builds its tree from
// the group then.
core::TProjectManagerForm *projectManager()
{
    return core::MadeProjectManagerForm();
}

QString fileNameOnly(const QString &path)
{
    return QFileInfo(path).fileName();
}

} // namespace

void TMainForm::installProjectCommands()
{
    // (Their enabling rules: InstallCommandRules.)
    if (QAction *a = action(QStringLiteral("NewProjectButton"))) {
        // Tag 0: the open projects close first; a cancel stops.
        connect(a, &QAction::triggered, this, [this] {
            if (CloseEmbeddedProjects())
                CreateEmbeddedProjects(false);
        });
    }
    if (QAction *a = action(QStringLiteral("AddNewProjectAction")))
        connect(a, &QAction::triggered, this, [this] { CreateEmbeddedProjects(true); });
    if (QAction *a = action(QStringLiteral("CreateGroupButton"))) {
        // Tag 2: the open projects close first; a cancel stops.
        connect(a, &QAction::triggered, this, [this] {
            if (CloseEmbeddedProjects())
                CreateEmbeddedProjectGroup();
        });
    }
    if (QAction *a = action(QStringLiteral("RemoveProjectAction")))
        connect(a, &QAction::triggered, this, &TMainForm::RemoveEmbeddedProjectFromProjectGroup);
    // The result of a cancelled save question is of no use here.
    if (QAction *a = action(QStringLiteral("CloseAllAction")))
        connect(a, &QAction::triggered, this, [this] { CloseEmbeddedProjects(); });
    connect(m_mruMenu, &QMenu::aboutToShow, this, &TMainForm::MRUPopupMenuPopup);
    if (core::TIDEProjectGroup *group = core::ProjectGroup()) {
        QPointer<TMainForm> self(this);
        group->OnSelectionChange = [self](void *) {
            if (self)
                self->ProjectSelectionChange();
        };
    }
    whenToolWindowMade(QStringLiteral("ProjectManagerForm"), [this] { connectProjectManager(); });
    // What needs the project manager's widgets before its window was shown makes it.
    QPointer<TMainForm> self(this);
    core::setProjectManagerMaker([self] {
        if (platform::ui::TDockClient *dock = self ? self->dockClient(QStringLiteral("ProjectManagerForm")) : nullptr)
            dock->ensureContent();
    });
}

void TMainForm::whenToolWindowMade(const QString &formName, std::function<void()> wire)
{
    if (platform::ui::TDockClient *dock = dockClient(formName); dock && !dock->contentPending())
        wire();
    connect(this, &TMainForm::ToolWindowMade, this, [formName, wire](const QString &made) {
        if (made == formName)
            wire();
    });
}

void TMainForm::connectProjectManager()
{
    if (core::TProjectManagerForm *pm = projectManager()) {
        QPointer<TMainForm> self(this);
        pm->Hooks.RemoveSelectedProject = [self] {
            if (self)
                self->RemoveEmbeddedProjectFromProjectGroup();
        };
        pm->Hooks.OpenProjectFile = [self](const QString &fileName) {
            if (!self || !self->CloseEmbeddedProjects())
                return;
            if (fileExtension(fileName) == QLatin1String(".kvproj"))
                self->OpenEmbeddedProjects(false, fileName);
            else if (fileExtension(fileName) == QLatin1String(".kvprojgrp"))
                self->OpenEmbeddedProjectGroup(fileName);
        };
        pm->Hooks.AddExistingProject = [self](const QString &fileName) {
            if (self)
                self->OpenEmbeddedProjects(true, fileName);
        };
        pm->Hooks.OpenDeviceDatasheet = [](const QString &device) {
            if (toolchain::HasDeviceDatasheet(device))
                toolchain::OpenDeviceDatasheet(device);
        };
        pm->UpdateCommands();
    }
}

void TMainForm::ClearToolWindows()
{
    clearToolWindows(true);
}

// The project's tool windows emptied; the code explorer and the bookmarks
// (which follow the editor rather than the project) only when asked.
void TMainForm::clearToolWindows(bool editorWindowsToo)
{
    core::TProjectToolWindows &tools = core::projectToolWindows();
    core::callToolWindow(tools.ClearLibraryExplorer);
    if (editorWindowsToo)
        core::callToolWindow(tools.ClearCodeExplorer);
    core::callToolWindow(tools.ClearQuickConfiguration);
    if (editorWindowsToo)
        core::callToolWindow(tools.ClearBookmarks);
    core::callToolWindow(tools.ClearRegisterViewer);
    if (toolchain::TCompilerMessages *messages = toolchain::CompilerMessages())
        messages->Clear();
    core::callToolWindow(tools.ClearDebugWindow);
    core::callToolWindow(tools.ResetCoreRegisters);
    core::callToolWindow(tools.ClearBreakpoints);
}

void TMainForm::loadToolWindows(core::TIDEProject *project)
{
    if (!project)
        return;
    core::TProjectToolWindows &tools = core::projectToolWindows();
    core::callToolWindow(tools.LoadQuickConfiguration, project);
    core::callToolWindow(tools.LoadLibraryExplorer, project);
    core::callToolWindow(tools.LoadRegisterViewer, project);
    core::callToolWindow(tools.LoadDebugRegisters, project);
}

// A window made after the project opened shows the project as the ones made
// before it do.
void TMainForm::loadMadeToolWindow(const QString &formName)
{
    if (formName == QLatin1String("ProjectManagerForm")) {
        if (core::TProjectManagerForm *pm = projectManager())
            pm->LoadProjectGroup();
        return;
    }
    core::TIDEProject *project = core::CurrentProject();
    if (!project)
        return;
    core::TProjectToolWindows &tools = core::projectToolWindows();
    if (formName == QLatin1String("QuickDeviceStartupConfigurationForm"))
        core::callToolWindow(tools.LoadQuickConfiguration, project);
    else if (formName == QLatin1String("LibraryExplorerForm"))
        core::callToolWindow(tools.LoadLibraryExplorer, project);
    else if (formName == QLatin1String("RegisterViewerForm"))
        core::callToolWindow(tools.LoadRegisterViewer, project);
    else if (formName == QLatin1String("DebugWindowForm"))
        core::callToolWindow(tools.LoadDebugRegisters, project);
    else if (formName == QLatin1String("BreakpointViewerForm"))
        core::callToolWindow(tools.RefreshBreakpoints);
}

void TMainForm::updateProjectTree(core::TIDEProject *project, bool joinsGroup)
{
    core::TProjectManagerForm *pm = projectManager();
    const core::TIDEProjectGroup *group = core::ProjectGroup();
    if (!pm || !group || !project)
        return;
    pm->Tree()->setUpdatesEnabled(false);
    if (joinsGroup) {
        pm->ClearActiveMarks();
        if (!pm->HasGroupNode())
            pm->AddGroupNode(fileNameOnly(group->FileName()));
        pm->MoveProjectsUnderGroup();
    }
    pm->AddProjectNode(project, joinsGroup);
    pm->ExpandActiveProject();
    if (group->ProjectCount() > 1)
        pm->ExpandGroupNode();
    pm->Tree()->setUpdatesEnabled(true);
    pm->UpdateCommands();
}

void TMainForm::CreateEmbeddedProjects(bool adding)
{
    core::TIDEProjectGroup *group = core::ProjectGroup();
    if (!group || m_projectOperation)
        return;
    const TProjectOperation operation(m_projectOperation);
    core::TSettings *settings = core::IDESettings();
    // 1.
    if (!adding)
        group->Reset();
    // 2. Project1, Project2, ... in the folder used last.
    core::TProjectWizardForm wizard(this);
    wizard.ProjectNameEdit()->setText(QStringLiteral("Project") + QString::number(group->NewProjectCounter()));
    wizard.ProjectPathEdit()->setText(settings ? settings->WizardPath : QString());
    // 3.
    if (wizard.exec() != QDialog::Accepted)
        return;
    const QString projectFile = wizard.ProjectDir() + wizard.ProjectFileName();
    const QString device = wizard.SelectedDevice();
    const QString crystal = wizard.CrystalText();
    const QString programFile = toolchain::ChangeFileExt(projectFile, QStringLiteral("tps"));
    const QString configFile = toolchain::ChangeFileExt(projectFile, QStringLiteral("cfg"));
    const QString sysInitFile = toolchain::ChangeFileExt(projectFile, QStringLiteral("sysinit"));
    // A file of the new project that is already there is replaced only
    // when the user agrees; otherwise nothing is created.
    for (const QString &file : {projectFile, configFile, programFile, sysInitFile}) {
        if (QFileInfo::exists(file) &&
            core::ask(core::PromptKind::Confirmation, ApplicationTitle,
                      QStringLiteral("The file \"%1\" already exists. Do you want to replace it ?").arg(file),
                      core::PromptButtons::YesNo) != core::PromptAnswer::Yes)
            return;
    }
    // 4.
    if (settings) {
        settings->WizardPath = wizard.ProjectDir();
        try {
            settings->SaveSettings();
        } catch (const std::exception &e) {
            core::logWarning(QString::fromUtf8(e.what()));
        }
    }
    // 5.
    core::TIDEProject *project = group->AddNewProject();
    if (!project)
        return;
    core::setCurrentProject(project);
    // 6.
    if (adding)
        ClearToolWindows();
    // 7.
    project->SetFileName(projectFile);
    project->SetDevice(device);
    project->SetCompilerDirectives(core::deviceCompilerDirectives(device));
    // 8.
    toolchain::TARMPlatform *platform = toolchain::TARMPlatform::of(project);
    if (platform) {
        platform->Properties().Crystal.Value = crystal;
        platform->Properties().Crystal.EditValue = crystal;
        platform->SelectDevice(device);
    }
    core::callToolWindow(core::projectToolWindows().LoadQuickConfiguration, project);
    // 9. to 14. The four files are made in a scratch folder and replace the
    // project folder's files together, so a failure leaves none of them.
    QString error;
    {
        QTemporaryDir scratch;
        platform::TAtomicWriteSet files;
        const auto stage = [&files, &error](const QString &from, const QString &to) {
            QFile f(from);
            if (!f.open(QIODevice::ReadOnly)) {
                error = QStringLiteral("%1: %2").arg(to, f.errorString());
                return;
            }
            files.add(to, f.readAll());
        };
        try {
            if (!scratch.isValid())
                throw core::EFileError(QStringLiteral("%1: %2").arg(projectFile, scratch.errorString()));
            const QString scratchProject = scratch.filePath(QFileInfo(projectFile).fileName());
            TTextEncoding encoding = TTextEncoding::Utf8;
            files.add(programFile, EncodeSourceText(ProgramTemplate(device, programFile).join(QStringLiteral("\r\n")),
                                                    encoding));
            // 11. The start-up unit; its status is not shown.
            if (platform) {
                try {
                    if (platform->GenerateSysInit(scratchProject).code == 0)
                        stage(toolchain::ChangeFileExt(scratchProject, QStringLiteral("sysinit")), sysInitFile);
                } catch (const core::EVelmoraException &e) {
                    core::logWarning(QStringLiteral("%1: %2").arg(sysInitFile, e.message()));
                }
            }
            // 14. The project file and its configuration file.
            project->SaveToFile(scratchProject);
            stage(scratchProject, projectFile);
            if (platform)
                stage(toolchain::ChangeFileExt(scratchProject, QStringLiteral("cfg")), configFile);
        } catch (const core::EVelmoraException &e) {
            error = e.message();
        }
        if (error.isEmpty())
            error = files.commit();
    }
    if (!error.isEmpty()) {
        // Nothing was written: the project goes again.
        core::showError(ApplicationTitle, error);
        group->RemoveProject(project->GUID());
        core::setCurrentProject(nullptr);
        ClearToolWindows();
        return;
    }
    // 9. The program file opens in the editor.
    if (TDocumentManager *documents = DocumentManager())
        documents->OpenSource(programFile);
    // 10.
    core::TProjectToolWindows &tools = core::projectToolWindows();
    core::callToolWindow(tools.LoadLibraryExplorer, project);
    core::callToolWindow(tools.LoadRegisterViewer, project);
    if (toolchain::TCompilerMessages *messages = toolchain::CompilerMessages())
        messages->Clear();
    // 12.
    updateProjectTree(project, adding);
    // 13.
    core::callToolWindow(tools.LoadDebugRegisters, project);
    core::callToolWindow(tools.ResetCoreRegisters);
    core::callToolWindow(tools.ClearBreakpoints);
    // 14. Saved above.
    project->CheckFileVersion();
    // 15.
    if (!adding)
        AddToMRU(projectFile);
    // 16.
    m_ribbon->setCurrentPage(ribbonPage(QStringLiteral("Project")));
    if (!adding)
        group->MarkOpened();
}

bool TMainForm::CloseEmbeddedProjects()
{
    if (m_projectOperation)
        return false;
    core::TIDEProjectGroup *group = core::ProjectGroup();
    if (!group)
        return true;
    const TProjectOperation operation(m_projectOperation);
    group->ClearOpenedFiles();
    // The source documents other than the program file reopen next time;
    // then every document closes with its save question.
    if (TDocumentManager *documents = DocumentManager()) {
        const core::TIDEProject *project = core::CurrentProject();
        const QString programFile = project ? project->GetProgramFile() : QString();
        for (int i = 0; i < m_editorBar->count(); ++i) {
            for (int d = 0; d < documents->DocumentCount(); ++d) {
                TDocument *document = documents->GetDocument(d);
                if (document->TabIndex() == i && document->DocumentClass() == dcSourceEditor &&
                    document->FileName != programFile)
                    group->AddOpenedFile(document->FileName);
            }
        }
        // The projects' questions come before anything closes, so that a
        // Cancel there keeps the documents too.
        if (!documents->CloseAll([group] { return group->QuerySaveAll(); }))
            return false;
    } else if (!group->QuerySaveAll()) {
        return false;
    }
    const core::TSettings *settings = core::IDESettings();
    if (group->Opened() && settings && settings->SaveUserConfig) {
        if (const QString error = group->WriteUserFile(); !error.isEmpty()) {
            if (!m_closingWindow)
                core::showError(QStringLiteral("Error"), error);
            else if (!closeAnyway(error))
                return false;
        }
    }
    if (core::TProjectManagerForm *pm = projectManager())
        pm->ClearTree();
    group->Reset();
    ClearToolWindows();
    return true;
}

namespace {

// A start-up configuration that could not be read is told as its project
// opens; the file stays as it is until a build takes the defaults.
void tellUnreadConfiguration(const core::TIDEProject *project)
{
    const core::TProjectPlatformBase *platform = project ? project->Platform() : nullptr;
    if (!platform || platform->ConfigFileFault().isEmpty())
        return;
    toolchain::AddMessageLater(QStringLiteral("The start-up configuration could not be read: %1. The file is kept as "
                                              "it is; a build asks whether to take the defaults.")
                                   .arg(platform->ConfigFileFault()),
                               toolchain::MsgFailure);
}

// A per-user file that does not read is told once its project is open.
void tellDamagedUserFile(const QString &fault)
{
    if (!fault.isEmpty())
        toolchain::AddMessageLater(fault, toolchain::MsgFailure);
}

} // namespace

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
    core::TIDEProject *previous = core::CurrentProject();
    QString reason;
    core::TIDEProject *project = group->AddProjectFromFile(fileName, &reason);
    if (!project) {
        core::setCurrentProject(previous);
        core::showError(ApplicationTitle,
                        QStringLiteral("An error occurred during project loading. Project \"%1\" could not be loaded.")
                                .arg(QFileInfo(fileName).fileName()) +
                            QStringLiteral("\n\n") + reason);
        return;
    }
    core::setCurrentProject(project);
    if (addToGroup)
        ClearToolWindows();
    loadToolWindows(project);
    tellUnreadConfiguration(project);
    if (!addToGroup)
        tellDamagedUserFile(group->LoadUserFile());
    core::callToolWindow(core::projectToolWindows().RefreshBreakpoints);
    updateProjectTree(project, addToGroup);
    if (TDocumentManager *documents = DocumentManager(); documents && QFileInfo::exists(project->GetProgramFile()))
        documents->OpenSourceFile(project->GetProgramFile());
    project->CheckFileVersion();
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
    group->Reset();
    try {
        if (!group->LoadFromFile(fileName))
            return;
    } catch (const std::exception &e) {
        // Refused as a project is: nothing of it stays, nor enters the recent list.
        group->Reset();
        core::showError(ApplicationTitle, QStringLiteral("An error occurred during project group loading. Project "
                                                         "group \"%1\" could not be loaded.")
                                                  .arg(QFileInfo(fileName).fileName()) +
                                              QStringLiteral("\n\n") + QString::fromStdString(e.what()));
        return;
    }
    group->SetMultiProject(true);
    group->MarkOpened();
    tellDamagedUserFile(group->LoadUserFile());
    if (core::TIDEProject *project = core::CurrentProject()) {
        loadToolWindows(project);
        core::callToolWindow(core::projectToolWindows().RefreshBreakpoints);
        project->CheckFileVersion();
    }
    core::TProjectManagerForm *pm = projectManager();
    if (pm) {
        pm->Tree()->setUpdatesEnabled(false);
        pm->AddGroupNode(fileNameOnly(fileName));
    }
    TDocumentManager *documents = DocumentManager();
    for (core::TIDEProject *member : group->Projects()) {
        tellUnreadConfiguration(member);
        if (pm)
            pm->AddProjectNode(member, true);
        if (documents && member->Active() && QFileInfo::exists(member->GetProgramFile()))
            documents->OpenSourceFile(member->GetProgramFile());
    }
    if (pm) {
        pm->ExpandActiveProject();
        pm->ExpandGroupNode();
        pm->Tree()->setUpdatesEnabled(true);
        pm->UpdateCommands();
    }
    const core::TSettings *settings = core::IDESettings();
    if (settings && settings->OpenLastFiles)
        group->ReopenFiles();
    AddToMRU(fileName);
    m_ribbon->setCurrentPage(ribbonPage(QStringLiteral("Project")));
}

void TMainForm::CreateEmbeddedProjectGroup()
{
    core::TIDEProjectGroup *group = core::ProjectGroup();
    if (!group || m_projectOperation)
        return;
    const TProjectOperation operation(m_projectOperation);
    ClearToolWindows();
    group->Reset();
    group->SetMultiProject(true);
    group->SetGroupModified(true);
    group->MarkOpened();
    if (core::TProjectManagerForm *pm = projectManager()) {
        pm->AddGroupNode(fileNameOnly(group->FileName()));
        pm->UpdateCommands();
    }
}

void TMainForm::RemoveEmbeddedProjectFromProjectGroup()
{
    core::TIDEProjectGroup *group = core::ProjectGroup();
    core::TIDEProject *project = core::ProjectManagerSelectedProject();
    if (!group || !project || m_projectOperation)
        return;
    const TProjectOperation operation(m_projectOperation);
    const QString guid = project->GUID();
    if (!group->QuerySaveProject(guid))
        return;
    // The group selects the previous project when the current one goes
    // (and the tool windows follow through ProjectSelectionChange).
    group->RemoveProject(guid);
    core::TProjectManagerForm *pm = projectManager();
    if (!pm)
        return;
    pm->Tree()->setUpdatesEnabled(false);
    pm->ClearActiveMarks();
    pm->RemoveProjectNode(guid);
    if (group->ProjectCount() > 0 && core::CurrentProject())
        pm->MarkActiveProject(core::CurrentProject()->GUID());
    pm->Tree()->setUpdatesEnabled(true);
    pm->UpdateCommands();
}

void TMainForm::ProjectSelectionChange()
{
    // The code explorer and the bookmarks stay as they are.
    clearToolWindows(false);
    const core::TIDEProjectGroup *group = core::ProjectGroup();
    if (group && group->ProjectCount() > 0)
        loadToolWindows(core::CurrentProject());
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
    if (fileName.isEmpty() || !QFileInfo::exists(fileName))
        return;
    const QString ext = fileExtension(fileName);
    const bool source = ext == QLatin1String(".tps") || ext == QLatin1String(".inc");
    if (!source && ext != QLatin1String(".kvproj") && ext != QLatin1String(".kvprojgrp"))
        return;
    // Only a regular file within its size: a FIFO or a device of such a
    // name is told, before the open projects close for it.
    {
        QFile file;
        const QString error =
            platform::openRegularFile(file, fileName, source ? platform::SourceFileRead : platform::ProjectFileRead);
        if (!error.isEmpty()) {
            core::showError(ApplicationTitle, error);
            return;
        }
    }
    if (source) {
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

void TMainForm::OpenProject()
{
    // Named from the start's working folder: the project, its recent entry
    // and its backup list keep the full path.
    const QString fileName = m_commandLineFile.isEmpty() ? QString() : QFileInfo(m_commandLineFile).absoluteFilePath();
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
    IEditorBarDocument *document = m_editorBar->document(index);
    if (!document)
        return;
    document->Activate();
    if (document->DocumentClass() == 0)
        document->RefreshRecentProjects();
}

void TMainForm::EditorBarTabClosed(int index)
{
    if (IEditorBarDocument *document = m_editorBar->document(index))
        document->Close();
    else if (index >= 0 && index < m_editorBar->count())
        m_editorBar->removeTab(index);
    if (m_editorBar->count() == 0)
        m_editorBar->hide();
}

void TMainForm::EditorBarChange()
{
    if (m_editorBar->count() == 0)
        return;
    m_editorBar->show();
    if (IEditorBarDocument *document = m_editorBar->document(m_editorBar->currentIndex()))
        document->Activate();
}

void TMainForm::CriticalEventsException()
{
    // The unit folders of the builds a failure left behind.
    toolchain::RemoveBuildUnitFolders();
}

} // namespace velmora::shell
