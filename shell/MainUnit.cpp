#include "shell/MainUnit.h"

#include "core/Log.h"
#include "core/Prompter.h"
#include "platform/InstallPaths.h"
#include "shell/DockForms.h"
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
    setMainForm(this);
    m_updater = new platform::ui::TActionUpdater(this);
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks | QMainWindow::AllowNestedDocks);
    setCorner(Qt::BottomLeftCorner, Qt::LeftDockWidgetArea);
    setCorner(Qt::BottomRightCorner, Qt::RightDockWidgetArea);

    // 1. The window never grows below the work area of its screen.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect work = screen->availableGeometry();
        setMaximumHeight(work.bottom() + 1);
        resize(std::min(1280, work.width()), std::min(860, work.height()));
    }

    // Work area: the editor tab bar over the documents' pages.
    m_workArea = new TWorkArea(this);
    auto *workLayout = new QVBoxLayout(m_workArea);
    workLayout->setContentsMargins(0, 0, 0, 0);
    workLayout->setSpacing(0);
    m_editorBar = new QTabBar(m_workArea);
    m_editorBar->setObjectName(QStringLiteral("EditorBar"));
    m_editorBar->setTabsClosable(true);
    m_editorBar->setMovable(true);
    m_editorBar->setDocumentMode(true);
    m_editorBar->setExpanding(false);
    m_editorBar->hide();
    workLayout->addWidget(m_editorBar);
    m_documentPages = new QStackedWidget(m_workArea);
    m_documentPages->setObjectName(QStringLiteral("DocumentPages"));
    workLayout->addWidget(m_documentPages, 1);
    setCentralWidget(m_workArea);
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    statusBar()->setSizeGripEnabled(true);

    CreateRibbon();

    // 2. The colour theme.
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

    // 11. Tool windows and their layout.
    InitDockLayout();

    // 12. The Start page comes first.
    m_ribbon->setCurrentIndex(0);

    // 16./17. The command-line file once the event loop runs, else the last
    // project when so set.
    if (!m_commandLineFile.isEmpty())
        QMetaObject::invokeMethod(this, &TMainForm::OpenProject, Qt::QueuedConnection);
    else
        openLastProject();

    // From here on, errors that reach the event loop clean up Libs/.
    QPointer<TMainForm> self(this);
    TVelmorixApplication::setExceptionHandler([self] {
        if (self)
            self->CriticalEventsException();
    });
}

TMainForm::~TMainForm()
{
    TVelmorixApplication::setExceptionHandler(nullptr);
    // 1. No instance to hand over to any more.
    if (!handOverFilePath().isEmpty()) {
        try {
            clearHandOverFile(handOverFilePath());
        } catch (const std::exception &e) {
            core::logWarning(QStringLiteral("Cannot rewrite the hand-over file: %1").arg(QString::fromUtf8(e.what())));
        }
    }
    if (MainForm() == this)
        setMainForm(nullptr);
}

void TMainForm::applyRibbonTheme()
{
}

void TMainForm::LoadSettings()
{
    m_recentProjects.clear();
    LoadCodeAssist();
}

void TMainForm::LoadCodeAssist()
{
}

void TMainForm::openLastProject()
{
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
        QWidget *content = nullptr;
        if (platform::ui::DockFormFactory factory = platform::ui::dockFormFactory(name)) {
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
        m_docks.append(dock);
        // Docked somewhere until a layout places it.
        addDockWidget(info.panel, dock);
        dock->hide();
    }
}

void TMainForm::InitDockLayout()
{
    CreateDockForms();
    const QString fileName = DockInfosFileName();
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
    // Every window joins its default panel; the windows of one panel share
    // it as tabs along the window's edge.
    QHash<int, platform::ui::TDockClient *> first;
    for (const TDockFormInfo &info : DockForms) {
        platform::ui::TDockClient *dock = m_docks[info.index];
        dock->setFloating(false);
        addDockWidget(info.panel, dock);
        dock->show();
        if (platform::ui::TDockClient *head = first.value(int(info.panel)))
            tabifyDockWidget(head, dock);
        else
            first.insert(int(info.panel), dock);
    }
    // The first window of each panel is the one in front.
    for (platform::ui::TDockClient *head : std::as_const(first))
        head->raise();
    m_applyDefaultSizes = true;
    if (isVisible()) {
        resizeDocks({first.value(Qt::RightDockWidgetArea), first.value(Qt::LeftDockWidgetArea)},
                    {DefaultRightPanelWidth, DefaultLeftPanelWidth}, Qt::Horizontal);
        resizeDocks({first.value(Qt::BottomDockWidgetArea)}, {DefaultBottomPanelHeight}, Qt::Vertical);
        m_applyDefaultSizes = false;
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
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    if (m_applyDefaultSizes) {
        QHash<int, platform::ui::TDockClient *> first;
        for (const TDockFormInfo &info : DockForms)
            if (!first.contains(int(info.panel)))
                first.insert(int(info.panel), m_docks[info.index]);
        resizeDocks({first.value(Qt::RightDockWidgetArea), first.value(Qt::LeftDockWidgetArea)},
                    {DefaultRightPanelWidth, DefaultLeftPanelWidth}, Qt::Horizontal);
        resizeDocks({first.value(Qt::BottomDockWidgetArea)}, {DefaultBottomPanelHeight}, Qt::Vertical);
        m_applyDefaultSizes = false;
    }
    FormShow();
}

void TMainForm::FormShow()
{
}

void TMainForm::closeEvent(QCloseEvent *event)
{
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

bool TMainForm::CloseEmbeddedProjects()
{
    return true;
}

void TMainForm::OpenEmbeddedProjects(bool addToGroup, const QString &fileName)
{
    Q_UNUSED(addToGroup);
    Q_UNUSED(fileName);
}

void TMainForm::OpenEmbeddedProjectGroup(const QString &fileName)
{
    Q_UNUSED(fileName);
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
    if (ext == QLatin1String(".tps") || ext == QLatin1String(".inc")) {
        // Opened by the document manager.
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
    const QString fileName = m_commandLineFile;
    const QString ext = fileExtension(fileName);
    if (ext == QLatin1String(".tps") || ext == QLatin1String(".inc")) {
        // Opened by the document manager.
    } else if (ext == QLatin1String(".kvproj")) {
        OpenEmbeddedProjects(false, fileName);
    } else if (ext == QLatin1String(".kvprojgrp")) {
        OpenEmbeddedProjectGroup(fileName);
    }
}

void TMainForm::CriticalEventsException()
{
    // The unit files a failed build left in Libs/ (not in its sub-folders).
    QDir libs(platform::programPath(QStringLiteral("Libs")));
    for (const QString &pattern : {QStringLiteral("*.ppu"), QStringLiteral("*.o")}) {
        const QStringList files = libs.entryList({pattern}, QDir::Files | QDir::Hidden);
        for (const QString &f : files)
            libs.remove(f);
    }
}

} // namespace velmora::shell
