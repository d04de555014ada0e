#include "shell/editing/EditorCommandRules.h"
#include "shell/editing/SearchUnit.h"
#include "tests/platform/ui/WidgetTestHelpers.h"

#include <QLabel>
#include <gtest/gtest.h>

using namespace velmora::shell;

// Each match moves the question beside it, where the match stays in view; a
// longer question wraps (also inside a word no line could hold) and the
// dialog grows to show all of it.
TEST(ConfirmReplace, EachMatchMovesTheQuestionBesideItAndTheDialogFitsIt)
{
    TConfirmReplaceDlgForm dialog;
    const QSize designed = dialog.size();
    QLabel *label = nullptr; // the question's
    for (QLabel *l : dialog.findChildren<QLabel *>())
        if (l->wordWrap())
            label = l;
    ASSERT_TRUE(label);
    const QRect area(0, 0, 800, 560);
    const QString words = QStringLiteral("several words ").repeated(20);
    const struct {
        QString text;
        int x, top, bottom;
    } cases[] = {
        {QStringLiteral("a"), 100, 100, 116},
        {QStringLiteral("a"), 100, 500, 516},
        {QStringLiteral("a much longer text to search for, over several words"), 780, 500, 516},
        {QStringLiteral("AVeryLongIdentifierWithoutABlankThatNoLineOfTheDialogCouldHold"), 40, 300, 316},
        {words, 300, 420, 436},
    };
    for (const auto &c : cases) {
        const std::string name = c.text.toStdString();
        dialog.PrepareShow(area, c.x, c.top, c.bottom, c.text);
        dialog.show();
        velmora::test::waitMs(10);
        EXPECT_EQ(dialog.Question(), ConfirmReplaceQuestion(c.text)) << name;
        // All of the question shows.
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << name;
        EXPECT_LE(label->minimumSizeHint().width(), label->width()) << name;
        EXPECT_GE(dialog.width(), designed.width()) << name;
        EXPECT_LE(dialog.frameGeometry().width(), area.width()) << name;
        // Beside the match, never over it.
        const QRect frame = dialog.frameGeometry();
        EXPECT_FALSE(frame.intersects(QRect(c.x, c.top, 1, c.bottom - c.top))) << name;
        EXPECT_EQ(frame.topLeft(), ConfirmReplacePosition(area, frame.size(), c.x, c.top, c.bottom)) << name;
        dialog.hide();
    }
}
