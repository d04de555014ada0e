// The desktop's message boxes of the model code's questions: where they show.

#include "core/base/Prompter.h"
#include "shell/main/DialogPrompter.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::shell;

// A window that stays on top (the snippet manager) asks after its own input
// dialog has closed: the box is not left behind it.
TEST(DialogPrompter, AQuestionComesAboveAWindowThatStaysOnTop)
{
    QWidget manager(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    manager.resize(400, 300);
    manager.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&manager));
    TDialogPrompter dialogs;
    core::IPrompter *previous = core::setPrompter(&dialogs);
    bool asked = false;
    bool onTop = false;
    QString text;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        asked = true;
        text = box->text();
        onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        box->button(QMessageBox::Ok)->click();
    });
    core::inform(QStringLiteral("Code Snippet Manager"), QStringLiteral("A name cannot hold a \"/\"."));
    core::setPrompter(previous);
    ASSERT_TRUE(asked);
    EXPECT_EQ(text, QStringLiteral("A name cannot hold a \"/\"."));
    EXPECT_TRUE(onTop);
}
