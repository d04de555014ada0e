#pragma once

// The print preview (TPrintPreviewForm): the pages of a source editor's text
// as the print component lays them out, with buttons for the first,
// previous, next and last page, the whole-page zoom with a menu of scales,
// print and close, and a status bar with the hint and the page shown. A
// click on a page zooms in (left button) or out (any other).
//
// Print goes through the platform's print dialog (printer, copies, page
// range, printing to a PDF file); a print that cannot start or fails says
// why in a message box. A PDF file is made in a scratch folder first and
// then written to the chosen name through the checked atomic write.

#include <QDialog>

#include <functional>

class QLabel;
class QMenu;
class QPrinter;
class QPrintPreviewWidget;
class QsciScintilla;
class QToolButton;

namespace velmora::shell {

class TEditorPrinter;

class TPrintPreviewForm : public QDialog
{
    Q_OBJECT
public:
    TPrintPreviewForm(TEditorPrinter *printer, QsciScintilla *editor, QWidget *parent = nullptr);

    // The name of the selected printer, empty without one (the system's
    // default printer unless a test says otherwise).
    static std::function<QString()> &PrinterName();

    TEditorPrinter *Printer() const { return m_printer; }
    QPrintPreviewWidget *Preview() const { return m_preview; }
    QToolButton *FirstButton() const { return m_first; }
    QToolButton *PriorButton() const { return m_prior; }
    QToolButton *NextButton() const { return m_next; }
    QToolButton *LastButton() const { return m_last; }
    QToolButton *ZoomButton() const { return m_zoom; }
    QToolButton *PrintButton() const { return m_print; }
    QToolButton *CloseButton() const { return m_close; }
    QMenu *ZoomMenu() const { return m_zoomMenu; }
    QLabel *StatusPanel(int index) const { return index == 0 ? m_hintPanel : m_pagePanel; }
    // The scale in percent, and whether the whole-page scale is on.
    int ZoomPercent() const;
    bool WholePage() const;
    // A click on the page with that button.
    void PageClick(Qt::MouseButton button);
    // The print button: the print dialog, then PrintPages(); a failure is
    // shown.
    void PrintButtonClick();
    // Prints the document with the printer's settings as they are (the
    // dialog's choices); "" or why nothing or not all was printed.
    QString PrintPages();
    // The pages laid out last time, and why they could not be (empty when
    // they could).
    int PageCount() const;
    QString PrintError() const { return m_error; }

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void paintPages(QPrinter *printer);
    void updatePagePanel();
    void setZoomPercent(int percent);

    TEditorPrinter *m_printer;
    QsciScintilla *m_editor;
    QPrintPreviewWidget *m_preview = nullptr;
    QToolButton *m_first = nullptr;
    QToolButton *m_prior = nullptr;
    QToolButton *m_next = nullptr;
    QToolButton *m_last = nullptr;
    QToolButton *m_zoom = nullptr;
    QToolButton *m_print = nullptr;
    QToolButton *m_close = nullptr;
    QMenu *m_zoomMenu = nullptr;
    QLabel *m_hintPanel = nullptr;
    QLabel *m_pagePanel = nullptr;
    QString m_error;
};

} // namespace velmora::shell
