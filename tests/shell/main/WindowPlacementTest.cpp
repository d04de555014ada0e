// Every dialog and tool window of the program fits into the available area
// of its screen, whatever size it asks for and wherever it would open.

#include "codetools/terminals/ui/UARTTerminalUnit.h"
#include "core/base/Prompter.h"
#include "platform/ui/AutoHide.h"
#include "platform/ui/DockClient.h"
#include "shell/main/ApplicationContext.h"
#include "shell/documents/DocumentManagerUnit.h"
#include "shell/viewers/EditorPrinter.h"
#include "shell/main/MainUnit.h"
#include "shell/viewers/PrintPreviewUnit.h"
#include "tests/platform/ui/WidgetTestHelpers.h"
#include "tests/support/Shots.h"
#include "tests/support/TestSupport.h"

#include <Qsci/qsciscintilla.h>

#include <QDialog>
#include <QFileInfo>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace velmora;

namespace {

QRect available(const QWidget &w)
{
    return (w.screen() ? w.screen() : QGuiApplication::primaryScreen())->availableGeometry();
}

// The window, frame included, inside the available area; after the window
// system has had its say.
void expectInside(QWidget &w, const char *what)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w)) << what;
    (void)QTest::qWaitFor([&] { return available(w).contains(w.frameGeometry()); }, 1500);
    EXPECT_TRUE(available(w).contains(w.frameGeometry()))
        << what << ": " << w.frameGeometry().x() << "," << w.frameGeometry().y() << " " << w.frameGeometry().width()
        << "x" << w.frameGeometry().height() << " on " << available(w).width() << "x" << available(w).height();
}

} // namespace

TEST(WindowPlacement, ThePrintPreviewAndItsStatusBarFitTheScreen)
{
    QsciScintilla editor;
    editor.setText(QStringLiteral("unit Blink;\r\nend.\r\n"));
    shell::TEditorPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    shell::TPrintPreviewForm preview(&printer, &editor);
    preview.show();
    expectInside(preview, "print preview");
    auto *status = preview.findChild<QStatusBar *>(QStringLiteral("StatusBar"));
    ASSERT_TRUE(status);
    const QRect bar(status->mapToGlobal(QPoint(0, 0)), status->size());
    EXPECT_TRUE(available(preview).contains(bar)) << bar.y() << "+" << bar.height();
    test::saveShot(preview, "print-preview-placed.png");
}

TEST(WindowPlacement, DialogsAndToolWindowsOfAnySizeFitTheScreen)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        QRect asked;
        const char *what;
    } cases[] = {
        {QRect(area.left() + 40, area.top() + 40, area.width() + 300, area.height() + 200), "larger than the screen"},
        {QRect(area.right() - 50, area.bottom() - 50, 300, 200), "off the bottom right"},
        {QRect(area.left() - 500, area.top() - 400, 300, 200), "off the top left"},
    };
    for (const auto &c : cases) {
        QDialog dialog;
        dialog.setGeometry(c.asked);
        dialog.show();
        expectInside(dialog, c.what);
        if (c.asked.width() < area.width()) {
            EXPECT_EQ(dialog.size(), c.asked.size()) << c.what; // moved, not shrunk
        }
    }
    // A tool window (not a dialog) too.
    codetools::ui::TUARTTerminalForm terminal;
    terminal.resize(area.width() + 100, area.height() + 100);
    terminal.show();
    expectInside(terminal, "serial terminal");
}

// Pinning the Messages window while the welcome page shows: the main window
// stays inside the screen, the pinned window keeps its height and the
// welcome page takes what is left; the saved layout holds that size.
TEST(WindowPlacement, APinnedMessagesWindowBesideTheWelcomePageFitsTheScreen)
{
    test::TempInstallTree tree;
    auto context = std::make_unique<shell::TApplicationContext>();
    core::RecordingPrompter prompter;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    for (int run = 0; run < 2; ++run) {
        shell::TMainForm form;
        form.show();
        ASSERT_TRUE(test::waitExposed(&form));
        shell::DocumentManager()->ShowWelcomePage();
        platform::ui::TDockClient *messages = form.dockClient(1);
        if (run == 0) {
            form.AutoHide()->setAutoHide(messages, false);
            test::runEventLoop(20);
            form.resizeDocks({messages}, {180}, Qt::Vertical);
        }
        test::runEventLoop(50);
        expectInside(form, run == 0 ? "main window after pinning" : "main window restored");
        EXPECT_NEAR(messages->height(), 180, 2) << "run " << run;
        const QRect status(form.statusBar()->mapToGlobal(QPoint(0, 0)), form.statusBar()->size());
        EXPECT_TRUE(area.contains(status)) << "run " << run << ": " << status.y() << "+" << status.height();
        test::saveShot(form, run == 0 ? "pinned-messages.png" : "pinned-messages-restored.png");
        EXPECT_TRUE(form.close());
    }
    EXPECT_TRUE(QFileInfo::exists(shell::TMainForm::DockInfosFileName()));
}
