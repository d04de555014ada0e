#include "platform/ui/AutoHide.h"
#include "platform/ui/DockClient.h"
#include "platform/ui/DockLayout.h"
#include "tests/platform/ui/WidgetTestHelpers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <gtest/gtest.h>

using namespace velmora::platform::ui;
using namespace velmora::test;

namespace {

// A main window with side bars, a work area and three dock windows: one
// left, two tabbed at the bottom.
struct Window {
    QMainWindow main;
    TAutoHideManager *manager;
    QTextEdit *work;
    TDockClient *left;
    TDockClient *bottom1;
    TDockClient *bottom2;
    QLineEdit *leftField;
    Window()
    {
        work = new QTextEdit;
        main.setCentralWidget(work);
        main.statusBar();
        manager = new TAutoHideManager(&main);
        left = new TDockClient(QStringLiteral("LeftForm"), QStringLiteral("Left Window"), &main);
        bottom1 = new TDockClient(QStringLiteral("Bottom1Form"), QStringLiteral("Messages"), &main);
        bottom2 = new TDockClient(QStringLiteral("Bottom2Form"), QStringLiteral("Events"), &main);
        auto *page = new QWidget;
        leftField = new QLineEdit(page);
        left->setContent(page);
        bottom1->setContent(new QLabel(QStringLiteral("messages")));
        bottom2->setContent(new QLabel(QStringLiteral("events")));
        main.addDockWidget(Qt::LeftDockWidgetArea, left);
        main.addDockWidget(Qt::BottomDockWidgetArea, bottom1);
        main.tabifyDockWidget(bottom1, bottom2);
        main.resize(1000, 700);
        main.show();
        QApplication::setActiveWindow(&main);
        EXPECT_TRUE(waitExposed(&main));
    }
    bool settled() { return waitUntil([this] { return manager->isSettled(); }); }
    QAbstractButton *tab(TDockClient *dock) { return manager->sideBar(main.dockWidgetArea(dock))->tab(dock); }
};

} // namespace

TEST(AutoHide, WindowBecomesATabOnItsEdgeAndStaysShown)
{
    Window w;
    QWidget *content = w.left->content();
    w.manager->setAutoHide(w.left, true, 250);
    EXPECT_TRUE(w.manager->isAutoHidden(w.left));
    EXPECT_TRUE(w.left->autoHidden());
    EXPECT_TRUE(w.left->isHidden());
    EXPECT_TRUE(w.left->shown());
    // Its place in the panel is kept.
    EXPECT_EQ(w.main.dockWidgetArea(w.left), Qt::LeftDockWidgetArea);
    EXPECT_EQ(w.left->content(), content);
    TAutoHideSideBar *bar = w.manager->sideBar(Qt::LeftDockWidgetArea);
    ASSERT_TRUE(bar->tab(w.left));
    EXPECT_TRUE(waitUntil([&] { return bar->isVisible() && bar->tab(w.left)->isVisible(); }));
    EXPECT_FALSE(w.manager->sideBar(Qt::RightDockWidgetArea)->isVisible());
    EXPECT_EQ(w.manager->slideSize(w.left), 250);
    // The work area takes the room the window had.
    EXPECT_TRUE(waitUntil([&] { return w.work->geometry().left() <= bar->geometry().right() + 2; }));

    // A tabbed window goes alone; its neighbour stays.
    w.manager->setAutoHide(w.bottom2, true);
    EXPECT_TRUE(w.manager->sideBar(Qt::BottomDockWidgetArea)->tab(w.bottom2));
    EXPECT_FALSE(w.bottom1->isHidden());
    EXPECT_EQ(w.manager->autoHidden(), (QList<TDockClient *>{w.left, w.bottom2}));

    // A window that goes away leaves its side bar.
    delete w.bottom2;
    EXPECT_EQ(w.manager->autoHidden(), QList<TDockClient *>{w.left});
    EXPECT_FALSE(w.manager->sideBar(Qt::BottomDockWidgetArea)->isVisible());
}

TEST(AutoHide, ClickingTheTabSlidesTheWindowOverTheWorkAreaUntilTheFocusLeaves)
{
    Window w;
    w.manager->setAutoHide(w.left, true, 240);
    QWidget *content = w.left->content();
    ASSERT_TRUE(waitUntil([&] { return w.tab(w.left)->isVisible(); }));
    mouseClick(w.tab(w.left), QPoint(5, 5));
    EXPECT_EQ(w.manager->openDock(), w.left);
    ASSERT_TRUE(w.settled());
    TAutoHidePanel *panel = w.manager->panel();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->isAncestorOf(content));
    EXPECT_TRUE(content->isVisible());
    // Over the work area, along the left edge, at its size; the dock itself
    // stays hidden and the work area keeps its size.
    EXPECT_EQ(panel->geometry(), w.manager->slideRect(w.left));
    EXPECT_EQ(panel->width(), 240);
    EXPECT_TRUE(panel->geometry().intersects(w.work->geometry()));
    EXPECT_EQ(panel->geometry().left(), w.manager->sideBar(Qt::LeftDockWidgetArea)->geometry().right() + 1);
    EXPECT_TRUE(w.left->isHidden());
    EXPECT_TRUE(w.tab(w.left)->isChecked());
    // The focus went into it.
    EXPECT_TRUE(w.leftField->hasFocus() || panel->hasFocus());

    // The focus moves to the work area: it slides back, its content returns
    // to the dock.
    w.work->setFocus();
    ASSERT_TRUE(w.settled());
    EXPECT_EQ(w.manager->openDock(), nullptr);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(content->parentWidget(), w.left);
    EXPECT_FALSE(w.tab(w.left)->isChecked());
    EXPECT_TRUE(w.manager->isAutoHidden(w.left));

    // A click on the work area does the same; a second click on the tab too.
    mouseClick(w.tab(w.left), QPoint(5, 5));
    ASSERT_TRUE(w.settled());
    mouseClick(w.work->viewport(), QPoint(50, 50));
    ASSERT_TRUE(w.settled());
    EXPECT_FALSE(panel->isVisible());
    mouseClick(w.tab(w.left), QPoint(5, 5));
    ASSERT_TRUE(w.settled());
    mouseClick(w.tab(w.left), QPoint(5, 5));
    ASSERT_TRUE(w.settled());
    EXPECT_FALSE(panel->isVisible());
}

TEST(AutoHide, ShowingAWindowOfASideBarSlidesItOut)
{
    Window w;
    w.manager->setAutoHide(w.left, true, 220);
    w.left->show();
    w.left->raise();
    ASSERT_TRUE(waitUntil([&] { return w.manager->openDock() == w.left; }));
    ASSERT_TRUE(w.settled());
    EXPECT_TRUE(w.left->isHidden());
    EXPECT_TRUE(w.manager->isAutoHidden(w.left));
    EXPECT_EQ(w.manager->panel()->width(), 220);
}

TEST(AutoHide, AnotherTabReplacesTheWindowThatIsOut)
{
    Window w;
    w.manager->setAutoHide(w.bottom1, true, 150);
    w.manager->setAutoHide(w.bottom2, true, 180);
    ASSERT_TRUE(waitUntil([&] { return w.tab(w.bottom2)->isVisible(); }));
    mouseClick(w.tab(w.bottom1), QPoint(5, 5));
    mouseClick(w.tab(w.bottom2), QPoint(5, 5));
    ASSERT_TRUE(w.settled());
    EXPECT_EQ(w.manager->openDock(), w.bottom2);
    EXPECT_EQ(w.bottom1->content()->parentWidget(), w.bottom1);
    // Along the bottom edge, above the side bar.
    const QRect r = w.manager->panel()->geometry();
    EXPECT_EQ(r.height(), 180);
    EXPECT_EQ(r.bottom() + 1, w.manager->sideBar(Qt::BottomDockWidgetArea)->geometry().top());
    EXPECT_FALSE(w.tab(w.bottom1)->isChecked());
}

TEST(AutoHide, PinningReturnsTheWindowToItsPanelAtItsSize)
{
    Window w;
    w.manager->setAutoHide(w.left, true, 260);
    mouseClick(w.tab(w.left), QPoint(5, 5));
    ASSERT_TRUE(w.settled());
    w.manager->panel()->pinButton()->click();
    EXPECT_FALSE(w.manager->isAutoHidden(w.left));
    EXPECT_FALSE(w.left->autoHidden());
    EXPECT_FALSE(w.manager->panel()->isVisible());
    EXPECT_EQ(w.left->content()->parentWidget(), w.left);
    EXPECT_TRUE(w.left->isVisible());
    EXPECT_TRUE(w.left->shown());
    EXPECT_EQ(w.main.dockWidgetArea(w.left), Qt::LeftDockWidgetArea);
    EXPECT_TRUE(waitUntil([&] { return !w.manager->sideBar(Qt::LeftDockWidgetArea)->isVisible(); }));
    EXPECT_TRUE(waitUntil([&] { return std::abs(w.left->width() - 260) <= 2; })) << w.left->width();

    // The title bar's button sends it back to the side bar at the size it has.
    w.left->autoHideButton()->click();
    EXPECT_TRUE(w.manager->isAutoHidden(w.left));
    EXPECT_NEAR(w.manager->slideSize(w.left), 260, 2);

    // Closed from the sliding window: gone from the bar and no longer shown.
    mouseClick(w.tab(w.left), QPoint(5, 5));
    ASSERT_TRUE(w.settled());
    w.manager->panel()->closeButton()->click();
    EXPECT_FALSE(w.manager->isAutoHidden(w.left));
    EXPECT_FALSE(w.left->shown());
    EXPECT_TRUE(w.left->isHidden());
}

TEST(AutoHide, LayoutFileKeepsTheSideBarsAndReadsFilesWithoutThem)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("DockInfos.ini"));
    {
        Window w;
        w.manager->setAutoHide(w.bottom2, true, 170);
        w.manager->setAutoHide(w.left, true, 230);
        EXPECT_EQ(writeDockLayout(w.main, file), QString());
    }
    {
        Window w;
        ASSERT_TRUE(loadDockLayout(w.main, file));
        EXPECT_EQ(w.manager->autoHidden(), (QList<TDockClient *>{w.left, w.bottom2}));
        EXPECT_EQ(w.manager->slideSize(w.left), 230);
        EXPECT_EQ(w.manager->slideSize(w.bottom2), 170);
        EXPECT_TRUE(w.left->shown());
        EXPECT_FALSE(w.bottom1->isHidden());
        // Loading again puts the same windows into the bars once.
        ASSERT_TRUE(loadDockLayout(w.main, file));
        EXPECT_EQ(w.manager->autoHidden().size(), 2);
    }
    // A file written before the side bars: version and state only.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArrayList lines = f.readAll().split('\n');
    f.close();
    QByteArray old;
    for (const QByteArray &line : lines)
        if (!line.startsWith("AutoHide=") && !line.startsWith("Geometry=") && !line.isEmpty())
            old += line + '\n';
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(old);
    f.close();
    Window w;
    w.main.addDockWidget(Qt::RightDockWidgetArea, w.left);
    ASSERT_TRUE(loadDockLayout(w.main, file));
    EXPECT_TRUE(w.manager->autoHidden().isEmpty());
    EXPECT_EQ(w.main.dockWidgetArea(w.left), Qt::LeftDockWidgetArea);
}
