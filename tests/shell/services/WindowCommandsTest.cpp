// Commands that open windows of their own: disabled until a window registers,
// one window or a new one per click.

#include "core/base/Prompter.h"
#include "shell/main/ApplicationContext.h"
#include "shell/main/MainUnit.h"
#include "shell/services/WindowCommands.h"
#include "shell/documents/DocumentManagerUnit.h"
#include "shell/viewers/WebBrowserOpener.h"
#include "core/settings/ApplicationSettings.h"
#include "core/project/ui/FavoriteManagementUnit.h"
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <gtest/gtest.h>

#include <memory>

using namespace velmora;

// Drives main form commands through their actions and replaces what lies at the far end: a
// counting factory makes the windows, and a recording opener receives the web addresses. The
// replacements are installed through free functions and hold references to locals of the test, so
// each test takes its own out again before it ends. Action states are checked after updateNow,
// which brings them up to date with the registrations. The last two tests also register an empty
// web-page viewer, since only then do addresses travel on to the opener.
TEST(WindowCommands, DisabledUntilRegisteredThenOneOrManyWindows)
{
    test::TempInstallTree tree;
    auto context = std::make_unique<shell::TApplicationContext>();
    core::RecordingPrompter prompter;
    shell::TMainForm form;
    // The print options bring their own window: this test stands in another.
    shell::unregisterCommandWindow(QStringLiteral("PrintSetupButton"));
    QAction *single = form.action(QStringLiteral("ShowCodeSnippetButton"));
    QAction *many = form.action(QStringLiteral("PrintSetupButton"));
    ASSERT_TRUE(single && many);
    form.ActionUpdater()->updateNow();
    EXPECT_FALSE(single->isEnabled());
    EXPECT_FALSE(many->isEnabled());

    int made = 0;
    // Each call counts one window. WA_DeleteOnClose makes close() schedule the widget's deletion,
    // which the forgotten-window check below depends on.
    const auto factory = [&made](QWidget *) {
        ++made;
        auto *w = new QWidget;
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
        return w;
    };
    // The last argument picks the mode: true keeps one window for the command, false makes another
    // on every click. Two clicks on the first bring made to 1, two on the second bring it to 3,
    // and the click after the close brings it to 4.
    shell::registerCommandWindow(QStringLiteral("ShowCodeSnippetButton"), factory, true);
    shell::registerCommandWindow(QStringLiteral("PrintSetupButton"), factory, false);
    form.ActionUpdater()->updateNow();
    EXPECT_TRUE(single->isEnabled());
    single->trigger();
    single->trigger();
    EXPECT_EQ(made, 1);
    many->trigger();
    // Kept here because after the next click commandWindow returns the newer window, leaving this
    // pointer as the test's only way to delete the older one.
    QWidget *first = shell::commandWindow(QStringLiteral("PrintSetupButton"));
    many->trigger();
    EXPECT_EQ(made, 3);
    EXPECT_NE(shell::commandWindow(QStringLiteral("PrintSetupButton")), first);
    // A closed window is forgotten: the next click makes a new one.
    shell::commandWindow(QStringLiteral("ShowCodeSnippetButton"))->close();
    // A close only posts the deletion, and no event loop is running here, so the posted event is
    // delivered by hand before the lookup.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(shell::commandWindow(QStringLiteral("ShowCodeSnippetButton")), nullptr);
    single->trigger();
    EXPECT_EQ(made, 4);
    delete first;
    delete shell::commandWindow(QStringLiteral("PrintSetupButton"));
    delete shell::commandWindow(QStringLiteral("ShowCodeSnippetButton"));
    // The factory refers to the local counter, so neither registration may outlast the test.
    shell::unregisterCommandWindow(QStringLiteral("ShowCodeSnippetButton"));
    shell::unregisterCommandWindow(QStringLiteral("PrintSetupButton"));
    form.ActionUpdater()->updateNow();
    EXPECT_FALSE(single->isEnabled());
}

// Adding from the box leaves a and b in the list with the first entry still current. The
// management form then adds c and deletes row 0, which is a, so b and c remain.
TEST(WindowCommands, FavoritesAreEditedSavedAndOpened)
{
    test::TempInstallTree tree;
    auto context = std::make_unique<shell::TApplicationContext>();
    core::RecordingPrompter prompter;
    QList<QUrl> opened;
    shell::SetWebBrowserOpener([&](const QUrl &url) {
        opened << url;
        return true;
    });
    shell::TMainForm form;
    // Addresses reach the opener only without a web-page viewer.
    shell::RegisterDocumentViewer(shell::dcWebPage, {});
    core::TSettings *settings = core::IDESettings();
    ASSERT_NE(settings, nullptr);
    settings->Favorites = QStringList{QStringLiteral("http://a.example")};
    form.WebEdit()->setText(QStringLiteral("http://b.example"));
    // The box's menu has one item, and it adds.
    form.ActionUpdater()->updateNow();
    const QList<QAction *> menu = form.FavoriteBox()->actions();
    ASSERT_EQ(menu.size(), 1);
    EXPECT_EQ(menu.first()->text(), QStringLiteral("Add to my favorites"));
    menu.first()->trigger();
    EXPECT_EQ(form.FavoriteBox()->count(), 2);
    EXPECT_EQ(form.FavoriteBox()->currentIndex(), 0);

    // The callback takes the place of a user in the favourites form. Its true result together with
    // ChosenAddress sends c.example both to the address edit and to the opener.
    shell::FavoriteLabelClick(&form, [](core::TFavoriteManagementForm &f) {
        QStringList starts;
        f.AskAddress = [&](const QString &, const QString &, const QString &start) {
            starts << start;
            return QStringLiteral("http://c.example");
        };
        f.AddClick();
        f.ModifyClick(); // nothing selected
        f.FavoriteListBox()->setCurrentRow(0);
        f.DeleteClick();
        EXPECT_EQ(starts, QStringList{QStringLiteral("http://")});
        f.ChosenAddress = QStringLiteral("http://c.example");
        return true;
    });
    EXPECT_EQ(settings->Favorites, (QStringList{"http://b.example", "http://c.example"}));
    EXPECT_EQ(form.FavoriteBox()->count(), 2);
    EXPECT_EQ(form.WebEdit()->text(), QStringLiteral("http://c.example"));
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("http://c.example"))});
    // A second settings object loads from storage, so equality shows that the list was saved and
    // not merely changed in memory.
    core::TSettings fresh;
    fresh.LoadSettings();
    EXPECT_EQ(fresh.Favorites, settings->Favorites);
    shell::SetWebBrowserOpener({});
}

// Without a web-page viewer, http and https addresses (from every command,
// all through OpenWebPage) reach the one browser opener; other addresses are
// refused with the viewer message and reach nothing.
TEST(WindowCommands, WebAddressesGoToTheOneBrowserOpener)
{
    test::TempInstallTree tree;
    auto context = std::make_unique<shell::TApplicationContext>();
    core::RecordingPrompter prompter;
    QStringList opened;
    shell::SetWebBrowserOpener([&](const QUrl &url) {
        opened << url.toString();
        return true;
    });
    shell::TMainForm form;
    shell::RegisterDocumentViewer(shell::dcWebPage, {});
    shell::TDocumentManager *documents = shell::DocumentManager();
    ASSERT_NE(documents, nullptr);
    // The scheme is matched without regard to case and surrounding spaces are tolerated, while an
    // address with no scheme is refused just like ftp and file.
    const struct {
        const char *address;
        bool browser;
    } cases[] = {{"https://example.org/a?b=1", true}, {"HTTP://example.org/", true}, {" http://x.y/z ", true},
                 {"ftp://example.org/f", false},      {"file:///tmp/x.html", false}, {"example.org", false}};
    for (const auto &c : cases) {
        opened.clear();
        // The prompter keeps its texts from case to case, so each case compares against the count
        // taken before it.
        const int messages = int(prompter.texts().size());
        // Null is expected in both outcomes, so the opener count and the message count are what
        // tell them apart.
        EXPECT_EQ(documents->OpenWebPage(QString::fromLatin1(c.address)), nullptr) << c.address;
        EXPECT_EQ(opened.size(), c.browser ? 1 : 0) << c.address;
        EXPECT_EQ(int(prompter.texts().size()) - messages, c.browser ? 0 : 1) << c.address;
    }
    // The main web site command goes the same way.
    core::IDESettings()->MainWebSite = QStringLiteral("https://site.example/");
    opened.clear();
    QAction *site = form.action(QStringLiteral("GotoTovalekSiteAction"));
    // Not an ASSERT, so that a missing action still lets the test reach the line that removes the
    // opener, which refers to a local list.
    EXPECT_NE(site, nullptr);
    if (site) {
        form.ActionUpdater()->updateNow();
        site->trigger();
    }
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://site.example/")});
    shell::SetWebBrowserOpener({});
}
