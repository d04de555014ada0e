// The welcome page: recent-project labels, what every click does, and the
// news download against a local HTTP server on 127.0.0.1 (a served page, a
// closed port, a server that never answers, a page over the size limit,
// addresses of other protocols). With VELMORA_SHOTS_DIR set, the page is
// saved there.

#include "core/base/Prompter.h"
#include "shell/viewers/WebBrowserOpener.h"
#include "shell/welcome/WelcomePageUnit.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QLabel>
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QImage>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextDocument>
#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::shell;

namespace {

// Exercises the welcome page form with a recorder in place of the program's actions and a small
// local server in place of the news site. The recorder hands the form a set of callbacks that log
// each request and answer from fields the test can change at any time. Clicks are then checked as
// ordered lists of calls, and news downloads by what the browser tab shows and what the news file
// keeps. The server runs on the test's own event loop, so it can answer only while the test waits
// for a signal or processes events.
void shot(QWidget &w, const char *name)
{
    const QString shots = qEnvironmentVariable("VELMORA_SHOTS_DIR");
    // An unset variable and an empty one both read as empty, so an ordinary run writes no
    // pictures.
    if (shots.isEmpty())
        return;
    QDir().mkpath(shots);
    w.grab().save(QDir(shots).filePath(QString::fromLatin1(name)));
}

// What the page asked for, in order.
struct Recorder {
    QStringList calls;
    // False plays the user cancelling the closing of the open projects; whatever would follow it
    // must then not happen.
    bool closeAnswer = true;
    QStringList recent;
    // Empty means that the file chooser was cancelled.
    QString chosen;
    QString news;

    // The callbacks keep a pointer to this recorder, so it must outlive the form; the tests
    // declare it first. They read the fields when called, so a changed list or address takes
    // effect at the next request without building a new form.
    TWelcomeActions actions()
    {
        TWelcomeActions a;
        a.RecentProjects = [this] { return recent; };
        a.CloseProjects = [this] {
            // Logged before answering, so a refused close still shows up in the list as an
            // attempt.
            calls << QStringLiteral("close");
            return closeAnswer;
        };
        a.NewProject = [this] { calls << QStringLiteral("new project"); };
        a.OpenProject = [this](const QString &f) { calls << QStringLiteral("open ") + f; };
        a.OpenProjectGroup = [this](const QString &f) { calls << QStringLiteral("open group ") + f; };
        a.NewUnit = [this] { calls << QStringLiteral("new unit"); };
        a.ShowHelpPage = [this](const QString &p) { calls << QStringLiteral("help ") + p; };
        a.OpenWebPage = [this](const QString &p) { calls << QStringLiteral("web ") + p; };
        a.OpenFolder = [this](const QString &p) { calls << QStringLiteral("folder ") + p; };
        a.ChooseProjectFile = [this] {
            calls << QStringLiteral("choose");
            return chosen;
        };
        a.NewsAddress = [this] { return news; };
        return a;
    }
};

void click(QWidget *w)
{
    // A failed assertion here leaves this helper, not the test: a missing label is reported as a
    // failure instead of being dereferenced, and the test goes on.
    ASSERT_NE(w, nullptr);
    // Four pixels from the left edge lands on the start of the label, however wide the label is
    // stretched.
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(4, w->height() / 2));
}

// A one-page HTTP server on 127.0.0.1. Modes: serve the body, never answer,
// or send more bytes than the page may hold.
class NewsServer : public QObject
{
public:
    enum Mode { Serve, Silent, Flood };
    explicit NewsServer(Mode mode, QByteArray body = QByteArray()) : m_mode(mode), m_body(std::move(body))
    {
        // Port 0 lets the system pick a free port, which url() then reads back; parallel runs do
        // not collide.
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                ++connections;
                // The socket is also the context object, so the handler is dropped together with
                // it.
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    m_request += s->readAll();
                    // A request may arrive in pieces; nothing is sent until the blank line that
                    // ends the headers is in. A silent server reads the request but neither
                    // answers nor closes, which leaves the client to its timeout.
                    if (!m_request.contains("\r\n\r\n") || m_mode == Silent)
                        return;
                    if (m_mode == Serve) {
                        s->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
                                 QByteArray::number(m_body.size()) + "\r\n\r\n" + m_body);
                        // Closes only after the pending bytes have been written, so the body is
                        // not cut off.
                        s->disconnectFromHost();
                    } else {
                        // No length is announced, so the client cannot refuse by the header and
                        // has to count what arrives. 48 chunks of 64 KiB make 3 MiB, above the 2
                        // MiB limit.
                        s->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n");
                        const QByteArray chunk(64 * 1024, 'x');
                        for (int i = 0; i < 48; ++i) // 3 MiB
                            s->write(chunk);
                        s->disconnectFromHost();
                    }
                });
            }
        });
    }
    QString url(const char *path = "/news.html") const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(QString::fromLatin1(path));
    }
    int connections = 0;

private:
    QTcpServer m_server;
    Mode m_mode;
    QByteArray m_body;
    QByteArray m_request;
};

// Runs the download and waits for the page to be shown.
bool downloadNews(TWelcomePageForm &form, int timeoutMs = 8000)
{
    // The spy must be in place before the download starts, because a refusal may be shown before
    // DownloadNews() returns. The count is looked at first for the same reason: wait() only
    // notices a signal that is still to come.
    QSignalSpy shown(&form, &TWelcomePageForm::NewsShown);
    form.DownloadNews();
    return shown.count() > 0 || shown.wait(timeoutMs);
}

} // namespace

TEST(WelcomePage, RecentProjectsSkipMissingFiles)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("Alpha.kvproj"));
    // Never written to disk, so this is the entry that has to be skipped.
    const QString b = dir.filePath(QStringLiteral("Gone.kvproj"));
    const QString c = dir.filePath(QStringLiteral("Group.kvprojgrp"));
    test::writeFile(a, "x");
    test::writeFile(c, "x");
    Recorder r;
    r.recent = {a, b, c};
    TWelcomePageForm form(r.actions());
    form.resize(1000, 650);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.RefreshRecentProjects();
    const QList<TIconLabel *> labels = form.RecentLabels();
    ASSERT_EQ(labels.size(), 2);
    EXPECT_EQ(labels[0]->geometry().top(), 10);
    // Rows are 20 pixels apart. The group is third in the list but sits in the second row, so a
    // skipped file leaves no gap.
    EXPECT_EQ(labels[1]->geometry().top(), 30);
    EXPECT_EQ(labels[0]->geometry().left(), 8);
    EXPECT_EQ(labels[0]->width(), form.ProjectPanel()->width() - 5);
    EXPECT_EQ(labels[0]->Caption(), "Alpha.kvproj");
    EXPECT_EQ(labels[1]->Caption(), "Group.kvprojgrp");
    EXPECT_EQ(labels[0]->FileName, a);
    EXPECT_EQ(labels[1]->toolTip(), c);
    // A refresh rebuilds the list.
    r.recent = {c};
    form.RefreshRecentProjects();
    ASSERT_EQ(form.RecentLabels().size(), 1);
    EXPECT_EQ(form.RecentLabels()[0]->Caption(), "Group.kvprojgrp");
    // Selecting "Get Started" refreshes too.
    r.recent = {a, c};
    form.StartBar()->setCurrentIndex(0);
    // Selecting the news tab starts a download; an address of another protocol is refused without
    // touching the network.
    r.news = QStringLiteral("ftp://127.0.0.1/none");
    form.StartBar()->setCurrentIndex(1);
    // Going away to tab 1 and back makes this a real change of tab. The list held one label before
    // and has two now, so the selection itself refreshed it.
    form.StartBar()->setCurrentIndex(0);
    EXPECT_EQ(form.RecentLabels().size(), 2);
    EXPECT_EQ(form.StartBar()->tabText(0), "    Get Started     ");
    EXPECT_EQ(form.StartBar()->tabText(1), "    Latest News     ");
}

// The list made before the page is laid out (the program's start): once
// the page shows, every name has the panel's width and shows whole ("B1343.kvpro"
// was cut).
TEST(WelcomePage, RecentProjectsMadeBeforeTheLayoutShowWhole)
{
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("B1343.kvproj"));
    const QString group = dir.filePath(QStringLiteral("MyGroup.kvprojgrp"));
    test::writeFile(project, "x");
    test::writeFile(group, "x");
    Recorder r;
    r.recent = {project, group};
    TWelcomePageForm form(r.actions());
    // Called before the form has its size, when the panel's width is not yet the final one; the
    // labels have to follow it once the page is laid out.
    form.RefreshRecentProjects();
    form.resize(1000, 650);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QList<TIconLabel *> labels = form.RecentLabels();
    ASSERT_EQ(labels.size(), 2);
    for (TIconLabel *label : labels) {
        EXPECT_EQ(label->width(), form.ProjectPanel()->width() - 5) << label->Caption().toStdString();
        // The size hint is the width the label needs, so a narrower label would cut its name.
        EXPECT_GE(label->width(), label->sizeHint().width()) << label->Caption().toStdString();
    }
}

TEST(WelcomePage, EveryClickDoesItsAction)
{
    QTemporaryDir dir;
    test::TempInstallTree tree;
    const QString project = dir.filePath(QStringLiteral("Alpha.kvproj"));
    const QString group = dir.filePath(QStringLiteral("Group.kvprojgrp"));
    const QString upper = dir.filePath(QStringLiteral("Upper.KVPROJ"));
    const QString other = dir.filePath(QStringLiteral("notes.txt"));
    for (const QString &f : {project, group, upper, other})
        test::writeFile(f, "x");
    Recorder r;
    // Each of the four files exists, so each gets a label; the extension plays a part only when
    // the label is clicked.
    r.recent = {project, group, upper, other};
    TWelcomePageForm form(r.actions());
    form.resize(1000, 650);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.RefreshRecentProjects();
    const QList<TIconLabel *> labels = form.RecentLabels();
    ASSERT_EQ(labels.size(), 4);

    // One row per click: what to do, and the exact calls expected, in order. "open chosen" expects
    // choose, close, open, so the file is picked before anything is closed and a cancelled chooser
    // leaves the open projects alone.
    struct Case {
        const char *name;
        std::function<void()> act;
        QStringList calls;
    };
    auto link = [&form](const char *caption) { return form.Link(QString::fromLatin1(caption)); };
    // The example folder is expected under the temporary install tree, not at a fixed path.
    const QString examples = QDir(tree.path()).filePath(QStringLiteral("Examples"));
    const Case cases[] = {
        {"project", [&] { click(labels[0]); }, {"close", "open " + project}},
        {"group", [&] { click(labels[1]); }, {"close", "open group " + group}},
        // The extension's case must match: only the projects are closed.
        {"upper-case extension", [&] { click(labels[2]); }, {"close"}},
        {"other file", [&] { click(labels[3]); }, {"close"}},
        {"close cancelled", [&] { r.closeAnswer = false; click(labels[0]); r.closeAnswer = true; }, {"close"}},
        {"new project", [&] { click(link("Create new C-M3 Project")); }, {"close", "new project"}},
        {"new project cancelled", [&] { r.closeAnswer = false; click(link("Create new C-M3 Project")); r.closeAnswer = true; }, {"close"}},
        {"new unit", [&] { click(link("Create new Pascal unit")); }, {"new unit"}},
        {"open chosen", [&] { r.chosen = project; click(link("Open a project...")); }, {"choose", "close", "open " + project}},
        {"open cancelled", [&] { r.chosen.clear(); click(link("Open a project...")); }, {"choose"}},
        {"what's new", [&] { click(link("What's new in Velmora")); }, {"help page_release.html"}},
        {"help", [&] { click(link("Velmora Help")); }, {"help index.html"}},
        {"first steps", [&] { click(link("Build your first application")); }, {"help page_firststep.html"}},
        {"pascal", [&] { click(link("Pascal language for microcontrollers")); }, {"help page_pascal.html"}},
        {"libraries", [&] { click(link("Using Libraries on your project")); }, {"help page_steplibraries.html"}},
        {"examples", [&] { click(link("Open example folder")); }, {"folder " + examples}},
        // The maker's pages are the installed ones.
        {"web examples", [&] { click(link("Find more examples and tutorials on our web site")); }, {"help page_examples.html"}},
        {"support", [&] { click(link("Tovalek Embedded support")); }, {"help page_support.html"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied before each click, so a row is compared with its own calls and not with those of
        // the rows before it.
        r.calls.clear();
        c.act();
        EXPECT_EQ(r.calls, c.calls);
    }
    // A link of the news page goes to the document manager's web page.
    r.calls.clear();
    // The signal is emitted directly, which tests the routing of a link without a downloaded page.
    emit form.NewsBrowser()->anchorClicked(QUrl(QStringLiteral("https://example.org/story")));
    EXPECT_EQ(r.calls, QStringList({"web https://example.org/story"}));
    shot(form, "h5-welcome-page.png");
}

TEST(WelcomePage, AnExampleFolderNoFileManagerTakesIsSaidSo)
{
    core::RecordingPrompter prompter;
    QList<QUrl> asked;
    bool answer = false;
    // Both the log and the answer are captured by reference: the same opener refuses the first
    // folder request and accepts the second.
    SetWebBrowserOpener([&](const QUrl &url) {
        asked << url;
        return answer;
    });
    // The program's own actions are used here instead of the recorder, because the message comes
    // from them.
    const TWelcomeActions actions = DefaultWelcomeActions();
    actions.OpenFolder(QStringLiteral("/opt/velmora/Examples"));
    // The folder travels as a file address through the same opener that takes web links.
    EXPECT_EQ(asked, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/opt/velmora/Examples"))});
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("No file manager could open the folder \"/opt/velmora/Examples\".")});
    answer = true;
    prompter.clear();
    actions.OpenFolder(QStringLiteral("/opt/velmora/Examples"));
    EXPECT_TRUE(prompter.texts().isEmpty());
    // The installed opener refers to locals of this test, so it is removed before they go out of
    // scope.
    SetWebBrowserOpener({});
}

TEST(WelcomePage, WheelMovesTheStartPageByFifteen)
{
    Recorder r;
    TWelcomePageForm form(r.actions());
    // Low enough that the page does not fit and has something to scroll.
    form.resize(900, 300);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QScrollBar *bar = form.StartScrollBox()->verticalScrollBar();
    // Two steps of 15 need a range of at least 30; with less, the second step would be clamped and
    // the check below would fail for the wrong reason.
    ASSERT_GE(bar->maximum(), 30);
    bar->setValue(0);
    QWidget *viewport = form.StartScrollBox()->viewport();
    const QPointF at(20, 20);
    // A y delta of -120 is one notch of an ordinary wheel towards the user. Sending the event
    // straight to the viewport makes the result independent of where the pointer is.
    QWheelEvent down(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &down);
    EXPECT_EQ(bar->value(), 15);
    // The same event again, from 15 to 30; the notch upwards then gives 30 - 15 = 15.
    QApplication::sendEvent(viewport, &down);
    EXPECT_EQ(bar->value(), 30);
    QWheelEvent up(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &up);
    EXPECT_EQ(bar->value(), 15);
}

TEST(WelcomePage, NewsIsDownloadedShownAndSaved)
{
    test::TempInstallTree tree;
    // Removed so that the download has to create the folder before it can save the page.
    QDir(tree.file(QStringLiteral("User"))).removeRecursively();
    // The page carries a style sheet, a second picture and a script besides its text. The first
    // two point to another port, and the script would change the title, so an effect of the script
    // can be seen below.
    const QByteArray body = "<html><head><link rel=\"stylesheet\" href=\"http://127.0.0.1:1/s.css\"></head>"
                            "<body><h2>Hello news</h2><img src=\"/news\"><img src=\"http://127.0.0.1:1/track.png\">"
                            "<script>document.title='ran';</script>"
                            "<p><a href=\"https://example.org/story\">Story</a></p></body></html>";
    NewsServer server(NewsServer::Serve, body);
    Recorder r;
    r.news = server.url();
    TWelcomePageForm form(r.actions());
    form.resize(900, 600);
    // Selecting the tab downloads.
    QSignalSpy shown(&form, &TWelcomePageForm::NewsShown);
    form.StartBar()->setCurrentWidget(form.NewsBrowser());
    ASSERT_TRUE(shown.wait(8000));
    // User/ is made; the page is kept as it came.
    EXPECT_EQ(test::readFile(TWelcomePageForm::NewsFileName()), body);
    EXPECT_TRUE(form.NewsBrowser()->toPlainText().contains(QStringLiteral("Hello news")));
    EXPECT_TRUE(form.NewsBrowser()->toPlainText().contains(QStringLiteral("Story")));
    // Laying the page out asks for its pictures.
    form.grab();
    QTest::qWait(50);
    // Only the "/news" picture is answered; nothing else reached a server.
    EXPECT_EQ(server.connections, 1);
    EXPECT_TRUE(form.NewsBrowser()->Requests.contains(QStringLiteral("/news")));
    // The picture drawn when the page first asked for it.
    const QImage picture =
        form.NewsBrowser()->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("/news"))).value<QImage>();
    EXPECT_EQ(picture.size(), QSize(400, 45));
    EXPECT_FALSE(picture.isNull());
    // The middle of the 400 by 45 picture; the value 0 would be a fully transparent pixel.
    EXPECT_NE(picture.pixel(200, 22), 0u); // drawn, not left transparent
    // The script would have set this title, so it was not run.
    EXPECT_NE(form.NewsBrowser()->documentTitle(), "ran");
    EXPECT_FALSE(form.NewsDownloading());
    shot(form, "h5-welcome-news.png");
}

TEST(WelcomePage, FailedNewsShowTheRedHeading)
{
    // A port that nobody listens on.
    quint16 closedPort = 0;
    {
        // The system assigns a free port and the server gives it up at the end of the block,
        // leaving a port number that refuses connections.
        QTcpServer s;
        ASSERT_TRUE(s.listen(QHostAddress::LocalHost, 0));
        closedPort = s.serverPort();
    }
    // Both servers live outside the loop and stay up for the whole table of cases.
    NewsServer silent(NewsServer::Silent);
    NewsServer flood(NewsServer::Flood);
    struct Case {
        const char *name;
        QString address;
        // Set per form. The silent server gets 300 ms, which the message shows as 0.3 s; the
        // others get 5000 ms and are expected to fail for their own reason well before that.
        int timeoutMs;
        const char *reason; // what the tab says besides the heading
    };
    const Case cases[] = {
        {"closed port", QStringLiteral("http://127.0.0.1:%1/news.html").arg(closedPort), 5000, "Connection refused"},
        {"server that never answers", silent.url(), 300, "did not answer within 0.3 s"},
        {"page over the size limit", flood.url(), 5000, "is larger than 2 MB"},
        {"not http", QStringLiteral("file:///etc/hostname"), 5000, "is no http or https address"},
        {"ftp", QStringLiteral("ftp://127.0.0.1/news.html"), 5000, "is no http or https address"},
        {"no address", QString(), 5000, "No news address is set"},
        {"not an address", QStringLiteral("http://"), 5000, "is no http or https address"},
    };
    // The built-in values are checked here because the cases below replace the timeout with
    // shorter ones. The limit is 2097152 bytes.
    EXPECT_EQ(TWelcomePageForm::NewsTimeoutMs, 10000);
    EXPECT_EQ(TWelcomePageForm::NewsByteLimit, 2 * 1024 * 1024);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh tree for each case, so a news file kept by an earlier failure cannot satisfy
        // this one.
        test::TempInstallTree tree;
        QDir(tree.file(QStringLiteral("User"))).removeRecursively();
        Recorder r;
        r.news = c.address;
        TWelcomePageForm form(r.actions());
        form.SetNewsTimeout(c.timeoutMs);
        QElapsedTimer clock;
        clock.start();
        // A failure also ends in the shown signal, since the tab then displays the error page.
        ASSERT_TRUE(downloadNews(form));
        const QString shown = form.NewsBrowser()->toPlainText();
        // The file keeps the page the tab shows.
        const QByteArray kept = test::readFile(TWelcomePageForm::NewsFileName());
        // The file holds HTML and the tab gives plain text, so the file is rendered through a
        // document of its own before the two are compared.
        QTextDocument page;
        page.setHtml(QString::fromUtf8(kept));
        EXPECT_EQ(page.toPlainText(), shown) << kept.toStdString();
        EXPECT_EQ(kept.startsWith("<p>\r\n    <h1 style=\"color: red;\">Unable to download content. Check your "
                                  "internet connection please.</h1>\r\n</p>\r\n"),
                  !c.address.isEmpty());
        EXPECT_TRUE(shown.contains(QLatin1String(c.reason))) << shown.toStdString();
        // Without an address there is no connection to check.
        EXPECT_EQ(shown.contains(QStringLiteral("Unable to download content.")), !c.address.isEmpty())
            << shown.toStdString();
        // Below the 5000 ms given to most cases, so running into the timeout there would fail the
        // test even if the text matched.
        EXPECT_LT(clock.elapsed(), 4000);
        EXPECT_FALSE(form.NewsDownloading());
    }
}

// The news comes from the network and reaches nothing else: the local
// pictures and style sheets it names are not read (by us or by Qt, /dev/zero
// among them), and only its web links are followed.
TEST(WelcomePage, NewsReachesNoLocalFile)
{
    test::TempInstallTree tree;
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("pic.png"));
    // The unusual size of 8 by 6 is the mark by which this picture would be recognised if the page
    // had read it.
    QImage red(8, 6, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(picture));
    // The same picture as a file address and as a bare path, then an endless device in both forms;
    // reading the device would never finish.
    const QStringList names = {QUrl::fromLocalFile(picture).toString(), picture, QStringLiteral("/dev/zero"),
                               QStringLiteral("file:///dev/zero")};
    QByteArray body = "<html><head><link rel=\"stylesheet\" href=\"/dev/zero\"></head><body><h2>Hello news</h2>";
    for (const QString &name : names)
        body += "<img src=\"" + name.toUtf8() + "\">";
    body += "</body></html>";
    NewsServer server(NewsServer::Serve, body);
    Recorder r;
    r.news = server.url();
    TWelcomePageForm form(r.actions());
    form.resize(900, 600);
    ASSERT_TRUE(downloadNews(form));
    form.StartBar()->setCurrentWidget(form.NewsBrowser());
    form.grab();
    EXPECT_TRUE(form.NewsBrowser()->toPlainText().contains(QStringLiteral("Hello news")));
    for (const QString &name : names) {
        // The browser may hold nothing or a picture of its own under this name; what counts is
        // that it is not the 8 by 6 one from disk.
        const QVariant got = form.NewsBrowser()->document()->resource(QTextDocument::ImageResource, QUrl(name));
        EXPECT_NE(got.value<QImage>().size(), QSize(8, 6)) << name.toStdString();
    }
    r.calls.clear();
    // A file address, an absolute path and a relative path are dropped without a call. The list
    // compared below must hold the web link alone.
    for (const char *link : {"file:///etc/hostname", "/etc/hostname", "etc/hostname", "https://example.org/story"})
        emit form.NewsBrowser()->anchorClicked(QUrl(QString::fromLatin1(link)));
    EXPECT_EQ(r.calls, QStringList{QStringLiteral("web https://example.org/story")});
}

// The page list: the selected tab's caption in bold green, its tab as wide
// as that caption needs, drawn without a style sheet; a click moves both.
TEST(WelcomePage, TheSelectedPageTabShowsItsCaptionInBoldGreen)
{
    Recorder r;
    TWelcomePageForm form(r.actions());
    form.resize(900, 600);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QTabBar *bar = form.StartBar()->tabBar();
    EXPECT_TRUE(form.StartBar()->styleSheet().isEmpty());
    EXPECT_TRUE(bar->styleSheet().isEmpty());

    QFont bold = bar->font();
    bold.setBold(true);
    // The extra width the caption needs in bold over the normal font. Both are measured with the
    // mnemonic flag, so an ampersand marking a shortcut is not counted as a drawn character.
    const auto gain = [&](int index) {
        const QString text = bar->tabText(index);
        return QFontMetrics(bold).size(Qt::TextShowMnemonic, text).width()
               - bar->fontMetrics().size(Qt::TextShowMnemonic, text).width();
    };
    // If bold were no wider than normal, the width checks after the click could not tell a moved
    // highlight from an unmoved one.
    ASSERT_GT(gain(0), 0);
    const QColor green(96, 238, 103);
    // Counts pixels of exactly this colour inside one tab. Blended edge pixels do not match, so
    // the tests ask for more than zero or for none, not for a certain number.
    const auto greenIn = [&](int index) {
        const QImage image = bar->grab().toImage();
        const QRect tab = bar->tabRect(index);
        int n = 0;
        // bottom() and right() of a QRect are the last pixels inside it, hence the inclusive
        // bounds.
        for (int y = tab.top(); y <= tab.bottom(); ++y)
            for (int x = tab.left(); x <= tab.right(); ++x)
                n += QColor(image.pixel(x, y)) == green;
        return n;
    };
    // Taken while the first tab is selected, so its width already includes the bold caption and
    // the other's does not.
    const int startWidth = bar->tabRect(0).width(), newsWidth = bar->tabRect(1).width();
    EXPECT_GT(greenIn(0), 0);
    EXPECT_EQ(greenIn(1), 0);

    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(1).center());
    ASSERT_EQ(form.StartBar()->currentIndex(), 1);
    // The highlight moves, so the first tab gives back its gain and the second takes on its own.
    // With a gain of 6, for instance, a first tab of 120 pixels would shrink to 114.
    EXPECT_EQ(bar->tabRect(0).width(), startWidth - gain(0));
    EXPECT_EQ(bar->tabRect(1).width(), newsWidth + gain(1));
    EXPECT_EQ(greenIn(0), 0);
    EXPECT_GT(greenIn(1), 0);
}
