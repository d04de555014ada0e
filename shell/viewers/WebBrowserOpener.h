#pragma once

// The one way out to the desktop's web browser: TDocumentManager::OpenWebPage
// hands an http or https address to it while no web-page viewer is
// registered. Tests put their own opener in.

#include <QDesktopServices>
#include <QUrl>

#include <functional>

namespace velmora::shell {

// True when the address was handed over.
using TWebBrowserOpener = std::function<bool(const QUrl &url)>;

inline TWebBrowserOpener &webBrowserOpener()
{
    static TWebBrowserOpener opener;
    return opener;
}

// An empty opener restores the default, QDesktopServices::openUrl.
inline void SetWebBrowserOpener(TWebBrowserOpener opener)
{
    webBrowserOpener() = std::move(opener);
}

inline bool OpenInWebBrowser(const QUrl &url)
{
    return webBrowserOpener() ? webBrowserOpener()(url) : QDesktopServices::openUrl(url);
}

} // namespace velmora::shell
