#pragma once

// The Help Center: a navigation tree read from the help store's map (with the
// six library categories and the libraries of the current project's device),
// a full-text search over the store's pages and a browser for "strm" and
// "lib" pages (HelpConnections.h). The browser is a QTextBrowser: Qt's
// rich-text subset, no scripts, and every page, style sheet and picture comes
// through the connections in-process; nothing is loaded from the network.
// Web links (http, https) go to an opener, the desktop's browser by default.
//
// Back and Forward walk the window's own history of at most 15 pages. A
// damaged map gives the six categories at the root of the tree.

#include "codetools/help/HelpConnections.h"

#include <QPointer>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTextBrowser>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class QToolButton;

namespace velmora::codetools::ui {

class THelpViewerForm;

// The page view: documents, style sheets and pictures from the connections.
class THelpBrowser : public QTextBrowser
{
    Q_OBJECT
public:
    explicit THelpBrowser(THelpViewerForm *form, QWidget *parent = nullptr);
    QVariant loadResource(int type, const QUrl &name) override;

private:
    THelpViewerForm *m_form;
};

// Draws the tree's nodes: the selected one in blue bold text inside a blue
// rounded frame, the others black, all on white.
class THelpTreeDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

class THelpViewerForm : public QWidget
{
    Q_OBJECT
public:
    static constexpr int HistoryLimit = 15;
    static constexpr int HintTickMs = 200;
    // Item data of a tree node or search row.
    enum { PageRole = Qt::UserRole + 1, TitleRole, SourceRole };

    // The help store beside the program unless told otherwise; the device
    // of the current project unless told otherwise (nullptr: the project's).
    explicit THelpViewerForm(QWidget *parent = nullptr, const QString &storeFileName = QString(),
                             const QString *deviceName = nullptr);
    ~THelpViewerForm() override;

    static QStringList LibraryCategories();

    // The first node's page, focused and selected.
    void ShowFirstPage();
    // Source 0 a help store page, 1 a library page (its name, or
    // "ID/ID.html"); the tree selection stays. Then the anchor, if any.
    void ShowPage(int source, const QString &page, const QString &anchor = QString());

    // Web links go here (QDesktopServices::openUrl when empty).
    using TLinkOpener = std::function<void(const QUrl &url)>;
    void SetLinkOpener(TLinkOpener opener) { m_opener = std::move(opener); }

    // ---- What the window holds (also for tests)
    QTreeWidget *MenuView() const { return m_menuView; }
    QTreeWidget *SearchView() const { return m_searchView; }
    QLineEdit *SearchEdit() const { return m_searchEdit; }
    QPushButton *SearchButton() const { return m_searchButton; }
    THelpBrowser *FrameBrowser() const { return m_browser; }
    QToolButton *BackButton() const { return m_backButton; }
    QToolButton *ForwardButton() const { return m_forwardButton; }
    QToolButton *FindButton() const { return m_findButton; }
    QAction *CopyAction() const { return m_copyAction; }
    QAction *SelectAllAction() const { return m_selectAllAction; }
    QString CurrentPage() const { return m_currentPage; }
    QStringList History() const { return m_history; }
    int HistoryIndex() const { return m_historyIndex; }
    // The link hint's text and whether it is shown.
    QString HintText() const { return m_hintText; }
    bool HintVisible() const;
    // How many pages were fetched (document requests).
    int DocumentRequests() const { return m_documentRequests; }

    // ---- Commands
    void MenuViewClick(QTreeWidgetItem *item);
    void SearchButtonClick();
    void SearchViewDblClick(QTreeWidgetItem *item);
    void BackButtonClick();
    void ForwardButtonClick();
    void FrameBrowserHotSpotClick(const QUrl &link);
    // The find dialog's search; false (after the message) when nothing more
    // is found.
    bool FindNext(const QString &text, bool matchCase, bool up);
    void FindButtonClick();

    // The bytes of a page or picture through its connection.
    QVariant fetch(int type, const QUrl &url);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildTree();
    void addLibraries(const QList<QTreeWidgetItem *> &categories);
    QTreeWidgetItem *newNode(QTreeWidgetItem *parent, const QString &text, const QString &page,
                             const QString &title, int source);
    QUrl pageUrl(int source, const QString &page) const;
    void navigate(const QUrl &url, bool remember);
    void updateHistoryButtons();
    void highlight(const QString &text);
    void hintMouseMove(const QPoint &pos);
    void hintTick();
    void hideHint();

    QString m_storeFileName;
    QString m_deviceName;
    bool m_deviceSet = false;
    QTreeWidget *m_menuView = nullptr;
    QTreeWidget *m_searchView = nullptr;
    QLineEdit *m_searchEdit = nullptr;
    QPushButton *m_searchButton = nullptr;
    QTabWidget *m_tabs = nullptr;
    THelpBrowser *m_browser = nullptr;
    QToolButton *m_backButton = nullptr;
    QToolButton *m_forwardButton = nullptr;
    QToolButton *m_findButton = nullptr;
    QAction *m_copyAction = nullptr;
    QAction *m_selectAllAction = nullptr;
    std::unique_ptr<TURLConnection> m_connection;
    TLinkOpener m_opener;
    QString m_currentPage;
    QStringList m_history;
    int m_historyIndex = -1;
    int m_documentRequests = 0;
    // Link hints.
    QTimer *m_hintTimer = nullptr;
    QLabel *m_hintWindow = nullptr;
    QString m_hintText;
    QString m_titleUnderMouse;
    QPoint m_mousePos;
    bool m_mouseInside = false;
    int m_hintTicks = 0;
    // The find dialog's settings.
    QString m_findText;
    bool m_findCase = false;
    bool m_findUp = false;
};

} // namespace velmora::codetools::ui
