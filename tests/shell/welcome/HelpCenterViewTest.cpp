// The program's viewers of the welcome page and the Help Center, opened
// through the document manager: the Help Center shows the asked page of the
// shipped help store and hands web links to the desktop's browser.

#include "codetools/help/ui/HelpViewerUnit.h"
#include "core/settings/EditorSettings.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "core/base/Prompter.h"
#include "shell/welcome/HelpCenterView.h"
#include "shell/viewers/WebBrowserOpener.h"
#include "shell/welcome/WelcomePageUnit.h"
#include "shell/services/WindowCommands.h"
#include "tests/shell/ShellGlobals.h"
#include "tests/support/TestSupport.h"
#include "toolchain/breakpoints/BreakpointStore.h"

#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::shell;

// Opens the welcome page and the Help Center as documents of a real document manager, with a
// temporary install tree holding a copy of the help store. The viewers are registered first, since
// the manager is then asked to show both kinds of document. Clicks on the welcome page's links are
// followed into the Help Center's browser by address and title, while a replaced web browser
// opener collects whatever would leave the program. Registrations and the opener are global, so
// the end of the test undoes them.
TEST(HelpCenterView, TheProgramsViewersOpenThroughTheDocumentManager)
{
    test::TempInstallTree tree;
    QFile::copy(QStringLiteral(VELMORA_INSTALL_TREE "/Help.hlp"), tree.file(QStringLiteral("Help.hlp")));
    core::SaveEditorSettings(core::TEditorSettings{});
    core::RecordingPrompter prompter;
    toolchain::TBreakpointStore store;
    core::TIDEProjectGroup group;
    // Held by pointer so that it can be destroyed before the registrations are removed at the end.
    auto manager = std::make_unique<TDocumentManager>();
    test::TShellGlobals globals;
    globals.with(&store).with(&group).with(manager.get()).set();
    QList<QUrl> opened;
    // Returning true reports the address as taken, so no desktop browser starts. The lambda refers
    // to a local list and must be replaced before the test returns.
    SetWebBrowserOpener([&opened](const QUrl &url) {
        opened << url;
        return true;
    });
    RegisterWelcomePageViewer();
    RegisterHelpCenterViewer();

    manager->ShowWelcomePage();
    ASSERT_EQ(manager->DocumentCount(), 1);
    EXPECT_NE(dynamic_cast<TWelcomePageForm *>(manager->GetDocument(0)->View()), nullptr);

    manager->ShowHelpCenter(0, QStringLiteral("page_release.html"), QString());
    ASSERT_EQ(manager->DocumentCount(), 2);
    // This pointer is used to the end of the test, which works because later requests reuse the
    // same tab instead of opening another.
    auto *view = dynamic_cast<THelpCenterView *>(manager->GetDocument(1)->View());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Form()->FrameBrowser()->source().toString(), "strm:///page_release.html");
    EXPECT_TRUE(view->Form()->FrameBrowser()->toPlainText().contains(QStringLiteral("What's new in Velmora")));
    // The same tab; an empty page is the store's first page.
    manager->ShowHelpCenter(0, QString(), QString());
    EXPECT_EQ(manager->DocumentCount(), 2);
    EXPECT_EQ(view->Form()->FrameBrowser()->source().toString(), "strm:///index.html");
    // The click handler is called directly with a web address; it must reach the opener and leave
    // the document manager alone.
    view->Form()->FrameBrowserHotSpotClick(QUrl(QStringLiteral("https://example.org/help")));
    EXPECT_EQ(opened, QList<QUrl>({QUrl("https://example.org/help")}));
    EXPECT_TRUE(prompter.questions().isEmpty());

    // Every link of the welcome page, the maker's among them, shows a page of
    // the shipped store; none goes out to the network.
    opened.clear();
    auto *welcome = dynamic_cast<TWelcomePageForm *>(manager->GetDocument(0)->View());
    ASSERT_NE(welcome, nullptr);
    const struct {
        const char *link;
        const char *page;
        const char *title;
    } links[] = {
        {"What's new in Velmora", "page_release.html", "What's new in Velmora"},
        {"Velmora Help", "index.html", "Velmora Help"},
        {"Find more examples and tutorials on our web site", "page_examples.html", "Examples and tutorials"},
        {"Tovalek Embedded support", "page_support.html", "Support"},
        {"Build your first application", "page_firststep.html", "Build your first application"},
        {"Pascal language for microcontrollers", "page_pascal.html", "Pascal language for microcontrollers"},
        {"Using Libraries on your project", "page_steplibraries.html", "Using Libraries on your project"},
    };
    for (const auto &l : links) {
        SCOPED_TRACE(l.link);
        TIconLabel *label = welcome->Link(QString::fromUtf8(l.link));
        ASSERT_NE(label, nullptr);
        QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, QPoint(4, label->height() / 2));
        EXPECT_EQ(view->Form()->FrameBrowser()->source().toString(), QStringLiteral("strm:///") + l.page);
        // The address alone could change without a page behind it; the title shows that the page
        // was really loaded from the store.
        EXPECT_EQ(view->Form()->FrameBrowser()->documentTitle(), QString::fromUtf8(l.title));
    }
    EXPECT_TRUE(opened.isEmpty()) << opened.value(0).toString().toStdString();

    // The manager goes first, while its documents' viewers are still registered; then the global
    // entries are cleared so that later tests start without them.
    manager.reset();
    RegisterDocumentViewer(dcWelcomePage, {});
    RegisterDocumentViewer(dcHelpCenter, {});
    unregisterCommandWindow(QStringLiteral("ShowHelpButton"));
    SetWebBrowserOpener({});
}
