// The converter and the ASCII chart windows: typing into the fields, the
// width choices, the chart's rows, its menu and the clipboard. With
// VELMORA_SHOTS_DIR set, both windows are saved as pictures there.

#include "codetools/terminals/ui/ASCIIChartUnit.h"
#include "codetools/terminals/ui/ConverterUnit.h"
#include "tests/support/Shots.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace velmora::codetools;
using namespace velmora::codetools::ui;

TEST(ConverterFormTest, TypedKeysConvertInTheFocusedField)
{
    QPointer<TConverterForm> form = ShowConverter();
    EXPECT_EQ(ShowConverter(), form.data()); // one window at a time
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    QLineEdit *dec = form->edit(TConverterField::Decimal);
    QLineEdit *hex = form->edit(TConverterField::Hexa);
    QLineEdit *bin = form->edit(TConverterField::Binary);
    dec->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dec->hasFocus(); }, 2000));
    QTest::keyClicks(dec, "4294967295");
    EXPECT_EQ(hex->text(), "FF FF FF FF");
    EXPECT_EQ(bin->text(), "11111111 11111111 11111111 11111111");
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
    hex->clear();
    QTest::keyClicks(hex, "7f");
    EXPECT_EQ(dec->text(), "127");
    EXPECT_EQ(bin->text(), "00000000 00000000 00000000 01111111");
    velmora::test::saveShot(*form, "converter.png");
    form->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.isNull(); }, 2000));
    EXPECT_EQ(ConverterForm(), nullptr);
}

TEST(ConverterFormTest, EditingKeysAndPastesConvertAndTheRulerSitsOverItsBytes)
{
    QPointer<TConverterForm> form = ShowConverter();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    QLineEdit *dec = form->edit(TConverterField::Decimal);
    QLineEdit *hex = form->edit(TConverterField::Hexa);
    QLineEdit *bin = form->edit(TConverterField::Binary);
    QLabel *decLabel = form->messageLabel(TConverterField::Decimal);
    QLabel *hexLabel = form->messageLabel(TConverterField::Hexa);
    dec->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dec->hasFocus(); }, 2000));
    QTest::keyClicks(dec, "123");
    EXPECT_EQ(hex->text(), "00 00 00 7B");
    QTest::keyClick(dec, Qt::Key_Home);
    QTest::keyClick(dec, Qt::Key_Delete);
    EXPECT_EQ(dec->text(), "23");
    EXPECT_EQ(hex->text(), "00 00 00 17");
    EXPECT_EQ(decLabel->text(), "");
    QTest::keyClick(dec, Qt::Key_End);
    QTest::keyClick(dec, Qt::Key_Backspace);
    EXPECT_EQ(hex->text(), "00 00 00 02");
    // Copy, paste and cut through their keys.
    dec->selectAll();
    QTest::keyClick(dec, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "2");
    EXPECT_EQ(decLabel->text(), "");
    QGuiApplication::clipboard()->setText("65535");
    QTest::keyClick(dec, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(dec->text(), "65535");
    EXPECT_EQ(hex->text(), "00 00 FF FF");
    EXPECT_EQ(bin->text(), "00000000 00000000 11111111 11111111");
    EXPECT_EQ(decLabel->text(), "");
    dec->selectAll();
    QTest::keyClick(dec, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(dec->text(), "");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "65535");
    EXPECT_EQ(decLabel->text(), "");

    // The error under the hexadecimal field goes once the decimal field made
    // the value valid.
    hex->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return hex->hasFocus(); }, 2000));
    QTest::keyClicks(hex, "G");
    EXPECT_EQ(hexLabel->text(), "Invalide character.");
    dec->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dec->hasFocus(); }, 2000));
    QTest::keyClicks(dec, "5");
    EXPECT_EQ(hex->text(), "00 00 00 05");
    EXPECT_EQ(hexLabel->text(), "");

    // Each label of the bit ruler starts over the digit of its bit, for
    // every width; bits the width has not are not labelled.
    const struct {
        const char *choice;
        QString digits;
        std::vector<std::pair<int, int>> bits; // bit, character index
    } widths[] = {
        {"32 bits", "00000000 00000000 00000000 00000000", {{31, 0}, {15, 18}, {7, 27}, {0, 34}}},
        {"16 bits", "00000000 00000000", {{15, 0}, {7, 9}, {0, 16}}},
        {"8 bits", "00000000", {{7, 0}, {0, 7}}},
    };
    for (const auto &w : widths) {
        for (QRadioButton *b : form->findChildren<QRadioButton *>())
            if (b->text() == w.choice)
                b->click();
        bin->setText(w.digits);
        QApplication::processEvents();
        for (const int bit : {31, 15, 7, 0}) {
            QLabel *label = form->bitRuler()->label(bit);
            ASSERT_TRUE(label);
            bool listed = false;
            for (const auto &[b, index] : w.bits) {
                if (b != bit)
                    continue;
                listed = true;
                bin->setCursorPosition(index);
                const QRect cursor = bin->inputMethodQuery(Qt::ImCursorRectangle).toRect();
                const int digitX = bin->mapTo(form, cursor.center()).x();
                const int labelX = label->mapTo(form, label->contentsRect().topLeft()).x();
                EXPECT_NEAR(labelX, digitX, 2) << w.choice << " bit " << bit;
                EXPECT_LE(label->mapTo(form, QPoint(label->width(), 0)).x(), form->width()) << w.choice << bit;
            }
            EXPECT_EQ(label->isVisible(), listed) << w.choice << " bit " << bit;
        }
    }
    velmora::test::saveShot(*form, "converter-ruler.png");
    form->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.isNull(); }, 2000));
}

TEST(ASCIIChartFormTest, RowsMenuAndClipboard)
{
    QPointer<TASCIIChartForm> form = ShowASCIIChart();
    EXPECT_EQ(ShowASCIIChart(), form.data());
    QListWidget *grid = form->grid();
    ASSERT_EQ(grid->count(), 257);
    EXPECT_EQ(grid->item(65)->text(), "65|$41|0100 0001|A|");
    EXPECT_EQ(grid->item(256)->text(), "");
    EXPECT_EQ(grid->visualItemRect(grid->item(0)).height(), 40);

    // Right click on row 65: every copy form; the binary one on the clipboard.
    grid->scrollToItem(grid->item(65));
    QApplication::processEvents();
    form->ASCIIGridMouseDown(grid->visualItemRect(grid->item(65)).center());
    EXPECT_EQ(form->chosenCode(), 65);
    EXPECT_EQ(grid->currentRow(), 65);
    form->ASCIIChartPopupPopup();
    for (int f = 0; f < 4; ++f)
        EXPECT_TRUE(form->copyAction(f)->isEnabled()) << f;
    const char *expected[4] = {"65", "$41", "0100 0001", "A"};
    for (int f = 0; f < 4; ++f) {
        form->copyAction(f)->trigger();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), expected[f]) << f;
    }
    velmora::test::saveShot(*form, "ascii-chart.png");

    // Every row with a symbol shows ink where its symbol goes; row 124's
    // symbol is the fields' separator itself.
    for (const int code : {65, 124, 33}) {
        grid->scrollToItem(grid->item(code));
        QApplication::processEvents();
        const QRect row = grid->visualItemRect(grid->item(code));
        const QImage picture = grid->viewport()->grab(QRect(row.left() + 6 + 184, row.top(), 46, row.height())).toImage();
        int ink = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                ink += qGray(picture.pixel(x, y)) < 128;
        EXPECT_GT(ink, 5) << code;
        if (code == 124)
            velmora::test::saveShot(*form, "ascii-chart-124.png");
    }

    // Row 10 offers no plain character; the empty row offers nothing.
    grid->scrollToItem(grid->item(10));
    QApplication::processEvents();
    form->ASCIIGridMouseDown(grid->visualItemRect(grid->item(10)).center());
    form->ASCIIChartPopupPopup();
    EXPECT_TRUE(form->copyAction(2)->isEnabled());
    EXPECT_FALSE(form->copyAction(3)->isEnabled());
    grid->scrollToBottom();
    QApplication::processEvents();
    form->ASCIIGridMouseDown(grid->visualItemRect(grid->item(256)).center());
    form->ASCIIChartPopupPopup();
    EXPECT_EQ(form->chosenCode(), -1);
    EXPECT_FALSE(form->copyAction(0)->isEnabled());
    form->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.isNull(); }, 2000));
}
