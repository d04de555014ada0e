/*
 * Tests the messages window as a user sees it: it fills the form, shows it, takes a picture and
 * judges colours, weight and background by the pixels, then sends mouse events and checks which
 * rows are in view. Events have to be processed after a change and before a measurement, because
 * layout, painting and scrolling may wait for the event loop. Rows are added through the form
 * itself or through the free AddMessage, which reaches the form because a living form provides the
 * program's messages list. The last test covers that link from the form's creation to its
 * destruction.
 */
#include "tests/support/TestSupport.h"
#include "toolchain/messages/CompilerMsgUnit.h"
#include "toolchain/messages/ui/CompilerMsgForm.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

#include <memory>

using namespace velmora;
using namespace velmora::toolchain;
using namespace velmora::toolchain::ui;

namespace {

// Both tab lookups fail on purpose, so a line is shown only when the row's unit is the active
// document already. The record holds bare line numbers, and the open calls leave nothing in it.
struct RecordingNavigator : ISourceNavigator {
    QString active;
    QStringList calls;
    bool activateSourceTabByCaption(const QString &) override { return false; }
    bool activateSourceTabByFileName(const QString &) override { return false; }
    QString activeDocumentFileName() const override { return active; }
    void openSource(const QString &) override {}
    void openStartupUnit(const QString &) override {}
    void showErrorLine(int line) override { calls << QString::number(line); }
};

// The part of the form's picture that shows one cell.
QImage cellImage(const TCompilerMsgForm &form, const QImage &shot, int row, int column)
{
    // visualRect answers in the coordinates of the view's viewport, while the picture covers the
    // whole form. The viewport's origin is therefore mapped to the form first; without that shift
    // the cut would miss the cell by the height of whatever lies above the rows.
    const QRect cell = form.view()->visualRect(form.view()->model()->index(row, column));
    const QPoint origin = form.view()->viewport()->mapTo(&form, QPoint(0, 0));
    return shot.copy(cell.translated(origin));
}

// The darkest pixel of an image (the ink of its text).
QColor ink(const QImage &image)
{
    // Darkness is the sum of the three channels. White is the starting value, so an image without
    // ink returns white, and of equally dark pixels the first one found is kept.
    QColor darkest(Qt::white);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() + c.green() + c.blue() < darkest.red() + darkest.green() + darkest.blue())
                darkest = c;
        }
    return darkest;
}

// Counts the pixels that differ from the background, the blended edges of letters included, and so
// measures how heavy a text is drawn.
int inkPixels(const QImage &image, const QColor &background)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y) != background;
    return n;
}

} // namespace

// The row numbers used below are the order of these calls, counted from 0. "Compilation aborted."
// is added twice, as a warning and as a failure, so that the two differ in style alone. Kind 7 is
// none of the named kinds and is expected to be drawn in black like a plain row.
TEST(CompilerMsgForm, RowsAreDrawnInTheColourOfTheirKind)
{
    TCompilerMsgForm form;
    form.resize(700, 260);
    form.AddMessage("12 / 5", "blink.tps", "Error: Identifier not found", MsgPlain);
    form.AddMessage("", "", "Note: check clock", MsgNote);
    form.AddMessage("", "", "Compilation aborted.", MsgWarning);
    form.AddMessage("", "", "Blink.kvproj was compiled successfully !", MsgSuccess);
    form.AddMessage("", "", "Compilation aborted.", MsgFailure);
    form.AddMessage("", "", "odd kind", 7);
    form.show();
    // Makes row 3 the focused one, which the background check further down relies on.
    form.view()->setCurrentIndex(form.messages()->index(3, 0));
    QApplication::processEvents();
    const QImage shot = form.grab().toImage();

    // The colours are given as ranges, since smoothed letters blend with what lies behind them.
    // Black, for example, means three equal channels below 100, and green means a green channel
    // more than 60 above both others.
    struct Expect {
        int row;
        std::function<bool(const QColor &)> matches;
        const char *what;
    } expects[] = {
        {0, [](const QColor &c) { return c.red() == c.green() && c.green() == c.blue() && c.red() < 100; }, "black"},
        {1, [](const QColor &c) { return c.blue() > 200 && c.red() < 80 && c.green() < 80; }, "blue"},
        {2, [](const QColor &c) { return c.red() > 200 && c.green() > 90 && c.green() < 170 && c.blue() < 60; }, "orange"},
        {3, [](const QColor &c) { return c.green() > c.red() + 60 && c.green() > c.blue() + 60; }, "green"},
        {4, [](const QColor &c) { return c.red() > 180 && c.green() < 60 && c.blue() < 60; }, "red"},
        {5, [](const QColor &c) { return c.red() == c.green() && c.green() == c.blue() && c.red() < 100; }, "black"},
    };
    for (const Expect &e : expects) {
        // The text starts 15 pixels into the column, after the small picture.
        const QImage cell = cellImage(form, shot, e.row, TCompilerMessages::ColMessage);
        const QColor c = ink(cell.copy(15, 0, cell.width() - 15, cell.height()));
        EXPECT_TRUE(e.matches(c)) << "row " << e.row << " should be " << e.what << ", ink is "
                                  << c.name().toStdString();
    }
    // Location and unit are black whatever the kind.
    const QColor location = ink(cellImage(form, shot, 0, TCompilerMessages::ColLineCol));
    EXPECT_TRUE(location.red() == location.blue() && location.red() < 100) << location.name().toStdString();

    // Failures are bold: the same text takes more ink than the warning's.
    const QImage warning = cellImage(form, shot, 2, TCompilerMessages::ColMessage);
    const QImage failure = cellImage(form, shot, 4, TCompilerMessages::ColMessage);
    // Integer arithmetic for more than a tenth above: if the warning took 200 pixels, the failure
    // would need at least 221. The margin keeps small differences in drawing from passing for bold
    // type.
    EXPECT_GT(inkPixels(failure, Qt::white), inkPixels(warning, Qt::white) * 11 / 10);

    // The focused row lies on silver, the others on white.
    const QImage focusedUnit = cellImage(form, shot, 3, TCompilerMessages::ColUnit);
    const QImage otherUnit = cellImage(form, shot, 2, TCompilerMessages::ColUnit);
    EXPECT_EQ(focusedUnit.pixelColor(focusedUnit.width() / 2, focusedUnit.height() / 2), QColor(192, 192, 192));
    EXPECT_EQ(otherUnit.pixelColor(otherUnit.width() / 2, otherUnit.height() / 2), QColor(Qt::white));

    // The kind column is not shown.
    EXPECT_TRUE(form.view()->isColumnHidden(TCompilerMessages::ColKind));
}

// The row says "blink.tps" and the active document is "Blink.tps", so the jump also depends on
// names being compared without regard to case.
TEST(CompilerMsgForm, DoubleClickLeadsTheEditorToTheRowsLine)
{
    RecordingNavigator nav;
    nav.active = "Blink.tps";
    setSourceNavigator(&nav);
    TCompilerMsgForm form;
    form.resize(500, 200);
    form.AddMessage("12 / 5", "blink.tps", "Error: x", MsgPlain);
    form.AddMessage("", "", "Compilation aborted.", MsgFailure);
    form.show();
    QApplication::processEvents();

    // A plain click goes first, as with a real mouse: Qt's item views accept a double click only
    // on the item they last saw pressed.
    auto doubleClick = [&](int row) {
        const QRect r = form.view()->visualRect(form.messages()->index(row, TCompilerMessages::ColMessage));
        QTest::mouseClick(form.view()->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(form.view()->viewport(), Qt::LeftButton, {}, r.center());
    };
    doubleClick(0);
    EXPECT_EQ(nav.calls, QStringList({"12"}));
    // This row has no location, so the record still holds the single "12" from before.
    doubleClick(1);
    EXPECT_EQ(nav.calls, QStringList({"12"}));
    // The navigator is a local variable, so the global pointer is cleared before it goes out of
    // scope.
    setSourceNavigator(nullptr);
}

TEST(CompilerMsgForm, RowsAreScrolledIntoView)
{
    TCompilerMsgForm form;
    // Far too low for 200 rows, so that scrolling decides which of them can be seen.
    form.resize(400, 120);
    form.show();
    QApplication::processEvents();
    for (int i = 0; i < 200; ++i)
        AddMessage("", "", QStringLiteral("row %1").arg(i), MsgPlain);
    QApplication::processEvents();
    QTreeView *view = form.view();
    // A row counts as visible as soon as part of its first cell lies inside the viewport.
    auto visible = [&](int row) {
        return view->viewport()->rect().intersects(view->visualRect(form.messages()->index(row, 0)));
    };
    // Adding rows moves the view along to the newest one, which pushes the early rows out.
    EXPECT_TRUE(visible(199));
    EXPECT_FALSE(visible(3));
    // The build's first error asks to be shown again at the end.
    emit form.messages()->scrollToRow(3);
    QApplication::processEvents();
    EXPECT_TRUE(visible(3));

    // Rows added while the list is closed are in view when it opens.
    form.hide();
    form.messages()->Clear();
    for (int i = 0; i < 200; ++i)
        AddMessage("", "", QStringLiteral("row %1").arg(i), MsgPlain);
    // The request comes while the window is hidden and has to survive until it is shown. It also
    // has to win over the rows added before it: row 199 is the newest, yet row 150 is the one in
    // view.
    emit form.messages()->scrollToRow(150);
    QApplication::processEvents();
    form.show();
    QApplication::processEvents();
    EXPECT_TRUE(visible(150));
    EXPECT_FALSE(visible(199));
}

TEST(CompilerMsgForm, IsTheProgramsMessagesListWhileItLives)
{
    // Held by pointer so that the test itself decides when the form is destroyed.
    auto form = std::make_unique<TCompilerMsgForm>();
    EXPECT_EQ(CompilerMsgForm(), form.get());
    EXPECT_EQ(CompilerMessages(), form->messages());
    AddMessage("", "", "one", MsgPlain);
    EXPECT_EQ(form->messages()->count(), 1);
    EXPECT_EQ(form->windowTitle(), "Messages");
    // Destroying the form must clear both global pointers. The message added afterwards then finds
    // no list; that step passes by returning normally.
    form.reset();
    EXPECT_EQ(CompilerMsgForm(), nullptr);
    EXPECT_EQ(CompilerMessages(), nullptr);
    AddMessage("", "", "nobody listens", MsgPlain);
}
