/*
 * Opens pictures, texts, sources and web pages through a document manager and checks what each
 * viewer then shows. The fixture makes a temporary install tree with a work folder, publishes the
 * shared objects the shell expects, and registers the viewers before a document is opened. Tests
 * write their input files into the folder, open them, and cast the document's view to the class
 * they expect. The browser tests add a small HTTP server that lives in the same thread, so its
 * answers arrive only while the test runs the event loop. Broken input is expected to be reported
 * inside the view, and several tests check that no message box was asked for.
 */
#include "core/settings/EditorSettings.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "core/base/Prompter.h"
#include "shell/documents/DocumentManagerUnit.h"
#include "shell/viewers/ImageViewerUnit.h"
#include "shell/viewers/SourceViewerUnit.h"
#include "shell/viewers/TextReaderUnit.h"
#include "shell/viewers/ViewerCommands.h"
#include "shell/viewers/WebBrowserOpener.h"
#include "shell/viewers/WebBrowserUnit.h"
#include "tests/platform/ui/WidgetTestHelpers.h"
#include "tests/shell/ShellGlobals.h"
#include "tests/support/TestSupport.h"
#include "toolchain/breakpoints/BreakpointStore.h"

#include <Qsci/qscilexercpp.h>
#include <Qsci/qsciscintilla.h>

#include <QBuffer>
#include <QContextMenuEvent>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QTcpSocket>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QUrl>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include <cerrno>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velmora;
using namespace velmora::shell;

namespace {

// The encoding follows the format argument alone and knows nothing of a file name, so a test can
// store JPEG bytes under a .png name.
QByteArray pictureBytes(const QSize &size, const QColor &color, const char *format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Sets up the shell for one test. The order of the fields matters: work is computed from tree and
// must come after it, and the manager is a pointer because it may only be made once the globals
// are set in the constructor.
class ViewersTest : public ::testing::Test
{
protected:
    test::TempInstallTree tree;
    toolchain::TBreakpointStore store;
    core::RecordingPrompter prompter;
    core::TIDEProjectGroup group;
    std::unique_ptr<TDocumentManager> manager;
    test::TShellGlobals globals;
    QString work = tree.file(QStringLiteral("work"));

    ViewersTest()
    {
        // The steps build on each other: the folder and the editor settings first, then the
        // globals, then the manager, and last the viewers that show its documents.
        QDir().mkpath(work);
        core::SaveEditorSettings(core::TEditorSettings{});
        globals.with(&store).with(&group).set();
        manager = std::make_unique<TDocumentManager>();
        RegisterViewers();
    }
    ~ViewersTest() override
    {
        // Takes things down in the reverse order. The manager and its open documents go while the
        // globals are still set, since they were made with them.
        UnregisterViewers();
        manager.reset();
        globals.clear();
    }

    // The name may contain a sub-folder, as in "sub/three.html"; the tests that do this make the
    // folder first.
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = work + QLatin1Char('/') + name;
        test::writeFile(path, bytes);
        return path;
    }
    // Gives null both for a document that did not open and for a view of another class, so one
    // ASSERT_NE after the call covers the two cases.
    template <class T> T *view(TDocument *document)
    {
        return document ? qobject_cast<T *>(document->View()) : nullptr;
    }
};

} // namespace

// The format comes from the content: a JPEG named .png shows; a broken or
// cut picture says so in the view and shows nothing.
TEST_F(ViewersTest, PicturesAreReadByTheirContent)
{
    const QString png = file(QStringLiteral("board.png"), pictureBytes({40, 20}, Qt::red, "PNG"));
    const QString jpeg = file(QStringLiteral("photo.png"), pictureBytes({30, 60}, Qt::blue, "JPEG"));
    const QByteArray real = pictureBytes({40, 20}, Qt::green, "PNG");
    // Half of a real PNG: the start still looks like a picture, so the error only shows up while
    // the data is decoded. This is a different path from broken.png, whose first bytes already fit
    // no format.
    const QString cut = file(QStringLiteral("cut.png"), real.left(real.size() / 2));
    const QString broken = file(QStringLiteral("broken.png"), "not a picture at all");
    const QString empty = file(QStringLiteral("empty.gif"), "");

    // A size of {} is an invalid QSize and marks the files that must show no picture.
    const struct {
        QString file;
        QSize size;
    } cases[] = {{png, {40, 20}}, {jpeg, {30, 60}}, {cut, {}}, {broken, {}}, {empty, {}}};
    for (const auto &c : cases) {
        TImageViewerForm *form = view<TImageViewerForm>(manager->OpenImage(c.file));
        ASSERT_NE(form, nullptr) << c.file.toStdString();
        // An empty QImage has the size 0 x 0, while the invalid size from the table is -1 x -1, so
        // the table's value is replaced before the comparison.
        EXPECT_EQ(form->ImageViewer()->Picture().size(), c.size.isValid() ? c.size : QSize(0, 0))
            << c.file.toStdString();
        // isVisibleTo asks whether the label would show if the form did, so the answer does not
        // depend on the window being on the screen.
        EXPECT_EQ(form->MessageLabel()->isVisibleTo(form), !c.size.isValid()) << c.file.toStdString();
        if (!c.size.isValid()) {
            EXPECT_TRUE(form->MessageLabel()->text().contains(QFileInfo(c.file).fileName())) << c.file.toStdString();
            EXPECT_EQ(form->ImageViewer()->Geometry().Scale(), 0.0);
        }
    }
    // The unreadable files count as well: a picture that cannot be shown still opens as a
    // document, with the message in its view.
    EXPECT_EQ(manager->DocumentCount(), 5);
    EXPECT_TRUE(prompter.texts().isEmpty());
    // The JPEG kept its colours.
    TImageViewerForm *photo = view<TImageViewerForm>(manager->FindDocument(jpeg));
    // The middle of the 30 x 60 photo. JPEG does not keep colours exactly, so the checks allow a
    // range; red and blue swapped while decoding would still fail them.
    const QColor c = photo->ImageViewer()->Picture().pixelColor(15, 30);
    EXPECT_LT(c.red(), 30);
    EXPECT_GT(c.blue(), 220);
}

// A 100 x 50 picture in a 400 x 300 viewer sits at (150, 125) without bars;
// a wide one gets the horizontal bar only, and dragging it left scrolls.
TEST_F(ViewersTest, ImageViewerDrawsScrollsAndZooms)
{
    TImageViewerForm form;
    TImageViewer *viewer = form.ImageViewer();
    // Takes the viewer out of the form's layout so that it can have exactly 400 x 300 pixels. The
    // form no longer owns it, hence the delete at the end of the test. The form's slider and
    // button still reach it.
    viewer->setParent(nullptr);
    viewer->resize(400, 300);
    viewer->show();
    QImage small(100, 50, QImage::Format_RGB32);
    small.fill(Qt::red);
    viewer->SetPicture(small);
    QImage shot = viewer->grab().toImage();
    EXPECT_EQ(shot.pixelColor(150, 125), QColor(Qt::red));
    // The last pixel of the picture: 150 + 100 - 1 = 249 across and 125 + 50 - 1 = 174 down. One
    // pixel further out, at 149 and at 250, the background must show.
    EXPECT_EQ(shot.pixelColor(249, 174), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(149, 125), TImageViewer::WorkSpaceColor());
    EXPECT_EQ(shot.pixelColor(250, 174), TImageViewer::WorkSpaceColor());
    EXPECT_FALSE(viewer->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(viewer->verticalScrollBar()->isVisible());

    QImage wide(800, 100, QImage::Format_RGB32);
    // Red up to column 399 and blue from column 400, so the place where the colour changes on the
    // screen tells how far the view has scrolled.
    for (int x = 0; x < 800; ++x)
        for (int y = 0; y < 100; ++y)
            wide.setPixelColor(x, y, x < 400 ? Qt::red : Qt::blue);
    viewer->SetPicture(wide);
    EXPECT_TRUE(viewer->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(viewer->verticalScrollBar()->isVisible());
    QSignalSpy scrolled(viewer, &TImageViewer::Scrolled);
    QWidget *port = viewer->viewport();
    // Hands mouse events straight to the viewport with exact positions. The left button is named
    // as the cause each time, and buttons says what is held down, which is none at the release.
    const auto mouse = [port](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(at), QPointF(port->mapToGlobal(at)), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(port, &e);
    };
    // Dragging from x = 300 to x = 100 pulls the picture 200 pixels to the left, so the scroll
    // position becomes 200.
    mouse(QEvent::MouseButtonPress, {300, 100}, Qt::LeftButton);
    mouse(QEvent::MouseMove, {100, 100}, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, {100, 100}, Qt::NoButton);
    EXPECT_EQ(viewer->horizontalScrollBar()->value(), 200);
    shot = viewer->grab().toImage();
    // At position 200, screen column 199 shows picture column 399, the last red one, and column
    // 200 shows column 400, the first blue one.
    EXPECT_EQ(shot.pixelColor(199, 150), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(200, 150), QColor(Qt::blue));
    // Line steps of the bar move one picture pixel and raise OnScroll.
    viewer->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(viewer->Geometry().HorizontalPosition(), 201);
    // The spy has been listening since before the drag, so a count of 1 also shows that the drag
    // itself did not raise the signal.
    EXPECT_EQ(scrolled.count(), 1);
    // Page steps are not taken.
    viewer->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(viewer->Geometry().HorizontalPosition(), 201);
    // The bar must not move either: if it did while the picture stayed, the two would disagree
    // about the position.
    EXPECT_EQ(viewer->horizontalScrollBar()->value(), 201);

    // The form's slider and button set the zoom; it never goes below 10.
    viewer->SetZoom(5);
    EXPECT_EQ(viewer->Zoom(), 10);
    // Checks both directions: the slider sets the viewer's zoom, and the button's return to 100
    // moves the slider back.
    form.Tracker()->setValue(250);
    EXPECT_EQ(viewer->Zoom(), 250);
    form.ResetButton()->click();
    EXPECT_EQ(viewer->Zoom(), 100);
    EXPECT_EQ(form.Tracker()->value(), 100);
    // A grid over a zoomed picture, and no picture at all: no crash, the
    // control's colour everywhere.
    viewer->SetZoom(800);
    EXPECT_FALSE(viewer->grab().isNull());
    viewer->SetPicture(QImage());
    viewer->SetZoomType(core::ztFit);
    shot = viewer->grab().toImage();
    EXPECT_EQ(shot.pixelColor(200, 150), TImageViewer::WorkSpaceColor());
    delete viewer;
}

// Dropped files reach the document manager from the image, text and source
// views (their inner controls leave drops to the view).
TEST_F(ViewersTest, DroppedFilesOpenAsDocuments)
{
    const QString picture = file(QStringLiteral("board.png"), pictureBytes({8, 8}, Qt::red, "PNG"));
    const QString text = file(QStringLiteral("notes.txt"), "notes\r\n");
    const QString source = file(QStringLiteral("start.s"), "  nop\n");
    TDocument *image = manager->OpenImage(picture);
    TDocument *reader = manager->OpenTextFile(text, false);
    TDocument *viewer = manager->OpenSourceViewer(source);
    ASSERT_TRUE(image && reader && viewer);
    // An inner control that accepts drops would take them itself, as text for instance, and the
    // view would not get to see the files.
    for (TDocument *d : {image, reader, viewer})
        for (QWidget *w : d->View()->findChildren<QWidget *>())
            EXPECT_FALSE(w->acceptDrops()) << w->metaObject()->className();

    const QString dropped = file(QStringLiteral("more.txt"), "more\r\n");
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(dropped)});
    // Drops arrive only during a real drag: hand the event to what the view
    // filters its events through, as the application would.
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // A new drop event starts out accepted. It is cleared here so that the check below proves that
    // a filter accepted it.
    drop.ignore();
    // The object that filters the view's events is a direct child of the view, so the event is
    // offered to each of these children. Those that do not deal with drops leave it alone.
    for (QObject *filter : viewer->View()->findChildren<QObject *>(QString(), Qt::FindDirectChildrenOnly))
        filter->eventFilter(viewer->View(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    // The document need not be there when the drop handler returns, so the test waits for it and
    // does not look only once.
    ASSERT_TRUE(test::waitUntil([&] { return manager->FindDocument(dropped) != nullptr; }));
    EXPECT_EQ(manager->FindDocument(dropped)->DocumentClass(), dcText);
}

// Follows one viewer class through its cases: plain text, RTF with formatting, RTF that stops
// halfway, a file that is RTF by name only, and a file that is not there. The flag given to
// OpenTextFile asks for rich text, but the content decides in the end.
TEST_F(ViewersTest, TextReaderShowsPlainAndRichText)
{
    // The bytes E9 and E0 are not valid UTF-8 here and have to come out as the accented letters
    // they are in Latin-1. Each CR LF pair becomes a single line break.
    TTextReaderForm *plain = view<TTextReaderForm>(
        manager->OpenTextFile(file(QStringLiteral("readme.txt"), "first\r\nd\xe9j\xe0\r\n"), false));
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(plain->Memo(), nullptr);
    EXPECT_TRUE(plain->Memo()->isReadOnly());
    EXPECT_EQ(plain->Text(), QStringLiteral("first\nd\u00e9j\u00e0\n"));
    EXPECT_EQ(plain->Memo()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    // Covers the features checked below: a centred title that \pard sets back to normal, bold
    // switched on and off, and a colour. RTF gives font sizes in half points, so \fs32 is 16
    // points. The colour table starts with an empty entry, so \cf1 is the blue one.
    const QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue255;}"
                           "\\pard\\qc\\f0\\fs32 Title\\par\\pard normal \\b bold\\b0  \\cf1 blue\\cf0\\par}";
    TTextReaderForm *rich = view<TTextReaderForm>(manager->OpenTextFile(file(QStringLiteral("doc.rtf"), rtf), true));
    ASSERT_NE(rich, nullptr);
    ASSERT_NE(rich->RichEdit(), nullptr);
    EXPECT_TRUE(rich->RichEdit()->isReadOnly());
    EXPECT_FALSE(rich->MessageLabel()->isVisibleTo(rich));
    QTextDocument *doc = rich->RichEdit()->document();
    EXPECT_EQ(doc->toPlainText(), QStringLiteral("Title\nnormal bold blue"));
    EXPECT_EQ(doc->firstBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    // charFormat() describes the character before the cursor, so the cursor is set one past the
    // start of the word. For "Title" at 0 that is position 1.
    const auto formatAt = [doc](const QString &word) {
        QTextCursor c(doc);
        c.setPosition(int(doc->toPlainText().indexOf(word)) + 1);
        return c.charFormat();
    };
    EXPECT_EQ(formatAt(QStringLiteral("Title")).fontPointSize(), 16.0);
    EXPECT_EQ(formatAt(QStringLiteral("Title")).fontFamilies().toStringList(), QStringList{"Arial"});
    EXPECT_EQ(formatAt(QStringLiteral("bold")).fontWeight(), int(QFont::Bold));
    // The word before the bold one is checked too, to show that the style starts where it should
    // and does not cover the line.
    EXPECT_NE(formatAt(QStringLiteral("normal")).fontWeight(), int(QFont::Bold));
    EXPECT_EQ(formatAt(QStringLiteral("blue")).foreground().color(), QColor(0, 0, 255));

    // Cut short: what was read, and a message.
    TTextReaderForm *cut = view<TTextReaderForm>(
        manager->OpenTextFile(file(QStringLiteral("cut.rtf"), rtf.left(rtf.indexOf("\\b0"))), true));
    ASSERT_NE(cut, nullptr);
    EXPECT_TRUE(cut->MessageLabel()->isVisibleTo(cut));
    EXPECT_TRUE(cut->MessageLabel()->text().contains(QStringLiteral("cut.rtf")));
    // The text ends just before \b0, so the bold run and the outer group are never closed. What
    // was read up to there is still shown, along with the message.
    EXPECT_EQ(cut->Text(), QStringLiteral("Title\nnormal bold"));
    // No RTF inside: plain text.
    TTextReaderForm *fake = view<TTextReaderForm>(
        manager->OpenTextFile(file(QStringLiteral("fake.rtf"), "just {text}\r\n"), true));
    ASSERT_NE(fake, nullptr);
    // The file was opened as rich text but does not start like RTF, so its braces are kept as
    // ordinary characters and not taken as groups.
    EXPECT_EQ(fake->Text(), QStringLiteral("just {text}\n"));
    // Unreadable: the view says so.
    const QString folder = work + QStringLiteral("/folder.txt");
    QDir().mkpath(folder);
    // Made directly and not through the manager, to see the return value of LoadFromFile along
    // with the message.
    TTextReaderForm reader(false);
    EXPECT_FALSE(reader.LoadFromFile(work + QStringLiteral("/missing.txt")));
    EXPECT_TRUE(reader.MessageLabel()->text().contains(QStringLiteral("missing.txt")));
    EXPECT_TRUE(prompter.texts().isEmpty());
}

// First the choice by file name alone, then one real document for each highlighter, with the
// styles and colours it gives.
TEST_F(ViewersTest, SourceViewerChoosesItsHighlighterByExtension)
{
    // Upper and lower case make no difference. Only the listed endings have a highlighter: .inc,
    // .hpp and a name without an ending are shown without one.
    const struct {
        const char *name;
        TViewerHighlighter highlighter;
    } cases[] = {{"a.c", TViewerHighlighter::Cpp},   {"b.CPP", TViewerHighlighter::Cpp},
                 {"c.H", TViewerHighlighter::Cpp},   {"d.s", TViewerHighlighter::Asm},
                 {"e.ASM", TViewerHighlighter::Asm}, {"f.inc", TViewerHighlighter::None},
                 {"g", TViewerHighlighter::None},    {"h.hpp", TViewerHighlighter::None}};
    for (const auto &c : cases)
        EXPECT_EQ(ViewerHighlighterFor(QString::fromLatin1(c.name)), c.highlighter) << c.name;

    // One line or two for each rule of the lexer: a hexadecimal number, a comment begun by @, a
    // block comment over two lines, a decimal number after #, and a string that contains a
    // semicolon.
    const QString asmText = "  ldr r0, =0x400FC000 @ system control\n  /* two\n lines */ mov r1, #12\n  .ascii \"a;b\"\n";
    TSourceViewerForm *form = view<TSourceViewerForm>(
        manager->OpenSourceViewer(file(QStringLiteral("startup.s"), asmText.toUtf8())));
    ASSERT_NE(form, nullptr);
    QsciScintilla *e = form->Editor();
    EXPECT_TRUE(e->isReadOnly());
    EXPECT_NE(qobject_cast<TAsmLexer *>(e->lexer()), nullptr);
    EXPECT_EQ(e->text(), asmText);
    EXPECT_DOUBLE_EQ(e->lexer()->font(TAsmLexer::Default).pointSizeF(), 9.75);
    // Scintilla normally styles text only when it is needed for display. This styles all of it
    // now, from 0 to the end (-1), so that the styles can be read without showing the window.
    e->SendScintilla(QsciScintilla::SCI_COLOURISE, 0L, -1L);
    // Looks up the first place where needle occurs. Scintilla counts positions in bytes of UTF-8,
    // which is why the search runs on the encoded text and not on the QString.
    const auto styleAt = [&](const char *needle) {
        return int(e->SendScintilla(QsciScintilla::SCI_GETSTYLEAT, long(asmText.toUtf8().indexOf(needle))));
    };
    EXPECT_EQ(styleAt("0x400"), int(TAsmLexer::Number));
    EXPECT_EQ(styleAt("@ system"), int(TAsmLexer::Comment));
    // This word is on the second line of the block comment, so it shows that the lexer carries the
    // open comment over the line break. "mov", right after the closing mark, must be back in the
    // default style.
    EXPECT_EQ(styleAt("lines"), int(TAsmLexer::Comment));
    EXPECT_EQ(styleAt("mov"), int(TAsmLexer::Default));
    EXPECT_EQ(styleAt("12"), int(TAsmLexer::Number));
    // Inside quotes the semicolon is an ordinary character, and the style stays that of a string.
    EXPECT_EQ(styleAt("a;b"), int(TAsmLexer::String));
    EXPECT_EQ(e->lexer()->color(TAsmLexer::Comment), QColor(0, 0x80, 0));

    TSourceViewerForm *cpp = view<TSourceViewerForm>(
        manager->OpenSourceViewer(file(QStringLiteral("board.H"), "#define LED 1 // led\n")));
    ASSERT_NE(cpp, nullptr);
    // C and C++ files use the lexer that comes with QScintilla, with the colours set by the
    // viewer. The upper case .H is found here as well.
    auto *lexer = qobject_cast<QsciLexerCPP *>(cpp->Editor()->lexer());
    ASSERT_NE(lexer, nullptr);
    EXPECT_EQ(lexer->color(QsciLexerCPP::CommentLine), QColor(0, 0x80, 0));
    EXPECT_EQ(lexer->color(QsciLexerCPP::PreProcessor), QColor(0x80, 0, 0x80));
    EXPECT_EQ(lexer->color(QsciLexerCPP::DoubleQuotedString), QColor(0, 0, 0xFF));

    TSourceViewerForm missing;
    EXPECT_FALSE(missing.LoadFromFile(work + QStringLiteral("/gone.c")));
    EXPECT_TRUE(missing.MessageLabel()->isVisibleTo(&missing));
}

// A small HTTP server on 127.0.0.1 that records what it was asked for.
class TPageServer : public QTcpServer
{
public:
    // The paths in the order they arrived, those answered with 404 included. Tests use this list
    // to prove what was not asked for, so a path must be recorded before it is looked up.
    QStringList requests;
    // Path to body, with the leading slash as it stands in the request. A path that is not in here
    // is answered with 404.
    QHash<QString, QByteArray> pages;

    TPageServer()
    {
        // One signal can stand for several connections, so the loop takes them until none is left.
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = nextPendingConnection()) {
                // The socket is the context object of the connection, so the lambda is dropped
                // together with the socket and cannot run with a dead pointer.
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    const QByteArray head = s->readAll();
                    // The path is the second word of the request: "GET /page.html HTTP/1.1" gives
                    // "/page.html". With fewer than two words the path is empty, which ends in a
                    // 404.
                    const QList<QByteArray> words = head.split(' ');
                    const QString path = words.size() > 1 ? QString::fromLatin1(words.at(1)) : QString();
                    requests << path;
                    const bool found = pages.contains(path);
                    const QByteArray body = found ? pages.value(path) : QByteArray("missing");
                    // The length and the closed connection both tell the client where the body
                    // ends, so a page counts as complete without further waiting.
                    s->write((found ? "HTTP/1.0 200 OK\r\n" : "HTTP/1.0 404 Not Found\r\n") +
                             QByteArray("Content-Length: ") + QByteArray::number(body.size()) +
                             "\r\nConnection: close\r\n\r\n" + body);
                    // disconnectFromHost() first sends what is still to be written. The socket
                    // deletes itself once the connection is down.
                    s->disconnectFromHost();
                });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    // Usable only after listen(), which picks a free port and so lets tests run side by side. The
    // path has to begin with a slash, as it follows the port directly.
    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path);
    }
};

// Of what a page refers to only its images are fetched; a page that does
// not load says so in the view; the context menu hands the page over.
TEST_F(ViewersTest, WebBrowserLoadsThePageAndItsImagesOnly)
{
    TPageServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    // The page names a style sheet, a script, a link and a frame besides its picture. Each of them
    // would show up in server.requests if the browser fetched it.
    server.pages.insert(QStringLiteral("/page.html"),
                        "<html><head><link rel=\"stylesheet\" href=\"/style.css\">"
                        "<script src=\"/code.js\"></script><script>document.write('x')</script></head>"
                        "<body><h1>Board</h1><img src=\"pic.png\"><a href=\"/second.html\">next</a>"
                        "<iframe src=\"/frame.html\"></iframe></body></html>");
    server.pages.insert(QStringLiteral("/pic.png"), pictureBytes({12, 10}, Qt::red, "PNG"));
    server.pages.insert(QStringLiteral("/second.html"), "<p>Second page</p>");

    TDocument *document = manager->OpenWebPage(server.url(QStringLiteral("/page.html")));
    TWebBrowserForm *form = view<TWebBrowserForm>(document);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(document->TabCaption(), server.url(QStringLiteral("/page.html")));
    TWebBrowser *browser = form->Browser();
    // Waits for both conditions, since the page alone could be finished before its picture has
    // been asked for.
    const bool arrived = test::waitUntil([&] { return !browser->Busy() && server.requests.contains("/pic.png"); });
    ASSERT_TRUE(arrived) << server.requests.join(' ').toStdString() << browser->toPlainText().toStdString();
    // Gives a further request a little time to arrive. Without the pause, the exact comparison
    // below could pass before an unwanted fetch reached the server.
    test::waitMs(50);
    EXPECT_EQ(server.requests, (QStringList{"/page.html", "/pic.png"}));
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("Board")));
    const QVariant picture = browser->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("pic.png")));
    EXPECT_EQ(picture.value<QImage>().size(), QSize(12, 10));
    EXPECT_TRUE(browser->ErrorText().isEmpty());

    // A link opens in the same view.
    QSignalSpy loaded(browser, &TWebBrowser::PageLoaded);
    // The address is relative to the server. The browser has to complete it with the address of
    // the page shown before it can load it.
    emit browser->anchorClicked(QUrl(QStringLiteral("/second.html")));
    ASSERT_TRUE(test::waitUntil([&] { return loaded.count() > 0; }));
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("Second page")));

    // The desktop's browser gets the page from the context menu.
    QList<QUrl> opened;
    // Replaces the call that would start the desktop's browser and only notes the address. The
    // empty function passed further down removes it again, as it refers to the local list.
    SetWebBrowserOpener([&](const QUrl &url) {
        opened << url;
        return true;
    });
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5), browser->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(browser->viewport(), &menuEvent);
    QAction *open = nullptr;
    // The menu is made when it is asked for and has no accessor, so the action is searched by name
    // in the menus below the browser.
    for (QMenu *menu : browser->findChildren<QMenu *>())
        if (QAction *a = menu->findChild<QAction *>(QStringLiteral("OpenInBrowserAction")))
            open = a;
    ASSERT_NE(open, nullptr);
    open->trigger();
    EXPECT_EQ(opened, QList<QUrl>{QUrl(server.url(QStringLiteral("/second.html")))});
    SetWebBrowserOpener({});
    for (QMenu *menu : browser->findChildren<QMenu *>())
        menu->close();

    // Not found, and nobody listening: the reason in the view, no crash.
    QTcpServer closed;
    // Listens just long enough to be given a port number and then closes it, so that a connection
    // to this port is refused.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    // Four ways to fail: a 404 from the server, a refused connection, a scheme the browser does
    // not know, and a local file that is not there. Each must end in PageLoaded with false.
    for (const QString &address : {server.url(QStringLiteral("/none.html")),
                                   QStringLiteral("http://127.0.0.1:%1/x.html").arg(port),
                                   QStringLiteral("gopher://127.0.0.1/x"), work + QStringLiteral("/none.html")}) {
        // Cleared before Navigate, because an address that fails at once may raise the signal
        // before the call returns.
        loaded.clear();
        browser->Navigate(address);
        ASSERT_TRUE(test::waitUntil([&] { return loaded.count() > 0; })) << address.toStdString();
        EXPECT_FALSE(loaded.last().at(0).toBool()) << address.toStdString();
        EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("The page cannot be shown"))) << address.toStdString();
        EXPECT_FALSE(browser->ErrorText().isEmpty()) << address.toStdString();
    }
    EXPECT_TRUE(prompter.texts().isEmpty());
}

// A page from the network reaches only the network: the local pictures it
// names are not read (by us or by Qt, /dev/zero among them), and a link to a
// local file opens nothing. A local page the user opened shows the pictures
// beside it.
TEST_F(ViewersTest, WebPagesFromTheNetworkReachNoLocalFile)
{
    const QString picture = work + QStringLiteral("/pic.png");
    test::writeFile(picture, pictureBytes({12, 10}, Qt::red, "PNG"));
    // The first would load without trouble if it were read, so its size gives a local read away.
    // The second never ends, so reading it would block the test.
    const QStringList local = {QUrl::fromLocalFile(picture).toString(), QStringLiteral("file:///dev/zero")};
    QByteArray html = "<html><head><link rel=\"stylesheet\" href=\"file:///dev/zero\"></head><body><h1>Board</h1>";
    for (const QString &name : local)
        html += "<img src=\"" + name.toUtf8() + "\">";
    html += "<a href=\"" + QUrl::fromLocalFile(picture).toString().toUtf8() + "\">local</a></body></html>";
    TPageServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    server.pages.insert(QStringLiteral("/page.html"), html);
    TDocument *document = manager->OpenWebPage(server.url(QStringLiteral("/page.html")));
    TWebBrowserForm *form = view<TWebBrowserForm>(document);
    ASSERT_NE(form, nullptr);
    TWebBrowser *browser = form->Browser();
    ASSERT_TRUE(test::waitUntil([&] { return !browser->Busy() && browser->toPlainText().contains("Board"); }));
    // Drawing the page makes Qt lay it out and ask for its pictures, which is when a fallback to
    // the local disk would happen.
    browser->grab();
    for (const QString &name : local) {
        const QVariant got = browser->document()->resource(QTextDocument::ImageResource, QUrl(name));
        EXPECT_NE(got.value<QImage>().size(), QSize(12, 10)) << name.toStdString();
    }
    const QUrl page = browser->CurrentUrl();
    emit browser->anchorClicked(QUrl::fromLocalFile(picture));
    // A link that does nothing raises no signal to wait for, so the test allows a moment before it
    // checks that the page is still the same.
    test::waitMs(50);
    EXPECT_EQ(browser->CurrentUrl(), page);
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("Board")));

    // The same page saved by the user and opened from the disk.
    const QString saved = work + QStringLiteral("/saved.html");
    test::writeFile(saved, html);
    // A local page is there when Navigate returns, so no wait is needed. The same HTML now comes
    // from the disk, and the picture it names may be read.
    browser->Navigate(saved);
    EXPECT_EQ(browser->loadResource(QTextDocument::ImageResource, QUrl::fromLocalFile(picture)).value<QImage>().size(),
              QSize(12, 10));
    // Not a regular file: no picture, and nothing read.
    EXPECT_LE(browser->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("file:///dev/zero")))
                  .value<QImage>()
                  .width(),
              1);
}

// A page served from 127.0.0.1 naming local files by their absolute paths:
// a picture, /dev/zero and a FIFO whose writer records each opening. They
// are asked of the server (which has none of them), never opened here; the
// window stays responsive and a picture the server has still shows.
TEST_F(ViewersTest, APageFromTheNetworkOpensNoLocalFileWhateverItNames)
{
    const QString picture = file(QStringLiteral("pic.png"), pictureBytes({12, 10}, Qt::red, "PNG"));
    const QString fifo = work + QStringLiteral("/pipe.png");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Every opening of a file in the folder.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // The watch starts after the picture and the pipe have been made, so their creation is not
    // among the recorded openings. The non-blocking flag matters at the end, where the events are
    // read until none is left.
    ASSERT_GE(inotify_add_watch(watch, QFile::encodeName(work).constData(), IN_OPEN), 0);
    std::atomic<bool> finishing{false};
    std::atomic<int> fifoOpenings{0};
    // Opening a pipe for writing waits until someone opens it for reading. Each time open()
    // returns here, somebody has opened the pipe, and that is how a reader in the browser would be
    // counted.
    std::thread writer([&] {
        for (;;) {
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_CLOEXEC);
            if (fd < 0 && errno == EINTR)
                continue;
            // Read after open() has returned and not before, so that the opening made by Release
            // to end the wait is not counted.
            const bool last = finishing;
            if (fd >= 0 && !last)
                ++fifoOpenings;
            if (fd >= 0)
                ::close(fd);
            if (last || fd < 0)
                break;
        }
    });
    // Ends the writer on each way out of the test, a failed ASSERT included. A std::thread that is
    // destroyed before it is joined would end the whole program.
    struct Release {
        std::atomic<bool> &finishing;
        std::thread &writer;
        const QString &fifo;
        ~Release()
        {
            // The flag is set before the pipe is opened. The other way round, the writer could
            // wake up, see false, count the opening and wait again with nobody left to wake it.
            finishing = true;
            // Our own reader ends the writer's wait.
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            // The reader is opened without blocking and stays open until the thread has ended. A
            // writer that gets to its open() only now still finds a reader and does not wait.
            writer.join();
            if (fd >= 0)
                ::close(fd);
        }
    } release{finishing, writer, fifo};

    TPageServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QByteArray html = "<html><body><h1>Board</h1>";
    // These are paths without a scheme, so on this page they belong to the server's address:
    // /dev/zero means that path on 127.0.0.1. The last one is on the server and must load.
    for (const QString &name : {picture, QStringLiteral("/dev/zero"), fifo, QStringLiteral("/served.png")})
        html += "<img src=\"" + name.toUtf8() + "\">";
    html += "<a href=\"" + picture.toUtf8() + "\">local</a></body></html>";
    server.pages.insert(QStringLiteral("/page.html"), html);
    server.pages.insert(QStringLiteral("/served.png"), pictureBytes({7, 5}, Qt::blue, "PNG"));
    TDocument *document = manager->OpenWebPage(server.url(QStringLiteral("/page.html")));
    TWebBrowserForm *form = view<TWebBrowserForm>(document);
    ASSERT_NE(form, nullptr);
    TWebBrowser *browser = form->Browser();
    // Shown while the page is on its way, so that it is laid out as it arrives.
    form->setParent(nullptr);
    form->resize(600, 400);
    form->show();
    // A window that is not on the screen may not be laid out, and then the pictures would not be
    // asked for.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    ASSERT_TRUE(test::waitUntil([&] { return !browser->Busy() && browser->toPlainText().contains("Board"); }))
        << browser->toPlainText().toStdString();
    browser->grab(); // laid out and painted, every picture asked for
    EXPECT_FALSE(browser->toPlainText().contains(QStringLiteral("Loading")));
    // Each name went to the server.
    for (const QString &name : {picture, QStringLiteral("/dev/zero"), fifo})
        EXPECT_TRUE(server.requests.contains(name)) << name.toStdString() << " " << server.requests.join(' ').toStdString();
    // Shows that the pictures of the server still work, so the checks above do not pass just
    // because no picture loads at all.
    const QImage served = browser->document()->resource(QTextDocument::ImageResource, QUrl("/served.png")).value<QImage>();
    EXPECT_EQ(served.size(), QSize(7, 5));
    // A link to an absolute path is a page of the server too.
    QSignalSpy loaded(browser, &TWebBrowser::PageLoaded);
    emit browser->anchorClicked(QUrl(picture));
    ASSERT_TRUE(test::waitUntil([&] { return loaded.count() > 0; }));
    // The server does not have this path and answers 404, yet the address shown is the server's,
    // not a file address.
    EXPECT_EQ(browser->CurrentUrl(), QUrl(server.url(picture)));
    browser->grab();

    // Responsive: the event loop runs.
    bool ticked = false;
    // If the window were stuck in reading one of these files, the timer could not fire within the
    // two seconds.
    QTimer::singleShot(0, [&] { ticked = true; });
    EXPECT_TRUE(test::waitUntil([&] { return ticked; }, 2000));
    EXPECT_EQ(fifoOpenings.load(), 0);
    QStringList opened;
    // The buffer is read through inotify_event pointers, so it needs the alignment of that type. A
    // char array alone would not promise it.
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;)
        for (char *p = buffer; p < buffer + n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(p);
            // An event about the watched folder itself carries no name and has a length of 0; only
            // events with a name are about a file inside it.
            if (event->len > 0)
                opened << QString::fromLocal8Bit(event->name);
            // Events have different sizes: the header is followed by len bytes, which hold the
            // name and its padding. With a header of 16 bytes and a len of 16, the next event
            // starts 32 bytes further on.
            p += sizeof(inotify_event) + event->len;
        }
    ::close(watch);
    opened.removeAll(QStringLiteral("pipe.png")); // the writer's own side
    EXPECT_TRUE(opened.isEmpty()) << opened.join(' ').toStdString();
}

// Links of a local page, relative ones too, open in the viewer; Back and
// Forward (Alt+Left, Alt+Right, the context menu) step through the pages.
TEST_F(ViewersTest, TheHtmlViewerFollowsRelativeLinksAndGoesBackAndForward)
{
    // The three pages form a ring: one leads to two, two to sub/three, and three back to one
    // through "..". Each step needs the address of the page it starts from to find the next.
    const QString one = file(QStringLiteral("one.html"), "<html><body><h1>One</h1><p><a href=\"two.html\">next</a></p></body></html>");
    file(QStringLiteral("two.html"), "<html><body><h1>Two</h1><p><a href=\"sub/three.html\">deeper</a></p></body></html>");
    QDir(work).mkpath(QStringLiteral("sub"));
    file(QStringLiteral("sub/three.html"), "<html><body><h1>Three</h1><p><a href=\"../one.html\">top</a></p></body></html>");
    TDocument *document = manager->OpenWebPage(one);
    TWebBrowserForm *form = view<TWebBrowserForm>(document);
    ASSERT_NE(form, nullptr);
    TWebBrowser *browser = form->Browser();
    form->setParent(nullptr); // a window of its own, to click in
    form->resize(600, 400);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    // The first line of the text, which is the heading of each of these pages and so tells which
    // one is shown.
    const auto heading = [browser] { return browser->toPlainText().section(QLatin1Char('\n'), 0, 0); };
    // Clicks the page's one link, as a user does.
    const auto clickLink = [browser] {
        // The link is found through the document: the cursor goes one character into the anchor
        // text, and its rectangle gives the point to click, in the coordinates of the viewport.
        QTextCursor cursor(browser->document());
        for (QTextBlock b = browser->document()->begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().isAnchor())
                    cursor.setPosition(it.fragment().position() + 1);
        const QPoint at = browser->cursorRect(cursor).center();
        QTest::mouseClick(browser->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    };
    // The context menu, its entries enabled as the history allows.
    const auto menuAction = [browser](const char *name) -> QAction * {
        // Menus from earlier calls may still exist below the browser. They are closed first, so
        // that the only visible menu is the new one, whose entries match the present history.
        for (QMenu *menu : browser->findChildren<QMenu *>())
            menu->close();
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), browser->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(browser->viewport(), &event);
        for (QMenu *menu : browser->findChildren<QMenu *>())
            if (menu->isVisible())
                if (QAction *a = menu->findChild<QAction *>(QLatin1String(name)))
                    return a;
        return nullptr;
    };
    // A missing entry is recorded as a failure and counts as not enabled, so the caller never uses
    // a null pointer.
    const auto enabled = [&](const char *name) {
        QAction *a = menuAction(name);
        EXPECT_NE(a, nullptr) << name;
        return a && a->isEnabled();
    };
    EXPECT_EQ(heading(), "One");
    EXPECT_FALSE(enabled("BackAction"));
    clickLink();
    ASSERT_TRUE(test::waitUntil([&] { return heading() == "Two"; })) << heading().toStdString();
    clickLink();
    ASSERT_TRUE(test::waitUntil([&] { return heading() == "Three"; })) << heading().toStdString();
    // "sub/three.html" was taken relative to two.html. The link "../one.html" on it only works if
    // this address is remembered as the new base.
    EXPECT_EQ(browser->CurrentUrl(), QUrl::fromLocalFile(work + QStringLiteral("/sub/three.html")));

    browser->setFocus();
    // The heading is checked right after the key, without a wait: going back to a local page is
    // finished when the key has been handled.
    QTest::keyClick(browser, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(heading(), "Two");
    QTest::keyClick(browser, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(heading(), "One");
    QTest::keyClick(browser, Qt::Key_Left, Qt::AltModifier); // nothing before the first
    EXPECT_EQ(heading(), "One");
    EXPECT_FALSE(enabled("BackAction"));
    QTest::keyClick(browser, Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(heading(), "Two");

    EXPECT_TRUE(enabled("ForwardAction"));
    if (QAction *forward = menuAction("ForwardAction"))
        forward->trigger();
    EXPECT_EQ(heading(), "Three");
    EXPECT_FALSE(enabled("ForwardAction"));
    EXPECT_TRUE(enabled("BackAction"));
    if (QAction *back = menuAction("BackAction"))
        back->trigger();
    EXPECT_EQ(heading(), "Two");
    // A link followed from there drops the pages ahead.
    clickLink();
    // Back had gone to Two, with Three ahead. The click adds a new Three in place of the old one,
    // and the next link adds One, so the history is One, Two, Three, One with nothing ahead.
    ASSERT_TRUE(test::waitUntil([&] { return heading() == "Three"; }));
    clickLink();
    ASSERT_TRUE(test::waitUntil([&] { return heading() == "One"; }));
    EXPECT_FALSE(enabled("ForwardAction"));
    // Stepping back through that history from the last One gives Three, Two and One, with no page
    // doubled by the earlier steps back and forth.
    for (const char *expected : {"Three", "Two", "One"}) {
        QTest::keyClick(browser, Qt::Key_Left, Qt::AltModifier);
        EXPECT_EQ(heading(), expected);
    }
    // The last menu is still open from the checks above and is closed before the browser goes
    // away.
    for (QMenu *menu : browser->findChildren<QMenu *>())
        menu->close();
}

// After a followed link and Back, the tab, its hint and the status bar name
// the page shown.
TEST_F(ViewersTest, TheHtmlViewerNamesThePageShown)
{
    const QString one = file(QStringLiteral("one.html"), "<html><body><h1>One</h1><p><a href=\"sub/two.html\">next</a></p></body></html>");
    QDir(work).mkpath(QStringLiteral("sub"));
    const QString two = file(QStringLiteral("sub/two.html"), "<html><body><h1>Two</h1></body></html>");
    TDocument *document = manager->OpenWebPage(one);
    TWebBrowserForm *form = view<TWebBrowserForm>(document);
    ASSERT_NE(form, nullptr);
    TWebBrowser *browser = form->Browser();
    // The view becomes a window of its own so that it can be clicked in. The document keeps its
    // view, so the tab texts checked below still follow the page.
    form->setParent(nullptr);
    form->resize(600, 400);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    EXPECT_EQ(document->TabCaption(), "one.html");
    QTextCursor cursor(browser->document());
    for (QTextBlock b = browser->document()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isAnchor())
                cursor.setPosition(it.fragment().position() + 1);
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, Qt::NoModifier, browser->cursorRect(cursor).center());
    ASSERT_TRUE(test::waitUntil([&] { return browser->toPlainText().startsWith(QLatin1String("Two")); }));
    // The tab shows the bare file name, while the hint, FileName and the status panel give the
    // full path. All of them must change with the page, not only when a document is opened.
    EXPECT_EQ(document->TabCaption(), "two.html");
    EXPECT_EQ(document->TabHint(), two);
    EXPECT_EQ(document->FileName, two);
    // Panel 5 shows the path after two spaces, as the comparison has to take into account.
    EXPECT_EQ(manager->StatusPanels()->text(5), QStringLiteral("  ") + two);

    browser->setFocus();
    QTest::keyClick(browser, Qt::Key_Left, Qt::AltModifier);
    // Back changes the names too: it goes another way than a click on a link, so it is checked on
    // its own.
    EXPECT_EQ(document->TabCaption(), "one.html");
    EXPECT_EQ(manager->StatusPanels()->text(5), QStringLiteral("  ") + one);
}

// Pictures of the viewers for a person to look at: written only when
// VELMORA_SHOTS names a folder.
TEST_F(ViewersTest, Screenshots)
{
    const QString shots = qEnvironmentVariable("VELMORA_SHOTS");
    if (shots.isEmpty())
        GTEST_SKIP() << "VELMORA_SHOTS is not set";
    // Has an alpha channel and a transparent edge, so the picture also shows how the viewer paints
    // behind transparent pixels.
    QImage board(64, 48, QImage::Format_ARGB32);
    board.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is used again below.
        QPainter p(&board);
        p.fillRect(4, 4, 56, 40, QColor(0x1E, 0x6B, 0x3A));
        p.fillRect(10, 10, 12, 12, QColor(0x30, 0x30, 0x30));
        p.setPen(QColor(0xE0, 0xC0, 0x40));
        for (int x = 8; x < 58; x += 4)
            p.drawLine(x, 40, x, 46);
        p.setBrush(Qt::red);
        p.drawEllipse(QPoint(46, 16), 5, 5);
    }
    // Encoded here and not by pictureBytes, which makes pictures of a single colour without
    // transparency.
    const QString picture = file(QStringLiteral("board.png"), [&] {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        board.save(&buffer, "PNG");
        return bytes;
    }());
    // Makes the view a window of a fixed size, lets prepare change it once it is shown, and waits
    // a moment for it to be painted. The ASSERT leaves only this lambda, so after a document that
    // did not open the other pictures are still made.
    const auto shoot = [&](TDocument *document, const QString &name, const std::function<void(QWidget *)> &prepare = {}) {
        ASSERT_NE(document, nullptr);
        QWidget *v = document->View();
        v->setParent(nullptr);
        v->resize(640, 400);
        v->show();
        if (prepare)
            prepare(v);
        test::waitMs(100);
        v->grab().save(shots + QStringLiteral("/h6-") + name + QStringLiteral(".png"));
    };
    shoot(manager->OpenImage(picture), QStringLiteral("image-viewer"), [](QWidget *v) {
        auto *form = static_cast<TImageViewerForm *>(v);
        form->Tracker()->setValue(300);
        form->ImageViewer()->SetZoom(800);
    });
    shoot(manager->OpenImage(file(QStringLiteral("broken.png"), "broken")), QStringLiteral("image-broken"));
    const QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans;}{\\f1 DejaVu Sans Mono;}}"
                           "{\\colortbl;\\red0\\green0\\blue255;\\red0\\green128\\blue0;}"
                           "\\pard\\qc\\f0\\fs36\\b Blinky board notes\\b0\\par"
                           "\\pard\\fs22 The \\i LED\\i0  sits on \\cf1 P0.22\\cf0 ; the button on \\ul P2.10\\ulnone .\\par"
                           "\\pard\\f1\\fs20\\cf2 PINSEL1 := $00003000;\\cf0\\par"
                           "\\pard\\qr\\f0\\fs18 caf\\'e9 \\u8364? 12\\par}";
    shoot(manager->OpenTextFile(file(QStringLiteral("notes.rtf"), rtf), true), QStringLiteral("rich-text"));
    // The first 180 characters of the same text, which stop in the middle of it, so the picture
    // shows the message together with the part that was read.
    shoot(manager->OpenTextFile(file(QStringLiteral("cut.rtf"), rtf.left(180)), true), QStringLiteral("rich-text-cut"));
    shoot(manager->OpenSourceViewer(file(QStringLiteral("startup.s"),
                                         "/* Start-up code of the board */\n  .syntax unified\n  .thumb\n"
                                         "  .section .isr_vector\n  .word _stack_top      @ initial stack\n"
                                         "  .word Reset_Handler\n\nReset_Handler:\n  ldr r0, =0x400FC1A0 ; SCS\n"
                                         "  movs r1, #0x20\n  str r1, [r0]\n  b main\n  .ascii \"done\"\n")),
          QStringLiteral("source-asm"));
    shoot(manager->OpenSourceViewer(file(QStringLiteral("board.h"),
                                         "#ifndef BOARD_H\n#define BOARD_H\n\n/* LEDs of the board */\n"
                                         "#define LED_PIN 22 // P0.22\n\nstatic const char *name = \"blinky\";\n"
                                         "int led_on(void);\n\n#endif\n")),
          QStringLiteral("source-cpp"));
    TPageServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    server.pages.insert(QStringLiteral("/index.html"),
                        "<html><body><h2>LPC1768 board</h2><p>The <b>LED</b> on P0.22 blinks.</p>"
                        "<img src=\"board.png\" width=\"128\" height=\"96\"><ul><li><a href=\"/x\">Datasheet</a></li>"
                        "</ul></body></html>");
    server.pages.insert(QStringLiteral("/board.png"), test::readFile(picture));
    TDocument *page = manager->OpenWebPage(server.url(QStringLiteral("/index.html")));
    ASSERT_NE(page, nullptr);
    auto *browser = static_cast<TWebBrowserForm *>(page->View())->Browser();
    // Two requests are the page and its picture; with only the first one, the picture would be
    // missing from the shot.
    test::waitUntil([&] { return !browser->Busy() && server.requests.size() >= 2; });
    shoot(page, QStringLiteral("web-page"));
    // This path is not among the server's pages, so the 404 answer gives the view that reports a
    // failed page.
    TDocument *failed = manager->OpenWebPage(server.url(QStringLiteral("/missing.html")));
    auto *failedBrowser = static_cast<TWebBrowserForm *>(failed->View())->Browser();
    test::waitUntil([&] { return !failedBrowser->Busy(); });
    shoot(failed, QStringLiteral("web-page-failed"));
}
