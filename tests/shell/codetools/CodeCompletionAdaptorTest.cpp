// The code tools in a source editor, offscreen: the call tip of "(" and its
// current parameter, the identifier list of Ctrl+Space, and the code
// explorer following a document's text.

#include "codetools/completion/PascalCodeCompletion.h"
#include "codetools/explorer/ui/CodeExplorerForm.h"
#include "core/base/Prompter.h"
#include "shell/codetools/CodeCompletionAdaptor.h"
#include "shell/documents/DocumentManagerUnit.h"
#include "shell/documents/SourceEditorUnit.h"
#include "tests/platform/ui/WidgetTestHelpers.h"
#include "tests/shell/ShellGlobals.h"
#include "tests/support/TestSupport.h"
#include "toolchain/breakpoints/BreakpointStore.h"

#include <QDir>
#include <QKeyEvent>
#include <QStandardItemModel>
#include <QTreeView>
#include <gtest/gtest.h>

#include <memory>

using namespace velmora;
using namespace velmora::shell;

namespace {

const QString Program = QStringLiteral("program Blink;\r\n"
                                       "function Add(a, b: integer): integer;\r\n"
                                       "begin\r\n"
                                       "end;\r\n"
                                       "var Counter: byte;\r\n"
                                       "begin\r\n"
                                       "  \r\n"
                                       "end.\r\n");

class CodeCompletionAdaptorTest : public ::testing::Test
{
protected:
    test::TempInstallTree tree;
    toolchain::TBreakpointStore store;
    test::TShellGlobals globals;
    codetools::TCodeCompletionEngine engine;
    core::RecordingPrompter prompter;
    std::unique_ptr<TSourceEditorForm> form;
    TCodeCompletionAdaptor *adaptor = nullptr;

    CodeCompletionAdaptorTest()
    {
        globals.with(&store).set();
        codetools::setCodeCompletionEngine(&engine);
        form = std::make_unique<TSourceEditorForm>();
        form->UsePascalHighlighter();
        form->SetText(Program);
        form->resize(700, 400);
        form->show();
        EXPECT_TRUE(test::waitExposed(form.get()));
        adaptor = new TCodeCompletionAdaptor(form.get());
        form->Editor()->setFocus();
        form->Editor()->setCursorPosition(6, 2);
    }
    ~CodeCompletionAdaptorTest() override
    {
        form.reset();
        codetools::setCodeCompletionEngine(nullptr);
    }

    void type(const QString &text)
    {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(form->Editor(), &press);
        }
    }
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, k, mods);
        QApplication::sendEvent(form->Editor(), &press);
        QKeyEvent release(QEvent::KeyRelease, k, mods);
        QApplication::sendEvent(form->Editor(), &release);
    }
    // The highlighted part of the call tip.
    QString highlighted() const
    {
        const QByteArray tip = adaptor->CallTipText().toUtf8();
        const auto range = adaptor->CallTipHighlight();
        return QString::fromUtf8(tip.mid(range.first, range.second - range.first));
    }
};

} // namespace

TEST_F(CodeCompletionAdaptorTest, ParenthesisShowsTheTipAndACommaMovesItsHighlight)
{
    type(QStringLiteral("Add("));
    EXPECT_FALSE(form->Editor()->isCallTipActive()); // after the timer
    ASSERT_TRUE(test::waitUntil([&] { return form->Editor()->isCallTipActive(); }, 2000));
    EXPECT_EQ(adaptor->CallTipText(), QStringLiteral("a: integer; b: integer"));
    EXPECT_EQ(highlighted(), QStringLiteral("a: integer;"));
    type(QStringLiteral("1, "));
    EXPECT_TRUE(form->Editor()->isCallTipActive());
    EXPECT_EQ(highlighted(), QStringLiteral("b: integer"));
    // A mouse press ends it, and its window goes at once (a dialog opened
    // next, such as the function editor, runs no deferred deletion).
    emit form->CancelProposals();
    EXPECT_FALSE(form->Editor()->isCallTipActive());
    for (QWidget *w : form->Editor()->findChildren<QWidget *>())
        if (w->isWindow()) {
            EXPECT_FALSE(w->isVisible()) << w->metaObject()->className() << " " << int(w->windowType());
        }
    EXPECT_FALSE(engine.ParametersShown);
    // Ctrl+Shift+Space brings it back at once, on the second parameter.
    key(Qt::Key_Space, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(form->Editor()->isCallTipActive());
    EXPECT_EQ(highlighted(), QStringLiteral("b: integer"));
    EXPECT_EQ(form->Text().count(QLatin1Char(' ')), Program.count(QLatin1Char(' ')) + 1); // no blank typed
}

TEST_F(CodeCompletionAdaptorTest, CtrlSpaceListsAndInsertsTheName)
{
    type(QStringLiteral("x := ad"));
    key(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(form->Editor()->isListActive());
    EXPECT_EQ(adaptor->ListRows(), QStringList({"Add(a: integer; b: integer): integer;"}));
    key(Qt::Key_Return);
    EXPECT_FALSE(form->Editor()->isListActive());
    EXPECT_EQ(form->Editor()->text(6), QStringLiteral("  x := Add\r\n"));

    // Tab completes as well; a word that nothing starts with opens nothing.
    type(QStringLiteral(" + Cou"));
    key(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(form->Editor()->isListActive());
    key(Qt::Key_Tab);
    EXPECT_EQ(form->Editor()->text(6), QStringLiteral("  x := Add + Counter\r\n"));
    type(QStringLiteral(" + Zz"));
    key(Qt::Key_Space, Qt::ControlModifier);
    EXPECT_FALSE(form->Editor()->isListActive());
}

// The explorer is made when it is first shown, maybe long after the editor
// opened: it shows that editor's tree without a key typed.
TEST(CodeExplorerFollowsDocuments, ShowsTheActiveEditorWhenConnectedAfterIt)
{
    test::TempInstallTree tree;
    toolchain::TBreakpointStore store;
    test::TShellGlobals globals;
    globals.with(&store).set();
    TDocumentManager documents;
    TDocument *unit = documents.NewUnit();
    ASSERT_NE(unit, nullptr);
    unit->GetSourceEditorForm()->SetText(QStringLiteral("unit Untitled1;\r\ninterface\r\nimplementation\r\n"
                                                        "procedure Go;\r\nbegin\r\nend;\r\nend.\r\n"));
    test::runEventLoop(CodeExplorerPauseMs * 2);
    codetools::ui::TCodeExplorerForm explorer;
    ConnectCodeExplorer(&explorer, &documents);
    explorer.show();
    QStandardItemModel *model = explorer.Model();
    // Go under Procedures.
    EXPECT_TRUE(test::waitUntil([model] { return model->rowCount() == 5 && model->rowCount(model->index(1, 0)) == 1; }));
}

TEST(CodeExplorerFollowsDocuments, KeepsItsExpansionWhileTyping)
{
    test::TempInstallTree tree;
    toolchain::TBreakpointStore store;
    test::TShellGlobals globals;
    globals.with(&store).set();
    TDocumentManager documents;
    codetools::ui::TCodeExplorerForm explorer;
    ConnectCodeExplorer(&explorer, &documents);
    QTreeView *view = explorer.ExplorerView();
    QStandardItemModel *model = explorer.Model();

    TDocument *unit = documents.NewUnit();
    ASSERT_NE(unit, nullptr);
    EXPECT_TRUE(view->isEnabled());
    // The new text is read once the pause after it is over.
    ASSERT_TRUE(test::waitUntil([model] { return model->rowCount() == 5; }));
    view->setExpanded(model->index(1, 0), true);  // Procedures
    view->setExpanded(model->index(3, 0), true);  // Global Vars

    TSourceEditorForm *form = unit->GetSourceEditorForm();
    form->SetText(QStringLiteral("unit Untitled1;\r\ninterface\r\nimplementation\r\nvar G: byte;\r\n"
                                 "procedure Go;\r\nbegin\r\nend;\r\nend.\r\n"));
    // Typing leaves the tree alone until the typing pauses.
    const auto hasGo = [model] { return model->rowCount(model->index(1, 0)) == 1; };
    ASSERT_FALSE(hasGo());
    form->Editor()->setCursorPosition(5, 0);
    form->Editor()->insert(QStringLiteral(" "));
    EXPECT_FALSE(hasGo());
    test::waitMs(CodeExplorerPauseMs / 2);
    form->Editor()->insert(QStringLiteral(" "));
    test::waitMs(CodeExplorerPauseMs * 3 / 4);
    EXPECT_FALSE(hasGo()); // the second key started the pause again
    EXPECT_TRUE(test::waitUntil(hasGo));
    ASSERT_EQ(model->rowCount(), 5);
    EXPECT_EQ(explorer.ExpandedStates, QStringList({"0", "1", "0", "1", "0"}));
    EXPECT_TRUE(view->isExpanded(model->index(1, 0)));
    EXPECT_TRUE(view->isExpanded(model->index(3, 0)));
    EXPECT_FALSE(view->isExpanded(model->index(0, 0)));
    const QModelIndex go = model->index(0, 0, model->index(1, 0));
    EXPECT_EQ(go.data().toString(), QStringLiteral("procedure Go"));
    EXPECT_EQ(model->index(0, 0, model->index(3, 0)).data().toString(), QStringLiteral("var G"));

    // A double-click on an entry moves the caret to its line; on a category nothing.
    form->Editor()->setCursorPosition(0, 3);
    emit view->doubleClicked(model->index(1, 0));
    int line = -1;
    int index = -1;
    form->Editor()->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 0);
    emit view->doubleClicked(go);
    form->Editor()->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 4);
    EXPECT_EQ(index, 0);

    // Another document: the tree shows its outline, still expanded as before.
    documents.NewIncludeFile();
    EXPECT_TRUE(view->isEnabled());
    ASSERT_TRUE(test::waitUntil([model] { return model->rowCount() == 5; }));
    EXPECT_EQ(model->rowCount(model->index(1, 0)), 0);
    EXPECT_TRUE(view->isExpanded(model->index(3, 0)));
}
