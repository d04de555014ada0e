#include "core/settings/EditorSettings.h"
#include "core/base/Prompter.h"
#include "shell/documents/DocumentManagerUnit.h"
#include "shell/documents/SourceEditorUnit.h"
#include "tests/platform/ui/WidgetTestHelpers.h"
#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
#include <QStackedWidget>
#include <gtest/gtest.h>

#include <iostream>

using namespace velmora;
using namespace velmora::shell;

// Opening a 50,000-line unit and scrolling to its end, as the user would:
// the file is read and parsed, the editor is set up with its fold regions
// and settings, and the last page is painted. The time is reported; the
// test fails only when it is far beyond what an editor should take.
TEST(DocumentOpenTimingTest, FiftyThousandLinesOpenAndScrollToTheEnd)
{
    test::TempInstallTree tree;
    core::SaveEditorSettings(core::TEditorSettings{});
    QStringList lines{"unit Big;", "", "interface", "", "implementation", ""};
    for (int routine = 0; lines.size() < 49990; ++routine) {
        lines.append(QStringLiteral("procedure P%1(A: Integer);").arg(routine));
        lines.append(QStringLiteral("var"));
        lines.append(QStringLiteral("  X: LongWord; { counter }"));
        lines.append(QStringLiteral("begin"));
        lines.append(QStringLiteral("  X := A * %1; // scale").arg(routine));
        lines.append(QStringLiteral("  if X > $FF then"));
        lines.append(QStringLiteral("  begin"));
        lines.append(QStringLiteral("    X := X - 'a';"));
        lines.append(QStringLiteral("  end;"));
        lines.append(QStringLiteral("end;"));
    }
    lines.append(QStringLiteral("end."));
    while (lines.size() < 50000)
        lines.append(QString());
    const QString file = tree.file(QStringLiteral("Big.tps"));
    test::writeFile(file, lines.join(QStringLiteral("\r\n")).toUtf8());

    TDocumentManager manager;
    QWidget *host = manager.WorkArea()->window();
    host->resize(1000, 700);
    host->show();
    ASSERT_TRUE(test::waitExposed(host));

    QElapsedTimer timer;
    timer.start();
    TDocument *document = manager.OpenSource(file);
    ASSERT_NE(document, nullptr);
    const qint64 opened = timer.elapsed();
    TSourceEditor *editor = document->GetEditor();
    editor->SendScintilla(QsciScintilla::SCI_DOCUMENTEND);
    editor->viewport()->repaint();
    const qint64 total = timer.elapsed();

    EXPECT_EQ(editor->lines(), 50000);
    EXPECT_GT(editor->topLine(), 49900);

    // Typing at the end: each key runs the change handler and, once the
    // events have run, the fold regions are brought up to date.
    editor->setCursorPosition(49000, 0);
    timer.restart();
    for (int i = 0; i < 20; ++i) {
        editor->insertAt(QStringLiteral("x"), 49000, 0);
        QCoreApplication::processEvents();
    }
    const qint64 perKey = timer.elapsed() / 20;

    std::cout << "open " << opened << " ms, open and scroll to the end " << total << " ms, " << perKey
              << " ms per key typed\n";
    RecordProperty("OpenAndScrollMs", int(total));
    EXPECT_LT(total, 3000);
    EXPECT_LT(perKey, 500);

    core::RecordingPrompter prompter;
    prompter.queue(core::PromptAnswer::No);
    EXPECT_TRUE(manager.CloseAll());
}
