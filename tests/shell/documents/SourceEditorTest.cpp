#include "core/settings/EditorSettings.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "platform/ui/ActionUpdater.h"
#include "shell/documents/SourceEditorUnit.h"
#include "shell/documents/StatusPanels.h"
#include "tests/platform/ui/WidgetTestHelpers.h"
#include "tests/shell/ShellGlobals.h"
#include "tests/support/TestSupport.h"
#include "toolchain/breakpoints/BreakpointStore.h"
#include "toolchain/debug/DebugSession.h"

#include <Qsci/qscilexer.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QStatusBar>
#include <QMap>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

using namespace velmora;
using namespace velmora::shell;
using toolchain::TBreakPoint;

namespace {

class SourceEditorTest : public ::testing::Test
{
protected:
    test::TempInstallTree tree;
    toolchain::TBreakpointStore store;
    test::TShellGlobals globals;
    TStatusPanels panels;
    std::unique_ptr<TSourceEditorForm> form;
    QString fileName = test::dataPath(QStringLiteral("documents/Motors.tps"));

    SourceEditorTest()
    {
        globals.with(&store).set();
        form = makeForm(fileName);
    }
    ~SourceEditorTest() override
    {
        form.reset();
    }

    std::unique_ptr<TSourceEditorForm> makeForm(const QString &file, const core::TEditorSettings &settings = {},
                                                int height = 900)
    {
        auto f = std::make_unique<TSourceEditorForm>();
        f->FileName = file;
        f->UsePascalHighlighter();
        f->SetText(QString::fromLatin1(test::readFile(file)));
        f->Editor()->setModified(false);
        f->SetupFoldRegions();
        f->ApplyEditorAppearance(core::EditorAppearance(settings));
        f->SetStatusPanels(&panels);
        f->resize(700, height);
        f->show();
        EXPECT_TRUE(test::waitExposed(f.get()));
        test::waitMs(20);
        return f;
    }

    TSourceEditor *editor() const { return form->Editor(); }

    // The middle of a 1-based line in the viewport, x from the viewport's left.
    QPoint pointOfLine(int line, int x) const
    {
        const long pos = editor()->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, long(line - 1));
        const int y = int(editor()->SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION, 0UL, pos));
        const int h = int(editor()->SendScintilla(QsciScintilla::SCI_TEXTHEIGHT, 0L));
        return QPoint(x, y + h / 2);
    }
    // The mouse moves over the 1-based line at the 0-based column.
    void moveTo(int line, int column)
    {
        const long pos = editor()->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, long(line - 1)) + column;
        const QPoint at(int(editor()->SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION, 0UL, pos)),
                        pointOfLine(line, 0).y());
        QMouseEvent event(QEvent::MouseMove, QPointF(at), QPointF(editor()->viewport()->mapToGlobal(at)),
                          Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(editor()->viewport(), &event);
    }
    void clickGutter(int line) { test::mouseClick(editor()->viewport(), pointOfLine(line, 20)); }
    void clickFoldBar(int line) { test::mouseClick(editor()->viewport(), pointOfLine(line, editor()->gutterWidth() - 6)); }

    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, k, mods);
        QApplication::sendEvent(editor(), &press);
        QKeyEvent release(QEvent::KeyRelease, k, mods);
        QApplication::sendEvent(editor(), &release);
    }

    // The gutter image shown on a 1-based line (-1 for none).
    int imageOn(int line) const
    {
        const unsigned markers = editor()->markersAtLine(line - 1);
        for (int i = 0; i < 5; ++i)
            if (markers & (1u << (1 + i)))
                return i;
        return -1;
    }
    bool bookmarkOn(int line) const { return editor()->markersAtLine(line - 1) & 1u; }
    int caretLine() const
    {
        int line = 0;
        int index = 0;
        editor()->getCursorPosition(&line, &index);
        return line + 1;
    }
};

} // namespace

TEST_F(SourceEditorTest, GutterClicksToggleBreakpointsByWhatTheLineHolds)
{
    clickGutter(23); // FSpeed := 1;
    TBreakPoint *code = store.FindBreakpoint(23, fileName);
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->State, TBreakPoint::bsActive);
    EXPECT_EQ(imageOn(23), diBreakpoint);
    EXPECT_EQ(form->LineLook(23), (TDebugLineLook{0xFF0000, 0xFFFFFF, diBreakpoint}));

    clickGutter(22); // a comment line
    TBreakPoint *comment = store.FindBreakpoint(22, fileName);
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(comment->State, TBreakPoint::bsNoCode);
    EXPECT_EQ(imageOn(22), diBreakpointNoCode);
    EXPECT_EQ(form->LineLook(22), (TDebugLineLook{0x808080, 0x00FF00, diBreakpointNoCode}));

    clickGutter(22);
    EXPECT_EQ(store.FindBreakpoint(22, fileName), nullptr);
    EXPECT_EQ(imageOn(22), -1);
    EXPECT_EQ(store.Count(), 1);

    // Below the text a click changes nothing.
    test::mouseClick(editor()->viewport(), QPoint(20, editor()->viewport()->height() - 3));
    EXPECT_EQ(store.Count(), 1);

    // F5 on the caret line, whatever modifiers are held.
    editor()->setCursorPosition(25, 2);
    key(Qt::Key_F5, Qt::ShiftModifier);
    EXPECT_NE(store.FindBreakpoint(26, fileName), nullptr);
    key(Qt::Key_F5);
    EXPECT_EQ(store.FindBreakpoint(26, fileName), nullptr);
}

TEST_F(SourceEditorTest, MarksFollowTheTextAndSurviveAReload)
{
    store.AddBreakpoint(23, true, fileName);
    store.AddBreakpoint(5, true, QStringLiteral("/other/file.tps"));
    form->AddBookmark(10, QStringLiteral("start"), QString());
    EXPECT_EQ(imageOn(23), diBreakpoint);
    EXPECT_TRUE(bookmarkOn(10));

    editor()->insertAt(QStringLiteral("// one\r\n// two\r\n"), 0, 0);
    EXPECT_EQ(store.FindBreakpoint(25, fileName)->Line, 25);
    EXPECT_EQ(form->Bookmarks().first().Line, 12);
    EXPECT_EQ(imageOn(25), diBreakpoint);
    EXPECT_EQ(store.FindBreakpoint(5, QStringLiteral("/other/file.tps"))->Line, 5);

    // Replacing the whole text keeps every mark on its line.
    form->SetText(QString::fromLatin1(test::readFile(fileName)));
    EXPECT_EQ(imageOn(25), diBreakpoint);
    EXPECT_TRUE(bookmarkOn(12));
    EXPECT_EQ(form->Bookmarks().first().Line, 12);

    // A breakpoint moved by another window moves its mark.
    store.SetLine(store.FindBreakpoint(25, fileName), 30);
    EXPECT_EQ(imageOn(25), -1);
    EXPECT_EQ(imageOn(30), diBreakpoint);

    // The file's breakpoints leave the store with the form.
    form.reset();
    EXPECT_EQ(store.Count(), 1);
}

TEST_F(SourceEditorTest, ExecutionAndMarkedLines)
{
    core::TEditorSettings settings;
    settings.ActiveLineColor = 0xE0FFFF;
    form->ApplyEditorAppearance(core::EditorAppearance(settings));
    editor()->setCursorPosition(25, 0);
    test::waitMs(10);
    EXPECT_TRUE(editor()->SendScintilla(QsciScintilla::SCI_GETCARETLINEVISIBLE));
    form->SetExecutionLine(26);
    // The execution line's colours win over the caret line's.
    EXPECT_FALSE(editor()->SendScintilla(QsciScintilla::SCI_GETCARETLINEVISIBLE));
    EXPECT_EQ(imageOn(26), diExecutionLine);
    EXPECT_EQ(form->LineLook(26).Background, 0x0000FF);
    store.AddBreakpoint(26, true, fileName);
    EXPECT_EQ(imageOn(26), diBreakpointOnExecutionLine);
    EXPECT_EQ(form->LineLook(26).Background, 0x0000FF) << "the execution line over the breakpoint's";
    // What the view paints at the line's right end.
    const auto paintedAt = [this](int line) {
        const QImage shot = editor()->viewport()->grab().toImage();
        return QColor(shot.pixel(shot.width() - 40, pointOfLine(line, 0).y())).rgb() & 0xFFFFFF;
    };
    EXPECT_EQ(paintedAt(26), 0x0000FFu);
    form->SetExecutionLine(0);
    EXPECT_EQ(imageOn(26), diBreakpoint);
    EXPECT_EQ(paintedAt(26), 0xFF0000u);

    form->SetMarkedLine(31);
    EXPECT_EQ(imageOn(31), diExecutionLine);
    EXPECT_EQ(paintedAt(31), unsigned(MarkedLineColour)) << "a line a message points to";
    // Any change of the text forgets the marked line.
    editor()->insertAt(QStringLiteral(" "), 0, 0);
    EXPECT_EQ(form->MarkedLine(), -1);
    EXPECT_EQ(imageOn(31), -1);
    form->SetMarkedLine(31);
    test::mouseClick(editor()->viewport(), pointOfLine(3, 200));
    EXPECT_EQ(form->MarkedLine(), -1);
}

// A key typed into a line repaints that line, not the whole view, also
// while debug marks are shown on other lines (they stay where they are).
TEST_F(SourceEditorTest, TypingRepaintsTheLineTypedInto)
{
    struct Case {
        const char *what;
        int breakpoint;    // 0: none
        int executionLine; // 0: none
    } cases[] = {
        {"no marks", 0, 0},
        {"a breakpoint elsewhere", 23, 0},
        {"the execution line elsewhere", 0, 26},
    };
    const int line = 10; // typed into, at its end
    struct TPaints : QObject {
        QRegion painted;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                painted += static_cast<QPaintEvent *>(event)->region();
            return false;
        }
    };
    for (const Case &c : cases) {
        form = makeForm(fileName);
        if (c.breakpoint)
            store.AddBreakpoint(c.breakpoint, true, fileName);
        if (c.executionLine)
            form->SetExecutionLine(c.executionLine);
        editor()->setFocus();
        editor()->setCursorPosition(line - 1, editor()->lineLength(line - 1) - 2);
        test::waitMs(50);
        TPaints paints;
        editor()->viewport()->installEventFilter(&paints);
        QTest::keyClick(editor(), Qt::Key_X, Qt::NoModifier);
        test::waitMs(50);
        editor()->viewport()->removeEventFilter(&paints);
        const int lineHeight = int(editor()->SendScintilla(QsciScintilla::SCI_TEXTHEIGHT, 0L));
        EXPECT_TRUE(editor()->text(line - 1).contains(QLatin1Char('x'))) << c.what;
        EXPECT_FALSE(paints.painted.isEmpty()) << c.what;
        EXPECT_LE(paints.painted.boundingRect().height(), 2 * lineHeight)
            << c.what << ": " << paints.painted.boundingRect().height() << " of " << editor()->viewport()->height();
        if (c.breakpoint)
            EXPECT_EQ(imageOn(c.breakpoint), diBreakpoint) << c.what;
        if (c.executionLine)
            EXPECT_EQ(imageOn(c.executionLine), diExecutionLine) << c.what;
        store.Clear();
    }
}

// Typing runs none of the commands' enabling rules while nothing they read
// changes. What they read changing (the first change makes the text
// modified, a selection, a key the form takes such as F5) runs them, in
// time for the shortcut of a key typed right after it.
TEST_F(SourceEditorTest, TypingRunsTheCommandsRulesOnlyWhenWhatTheyReadChanges)
{
    platform::ui::TActionUpdater updater;
    QAction copy(QStringLiteral("Copy"), form.get());
    copy.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F12)); // a key the editor leaves alone
    form->addAction(&copy);
    QAction save(QStringLiteral("Save")), clearBreakpoints(QStringLiteral("Clear"));
    int runs = 0, copied = 0;
    updater.setEnabledRule(&copy, [&] {
        ++runs;
        return editor()->hasSelectedText();
    });
    updater.setEnabledRule(&save, [&] {
        ++runs;
        return form->IsModified();
    });
    updater.setEnabledRule(&clearBreakpoints, [&] {
        ++runs;
        return store.Count() > 0;
    });
    QObject::connect(&copy, &QAction::triggered, [&] { ++copied; });
    const auto type = [&](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(editor(), Qt::Key(key), modifiers);
        test::becomeIdle();
    };
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    editor()->setFocus();
    editor()->setCursorPosition(9, 2);
    test::becomeIdle();
    ASSERT_FALSE(save.isEnabled());

    type(Qt::Key_X);
    EXPECT_TRUE(save.isEnabled());

    runs = 0;
    for (int key : {Qt::Key_A, Qt::Key_B, Qt::Key_C, Qt::Key_Backspace, Qt::Key_Left, Qt::Key_End})
        type(key);
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(form->Text().contains(QStringLiteral("xab")));

    QTest::keyClick(editor(), Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(editor(), Qt::Key_F12, Qt::ControlModifier);
    EXPECT_EQ(copied, 1);

    type(Qt::Key_F5);
    EXPECT_EQ(store.Count(), 1);
    EXPECT_TRUE(clearBreakpoints.isEnabled());
    store.Clear();
}

// A key that takes a selection away with the text it held (typing over it,
// Backspace, Delete, a paste) leaves the editor without a selection, and
// the commands that need one (Cut, Copy) follow at once.
TEST_F(SourceEditorTest, TextTypedOverASelectionLeavesNoneForTheCommands)
{
    platform::ui::TActionUpdater updater;
    QAction copy(QStringLiteral("Copy"));
    updater.setEnabledRule(&copy, [&] { return editor()->hasSelectedText(); });
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    editor()->setFocus();
    const struct {
        const char *what;
        int key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {
        {"a letter", Qt::Key_Q, Qt::NoModifier},
        {"Backspace", Qt::Key_Backspace, Qt::NoModifier},
        {"Delete", Qt::Key_Delete, Qt::NoModifier},
        {"a paste", Qt::Key_V, Qt::ControlModifier},
    };
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    for (const auto &k : keys) {
        editor()->setCursorPosition(9, 6);
        QTest::keyClick(editor(), Qt::Key_Home, Qt::ShiftModifier);
        test::becomeIdle();
        ASSERT_TRUE(copy.isEnabled()) << k.what;
        QTest::keyClick(editor(), Qt::Key(k.key), k.modifiers);
        EXPECT_TRUE(editor()->SendScintilla(QsciScintilla::SCI_GETSELECTIONEMPTY)) << k.what;
        EXPECT_FALSE(editor()->hasSelectedText()) << k.what;
        test::becomeIdle();
        EXPECT_FALSE(copy.isEnabled()) << k.what;
    }
}

// Setting the fold levels leaves the fold bar as it draws them: no marker
// is shown in the highlight of the block around the caret.
TEST_F(SourceEditorTest, TheFoldBarShowsNoBlockHighlightAfterTheLevelsAreSet)
{
    form->FinishOpening();
    // A new text has all its levels set again.
    form->SetText(form->Text() + QStringLiteral("\r\nbegin\r\nend.\r\n"));
    form->FinishOpening();
    int left = 0;
    for (int m = 0; m < TSourceEditor::mgFold; ++m)
        left += int(editor()->SendScintilla(QsciScintilla::SCI_GETMARGINWIDTHN, long(m)));
    const int width = int(editor()->SendScintilla(QsciScintilla::SCI_GETMARGINWIDTHN, long(TSourceEditor::mgFold)));
    ASSERT_GT(width, 0);
    // The caret inside a routine: the highlight would mark its block.
    int header = -1;
    for (int l = 0; l < editor()->lines() && header < 0; ++l)
        if (editor()->SendScintilla(QsciScintilla::SCI_GETFOLDLEVEL, long(l)) & QsciScintilla::SC_FOLDLEVELHEADERFLAG)
            header = l;
    ASSERT_GE(header, 0);
    editor()->setCursorPosition(header + 1, 0);
    test::waitMs(20);
    const QImage shot = editor()->viewport()->grab().toImage();
    int red = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = left; x < left + width; ++x)
            red += (QColor(shot.pixel(x, y)).rgb() & 0xFFFFFF) == 0xFF0000u;
    EXPECT_EQ(red, 0);
}

// The whole text the opening's passes read is what the editor holds: the
// text as given (NUL characters too), or as the editor turned it when it
// could not keep it, and any change made before the first paint is in it.
TEST_F(SourceEditorTest, TheWholeTextIsTheEditorsFromANewTextOn)
{
    const QString lone = QStringLiteral("begin\r\n  x := 'a") + QChar(0xD800) + QStringLiteral("';\r\nend.");
    const struct {
        const char *what;
        QString text;
    } cases[] = {
        {"a plain text", QStringLiteral("begin\r\n  x := '\u00e9\u20ac';\r\nend.")},
        {"a lone surrogate the editor replaces", lone},
        {"a NUL, which the editor keeps", QStringLiteral("begin\r\n") + QChar(0) + QStringLiteral("end.")},
    };
    for (const auto &c : cases) {
        form->SetText(c.text);
        EXPECT_EQ(form->Text(), WholeEditorText(editor())) << c.what;
        form->SetText(c.text);
        editor()->insertAt(QStringLiteral("{ edited }"), 0, 0);
        EXPECT_EQ(form->Text(), WholeEditorText(editor())) << c.what << ", edited before its first paint";
        form->SetText(c.text);
        form->ReplaceRanges({{0, 5, QStringLiteral("BEGIN")}});
        EXPECT_EQ(form->Text(), WholeEditorText(editor())) << c.what << ", replaced before its first paint";
        form->FinishOpening();
        EXPECT_EQ(form->Text(), WholeEditorText(editor())) << c.what << ", opened";
        EXPECT_EQ(WholeEditorText(editor()).size(), c.text.size()) << c.what;
    }
}

TEST_F(SourceEditorTest, FoldingARoutineHidesItsBodyAndTheCaretKeepsRealLines)
{
    ASSERT_TRUE(editor()->isLineVisible(22));
    clickFoldBar(21); // begin of TMotor.START
    EXPECT_EQ(editor()->collapsedLines(), QList<int>{21});
    for (int line = 22; line <= 28; ++line)
        EXPECT_FALSE(editor()->isLineVisible(line)) << line;
    EXPECT_TRUE(editor()->isLineVisible(21));
    EXPECT_TRUE(editor()->isLineVisible(29));

    editor()->setCursorPosition(31, 2);
    test::waitMs(10);
    EXPECT_EQ(panels.text(2), QStringLiteral("    32:  3"));

    clickFoldBar(21);
    EXPECT_TRUE(editor()->collapsedLines().isEmpty());
    EXPECT_TRUE(editor()->isLineVisible(22));

    // A click on a line that starts no region folds nothing.
    clickFoldBar(23);
    EXPECT_TRUE(editor()->collapsedLines().isEmpty());
    // New regions come with new text.
    editor()->insertAt(QStringLiteral("{$REGION 'x'}\r\n{$ENDREGION}\r\n"), 37, 0);
    test::waitMs(10);
    editor()->setLineFolded(38, true);
    EXPECT_EQ(editor()->collapsedLines(), QList<int>{38});
}

// Edits in the middle leave every line's fold level as a whole pass gives it
// and the character count as the editor counts it.
TEST_F(SourceEditorTest, FoldLevelsAndSizeFollowEditsInTheMiddle)
{
    const auto check = [this](const char *step) {
        test::waitMs(1);
        QCoreApplication::processEvents();
        const QList<TFoldLevel> levels = ComputeFoldLevels(form->Text(), false);
        ASSERT_EQ(levels.size(), editor()->lines()) << step;
        for (int i = 0; i < editor()->lines(); ++i) {
            const int expected = (0x400 + levels.at(i).Depth) | (levels.at(i).Header ? 0x2000 : 0);
            ASSERT_EQ(int(editor()->SendScintilla(QsciScintilla::SCI_GETFOLDLEVEL, long(i))), expected)
                << step << " line " << i;
        }
        EXPECT_EQ(form->CharacterCount(),
                  editor()->SendScintilla(QsciScintilla::SCI_COUNTCHARACTERS, 0L,
                                          editor()->SendScintilla(QsciScintilla::SCI_GETLENGTH)))
            << step;
    };
    struct {
        const char *step;
        int line, index;
        const char *text; // inserted; null: delete two lines
    } edits[] = {
        {"a begin opens a region", 22, 2, "begin\r\n"},
        {"its end closes it", 24, 0, "end;\r\n"},
        {"a comment opens over the rest", 12, 0, "(* \xc3\xa9t\xc3\xa9 "},
        {"and closes further down", 30, 0, "*) \xe2\x82\xac\xf0\x9f\x98\x80"},
        {"lines go", 18, 0, nullptr},
        {"a case without its end", 5, 0, "case"},
        {"a string hides an end", 26, 0, "'end' // begin"},
    };
    check("opened");
    for (const auto &e : edits) {
        if (e.text) {
            editor()->insertAt(QString::fromUtf8(e.text), e.line, e.index);
        } else {
            editor()->setSelection(e.line, 0, e.line + 2, 0);
            editor()->removeSelectedText();
        }
        check(e.step);
    }
    // Several edits before the pass, then undo back to the start.
    editor()->insertAt(QStringLiteral("begin begin\r\n"), 3, 0);
    editor()->insertAt(QStringLiteral("{$REGION}\r\n"), 35, 0);
    check("two edits, one pass");
    while (editor()->isUndoAvailable())
        editor()->undo();
    check("undone");
    EXPECT_EQ(form->Text(), QString::fromLatin1(test::readFile(fileName)));
}

TEST_F(SourceEditorTest, KeysSaveJumpAndAskForCompletion)
{
    form = makeForm(fileName, {}, 250); // room for a few lines only
    int saves = 0;
    int completions = 0;
    QObject::connect(form.get(), &TSourceEditorForm::SaveRequested, [&saves] { ++saves; });
    QObject::connect(form.get(), &TSourceEditorForm::CompletionRequested, [&completions] { ++completions; });
    const QString before = form->Text();

    key(Qt::Key_S, Qt::ControlModifier);
    key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(saves, 1);
    key(Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(form->Text(), before); // no blank typed

    editor()->setCursorPosition(9, 6); // procedure Start;
    key(Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(caretLine(), 20);
    EXPECT_EQ(editor()->topLine(), 20);
    key(Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(caretLine(), 10);
}

TEST_F(SourceEditorTest, StatusPanelsFollowTheEditor)
{
    form->RefreshStatus();
    EXPECT_EQ(panels.text(4), QStringLiteral("Insert"));
    EXPECT_EQ(panels.text(3), QString());
    editor()->setCursorPosition(0, 0);
    key(Qt::Key_Insert);
    EXPECT_EQ(panels.text(4), QStringLiteral("Overwrite"));
    key(Qt::Key_Insert);
    editor()->insertAt(QStringLiteral("x"), 0, 0);
    EXPECT_EQ(panels.text(3), QStringLiteral("Modified"));
    EXPECT_EQ(panels.text(1), TextSizeText(form->Text().size()));
    form->SetReadOnly(true);
    EXPECT_EQ(panels.text(4), QStringLiteral("Read Only"));

    // A form that is not the active view leaves the panels alone.
    test::waitMs(10);
    const QString caret = panels.text(2);
    form->SetStatusPanels(nullptr);
    editor()->setCursorPosition(3, 0);
    test::waitMs(10);
    EXPECT_EQ(panels.text(2), caret);
}

// A panel's new text (the caret's position at every key) repaints that
// panel alone: neither the bar under it nor the other panels. It looks as a
// plain label on the bar does.
TEST(StatusPanels, ANewTextRepaintsItsPanelAloneAndLooksAsALabelOnTheBar)
{
    QWidget window;
    window.setStyleSheet(QStringLiteral(
        "QStatusBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #EEF2EF, stop:1 #806050);"
        " border-top: 1px solid #B6BEB8; }"));
    auto *bar = new QStatusBar(&window);
    bar->setGeometry(0, 0, 700, 30);
    TStatusPanels panels;
    panels.attach(bar);
    for (int i = 0; i < TStatusPanels::PanelCount; ++i)
        panels.setText(i, QStringLiteral("panel %1").arg(i));
    window.resize(700, 30);
    window.show();
    ASSERT_TRUE(test::waitExposed(&window));
    test::waitMs(20);
    QMap<QObject *, int> paints;
    struct TPaints : QObject {
        QMap<QObject *, int> *paints;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                ++(*paints)[watched];
            return false;
        }
    } filter;
    filter.paints = &paints;
    bar->installEventFilter(&filter);
    const QList<QLabel *> labels = bar->findChildren<QLabel *>();
    for (QLabel *label : labels)
        label->installEventFilter(&filter);
    auto *caret = bar->findChild<QLabel *>(QStringLiteral("StatusPanel2"));
    ASSERT_NE(caret, nullptr);

    for (const char *text : {"12: 34", "12: 35", "1: 1"}) {
        paints.clear();
        panels.setText(2, QLatin1String(text));
        EXPECT_TRUE(test::waitUntil([&] { return paints.value(caret) > 0; })) << text;
        test::waitMs(20);
        EXPECT_EQ(paints.value(caret), 1) << text;
        EXPECT_EQ(paints.size(), 1) << text << ": the bar painted " << paints.value(bar) << " times";
    }

    // The same text in a plain label put in its place.
    const QRect place = caret->geometry();
    const QImage panel = bar->grab(place).toImage();
    QLabel plain(caret->text(), bar);
    plain.setFrameShape(QFrame::NoFrame);
    plain.setAlignment(caret->alignment());
    plain.setGeometry(place);
    QSizePolicy keepsItsPlace = caret->sizePolicy();
    keepsItsPlace.setRetainSizeWhenHidden(true);
    caret->setSizePolicy(keepsItsPlace);
    caret->hide();
    plain.show();
    test::waitMs(20);
    EXPECT_EQ(bar->grab(place).toImage(), panel);
}

// The size panel follows every kind of change at once, not one change late.
TEST_F(SourceEditorTest, SizePanelFollowsEveryEdit)
{
    QString lines;
    for (int i = 0; i < 40; ++i)
        lines += QStringLiteral("Value := 1234567890;\r\n");
    form->SetText(lines);
    const auto count = [this] {
        return editor()->SendScintilla(QsciScintilla::SCI_COUNTCHARACTERS, 0L,
                                       editor()->SendScintilla(QsciScintilla::SCI_GETLENGTH));
    };
    const auto selectLines = [this](int from, int to) { editor()->setSelection(from, 0, to, 0); };
    const struct {
        const char *step;
        std::function<void()> edit;
    } steps[] = {
        {"a new text", [] {}},
        {"ten lines deleted", [&] { selectLines(0, 10); key(Qt::Key_Delete); }},
        {"undone", [&] { key(Qt::Key_Z, Qt::ControlModifier); }},
        {"redone", [&] { key(Qt::Key_Y, Qt::ControlModifier); }},
        {"undone again", [&] { key(Qt::Key_Z, Qt::ControlModifier); }},
        {"five lines cut", [&] { selectLines(0, 5); key(Qt::Key_X, Qt::ControlModifier); }},
        {"pasted back", [&] { key(Qt::Key_V, Qt::ControlModifier); }},
        {"pasted again", [&] { key(Qt::Key_V, Qt::ControlModifier); }},
        {"all deleted", [&] { key(Qt::Key_A, Qt::ControlModifier); key(Qt::Key_Delete); }},
        {"all back", [&] { key(Qt::Key_Z, Qt::ControlModifier); }},
        {"all erased backwards", [&] { key(Qt::Key_A, Qt::ControlModifier); key(Qt::Key_Backspace); }},
        {"back again", [&] { key(Qt::Key_Z, Qt::ControlModifier); }},
        {"a selection typed over", [&] { selectLines(2, 12); QTest::keyClicks(editor(), QStringLiteral("x")); }},
        {"the typing undone", [&] { key(Qt::Key_Z, Qt::ControlModifier); }},
        {"numbers replaced at once", [&] {
             QList<TSourceEditorForm::TTextEdit> edits;
             const QString text = form->Text();
             for (int at = text.indexOf(QStringLiteral("1234567890")); at >= 0;
                  at = text.indexOf(QStringLiteral("1234567890"), at + 1))
                 edits.append({at, at + 10, QStringLiteral("\u00e9")});
             form->ReplaceRanges(edits);
         }},
        {"a template's text", [&] { form->SetText(lines + lines + lines); }},
    };
    QString last;
    for (const auto &st : steps) {
        st.edit();
        EXPECT_EQ(panels.text(1), TextSizeText(count())) << st.step;
        EXPECT_NE(panels.text(1), last) << st.step; // each step changes the size shown
        last = panels.text(1);
    }
    EXPECT_EQ(TextSizeText(0), QString());
}

// Enter keeps the line's indentation, one step more after a word that opens
// a block, with the editor's indentation width (2).
TEST_F(SourceEditorTest, EnterIndentsTheNewLine)
{
    const struct {
        const char *line;
        int column; // -1: the end
        const char *after;
    } cases[] = {
        {"  while I < 10 do", -1, "  while I < 10 do\r\n    "},
        {"  begin", -1, "  begin\r\n    "},
        {"    Total := Total + I;", -1, "    Total := Total + I;\r\n    "},
        {"begin", -1, "begin\r\n  "},
        {"  if Ready then", -1, "  if Ready then\r\n    "},
        {"  else", -1, "  else\r\n    "},
        {"  repeat", -1, "  repeat\r\n    "},
        {"  case Mode of", -1, "  case Mode of\r\n    "},
        {"  TPoint = record", -1, "  TPoint = record\r\n    "},
        {"var", -1, "var\r\n  "},
        {"type", -1, "type\r\n  "},
        {"const", -1, "const\r\n  "},
        {"  BEGIN  ", -1, "  BEGIN  \r\n    "},
        {"  Dobegin", -1, "  Dobegin\r\n  "},
        {"  x := 1; // begin later", -1, "  x := 1; // begin later\r\n  "},
        {"  end;", -1, "  end;\r\n  "},
        {"    Run;", 0, "\r\n    Run;"},            // at the line's start
        {"    Run;", 2, "  \r\n    Run;"},          // inside its indentation
        {"  if A then B", 12, "  if A then \r\n    B"}, // the part before the caret counts
    };
    for (const auto &c : cases) {
        form->SetText(QString::fromLatin1(c.line));
        const int column = c.column < 0 ? int(strlen(c.line)) : c.column;
        editor()->setCursorPosition(0, column);
        key(Qt::Key_Return);
        EXPECT_EQ(form->Text(), QString::fromLatin1(c.after)) << c.line;
        int line = 0;
        int index = 0;
        editor()->getCursorPosition(&line, &index);
        EXPECT_EQ(line, 1) << c.line;
    }
    // One undo takes the line break back.
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(form->Text(), QStringLiteral("  if A then B"));
}

TEST_F(SourceEditorTest, ModifiedLinesTurnSavedAfterASave)
{
    form->ShowModifiedLines(true);
    editor()->insertAt(QStringLiteral("x"), 4, 0);
    EXPECT_EQ(form->LineModification(5), 1);
    EXPECT_EQ(form->LineModification(6), 0);
    form->MarkLinesSaved();
    EXPECT_EQ(form->LineModification(5), 2);
    editor()->insertAt(QStringLiteral("y"), 4, 0);
    EXPECT_EQ(form->LineModification(5), 1);
}

TEST_F(SourceEditorTest, EditorStateGoesToThePerUserDataAndBack)
{
    core::TIDEProjectGroup group;
    test::TShellGlobals withGroup;
    withGroup.with(&group).set();
    core::TIDEProject *project = group.AddNewProject();
    core::setCurrentProject(project);

    form->AddBookmark(10, QStringLiteral("start here"), QString());
    TBreakPoint *bp = store.AddBreakpoint(23, true, fileName);
    bp->State = TBreakPoint::bsDisabled;
    bp->Condition = QStringLiteral("FSpeed > 3");
    bp->HitCount = 4;
    bp->Actions = TBreakPoint::baBreak | TBreakPoint::baLogMessage;
    bp->LogMessage = QStringLiteral("hit");
    editor()->setCursorPosition(26, 4);
    form->SaveUnitInfos(fileName);

    const core::TPascalUnitInfos *infos = group.FindUnitInfos(fileName);
    ASSERT_NE(infos, nullptr);
    EXPECT_EQ(infos->CaretY, 27);
    EXPECT_EQ(infos->CaretX, 5);
    ASSERT_EQ(infos->LineInfos.size(), 2);
    EXPECT_EQ(infos->LineInfos.at(0).Kind, core::TLineInfo::lkBookmark);
    EXPECT_EQ(infos->LineInfos.at(0).ProjectGUID, project->GUID());
    EXPECT_EQ(infos->LineInfos.at(1).Kind, core::TLineInfo::lkBreakpoint);
    EXPECT_EQ(infos->LineInfos.at(1).Status, 2);

    form.reset();
    EXPECT_EQ(store.Count(), 0);
    form = makeForm(fileName);
    form->RestoreUnitInfos(fileName);
    ASSERT_EQ(form->Bookmarks().size(), 1);
    EXPECT_EQ(form->Bookmarks().first().Line, 10);
    EXPECT_EQ(form->Bookmarks().first().Comment, QStringLiteral("start here"));
    const TBreakPoint *back = store.FindBreakpoint(23, fileName);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->State, TBreakPoint::bsDisabled);
    EXPECT_EQ(back->Condition, QStringLiteral("FSpeed > 3"));
    EXPECT_EQ(back->HitCount, 4);
    EXPECT_EQ(back->Actions, TBreakPoint::baBreak | TBreakPoint::baLogMessage);
    EXPECT_EQ(back->LogMessage, QStringLiteral("hit"));
    EXPECT_EQ(imageOn(23), diBreakpointDisabled);
    EXPECT_EQ(caretLine(), 27);

    form.reset();
}

TEST_F(SourceEditorTest, EditorSettingsShapeTheGutterAndText)
{
    core::TEditorSettings settings;
    settings.ShowLineNumbers = true;
    settings.Width = 40;
    settings.ActiveLineColor = 0x00FFFF; // yellow, stored blue-green-red
    settings.RightMarginPosition = 72;
    settings.Attributes[core::hkKey].Foreground = 0x800000; // navy
    settings.Attributes[core::hkKey].Bold = true;
    form = makeForm(fileName, settings);
    EXPECT_GE(editor()->gutterWidth(), 75);
    EXPECT_GT(editor()->marginWidth(TSourceEditor::mgLineNumbers), 0);
    EXPECT_TRUE(editor()->SendScintilla(QsciScintilla::SCI_GETCARETLINEVISIBLE));
    EXPECT_EQ(editor()->edgeColumn(), 72);
    EXPECT_EQ(editor()->edgeMode(), QsciScintilla::EdgeLine);
    QsciLexer *lexer = editor()->lexer();
    ASSERT_NE(lexer, nullptr);
    EXPECT_EQ(lexer->color(core::plsKeyword), QColor(0x00, 0x00, 0x80));
    EXPECT_TRUE(lexer->font(core::plsKeyword).bold());
    EXPECT_FALSE(lexer->caseSensitive());

    settings.ShowGutter = false;
    settings.ShowRightMargin = false;
    settings.ActiveLineColor = core::clNone;
    form->ApplyEditorAppearance(core::EditorAppearance(settings));
    EXPECT_EQ(editor()->gutterWidth(), 0);
    EXPECT_EQ(editor()->edgeMode(), QsciScintilla::EdgeNone);
    EXPECT_FALSE(editor()->SendScintilla(QsciScintilla::SCI_GETCARETLINEVISIBLE));
}

TEST_F(SourceEditorTest, RightClickOnABreakpointOffersItsMenu)
{
    QMenu editorMenu;
    QMenu breakpointMenu;
    QAction *activation = breakpointMenu.addAction(QStringLiteral("?"));
    QAction *properties = breakpointMenu.addAction(QStringLiteral("Breakpoint properties..."));
    QMenu *shown = nullptr;
    for (QMenu *menu : {&editorMenu, &breakpointMenu})
        QObject::connect(menu, &QMenu::aboutToShow, [menu, &shown] {
            shown = menu;
            QTimer::singleShot(0, menu, &QMenu::close);
        });
    setEditorMenus({&editorMenu, &breakpointMenu, activation, properties});
    TBreakPoint *bp = store.AddBreakpoint(23, true, fileName);
    store.SetState(bp, TBreakPoint::bsDisabled);

    const auto rightClick = [this](const QPoint &at) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, editor()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(editor()->viewport(), &event);
    };
    rightClick(pointOfLine(23, 20));
    EXPECT_EQ(shown, &breakpointMenu);
    EXPECT_EQ(activation->text(), QStringLiteral("Enable breakpoint"));
    EXPECT_EQ(properties->data().value<void *>(), bp);

    shown = nullptr;
    rightClick(pointOfLine(24, 20)); // gutter, no breakpoint
    EXPECT_EQ(shown, &editorMenu);
    shown = nullptr;
    rightClick(pointOfLine(23, 300)); // text of the breakpoint's line
    EXPECT_EQ(shown, &editorMenu);
    setEditorMenus({});
}

namespace {
// A debug session that keeps each request until the test answers it, first
// in first out, as gdb does.
struct FakeSession : toolchain::IDebugSession {
    bool running = true;
    QStringList commands;
    QList<toolchain::TDebugAnswerHandler> pending;
    bool InSession() const override { return running; }
    bool stopped = true;
    bool ProgramStopped() const override { return running && stopped; }
    QList<toolchain::TRegisterRow> RegisterRows() const override
    {
        return {{QStringLiteral("PC"), QStringLiteral("0x00000120")}};
    }
    QList<toolchain::TVariableRow> GlobalVariables() const override
    {
        return {{QStringLiteral("FSPEED"), QStringLiteral("0x10000004")},
                {QStringLiteral("RESULT"), QStringLiteral("0x10000008")}};
    }
    void SendCommand(const QString &command, const QString &argument) override
    {
        commands.append(command + QLatin1Char(' ') + argument);
    }
    void Request(const QString &command, const QString &argument, toolchain::TDebugAnswerHandler onAnswer) override
    {
        commands.append(command + QLatin1Char(' ') + argument);
        pending.append(std::move(onAnswer));
    }
    // gdb answers the oldest request with the value at one address.
    void answer(const QString &address, const QString &value)
    {
        toolchain::TDebugAnswer reply;
        reply.Memory.append({address, value});
        pending.takeFirst()(reply);
    }
    // ... with the local-variable query's answer (none: gdb knows no such name).
    void answerLocal(const QString &name = QString(), const QString &hex = QString(), const QString &dec = QString())
    {
        toolchain::TDebugAnswer reply;
        if (!name.isEmpty())
            reply.Locals.append({name, QStringLiteral("0x10007F90"), hex, dec});
        pending.takeFirst()(reply);
    }
};
} // namespace

TEST_F(SourceEditorTest, HoveringAVariableDuringASessionAsksGdbOnce)
{
    FakeSession session;
    test::TShellGlobals withSession;
    withSession.with(&session).set();
    // "FSpeed" on line 23, a few characters in.
    const auto move = [this] { moveTo(23, 4); };
    move();
    move();
    EXPECT_EQ(session.commands, QStringList{QStringLiteral("x 0x10000004")});
    EXPECT_EQ(form->LastHoverWord, QStringLiteral("FSPEED"));

    session.running = false;
    session.commands.clear();
    form->LastHoverWord.clear();
    move();
    EXPECT_TRUE(session.commands.isEmpty());
}

TEST_F(SourceEditorTest, TheValueHintShowsWhenGdbAnswers)
{
    FakeSession session;
    test::TShellGlobals withSession;
    withSession.with(&session).set();
    moveTo(23, 4);
    ASSERT_EQ(session.pending.size(), 1);
    EXPECT_TRUE(form->HintText().isEmpty());
    // gdb writes addresses in its own case.
    session.answer(QStringLiteral("0X10000004"), QStringLiteral("7"));
    EXPECT_EQ(form->HintText(), QStringLiteral("FSPEED = 7"));
    EXPECT_EQ(QToolTip::text(), QStringLiteral("FSPEED = 7"));

    // Leaving the word hides the hint; coming back shows the answer kept,
    // without asking again.
    moveTo(22, 1);
    EXPECT_TRUE(form->HintText().isEmpty());
    moveTo(23, 5);
    EXPECT_EQ(form->HintText(), QStringLiteral("FSPEED = 7"));
    EXPECT_EQ(session.commands.size(), 1);

    // An answer that comes after the mouse went to another word is not shown.
    moveTo(22, 1);
    moveTo(32, 3); // Result
    moveTo(23, 4);
    ASSERT_EQ(session.pending.size(), 2);
    EXPECT_EQ(session.commands.mid(1), (QStringList{"x 0x10000008", "x 0x10000004"}));
    session.answer(QStringLiteral("0x10000008"), QStringLiteral("3"));
    EXPECT_TRUE(form->HintText().isEmpty());
    session.answer(QStringLiteral("0x10000004"), QStringLiteral("9"));
    EXPECT_EQ(form->HintText(), QStringLiteral("FSPEED = 9"));
}

// The hint of a name appears every time the mouse rests on it, with gdb's
// value of the current stop: a new stop asks again; any other name than a
// register or a global is asked where the program stopped (a local), and
// one gdb does not know there shows nothing; a hint hidden meanwhile shows
// again when the mouse rests on the word.
TEST_F(SourceEditorTest, HintsShowTheCurrentStopsValueOfEveryKnownName)
{
    FakeSession session;
    test::TShellGlobals withSession;
    withSession.with(&session).set();
    moveTo(23, 4);
    session.answer(QStringLiteral("0x10000004"), QStringLiteral("0x00000007"));
    EXPECT_EQ(form->HintText(), QStringLiteral("FSPEED = 0x00000007"));

    // The next stop: the hint goes, and the same word asks gdb again.
    form->SetExecutionLine(26);
    EXPECT_TRUE(form->HintText().isEmpty());
    session.commands.clear();
    moveTo(23, 5);
    EXPECT_EQ(session.commands, QStringList{QStringLiteral("x 0x10000004")});
    ASSERT_EQ(session.pending.size(), 1);
    session.answer(QStringLiteral("0x10000004"), QStringLiteral("0x00000008"));
    EXPECT_EQ(form->HintText(), QStringLiteral("FSPEED = 0x00000008"));

    // A local of the routine the program stopped in ("Start" on line 20):
    // its 32 bits as "x" shows a word.
    session.commands.clear();
    moveTo(20, 17);
    ASSERT_EQ(session.commands.size(), 1);
    ASSERT_EQ(session.pending.size(), 1);
    EXPECT_EQ(session.commands.first(), QStringLiteral("printf ") + toolchain::LocalVariableQuery(QStringLiteral("START")));
    session.answerLocal(QStringLiteral("START"), QStringLiteral("FFFFFFFF"), QStringLiteral("-1"));
    EXPECT_EQ(form->HintText(), QStringLiteral("START = 0xffffffff"));
    EXPECT_EQ(QToolTip::text(), QStringLiteral("START = 0xffffffff"));

    // Hidden meanwhile (a key, a window that slid in): the mouse resting
    // on the word shows it again, without asking gdb.
    QToolTip::hideText();
    ASSERT_TRUE(test::waitUntil([] { return !QToolTip::isVisible(); }));
    const long pos = editor()->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, 19L) + 17;
    const QPoint at(int(editor()->SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION, 0UL, pos)), pointOfLine(20, 0).y());
    QHelpEvent rest(QEvent::ToolTip, at, editor()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(editor()->viewport(), &rest);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), QStringLiteral("START = 0xffffffff"));
    EXPECT_EQ(session.commands.size(), 1);

    // A name gdb does not know where the program stopped: no hint.
    moveTo(30, 24); // Integer
    ASSERT_EQ(session.pending.size(), 1);
    session.answerLocal();
    EXPECT_TRUE(form->HintText().isEmpty());

    // While the program runs nothing is asked (it would wait for the stop).
    session.commands.clear();
    form->SetExecutionLine(0);
    session.stopped = false;
    moveTo(23, 4);
    EXPECT_TRUE(session.commands.isEmpty());
}

TEST_F(SourceEditorTest, AnAnswerForAClosedEditorIsDropped)
{
    FakeSession session;
    test::TShellGlobals withSession;
    withSession.with(&session).set();
    moveTo(23, 4);
    ASSERT_EQ(session.pending.size(), 1);
    form.reset();
    session.answer(QStringLiteral("0x10000004"), QStringLiteral("7"));
    // A new editor asks again and gets its own answer.
    form = makeForm(fileName);
    moveTo(23, 4);
    ASSERT_EQ(session.pending.size(), 1);
    session.answer(QStringLiteral("0x10000004"), QStringLiteral("8"));
    EXPECT_EQ(form->HintText(), QStringLiteral("FSPEED = 8"));
}
