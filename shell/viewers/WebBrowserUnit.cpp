/*
 * Fetches one page at a time with its pictures and shows it as rich text. Followed links and
 * Navigate add a history entry, Back and Forward only move the index, and both ways end in load,
 * which drops everything still under way before it starts. A network page continues in pageArrived
 * and showPage; showPage asks loadResource for each picture, and imageArrived lays the page out
 * again from the kept HTML when the last one is in. The cache, the failed set and the pending map
 * belong to the current page, so a reply that is no longer registered is ignored.
 */
#include "shell/viewers/WebBrowserUnit.h"

#include "core/base/Log.h"
#include "platform/CheckedRead.h"
#include "platform/ui/RefusedResource.h"
#include "shell/viewers/WebBrowserOpener.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QBuffer>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScrollBar>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

namespace velmora::shell {

namespace {

bool isWeb(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// Takes the character set from a byte order mark or the page's own meta tag; a page that names
// none, or one Qt has no decoder for, is read as UTF-8.
QString decodeHtml(const QByteArray &bytes)
{
    QStringDecoder decoder = QStringDecoder::decoderForHtml(bytes);
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Utf8);
    return decoder(bytes);
}

QImage readImage(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The bytes come without a file name, so the format is told from their content. Bytes that are
    // no readable picture give a null image, which the callers test for.
    reader.setDecideFormatFromContent(true);
    return reader.read();
}

} // namespace

TWebBrowser::TWebBrowser(QWidget *parent) : QTextBrowser(parent)
{
    setObjectName(QStringLiteral("Browser"));
    // With both switches off a click only emits anchorClicked, and the handler below decides where
    // it leads. Otherwise QTextBrowser would load the target itself, past the history and the
    // checks kept here.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
    m_network = new QNetworkAccessManager(this);
    // Redirections are followed except from https down to http.
    m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    // The limit is for a transfer that stands still for 30 seconds, not for the whole download;
    // the reply then finishes with an error.
    m_network->setTransferTimeout(30000);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl &link) {
        const QUrl target = m_url.resolved(link);
        // A page from the network reaches only the network.
        if (target.isLocalFile() && !m_url.isLocalFile())
            return;
        // A link into the page already shown differs from its address only in the fragment. It
        // scrolls, with no new fetch and no history entry.
        if (target.adjusted(QUrl::RemoveFragment) == m_url.adjusted(QUrl::RemoveFragment) && link.hasFragment()) {
            scrollToAnchor(link.fragment());
            return;
        }
        Navigate(target);
    });
}

TWebBrowser::~TWebBrowser()
{
    abortAll();
}

// Each reply is disconnected before abort, because abort emits finished at once: pageArrived would
// show an error for a page nobody waits for, and imageArrived would remove entries from m_images
// while the loop walks it.
void TWebBrowser::abortAll()
{
    if (m_page) {
        QNetworkReply *r = m_page;
        m_page = nullptr;
        r->disconnect(this);
        r->abort();
        r->deleteLater();
    }
    for (const QPointer<QNetworkReply> &r : std::as_const(m_images))
        if (r) {
            r->disconnect(this);
            r->abort();
            r->deleteLater();
        }
    m_images.clear();
}

void TWebBrowser::Navigate(const QString &address)
{
    const QString trimmed = address.trimmed();
    const QFileInfo info(trimmed);
    // An existing file wins over reading the text as a URL, so a plain path works without the file
    // scheme. A relative name is looked up from the working directory.
    if (!trimmed.isEmpty() && info.exists())
        Navigate(QUrl::fromLocalFile(info.absoluteFilePath()));
    else
        Navigate(QUrl(trimmed));
}

void TWebBrowser::Navigate(const QUrl &url)
{
    // Cuts off the pages ahead before the new one is added. With 4 entries and index 1, resize(2)
    // keeps entries 0 and 1, the append makes 3, and the index becomes 2. At the start the index
    // is -1, so resize(0) keeps the list empty.
    m_history.resize(m_historyIndex + 1);
    m_history.append(url);
    m_historyIndex = int(m_history.size()) - 1;
    load(url);
}

void TWebBrowser::backward()
{
    if (CanGoBack())
        goTo(m_historyIndex - 1);
}

void TWebBrowser::forward()
{
    if (CanGoForward())
        goTo(m_historyIndex + 1);
}

void TWebBrowser::goTo(int historyIndex)
{
    // The index moves first, since load reports from it whether Back and Forward are possible.
    m_historyIndex = historyIndex;
    load(m_history.at(historyIndex));
}

void TWebBrowser::load(const QUrl &url)
{
    emit backwardAvailable(CanGoBack());
    emit forwardAvailable(CanGoForward());
    // Order matters here: the old replies are gone before the picture sets are emptied and m_url
    // changes, so nothing of the previous page can land in the new one.
    abortAll();
    m_cache.clear();
    m_failed.clear();
    m_error.clear();
    m_url = url;
    emit AddressChanged(m_url);
    if (url.isLocalFile()) {
        QByteArray bytes;
        if (const QString error =
                platform::readRegularFile(url.toLocalFile(), platform::TReadKind{"page", MaxPageBytes}, bytes);
            !error.isEmpty()) {
            showError(platform::failureReason(error));
            return;
        }
        showPage(decodeHtml(bytes));
        emit PageLoaded(true);
        return;
    }
    if (!url.isValid() || !isWeb(url)) {
        showError(QStringLiteral("only http, https and local pages are shown"));
        return;
    }
    setHtml(QStringLiteral("<p style=\"color:#606060\">Loading %1 ...</p>").arg(url.toString().toHtmlEscaped()));
    QNetworkRequest request(url);
    m_page = m_network->get(request);
    QNetworkReply *reply = m_page;
    // Stops a body that grows past the limit while it is still arriving. The abort ends in
    // finished with an error, so pageArrived shows the reason like any other failure.
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
        if (received > MaxPageBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { pageArrived(reply); });
}

void TWebBrowser::pageArrived(QNetworkReply *reply)
{
    reply->deleteLater();
    // Only the reply that load registered last may fill the view.
    if (reply != m_page)
        return;
    m_page = nullptr;
    if (reply->error() != QNetworkReply::NoError) {
        showError(reply->errorString());
        return;
    }
    // The page's final address (after redirections) resolves its links.
    if (m_url != reply->url()) {
        m_url = reply->url();
        emit AddressChanged(m_url);
    }
    // The history keeps the address after redirections, so going back to this page asks for the
    // final address directly.
    if (m_historyIndex >= 0)
        m_history[m_historyIndex] = m_url;
    showPage(decodeHtml(reply->readAll()));
    // With pictures still under way, the last imageArrived reports the page instead.
    if (m_images.isEmpty())
        emit PageLoaded(true);
}

// Called for the first layout and again when pictures have come. setHtml returns the view to the
// top, so the scroll positions are read before it and put back after, and the reader keeps their
// place.
void TWebBrowser::showPage(const QString &html)
{
    m_html = html;
    document()->setBaseUrl(m_url);
    const int h = horizontalScrollBar()->value();
    const int v = verticalScrollBar()->value();
    setHtml(html);
    horizontalScrollBar()->setValue(h);
    verticalScrollBar()->setValue(v);
    // The page's pictures are asked for now, not when the page is first laid
    // out on screen.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            // The result is not needed here; the call starts the download or fills the cache.
            if (format.isImageFormat())
                loadResource(QTextDocument::ImageResource, QUrl(format.toImageFormat().name()));
        }
}

void TWebBrowser::showError(const QString &why)
{
    m_error = why;
    // Without the HTML, imageArrived has nothing to lay out over the error text.
    m_html.clear();
    core::logWarning(QStringLiteral("%1: %2").arg(m_url.toString(), why));
    setHtml(QStringLiteral("<h3>The page cannot be shown</h3><p><b>%1</b></p><p>%2</p>")
                .arg(m_url.toString().toHtmlEscaped(), why.toHtmlEscaped()));
    emit PageLoaded(false);
}

QVariant TWebBrowser::loadResource(int type, const QUrl &name)
{
    const QVariant refused = platform::ui::refusedResource(type);
    // Only pictures; style sheets, frames and scripts are never fetched.
    if (type != QTextDocument::ImageResource)
        return refused;
    // Picture names are resolved against the page's final address, and the resolved URL is the key
    // of the cache, the failed set and the pending map. Two spellings of one address therefore
    // cause one download.
    const QUrl url = m_url.resolved(name);
    if (auto it = m_cache.constFind(url); it != m_cache.constEnd())
        return *it;
    if (url.isLocalFile()) {
        // A page from the web reaches no local files; a local page the user
        // opened shows the regular pictures beside it.
        QByteArray bytes;
        if (!m_url.isLocalFile()
            || !platform::readRegularFile(url.toLocalFile(), platform::TReadKind{"picture", MaxPageBytes}, bytes)
                    .isEmpty())
            return refused;
        const QImage image = readImage(bytes);
        if (image.isNull())
            return refused;
        m_cache.insert(url, image);
        return image;
    }
    // A picture is asked for once per page: not again after it failed, nor while it is on its way.
    // MaxImages bounds the downloads running at one time, since finished ones leave m_images.
    if (!isWeb(url) || m_failed.contains(url) || m_images.contains(url) || m_images.size() >= MaxImages)
        return refused;
    QNetworkReply *reply = m_network->get(QNetworkRequest(url));
    m_images.insert(url, reply);
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
        if (received > MaxPageBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] { imageArrived(reply, url); });
    // Not nothing: on no picture Qt would load the name as a local file
    // (a page's "/dev/zero" or a FIFO). The page is laid out again when
    // the picture comes.
    return refused;
}

void TWebBrowser::imageArrived(QNetworkReply *reply, const QUrl &url)
{
    reply->deleteLater();
    if (m_images.value(url) != reply)
        return;
    m_images.remove(url);
    // A network error and undecodable bytes both count as failed. The entry in m_failed keeps the
    // next layout from asking for the picture again; load empties the set, so opening the page
    // anew tries once more.
    const QImage image = reply->error() == QNetworkReply::NoError ? readImage(reply->readAll()) : QImage();
    if (image.isNull())
        m_failed.insert(url);
    else
        m_cache.insert(url, image);
    // The new layout waits for the last pending picture, so a page with 20 pictures is laid out
    // twice and not 21 times. If none came, the first layout stays.
    if (m_images.isEmpty()) {
        // Laid out again with the pictures that came.
        if (!m_html.isEmpty() && !m_cache.isEmpty())
            showPage(m_html);
        if (!m_page)
            emit PageLoaded(true);
    }
}

void TWebBrowser::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu(event->pos());
    // Null when the standard menu is empty; inserting before a null action appends, so the entries
    // still appear.
    QAction *first = menu->actions().value(0);
    QAction *back = new QAction(QStringLiteral("Back"), menu);
    back->setObjectName(QStringLiteral("BackAction"));
    back->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Left));
    back->setEnabled(CanGoBack());
    connect(back, &QAction::triggered, this, &TWebBrowser::backward);
    QAction *ahead = new QAction(QStringLiteral("Forward"), menu);
    ahead->setObjectName(QStringLiteral("ForwardAction"));
    ahead->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Right));
    ahead->setEnabled(CanGoForward());
    connect(ahead, &QAction::triggered, this, &TWebBrowser::forward);
    menu->insertActions(first, {back, ahead});
    menu->insertSeparator(first);
    menu->addSeparator();
    QAction *open = menu->addAction(QStringLiteral("Open in the web browser"));
    open->setObjectName(QStringLiteral("OpenInBrowserAction"));
    open->setEnabled(isWeb(m_url) || m_url.isLocalFile());
    // The menu does not block, so the page may change while it is open. The copy hands over the
    // page the menu was opened on.
    const QUrl url = m_url;
    connect(open, &QAction::triggered, this, [url] { OpenInWebBrowser(url); });
    // popup returns at once, so the menu has to delete itself, and its actions with it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

TWebBrowserForm::TWebBrowserForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("WebBrowserForm"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_browser = new TWebBrowser(this);
    layout->addWidget(m_browser);
}

} // namespace velmora::shell
