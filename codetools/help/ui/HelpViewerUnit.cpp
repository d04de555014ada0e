/*
 * Shows help pages in a browser beside a navigation tree and a search list. The constructor builds
 * the widgets, then fills the tree from the store's map and from the libraries of the device. Tree
 * clicks, search results, links to help pages and the history buttons end in navigate, which sets
 * the browser's source; the browser then asks loadResource, and through it fetch, for the content.
 * Tree nodes and search rows carry page, title and source in item data roles, where source 0 means
 * the help store and 1 a library. Hints for link titles run on their own timer, fed by mouse moves
 * over the browser.
 */
#include "codetools/help/ui/HelpViewerUnit.h"

#include "platform/ui/RefusedResource.h"

#include "codetools/help/HelpMap.h"
#include "core/settings/CodeAssistSettings.h"
#include "core/data/DataFile.h"
#include "core/library/EmbeddedLibraryUnit.h"
#include "core/library/EmbeddedLibraryUtils.h"
#include "core/base/Exceptions.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "core/base/Prompter.h"
#include "platform/InstallPaths.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSet>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace velmora::codetools::ui {

namespace {

const QString libraryPageName = QStringLiteral("page_libraries.html");
const QString caption = QStringLiteral("Help Center");

} // namespace

// ---------------------------------------------------------------------------

THelpBrowser::THelpBrowser(THelpViewerForm *form, QWidget *parent) : QTextBrowser(parent), m_form(form) {}

// Qt calls this for the page itself and for what the page refers to, such as pictures. A relative
// name is resolved against the page shown, because fetch picks the connection by the URL's
// protocol.
QVariant THelpBrowser::loadResource(int type, const QUrl &name)
{
    const QUrl url = name.isRelative() ? source().resolved(name) : name;
    return m_form->fetch(type, url);
}

// Draws the whole cell without calling the base class, so the style's own selection bar does not
// appear: a selected row gets bold blue text in a rounded frame instead.
void THelpTreeDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    painter->fillRect(option.rect, Qt::white);
    const bool selected = option.state & QStyle::State_Selected;
    const QString text = index.data(Qt::DisplayRole).toString();
    QFont font = option.font;
    // The font must be bold before the metrics are taken, or the frame would be too narrow for the
    // text.
    font.setBold(selected);
    const QColor blue(0, 0, 255);
    if (selected) {
        const QFontMetrics metrics(font);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(blue);
        // The frame is as wide as the text plus 6 pixels, but stays inside the cell: text of 50
        // pixels in a cell of 200 gives 56, in a cell of 40 it gives 39.
        const QRect frame(option.rect.left(), option.rect.top() + 1,
                          qMin(metrics.horizontalAdvance(text) + 6, option.rect.width() - 1), option.rect.height() - 3);
        painter->drawRoundedRect(frame, 5, 5);
    }
    painter->setFont(font);
    painter->setPen(selected ? blue : QColor(Qt::black));
    painter->drawText(option.rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
    painter->restore();
}

// ---------------------------------------------------------------------------

THelpViewerForm::THelpViewerForm(QWidget *parent, const QString &storeFileName, const QString *deviceName)
    : QWidget(parent),
      m_storeFileName(storeFileName.isEmpty() ? platform::programPath(QStringLiteral("Help.hlp")) : storeFileName)
{
    setObjectName(QStringLiteral("HelpViewerForm"));
    // A null pointer means "use the current project's device". A pointer to an empty string is a
    // device that was set, to none, and then the tree gets no library nodes.
    if (deviceName) {
        m_deviceName = *deviceName;
        m_deviceSet = true;
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto *bar = new QHBoxLayout;
    auto button = [this, bar](const QString &text) {
        auto *b = new QToolButton(this);
        b->setText(text);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setAutoRaise(true);
        bar->addWidget(b);
        return b;
    };
    m_findButton = button(QStringLiteral("Find"));
    m_backButton = button(QStringLiteral("Back"));
    m_forwardButton = button(QStringLiteral("Forward"));
    bar->addStretch();
    layout->addLayout(bar);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    layout->addWidget(splitter, 1);
    m_tabs = new QTabWidget(splitter);
    m_menuView = new QTreeWidget;
    m_menuView->setObjectName(QStringLiteral("MenuView"));
    m_menuView->setHeaderHidden(true);
    // As wide as its widest row: the tree scrolls sideways instead of cutting it.
    m_menuView->header()->setStretchLastSection(false);
    m_menuView->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The delegate has the tree as its parent and is deleted with it; setItemDelegate does not
    // take ownership.
    m_menuView->setItemDelegate(new THelpTreeDelegate(m_menuView));
    m_menuView->setStyleSheet(
        QStringLiteral("QTreeView { background: white; } QTreeView::branch:selected { background: white; }"));
    m_tabs->addTab(m_menuView, QStringLiteral(" Navigation "));

    auto *searchPage = new QWidget;
    auto *searchLayout = new QVBoxLayout(searchPage);
    auto *searchRow = new QHBoxLayout;
    m_searchEdit = new QLineEdit;
    m_searchEdit->setObjectName(QStringLiteral("SearchEdit"));
    m_searchButton = new QPushButton(QStringLiteral("Search"));
    // Matches the empty edit field; textChanged switches the button from then on.
    m_searchButton->setEnabled(false);
    searchRow->addWidget(m_searchEdit, 1);
    searchRow->addWidget(m_searchButton);
    searchLayout->addLayout(searchRow);
    searchLayout->addWidget(new QLabel(QStringLiteral("Result :")));
    m_searchView = new QTreeWidget;
    m_searchView->setObjectName(QStringLiteral("SearchView"));
    m_searchView->setHeaderLabels({QStringLiteral("Page")});
    m_searchView->setRootIsDecorated(false);
    searchLayout->addWidget(m_searchView, 1);
    m_tabs->addTab(searchPage, QStringLiteral(" Search "));

    m_browser = new THelpBrowser(this, splitter);
    m_browser->setObjectName(QStringLiteral("FrameBrowser"));
    // With links not opened by the browser itself, a click only emits anchorClicked, and
    // FrameBrowserHotSpotClick decides what may be followed.
    m_browser->setOpenLinks(false);
    m_browser->setOpenExternalLinks(false);
    QPalette palette = m_browser->palette();
    palette.setColor(QPalette::Base, Qt::white);
    m_browser->setPalette(palette);
    m_browser->setContextMenuPolicy(Qt::CustomContextMenu);
    // Without tracking, moves would arrive only while a mouse button is held, and the hints depend
    // on plain hovering.
    m_browser->viewport()->setMouseTracking(true);
    m_browser->viewport()->installEventFilter(this);
    splitter->addWidget(m_browser);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({260, 740});

    m_copyAction = new QAction(QStringLiteral("Copy"), this);
    m_selectAllAction = new QAction(QStringLiteral("Select All"), this);
    // Nothing is selected yet; copyAvailable keeps the action in step with the selection later on.
    m_copyAction->setEnabled(false);
    connect(m_copyAction, &QAction::triggered, m_browser, &QTextBrowser::copy);
    connect(m_selectAllAction, &QAction::triggered, m_browser, &QTextBrowser::selectAll);
    connect(m_browser, &QTextBrowser::copyAvailable, m_copyAction, &QAction::setEnabled);
    connect(m_browser, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        QMenu menu(this);
        menu.addAction(m_copyAction);
        menu.addAction(m_selectAllAction);
        menu.exec(m_browser->viewport()->mapToGlobal(pos));
    });

    m_hintTimer = new QTimer(this);
    m_hintTimer->setInterval(HintTickMs);
    connect(m_hintTimer, &QTimer::timeout, this, &THelpViewerForm::hintTick);

    connect(m_menuView, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { MenuViewClick(item); });
    connect(m_searchEdit, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_searchButton->setEnabled(!text.isEmpty()); });
    connect(m_searchButton, &QPushButton::clicked, this, &THelpViewerForm::SearchButtonClick);
    connect(m_searchEdit, &QLineEdit::returnPressed, this, &THelpViewerForm::SearchButtonClick);
    connect(m_searchView, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item) { SearchViewDblClick(item); });
    connect(m_backButton, &QToolButton::clicked, this, &THelpViewerForm::BackButtonClick);
    connect(m_forwardButton, &QToolButton::clicked, this, &THelpViewerForm::ForwardButtonClick);
    connect(m_findButton, &QToolButton::clicked, this, &THelpViewerForm::FindButtonClick);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &THelpViewerForm::FrameBrowserHotSpotClick);

    // The tree view has to exist by now, since newNode adds top-level items to it.
    buildTree();
    updateHistoryButtons();
}

THelpViewerForm::~THelpViewerForm() = default;

// The order matters: addLibraries uses an index into this list as an index into the nodes
// buildTree made from it, and falls back to index 4. The texts are also compared with the first
// element of a library's tree path, so changing the spelling of one changes where libraries land.
QStringList THelpViewerForm::LibraryCategories()
{
    return {QStringLiteral("Standard Peripheral Libraries"), QStringLiteral("Extended Peripheral Libraries"),
            QStringLiteral("Display Driver Libraries"),      QStringLiteral("Communication Libraries"),
            QStringLiteral("Miscelaneous Libraries"),        QStringLiteral("Helper Routines Libraries")};
}

// Makes a node and hands it to its parent, or to the tree itself when parent is null; either one
// then owns it. The three data roles are what the click, link and search handlers read later.
QTreeWidgetItem *THelpViewerForm::newNode(QTreeWidgetItem *parent, const QString &text, const QString &page,
                                          const QString &title, int source)
{
    auto *item = new QTreeWidgetItem(QStringList{text});
    item->setData(0, PageRole, page);
    item->setData(0, TitleRole, title);
    item->setData(0, SourceRole, source);
    if (parent)
        parent->addChild(item);
    else
        m_menuView->addTopLevelItem(item);
    return item;
}

// Turns the flat depth-first list of the map into a tree and hangs the library categories under
// the map's last node. When the store can't be read or the map decodes to nothing, last stays null
// and the categories become top-level nodes.
void THelpViewerForm::buildTree()
{
    QList<THelpMapNode> nodes;
    try {
        core::TDataFile store(m_storeFileName);
        QByteArray map;
        if (store.ReadStream(QStringLiteral("FILEMAP"), QStringLiteral("MAP"), map) >= 0)
            nodes = DecodeHelpMap(map);
    } catch (const core::EVelmoraException &) {
        nodes.clear();
    }
    QList<QTreeWidgetItem *> path;
    QTreeWidgetItem *last = nullptr;
    for (const THelpMapNode &node : nodes) {
        // path holds the chain of ancestors. Cutting it to the node's depth leaves the parent at
        // its end: for depths 0, 1, 1 the third node cuts [A, B] back to [A] and becomes a child
        // of A. DecodeHelpMap lets a depth grow by at most one, so resize never pads the chain
        // with null parents.
        path.resize(node.Depth);
        last = newNode(node.Depth ? path.last() : nullptr, node.Text, node.Page, node.Title, 0);
        path.append(last);
    }
    QList<QTreeWidgetItem *> categories;
    for (const QString &category : LibraryCategories())
        categories.append(newNode(last, category, libraryPageName, category, 0));
    addLibraries(categories);
}

// Adds one node for each published library of the device, below its category and the folders named
// by its TreeRoot. Without a device, or when the list of files can't be had, the categories stay
// empty.
void THelpViewerForm::addLibraries(const QList<QTreeWidgetItem *> &categories)
{
    QString device = m_deviceName;
    if (!m_deviceSet)
        device = core::CurrentProject() ? core::CurrentProject()->Device() : QString();
    if (device.isEmpty())
        return;
    QList<core::TLibraryFile> files;
    try {
        files = core::DeviceLibraryFiles(device, 0);
    } catch (const core::EVelmoraException &) {
        return;
    }
    const QStringList names = LibraryCategories();
    for (const core::TLibraryFile &file : files) {
        core::TEmbeddedLibrary library;
        try {
            library.LoadFromFile(file.FileName);
        } catch (const core::EVelmoraException &) {
            // One library that fails to load must not cost the others their nodes.
            continue;
        }
        if (!library.IsPublished)
            continue;
        QStringList elements = core::CommaTextToList(library.TreeRoot, QLatin1Char('\\'));
        elements.removeAll(QString());
        // A path that names no category goes, whole, under the miscellaneous one.
        int category = elements.isEmpty() ? -1 : int(names.indexOf(elements.first()));
        for (int i = 0; category < 0 && !elements.isEmpty() && i < names.size(); ++i)
            if (names[i].compare(elements.first(), Qt::CaseInsensitive) == 0)
                category = i;
        if (category >= 0)
            elements.removeFirst();
        else
            category = 4;
        QTreeWidgetItem *node = categories[category];
        // Walks down one folder at a time and reuses a child whose text matches regardless of
        // case, so libraries with the same path share their folder nodes. A folder made here shows
        // the libraries page.
        for (const QString &element : elements) {
            QTreeWidgetItem *found = nullptr;
            for (int i = 0; !found && i < node->childCount(); ++i)
                if (node->child(i)->text(0).compare(element, Qt::CaseInsensitive) == 0)
                    found = node->child(i);
            node = found ? found : newNode(node, element, libraryPageName, element, 0);
        }
        // The page is stored in the full "ID/ID.html" form, which pageUrl passes on unchanged
        // because of its slash.
        newNode(node, library.Title, file.ID + QLatin1Char('/') + file.ID + QStringLiteral(".html"), library.Title, 1);
    }
}

QUrl THelpViewerForm::pageUrl(int source, const QString &page) const
{
    if (source == 1) {
        const QString path = page.contains(QLatin1Char('/')) ? page : page + QLatin1Char('/') + page + QStringLiteral(".html");
        // The path form keeps the library name's case (a host would be lower-cased).
        return QUrl(QStringLiteral("lib:/") + path);
    }
    return QUrl(QStringLiteral("strm:///") + page);
}

void THelpViewerForm::ShowFirstPage()
{
    if (m_menuView->topLevelItemCount() == 0)
        return;
    QTreeWidgetItem *first = m_menuView->topLevelItem(0);
    m_menuView->setFocus();
    first->setExpanded(true);
    // Selecting an item in code does not emit itemClicked, so the page has to be loaded explicitly
    // below.
    m_menuView->setCurrentItem(first);
    m_currentPage = first->data(0, PageRole).toString();
    navigate(pageUrl(first->data(0, SourceRole).toInt(), m_currentPage), true);
}

// Entry for callers that know the page; an empty page means the first one of the tree. The anchor
// is applied last, as it can only be found once the page is loaded.
void THelpViewerForm::ShowPage(int source, const QString &page, const QString &anchor)
{
    if (page.isEmpty()) {
        ShowFirstPage();
    } else {
        // m_currentPage is compared with the page stored in the nodes, so a bare library name is
        // brought to the same "ID/ID.html" form that addLibraries stores.
        m_currentPage = source == 1 && !page.contains(QLatin1Char('/'))
                            ? page + QLatin1Char('/') + page + QStringLiteral(".html")
                            : page;
        navigate(pageUrl(source, page), true);
    }
    if (!anchor.isEmpty())
        m_browser->scrollToAnchor(anchor);
}

// Loads a URL into the browser and keeps the form's own history. remember is false for Back and
// Forward, which move through existing entries and must neither add one nor cut off those ahead.
void THelpViewerForm::navigate(const QUrl &url, bool remember)
{
    const QUrl shown = m_browser->source();
    // setSource does not load a document again when the URL differs at most in its fragment. The
    // reload fetches the page anew, which also drops the marks highlight left in the text.
    if (shown.isValid() && shown.adjusted(QUrl::RemoveFragment) == url.adjusted(QUrl::RemoveFragment)
        && url.fragment().isEmpty())
        m_browser->reload();
    else
        m_browser->setSource(url);
    // The browser's own history is emptied, so m_history remains the one list the buttons work
    // from.
    m_browser->clearHistory();
    if (remember) {
        // A new page replaces whatever lay ahead: with A, B, C and index 0, going to D leaves A, D
        // and index 1.
        while (m_history.size() > m_historyIndex + 1)
            m_history.removeLast();
        m_history.append(url.toString());
        // The oldest entries go first when the limit is passed. The index is set after the
        // trimming, since removing from the front shifts the positions.
        while (m_history.size() > HistoryLimit)
            m_history.removeFirst();
        m_historyIndex = int(m_history.size()) - 1;
    }
    updateHistoryButtons();
}

void THelpViewerForm::updateHistoryButtons()
{
    m_backButton->setEnabled(m_historyIndex > 0);
    m_forwardButton->setEnabled(m_historyIndex >= 0 && m_historyIndex < m_history.size() - 1);
}

void THelpViewerForm::BackButtonClick()
{
    if (m_historyIndex <= 0)
        return;
    // The index moves before navigate runs, because navigate updates both buttons from it.
    --m_historyIndex;
    navigate(QUrl(m_history.at(m_historyIndex)), false);
}

void THelpViewerForm::ForwardButtonClick()
{
    if (m_historyIndex + 1 >= m_history.size())
        return;
    ++m_historyIndex;
    navigate(QUrl(m_history.at(m_historyIndex)), false);
}

void THelpViewerForm::MenuViewClick(QTreeWidgetItem *item)
{
    if (!item || !item->data(0, PageRole).isValid())
        return;
    const QString page = item->data(0, PageRole).toString();
    // A click on a node whose page was already chosen does nothing. The library categories share
    // one page, so going from one to the next does not load it again.
    if (page.isEmpty() || page == m_currentPage)
        return;
    m_currentPage = page;
    navigate(pageUrl(item->data(0, SourceRole).toInt(), page), true);
}

// Delivers the content for a URL the browser asks for. Pictures use a connection of their own, so
// that m_connection goes on holding the one of the page. For the rest the reply is a string in
// each case: the page, the escaped text of an error, or an empty string for a protocol that has no
// connection.
QVariant THelpViewerForm::fetch(int type, const QUrl &url)
{
    const QString text = url.toString();
    // Only the store's pictures: for any other Qt would read the local file.
    if (type == QTextDocument::ImageResource) {
        const QVariant refused = platform::ui::refusedResource(type);
        std::unique_ptr<TURLConnection> picture = CreateConnection(text);
        if (!picture)
            return refused;
        try {
            picture->Get(text);
        } catch (const core::EVelmoraException &) {
            return refused;
        }
        QImage image;
        // A status other than 200 comes with a page in place of a picture, and bytes that don't
        // decode are no picture either; both get the refused resource.
        if (picture->StatusCode() != 200 || !image.loadFromData(picture->Result()))
            return refused;
        return image;
    }
    if (type == QTextDocument::HtmlResource)
        ++m_documentRequests;
    // The hint belongs to a link of the page that is about to go.
    hideHint();
    m_connection.reset();
    m_connection = CreateConnection(text);
    if (!m_connection)
        return QString();
    // A device given to the form is passed on, so that the page is built for the same device as
    // the tree. Otherwise the connection takes the current project's, as addLibraries does.
    if (auto *library = dynamic_cast<TLibraryConnection *>(m_connection.get()); library && m_deviceSet)
        library->SetDeviceName(m_deviceName);
    try {
        m_connection->Get(text);
    } catch (const core::EVelmoraException &e) {
        m_connection.reset();
        // The message is shown as the page, so it is escaped to keep its characters from being
        // read as markup.
        return e.message().toHtmlEscaped();
    }
    return QString::fromLatin1(m_connection->Result());
}

// Sorts a clicked link into three cases: web addresses go to m_opener or else to the desktop, a
// bare fragment scrolls within the page and makes no history entry, and the rest is followed only
// for the two help protocols. After a jump the tree is brought in line with the page.
void THelpViewerForm::FrameBrowserHotSpotClick(const QUrl &link)
{
    const QString scheme = link.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        if (m_opener)
            m_opener(link);
        else
            QDesktopServices::openUrl(link);
        return;
    }
    if (link.scheme().isEmpty() && link.path().isEmpty() && link.hasFragment()) {
        m_browser->scrollToAnchor(link.fragment());
        return;
    }
    const QUrl target = link.isRelative() ? m_browser->source().resolved(link) : link;
    const QString targetScheme = target.scheme().toLower();
    // Only our own pages are followed: nothing reaches the file system or a
    // program behind another protocol.
    if (targetScheme != QLatin1String("strm") && targetScheme != QLatin1String("lib"))
        return;
    navigate(target, true);
    if (!target.fragment().isEmpty())
        m_browser->scrollToAnchor(target.fragment());
    // The browser hands over the link resolved against the page shown: its
    // node is the one whose page the target names ("strm:///page.html" is
    // "page.html", "lib://ID/ID.html" is "ID/ID.html", a host in lower case).
    const QString linkText = link.toString();
    const QString targetPage = targetScheme == QLatin1String("strm")
        ? target.path().mid(target.path().startsWith(QLatin1Char('/')) ? 1 : 0)
        : target.host() + target.path();
    const int targetSource = targetScheme == QLatin1String("lib") ? 1 : 0;
    // The first node in tree order that matches wins, and a target without a matching node leaves
    // the selection as it was. Library names are compared without case because the host part of a
    // URL loses it.
    for (QTreeWidgetItemIterator it(m_menuView); *it; ++it) {
        const QString page = (*it)->data(0, PageRole).toString();
        if (page == linkText
            || ((*it)->data(0, SourceRole).toInt() == targetSource
                && page.compare(targetPage, targetSource == 1 ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0)) {
            m_menuView->setCurrentItem(*it);
            m_currentPage = page;
            break;
        }
    }
}

// Fills the result list with the store pages that contain the text, ignoring case. The pages to
// look at come from the tree, so a record no node refers to is not searched; library nodes are
// passed over, as their pages are not records of the store.
void THelpViewerForm::SearchButtonClick()
{
    m_searchView->clear();
    const QString text = m_searchEdit->text();
    if (text.isEmpty())
        return;
    core::TDataFile store(m_storeFileName);
    // Each page once, under the first node that shows it (the library
    // categories all show the libraries page).
    QSet<QString> searched;
    for (QTreeWidgetItemIterator it(m_menuView); *it; ++it) {
        const QTreeWidgetItem *node = *it;
        const QString page = node->data(0, PageRole).toString();
        if (page.isEmpty() || node->data(0, SourceRole).toInt() != 0 || searched.contains(page))
            continue;
        searched.insert(page);
        QByteArray html;
        try {
            // The record name is the page without its last extension, in upper case:
            // "page_release.html" is read as "PAGE_RELEASE". A negative result means there is
            // nothing to search and the loop goes on.
            if (store.ReadStream(QStringLiteral("HTML"), QFileInfo(page).completeBaseName().toUpper(), html) < 0)
                continue;
        } catch (const core::EVelmoraException &) {
            // A read error ends the search, but the rows found so far stay in the list.
            return;
        }
        if (!QString::fromLatin1(html).contains(text, Qt::CaseInsensitive))
            continue;
        // Created with the view as parent, the row is already in the list and is deleted by the
        // clear of the next search.
        auto *row = new QTreeWidgetItem(m_searchView, QStringList{node->data(0, TitleRole).toString()});
        row->setData(0, PageRole, page);
        row->setData(0, TitleRole, node->data(0, TitleRole));
        row->setData(0, SourceRole, 0);
    }
}

void THelpViewerForm::SearchViewDblClick(QTreeWidgetItem *item)
{
    if (!item)
        return;
    const QString page = item->data(0, PageRole).toString();
    m_currentPage = page;
    navigate(pageUrl(0, page), true);
    // Has to follow navigate, since it marks the text of the document that is loaded at that
    // moment.
    highlight(m_searchEdit->text());
}

// Marks each occurrence in white on dark blue. The marks are formats in the loaded document only
// and are gone when a page is loaded again.
void THelpViewerForm::highlight(const QString &text)
{
    if (text.isEmpty())
        return;
    QTextDocument *document = m_browser->document();
    QTextCharFormat format;
    format.setBackground(QColor(0, 0, 128));
    format.setForeground(Qt::white);
    QTextCursor cursor = document->find(text, 0, QTextDocument::FindCaseSensitively);
    while (!cursor.isNull()) {
        // Merging changes just the two colours and keeps the rest of the format, such as a link's
        // target and title.
        cursor.mergeCharFormat(format);
        // The search resumes behind the match just found, so the loop moves forward and ends with
        // a null cursor.
        cursor = document->find(text, cursor, QTextDocument::FindCaseSensitively);
    }
}

// Searches from the browser's text cursor and selects the match, so repeated calls step from one
// match to the next. It does not wrap around: at the end, or for an empty text, it reports that
// and returns false. The three settings are kept to preset the next dialog.
bool THelpViewerForm::FindNext(const QString &text, bool matchCase, bool up)
{
    m_findText = text;
    m_findCase = matchCase;
    m_findUp = up;
    QTextDocument::FindFlags flags;
    if (matchCase)
        flags |= QTextDocument::FindCaseSensitively;
    if (up)
        flags |= QTextDocument::FindBackward;
    if (!text.isEmpty() && m_browser->find(text, flags))
        return true;
    core::inform(caption, QStringLiteral("No further occurances of \"") + text + QLatin1Char('"'));
    return false;
}

void THelpViewerForm::FindButtonClick()
{
    // The dialog is shown without blocking, so the page can be read and scrolled between searches.
    // It deletes itself on closing.
    auto *dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Find"));
    auto *layout = new QVBoxLayout(dialog);
    // Selected text takes precedence over the last text searched for.
    auto *edit = new QLineEdit(m_browser->textCursor().hasSelection() ? m_browser->textCursor().selectedText()
                                                                      : m_findText);
    auto *matchCase = new QCheckBox(QStringLiteral("Match case"));
    matchCase->setChecked(m_findCase);
    auto *up = new QRadioButton(QStringLiteral("Up"));
    auto *down = new QRadioButton(QStringLiteral("Down"));
    (m_findUp ? up : down)->setChecked(true);
    auto *row = new QHBoxLayout;
    row->addWidget(matchCase);
    row->addStretch();
    row->addWidget(up);
    row->addWidget(down);
    auto *findNext = new QPushButton(QStringLiteral("Find Next"));
    findNext->setDefault(true);
    layout->addWidget(edit);
    layout->addLayout(row);
    layout->addWidget(findNext);
    // With the dialog as context the connection ends with it, so the lambda can't run on deleted
    // controls.
    connect(findNext, &QPushButton::clicked, dialog,
            [this, edit, matchCase, up] { FindNext(edit->text(), matchCase->isChecked(), up->isChecked()); });
    dialog->show();
}

// ---------------------------------------------------------------------------
// Link hints

bool THelpViewerForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_browser->viewport()) {
        switch (event->type()) {
        case QEvent::MouseMove:
            hintMouseMove(static_cast<QMouseEvent *>(event)->position().toPoint());
            break;
        case QEvent::Leave:
            m_mouseInside = false;
            break;
        case QEvent::ToolTip:
            return true; // the window's own hint shows titles
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Finds the title of the link under the mouse and starts the hint timer when there is one. While
// the timer runs, only the position and title are recorded, and hintTick acts on them.
void THelpViewerForm::hintMouseMove(const QPoint &pos)
{
    m_mouseInside = true;
    m_mousePos = pos;
    // The mouse position is relative to the viewport, while the layout expects document
    // coordinates, so the scroll offsets are added: y 40 with the page scrolled by 300 is 340.
    const QPointF at(pos.x() + m_browser->horizontalScrollBar()->value(),
                     pos.y() + m_browser->verticalScrollBar()->value());
    const int p = m_browser->document()->documentLayout()->hitTest(at, Qt::ExactHit);
    QString title;
    // An exact hit test gives -1 where there is no text, and the title then stays empty.
    if (p >= 0) {
        const QTextBlock block = m_browser->document()->findBlock(p);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.contains(p)) {
                // Qt keeps the title attribute of a link as the tool tip of its character format.
                title = fragment.charFormat().toolTip();
                break;
            }
        }
    }
    m_titleUnderMouse = title;
    if (m_hintTimer->isActive() || !m_browser->hasFocus())
        return;
    if (title.isEmpty()) {
        m_hintText.clear();
        return;
    }
    m_hintText = title;
    m_hintTicks = 0;
    m_hintTimer->start();
}

// Runs the life of a hint, counted in timer ticks: it appears on the second tick over the same
// title and goes away on the twentieth. Leaving the viewport or the link ends it at once.
void THelpViewerForm::hintTick()
{
    if (!m_mouseInside || m_titleUnderMouse.isEmpty()) {
        hideHint();
        return;
    }
    // Another link starts over: the old hint is hidden and the new title again has to last two
    // ticks.
    if (m_titleUnderMouse != m_hintText) {
        m_hintText = m_titleUnderMouse;
        m_hintTicks = 0;
        if (m_hintWindow)
            m_hintWindow->hide();
        return;
    }
    if (++m_hintTicks >= 20) {
        hideHint();
        return;
    }
    if (m_hintTicks >= 2) {
        // Made on first need and then reused. Plain text format keeps a title that looks like HTML
        // from being rendered.
        if (!m_hintWindow) {
            m_hintWindow = new QLabel(this, Qt::ToolTip);
            m_hintWindow->setWordWrap(true);
            m_hintWindow->setMaximumWidth(300);
            m_hintWindow->setTextFormat(Qt::PlainText);
            m_hintWindow->setStyleSheet(
                QStringLiteral("QLabel { background: #ffffe1; color: black; border: 1px solid gray; padding: 2px; }"));
        }
        m_hintWindow->setText(m_hintText);
        m_hintWindow->adjustSize();
        // Placed 18 pixels below the last mouse position, so the hint follows the pointer from
        // tick to tick.
        m_hintWindow->move(m_browser->viewport()->mapToGlobal(m_mousePos) + QPoint(0, 18));
        m_hintWindow->show();
    }
}

// Stops the timer too, which lets the next mouse move over a titled link start a new hint. The
// window may not have been made yet.
void THelpViewerForm::hideHint()
{
    if (m_hintTimer)
        m_hintTimer->stop();
    if (m_hintWindow)
        m_hintWindow->hide();
    m_hintText.clear();
    m_hintTicks = 0;
}

bool THelpViewerForm::HintVisible() const
{
    return m_hintWindow && m_hintWindow->isVisible();
}

} // namespace velmora::codetools::ui
