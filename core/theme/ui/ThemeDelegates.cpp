/*
 * Paints list rows and name/value cells in the theme's colours with two item delegates, and hands
 * those delegates to views. On each paint the look is copied from the theme held by pointer, or
 * built from its defaults when that pointer is null; the cell is filled and its text goes to one
 * shared helper that shortens and draws it. Neither paint calls the base class, so icons, check
 * marks and focus marks do not appear. The theme is not owned here and must outlive the delegates
 * that point to it.
 */
#include "core/theme/ui/ThemeDelegates.h"

#include "core/theme/ui/ThemeStyle.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QPainter>
#include <QTableView>

namespace velmora::core {

namespace {

QString itemText(const QModelIndex &index)
{
    return index.data(Qt::DisplayRole).toString();
}

// The text is shortened to the width left after the insets, so it ends in an ellipsis inside the
// cell instead of running on. A 100 pixel row with an inset of 4 on both sides leaves 92 pixels; a
// value-list cell with 2 on the left only leaves 98.
void drawSingleLine(QPainter *painter, const QRect &rect, const QString &text, const QFont &font,
                    const QColor &color, int inset, bool insetRight)
{
    painter->setFont(font);
    painter->setPen(color);
    painter->setBrush(Qt::NoBrush);
    const QRect textRect = rect.adjusted(inset, 0, insetRight ? -inset : 0, 0);
    const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, textRect.width());
    painter->drawText(textRect, int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine), shown);
}

} // namespace

TFlatListBoxDelegate::TFlatListBoxDelegate(const TTovalekTheme *theme, QObject *parent)
    : QStyledItemDelegate(parent), m_theme(theme)
{
}

void TFlatListBoxDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    const TFlatListBoxLook look = m_theme ? m_theme->FlatListBox : TFlatListBoxLook();
    const QRect r = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->fillRect(r, ThemeColor(look.ItemColor));
    QFont font = option.font;
    font.setBold(false);
    font.setItalic(false);
    if (option.state & QStyle::State_Selected) {
        painter->setPen(ThemeColor(look.SelectedFrameColor));
        painter->setBrush(ThemeColor(look.SelectedItemColor));
        // An outline drawn with a one-pixel pen covers one pixel more than its rectangle each way,
        // so the rectangle is shrunk to keep the frame inside the row: 99 by 19 here paints 100 by
        // 20.
        painter->drawRect(r.adjusted(0, 0, -1, -1));
        font.setBold(true);
        font.setItalic(true);
        drawSingleLine(painter, r, itemText(index), font, ThemeColor(look.SelectedTextColor),
                       look.TextInset, true);
    } else {
        drawSingleLine(painter, r, itemText(index), font, ThemeColor(look.TextColor),
                       look.TextInset, true);
    }
    painter->restore();
}

QSize TFlatListBoxDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    QFont bold = option.font;
    bold.setBold(true);
    bold.setItalic(true);
    // Measured in bold italic because paint switches a selected row to that font; the 6 extra
    // pixels are room above and below the text.
    size.setHeight(qMax(size.height(), QFontMetrics(bold).height() + 6));
    return size;
}

TValueListDelegate::TValueListDelegate(const TTovalekTheme *theme, QObject *parent)
    : QStyledItemDelegate(parent), m_theme(theme)
{
}

void TValueListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    const TValueListLook look = m_theme ? m_theme->ValueList : TValueListLook();
    const QRect r = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    QFont font = option.font;
    font.setItalic(false);
    const bool selected = option.state & QStyle::State_Selected;
    if (selected) {
        painter->fillRect(r, ThemeColor(look.CellColor));
        painter->fillRect(r.adjusted(1, 1, -1, -1), ThemeColor(look.SelectedCellColor));
        font.setBold(true);
    } else {
        painter->fillRect(r, ThemeColor(look.CellColor));
        font.setBold(false);
    }

    // A selected first cell frames its whole row; every cell of that row
    // draws its part of the frame so later cells do not paint over it.
    const QAbstractItemView *view = qobject_cast<const QAbstractItemView *>(option.widget);
    // The frame depends on column 0 of the row, not on this cell, so an unselected cell still
    // draws its top and bottom lines. Without an item view in the option there is no selection to
    // ask and no frame.
    const QModelIndex first = index.sibling(index.row(), 0);
    const bool framed = view && view->selectionModel() && view->selectionModel()->isSelected(first);
    if (framed) {
        const int lastColumn = index.model()->columnCount(index.parent()) - 1;
        painter->setPen(ThemeColor(look.SelectedFrameColor));
        painter->drawLine(r.topLeft(), r.topRight());
        painter->drawLine(r.bottomLeft(), r.bottomRight());
        if (index.column() == 0)
            painter->drawLine(r.topLeft(), r.bottomLeft());
        if (index.column() == lastColumn)
            painter->drawLine(r.topRight(), r.bottomRight());
    }

    drawSingleLine(painter, r, itemText(index), font,
                   ThemeColor(selected ? look.SelectedTextColor : look.TextColor), look.TextInset,
                   false);
    painter->restore();
}

void AssignFlatListBoxDrawItem(QAbstractItemView *view, const TTovalekTheme *theme)
{
    if (!view)
        return;
    // setItemDelegate does not take ownership; the view as parent is what deletes the delegate.
    view->setItemDelegate(new TFlatListBoxDelegate(theme, view));
}

void AssignValueListDrawCell(QTableView *view, const TTovalekTheme *theme)
{
    if (!view)
        return;
    view->setItemDelegate(new TValueListDelegate(theme, view));
    view->horizontalHeader()->setHighlightSections(false);
    // The theme's style draws its title row (ThemeStyle.h).
    MarkValueListHeader(view->horizontalHeader(), theme);
}

} // namespace velmora::core
