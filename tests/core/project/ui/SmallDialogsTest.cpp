// The one-line input dialog and the favourites manager.

#include "core/base/Prompter.h"
#include "core/project/ui/FavoriteManagementUnit.h"
#include "core/project/ui/IDEInputDialogUnit.h"
#include "tests/platform/ui/WidgetTestHelpers.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace velmora;
using core::TFavoriteManagementForm;
using core::TIDEInputDialogForm;

namespace {

// Runs `step` once the dialog's modal loop is running.
void whileShown(QDialog &dialog, std::function<void()> step)
{
    // The zero-delay timer is queued before Execute blocks, so it fires once the modal loop takes
    // events. `step` is copied because whileShown has returned by then. The dialog is held by
    // reference and is also the timer's context object, so destroying it drops a pending call.
    QTimer::singleShot(0, &dialog, [&dialog, step] {
        // The queued call may come before the window is up, and the steps check visibility and
        // send keys.
        test::waitUntil([&dialog] { return dialog.isVisible(); });
        step();
    });
}

} // namespace

// Each row runs one modal dialog, and its act has to end that dialog or Execute would not return.
// Enter does the same as Ok wherever it lands: sent to the Cancel button it still accepts "abc",
// while a click there rejects.
TEST(InputDialog, EnterOkAndCancel)
{
    // One recorder serves all rows, so the loop clears it first; the message of the first row
    // would otherwise show up in the next comparison.
    core::RecordingPrompter prompter;
    const struct {
        const char *what;
        QString typed;
        std::function<void(TIDEInputDialogForm &)> act;
        bool ok;
        QString inputText;
        QStringList messages;
    } cases[] = {
        {"Enter with an empty edit asks as Ok does and stays open", QString(),
         [](TIDEInputDialogForm &d) {
             QTest::keyClick(d.InputEdit(), Qt::Key_Return);
             // Checked inside the modal loop, because after Execute the dialog is closed in either
             // case. The row then rejects by itself to end the loop.
             EXPECT_TRUE(d.isVisible());
             d.reject();
         },
         false, QString(), {QStringLiteral("Enter a name please.")}},
        {"Enter with a name", QStringLiteral("Blink"),
         [](TIDEInputDialogForm &d) { QTest::keyClick(d.InputEdit(), Qt::Key_Enter); }, true, QStringLiteral("Blink"), {}},
        {"Enter on the Cancel button", QStringLiteral("abc"),
         [](TIDEInputDialogForm &d) { QTest::keyClick(d.CancelButton(), Qt::Key_Enter); }, true, QStringLiteral("abc"), {}},
        {"Ok with a name", QStringLiteral("Blink"), [](TIDEInputDialogForm &d) { d.ValidButton()->click(); }, true,
         QStringLiteral("Blink"), {}},
        {"Cancel keeps the typed text", QStringLiteral("typed"),
         [](TIDEInputDialogForm &d) { d.CancelButton()->click(); }, false, QStringLiteral("typed"), {}},
        {"Ok with an empty edit asks and stays open", QString(),
         [](TIDEInputDialogForm &d) {
             d.ValidButton()->click();
             EXPECT_TRUE(d.isVisible());
             d.reject();
         },
         false, QString(), {QStringLiteral("Enter a name please.")}},
    };
    for (const auto &c : cases) {
        prompter.clear();
        TIDEInputDialogForm dialog;
        whileShown(dialog, [&] {
            // Execute fills the edit from InputText, as the next test shows, so the typed text
            // goes in once the dialog is up.
            dialog.InputEdit()->setText(c.typed);
            c.act(dialog);
        });
        EXPECT_EQ(dialog.Execute(QStringLiteral("Add a Macro"), QStringLiteral("Setup the name of your new macro"), 3), c.ok)
            << c.what;
        // Cancel returns false but still leaves "typed" in InputText, so a caller has to go by the
        // result and not by the text.
        EXPECT_EQ(dialog.InputText, c.inputText) << c.what;
        EXPECT_EQ(prompter.texts(), c.messages) << c.what;
    }
}

TEST(InputDialog, StartingTextCaptionsAndGlyphs)
{
    TIDEInputDialogForm dialog;
    dialog.InputText = QStringLiteral("http://");
    QString shown;
    bool focused = false;
    whileShown(dialog, [&] {
        shown = dialog.InputEdit()->text();
        focused = dialog.focusWidget() == dialog.InputEdit();
        dialog.accept();
    });
    EXPECT_TRUE(dialog.Execute(QStringLiteral("Add a new address"), QStringLiteral("Add a new address to a web site"), 4));
    EXPECT_EQ(shown, QStringLiteral("http://"));
    EXPECT_TRUE(focused);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Add a new address"));
    EXPECT_EQ(dialog.HeaderLabel()->text(), QStringLiteral("Add a new address to a web site"));
    // QPixmap has no equality operator, so the glyphs are compared as images. The 4 given to
    // Execute is the index into PictureList.
    EXPECT_EQ(dialog.GlyphLabel()->pixmap().toImage(), dialog.PictureList().at(4).pixmap(32, 32).toImage());
    // Outside 0..5 the glyph stays.
    for (int index : {-1, 6}) {
        // Prepare sets the dialog up without running it, so no step is needed to close it. -1 and
        // 6 lie just outside the two ends of the range, and picture 4 from the Execute above has
        // to stay.
        dialog.Prepare(QStringLiteral("x"), QStringLiteral("y"), index);
        EXPECT_EQ(dialog.GlyphLabel()->pixmap().toImage(), dialog.PictureList().at(4).pixmap(32, 32).toImage());
    }
}

// Callers of a name refuse an empty one with the dialog's message.
TEST(InputDialog, InputNameRefusesAnEmptyName)
{
    core::RecordingPrompter prompter;
    const struct {
        bool ok;
        QString typed;
        bool result;
        QStringList messages;
    } cases[] = {
        {true, QString(), false, {QStringLiteral("Enter a name please.")}},
        {true, QStringLiteral("   "), false, {QStringLiteral("Enter a name please.")}},
        {false, QString(), false, {}},
        {true, QStringLiteral("Drivers"), true, {}},
    };
    // Three blanks are refused like an empty name, with the message. A cancelled query also gives
    // false, but without a message.
    for (const auto &c : cases) {
        prompter.clear();
        // The callback takes the dialog's place, so InputName runs without a window. It fills in
        // the text and returns true for Ok or false for Cancel.
        core::setInputQuery([&c](const QString &, const QString &, int, QString &text) {
            text = c.typed;
            return c.ok;
        });
        QString name;
        EXPECT_EQ(core::InputName(QStringLiteral("Add new folder"), QStringLiteral("h"), 0, name), c.result);
        EXPECT_EQ(prompter.texts(), c.messages);
    }
    // The hook outlives this test, while its last callback refers to a row on this test's stack,
    // so it has to be cleared before anything else asks for a name.
    core::setInputQuery({});
}

TEST(FavoriteManagement, AddModifyDeleteAndChoose)
{
    TFavoriteManagementForm form(QStringList{QStringLiteral("http://a.example"), QStringLiteral("http://b.example")});
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Favorites"));
    EXPECT_TRUE(form.ChosenAddress.isEmpty());
    QStringList menu;
    for (QAction *a : form.ContextMenu()->actions())
        menu << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(menu, (QStringList{"Add a new address to a web site", "Modify an address", "-", "Delete this address..."}));

    QStringList asked;
    QString answer;
    // `answer` is captured by reference, so setting it before a click decides what that click
    // receives. Caption, header and starting text are joined with a bar so that one comparison
    // covers the three.
    form.AskAddress = [&](const QString &caption, const QString &header, const QString &start) {
        asked << caption + QLatin1Char('|') + header + QLatin1Char('|') + start;
        return answer;
    };
    // Nothing selected: Modify and Delete do nothing.
    form.FavoriteListBox()->clearSelection();
    // clearSelection leaves the current row as it is; -1 is what takes it away, so that neither
    // handler has an address to work on.
    form.FavoriteListBox()->setCurrentRow(-1);
    form.ModifyClick();
    form.DeleteClick();
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(form.Favorites().size(), 2);

    answer = QStringLiteral("http://c.example");
    form.AddClick();
    EXPECT_EQ(asked.last(), QStringLiteral("Add a new address|Add a new address to a web site|http://"));
    EXPECT_EQ(form.Favorites().last(), QStringLiteral("http://c.example"));

    form.show();
    ASSERT_TRUE(test::waitExposed(&form));
    QListWidget *list = form.FavoriteListBox();
    // A right press selects the address under the mouse.
    const QPoint second = list->visualItemRect(list->item(1)).center();
    // visualItemRect gives viewport coordinates, so the click goes to the viewport and not to the
    // list widget.
    test::mouseClick(list->viewport(), second, Qt::RightButton);
    EXPECT_EQ(list->currentRow(), 1);
    answer = QStringLiteral("http://bb.example");
    form.ModifyClick();
    // The starting text b.example shows that Modify worked on row 1, the one picked by the right
    // press.
    EXPECT_EQ(asked.last(), QStringLiteral("Modify an address|Modify an address for a web site|http://b.example"));
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("http://bb.example"));
    form.DeleteClick();
    EXPECT_EQ(form.Favorites(), (QStringList{"http://a.example", "http://c.example"}));

    // A double click on an address chooses it and closes with Ok.
    const QPoint first = list->visualItemRect(list->item(0)).center();
    test::mouseClick(list->viewport(), first);
    // An item view takes a double click as a plain press unless the same item was pressed just
    // before, so the single click has to come first. sendEvent delivers at once, so the result can
    // be checked right after it.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(first), QPointF(list->viewport()->mapToGlobal(first)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &dbl);
    EXPECT_EQ(form.ChosenAddress, QStringLiteral("http://a.example"));
    EXPECT_EQ(form.result(), QDialog::Accepted);
}
