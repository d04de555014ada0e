// The Help Center window: the map made a tree with the library categories
// and the device's libraries, node clicks, link routing, the history of 15,
// the find message, the search and its highlight, and link hints. With
// VELMORA_SHOTS_DIR set, a library page and a store page are saved there.

#include "codetools/help/HelpMap.h"
#include "codetools/help/ui/HelpViewerUnit.h"
#include "core/data/DataFile.h"
#include "core/base/Prompter.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>
#include <zlib.h>

using namespace velmora;
using namespace velmora::codetools;
using namespace velmora::codetools::ui;

namespace {

// Without the environment variable this returns at once, so the tests pass or fail the same way
// whether or not pictures are wanted. No test compares the saved pictures; they are for a person
// to look at.
void shot(QWidget &w, const char *name)
{
    const QString shots = qEnvironmentVariable("VELMORA_SHOTS_DIR");
    if (shots.isEmpty())
        return;
    QDir().mkpath(shots);
    w.grab().save(QDir(shots).filePath(QString::fromLatin1(name)));
}

using velmora::test::zlibStream;

// The TreeRoot matches none of the library categories. The expected tree puts such a library under
// "Miscelaneous Libraries" and keeps its own path below it: Peripherals, then GPIO, then the
// title. The doubled backslash is C++ escaping for one.
const char kOtherLibrary[] = "object EmbeddedLibrary: TEmbeddedLibrary\n"
                             "  ID = 'Misc'\n  Title = 'Odd place'\n  TreeRoot = 'Peripherals\\GPIO'\n"
                             "  IsPublished = True\nend\n";
// Written as the library files write it: elements with blanks are quoted.
const char kQuotedLibrary[] = "object EmbeddedLibrary: TEmbeddedLibrary\n"
                              "  ID = 'Uart'\n  Title = 'Serial'\n"
                              "  TreeRoot = '\"Communication Libraries\"\\\"UART Ports\"'\n"
                              "  IsPublished = True\nend\n";
// The TreeRoot names a real category, so IsPublished = False is what keeps this library out of the
// tree: "Display Driver Libraries" has no children in the expected lines.
const char kHiddenLibrary[] = "object EmbeddedLibrary: TEmbeddedLibrary\n"
                              "  ID = 'Draft'\n  Title = 'Draft'\n  TreeRoot = 'Display Driver Libraries'\n"
                              "  IsPublished = False\nend\n";

// The shipped help store and resource library in a program folder, with
// three libraries for the LPC1768.
struct ViewerTree {
    // Each test makes its own tree with its own copy of the store, so it can rewrite pages, damage
    // the map or delete Help.hlp without touching the shipped file or another test.
    test::TempInstallTree tree;
    ViewerTree()
    {
        QFile::copy(QStringLiteral(VELMORA_INSTALL_TREE "/libvexa.rcc"), tree.file(QStringLiteral("libvexa.rcc")));
        QFile::copy(QStringLiteral(VELMORA_INSTALL_TREE "/Help.hlp"), tree.file(QStringLiteral("Help.hlp")));
        core::TDataFile index(tree.file(QStringLiteral("Libs/libinfos.dat")));
        // Draft is entered in the index exactly like the other three. Its absence from the tree
        // therefore has to come from its own library file and not from the index.
        for (const char *id : {"Timers", "Misc", "Draft", "Uart"}) {
            index.WriteInteger(QStringLiteral("LIBRARY_TYPE"), QString::fromLatin1(id), 0);
            index.WriteInteger(QStringLiteral("LPC1768"), QString::fromLatin1(id), 1);
        }
        test::writeFile(tree.file(QStringLiteral("Libs/Timers.lib")),
                        zlibStream(test::readFile(test::dataPath(QStringLiteral("help/Timers.lib.txt")))));
        test::writeFile(tree.file(QStringLiteral("Libs/Misc.lib")), zlibStream(kOtherLibrary));
        test::writeFile(tree.file(QStringLiteral("Libs/Draft.lib")), zlibStream(kHiddenLibrary));
        test::writeFile(tree.file(QStringLiteral("Libs/Uart.lib")), zlibStream(kQuotedLibrary));
    }
    QString store() const { return tree.file(QStringLiteral("Help.hlp")); }
};

// The form takes the device name by pointer, so it needs a named object. Tests that want no device
// point to a default-constructed QString instead.
const QString lpc1768 = QStringLiteral("LPC1768");

// The tree as indented lines "text [page]".
QStringList treeLines(QTreeWidget *tree)
{
    QStringList lines;
    // The iterator visits a parent before its children and siblings in order, so the lines read
    // from top to bottom as the fully opened tree would.
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        int depth = 0;
        // The depth is the number of ancestors, at two blanks each. "Timers & <Counters>" lies
        // below Timers, LPC17xx, the standard category and Libraries, which makes four ancestors
        // and eight blanks.
        for (QTreeWidgetItem *p = (*it)->parent(); p; p = p->parent())
            ++depth;
        lines << QString(depth * 2, QLatin1Char(' ')) + (*it)->text(0) + QStringLiteral(" [") +
                     (*it)->data(0, THelpViewerForm::PageRole).toString() + QLatin1Char(']');
    }
    return lines;
}

// Several nodes can carry the same page; the first in tree order is returned, so
// page_libraries.html would give the root "Libraries". A page no node carries gives nullptr, and
// callers use the result unchecked, so they must ask for pages listed in the expected tree.
QTreeWidgetItem *nodeOfPage(QTreeWidget *tree, const QString &page)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->data(0, THelpViewerForm::PageRole).toString() == page)
            return *it;
    return nullptr;
}

} // namespace

TEST(HelpViewer, MapCategoriesAndLibrariesMakeTheTree)
{
    ViewerTree t;
    THelpViewerForm form(nullptr, t.store(), &lpc1768);
    // Path nodes made for a library carry page_libraries.html, while the library itself shows its
    // Title and the page ID/ID.html, as in Uart/Uart.html. The quoted TreeRoot loses its quotes
    // and its first element joins the existing category, so no second "Communication Libraries"
    // appears.
    const QStringList expected = {
        "Velmora Help [index.html]",
        "  What's new in Velmora [page_release.html]",
        "  Build your first application [page_firststep.html]",
        "  Pascal language for microcontrollers [page_pascal.html]",
        "  Using Libraries on your project [page_steplibraries.html]",
        "  Examples and tutorials [page_examples.html]",
        "  Support [page_support.html]",
        "Libraries [page_libraries.html]",
        "  Standard Peripheral Libraries [page_libraries.html]",
        "    LPC17xx [page_libraries.html]",
        "      Timers [page_libraries.html]",
        "        Timers & <Counters> [Timers/Timers.html]",
        "  Extended Peripheral Libraries [page_libraries.html]",
        "  Display Driver Libraries [page_libraries.html]",
        "  Communication Libraries [page_libraries.html]",
        "    UART Ports [page_libraries.html]",
        "      Serial [Uart/Uart.html]",
        "  Miscelaneous Libraries [page_libraries.html]",
        "    Peripherals [page_libraries.html]",
        "      GPIO [page_libraries.html]",
        "        Odd place [Misc/Misc.html]",
        "  Helper Routines Libraries [page_libraries.html]",
    };
    EXPECT_EQ(treeLines(form.MenuView()), expected);
    // SourceRole tells where a node's page comes from. It is the number ShowPage takes first: 1
    // gives a lib: address made from a library, 0 a strm: address in the store.
    EXPECT_EQ(nodeOfPage(form.MenuView(), QStringLiteral("Timers/Timers.html"))->data(0, THelpViewerForm::SourceRole), 1);

    // Without a device: the map and the categories only.
    const QString none;
    THelpViewerForm plain(nullptr, t.store(), &none);
    // The full tree has 22 lines. Eight of them exist because of the device's libraries: LPC17xx,
    // Timers, the Timers title, UART Ports, Serial, Peripherals, GPIO and Odd place. That leaves
    // 14, eight from the map and six categories.
    EXPECT_EQ(treeLines(plain.MenuView()).size(), 14);
}

TEST(HelpViewer, ADamagedOrMissingMapGivesTheCategoriesAtTheRoot)
{
    ViewerTree t;
    const QString none;
    const QStringList categories = THelpViewerForm::LibraryCategories();
    // Compares the texts of the top level in order. The categories must stand at the root
    // themselves here, not below a "Libraries" node as they do with a good map.
    auto roots = [](THelpViewerForm &form) {
        QStringList texts;
        for (int i = 0; i < form.MenuView()->topLevelItemCount(); ++i)
            texts << form.MenuView()->topLevelItem(i)->text(0);
        return texts;
    };
    {
        core::TDataFile store(t.store());
        // Apart from its first byte this is a valid map with the single root "A". If part of the
        // damaged map were still used, that "A" would show up among the roots.
        QByteArray map = EncodeHelpMap({{0, "A", "index.html", "A"}});
        map[0] = '\x7f'; // N1 past the end
        store.WriteStream(QStringLiteral("FILEMAP"), QStringLiteral("MAP"), map);
    }
    THelpViewerForm damaged(nullptr, t.store(), &none);
    EXPECT_EQ(roots(damaged), categories);
    // A store that is no container: the categories, and its message as the page.
    test::writeFile(t.store(), QByteArray(300, '\x55'));
    THelpViewerForm broken(nullptr, t.store(), &none);
    EXPECT_EQ(roots(broken), categories);
    // Asking for a page from a store that can't be opened must not throw out of the form; the
    // error text takes the place of the page.
    broken.ShowPage(0, QStringLiteral("index.html"));
    EXPECT_TRUE(broken.FrameBrowser()->toPlainText().contains(QStringLiteral("Invalid file format.")));
    QFile::remove(t.store());
    THelpViewerForm missing(nullptr, t.store(), &none);
    EXPECT_EQ(roots(missing), categories);
}

TEST(HelpViewer, NodeClicksLoadPagesOnce)
{
    ViewerTree t;
    THelpViewerForm form(nullptr, t.store(), &lpc1768);
    form.resize(1000, 700);
    form.show();
    // The page needs a real size and layout before the scroll position further down means
    // anything, so the window is sized and shown before the first page is loaded.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.ShowFirstPage();
    EXPECT_EQ(form.CurrentPage(), "index.html");
    EXPECT_EQ(form.MenuView()->currentItem()->text(0), "Velmora Help");
    EXPECT_TRUE(form.FrameBrowser()->toPlainText().contains(QStringLiteral("Where to start")));
    // The count is taken after the first page, so the checks below look at differences and don't
    // depend on how many requests that page itself needed.
    const int requests = form.DocumentRequests();
    // The node of the page shown loads nothing.
    form.MenuViewClick(form.MenuView()->topLevelItem(0));
    EXPECT_EQ(form.DocumentRequests(), requests);

    form.MenuViewClick(nodeOfPage(form.MenuView(), QStringLiteral("Timers/Timers.html")));
    EXPECT_EQ(form.DocumentRequests(), requests + 1);
    EXPECT_EQ(form.FrameBrowser()->source().toString(), "lib:/Timers/Timers.html");
    const QString text = form.FrameBrowser()->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("Timers & <Counters> library")));
    EXPECT_TRUE(text.contains(QStringLiteral("Example of use")));
    // The hostile text of a comment is shown as text.
    EXPECT_TRUE(text.contains(QStringLiteral("<script>alert(1)</script>")));

    // The explorer's way in: the library's name and a routine as anchor.
    form.ShowPage(1, QStringLiteral("Timers"), QStringLiteral("Timer.Start"));
    // ShowPage was given the bare name "Timers" and the form made the page address from it. The
    // anchor is not part of the address, so this check can't tell whether it was reached.
    EXPECT_EQ(form.FrameBrowser()->source().toString(), "lib:/Timers/Timers.html");
    // The scroll position does that: a view left at the top of the page would give 0.
    EXPECT_GT(form.FrameBrowser()->verticalScrollBar()->value(), 0);
    QTreeWidgetItem *library = nodeOfPage(form.MenuView(), QStringLiteral("Timers/Timers.html"));
    // From here to the picture nothing is checked. The steps bring the library's node and a
    // routine of its page into view; setValue keeps to the bar's range, so adding 220 can't scroll
    // past the end.
    form.MenuView()->setCurrentItem(library);
    form.MenuView()->scrollToItem(library);
    form.ShowPage(1, QStringLiteral("Timers"), QStringLiteral("Timer_Init"));
    form.FrameBrowser()->verticalScrollBar()->setValue(form.FrameBrowser()->verticalScrollBar()->value() + 220);
    shot(form, "h5-library-page.png");

    // The picture of a store page comes from the store.
    QTreeWidgetItem *steps = nodeOfPage(form.MenuView(), QStringLiteral("page_steplibraries.html"));
    // MenuViewClick is called directly, without a mouse event, so the current item is set first,
    // as a real click would have done.
    form.MenuView()->setCurrentItem(steps);
    form.MenuViewClick(steps);
    // A missing resource and one that holds no picture both turn into a null QImage, so the check
    // below covers both.
    const QVariant picture = form.FrameBrowser()->document()->resource(
        QTextDocument::ImageResource, QUrl(QStringLiteral("images/library.png")));
    EXPECT_FALSE(picture.value<QImage>().isNull());
    shot(form, "h5-store-page.png");
}

TEST(HelpViewer, LinksGoToTheOpenerTheBrowserOrTheTree)
{
    ViewerTree t;
    THelpViewerForm form(nullptr, t.store(), &lpc1768);
    QList<QUrl> opened;
    // The opener is replaced, so web links end up in a list and no browser starts while the tests
    // run.
    form.SetLinkOpener([&opened](const QUrl &url) { opened << url; });
    form.ShowFirstPage();
    int requests = form.DocumentRequests();

    form.FrameBrowserHotSpotClick(QUrl(QStringLiteral("http://example.org/a")));
    // QUrl writes the scheme in lower case, and the expected value is built the same way, so the
    // two compare equal. What matters is that a link typed as HTTPS still counts as a web link.
    form.FrameBrowserHotSpotClick(QUrl(QStringLiteral("HTTPS://example.org/b")));
    EXPECT_EQ(opened, QList<QUrl>({QUrl("http://example.org/a"), QUrl("HTTPS://example.org/b")}));
    // Other protocols are not followed.
    form.FrameBrowserHotSpotClick(QUrl(QStringLiteral("file:///etc/passwd")));
    form.FrameBrowserHotSpotClick(QUrl(QStringLiteral("javascript:alert(1)")));
    // An unchanged request count shows that neither address was even asked for, and the unchanged
    // source shows that the page stayed.
    EXPECT_EQ(form.DocumentRequests(), requests);
    EXPECT_EQ(form.FrameBrowser()->source().toString(), "strm:///index.html");

    // A page link selects the first node of that page.
    form.FrameBrowserHotSpotClick(QUrl(QStringLiteral("page_release.html")));
    EXPECT_EQ(form.FrameBrowser()->source().toString(), "strm:///page_release.html");
    EXPECT_EQ(form.MenuView()->currentItem()->text(0), "What's new in Velmora");
    EXPECT_EQ(form.CurrentPage(), "page_release.html");
    form.FrameBrowserHotSpotClick(QUrl(QStringLiteral("page_libraries.html")));
    // The categories show this page too, but the root "Libraries" comes before them in tree order.
    EXPECT_EQ(form.MenuView()->currentItem()->text(0), "Libraries");
    // Still two: neither the refused addresses nor the page links were handed to the opener.
    EXPECT_EQ(opened.size(), 2);
}

// Clicked as a user clicks it, a link inside a page selects the node of the
// page it leads to; the libraries page is the first node that shows it.
TEST(HelpViewer, AClickedLinkSelectsTheNodeOfItsPage)
{
    ViewerTree t;
    THelpViewerForm form(nullptr, t.store(), &lpc1768);
    form.resize(1000, 700);
    form.show();
    form.ShowFirstPage();
    ASSERT_EQ(form.MenuView()->currentItem()->text(0), "Velmora Help");
    // Looks through the text fragments of the page for one with the given address and clicks on
    // it. It returns false when the page has no such link, and the ASSERT around the call then
    // stops the test before it checks a click that did not happen.
    auto clickLink = [&form](const QString &href) {
        THelpBrowser *browser = form.FrameBrowser();
        QTextDocument *document = browser->document();
        for (QTextBlock b = document->begin(); b.isValid(); b = b.next()) {
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                if (it.fragment().charFormat().anchorHref() != href)
                    continue;
                QTextCursor cursor(document);
                // One character past the start puts the point inside the link's text; the start
                // itself is the border with whatever comes before it.
                cursor.setPosition(it.fragment().position() + 1);
                browser->ensureCursorVisible();
                browser->setTextCursor(cursor);
                browser->ensureCursorVisible();
                // cursorRect is in viewport coordinates and changes with scrolling, so it is read
                // after the link has been scrolled into view. The click goes to the viewport
                // because that is the widget which receives the mouse in a scroll area.
                const QPoint at = browser->cursorRect(cursor).center();
                QTest::mouseClick(browser->viewport(), Qt::LeftButton, Qt::NoModifier, at);
                // The click can load another page and replace the document content being walked,
                // so the loops must not go on after it.
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(clickLink(QStringLiteral("page_release.html")));
    EXPECT_EQ(form.FrameBrowser()->source().toString(), "strm:///page_release.html");
    EXPECT_EQ(form.MenuView()->currentItem()->text(0), "What's new in Velmora");
    EXPECT_EQ(form.CurrentPage(), "page_release.html");

    // Moves to the support page first, since the next click needs a page that contains a link to
    // the libraries page.
    form.MenuViewClick(nodeOfPage(form.MenuView(), QStringLiteral("page_support.html")));
    ASSERT_TRUE(clickLink(QStringLiteral("page_libraries.html")));
    EXPECT_EQ(form.MenuView()->currentItem()->text(0), "Libraries");
    EXPECT_EQ(form.CurrentPage(), "page_libraries.html");
}

// Enter in the search box searches, and a page that several nodes show
// (the library categories) is listed once.
TEST(HelpViewer, EnterSearchesAndListsEachPageOnce)
{
    ViewerTree t;
    {
        // The store is written inside a block so that this TDataFile is gone before the form opens
        // the same file. The page page_libraries.html is kept under the name PAGE_LIBRARIES, in
        // capitals and without its extension.
        core::TDataFile store(t.store());
        store.WriteStream(QStringLiteral("HTML"), QStringLiteral("PAGE_LIBRARIES"),
                          QByteArray("<html><body><p>The GPIO libraries</p></body></html>"));
    }
    THelpViewerForm form(nullptr, t.store(), &lpc1768);
    form.show();
    // Typed in small letters while the page says GPIO, so the search has to ignore case to find
    // it.
    QTest::keyClicks(form.SearchEdit(), QStringLiteral("gpio"));
    QTest::keyClick(form.SearchEdit(), Qt::Key_Return);
    QStringList pages;
    for (int i = 0; i < form.SearchView()->topLevelItemCount(); ++i)
        pages << form.SearchView()->topLevelItem(i)->data(0, THelpViewerForm::PageRole).toString();
    EXPECT_EQ(pages.count(QStringLiteral("page_libraries.html")), 1) << pages.join(' ').toStdString();
    // The rows were collected in order, so an index in the list is also a row number. The row
    // takes its text from the first node of the page, not from one of the categories below it.
    EXPECT_EQ(form.SearchView()->topLevelItem(pages.indexOf(QStringLiteral("page_libraries.html")))->text(0),
              "Libraries");
    EXPECT_TRUE(pages.contains(QStringLiteral("page_firststep.html")));
    // removeDuplicates returns how many entries it removed, so 0 means that no page was listed
    // twice. It changes the list and therefore comes last.
    EXPECT_EQ(pages.removeDuplicates(), 0);
}

// A store page reaches only the store: the pictures it names on the local
// disk (a link to /dev/zero among them) are not read, by us or by Qt.
TEST(HelpViewer, StorePagesReachOnlyTheStore)
{
    ViewerTree t;
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("pic.png"));
    // The unusual size of 8 by 6 is the mark: the check at the end recognises this picture by it
    // if it was read from disk.
    QImage red(8, 6, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(picture));
    const QString zero = dir.filePath(QStringLiteral("zero.png"));
    // Reading /dev/zero never reaches an end, so code that tried to load the whole file would hang
    // or run out of memory instead of just failing a check.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    // Both files are named once as a file: address and once as a plain path, since the two forms
    // may be resolved in different ways. The style sheet link below adds a route that is not a
    // picture.
    const QStringList names = {QUrl::fromLocalFile(picture).toString(), picture,
                               QStringLiteral("file:///dev/zero"), zero};
    QByteArray page = "<html><head><link rel=\"stylesheet\" href=\"file:///dev/zero\"></head><body><p>Evil page</p>";
    for (const QString &name : names)
        page += "<img src=\"" + name.toUtf8() + "\">";
    page += "</body></html>";
    {
        core::TDataFile store(t.store());
        store.WriteStream(QStringLiteral("HTML"), QStringLiteral("EVIL"), page);
    }
    THelpViewerForm form(nullptr, t.store(), &lpc1768);
    form.resize(800, 600);
    form.ShowPage(0, QStringLiteral("evil.html"));
    EXPECT_TRUE(form.FrameBrowser()->toPlainText().contains(QStringLiteral("Evil page")));
    // Drawing the window makes the page lay itself out, so its pictures are asked for as they
    // would be on screen. The drawing itself isn't needed.
    form.grab();
    for (const QString &name : names) {
        const QVariant got = form.FrameBrowser()->document()->resource(QTextDocument::ImageResource, QUrl(name));
        EXPECT_NE(got.value<QImage>().size(), QSize(8, 6)) << name.toStdString();
    }
}

TEST(HelpViewer, HistoryKeepsFifteenPages)
{
    ViewerTree t;
    THelpViewerForm form(nullptr, t.store(), &lpc1768);
    // With four pages in turn, no page is loaded twice in a row, so all 20 loads below are real
    // changes of page.
    const QStringList pages = {"index.html", "page_release.html", "page_firststep.html", "page_pascal.html"};
    EXPECT_FALSE(form.BackButton()->isEnabled());
    for (int i = 0; i < 20; ++i)
        form.ShowPage(0, pages[i % 4]);
    EXPECT_EQ(form.History().size(), 15);
    EXPECT_TRUE(form.BackButton()->isEnabled());
    EXPECT_FALSE(form.ForwardButton()->isEnabled());
    // Thirty steps are more than the 14 possible ones. The handler is called directly, so the
    // disabled button doesn't stop it and the handler itself has to stay at index 0.
    for (int i = 0; i < 30; ++i)
        form.BackButtonClick();
    // The sixth page loaded is the oldest one left.
    EXPECT_EQ(form.HistoryIndex(), 0);
    // Loads 0 to 4 of the 20 have dropped out, so the oldest one left is load 5, pages[1], which
    // is page_release.html. One step forward is then load 6, pages[2].
    EXPECT_EQ(form.FrameBrowser()->source().toString(), "strm:///" + pages[5 % 4]);
    EXPECT_FALSE(form.BackButton()->isEnabled());
    form.ForwardButtonClick();
    EXPECT_EQ(form.FrameBrowser()->source().toString(), "strm:///" + pages[6 % 4]);
    // A new page drops the pages ahead.
    form.ShowPage(0, QStringLiteral("page_libraries.html"));
    // The form stood at index 1 of 15. The entries 0 and 1 stay, the 13 ahead of them go, and the
    // new page makes three.
    EXPECT_EQ(form.History().size(), 3);
    EXPECT_FALSE(form.ForwardButton()->isEnabled());
}

TEST(HelpViewer, FindSaysWhenNothingMoreIsFound)
{
    ViewerTree t;
    THelpViewerForm form(nullptr, t.store(), &lpc1768);
    form.ShowFirstPage();
    // The prompter isn't handed to the form, but it has to exist before the failing search, whose
    // message it collects.
    core::RecordingPrompter prompter;
    EXPECT_TRUE(form.FindNext(QStringLiteral("Libraries"), true, false));
    EXPECT_TRUE(form.FrameBrowser()->textCursor().hasSelection());
    EXPECT_FALSE(form.FindNext(QStringLiteral("velmorix-nowhere"), false, false));
    // Exactly one text: the successful search before it must not have reported anything.
    EXPECT_EQ(prompter.texts(), QStringList({"No further occurances of \"velmorix-nowhere\""}));
    // Case matters only when asked.
    form.FrameBrowser()->moveCursor(QTextCursor::Start);
    // The second argument of FindNext asks for matching case. The cursor was put back to the start
    // first, so the earlier find can't hide the heading from these searches.
    EXPECT_FALSE(form.FindNext(QStringLiteral("WHERE TO START"), true, false));
    EXPECT_TRUE(form.FindNext(QStringLiteral("WHERE TO START"), false, false));

    // The page's menu: Select All, then Copy puts the page's text on the clipboard.
    form.FrameBrowser()->moveCursor(QTextCursor::Start);
    // The last find left its match selected. Moving the cursor to the start dropped that
    // selection, which is why Copy is disabled again here.
    EXPECT_FALSE(form.CopyAction()->isEnabled());
    form.SelectAllAction()->trigger();
    EXPECT_TRUE(form.CopyAction()->isEnabled());
    form.CopyAction()->trigger();
    EXPECT_TRUE(QApplication::clipboard()->text().contains(QStringLiteral("Where to start")));
}

TEST(HelpViewer, SearchFindsPagesAndHighlightsOnlyTheText)
{
    ViewerTree t;
    {
        core::TDataFile store(t.store());
        // The word stands here in several spellings and also inside tags, in an href, a title and
        // a class. Marking it by plain replacement in the HTML would damage those attributes.
        store.WriteStream(QStringLiteral("HTML"), QStringLiteral("PAGE_PASCAL"),
                          QByteArray("<html><body><p>QUOKKA pins</p>"
                                     "<p><a href=\"quokka.html\" title=\"quokka\">the quokka unit</a> and quokka</p>"
                                     "<p class=\"quokka\">Quokka</p></body></html>"));
    }
    THelpViewerForm form(nullptr, t.store(), &lpc1768);
    EXPECT_FALSE(form.SearchButton()->isEnabled());
    form.SearchEdit()->setText(QStringLiteral("quokka"));
    EXPECT_TRUE(form.SearchButton()->isEnabled());
    form.SearchButtonClick();
    QStringList rows;
    for (int i = 0; i < form.SearchView()->topLevelItemCount(); ++i)
        rows << form.SearchView()->topLevelItem(i)->text(0);
    // The Pascal page; the library pages are not in the store.
    EXPECT_EQ(rows, QStringList({"Pascal language for microcontrollers"}));

    form.SearchViewDblClick(form.SearchView()->topLevelItem(0));
    QTextDocument *document = form.FrameBrowser()->document();
    int marked = 0;
    QStringList markedTexts;
    for (QTextBlock b = document->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().background().color() == QColor(0, 0, 128)) {
                ++marked;
                markedTexts << it.fragment().text();
            }
    // Marking is stricter than searching: "QUOKKA" and "Quokka" stay plain, and the two places
    // spelled as typed are marked, one in the link and one after it. Each marked word is a
    // fragment of its own because a fragment ends where the format changes.
    EXPECT_EQ(markedTexts, QStringList({"quokka", "quokka"})) << form.FrameBrowser()->toHtml().toStdString();
    // The link keeps its address and its title.
    const QTextBlock link = document->findBlockByNumber(1);
    bool linkIntact = false;
    // Block 1 is the second paragraph. Marking splits its link into several fragments, and the one
    // holding the word is checked. If there is none, the flag stays false and the test fails.
    for (auto it = link.begin(); !it.atEnd(); ++it)
        if (it.fragment().text().contains(QStringLiteral("quokka")) && it.fragment().charFormat().isAnchor())
            linkIntact = it.fragment().charFormat().anchorHref() == QLatin1String("quokka.html") &&
                         it.fragment().charFormat().toolTip() == QLatin1String("quokka");
    EXPECT_TRUE(linkIntact);
    EXPECT_EQ(marked, 2);
}

TEST(HelpViewer, LinkHintsShowTheTitle)
{
    ViewerTree t;
    {
        core::TDataFile store(t.store());
        // The row of wide letters makes the titled text long enough for a point 20 pixels from its
        // start to lie well inside it.
        store.WriteStream(QStringLiteral("HTML"), QStringLiteral("INDEX"),
                          QByteArray("<html><body><p><span title=\"A hint\">WWWWWWWWWWWWWWWWWWWW</span></p>"
                                     "<p>plain plain plain</p></body></html>"));
    }
    THelpViewerForm form(nullptr, t.store(), &lpc1768);
    form.resize(900, 600);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.ShowFirstPage();
    form.FrameBrowser()->setFocus();
    QApplication::processEvents();
    QWidget *viewport = form.FrameBrowser()->viewport();
    // The rectangle of a cursor at the start of the document is a thin bar at the left edge of the
    // first line. It gives the line's height and the place from which the point is measured.
    const QRect first = form.FrameBrowser()->cursorRect(QTextCursor(form.FrameBrowser()->document()->begin()));
    const QPoint over(first.left() + 20, first.center().y());
    QMouseEvent move(QEvent::MouseMove, over, viewport->mapToGlobal(over), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    // The text is known as soon as the move has been handled, while the hint may appear after a
    // delay, so its visibility is waited for, for up to two seconds.
    EXPECT_EQ(form.HintText(), "A hint");
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.HintVisible(); }, 2000));
    // Leaving the view hides it.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(viewport, &leave);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form.HintVisible(); }, 2000));
}
