// The main window's own frame: window buttons and drag, the main icon's
// menu, hiding and restoring the ribbon's pages, the container's drop-down
// and its fade.

#include "platform/ui/RibbonBar.h"
#include "shell/main/ApplicationContext.h"
#include "shell/frame/MainFrame.h"
#include "shell/main/MainUnit.h"
#include "shell/frame/RibbonContainerUnit.h"
#include "tests/platform/ui/WidgetTestHelpers.h"
#include "tests/support/TestSupport.h"

#include "core/base/Prompter.h"

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

using namespace velmora;
using namespace velmora::shell;
using platform::ui::TRibbonBar;

namespace {

// Each test starts with a shown 1200 x 760 main window. The frame's menus go to a recorder that
// notes the menu and its place and returns at once, so no menu waits for a choice.
class MainFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        form = std::make_unique<TMainForm>();
        form->resize(1200, 760);
        form->show();
        // A failed ASSERT here ends SetUp, and the test body is then not run, so the tests can use
        // the pointers fetched below without checks of their own.
        ASSERT_TRUE(test::waitExposed(form.get()));
        frame = mainFrame(form.get());
        ASSERT_NE(frame, nullptr);
        ribbon = form->RibbonBar();
        container = frame->RibbonContainer();
        frame->setPopupMenu([this](QMenu *menu, const QPoint &at) { popups.append({menu, at}); });
    }

    // In the tab bar's own coordinates, which is what a click on the tab bar takes.
    QPoint tabCenter(int index) const { return ribbon->tabBar()->tabRect(index).center(); }
    void clickTab(int index)
    {
        test::mouseClick(ribbon->tabBar(), tabCenter(index));
        QApplication::processEvents();
    }
    // Triggers the one item that both hides and restores the pages, so a second call undoes the
    // first. The popup step alone adds nothing to popups.
    void collapse()
    {
        frame->RibbonPopupMenuPopup();
        frame->CollapseRibbonItem()->trigger();
        QApplication::processEvents();
    }

    // The order of the members matters: the tree stands before the context is made, and the
    // window, made last in SetUp, is destroyed before the prompter, the context and the tree.
    test::TempInstallTree tree;
    std::unique_ptr<TApplicationContext> context = std::make_unique<TApplicationContext>();
    core::RecordingPrompter prompter;
    std::unique_ptr<TMainForm> form;
    TMainFrame *frame = nullptr;
    TRibbonBar *ribbon = nullptr;
    TRibbonContainerForm *container = nullptr;
    // The menus asked for, oldest first, each with its place in screen coordinates.
    QList<QPair<QMenu *, QPoint>> popups;
};

} // namespace

TEST_F(MainFrameTest, FramelessWindowWithTheRibbonAsTitleBar)
{
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(frame->MinimizeButton()->toolTip(), QStringLiteral("Minimize"));
    EXPECT_EQ(frame->MaximizeButton()->toolTip(), QStringLiteral("Maximize"));
    EXPECT_EQ(frame->CloseButton()->toolTip(), QStringLiteral("Close application"));
    EXPECT_TRUE(ribbon->titleRow()->isAncestorOf(frame->MainIcon()));
    EXPECT_TRUE(ribbon->titleRow()->isAncestorOf(frame->MainImage()));
    // 60 pixels of bar over the 89 of the page area.
    EXPECT_EQ(ribbon->height(), TMainFrame::BarHeight + TRibbonBar::PagerHeight);
    EXPECT_EQ(ribbon->pager()->mapTo(form.get(), QPoint(0, 0)).y(), TMainFrame::BarHeight);

    // The same handler works both ways: the first call maximises the window, the second brings it
    // back.
    frame->MaximizeButtonClick();
    EXPECT_TRUE(form->isMaximized());
    frame->MaximizeButtonClick();
    EXPECT_FALSE(form->isMaximized());
}

TEST_F(MainFrameTest, PressOnTheFreeBarDragsUnlessMaximised)
{
    int moves = 0;
    // The handler only counts the requests for a move, so each click below can be judged by a
    // number.
    frame->setStartMove([&moves] {
        ++moves;
        return true;
    });
    // Positions are in the coordinates of each row's widget, and moves is the count expected from
    // that one click. Free bar and picture give 1 whatever the button; a widget with a use of its
    // own gives 0.
    const struct {
        const char *where;
        QWidget *widget;
        QPoint pos;
        Qt::MouseButton button;
        int moves;
    } cases[] = {
        {"title row beside the picture", ribbon->titleRow(), QPoint(ribbon->titleRow()->width() / 2, 10), Qt::LeftButton, 1},
        {"title picture", frame->MainImage(), QPoint(5, 5), Qt::LeftButton, 1},
        {"middle button", ribbon->titleRow(), QPoint(ribbon->titleRow()->width() / 2, 10), Qt::MiddleButton, 1},
        {"tab row beside the tabs", ribbon->tabRow(), QPoint(ribbon->tabBar()->geometry().right() + 10, 5), Qt::LeftButton, 1},
        {"a tab", ribbon->tabBar(), tabCenter(1), Qt::LeftButton, 0},
        {"a window button", frame->MinimizeButton(), QPoint(5, 5), Qt::LeftButton, 0},
        {"a ribbon group", ribbon->page(0)->groups().first(), QPoint(2, 2), Qt::LeftButton, 0},
    };
    for (const auto &c : cases) {
        // Counted afresh for each row, so a wrong row does not spoil those after it.
        moves = 0;
        test::mouseClick(c.widget, c.pos, c.button);
        EXPECT_EQ(moves, c.moves) << c.where;
    }
    // The click that gave 1 in the first row gives 0 once the window is maximised. The middle is
    // worked out again, as the title row may have another width now.
    form->showMaximized();
    moves = 0;
    test::mouseClick(ribbon->titleRow(), QPoint(ribbon->titleRow()->width() / 2, 10));
    EXPECT_EQ(moves, 0);
}

TEST_F(MainFrameTest, MainIconOpensTheMainMenuOnLeftPressOnly)
{
    frame->MainPopupMenu()->addAction(QStringLiteral("Exit"));
    test::mouseClick(frame->MainIcon(), QPoint(3, 3), Qt::RightButton);
    // The context-menu request the window system sends with the right
    // button opens no menu either (not the ribbon's).
    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(3, 3), frame->MainIcon()->mapToGlobal(QPoint(3, 3)));
    QApplication::sendEvent(frame->MainIcon(), &request);
    EXPECT_TRUE(popups.isEmpty());
    test::mouseClick(frame->MainIcon(), QPoint(3, 3), Qt::LeftButton);
    ASSERT_EQ(popups.size(), 1);
    EXPECT_EQ(popups[0].first, frame->MainPopupMenu());
    const QPoint icon = frame->MainIcon()->mapTo(form.get(), QPoint(0, 0));
    // The menu opens on the icon's last pixel row, 3 pixels in from its left edge. An icon 40 high
    // at (8, 10) in the window gives (11, 49) there, turned into screen coordinates.
    EXPECT_EQ(popups[0].second, form->mapToGlobal(QPoint(icon.x() + 3, icon.y() + frame->MainIcon()->height() - 1)));
}

TEST_F(MainFrameTest, HideAndRestoreTheRibbonPages)
{
    // Called before each reading of the item's text in this test, as the text depends on whether
    // the pages are hidden at that moment.
    frame->RibbonPopupMenuPopup();
    EXPECT_EQ(frame->CollapseRibbonItem()->text(), QStringLiteral("Hide the Ribbon Bar"));
    // The context menu of the bar is the ribbon menu.
    emit ribbon->customContextMenuRequested(QPoint(5, 5));
    // One entry, not two: the direct call above recorded nothing, the request on the bar did.
    ASSERT_EQ(popups.size(), 1);
    EXPECT_EQ(popups[0].first, frame->RibbonPopupMenu());

    collapse();
    EXPECT_TRUE(frame->isCollapsed());
    // Hiding moves the pager, with its pages, out of the ribbon into the container. The bar
    // shrinks from 60 + 89 = 149 pixels to 60, and the container stays hidden until a tab is
    // clicked.
    EXPECT_EQ(ribbon->pager()->parentWidget(), container);
    EXPECT_FALSE(container->isVisible());
    EXPECT_EQ(ribbon->height(), TMainFrame::BarHeight);
    frame->RibbonPopupMenuPopup();
    EXPECT_EQ(frame->CollapseRibbonItem()->text(), QStringLiteral("Restore the Ribbon Bar"));

    // A tab drops its page down over the top of the client area.
    clickTab(2);
    ASSERT_TRUE(container->isVisible());
    EXPECT_EQ(container->geometry(), QRect(0, 60, form->width(), 89));
    EXPECT_EQ(ribbon->currentIndex(), 2);
    EXPECT_EQ(qobject_cast<QStackedWidget *>(ribbon->pager())->currentIndex(), 2);
    // It follows the window's width, and stays above the other children.
    form->resize(1000, 700);
    QApplication::processEvents();
    EXPECT_EQ(container->geometry(), QRect(0, 60, 1000, 89));
    EXPECT_EQ(form->childAt(QPoint(500, 100))->window(), form.get());
    // The point (500, 100) lies inside the container, which covers y 60 to 148. childAt gives the
    // innermost child there, so either the container itself or something on its page is right;
    // another widget would mean it is covered.
    EXPECT_TRUE(container->isAncestorOf(form->childAt(QPoint(500, 100))) || form->childAt(QPoint(500, 100)) == container);

    // The second trigger restores: the pager goes back to the ribbon, which is 149 pixels high
    // again.
    collapse();
    EXPECT_FALSE(frame->isCollapsed());
    EXPECT_EQ(ribbon->pager()->parentWidget(), ribbon);
    EXPECT_FALSE(container->isVisible());
    EXPECT_EQ(ribbon->height(), TMainFrame::BarHeight + TRibbonBar::PagerHeight);
    frame->RibbonPopupMenuPopup();
    EXPECT_EQ(frame->CollapseRibbonItem()->text(), QStringLiteral("Hide the Ribbon Bar"));
    // Expanded, a tab drops nothing down.
    clickTab(1);
    EXPECT_FALSE(container->isVisible());
}

TEST_F(MainFrameTest, ClickOutsideFadesInFiveStepsOfFiftyMilliseconds)
{
    collapse();
    clickTab(1);
    ASSERT_TRUE(container->isVisible());
    QList<int> steps;
    // Notes the opacity of each step, so that the whole course of the fade can be compared
    // afterwards.
    QObject::connect(container, &TRibbonContainerForm::faded, [&steps](int o) { steps.append(o); });
    QElapsedTimer clock;
    clock.start();
    test::mouseClick(form->DocumentPages(), form->DocumentPages()->rect().center());
    // The fade is on as soon as the click returns, before the timer has fired.
    EXPECT_TRUE(container->isFading());
    EXPECT_EQ(container->Timer().interval(), 50);
    ASSERT_TRUE(test::waitUntil([&] { return !container->isVisible(); }, 3000));
    // From the first of five steps to the last there are four intervals, so 4 * 50 = 200 ms is the
    // least, however soon the first one comes.
    EXPECT_GE(clock.elapsed(), 4 * 50);
    EXPECT_EQ(steps, (QList<int>{250, 200, 150, 100, 50}));
    EXPECT_FALSE(container->isFading());
    // Once hidden, the container is fully opaque again and its counter is back at 250, so the next
    // tab click shows the page unfaded.
    EXPECT_EQ(container->opacity(), 255);
    EXPECT_EQ(container->Counter(), 250);
    EXPECT_EQ(container->geometry(), QRect(0, 60, form->width(), 89));

    // A fade started while one runs starts again at 250.
    clickTab(1);
    // The steps are called by hand and no events run in between, so the real timer cannot add one:
    // the first sets the opacity to 250, the second to 200.
    container->FadeOut();
    container->TimerTimer();
    container->TimerTimer();
    EXPECT_EQ(container->opacity(), 200);
    container->FadeOut();
    EXPECT_EQ(container->Counter(), 250);
}

TEST_F(MainFrameTest, ClicksOnTheRibbonFadeNothing)
{
    // A button and an edit nested in a list box, in a group of their own.
    platform::ui::TRibbonGroup *group = ribbon->page(1)->addGroup(QStringLiteral("Test"));
    auto *action = new QAction(QStringLiteral("Run"), form.get());
    int runs = 0;
    QObject::connect(action, &QAction::triggered, [&runs] { ++runs; });
    platform::ui::TRibbonButton *button = group->addLargeButton(action);
    auto *combo = new QComboBox;
    // A combo box has a line edit only while it is editable; without this lineEdit() below would
    // give null.
    combo->setEditable(true);
    group->addSmallWidget(combo);
    collapse();
    // The new group is on page 1, so that page must be the one dropped down for the clicks to
    // reach it.
    clickTab(1);
    ASSERT_TRUE(container->isVisible());
    QApplication::processEvents();

    // The tab comes last on purpose: it switches to page 0, and the button, the edit and the group
    // of the rows before it are on page 1.
    const struct {
        const char *where;
        QWidget *widget;
        QPoint pos;
        Qt::MouseButton button;
    } clicks[] = {
        {"a ribbon button", button, button->rect().center(), Qt::LeftButton},
        {"an edit inside a list box of a group", combo->lineEdit(), QPoint(3, 3), Qt::LeftButton},
        {"a group", group, QPoint(2, 2), Qt::LeftButton},
        {"the title row, right button", ribbon->titleRow(), QPoint(ribbon->titleRow()->width() / 2, 10), Qt::RightButton},
        {"a tab", ribbon->tabBar(), tabCenter(0), Qt::LeftButton},
    };
    for (const auto &c : clicks) {
        test::mouseClick(c.widget, c.pos, c.button);
        // A fade shows in isFading() at once, so no waiting is needed to see that none began.
        EXPECT_FALSE(container->isFading()) << c.where;
        EXPECT_TRUE(container->isVisible()) << c.where;
        EXPECT_EQ(container->opacity(), 255) << c.where;
    }
    // The click also did its work: the button's action ran once, in the first row.
    EXPECT_EQ(runs, 1);
}

TEST_F(MainFrameTest, ModalWindowFadesThePagesOut)
{
    collapse();
    clickTab(1);
    ASSERT_TRUE(container->isVisible());
    QDialog dialog(form.get());
    dialog.setModal(true);
    dialog.show();
    // Showing the modal dialog is enough to start the fade; no event loop has run yet.
    EXPECT_TRUE(container->isFading());
    // Closing the dialog does not call the fade off: it still runs until the container is hidden.
    dialog.close();
    ASSERT_TRUE(test::waitUntil([&] { return !container->isVisible(); }, 3000));

    // A window that is not modal leaves them.
    clickTab(1);
    // It has the same parent as the modal dialog, so being modal is what makes the difference.
    QDialog modeless(form.get());
    modeless.show();
    EXPECT_FALSE(container->isFading());
}
