#include "shell/editing/EditorCommandRules.h"
#include "shell/editing/SearchUnit.h"

#include <gtest/gtest.h>

using namespace velmora::shell;

TEST(ConfirmReplace, EachMatchMovesTheQuestionAndKeepsItsSize)
{
    TConfirmReplaceDlgForm dialog;
    const QSize size = dialog.size();
    const QRect area(0, 0, 1366, 700);
    struct Case {
        const char *text;
        int x, top, bottom;
    } cases[] = {{"a", 100, 100, 116}, {"a much longer text to search for, over several words", 1300, 600, 616}};
    for (const Case &c : cases) {
        dialog.PrepareShow(area, c.x, c.top, c.bottom, QString::fromLatin1(c.text));
        EXPECT_EQ(dialog.size(), size) << c.text;
        EXPECT_EQ(dialog.Question(), ConfirmReplaceQuestion(QString::fromLatin1(c.text)));
        EXPECT_EQ(dialog.frameGeometry().topLeft(),
                  ConfirmReplacePosition(area, dialog.frameGeometry().size(), c.x, c.top, c.bottom))
            << c.text;
    }
}
