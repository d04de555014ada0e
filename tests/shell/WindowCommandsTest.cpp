// Commands that open windows of their own: disabled until a window registers,
// one window or a new one per click.

#include "core/Prompter.h"
#include "shell/ApplicationContext.h"
#include "shell/MainUnit.h"
#include "shell/WindowCommands.h"
#include "core/ApplicationSettings.h"
#include "core/ui/FavoriteManagementUnit.h"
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

// Follows one command of each kind from registration through clicks and closing to removal, with
// `made` counting the windows the factory has built.
TEST(WindowCommands, DisabledUntilRegisteredThenOneOrManyWindows)
{
    test::TempInstallTree tree;
    auto context = std::make_unique<shell::TApplicationContext>();
    core::RecordingPrompter prompter;
    shell::TMainForm form;
    QAction *single = form.action(QStringLiteral("ShowCodeSnippetButton"));
    QAction *many = form.action(QStringLiteral("PrintSetupButton"));
    ASSERT_TRUE(single && many);
    // Recomputes the enabled states at once, so the checks need not wait for an event loop to do
    // it.
    form.ActionUpdater()->updateNow();
    EXPECT_FALSE(single->isEnabled());
    EXPECT_FALSE(many->isEnabled());

    int made = 0;
    // The windows ignore the offered parent, so the test has to delete those it does not close.
    // The factory refers to the local `made`, so it must be unregistered before this test returns.
    const auto factory = [&made](QWidget *) {
        ++made;
        auto *w = new QWidget;
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
        return w;
    };
    // The last argument chooses the behaviour: true reuses the open window, false builds one per
    // click.
    shell::registerCommandWindow(QStringLiteral("ShowCodeSnippetButton"), factory, true);
    shell::registerCommandWindow(QStringLiteral("PrintSetupButton"), factory, false);
    form.ActionUpdater()->updateNow();
    EXPECT_TRUE(single->isEnabled());
    single->trigger();
    single->trigger();
    EXPECT_EQ(made, 1);
    many->trigger();
    // Kept now because commandWindow returns the newest window: after the next click this one can
    // no longer be reached by name.
    QWidget *first = shell::commandWindow(QStringLiteral("PrintSetupButton"));
    many->trigger();
    EXPECT_EQ(made, 3);
    EXPECT_NE(shell::commandWindow(QStringLiteral("PrintSetupButton")), first);
    // A closed window is forgotten: the next click makes a new one.
    shell::commandWindow(QStringLiteral("ShowCodeSnippetButton"))->close();
    // Closing only posts the deletion, and no event loop runs here to carry it out, so it is
    // delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(shell::commandWindow(QStringLiteral("ShowCodeSnippetButton")), nullptr);
    single->trigger();
    EXPECT_EQ(made, 4);
    // Four windows were made and one went on closing; these three deletes remove the rest.
    delete first;
    delete shell::commandWindow(QStringLiteral("PrintSetupButton"));
    delete shell::commandWindow(QStringLiteral("ShowCodeSnippetButton"));
    shell::unregisterCommandWindow(QStringLiteral("ShowCodeSnippetButton"));
    shell::unregisterCommandWindow(QStringLiteral("PrintSetupButton"));
    form.ActionUpdater()->updateNow();
    EXPECT_FALSE(single->isEnabled());
}

// The list runs from a to a, b by the add command, then to a, b, c in the dialog, and ends as b, c
// once row 0 is deleted.
TEST(WindowCommands, FavoritesAreEditedSavedAndOpened)
{
    test::TempInstallTree tree;
    auto context = std::make_unique<shell::TApplicationContext>();
    core::RecordingPrompter prompter;
    shell::TMainForm form;
    core::TSettings *settings = core::IDESettings();
    ASSERT_NE(settings, nullptr);
    settings->Favorites = QStringList{QStringLiteral("http://a.example")};
    form.WebEdit()->setText(QStringLiteral("http://b.example"));
    shell::AddToFavoriteItemClick(&form);
    EXPECT_EQ(form.FavoriteBox()->count(), 2);
    EXPECT_EQ(form.FavoriteBox()->currentIndex(), 0);

    // The callback plays the user inside the dialog, and AskAddress answers in place of an input
    // box. Returning true accepts the dialog, after which the chosen address appears in the web
    // edit.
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
        // One recorded start means that only AddClick asked for an address; ModifyClick without a
        // selection did not.
        EXPECT_EQ(starts, QStringList{QStringLiteral("http://")});
        f.ChosenAddress = QStringLiteral("http://c.example");
        return true;
    });
    EXPECT_EQ(settings->Favorites, (QStringList{"http://b.example", "http://c.example"}));
    EXPECT_EQ(form.FavoriteBox()->count(), 2);
    EXPECT_EQ(form.WebEdit()->text(), QStringLiteral("http://c.example"));
    // A second settings object loads from storage, which shows that the edited list was saved and
    // not just changed in memory.
    core::TSettings fresh;
    fresh.LoadSettings();
    EXPECT_EQ(fresh.Favorites, settings->Favorites);
}
