// The event log window's commands and file, and the about box opened by its
// ribbon command.

#include "core/settings/ApplicationSettings.h"
#include "core/base/Prompter.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "core/project/ui/IDEInputDialogUnit.h"
#include "platform/ui/ActionUpdater.h"
#include "shell/welcome/AboutUnit.h"
#include "shell/main/ApplicationContext.h"
#include "shell/welcome/EventLogUnit.h"
#include "shell/main/MainUnit.h"
#include "shell/services/WindowCommands.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QApplication>
#include <gtest/gtest.h>

#include <memory>

using namespace velmora;
using shell::TEventLogForm;

namespace {

// Drives the event log form's add, delete and save actions with a scripted input dialog, a
// recording prompter and a replaceable file-name callback. A test makes the project current,
// refreshes the action states, triggers an action, and then reads back the list lines, the prompts
// or the saved file. The current project and the input query are process-wide, so the fixture sets
// them through core and takes them back when it ends. The about box test stands apart: it builds
// an application context and a main form, and finds the box through the command window registry.
struct TEventLogFixture : ::testing::Test {
    // The destructor body runs before the members are destroyed, so the query that captured this
    // fixture and the pointer to its project are withdrawn while both are still valid.
    ~TEventLogFixture() override
    {
        core::setInputQuery({});
        core::setCurrentProject(nullptr);
    }
    // Answers the input dialog with `answers` in turn (an empty answer
    // cancels); records what was asked.
    void answer(QStringList answers)
    {
        // The callback owns its copy of the list and is mutable so that each call can take one
        // answer off the front. A call after the last answer returns false, which counts as a
        // cancel.
        core::setInputQuery([this, answers](const QString &caption, const QString &header, int glyph,
                                            QString &text) mutable {
            // Recorded before the text is overwritten, so the fourth part is the text the dialog
            // would have started with. For the add command it is empty, hence the trailing bar in
            // "...|5|".
            asked << QStringLiteral("%1|%2|%3|%4").arg(caption, header).arg(glyph).arg(text);
            if (answers.isEmpty())
                return false;
            text = answers.takeFirst();
            return !text.isEmpty();
        });
    }
    QStringList lines() const
    {
        QStringList out;
        for (int i = 0; i < form.LogBox->count(); ++i)
            out << form.LogBox->item(i)->text();
        return out;
    }
    std::array<bool, 3> enabled()
    {
        // The enabled flags change when the updater runs, so it is forced here; otherwise the
        // flags could be from before the last project or list change. The result order is add,
        // delete, save.
        form.ActionUpdater()->updateNow();
        return {form.AddMessageAction->isEnabled(), form.DeleteLogAction->isEnabled(),
                form.SaveToFileAction->isEnabled()};
    }

    core::RecordingPrompter prompter;
    core::TIDEProject project;
    // Members are destroyed in reverse order, so the form goes before the project and the prompter
    // it was used with.
    TEventLogForm form;
    QStringList asked;
};

} // namespace

TEST_F(TEventLogFixture, CommandsNeedAProjectAndLinesWhichOutliveTheProject)
{
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Events Log"));
    EXPECT_EQ(form.DeleteLogAction->toolTip(), QStringLiteral("Delete all events"));
    EXPECT_EQ(form.AddMessageAction->toolTip(), QStringLiteral("Add a message to the log"));
    EXPECT_EQ(form.SaveToFileAction->toolTip(), QStringLiteral("Save events into a file"));
    EXPECT_EQ(enabled(), (std::array<bool, 3>{false, false, false}));
    answer({QStringLiteral("ignored")});
    // Called directly because trigger() does nothing on a disabled action; this way the handler's
    // own project check is what is tested.
    form.AddMessageActionExecute(); // no project: nothing asked
    EXPECT_TRUE(asked.isEmpty());

    core::setCurrentProject(&project);
    EXPECT_EQ(enabled(), (std::array<bool, 3>{true, false, false}));
    // Four triggers meet four answers. The third is empty and makes the query return false, so
    // four questions give three lines.
    answer({QStringLiteral("first"), QStringLiteral("second"), QString(), QStringLiteral("third")});
    for (int i = 0; i < 4; ++i)
        form.AddMessageAction->trigger();
    EXPECT_EQ(asked.size(), 4);
    EXPECT_EQ(asked.constFirst(), QStringLiteral("Add a message|Add a new message to the log|5|"));
    EXPECT_EQ(lines(), (QStringList{"first", "second", "third"})); // the cancelled one added nothing
    EXPECT_EQ(enabled(), (std::array<bool, 3>{true, true, true}));

    // Closing the project disables all three; the lines stay.
    core::setCurrentProject(nullptr);
    // Three lines are still in the list, so delete and save need a current project as well as
    // something to work on.
    EXPECT_EQ(enabled(), (std::array<bool, 3>{false, false, false}));
    EXPECT_EQ(lines().size(), 3);

    core::setCurrentProject(&project);
    // The check above left the actions disabled, and a disabled action ignores trigger(); the
    // refresh must come first.
    form.ActionUpdater()->updateNow();
    form.DeleteLogAction->trigger();
    EXPECT_TRUE(lines().isEmpty());
    EXPECT_TRUE(prompter.questions().isEmpty()); // cleared without asking
    EXPECT_EQ(enabled(), (std::array<bool, 3>{true, false, false}));
}

// Typed at the real input dialog: Enter on an empty edit says what Ok says
// and adds no line; Enter on a message adds it.
TEST_F(TEventLogFixture, EnterAddsOnlyAMessageThatIsThere)
{
    core::setCurrentProject(&project);
    form.ActionUpdater()->updateNow();
    const auto addTyping = [this](const QString &typed, bool thenCancel) {
        // trigger() does not return while the modal dialog runs, so the typing is queued
        // beforehand and fires inside the dialog's own event loop. The captures by reference hold
        // because the enclosing call is still waiting then.
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<core::TIDEInputDialogForm *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            QTest::keyClicks(dialog->InputEdit(), typed);
            QTest::keyClick(dialog->InputEdit(), Qt::Key_Return);
            // After a refused Enter the dialog is still open and trigger() would never return, so
            // it is rejected by hand. After an accepted message the pointer is not used again.
            if (thenCancel) {
                EXPECT_TRUE(dialog->isVisible());
                dialog->reject();
            }
        });
        form.AddMessageAction->trigger();
    };
    addTyping(QString(), true);
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("Enter a name please.")});
    EXPECT_TRUE(lines().isEmpty());
    prompter.clear();
    addTyping(QStringLiteral("Board powered"), false);
    EXPECT_TRUE(prompter.texts().isEmpty());
    EXPECT_EQ(lines(), QStringList{QStringLiteral("Board powered")});
}

TEST_F(TEventLogFixture, SavesOneMessageALineAndReportsAFailedWrite)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("log.txt"));
    // The old content is 46 bytes and the new one 18, so a save that failed to truncate would
    // leave a visible tail.
    test::writeFile(file, "an older and much longer content\nof two lines\n");
    core::setCurrentProject(&project);
    answer({QStringLiteral("one"), QStringLiteral("deux é"), QStringLiteral("three")});
    for (int i = 0; i < 3; ++i)
        form.AddMessageActionExecute();

    QString chosen = file;
    QStringList dialogs;
    // Stands in for the file dialog. The target is captured by reference, so assigning it later
    // redirects the next save without a new callback.
    form.AskSaveFileName = [&](const QString &filter, const QString &ext, QString &name) {
        dialogs << filter + QLatin1Char('|') + ext;
        name = chosen;
        return true;
    };
    form.ActionUpdater()->updateNow();
    form.SaveToFileAction->trigger();
    EXPECT_EQ(dialogs, QStringList{QStringLiteral("Text File (*.txt)|txt")});
    // Compared as bytes: the accented letter must be written as UTF-8, and the last message ends
    // with a newline too.
    EXPECT_EQ(test::readFile(file), QStringLiteral("one\ndeux é\nthree\n").toUtf8());
    EXPECT_TRUE(prompter.questions().isEmpty());

    // A write that cannot be made is reported with the file's name.
    chosen = dir.filePath(QStringLiteral("missing/log.txt"));
    // The folder "missing" was never made, so the file cannot be created there.
    form.SaveToFileAction->trigger();
    ASSERT_EQ(prompter.questions().size(), 1);
    EXPECT_EQ(prompter.questions().constFirst().kind, core::PromptKind::Error);
    EXPECT_TRUE(prompter.questions().constFirst().text.startsWith(chosen)) << prompter.texts().join('\n').toStdString();
    EXPECT_FALSE(QFile::exists(chosen));

    // A cancelled dialog writes nothing.
    QFile::remove(file);
    form.AskSaveFileName = [](const QString &, const QString &, QString &) { return false; };
    form.SaveToFileActionExecute();
    EXPECT_FALSE(QFile::exists(file));
}

TEST(AboutForm, RibbonCommandOpensAModalBoxWithItsGlyphAndTexts)
{
    test::TempInstallTree tree;
    // Made before the main form and, as locals are destroyed in reverse order, released after it.
    auto context = std::make_unique<shell::TApplicationContext>();
    core::RecordingPrompter prompter;
    shell::TMainForm form;
    QAction *about = form.action(QStringLiteral("ShowAboutButton"));
    ASSERT_NE(about, nullptr);
    form.ActionUpdater()->updateNow();
    EXPECT_TRUE(about->isEnabled());
    about->trigger();
    // The box is looked up under its command's name. The cast gives null both when no window is
    // registered and when it is of another class.
    auto *box = qobject_cast<shell::TAboutForm *>(shell::commandWindow(QStringLiteral("ShowAboutButton")));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    // The box is modal, yet trigger() has already returned, so it is shown without a nested event
    // loop.
    EXPECT_TRUE(box->isModal());
    EXPECT_EQ(box->windowTitle(), QStringLiteral("About Velmora"));
    EXPECT_EQ(box->DescriptionLabel()->text(),
              QStringLiteral("Pascal development environment for ARM Cortex-M3 microcontrollers"));
    EXPECT_EQ(box->MakerLabel()->text(), QStringLiteral("Tovalek Embedded"));
    // The glyphs are drawn: the chip's centre and the title picture are not blank.
    const QImage glyph = box->GlyphImage()->pixmap().toImage();
    ASSERT_FALSE(glyph.isNull());
    EXPECT_GT(qAlpha(glyph.pixel(glyph.width() / 2, glyph.height() / 2)), 200);
    EXPECT_FALSE(box->TitleImage()->pixmap().isNull());

    // Ok closes and destroys it; the next click makes a new one.
    box->OkButton()->click();
    // No event loop runs here, so the deferred deletion is delivered by hand. From this point the
    // box pointer is dangling and must not be used.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(shell::commandWindow(QStringLiteral("ShowAboutButton")), nullptr);
    about->trigger();
    EXPECT_NE(shell::commandWindow(QStringLiteral("ShowAboutButton")), nullptr);
    // The second box is not closed through its button, so it is deleted directly before the form
    // and the context go.
    delete shell::commandWindow(QStringLiteral("ShowAboutButton"));
}
