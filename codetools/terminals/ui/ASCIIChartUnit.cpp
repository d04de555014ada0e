/*
 * Shows the rows from ASCIIChartRows() in a list whose delegate splits each row into five fields
 * and paints them in fixed columns. A right press on the grid passes through eventFilter(), which
 * first records the row's code in m_chosen and then opens the popup. The popup enables its entries
 * from that code, and copy() puts the chosen form on the clipboard. ShowASCIIChart() creates the
 * window or brings the existing one forward.
 */
#include "codetools/terminals/ui/ASCIIChartUnit.h"

#include "codetools/terminals/ConverterUtils.h"
#include "codetools/terminals/ui/TerminalPane.h"
#include "core/theme/ui/ThemeStyle.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace velmora::codetools::ui {

namespace {

// The window deletes itself when closed, and the QPointer then becomes null by itself, so no
// caller is left with a dangling pointer.
QPointer<TASCIIChartForm> &theForm()
{
    static QPointer<TASCIIChartForm> form;
    return form;
}

// The horizontal ranges of a row's five fields, from the row's left edge.
constexpr int kRanges[5][2] = {{0, 50}, {50, 90}, {90, 180}, {184, 230}, {240, 450}};
// Used by paint() and by the title line alike, so that the titles stay over their fields when it
// changes.
constexpr int kRowIndent = 6;

// Draws a row's five fields at fixed horizontal ranges.
class TASCIIRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The last field ends at 6 + 450 = 456, just inside the width of 460.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return QSize(460, 40); }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QRect r = option.rect;
        const QString text = index.data().toString();
        p->save();
        // The empty row stays a plain white strip, even when it is selected. This early way out
        // needs its own restore() to match the save() above.
        if (text.isEmpty()) {
            p->fillRect(r, Qt::white);
            p->restore();
            return;
        }
        p->fillRect(r, QColor(0xE9, 0xE8, 0xE9));
        const bool focused = option.state & QStyle::State_HasFocus || option.state & QStyle::State_Selected;
        QFont font = option.font;
        font.setPointSize(focused ? 11 : 10);
        if (focused) {
            p->setRenderHint(QPainter::Antialiasing);
            // The inset keeps the antialiased outline inside the row, away from its neighbours.
            const QRectF frame = QRectF(r).adjusted(1.5, 1.5, -1.5, -1.5);
            QLinearGradient g(frame.topLeft(), frame.bottomLeft());
            g.setColorAt(0, QColor(0xFD, 0xFE, 0xFD));
            g.setColorAt(0.5, QColor(0xE4, 0xF0, 0xE4));
            // Two stops almost at the same place make a sharp edge at half height instead of a
            // smooth blend.
            g.setColorAt(0.5001, QColor(0xD2, 0xE8, 0xD2));
            g.setColorAt(1, QColor(0xE8, 0xF4, 0xE8));
            QPainterPath path;
            path.addRoundedRect(frame, 4, 4);
            p->fillPath(path, g);
            p->setPen(QColor(0x6A, 0xA8, 0x6A));
            p->drawPath(path);
            p->setPen(QColor(0x00, 0x80, 0x00));
        } else {
            p->setPen(Qt::black);
        }
        p->setFont(font);
        const QStringList f = ASCIIRowFields(text);
        const auto &ranges = kRanges;
        // The second condition guards against a row text that yields fewer than five fields.
        for (int i = 0; i < 5 && i < f.size(); ++i) {
            const QRect cell(r.left() + kRowIndent + ranges[i][0], r.top(), ranges[i][1] - ranges[i][0], r.height());
            p->drawText(cell, Qt::AlignVCenter | Qt::AlignLeft, f.at(i));
        }
        p->restore();
    }
};

} // namespace

TASCIIChartForm::TASCIIChartForm(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("ASCIIChartForm"));
    // Frees the window on close, which also empties theForm(), so the next ShowASCIIChart() builds
    // a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    // A tool window does not keep the program running.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("ASCII Chart"));
    resize(500, 640);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(MakeToolHeader(QStringLiteral("ASCII Chart"),
                                     QStringLiteral("Find decimal, hexadecimal and binary number from ASCII Table"),
                                     this));
    // The title line, its words over the rows' fields.
    auto *title = new QWidget(this);
    title->setObjectName(QStringLiteral("TitleLine"));
    title->setFixedHeight(22);
    const char *titles[5] = {"Dec", "Hex", "Binary", "Symbol", "Symbol Name"};
    // The title line has no layout; its labels are placed by hand from the starts in kRanges.
    // "Symbol" lands at 8 + 1 + 6 + 184 = 199, where paint() starts the fourth field.
    for (int i = 0; i < 5; ++i) {
        auto *word = new QLabel(QString::fromLatin1(titles[i]), title);
        QFont bold = word->font();
        bold.setBold(true);
        word->setFont(bold);
        // The grid sits 8 pixels in, its frame adds one.
        word->move(8 + 1 + kRowIndent + kRanges[i][0], 3);
    }
    title->setToolTip(QStringLiteral("Dec   Hex     Binary           Symbol      Symbol Name"));
    layout->addWidget(title);

    m_grid = new QListWidget(this);
    m_grid->setObjectName(QStringLiteral("ASCIIGrid"));
    // The view does not take ownership of a delegate, so the grid is made its parent to free it.
    m_grid->setItemDelegate(new TASCIIRowDelegate(m_grid));
    m_grid->setUniformItemSizes(true);
    // Rows are added in code order, which lets ASCIIGridMouseDown() use the row number as the
    // code.
    m_grid->addItems(ASCIIChartRows());
    // Mouse events of a list view arrive at its viewport, so a filter on the grid itself would
    // miss the presses.
    m_grid->viewport()->installEventFilter(this);
    // The popup is opened from the press in eventFilter(); this keeps the usual context menu
    // handling of the grid and its parents out of the way.
    m_grid->setContextMenuPolicy(Qt::PreventContextMenu);
    auto *gridRow = new QHBoxLayout;
    gridRow->setContentsMargins(8, 0, 8, 0);
    gridRow->addWidget(m_grid);
    layout->addLayout(gridRow, 1);

    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("ASCIIChartPopup"));
    m_popup->addSection(QStringLiteral("ASCII Chart"));
    m_copyMenu = m_popup->addMenu(QStringLiteral("Copy Char"));
    const char *captions[4] = {"As Decimal string...", "As an Hexadecimal string...", "As Binary string...",
                               "As simple Char..."};
    // The index i is later cast to TASCIICopyForm, so the captions must keep the order of that
    // enum: Decimal, Hexa, Binary, Char.
    for (int i = 0; i < 4; ++i) {
        m_copy[i] = m_copyMenu->addAction(QString::fromLatin1(captions[i]));
        connect(m_copy[i], &QAction::triggered, this, [this, i] { copy(i); });
    }
    connect(m_popup, &QMenu::aboutToShow, this, &TASCIIChartForm::ASCIIChartPopupPopup);

    auto *closeRow = new QHBoxLayout;
    closeRow->setContentsMargins(8, 4, 8, 0);
    closeRow->addStretch(1);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("CloseButton"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    closeRow->addWidget(close);
    layout->addLayout(closeRow);

    core::ApplyTheme(this);
}

// Null when the chart has not been opened yet or has been closed and freed.
TASCIIChartForm *ASCIIChartForm()
{
    return theForm();
}

TASCIIChartForm *ShowASCIIChart()
{
    if (!theForm())
        theForm() = new TASCIIChartForm;
    theForm()->show();
    theForm()->raise();
    theForm()->activateWindow();
    return theForm();
}

bool TASCIIChartForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() == Qt::RightButton) {
            // The row has to be chosen before the popup opens, because aboutToShow reads m_chosen
            // to enable the entries. Returning true keeps the press from the grid, so the current
            // row is set by ASCIIGridMouseDown() alone.
            ASCIIGridMouseDown(e->position().toPoint());
            m_popup->popup(e->globalPosition().toPoint());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TASCIIChartForm::ASCIIGridMouseDown(const QPoint &pos)
{
    QListWidgetItem *item = m_grid->itemAt(pos);
    const int row = item ? m_grid->row(item) : -1;
    // Row 256 is the empty row: it becomes the current item but gives no code. A press below the
    // last row also resets the code to -1 and leaves the current item as it was.
    m_chosen = row >= 0 && row < 256 ? row : -1;
    if (item)
        m_grid->setCurrentItem(item);
}

void TASCIIChartForm::ASCIIChartPopupPopup()
{
    m_copyMenu->setEnabled(m_chosen >= 0);
    for (int i = 0; i < 4; ++i)
        m_copy[i]->setEnabled(ASCIICopyAllowed(m_chosen, TASCIICopyForm(i)));
}

void TASCIIChartForm::copy(int form)
{
    // Asks again instead of relying on the menu's state, so a form that is not allowed leaves the
    // clipboard untouched.
    if (ASCIICopyAllowed(m_chosen, TASCIICopyForm(form)))
        QGuiApplication::clipboard()->setText(ASCIICopyText(m_chosen, TASCIICopyForm(form)));
}

} // namespace velmora::codetools::ui
