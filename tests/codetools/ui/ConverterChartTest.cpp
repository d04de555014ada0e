// The converter and the ASCII chart windows: typing into the fields, the
// width choices, the chart's rows, its menu and the clipboard. With
// VELMORA_SHOTS_DIR set, both windows are saved as pictures there.

#include "codetools/ui/ASCIIChartUnit.h"
#include "codetools/ui/ConverterUnit.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

using namespace velmora::codetools;
using namespace velmora::codetools::ui;

namespace {

// Does nothing when the variable is unset or empty, so a normal run leaves no pictures behind.
void shot(QWidget &w, const char *name)
{
    const QString shots = qEnvironmentVariable("VELMORA_SHOTS_DIR");
    if (shots.isEmpty())
        return;
    QDir().mkpath(shots);
    w.grab().save(QDir(shots).filePath(QString::fromLatin1(name)));
}

} // namespace

TEST(ConverterFormTest, TypedKeysConvertInTheFocusedField)
{
    // QPointer turns null when the form is deleted, which the end of the test waits for.
    QPointer<TConverterForm> form = ShowConverter();
    EXPECT_EQ(ShowConverter(), form.data()); // one window at a time
    // A widget has the keyboard focus only in an active window, so the focus checks below depend
    // on this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    QLineEdit *dec = form->edit(TConverterField::Decimal);
    QLineEdit *hex = form->edit(TConverterField::Hexa);
    QLineEdit *bin = form->edit(TConverterField::Binary);
    dec->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dec->hasFocus(); }, 2000));
    // This is 2^32 - 1, the largest value of 32 bits: four bytes FF, or 32 ones.
    QTest::keyClicks(dec, "4294967295");
    EXPECT_EQ(hex->text(), "FF FF FF FF");
    EXPECT_EQ(bin->text(), "11111111 11111111 11111111 11111111");
    // The field now holds "4294967295x". Taking the last character away must clear the message
    // again.
    QTest::keyClicks(dec, "x");
    EXPECT_EQ(form->messageLabel(TConverterField::Decimal)->text(), "Invalide character.");
    QTest::keyClick(dec, Qt::Key_Backspace);
    EXPECT_EQ(form->messageLabel(TConverterField::Decimal)->text(), "");
    QTest::keyClicks(dec, ".");
    EXPECT_EQ(form->messageLabel(TConverterField::Decimal)->text(), "Invalide character.");
    QTest::keyClick(dec, Qt::Key_Backspace);

    // The hexadecimal field converts once it has the focus.
    hex->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return hex->hasFocus(); }, 2000));
    // Removes the "FF FF FF FF" left by the decimal input, so that the typed digits stand alone.
    hex->clear();
    // 7 * 16 + 15 = 127. Lower-case digits are taken, and the binary text is filled up to 32
    // digits in groups of eight.
    QTest::keyClicks(hex, "7f");
    EXPECT_EQ(dec->text(), "127");
    EXPECT_EQ(bin->text(), "00000000 00000000 00000000 01111111");
    shot(*form, "converter.png");
    form->close();
    // The deletion may come from a later event, so the wait keeps the event loop running until the
    // pointer is null.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.isNull(); }, 2000));
    EXPECT_EQ(ConverterForm(), nullptr);
}

TEST(ASCIIChartFormTest, RowsMenuAndClipboard)
{
    QPointer<TASCIIChartForm> form = ShowASCIIChart();
    EXPECT_EQ(ShowASCIIChart(), form.data());
    QListWidget *grid = form->grid();
    // One row for each code from 0 to 255, then the empty row 256. The fixed row numbers below
    // rely on this.
    ASSERT_EQ(grid->count(), 257);
    EXPECT_EQ(grid->item(65)->text(), "65|$41|0100 0001|A|");
    EXPECT_EQ(grid->item(256)->text(), "");
    EXPECT_EQ(grid->visualItemRect(grid->item(0)).height(), 40);

    // Right click on row 65: every copy form; the binary one on the clipboard.
    grid->scrollToItem(grid->item(65));
    // Lets the scrolling and layout finish, so that the rectangle taken next is where the row
    // really stands.
    QApplication::processEvents();
    form->ASCIIGridMouseDown(grid->visualItemRect(grid->item(65)).center());
    EXPECT_EQ(form->chosenCode(), 65);
    EXPECT_EQ(grid->currentRow(), 65);
    // The test calls this handler itself, after each choice of a row and before it reads the
    // enabled states.
    form->ASCIIChartPopupPopup();
    for (int f = 0; f < 4; ++f)
        EXPECT_TRUE(form->copyAction(f)->isEnabled()) << f;
    // The index is the copy form: 0 decimal, 1 hexadecimal, 2 binary, 3 the character. They are
    // the first four parts of the row's text.
    const char *expected[4] = {"65", "$41", "0100 0001", "A"};
    for (int f = 0; f < 4; ++f) {
        form->copyAction(f)->trigger();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), expected[f]) << f;
    }
    shot(*form, "ascii-chart.png");

    // Row 10 offers no plain character; the empty row offers nothing.
    grid->scrollToItem(grid->item(10));
    QApplication::processEvents();
    form->ASCIIGridMouseDown(grid->visualItemRect(grid->item(10)).center());
    form->ASCIIChartPopupPopup();
    // Code 10 is a line feed: its binary form can still be copied, its character cannot.
    EXPECT_TRUE(form->copyAction(2)->isEnabled());
    EXPECT_FALSE(form->copyAction(3)->isEnabled());
    grid->scrollToBottom();
    QApplication::processEvents();
    form->ASCIIGridMouseDown(grid->visualItemRect(grid->item(256)).center());
    form->ASCIIChartPopupPopup();
    // -1 stands for no code, so the empty row is not taken for code 256.
    EXPECT_EQ(form->chosenCode(), -1);
    EXPECT_FALSE(form->copyAction(0)->isEnabled());
    form->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.isNull(); }, 2000));
}
