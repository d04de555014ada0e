// A compile that fails in the main window: the Messages window slides out
// over the bottom of the editor, and the error line stays in sight above it.

#include "core/settings/ApplicationSettings.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "platform/ui/AutoHide.h"
#include "shell/documents/DocumentManagerUnit.h"
#include "shell/documents/SourceEditorUnit.h"
#include "shell/main/ApplicationContext.h"
#include "shell/main/MainUnit.h"
#include "tests/shell/MainWindowSessionFixture.h"
#include "tests/support/TestSupport.h"
#include "toolchain/messages/CompilerMsgUnit.h"

#include <QAction>
#include <gtest/gtest.h>

#include <memory>

using namespace velmora;
using velmora::test::waitFor;

namespace {

class FailedCompileTest : public test::MainWindowSessionFixture
{
};

} // namespace

// An error near the end of the program and near its middle: after F9 the
// marked line lies inside the editor and above the slid-out Messages window.
TEST_F(FailedCompileTest, TheErrorLineStaysAboveTheSlidOutMessages)
{
    registerDebugWindows();
    const QString folder = writeBlinkProject();
    const QString program = folder + QStringLiteral("Blink.tps");
    QByteArray filler;
    for (int i = 0; i < 60; ++i)
        filler += "{ line " + QByteArray::number(i) + " }\r\n";
    const struct {
        const char *where;
        QByteArray text;
        int errorLine;
    } cases[] = {
        // 60 comment lines after the uses clause: the error is three lines
        // before the end, then in the middle of the file.
        {"near the end", "program Blink;\r\n\r\nuses\r\n  SysInit;\r\n\r\n" + filler + "begin\r\n  Undeclared := 1;\r\nend.\r\n",
         67},
        {"in the middle", "program Blink;\r\n\r\nuses\r\n  SysInit;\r\n\r\nbegin\r\n  Undeclared := 1;\r\nend.\r\n" + filler, 7},
    };
    auto context = std::make_unique<shell::TApplicationContext>();
    std::unique_ptr<shell::TMainForm> form;
    test::writeFile(program, cases[0].text);
    ASSERT_TRUE(showBlinkWindow(form, folder, QSize(1200, 800)));
    platform::ui::TAutoHideManager *autoHide = form->AutoHide();
    platform::ui::TDockClient *messageDock = form->dockClient(QStringLiteral("CompilerMsgForm"));
    ASSERT_TRUE(autoHide && messageDock && autoHide->isAutoHidden(messageDock));
    QAction *compile = form->action(QStringLiteral("CompileAction"));
    ASSERT_TRUE(compile);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.where);
        shell::TDocument *document = shell::DocumentManager()->FindDocument(program);
        ASSERT_TRUE(document);
        shell::TSourceEditor *editor = document->GetEditor();
        editor->setText(QString::fromUtf8(c.text));
        editor->setTopLine(1);
        form->ActionUpdater()->updateNow();
        compile->trigger();
        ASSERT_TRUE(waitFor([&] { return autoHide->isSettled() && autoHide->openDock() == messageDock; }));
        ASSERT_EQ(document->GetSourceEditorForm()->MarkedLine(), c.errorLine);
        // The marked line's rows on the screen, in the main window's coordinates.
        const long start = editor->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, long(c.errorLine - 1));
        const int height = int(editor->SendScintilla(QsciScintilla::SCI_TEXTHEIGHT, 0L));
        const int y = int(editor->SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION, 0UL, start));
        const int top = editor->viewport()->mapTo(form.get(), QPoint(0, y)).y();
        const int viewTop = editor->viewport()->mapTo(form.get(), QPoint(0, 0)).y();
        EXPECT_GE(top, viewTop);
        EXPECT_LE(top + height, autoHide->slideRect(messageDock).top())
            << "line " << c.errorLine << " at " << top << ", the Messages window from "
            << autoHide->slideRect(messageDock).top();
        autoHide->slideIn();
        ASSERT_TRUE(waitFor([&] { return autoHide->isSettled() && !autoHide->openDock(); }));
    }
    form->close();
}
