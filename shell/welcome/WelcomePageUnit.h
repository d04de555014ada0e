#pragma once

// The welcome page, the first tab of the work area: the first actions (new
// project, new unit, open project), the recent projects, links into the help
// store and a news page downloaded from the RSSFeed setting.
//
// The news download runs in the background: http and https only, at most
// NewsTimeoutMs, at most NewsByteLimit bytes; any failure writes the red
// heading instead. The page is saved as User/news.html (atomically, User/
// made when missing) and shown in a QTextBrowser that runs no scripts and
// loads nothing but the "/news" picture: no remote or local resources.
//
// What the clicks do goes through TWelcomeActions, so tests watch them; the
// program's actions reach the main window and the document manager.

#include "shell/documents/DocumentManagerUnit.h"

#include <QByteArray>
#include <QFrame>
#include <QImage>
#include <QNetworkReply>
#include <QPointer>
#include <QStringList>
#include <QTextBrowser>
#include <QWidget>

#include <functional>

class QLabel;
class QNetworkAccessManager;

class QScrollArea;
class QTabWidget;
class QTimer;

namespace velmora::shell {

struct TWelcomeActions {
    std::function<QStringList()> RecentProjects;
    std::function<bool()> CloseProjects;
    std::function<void()> NewProject;
    std::function<void(const QString &fileName)> OpenProject;
    std::function<void(const QString &fileName)> OpenProjectGroup;
    std::function<void()> NewUnit;
    std::function<void(const QString &page)> ShowHelpPage;
    std::function<void(const QString &address)> OpenWebPage;
    std::function<void(const QString &folder)> OpenFolder;
    // The Open dialog: the chosen file, '' when cancelled.
    std::function<QString()> ChooseProjectFile;
    std::function<QString()> NewsAddress;
};

// The actions of the running program.
TWelcomeActions DefaultWelcomeActions();

// The colour of the links, the selected tab and the fourth group's panel.
inline QColor WelcomeColor()
{
    return QColor(96, 238, 103);
}

// A panel that draws a white triangle into its bottom-right corner.
class TWelcomePanel : public QFrame
{
public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A clickable label with an icon.
class TIconLabel : public QWidget
{
    Q_OBJECT
public:
    TIconLabel(const QIcon &icon, const QString &caption, QWidget *parent = nullptr);
    QString Caption() const;
    QString FileName;
    void setLinkColors(const QColor &normal, const QColor &hover);
    void setTextFont(const QFont &font);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void applyColor(const QColor &color);
    QLabel *m_icon;
    QLabel *m_text;
    QColor m_normal, m_hover;
};

// The news view: nothing is loaded but the "/news" picture.
class TNewsBrowser : public QTextBrowser
{
public:
    explicit TNewsBrowser(QWidget *parent = nullptr);
    QVariant loadResource(int type, const QUrl &name) override;
    // The "/news" picture ("WELCOME_IMG" at 400 x 45), drawn when the page
    // first asks for it.
    const QImage &NewsPicture();
    // The resources the page asked for.
    QStringList Requests;

private:
    QImage m_newsPicture;
};

class TWelcomePageForm : public QWidget, public IWelcomePageView
{
    Q_OBJECT
public:
    static constexpr int NewsTimeoutMs = 10000;
    static constexpr qint64 NewsByteLimit = 2 * 1024 * 1024;

    explicit TWelcomePageForm(TWelcomeActions actions, QWidget *parent = nullptr);
    ~TWelcomePageForm() override;

    void RepaintStartPage() override;
    void RefreshRecentProjects() override;

    // ---- Parts (also for tests)
    QWidget *ProjectPanel() const { return m_projectPanel; }
    QList<TIconLabel *> RecentLabels() const;
    QTabWidget *StartBar() const { return m_startBar; }
    QScrollArea *StartScrollBox() const { return m_startScrollBox; }
    TNewsBrowser *NewsBrowser() const { return m_newsBrowser; }
    // A link of the page by its caption (nullptr when there is none).
    TIconLabel *Link(const QString &caption) const;
    bool NewsDownloading() const { return m_reply; }
    void SetNewsTimeout(int ms) { m_newsTimeoutMs = ms; }

    // The news download (when "Latest News" is selected).
    void DownloadNews();
    static QString NewsFileName();
    static QByteArray NewsFailureText();
    // What the tab says when no news address is set.
    static QString NoNewsAddressText();

signals:
    // The news page was shown (after a download or its failure).
    void NewsShown();

private:
    TIconLabel *addLink(QWidget *parent, const QString &caption, const QString &icon, std::function<void()> onClick,
                        bool green = true);
    void recentProjectClick(const QString &fileName);
    void openProjectClick();
    void newsFinished();
    // Shows the news file; after a failure, `why` says on the tab what failed
    // (the file holds the red heading only).
    void showNews(bool failed, const QString &why = QString());
    bool eventFilter(QObject *watched, QEvent *event) override;

    TWelcomeActions m_actions;
    QWidget *m_projectPanel = nullptr;
    QTabWidget *m_startBar = nullptr;
    QScrollArea *m_startScrollBox = nullptr;
    TNewsBrowser *m_newsBrowser = nullptr;
    QList<TIconLabel *> m_links;
    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    QTimer *m_newsTimer = nullptr;
    QByteArray m_newsBytes;
    bool m_newsOverflow = false;
    bool m_newsTimedOut = false;
    bool m_cursorSet = false;
    int m_newsTimeoutMs = NewsTimeoutMs;
};

// Registers the welcome page as the viewer of its document class.
void RegisterWelcomePageViewer();

} // namespace velmora::shell
