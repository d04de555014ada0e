/*
 * Builds the start page: links and recent projects at the side, and two tabs, one with starting
 * points and one with news. What the page does to the program goes through the functions in
 * TWelcomeActions, which the page tests before calling, so it also works with some left empty.
 * Choosing the news tab starts DownloadNews; the reply is collected under a size and a time limit,
 * newsFinished judges it and stores it in a file, and showNews fills the tab. Each download that
 * is not replaced by a newer one ends in showNews, which also gives back the wait cursor.
 */
#include "shell/welcome/WelcomePageUnit.h"

#include "core/settings/ApplicationSettings.h"
#include "core/base/Log.h"
#include "core/base/Prompter.h"
#include "core/theme/ui/ThemeStyle.h"
#include "platform/AtomicFile.h"
#include "platform/CheckedRead.h"
#include "platform/ui/RefusedResource.h"
#include "platform/InstallPaths.h"
#include "shell/main/MainUnit.h"
#include "shell/main/ShellResources.h"
#include "shell/main/Velmorix.h"
#include "shell/viewers/WebBrowserOpener.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringDecoder>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace velmora::shell {

namespace {

const QColor darkBack(0x2b, 0x36, 0x44);
const QColor groupBack(0x34, 0x41, 0x51);

QLabel *heading(const QString &text, QWidget *parent, const QColor &color = Qt::white)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSize(12);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

TWelcomePanel *panel(QWidget *parent, const QColor &back)
{
    auto *p = new TWelcomePanel(parent);
    // Without this a child widget does not paint its Window colour and the parent's would show
    // through.
    p->setAutoFillBackground(true);
    QPalette palette = p->palette();
    palette.setColor(QPalette::Window, back);
    p->setPalette(palette);
    return p;
}

// The page list's tabs: the selected one's caption in bold green, its tab
// wide enough for it.
class TStartTabBar : public QTabBar
{
public:
    using QTabBar::QTabBar;

protected:
    QSize tabSizeHint(int index) const override
    {
        QSize size = QTabBar::tabSizeHint(index);
        if (index == currentIndex()) {
            const QString text = tabText(index);
            // Adds just the difference between the bold and the normal caption. If the caption is
            // 80 pixels wide normally and 88 in bold, the tab grows by 8, and the style's own
            // margins stay as they are.
            size.rwidth() += QFontMetrics(selectedFont()).size(Qt::TextShowMnemonic, text).width()
                             - fontMetrics().size(Qt::TextShowMnemonic, text).width();
        }
        return size;
    }

    // The style draws every tab; the selected one is drawn once more on top
    // with its own caption.
    void paintEvent(QPaintEvent *event) override
    {
        QTabBar::paintEvent(event);
        const int index = currentIndex();
        if (index < 0)
            return;
        QStyleOptionTab option;
        initStyleOption(&option, index);
        // Nothing to add when the repaint does not reach the selected tab.
        if (!event->rect().intersects(option.rect))
            return;
        QPainter p(this);
        // The base class has already drawn the caption in the normal font. Drawing the tab's shape
        // again covers it, so the bold one does not lie on top of the old letters.
        style()->drawControl(QStyle::CE_TabBarTabShape, &option, &p, this);
        p.setFont(selectedFont());
        QPalette palette = option.palette;
        palette.setColor(QPalette::WindowText, QColor(96, 238, 103));
        int flags = Qt::AlignCenter | Qt::TextShowMnemonic;
        // Where the style does not underline shortcut letters, the ampersand is still removed from
        // the caption but no line is drawn.
        if (!style()->styleHint(QStyle::SH_UnderlineShortcut, &option, this))
            flags |= Qt::TextHideMnemonic;
        style()->drawItemText(&p, style()->subElementRect(QStyle::SE_TabBarTabText, &option, this), flags, palette,
                              option.state & QStyle::State_Enabled, option.text, QPalette::WindowText);
    }

private:
    QFont selectedFont() const
    {
        QFont f = font();
        f.setBold(true);
        return f;
    }
};

class TStartTabWidget : public QTabWidget
{
public:
    explicit TStartTabWidget(QWidget *parent) : QTabWidget(parent)
    {
        // As the tab widget makes its own: the pane draws the line under the tabs.
        auto *bar = new TStartTabBar(this);
        bar->setObjectName(QStringLiteral("qt_tabwidget_tabbar"));
        bar->setDrawBase(false);
        // QTabWidget wants its tab bar replaced before any page is added, hence here in the
        // constructor.
        setTabBar(bar);
    }
};

} // namespace

// ---------------------------------------------------------------------------

TWelcomeActions DefaultWelcomeActions()
{
    // The functions look up the main window, the document manager and the settings at the moment
    // of each call and hold no pointer to them. A call made while one of these does not exist does
    // nothing or gives an empty value.
    TWelcomeActions a;
    a.RecentProjects = [] {
        return core::IDESettings() ? core::IDESettings()->RecentProjects.items() : QStringList();
    };
    // True means that the caller may go on. Without a main window there is nothing to close, so
    // the answer is true.
    a.CloseProjects = [] { return MainForm() ? MainForm()->CloseEmbeddedProjects() : true; };
    a.NewProject = [] {
        if (MainForm())
            MainForm()->CreateEmbeddedProjects(false);
    };
    a.OpenProject = [](const QString &fileName) {
        if (MainForm())
            MainForm()->OpenEmbeddedProjects(false, fileName);
    };
    a.OpenProjectGroup = [](const QString &fileName) {
        if (MainForm())
            MainForm()->OpenEmbeddedProjectGroup(fileName);
    };
    a.NewUnit = [] {
        if (DocumentManager())
            DocumentManager()->NewUnit();
    };
    a.ShowHelpPage = [](const QString &page) {
        if (DocumentManager())
            DocumentManager()->ShowHelpCenter(0, page, QString());
    };
    a.OpenWebPage = [](const QString &address) {
        if (DocumentManager())
            DocumentManager()->OpenWebPage(address);
    };
    a.OpenFolder = [](const QString &folder) {
        // A folder's file URL goes through the same opener as web addresses, and by default the
        // desktop picks the program for it. Only here is a refusal reported to the user.
        if (!OpenInWebBrowser(QUrl::fromLocalFile(folder)))
            core::showError(ApplicationTitle,
                            QStringLiteral("No file manager could open the folder \"%1\".").arg(QDir::toNativeSeparators(folder)));
    };
    a.ChooseProjectFile = [] {
        QFileDialog dialog(MainForm(), QStringLiteral("Open"));
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilter(QStringLiteral("Velmora Project (*.kvproj)"));
        dialog.setDefaultSuffix(QStringLiteral("kvproj"));
        // An empty name stands for a cancelled dialog; openProjectClick relies on that.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().first();
    };
    a.NewsAddress = [] { return core::IDESettings() ? core::IDESettings()->RSSFeed : QString(); };
    return a;
}

void TWelcomePanel::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setPen(Qt::white);
    const int w = width(), h = height();
    // Thirty slanted lines side by side fill a white triangle in the lower right corner. In a
    // panel of 200 by 100 the first line runs from (170, 100) to (200, 70), and the last from
    // (199, 100) to (200, 99).
    for (int n = 30; n >= 1; --n)
        painter.drawLine(w - n, h, w, h - n);
}

TIconLabel::TIconLabel(const QIcon &icon, const QString &caption, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_icon = new QLabel(this);
    if (!icon.isNull())
        m_icon->setPixmap(icon.pixmap(16, 16));
    else
        m_icon->hide();
    m_text = new QLabel(caption, this);
    layout->addWidget(m_icon);
    layout->addWidget(m_text, 1);
    setCursor(Qt::PointingHandCursor);
}

QString TIconLabel::Caption() const
{
    return m_text->text();
}

void TIconLabel::setLinkColors(const QColor &normal, const QColor &hover)
{
    m_normal = normal;
    m_hover = hover;
    applyColor(normal);
}

void TIconLabel::setTextFont(const QFont &font)
{
    m_text->setFont(font);
}

void TIconLabel::applyColor(const QColor &color)
{
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::WindowText, color);
    m_text->setPalette(palette);
}

void TIconLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // A click counts on release and only inside the label, so a press can be taken back by moving
    // away before letting go.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

void TIconLabel::enterEvent(QEnterEvent *)
{
    // Until setLinkColors has been called the colours are invalid, and the label then does not
    // react to the mouse.
    if (m_hover.isValid()) {
        applyColor(m_hover);
        QFont font = m_text->font();
        font.setUnderline(true);
        m_text->setFont(font);
    }
}

void TIconLabel::leaveEvent(QEvent *)
{
    if (m_normal.isValid()) {
        applyColor(m_normal);
        QFont font = m_text->font();
        font.setUnderline(false);
        m_text->setFont(font);
    }
}

TNewsBrowser::TNewsBrowser(QWidget *parent) : QTextBrowser(parent)
{
    // Clicks only emit anchorClicked; the welcome page decides what to do with the link, and the
    // news stays in view.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    QFont font(QStringLiteral("Times New Roman"));
    font.setStyleHint(QFont::Serif);
    document()->setDefaultFont(font);
    document()->setDefaultStyleSheet(QStringLiteral("pre, code, tt { font-family: \"Courier New\", monospace; }"));
}

const QImage &TNewsBrowser::NewsPicture()
{
    // Rendered on the first request and kept, since the layout may ask for the picture repeatedly.
    if (m_newsPicture.isNull())
        m_newsPicture = renderPicture(QStringLiteral("WELCOME_IMG"), QSize(400, 45));
    return m_newsPicture;
}

QVariant TNewsBrowser::loadResource(int type, const QUrl &name)
{
    // Each request is noted before it is decided, so refused names are on the list as well.
    Requests.append(name.toString());
    if (type == QTextDocument::ImageResource && name.toString() == QLatin1String("/news"))
        return NewsPicture();
    // Nothing else: no remote page, picture or style sheet, no local file.
    return platform::ui::refusedResource(type);
}

// ---------------------------------------------------------------------------

TWelcomePageForm::TWelcomePageForm(TWelcomeActions actions, QWidget *parent)
    : QWidget(parent), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("WelcomePageForm"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, darkBack);
    setPalette(palette);

    // The page takes the room the work area has left: when that is less than
    // its content needs, the content scrolls (a pinned tool window beside it
    // keeps its size, and the main window still fits the screen).
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("WelcomeScrollBox"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The content grows with the page when there is room; scroll bars come only when its minimum
    // size no longer fits.
    scroll->setWidgetResizable(true);
    scroll->setPalette(palette);
    scroll->viewport()->setAutoFillBackground(true);
    auto *content = new QWidget;
    content->setAutoFillBackground(true);
    content->setPalette(palette);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *header = new QLabel(this);
    header->setObjectName(QStringLiteral("HeaderImage"));
    header->setPixmap(QPixmap::fromImage(renderPicture(QStringLiteral("WELCOME_IMG"), QSize(800, 90))));
    header->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(header);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(8, 8, 8, 8);
    body->setSpacing(8);
    layout->addLayout(body, 1);

    // The side panel: actions and recent projects.
    TWelcomePanel *side = panel(this, groupBack);
    side->setObjectName(QStringLiteral("SidePanel"));
    side->setFixedWidth(250);
    // The layout must exist before the first addLink, which adds the label to its parent's layout.
    auto *sideLayout = new QVBoxLayout(side);
    sideLayout->addWidget(heading(QStringLiteral("Actions"), side));
    addLink(side, QStringLiteral("Create new C-M3 Project"), QStringLiteral("new-project"), [this] {
        // Projects are closed first. If that is refused, for example because the user cancels, no
        // new project is made.
        if (m_actions.CloseProjects && !m_actions.CloseProjects())
            return;
        if (m_actions.NewProject)
            m_actions.NewProject();
    })->setObjectName(QStringLiteral("NewProjectLabel"));
    addLink(side, QStringLiteral("Create new Pascal unit"), QStringLiteral("new-unit"), [this] {
        if (m_actions.NewUnit)
            m_actions.NewUnit();
    })->setObjectName(QStringLiteral("NewUnitLabel"));
    addLink(side, QStringLiteral("Open a project..."), QStringLiteral("open"), [this] { openProjectClick(); })
        ->setObjectName(QStringLiteral("OpenProjectLabel"));
    sideLayout->addSpacing(12);
    sideLayout->addWidget(heading(QStringLiteral("Recent Projects"), side));
    m_projectPanel = panel(side, QColor(0xe8, 0xec, 0xe9));
    m_projectPanel->setObjectName(QStringLiteral("ProjectPanel"));
    // Room for the longest list: rows start at 10 and are 20 high, as RefreshRecentProjects places
    // them, with 10 left below. The panel has no layout that could work this out.
    m_projectPanel->setMinimumHeight(10 + 20 * core::TRecentProjects::MaxCount + 10);
    sideLayout->addWidget(m_projectPanel);
    sideLayout->addStretch();
    body->addWidget(side);

    // The page list.
    m_startBar = new TStartTabWidget(this);
    m_startBar->setObjectName(QStringLiteral("StartBar"));
    body->addWidget(m_startBar, 1);

    // Made without a parent; addTab below hands it to the tab widget, which owns it from then on.
    m_startScrollBox = new QScrollArea;
    m_startScrollBox->setObjectName(QStringLiteral("StartScrollBox"));
    m_startScrollBox->setWidgetResizable(true);
    m_startScrollBox->setFrameShape(QFrame::NoFrame);
    auto *start = panel(nullptr, darkBack);
    auto *startLayout = new QVBoxLayout(start);
    startLayout->setSpacing(10);
    // Captures the two pointers by value and returns the new panel, whose layout already holds the
    // title, so it is ready for addLink.
    auto group = [start, startLayout](const QString &title, const QColor &back, const QColor &titleColor) {
        TWelcomePanel *g = panel(start, back);
        auto *l = new QVBoxLayout(g);
        l->addWidget(heading(title, g, titleColor));
        startLayout->addWidget(g);
        return g;
    };
    // Makes a click handler for one help page. The page name is copied into it, because the
    // handler outlives this constructor.
    auto help = [this](const QString &page) {
        return [this, page] {
            if (m_actions.ShowHelpPage)
                m_actions.ShowHelpPage(page);
        };
    };
    TWelcomePanel *where = group(QStringLiteral("Where to start ?"), groupBack, Qt::white);
    addLink(where, QStringLiteral("What's new in Velmora"), QStringLiteral("about"), help(QStringLiteral("page_release.html")))
        ->setObjectName(QStringLiteral("WhatNewLabel"));
    TWelcomePanel *resources = group(QStringLiteral("Resources"), groupBack, Qt::white);
    addLink(resources, QStringLiteral("Velmora Help"), QStringLiteral("help"), help(QStringLiteral("index.html")))
        ->setObjectName(QStringLiteral("HelpLabel"));
    // The maker's pages on these subjects come with the installation.
    addLink(resources, QStringLiteral("Find more examples and tutorials on our web site"), QStringLiteral("web-site"),
            help(QStringLiteral("page_examples.html")));
    addLink(resources, QStringLiteral("Tovalek Embedded support"), QStringLiteral("web-site"),
            help(QStringLiteral("page_support.html")));
    TWelcomePanel *first = group(QStringLiteral("Start with Velmora"), groupBack, Qt::white);
    addLink(first, QStringLiteral("Build your first application"), QStringLiteral("compile"),
            help(QStringLiteral("page_firststep.html")));
    addLink(first, QStringLiteral("Open example folder"), QStringLiteral("open"), [this] {
        if (m_actions.OpenFolder)
            m_actions.OpenFolder(platform::programPath(QStringLiteral("Examples")));
    });
    addLink(first, QStringLiteral("Pascal language for microcontrollers"), QStringLiteral("explorer-unit"),
            help(QStringLiteral("page_pascal.html")));
    TWelcomePanel *libraries = group(QStringLiteral("Libraries"), WelcomeColor(), darkBack);
    libraries->setObjectName(QStringLiteral("LibrariesPanel"));
    libraries->setFrameShape(QFrame::Box);
    // The last argument picks the dark link colours: this panel is filled with WelcomeColor, the
    // colour the other links are written in, and they could not be read on it.
    addLink(libraries, QStringLiteral("Using Libraries on your project"), QStringLiteral("library-explorer"),
            help(QStringLiteral("page_steplibraries.html")), false);
    startLayout->addStretch();
    m_startScrollBox->setWidget(start);
    // Wheel and mouse events of a scroll area arrive at its viewport, so the filter sits there and
    // not on the area.
    m_startScrollBox->viewport()->installEventFilter(this);
    m_projectPanel->installEventFilter(this);
    // Without tracking, move events come only while a button is held, and eventFilter could not
    // set the focus on mere hovering.
    m_startScrollBox->viewport()->setMouseTracking(true);
    m_startBar->addTab(m_startScrollBox, QStringLiteral("    Get Started     "));

    m_newsBrowser = new TNewsBrowser;
    m_newsBrowser->setObjectName(QStringLiteral("NewsBrowser"));
    m_startBar->addTab(m_newsBrowser, QStringLiteral("    Latest News     "));
    connect(m_newsBrowser, &QTextBrowser::anchorClicked, this, [this](const QUrl &link) {
        // The news is a page from the network: only its web links are
        // followed, never a local file.
        const QString scheme = link.scheme().toLower();
        // A relative link has an empty scheme and is dropped here too.
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
            return;
        if (m_actions.OpenWebPage)
            m_actions.OpenWebPage(link.toString());
    });

    m_newsTimer = new QTimer(this);
    m_newsTimer->setSingleShot(true);
    connect(m_newsTimer, &QTimer::timeout, this, [this] {
        if (m_reply) {
            // The flag is set before abort, because abort runs newsFinished at once and that reads
            // the flag to name the reason.
            m_newsTimedOut = true;
            m_reply->abort();
        }
    });

    // Connected only after both tabs are in: adding the first tab makes it current and would
    // already emit the signal. The first fill of the recent list is therefore called directly
    // below.
    connect(m_startBar, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 0)
            RefreshRecentProjects();
        else
            DownloadNews();
    });
    RefreshRecentProjects();
}

TWelcomePageForm::~TWelcomePageForm()
{
    if (m_reply) {
        // abort emits finished at once; disconnected first, it cannot run newsFinished on a page
        // that is being destroyed.
        m_reply->disconnect(this);
        m_reply->abort();
    }
    // The wait cursor belongs to the whole application and would stay after the page is gone.
    if (m_cursorSet)
        QApplication::restoreOverrideCursor();
}

// The parent must already have a layout. The label is also noted in m_links, where Link finds it
// by its caption; recent projects are made elsewhere and are not in that list.
TIconLabel *TWelcomePageForm::addLink(QWidget *parent, const QString &caption, const QString &icon,
                                      std::function<void()> onClick, bool green)
{
    auto *label = new TIconLabel(shellIcon(icon), caption, parent);
    if (green)
        label->setLinkColors(WelcomeColor(), WelcomeColor().lighter(130));
    else
        label->setLinkColors(darkBack, Qt::black);
    connect(label, &TIconLabel::clicked, this, std::move(onClick));
    parent->layout()->addWidget(label);
    m_links.append(label);
    return label;
}

// The caption must match exactly. The first match in the order of creation is returned, or null
// when there is none.
TIconLabel *TWelcomePageForm::Link(const QString &caption) const
{
    for (TIconLabel *l : m_links)
        if (l->Caption() == caption)
            return l;
    return nullptr;
}

void TWelcomePageForm::RepaintStartPage()
{
    update();
}

QList<TIconLabel *> TWelcomePageForm::RecentLabels() const
{
    // The panel's children are the list itself, so no second record has to be kept in step. Only
    // direct children count, which leaves out the labels inside each entry.
    return m_projectPanel->findChildren<TIconLabel *>(QString(), Qt::FindDirectChildrenOnly);
}

void TWelcomePageForm::RefreshRecentProjects()
{
    // The old labels are deleted at once and not later, so RecentLabels does not find them next to
    // the new ones. The loop walks a separate list, which the deletions do not change.
    for (TIconLabel *label : RecentLabels())
        delete label;
    const QStringList files = m_actions.RecentProjects ? m_actions.RecentProjects() : QStringList();
    int k = 0;
    QFont font(QStringLiteral("Segoe UI"), 9);
    // The limit is applied before missing files are skipped, so a deleted project shortens the
    // list and no older one moves up to fill it.
    for (const QString &fileName : files.mid(0, core::TRecentProjects::MaxCount)) {
        if (!QFileInfo::exists(fileName))
            continue;
        auto *label = new TIconLabel(shellIcon(QStringLiteral("recent-project")), QFileInfo(fileName).fileName(),
                                     m_projectPanel);
        label->setObjectName(QStringLiteral("RecentProject%1").arg(k));
        label->FileName = fileName;
        label->setToolTip(fileName);
        label->setTextFont(font);
        label->setLinkColors(Qt::black, Qt::black);
        // The index counts only shown entries, so skipped files leave no gap: if the second of
        // three files is missing, the rows lie at 10 and 30. The width may still be provisional,
        // and eventFilter corrects it when the panel is resized.
        label->setGeometry(8, 10 + 20 * k, m_projectPanel->width() - 5, 18);
        connect(label, &TIconLabel::clicked, this, [this, fileName] { recentProjectClick(fileName); });
        // A child added to a parent that is already visible stays hidden until it is shown.
        label->show();
        ++k;
    }
}

void TWelcomePageForm::recentProjectClick(const QString &fileName)
{
    if (m_actions.CloseProjects && !m_actions.CloseProjects())
        return;
    // The extension must match in case.
    if (fileName.endsWith(QLatin1String(".kvproj"))) {
        if (m_actions.OpenProject)
            m_actions.OpenProject(fileName);
    } else if (fileName.endsWith(QLatin1String(".kvprojgrp"))) {
        if (m_actions.OpenProjectGroup)
            m_actions.OpenProjectGroup(fileName);
    }
}

void TWelcomePageForm::openProjectClick()
{
    // The file is chosen before anything is closed, so cancelling the dialog leaves the open
    // projects alone.
    const QString fileName = m_actions.ChooseProjectFile ? m_actions.ChooseProjectFile() : QString();
    if (fileName.isEmpty())
        return;
    if (m_actions.CloseProjects && !m_actions.CloseProjects())
        return;
    if (m_actions.OpenProject)
        m_actions.OpenProject(fileName);
}

// Watches two widgets: the project panel for its size, and the viewport of the start tab for the
// wheel and the mouse. Apart from the wheel, events go on to their widget.
bool TWelcomePageForm::eventFilter(QObject *watched, QEvent *event)
{
    // The recent projects take the panel's width once it has one (the list
    // is made before the page is laid out when the program starts).
    if (watched == m_projectPanel && event->type() == QEvent::Resize) {
        for (TIconLabel *label : RecentLabels())
            label->resize(m_projectPanel->width() - 5, label->height());
        // False lets the panel handle its own resize as well.
        return false;
    }
    if (watched == m_startScrollBox->viewport()) {
        if (event->type() == QEvent::Wheel) {
            const int delta = static_cast<QWheelEvent *>(event)->angleDelta().y();
            QScrollBar *bar = m_startScrollBox->verticalScrollBar();
            // Each wheel event moves the page by 15, whatever its delta; a delta of 120 and one of
            // 30 do the same. The scroll bar keeps the value within its range.
            if (delta > 0)
                bar->setValue(bar->value() - 15);
            else if (delta < 0)
                bar->setValue(bar->value() + 15);
            // The event ends here even when it moved nothing; passed on, it would scroll a second
            // time by the area's own step.
            return true;
        }
        if (event->type() == QEvent::MouseMove)
            m_startScrollBox->setFocus();
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// News

QString TWelcomePageForm::NewsFileName()
{
    return platform::programPath(QStringLiteral("User/news.html"));
}

// showNews compares the reason with this text to recognise the case of an unset address, so both
// must come from here.
QString TWelcomePageForm::NoNewsAddressText()
{
    return QStringLiteral("No news address is set: the news comes from the address of the RSSFeed setting, "
                          "which is empty.");
}

QByteArray TWelcomePageForm::NewsFailureText()
{
    return QByteArrayLiteral("<p>\r\n"
                             "    <h1 style=\"color: red;\">Unable to download content. Check your internet connection please.</h1>\r\n"
                             "</p>\r\n");
}

void TWelcomePageForm::DownloadNews()
{
    // A newer request replaces the running one. It is disconnected first, otherwise abort would
    // run newsFinished and show the old request's failure on the tab.
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    // Override cursors are stacked and showNews takes off only one. When a running download was
    // replaced above, the cursor is still set, and a second one would never be removed.
    if (!m_cursorSet) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_cursorSet = true;
    }
    const QString address = m_actions.NewsAddress ? m_actions.NewsAddress().trimmed() : QString();
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    // Both early exits go through showNews, so the cursor is restored and NewsShown is emitted as
    // after a real download.
    if (address.isEmpty()) {
        showNews(true, NoNewsAddressText());
        return;
    }
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        showNews(true, QStringLiteral("The news address \"%1\" is no http or https address.").arg(address));
        return;
    }
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    // The reply's handlers and newsFinished share these three members, so they start fresh for
    // each request.
    m_newsBytes.clear();
    m_newsOverflow = false;
    m_newsTimedOut = false;
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, [this] {
        if (!m_reply)
            return;
        m_newsBytes += m_reply->readAll();
        if (m_newsBytes.size() > NewsByteLimit) {
            // The flag comes before abort, and abort comes last: it runs newsFinished at once,
            // which reads the flag and sets m_reply to null. The part already received is dropped,
            // since it will not be shown.
            m_newsOverflow = true;
            m_newsBytes.clear();
            m_reply->abort();
        }
    });
    connect(m_reply, &QNetworkReply::finished, this, &TWelcomePageForm::newsFinished);
    // Started once per request and not renewed by arriving data, so it limits the whole download,
    // including a server that sends very slowly.
    m_newsTimer->start(m_newsTimeoutMs);
}

void TWelcomePageForm::newsFinished()
{
    m_newsTimer->stop();
    QNetworkReply *reply = m_reply;
    // Taken out of the member first, so the timer and the read handler find no reply to act on
    // while this one is judged.
    m_reply = nullptr;
    if (!reply)
        return;
    reply->deleteLater();
    // Fetches what arrived after the last readyRead. The size is therefore checked once more
    // below.
    if (!m_newsOverflow && reply->error() == QNetworkReply::NoError)
        m_newsBytes += reply->readAll();
    // 0 when the reply carries no HTTP status; the status test below then does not apply.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString address = reply->url().toString();
    QString why;
    // The page's own aborts also leave an error on the reply. Size and time are tested before that
    // error, so the message names the real cause and not just a cancelled operation.
    if (m_newsOverflow || m_newsBytes.size() > NewsByteLimit)
        why = QStringLiteral("The news page of %1 is larger than %2 MB.").arg(address).arg(NewsByteLimit >> 20);
    else if (m_newsTimedOut)
        why = QStringLiteral("%1 did not answer within %2 s.").arg(address).arg(m_newsTimeoutMs / 1000.0);
    else if (reply->error() != QNetworkReply::NoError)
        why = QStringLiteral("%1: %2").arg(address, reply->errorString());
    else if (status && status != 200)
        why = QStringLiteral("%1: the server answered %2 %3.")
                  .arg(address)
                  .arg(status)
                  .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    if (why.isEmpty()) {
        // On success the page is stored first, and showNews then reads it back from the file, so
        // the tab shows exactly what was kept.
        QDir().mkpath(QFileInfo(NewsFileName()).absolutePath());
        const QString error = platform::writeFileAtomically(NewsFileName(), m_newsBytes);
        if (!error.isEmpty()) {
            showNews(true, QStringLiteral("The news cannot be kept: %1").arg(error));
            return;
        }
    }
    showNews(!why.isEmpty(), why);
}

// The single end of each news attempt. On failure it composes a page from the reason and stores it
// over the last news; on success it shows the stored file.
void TWelcomePageForm::showNews(bool failed, const QString &why)
{
    QString html;
    if (failed) {
        core::logWarning(QStringLiteral("News: %1").arg(why));
        // The reason on the tab; without an address there is no connection to
        // check either. The file keeps the page the tab shows.
        html = why == NoNewsAddressText() ? QString() : QString::fromLatin1(NewsFailureText());
        // A reason of several lines becomes one paragraph per line. It may hold an address or a
        // server's words, so it is escaped and appears as text and not as markup.
        for (const QString &line : why.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            html += QStringLiteral("<p>%1</p>\r\n").arg(line.toHtmlEscaped());
        QDir().mkpath(QFileInfo(NewsFileName()).absolutePath());
        // If even this page cannot be written, that reason is added on the tab only; nothing is
        // tried again.
        if (const QString error = platform::writeFileAtomically(NewsFileName(), html.toUtf8()); !error.isEmpty())
            html += QStringLiteral("<p>%1</p>").arg(error.toHtmlEscaped());
    } else {
        QByteArray bytes;
        if (const QString error =
                platform::readRegularFile(NewsFileName(), platform::TReadKind{"news file", NewsByteLimit}, bytes);
            error.isEmpty()) {
            // The file holds the bytes as the server sent them, so the character set is found from
            // a byte order mark or the meta tag, with UTF-8 when neither helps.
            QStringDecoder decoder = QStringDecoder::decoderForHtml(bytes);
            if (!decoder.isValid())
                decoder = QStringDecoder(QStringDecoder::Utf8);
            html = decoder(bytes);
        } else {
            html = QStringLiteral("<p>%1</p>").arg(error.toHtmlEscaped());
        }
    }
    m_newsBrowser->setHtml(html);
    m_newsBytes.clear();
    // The flag makes sure only a cursor set by DownloadNews is taken off, and only once.
    if (m_cursorSet) {
        QApplication::restoreOverrideCursor();
        m_cursorSet = false;
    }
    // Comes last, when the text is in place and the cursor is back. A download replaced by a newer
    // one does not emit it.
    emit NewsShown();
}

void RegisterWelcomePageViewer()
{
    // Each welcome document gets a form of its own with the program's real actions; the parent
    // given here owns it.
    RegisterDocumentViewer(dcWelcomePage, [](TDocument &, QWidget *parent) -> QWidget * {
        return new TWelcomePageForm(DefaultWelcomeActions(), parent);
    });
}

} // namespace velmora::shell
