#pragma once

// The theme's owner-drawn lists: flat list boxes and value lists (name and
// value grids). A window hands its list or table to the matching Assign...
// function; the view then draws its rows in the theme's colours.

#include "core/theme/TovalekIDEThemes.h"

#include <QStyledItemDelegate>

class QAbstractItemView;
class QTableView;

namespace velmora::core {

// Flat list box rows: white with black text, 4 pixels in from both sides,
// elided at the end; the selected row framed in the theme's frame colour,
// filled in its selection colour, its text bold italic.
class TFlatListBoxDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit TFlatListBoxDelegate(const TTovalekTheme *theme, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    const TTovalekTheme *m_theme;
};

// Value-list cells: white with black text 2 pixels from the left; a selected
// cell filled one pixel inside its border, its text green and bold, and a
// row whose first cell is selected framed across the whole width.
class TValueListDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit TValueListDelegate(const TTovalekTheme *theme, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

private:
    const TTovalekTheme *m_theme;
};

// Give a list view the flat list box look.
void AssignFlatListBoxDrawItem(QAbstractItemView *view, const TTovalekTheme *theme = IDETheme());
// Give a table the value-list look; its horizontal header is the title row
// (silver, black regular text).
void AssignValueListDrawCell(QTableView *view, const TTovalekTheme *theme = IDETheme());

} // namespace velmora::core
