/*
 * Shows a source editor's text page by page and prints it to a printer or a PDF file. Preview and
 * print both end in PrintDocument of the one shared m_printer: the preview widget asks for its
 * pages through paintRequested, which runs paintPages, while the print button goes through
 * PrintButtonClick to PrintPages, which opens a painter of its own. The current page and the scale
 * are held by the preview widget, so the buttons, the menu and the status panel read them from
 * there. Failures travel as text: paintPages leaves it in m_error, PrintPages returns it.
 */
#include "shell/viewers/PrintPreviewUnit.h"

#include "core/viewers/PrintLayout.h"
#include "core/base/Prompter.h"
#include "platform/AtomicFile.h"
#include "shell/viewers/EditorPrinter.h"
#include "shell/editing/ModalRunner.h"

#include <QEvent>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QFile>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinterInfo>
#include <QStatusBar>
#include <QScopeGuard>
#include <QStatusTipEvent>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace velmora::shell {

namespace {

// The print button keeps this hint until showEvent learns a printer name and builds one that
// includes it.
const QString kPrintHint = QStringLiteral("Print|Print the document");

// A Delphi-style hint "short|long": the tool tip and the status text.
void setHint(QToolButton *button, const QString &hint)
{
    // For "Zoom|Show the whole page" the bar is at 4: the tool tip is the first four characters,
    // "Zoom", and the status text starts at 5. A hint without a bar serves as both.
    const int bar = int(hint.indexOf(QLatin1Char('|')));
    button->setToolTip(bar < 0 ? hint : hint.left(bar));
    button->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
}

} // namespace

// Returns a reference to a function-local static, so assigning to the result replaces the lookup
// for every form in the process.
std::function<QString()> &TPrintPreviewForm::PrinterName()
{
    static std::function<QString()> name = [] { return QPrinterInfo::defaultPrinterName(); };
    return name;
}

TPrintPreviewForm::TPrintPreviewForm(TEditorPrinter *printer, QsciScintilla *editor, QWidget *parent)
    : QDialog(parent), m_printer(printer), m_editor(editor)
{
    setObjectName(QStringLiteral("PrintPreviewForm"));
    setWindowTitle(QStringLiteral("Print Preview..."));
    resize(900, 760);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar"));
    const auto button = [&](const char *name, const QString &text, const QString &hint) {
        auto *b = new QToolButton(bar);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setAutoRaise(true);
        setHint(b, hint);
        bar->addWidget(b);
        return b;
    };
    m_first = button("FirstButton", QStringLiteral("|<"), QStringLiteral("First page|Go to the first page"));
    m_prior = button("PriorButton", QStringLiteral("<"), QStringLiteral("Previous page|Go to the previous page"));
    m_next = button("NextButton", QStringLiteral(">"), QStringLiteral("Next page|Go to the next page"));
    m_last = button("LastButton", QStringLiteral(">|"), QStringLiteral("Last page|Go to the last page"));
    bar->addSeparator();
    m_zoom = button("ZoomButton", QStringLiteral("Zoom"), QStringLiteral("Zoom|Show the whole page"));
    m_zoomMenu = new QMenu(m_zoom);
    m_zoomMenu->setObjectName(QStringLiteral("ZoomMenu"));
    m_zoom->setMenu(m_zoomMenu);
    // In this mode a click on the button itself still emits clicked, which fits the whole page,
    // and only the arrow opens the menu.
    m_zoom->setPopupMode(QToolButton::MenuButtonPopup);
    bar->addSeparator();
    m_print = button("PrintButton", QStringLiteral("Print"), kPrintHint);
    m_close = button("CloseButton", QStringLiteral("Close"), QStringLiteral("Close|Close the preview"));
    outer->addWidget(bar);

    // The widget keeps using this printer for its layout, so the printer has to outlive the form's
    // use of it.
    m_preview = new QPrintPreviewWidget(printer, this);
    m_preview->setObjectName(QStringLiteral("SynEditPrintPreview"));
    outer->addWidget(m_preview, 1);
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, &TPrintPreviewForm::paintPages);
    connect(m_preview, &QPrintPreviewWidget::previewChanged, this, &TPrintPreviewForm::updatePagePanel);
    // Mouse presses on a page arrive at the viewport of the graphics view inside the preview
    // widget, not at the widget itself, so the filter goes there. If no such view is found, only
    // zooming by click is lost.
    if (auto *view = m_preview->findChild<QGraphicsView *>())
        view->viewport()->installEventFilter(this);

    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar"));
    status->setSizeGripEnabled(false);
    m_hintPanel = new QLabel(status);
    m_pagePanel = new QLabel(status);
    m_pagePanel->setMinimumWidth(110);
    status->addWidget(m_hintPanel, 1);
    status->addPermanentWidget(m_pagePanel);
    outer->addWidget(status);

    connect(m_first, &QToolButton::clicked, this, [this] { m_preview->setCurrentPage(1); updatePagePanel(); });
    connect(m_prior, &QToolButton::clicked, this, [this] {
        // Clamped at the first page: from page 1, max(1, 0) stays at 1.
        m_preview->setCurrentPage(std::max(1, m_preview->currentPage() - 1));
        updatePagePanel();
    });
    connect(m_next, &QToolButton::clicked, this, [this] {
        m_preview->setCurrentPage(std::min(m_preview->pageCount(), m_preview->currentPage() + 1));
        updatePagePanel();
    });
    connect(m_last, &QToolButton::clicked, this, [this] {
        m_preview->setCurrentPage(m_preview->pageCount());
        updatePagePanel();
    });
    connect(m_zoom, &QToolButton::clicked, m_preview, &QPrintPreviewWidget::fitInView);
    QAction *whole = m_zoomMenu->addAction(QStringLiteral("Whole Page"));
    connect(whole, &QAction::triggered, m_preview, &QPrintPreviewWidget::fitInView);
    QAction *width = m_zoomMenu->addAction(QStringLiteral("Page width"));
    connect(width, &QAction::triggered, m_preview, &QPrintPreviewWidget::fitToWidth);
    // The percentage is captured by value, because the loop variable is gone by the time a menu
    // entry is chosen.
    for (int percent : {25, 50, 100, 200, 400}) {
        QAction *a = m_zoomMenu->addAction(QStringLiteral("%1%").arg(percent));
        connect(a, &QAction::triggered, this, [this, percent] { setZoomPercent(percent); });
    }
    connect(m_print, &QToolButton::clicked, this, &TPrintPreviewForm::PrintButtonClick);
    connect(m_close, &QToolButton::clicked, this, &QDialog::reject);
}

// Runs each time the preview widget needs its pages.
void TPrintPreviewForm::paintPages(QPrinter *printer)
{
    // The downcast holds because the widget hands back the printer it was constructed with, which
    // is a TEditorPrinter.
    auto *editorPrinter = static_cast<TEditorPrinter *>(printer);
    QPainter painter;
    if (!painter.begin(printer)) {
        m_error = QStringLiteral("the printer cannot be opened");
        return;
    }
    editorPrinter->PrintDocument(m_editor, painter);
    // Assigned after every layout, so that a successful one replaces the message of an earlier
    // failure.
    m_error = editorPrinter->LastError();
    painter.end();
}

void TPrintPreviewForm::PrintButtonClick()
{
    QPrintDialog dialog(m_printer, this);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    // The maximum may not be below the minimum, so an empty preview still offers the range 1 to 1.
    dialog.setMinMax(1, std::max(1, m_preview->pageCount()));
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange |
                      QAbstractPrintDialog::PrintCollateCopies | QAbstractPrintDialog::PrintShowPageSize);
    if (RunModal(dialog) != QDialog::Accepted)
        return;
    const QString error = PrintPages();
    if (!error.isEmpty())
        core::showError(windowTitle(), QStringLiteral("The document could not be printed: %1.").arg(error));
}

// Works in a fixed order: find the target, redirect the output, paint, end the painter, then copy
// the result to the target. Every early return leaves through the scope guard, so the printer gets
// its output name back whether printing succeeded or not.
QString TPrintPreviewForm::PrintPages()
{
    // A PDF file: printed into a scratch file first, so that the chosen file
    // is replaced whole, or not at all.
    const QString noPrinter = QStringLiteral("no printer is installed; choose printing to a file in the print dialog");
    const QString target = m_printer->outputFormat() == QPrinter::PdfFormat ? m_printer->outputFileName() : QString();
    // QPrinter falls back to PDF output when the system has no printer, so PDF format without a
    // file name can mean just that. The list of installed printers decides which of the two
    // messages fits.
    if (m_printer->outputFormat() == QPrinter::PdfFormat && target.isEmpty())
        return QPrinterInfo::availablePrinterNames().isEmpty() ? noPrinter
                                                                : QStringLiteral("no file is chosen for the PDF output");
    // Declared before the guard and the painter, so it is destroyed after them and the folder
    // still exists while they finish. Its validity matters only when there is a PDF target.
    QTemporaryDir scratch;
    if (!target.isEmpty()) {
        if (!scratch.isValid())
            return QStringLiteral("no scratch file can be made: ") + scratch.errorString();
        m_printer->setOutputFileName(scratch.filePath(QStringLiteral("print.pdf")));
    }
    // Without this the next print or preview would find the printer pointing into a scratch folder
    // that has been deleted.
    const auto restore = qScopeGuard([&] {
        if (!target.isEmpty())
            m_printer->setOutputFileName(target);
    });
    QPainter painter;
    if (!painter.begin(m_printer)) {
        if (!target.isEmpty())
            return QStringLiteral("the PDF file cannot be made");
        if (m_printer->printerName().isEmpty())
            return noPrinter;
        return QStringLiteral("the printer \"%1\" cannot be opened").arg(m_printer->printerName());
    }
    const int pages = m_printer->PrintDocument(m_editor, painter);
    // Ending the painter completes the output, so the PDF file can be read only after this. The
    // result is kept, as a failure may show up only here.
    const bool ended = painter.end();
    // A negative count means that the document was not laid out, and LastError says why; this is
    // reported ahead of the printer's own state.
    if (pages < 0)
        return m_printer->LastError();
    if (!ended || m_printer->printerState() == QPrinter::Error)
        return QStringLiteral("the printer reported an error");
    if (target.isEmpty())
        return {};
    // The guard has not run yet, so outputFileName still names the scratch file here.
    QFile pdf(m_printer->outputFileName());
    if (!pdf.open(QIODevice::ReadOnly))
        return QStringLiteral("the PDF file cannot be read back: ") + pdf.errorString();
    return platform::writeFileAtomically(target, pdf.readAll());
}

int TPrintPreviewForm::PageCount() const
{
    return m_preview->pageCount();
}

// Lays the pages out again at each showing, so text edited since the last one appears, and goes
// back to page 1.
void TPrintPreviewForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_preview->updatePreview();
    m_preview->setCurrentPage(1);
    // The replaceable function may itself be empty, so it is tested before it is called.
    const QString name = PrinterName() ? PrinterName()() : QString();
    if (!name.isEmpty())
        setHint(m_print, QStringLiteral("Print (%d%)|Print the document on %d%").replace(QStringLiteral("%d%"), name));
    updatePagePanel();
}

// Hovering over a button sends a status tip event that climbs through the parent widgets. The
// dialog takes it here and shows it in the hint panel; leaving the button sends an empty tip,
// which clears the text.
bool TPrintPreviewForm::event(QEvent *event)
{
    if (event->type() == QEvent::StatusTip) {
        m_hintPanel->setText(QStringLiteral("  ") + static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    return QDialog::event(event);
}

bool TPrintPreviewForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        PageClick(static_cast<QMouseEvent *>(event)->button());
        // The press is consumed, so the graphics view does not handle it as well.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

int TPrintPreviewForm::ZoomPercent() const
{
    // Rounded, not truncated: a factor of 0.29 times 100 is slightly below 29 in floating point
    // and would be cut to 28.
    return int(std::lround(m_preview->zoomFactor() * 100));
}

bool TPrintPreviewForm::WholePage() const
{
    return m_preview->zoomMode() == QPrintPreviewWidget::FitInView;
}

void TPrintPreviewForm::setZoomPercent(int percent)
{
    // Setting a factor also takes the widget out of its fitting modes, so WholePage is false
    // afterwards.
    m_preview->setZoomFactor(percent / 100.0);
}

// The next scale depends on the mode as well as the percentage, because in whole-page mode the
// percentage merely follows from the window size.
void TPrintPreviewForm::PageClick(Qt::MouseButton button)
{
    setZoomPercent(core::PreviewZoomAfterClick(ZoomPercent(), WholePage(), button == Qt::LeftButton));
}

// Called after the page buttons and whenever the preview reports a change; with no pages the panel
// is left blank.
void TPrintPreviewForm::updatePagePanel()
{
    if (m_preview->pageCount() > 0)
        m_pagePanel->setText(QStringLiteral(" Page: ") + QString::number(m_preview->currentPage()));
    else
        m_pagePanel->clear();
}

} // namespace velmora::shell
