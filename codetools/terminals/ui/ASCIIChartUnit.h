#pragma once

// The ASCII chart ("ASCII Chart"): one row per code 0 to 255 and an empty
// row, with the code in decimal, hexadecimal and binary, its symbol and its
// name; a right click chooses a row and its menu copies the code in one of
// four forms. One window at a time (ShowASCIIChart), freed when closed.

#include <QWidget>

class QAction;
class QListWidget;
class QMenu;

namespace velmora::codetools::ui {

class TASCIIChartForm : public QWidget
{
    Q_OBJECT
public:
    explicit TASCIIChartForm(QWidget *parent = nullptr);

    QListWidget *grid() const { return m_grid; }
    QMenu *popup() const { return m_popup; }
    // The code chosen by the last right click (-1: none).
    int chosenCode() const { return m_chosen; }
    // What a right click at `pos` (grid viewport coordinates) does.
    void ASCIIGridMouseDown(const QPoint &pos);
    void ASCIIChartPopupPopup();
    QAction *copyAction(int form) const { return m_copy[form]; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void copy(int form);

    QListWidget *m_grid;
    QMenu *m_popup;
    QMenu *m_copyMenu;
    QAction *m_copy[4];
    int m_chosen = -1;
};

TASCIIChartForm *ASCIIChartForm();
TASCIIChartForm *ShowASCIIChart();

} // namespace velmora::codetools::ui
