// Popup menus that tell when they close.

#include "platform/ui/PopupListEx.h"
#include "tests/platform/ui/WidgetTestHelpers.h"

#include <QTest>
#include <gtest/gtest.h>

using velmora::platform::ui::TAntVISTAPopupMenu;

TEST(PopupListEx, EscapeClosesOnceAndClearsIsOpen)
{
    TAntVISTAPopupMenu menu;
    menu.addAction(QStringLiteral("One"));
    int closes = 0;
    // Starts true, so the check after closing fails if the handler never ran or ran before the
    // flag was cleared.
    bool openAtClose = true;
    QObject::connect(&menu, &TAntVISTAPopupMenu::OnClose, [&] {
        ++closes;
        openAtClose = menu.IsOpen();
    });
    EXPECT_FALSE(menu.IsOpen());
    menu.popup(QPoint(10, 10));
    EXPECT_TRUE(menu.IsOpen());
    ASSERT_TRUE(velmora::test::waitExposed(&menu));
    QTest::keyClick(&menu, Qt::Key_Escape);
    velmora::test::waitUntil([&] { return !menu.isVisible(); }, 2000);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(openAtClose);
    EXPECT_FALSE(menu.IsOpen());

    // A choice closes it too, once.
    menu.popup(QPoint(10, 10));
    ASSERT_TRUE(velmora::test::waitExposed(&menu));
    // trigger() runs the action but leaves the menu open, so hide() does the closing that follows
    // a real choice.
    menu.actions().first()->trigger();
    menu.hide();
    EXPECT_EQ(closes, 2);
    // Hiding a menu that is already hidden must not report another close, so the count stays at 2.
    menu.hide();
    EXPECT_EQ(closes, 2);
}
