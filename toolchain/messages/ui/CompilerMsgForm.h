#pragma once

// The "Messages" tool window: the rows of the Messages list (the model of
// toolchain/messages/CompilerMsgUnit.h), drawn in the colour of their kind. A
// double-click on a row with a location leads an open editor to its line.

#include "toolchain/messages/CompilerMsgUnit.h"

#include <QStyledItemDelegate>
#include <QWidget>

class QTreeView;

namespace velmora::toolchain::ui {

// Draws one cell of a Messages row: a silver background for the focused
// row, white otherwise; the location and the unit in black regular text 2
// pixels into their columns; the message in its kind's colour and style
// after the window's small picture. The kind column is not drawn.
class TMessageRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Text colour of a row kind (black for kinds without a colour of their own).
    static QColor kindColor(int kind);
};

class TCompilerMsgForm : public QWidget
{
    Q_OBJECT
public:
    // Creates the Messages list and makes it the program's (CompilerMessages()).
    explicit TCompilerMsgForm(QWidget *parent = nullptr);
    ~TCompilerMsgForm() override;

    TCompilerMessages *messages() { return m_messages; }
    QTreeView *view() const { return m_view; }

    void AddMessage(const QString &lineCol, const QString &unitName, const QString &text, int kind);
    void Clear();

private:
    // Scrolls to a row at the end of the current turn of the event loop:
    // each scroll lays all the rows out again, and a build adds its rows one
    // by one. The scrolls are made in the order asked for, a run of added
    // rows as a scroll to the last of them (where scrolling to each in turn
    // would have ended too). While the list is hidden (a build that succeeds
    // leaves it closed) they wait until it shows.
    void queueScroll(int row, bool added);
    void scrollQueued();
    void showEvent(QShowEvent *event) override;
    void rowDoubleClicked(const QModelIndex &index);

    TCompilerMessages *m_messages;
    QTreeView *m_view;
    QList<int> m_scrolls;          // rows to scroll to, in order
    bool m_lastScrollAdded = false; // the last of them is an added row
};

// The Messages window of the running program (nullptr while none exists).
TCompilerMsgForm *CompilerMsgForm();

} // namespace velmora::toolchain::ui
