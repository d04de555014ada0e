#pragma once

// The web-page documents: TWebBrowserForm shows an http or https page, or a
// local HTML file, in a text browser. Pages are fetched with the form's own
// network access; of what a page refers to only its images are fetched (no
// scripts run, no style sheets or frames are loaded); a page from the network
// reads nothing from the local disk, whatever its pictures or links name.
// Links open in the same view, relative ones against the page's address;
// Back and Forward (Alt+Left, Alt+Right and the context menu) step through
// the pages shown. The context menu also hands the page to the desktop's web
// browser (OpenInWebBrowser, replaceable in tests). A page that does not load
// shows why in the view.

#include <QHash>
#include <QImage>
#include <QNetworkReply>
#include <QPointer>
#include <QSet>
#include <QTextBrowser>
#include <QUrl>
#include <QWidget>

class QNetworkAccessManager;

namespace velmora::shell {

class TWebBrowser : public QTextBrowser
{
    Q_OBJECT
public:
    explicit TWebBrowser(QWidget *parent = nullptr);
    ~TWebBrowser() override;

    // Goes to the address: http(s), file URL or local file name. The pages
    // ahead of the current one in the history are dropped.
    void Navigate(const QString &address);
    void Navigate(const QUrl &url);
    QUrl CurrentUrl() const { return m_url; }

    // A page before or after the current one in the pages shown.
    bool CanGoBack() const { return m_historyIndex > 0; }
    bool CanGoForward() const { return m_historyIndex + 1 < m_history.size(); }
    // The previous and next page of the history (Alt+Left, Alt+Right).
    void backward() override;
    void forward() override;
    // True while a page or its images are on their way.
    bool Busy() const { return m_page || !m_images.isEmpty(); }
    // The last page's failure, empty when it loaded.
    QString ErrorText() const { return m_error; }

    QVariant loadResource(int type, const QUrl &name) override;

    static constexpr qint64 MaxPageBytes = 16 * 1024 * 1024;
    static constexpr int MaxImages = 256;

signals:
    // A page (and the images it asked for so far) arrived, or failed.
    void PageLoaded(bool ok);
    // Another page is shown (a followed link, Back, Forward, a redirection).
    void AddressChanged(const QUrl &url);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void load(const QUrl &url);
    void goTo(int historyIndex);
    void showPage(const QString &html);
    void showError(const QString &why);
    void pageArrived(QNetworkReply *reply);
    void imageArrived(QNetworkReply *reply, const QUrl &url);
    void abortAll();

    QNetworkAccessManager *m_network = nullptr;
    QUrl m_url;
    QList<QUrl> m_history;
    int m_historyIndex = -1;
    QString m_html;
    QString m_error;
    QPointer<QNetworkReply> m_page;
    QHash<QUrl, QPointer<QNetworkReply>> m_images;
    QHash<QUrl, QImage> m_cache;
    QSet<QUrl> m_failed;
};

class TWebBrowserForm : public QWidget
{
    Q_OBJECT
public:
    explicit TWebBrowserForm(QWidget *parent = nullptr);
    TWebBrowser *Browser() const { return m_browser; }

private:
    TWebBrowser *m_browser = nullptr;
};

} // namespace velmora::shell
