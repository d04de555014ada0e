/*
 * Runs the printing code end to end and checks what comes out: the text of the PDF pages, the
 * values in PrintSettings.xml, and the state of the preview, options and main windows. Source text
 * made here goes into an editor, a TEditorPrinter lays it out under its Settings(), and the pages
 * are read back with the pdftotext program. The options window is tested as a round trip, from
 * settings to controls, to settings again, to XML and back. Dialogs that would wait for a user are
 * answered by a replaced modal runner, a replaced font chooser or a timer. Such replacements, like
 * the default locale, belong to the whole process, so each test that changes one puts it back.
 */
#include "core/settings/ApplicationSettings.h"
#include "core/viewers/PrintLayout.h"
#include "core/base/Prompter.h"
#include "core/xml/XMLParser.h"
#include "core/xml/XMLUtils.h"
#include "shell/main/ApplicationContext.h"
#include "shell/documents/DocumentManagerUnit.h"
#include "shell/viewers/EditorPrinter.h"
#include "shell/main/MainUnit.h"
#include "shell/editing/ModalRunner.h"
#include "shell/viewers/PrintPreviewUnit.h"
#include "shell/viewers/PrintSetupUnit.h"
#include "shell/viewers/ViewerCommands.h"
#include "shell/services/WindowCommands.h"
#include "tests/platform/ui/WidgetTestHelpers.h"
#include "tests/support/Shots.h"
#include "tests/support/TestSupport.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QMessageBox>
#include <QTimer>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QFontDialog>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace velmora;
using namespace velmora::shell;

namespace {

// Six lines come before the first statement, so "led := i" stands on line i + 6 and unitText(n)
// has n + 7 lines. With 70 statements that is 77 lines, which the tests below expect to fill
// exactly two A4 pages; changing the frame or the count changes those page numbers.
QString unitText(int lines)
{
    QString text = QStringLiteral("unit Blink;\r\n\r\ninterface\r\n\r\nimplementation\r\n\r\n");
    for (int i = 1; i <= lines; ++i)
        text += QStringLiteral("  led := %1; // step\r\n").arg(i);
    return text + QStringLiteral("end.\r\n");
}

// The line keeps the default font. Callers that want a line on another side change Alignment on
// the copy they get, as the footers below do.
core::TPrintLine centreLine(const QString &content)
{
    core::TPrintLine line;
    line.Content = content;
    line.Alignment = core::plaCenter;
    line.LineNumber = 1;
    return line;
}

// The PDF's text, one entry per page.
QStringList pdfPages(const QString &pdf)
{
    // With "-" as the output name pdftotext writes to standard output, and -layout keeps words of
    // one printed line together, so that a header or a numbered source line can be found as one
    // string.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // A program that is missing, fails or needs more than 30 seconds gives an empty list. The
    // callers compare the number of pages before they index into it, so this shows as a failed
    // count.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    // pdftotext ends each page with a form feed, so two pages split into three pieces with an
    // empty one at the end. Only that last piece is dropped: an empty page in the middle still
    // counts.
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

} // namespace

// A two-page unit with the title, page number and page count in the centre
// of the header: every page shows its own numbers and no macro is left.
TEST(Printing, PdfPagesShowTheirOwnNumbers)
{
    QTemporaryDir dir;
    QsciScintilla editor;
    editor.setText(unitText(70));
    TEditorPrinter printer;
    // PDF output lets the test print on a machine without any printer.
    printer.setOutputFormat(QPrinter::PdfFormat);
    // The expected count of two pages rests on this size, so it is set here and not left to the
    // system's default paper.
    printer.setPageSize(QPageSize(QPageSize::A4));
    const QString pdf = dir.filePath(QStringLiteral("blink.pdf"));
    printer.setOutputFileName(pdf);
    printer.Title = QStringLiteral("/work/Blink.tps");
    printer.Settings().PageHeader.Lines = {centreLine(QStringLiteral("$TITLE$ - $PAGENUM$/$PAGECOUNT$"))};
    core::TPrintLine footer = centreLine(QStringLiteral("printed $DATE$ page $PAGENUM$"));
    footer.Alignment = core::plaRight;
    printer.Settings().PageFooter.Lines = {footer};
    // A fixed time makes the expansion of $DATE$ predictable; the day the test runs on plays no
    // part.
    printer.PrintTime = QDateTime(QDate(2026, 12, 18), QTime(15, 0));
    const int pages = printer.PrintDocument(&editor);
    ASSERT_EQ(pages, 2) << printer.LastError().toStdString();

    const QStringList text = pdfPages(pdf);
    ASSERT_EQ(text.size(), 2);
    // The expected date is formatted with the current default locale in its short form, the same
    // way the macro is expanded, so the test holds under any regional setting.
    const QString date = QLocale().toString(QDate(2026, 12, 18), QLocale::ShortFormat);
    for (int page = 1; page <= 2; ++page) {
        const QString &t = text.at(page - 1);
        EXPECT_TRUE(t.contains(QStringLiteral("/work/Blink.tps - %1/2").arg(page))) << t.toStdString();
        EXPECT_TRUE(t.contains(QStringLiteral("printed %1 page %2").arg(date).arg(page))) << t.toStdString();
        // The unit's own text holds no dollar sign, so one found on a page can only come from a
        // macro that was not replaced.
        EXPECT_FALSE(t.contains(QLatin1Char('$'))) << t.toStdString();
    }
    EXPECT_TRUE(text.at(0).contains(QStringLiteral("led := 1;")));
    EXPECT_TRUE(text.at(1).contains(QStringLiteral("end.")));

    // Line numbers and no wrapping show up in the text as well.
    printer.Settings().LinesNumber = true;
    const QString numbered = dir.filePath(QStringLiteral("numbered.pdf"));
    // The same printer object prints again: only the output name and one setting change between
    // the runs, so the second run also shows that the first left nothing behind that changes the
    // page count.
    printer.setOutputFileName(numbered);
    ASSERT_EQ(printer.PrintDocument(&editor), 2);
    // value(0) gives an empty string when no page could be read, so the check below fails with a
    // message where at(0) would stop the program.
    const QString first = pdfPages(numbered).value(0);
    // "led := 1;" is the seventh line of the unit, after the six lines of its frame. The word
    // boundary keeps a number such as 17 from matching.
    EXPECT_TRUE(first.contains(QRegularExpression(QStringLiteral("\\b7\\s+led := 1;")))) << first.left(600).toStdString();

    // Margins that leave no room: an error, not an endless loop.
    printer.Settings().Top = 150;
    // Top and bottom together take 300 mm, more than the 297 mm height of an A4 page, so not one
    // line fits. PrintDocument then returns -1 in place of a page count and LastError() holds the
    // reason.
    printer.Settings().Bottom = 150;
    printer.setOutputFileName(dir.filePath(QStringLiteral("none.pdf")));
    EXPECT_EQ(printer.PrintDocument(&editor), -1);
    EXPECT_FALSE(printer.LastError().isEmpty());
}

// mm to cm turns 15 into 1.5; two right header lines with their fonts are
// stored as two right-aligned items numbered 1 and 2; all of it reaches
// PrintSettings.xml and comes back.
TEST(Printing, SetupWritesUnitsAndHeaderItemsToPrintSettings)
{
    test::TempInstallTree tree;
    core::RecordingPrompter prompter;
    // Numbers are shown and stored with the locale's separator: a fixed one.
    const QLocale oldLocale;
    // QLocale::setDefault acts on QLocale objects made afterwards, so this must come before the
    // form is built and formats its numbers.
    QLocale::setDefault(QLocale::c());
    // A failed ASSERT returns from the test at once. The destructor still runs then, so the tests
    // that follow get the old locale back.
    struct Restore {
        QLocale locale;
        ~Restore() { QLocale::setDefault(locale); }
    } restore{oldLocale};
    TPrintSetupForm form;
    form.LoadFromPrint(core::TPrintSettings());
    EXPECT_EQ(form.UnitsBox->currentText(), QStringLiteral("mm"));
    EXPECT_EQ(form.MarginEdits[0]->text(), QStringLiteral("15"));
    EXPECT_EQ(form.UnitsBox->count(), 4);
    form.UnitsBox->setCurrentIndex(1);
    EXPECT_EQ(form.MarginEdits[0]->text(), QStringLiteral("1.5"));
    EXPECT_EQ(form.MarginEdits[2]->text(), QStringLiteral("2.5"));
    EXPECT_EQ(form.MarginEdits[9]->text(), QStringLiteral("0.05"));
    // The third unit is the inch: 15 mm / 25.4 = 0.590551181102362, shown with 15 significant
    // digits. Going back to centimetres has to give 1.5 again, without rounding dust in the last
    // digits.
    form.UnitsBox->setCurrentIndex(2);
    EXPECT_EQ(form.MarginEdits[0]->text(), QStringLiteral("0.590551181102362"));
    form.UnitsBox->setCurrentIndex(1);
    EXPECT_EQ(form.MarginEdits[0]->text(), QStringLiteral("1.5"));

    // Two lines in the right header box, the second bold and larger.
    form.show();
    QTextEdit *right = form.REHeaderRight->Edit();
    // The box must be on the visible page before it can take the focus, and the focus change must
    // be processed before CurrentBox() is asked. ToolClick works on that current box, which is why
    // the check below is an ASSERT.
    form.PageControl->setCurrentIndex(1);
    right->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(form.CurrentBox(), form.REHeaderRight);
    right->insertPlainText(QStringLiteral("Page "));
    form.ToolClick(TPrintSetupForm::PageNumberTool);
    // textCursor() returns a copy, but the insertion is made in the document itself, and the
    // edit's own caret stood at the same place and moves along. The next text therefore lands in
    // the second line.
    right->textCursor().insertBlock();
    right->insertPlainText(QStringLiteral("Velmora"));
    // Stands in for the font dialog; returning true is the user's Ok. The font it gives is not
    // bold, so the Bold tool is used after the Font tool and not before it.
    form.ChooseFont = [](QFont &font) {
        font = QFont(QStringLiteral("Courier New"), 14);
        return true;
    };
    form.ToolClick(TPrintSetupForm::FontTool);
    form.ToolClick(TPrintSetupForm::BoldTool);
    EXPECT_FALSE(right->textCursor().hasSelection());
    // characterCount() includes the final paragraph mark, so one less is the end of the text. Here
    // "Page $PAGENUM$" has 14 characters, the line break 1 and "Velmora" 7: the caret is back at
    // 22 of a count of 23.
    EXPECT_EQ(right->textCursor().position(), right->document()->characterCount() - 1);
    form.HUnderlineBox->setChecked(true);
    form.FBorderBox->setChecked(true);

    core::TPrintSettings print;
    ASSERT_TRUE(form.SaveToPrint(print));
    EXPECT_EQ(print.UnitSystem, core::usCM);
    // The margin comes back in the chosen unit, as 1.5 cm and not as 15 mm. The tolerance allows
    // for the conversions it went through.
    EXPECT_NEAR(print.Left, 1.5, 1e-12);
    ASSERT_EQ(print.PageHeader.Lines.size(), 2);
    const core::TPrintLine &first = print.PageHeader.Lines.at(0);
    const core::TPrintLine &second = print.PageHeader.Lines.at(1);
    EXPECT_EQ(first.Content, QStringLiteral("Page $PAGENUM$"));
    EXPECT_EQ(first.LineNumber, 1);
    EXPECT_EQ(first.Alignment, core::plaRight);
    // The first line still has the default Arial 10, not bold: the font and style tools changed
    // only the line that held the caret.
    EXPECT_EQ(first.Font.Name, QStringLiteral("Arial"));
    EXPECT_EQ(first.Font.Size, 10);
    EXPECT_FALSE(first.Font.Bold);
    EXPECT_EQ(second.Content, QStringLiteral("Velmora"));
    EXPECT_EQ(second.LineNumber, 2);
    EXPECT_EQ(second.Alignment, core::plaRight);
    EXPECT_EQ(second.Font.Name, QStringLiteral("Courier New"));
    EXPECT_EQ(second.Font.Size, 14);
    EXPECT_TRUE(second.Font.Bold);
    EXPECT_TRUE(print.PageHeader.Line);
    EXPECT_TRUE(print.PageFooter.ShowBorder);
    // Empty boxes give no lines at all, not lines with empty content.
    EXPECT_TRUE(print.PageFooter.Lines.isEmpty());

    core::TSettings settings;
    settings.SavePrintSettings(print);
    core::TXMLParser xml;
    xml.LoadFromFile(tree.file(QLatin1String(core::kPrintSettingsFile)));
    core::TXMLItem *root = xml.GetRoot();
    core::TXMLItem *options = core::FindXMLItem(root, QStringLiteral("OPTIONS"));
    ASSERT_NE(options, nullptr);
    // The unit is stored as a number, 1 for centimetres, and the margins are stored in that unit.
    // The two values belong together: 1.5 read with another unit would be a different margin.
    EXPECT_EQ(core::FindXMLItem(options, QStringLiteral("UnitSystem"))->paramValue(QStringLiteral("Value")), "1");
    EXPECT_EQ(core::FindXMLItem(options, QStringLiteral("Left"))->paramValue(QStringLiteral("Value")), "1.5");
    // Header lines are grouped by side, then named Line1, Line2 and so on within the group,
    // counted from 1 like LineNumber. Flags such as FontBold are written as "1".
    core::TXMLItem *lines = core::FindXMLItem(core::FindXMLItem(root, QStringLiteral("HEADER")), QStringLiteral("RIGHT_LINES"));
    ASSERT_NE(lines, nullptr);
    core::TXMLItem *line2 = core::FindXMLItem(lines, QStringLiteral("Line2"));
    ASSERT_NE(line2, nullptr);
    EXPECT_EQ(line2->paramValue(QStringLiteral("FontName")), QStringLiteral("Courier New"));
    EXPECT_EQ(line2->paramValue(QStringLiteral("FontSize")), QStringLiteral("14"));
    EXPECT_EQ(line2->paramValue(QStringLiteral("FontBold")), QStringLiteral("1"));
    EXPECT_EQ(core::FindXMLItem(lines, QStringLiteral("Line1"))->paramValue(QStringLiteral("Content")),
              QStringLiteral("Page $PAGENUM$"));

    // Read back into a fresh window: the same lines with their fonts.
    core::TPrintSettings loaded;
    settings.LoadPrintSettings(loaded);
    TPrintSetupForm again;
    again.LoadFromPrint(loaded);
    EXPECT_EQ(again.UnitsBox->currentIndex(), 1);
    EXPECT_EQ(again.REHeaderRight->Edit()->toPlainText(), QStringLiteral("Page $PAGENUM$\nVelmora"));
    // LineFont counts lines from 0, while LineNumber and the XML names count from 1, so index 1
    // here is Line2.
    EXPECT_TRUE(TPrintSetupForm::LineFont(again.REHeaderRight->Edit(), 1).bold());
    EXPECT_EQ(TPrintSetupForm::LineFont(again.REHeaderRight->Edit(), 1).pointSize(), 14);
    EXPECT_FALSE(TPrintSetupForm::LineFont(again.REHeaderRight->Edit(), 0).bold());
    core::TPrintSettings round;
    ASSERT_TRUE(again.SaveToPrint(round));
    // Compares whole lists, so a field of a line that is lost on the way through the file or the
    // window is caught here even if no check above names it.
    EXPECT_EQ(round.PageHeader.Lines, print.PageHeader.Lines);
    EXPECT_TRUE(prompter.texts().isEmpty());
}

// The font dialog opens with the line's own style: a bold line stays bold
// when only its size is changed there.
TEST(Printing, TheFontDialogOpensWithTheLinesStyle)
{
    TPrintSetupForm form;
    form.LoadFromPrint(core::TPrintSettings());
    form.show();
    QTextEdit *left = form.REHeaderLeft->Edit();
    form.PageControl->setCurrentIndex(1);
    left->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(form.CurrentBox(), form.REHeaderLeft);
    left->insertPlainText(QStringLiteral("Velmora"));
    form.ToolClick(TPrintSetupForm::BoldTool);
    ASSERT_TRUE(TPrintSetupForm::LineFont(left, 0).bold());
    bool opened = false;
    bool boldShown = false;
    // The Font tool below does not return until its dialog closes, so the answer must be queued
    // first. The zero timer fires inside the dialog's own event loop, where the dialog is the
    // active modal widget.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QFontDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        opened = true;
        boldShown = dialog->currentFont().bold();
        // The size typed into its box, then Ok.
        for (QLineEdit *edit : dialog->findChildren<QLineEdit *>())
            if (edit->text() == QLatin1String("10")) {
                // The old size is selected first so that the typed digits replace it; otherwise 14
                // would be added to the 10 already there. The edit is found by that default size
                // of 10.
                edit->selectAll();
                QTest::keyClicks(edit, QStringLiteral("14"));
            }
        dialog->accept();
    });
    form.ToolClick(TPrintSetupForm::FontTool);
    // If the timer found another widget or none, nothing was recorded, and the checks on the style
    // would mean nothing.
    ASSERT_TRUE(opened);
    EXPECT_TRUE(boldShown);
    core::TPrintSettings print;
    ASSERT_TRUE(form.SaveToPrint(print));
    ASSERT_EQ(print.PageHeader.Lines.size(), 1);
    EXPECT_EQ(print.PageHeader.Lines.at(0).Font.Size, 14);
    EXPECT_TRUE(print.PageHeader.Lines.at(0).Font.Bold);
}

// A margin that is no number: "Invalid number !", the dialog stays open
// with the focus on that edit, and no margin changes (before, the ones read
// before the bad text were taken, the rest kept: a mix).
TEST(Printing, InvalidMarginKeepsTheDialogOpenAndChangesNothing)
{
    core::RecordingPrompter prompter;
    const QLocale oldLocale;
    QLocale::setDefault(QLocale::c());
    struct Restore {
        QLocale locale;
        ~Restore() { QLocale::setDefault(locale); }
    } restore{oldLocale};
    TPrintSetupForm form;
    core::TPrintSettings print;
    form.LoadFromPrint(print);
    form.show();
    // QApplication::focusWidget() only names a widget in the active window, so the focus check
    // further down needs this window to be active.
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(test::waitUntil([&] { return form.isActiveWindow(); }));
    // One good margin followed by two bad ones. The good one must not be taken on its own, and
    // only the first bad one, number 3, is reported and gets the focus, so there is a single
    // message.
    form.MarginEdits[0]->setText(QStringLiteral("30"));
    form.MarginEdits[3]->setText(QStringLiteral("2x"));
    form.MarginEdits[6]->setText(QStringLiteral("abc"));
    // Leaves the margins page, so that accept() has to bring page 0 back before the user can see
    // the edit that gets the focus.
    form.PageControl->setCurrentIndex(2);
    form.accept();
    EXPECT_TRUE(form.isVisible());
    EXPECT_NE(form.result(), int(QDialog::Accepted));
    ASSERT_EQ(prompter.texts().size(), 1);
    EXPECT_EQ(prompter.texts().at(0), QStringLiteral("Invalid number !"));
    EXPECT_EQ(form.PageControl->currentIndex(), 0);
    EXPECT_EQ(QApplication::focusWidget(), form.MarginEdits[3]);
    // print still holds the defaults it had before: Left is 15 and not the valid 30 typed above.
    // SaveToPrint either takes all margins or none.
    EXPECT_FALSE(form.SaveToPrint(print));
    EXPECT_EQ(print.Left, 15);
    EXPECT_EQ(print.Bottom, 25);
    // A unit change waits for numbers too.
    form.UnitsBox->setCurrentIndex(1);
    // The unit box jumps back to millimetres, since "2x" cannot be converted, and the typed text
    // stays for the user to correct.
    EXPECT_EQ(form.UnitsBox->currentIndex(), 0);
    EXPECT_EQ(form.MarginEdits[3]->text(), QStringLiteral("2x"));
    form.MarginEdits[3]->setText(QStringLiteral("20"));
    // A fraction is a valid margin too and must come back unrounded, as 12.5.
    form.MarginEdits[6]->setText(QStringLiteral("12.5"));
    form.accept();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), int(QDialog::Accepted));
    ASSERT_TRUE(form.SaveToPrint(print));
    EXPECT_EQ(print.Left, 30);
    EXPECT_EQ(print.Bottom, 20);
    EXPECT_EQ(print.Footer, 12.5);
}

// Tool buttons work only while a box has the focus; the boxes' frames turn
// green with the focus or the mouse.
TEST(Printing, ToolButtonsFollowTheFocusOfTheBoxes)
{
    // All four combinations of focus and mouse: either one is enough for green, and both together
    // look the same as one.
    const struct {
        bool focused, hovered;
        QColor color;
    } frames[] = {{false, false, QColor(0x80, 0x80, 0x80)},
                  {true, false, QColor(88, 239, 96)},
                  {false, true, QColor(88, 239, 96)},
                  {true, true, QColor(88, 239, 96)}};
    for (const auto &f : frames)
        EXPECT_EQ(PrintBoxFrameColor(f.focused, f.hovered), f.color);

    TPrintSetupForm form;
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(test::waitUntil([&] { return form.isActiveWindow(); }));
    form.PageControl->setCurrentIndex(2);
    // The first argument chooses between the two sets of tools: true gives the footer page's
    // button, which is why page 2 is shown and a footer box gets the focus.
    QToolButton *date = form.ToolButton(true, TPrintSetupForm::DateTool);
    EXPECT_FALSE(date->isEnabled());
    form.REFooterCenter->Edit()->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(date->isEnabled());
    EXPECT_EQ(form.REFooterCenter->FrameColor(), QColor(88, 239, 96));
    EXPECT_EQ(form.REFooterLeft->FrameColor(), QColor(0x80, 0x80, 0x80));
    const QImage frame = form.REFooterCenter->grab().toImage();
    // The frame is one pixel wide: column 0 has the frame's colour and column 1 is already the
    // white inside. Row 10 lies below the corner and its top edge.
    EXPECT_EQ(frame.pixelColor(0, 10), QColor(88, 239, 96));
    EXPECT_EQ(frame.pixelColor(1, 10), QColor(Qt::white));
    date->click();
    for (TPrintSetupForm::TTool t : {TPrintSetupForm::TimeTool, TPrintSetupForm::TitleTool,
                                     TPrintSetupForm::PageCountTool})
        form.ToolButton(true, t)->click();
    // Each tool inserts its macro at the caret, so the text follows the order of the clicks with
    // nothing between the macros.
    EXPECT_EQ(form.REFooterCenter->Edit()->toPlainText(), QStringLiteral("$DATE$$TIME$$TITLE$$PAGECOUNT$"));
    // Underline and italic toggle the whole line; the caret goes back.
    QTextCursor c = form.REFooterCenter->Edit()->textCursor();
    // Puts the caret inside "$DATE$" with nothing selected. The tool must still change the whole
    // line, and the caret must be at 3 again afterwards.
    c.setPosition(3);
    form.REFooterCenter->Edit()->setTextCursor(c);
    form.ToolButton(true, TPrintSetupForm::UnderlineTool)->click();
    EXPECT_TRUE(TPrintSetupForm::LineFont(form.REFooterCenter->Edit(), 0).underline());
    EXPECT_EQ(form.REFooterCenter->Edit()->textCursor().position(), 3);
    form.ToolButton(true, TPrintSetupForm::UnderlineTool)->click();
    EXPECT_FALSE(TPrintSetupForm::LineFont(form.REFooterCenter->Edit(), 0).underline());
    // An option control takes the focus: the buttons go off.
    form.FMirrorBox->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(date->isEnabled());
    // So does a change of page.
    form.REFooterLeft->Edit()->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(date->isEnabled());
    form.PageControl->setCurrentIndex(0);
    QApplication::processEvents();
    EXPECT_FALSE(date->isEnabled());
}

// The preview: pages, the zoom menu and the click rules, the status panels
// and the printer's name in the print button's hint.
TEST(Printing, PreviewPagesZoomAndPanels)
{
    QsciScintilla editor;
    editor.setText(unitText(70));
    TEditorPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    // PrinterName() gives a reference to one function shared by all previews. It is kept here and
    // put back at the end of the test, so that later previews ask for the real printer again.
    const auto oldName = TPrintPreviewForm::PrinterName();
    TPrintPreviewForm::PrinterName() = [] { return QStringLiteral("Office Laser"); };
    TPrintPreviewForm form(&printer, &editor);
    form.show();
    // The pages are not there as soon as the window is shown, so the page buttons and panels can
    // only be checked once the count is known.
    ASSERT_TRUE(test::waitUntil([&] { return form.PageCount() == 2; }));
    EXPECT_EQ(form.PrintButton()->toolTip(), QStringLiteral("Print (Office Laser)"));
    EXPECT_EQ(form.PrintButton()->statusTip(), QStringLiteral("Print the document on Office Laser"));
    EXPECT_EQ(form.StatusPanel(1)->text(), QStringLiteral(" Page: 1"));
    form.NextButton()->click();
    EXPECT_EQ(form.StatusPanel(1)->text(), QStringLiteral(" Page: 2"));
    form.FirstButton()->click();
    EXPECT_EQ(form.Preview()->currentPage(), 1);
    form.LastButton()->click();
    EXPECT_EQ(form.Preview()->currentPage(), 2);
    form.PriorButton()->click();
    EXPECT_EQ(form.Preview()->currentPage(), 1);
    // Sends the event Qt sends when the mouse enters a widget with a status tip, so the test need
    // not move a pointer. The panel shows the tip after two spaces.
    QStatusTipEvent tip(form.NextButton()->statusTip());
    QApplication::sendEvent(form.NextButton(), &tip);
    EXPECT_EQ(form.StatusPanel(0)->text(), QStringLiteral("  Go to the next page"));

    QStringList items;
    for (QAction *a : form.ZoomMenu()->actions())
        items << a->text();
    EXPECT_EQ(items, (QStringList{"Whole Page", "Page width", "25%", "50%", "100%", "200%", "400%"}));

    // Clicks: the rules' table on the real preview.
    form.ZoomMenu()->actions().at(4)->trigger(); // 100%
    EXPECT_EQ(form.ZoomPercent(), 100);
    // Starting at 100 percent, left clicks double the zoom to 200 and then 400. The third click
    // stays at 400, the largest entry of the menu.
    QList<int> seen;
    for (int i = 0; i < 3; ++i) {
        form.PageClick(Qt::LeftButton);
        seen << form.ZoomPercent();
    }
    EXPECT_EQ(seen, (QList<int>{200, 400, 400}));
    form.ZoomButton()->click();
    EXPECT_TRUE(form.WholePage());
    // Whole page is a mode and not a percentage to double, so a left click there goes to a fixed
    // 100 percent and ends the mode.
    form.PageClick(Qt::LeftButton);
    EXPECT_EQ(form.ZoomPercent(), 100);
    EXPECT_FALSE(form.WholePage());
    // Right clicks halve the zoom: 100 to 50, then 50 to 25. The middle click between them must
    // change nothing, or the result would not be 25.
    form.PageClick(Qt::RightButton);
    form.PageClick(Qt::MiddleButton);
    form.PageClick(Qt::RightButton);
    EXPECT_EQ(form.ZoomPercent(), 25);
    form.ZoomMenu()->actions().at(1)->trigger();
    EXPECT_EQ(form.Preview()->zoomMode(), QPrintPreviewWidget::FitToWidth);
    // A real click on the page goes the same way.
    form.ZoomMenu()->actions().at(3)->trigger(); // 50%
    // The preview widget does not offer its inner view, so it is looked up by type. The click must
    // go to the viewport, where a scroll area receives its mouse events.
    auto *view = form.Preview()->findChild<QAbstractScrollArea *>();
    ASSERT_NE(view, nullptr);
    test::mouseClick(view->viewport(), view->viewport()->rect().center());
    EXPECT_EQ(form.ZoomPercent(), 100);

    // Without a printer the button keeps its own hint.
    TPrintPreviewForm::PrinterName() = [] { return QString(); };
    // A second window is needed for this check: the first one was built while the function still
    // named a printer.
    TPrintPreviewForm plain(&printer, &editor);
    plain.show();
    EXPECT_EQ(plain.PrintButton()->toolTip(), QStringLiteral("Print"));
    TPrintPreviewForm::PrinterName() = oldName;
}

// Print in the preview goes through the print dialog: its file output gives
// a PDF of both pages; a print that cannot start says why.
TEST(Printing, PrintGoesThroughThePrintDialogToAPdfFile)
{
    QTemporaryDir dir;
    core::RecordingPrompter prompter;
    QsciScintilla editor;
    editor.setText(unitText(70));
    TEditorPrinter printer;
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.Settings().PageHeader.Lines = {centreLine(QStringLiteral("page $PAGENUM$ of $PAGECOUNT$"))};
    TPrintPreviewForm form(&printer, &editor);
    form.show();
    ASSERT_TRUE(test::waitUntil([&] { return form.PageCount() == 2; }));

    // What the user does in the dialog: the file output, a file name, Print.
    QString pdf;
    QString vanish; // a folder taken away after the dialog accepted the file
    // The runner below reads these by reference, so the test steers each print by setting them
    // before the click. A fromPage of 0 means no page range; dialogs counts the print dialogs
    // shown.
    int fromPage = 0, toPage = 0, dialogs = 0;
    // The runner takes the place of the dialog's own waiting loop: it shows the dialog, fills in
    // the controls, presses Print and returns the result. A dialog of another kind is rejected.
    TModalRunner old = setModalRunner([&](QDialog &d) {
        auto *dialog = qobject_cast<QPrintDialog *>(&d);
        if (!dialog)
            return int(QDialog::Rejected);
        ++dialogs;
        d.show();
        auto *printers = d.findChild<QComboBox *>(QStringLiteral("printers"));
        auto *fileName = d.findChild<QLineEdit *>(QStringLiteral("filename"));
        // The controls belong to Qt's own print dialog and are found by their object names. If one
        // is not there, the test fails with a message and does not go on with a null pointer.
        if (!printers || !fileName) {
            ADD_FAILURE() << "the print dialog has no printer list or file name";
            return int(QDialog::Rejected);
        }
        const int file = printers->count() - 1; // the file output comes last
        EXPECT_TRUE(printers->itemText(file).contains(QStringLiteral("PDF"))) << printers->itemText(file).toStdString();
        printers->setCurrentIndex(file);
        fileName->setText(pdf);
        if (fromPage > 0) {
            auto *range = d.findChild<QRadioButton *>(QStringLiteral("printRange"));
            auto *from = d.findChild<QSpinBox *>(QStringLiteral("from"));
            auto *to = d.findChild<QSpinBox *>(QStringLiteral("to"));
            if (!range || !from || !to) {
                ADD_FAILURE() << "the print dialog has no page range";
                return int(QDialog::Rejected);
            }
            range->setChecked(true);
            from->setValue(fromPage);
            to->setValue(toPage);
        }
        // Only a direct child is taken, so a button box of something nested inside the dialog
        // cannot be pressed by mistake.
        auto *buttons = d.findChild<QDialogButtonBox *>(QString(), Qt::FindDirectChildrenOnly);
        if (!buttons || !buttons->button(QDialogButtonBox::Ok)) {
            ADD_FAILURE() << "the print dialog has no Print button";
            return int(QDialog::Rejected);
        }
        if (dialogs == 1)
            test::saveShot(d, "print-dialog.png");
        // The dialog asks about a file it finds unwritable: never here.
        QTimer::singleShot(2000, &d, [] {
            // A message box opened by the click below would run its own loop and hold the test.
            // The timer still fires in that loop, records the box's text as a failure and closes
            // it.
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                ADD_FAILURE() << box->text().toStdString();
                box->reject();
            }
        });
        buttons->button(QDialogButtonBox::Ok)->click();
        d.hide();
        // The folder exists while the dialog checks the file name and is removed only after the
        // dialog has accepted it. The failure therefore comes from the printing itself.
        if (!vanish.isEmpty())
            QDir(vanish).removeRecursively();
        return d.result();
    });
    // The runner refers to local variables of this test, so it must not stay installed after them.
    // The guard removes it on each way out, a failed ASSERT included.
    const auto restore = qScopeGuard([&] { setModalRunner(old); });

    pdf = dir.filePath(QStringLiteral("blink.pdf"));
    form.PrintButton()->click();
    EXPECT_EQ(dialogs, 1);
    QStringList pages = pdfPages(pdf);
    ASSERT_EQ(pages.size(), 2) << prompter.texts().join('\n').toStdString();
    EXPECT_TRUE(pages.at(0).contains(QStringLiteral("page 1 of 2")));
    EXPECT_TRUE(pages.at(1).contains(QStringLiteral("page 2 of 2")));
    EXPECT_TRUE(pages.at(1).contains(QStringLiteral("end.")));

    // The page range of the dialog: only the second page.
    pdf = dir.filePath(QStringLiteral("second.pdf"));
    fromPage = toPage = 2;
    form.PrintButton()->click();
    pages = pdfPages(pdf);
    // The file has one page, but its header still says "page 2 of 2": the macros count the pages
    // of the document, not those sent to the printer.
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages.at(0).contains(QStringLiteral("page 2 of 2")));
    EXPECT_TRUE(prompter.texts().isEmpty()) << prompter.texts().join('\n').toStdString();

    // A file that cannot be written: said, and nothing left behind.
    fromPage = toPage = 0;
    vanish = dir.filePath(QStringLiteral("gone"));
    ASSERT_TRUE(QDir().mkpath(vanish));
    pdf = vanish + QStringLiteral("/blink.pdf");
    form.PrintButton()->click();
    ASSERT_EQ(prompter.texts().size(), 1);
    // The message names the file before the reason, so the user can see which place could not be
    // written.
    EXPECT_TRUE(prompter.texts().at(0).startsWith(QStringLiteral("The document could not be printed: ") + pdf + ": "))
        << prompter.texts().at(0).toStdString();
    EXPECT_FALSE(QFileInfo::exists(pdf));
}

// With no printer and no file output there is nothing to print on: said.
TEST(Printing, APrintThatCannotStartSaysWhy)
{
    core::RecordingPrompter prompter;
    QsciScintilla editor;
    editor.setText(unitText(5));
    TEditorPrinter printer;
    // The expected error depends on the machine having no printer, so the test cannot say anything
    // where one is installed.
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "a printer is installed";
    TPrintPreviewForm form(&printer, &editor);
    const QString error = form.PrintPages();
    EXPECT_EQ(error, QStringLiteral("no printer is installed; choose printing to a file in the print dialog"));
    // Through the button: the dialog, then the message box.
    TModalRunner old = setModalRunner([](QDialog &d) { return int(qobject_cast<QPrintDialog *>(&d) ? QDialog::Accepted : QDialog::Rejected); });
    // The runner accepts the print dialog without touching it, so no output file is chosen. The
    // button must then report the same reason that PrintPages() returned directly above.
    form.PrintButton()->click();
    setModalRunner(old);
    ASSERT_EQ(prompter.texts().size(), 1);
    EXPECT_EQ(prompter.texts().at(0), QStringLiteral("The document could not be printed: ") + error + '.');
}

// The main window's commands: the preview of the active source document
// with its file name as the title, the options saved after Ok.
TEST(Printing, MainWindowCommands)
{
    test::TempInstallTree tree;
    auto context = std::make_unique<TApplicationContext>();
    core::RecordingPrompter prompter;
    TMainForm form;
    QAction *preview = form.action(QStringLiteral("PrintPreviewAction"));
    QAction *setup = form.action(QStringLiteral("PrintSetupButton"));
    ASSERT_TRUE(preview && setup);
    // Recalculates the enabled state of the actions now, without waiting for the updater's own
    // moment. The preview needs an open source document; the options do not.
    form.ActionUpdater()->updateNow();
    EXPECT_FALSE(preview->isEnabled());
    EXPECT_TRUE(setup->isEnabled());

    const QString source = tree.file(QStringLiteral("Blink.tps"));
    test::writeFile(source, unitText(70).toLatin1());
    ASSERT_NE(DocumentManager()->OpenSource(source), nullptr);
    form.ActionUpdater()->updateNow();
    EXPECT_TRUE(preview->isEnabled());
    int pages = 0;
    QString title;
    TModalRunner old = setModalRunner([&](QDialog &d) {
        auto *p = qobject_cast<TPrintPreviewForm *>(&d);
        if (!p)
            return int(QDialog::Rejected);
        d.show();
        // The runner replaces the dialog's event loop, so it has to wait for the pages itself
        // before it can count them.
        test::waitUntil([&] { return p->PageCount() > 0; });
        pages = p->PageCount();
        title = p->Printer()->Title;
        // The preview of a real source editor, for a person to look at.
        const QString shots = qEnvironmentVariable("VELMORA_SHOTS");
        if (!shots.isEmpty()) {
            p->resize(820, 720);
            test::waitMs(200);
            p->grab().save(shots + QStringLiteral("/h6-print-preview-main.png"));
        }
        d.hide();
        return int(QDialog::Rejected);
    });
    preview->trigger();
    EXPECT_EQ(pages, 2);
    EXPECT_EQ(title, DocumentManager()->ActiveDocument()->FileName);

    // The previous runner returned by this call is ignored on purpose: it is the test's own first
    // one, and the one to put back is already in old.
    setModalRunner([&](QDialog &d) {
        auto *s = qobject_cast<TPrintSetupForm *>(&d);
        if (!s)
            return int(QDialog::Rejected);
        s->MarginEdits[0]->setText(QStringLiteral("20"));
        s->WrapLinesBox->setChecked(false);
        return int(QDialog::Accepted);
    });
    setup->trigger();
    setModalRunner(old);
    EXPECT_EQ(form.PrintSettings().Left, 20);
    EXPECT_FALSE(form.PrintSettings().Wrap);
    core::TPrintSettings saved;
    // Reads the settings afresh, so the check covers what was saved and not just what the window
    // holds in memory.
    core::IDESettings()->LoadPrintSettings(saved);
    EXPECT_EQ(saved.Left, 20);
    EXPECT_FALSE(saved.Wrap);
    EXPECT_TRUE(prompter.texts().isEmpty());
}

// A picture of the preview and the options for a person to look at.
TEST(Printing, Screenshots)
{
    const QString shots = qEnvironmentVariable("VELMORA_SHOTS");
    if (shots.isEmpty())
        GTEST_SKIP() << "VELMORA_SHOTS is not set";
    QsciScintilla editor;
    editor.setText(unitText(70));
    TEditorPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.Title = QStringLiteral("/work/Blink.tps");
    printer.Settings().PageHeader.Lines = {centreLine(QStringLiteral("$TITLE$ - $PAGENUM$/$PAGECOUNT$"))};
    printer.Settings().PageHeader.ShowBox = true;
    printer.Settings().PageHeader.ShowBorder = true;
    core::TPrintLine footer = centreLine(QStringLiteral("$DATE$ $TIME$"));
    footer.Alignment = core::plaRight;
    printer.Settings().PageFooter.Lines = {footer};
    printer.Settings().PageFooter.Line = true;
    printer.Settings().LinesNumber = true;
    TPrintPreviewForm form(&printer, &editor);
    form.resize(800, 700);
    form.show();
    // The result is not checked here: this test only makes pictures, and the page count is checked
    // in the preview test above.
    test::waitUntil([&] { return form.PageCount() == 2; });
    form.ZoomMenu()->actions().at(1)->trigger();
    test::waitMs(200);
    form.grab().save(shots + QStringLiteral("/h6-print-preview.png"));

    TPrintSetupForm setup;
    setup.LoadFromPrint(printer.Settings());
    setup.show();
    setup.grab().save(shots + QStringLiteral("/h6-print-options-margins.png"));
    setup.PageControl->setCurrentIndex(1);
    setup.REHeaderCenter->Edit()->setFocus();
    test::waitMs(100);
    setup.grab().save(shots + QStringLiteral("/h6-print-options-header.png"));
}
