// The terminals' text pane under a flood: the model takes every piece at once,
// the shown document follows once per period with the same text, never more
// than the cap, whether the flood replaced everything or only a tail came.

#include "codetools/terminals/ui/TerminalPane.h"

#include <QTest>
#include <QTextDocument>
#include <gtest/gtest.h>

using namespace velmora::codetools::ui;

TEST(TerminalPaneTest, AFloodUpdatesTheShownTextOncePerPeriodAndShowsTheModel)
{
    TTerminalPane pane(nullptr, 4096);
    pane.show();
    int updates = 0;
    QObject::connect(pane.document(), &QTextDocument::contentsChange, [&](int, int, int) { ++updates; });
    const auto shown = [&] { return pane.document()->toPlainText(); };

    // Thousands of pieces in one burst: one update, the model's text.
    pane.addLine(QStringLiteral("> Connection"));
    for (int i = 0; i < 5000; ++i)
        pane.appendText(QStringLiteral("piece %1 ").arg(i) + (i % 7 == 0 ? QStringLiteral("\n") : QString()));
    EXPECT_EQ(updates, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return updates > 0; }, 2000));
    QTest::qWait(2 * TTerminalPane::kFlushMs);
    EXPECT_LE(updates, 2);
    EXPECT_EQ(shown(), pane.text());
    EXPECT_LE(shown().size(), 4096);
    EXPECT_TRUE(shown().endsWith(QStringLiteral("piece 4999 ")));

    // A few lines more: only the tail and the front cut go to the document.
    updates = 0;
    for (int i = 0; i < 20; ++i)
        pane.addLine(QStringLiteral("> line %1").arg(i));
    pane.flush();
    EXPECT_LE(updates, 2);
    EXPECT_EQ(shown(), pane.text());
    EXPECT_TRUE(shown().endsWith(QStringLiteral("\n> line 19")));

    // Cleared, then a small text: shown as it is.
    pane.clearText();
    pane.appendText(QStringLiteral("abc"));
    pane.addLine(QStringLiteral("> Disconnection"));
    pane.flush();
    EXPECT_EQ(shown(), QStringLiteral("abc\n> Disconnection"));
    EXPECT_EQ(shown(), pane.text());
}
