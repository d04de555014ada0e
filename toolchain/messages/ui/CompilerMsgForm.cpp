/*
 * Shows the rows of a TCompilerMessages model in a tree view whose cells are painted by a delegate
 * of its own. The form owns the model and registers it as the program's Messages list, so rows
 * from the free AddMessage arrive here, and it unregisters the model when it is destroyed. The
 * model's signals do not scroll at once: they fill m_scrolls, which scrollQueued works off from
 * the event loop as soon as the list is visible. A double-click goes to GotoMessageRow, which
 * moves the editor.
 */
#include "toolchain/messages/ui/CompilerMsgForm.h"
#include "core/theme/ui/ThemeStyle.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QTreeView>
#include <QVBoxLayout>

namespace velmora::toolchain::ui {

namespace {

// Set by the constructor, so the form made last is the one returned; null again once that form is
// destroyed.
QPointer<TCompilerMsgForm> g_form;

// The rows draw their own focus (a silver row): no focus frame over them.
class TNoFocusFrameStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        if (element == PE_FrameFocusRect)
            return;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};

// The small picture in front of each message: a grey pointer.
const QPixmap &messagePicture()
{
    // Made on the first call, not at program start, because a QPixmap needs the running
    // application object.
    static const QPixmap picture = [] {
        QPixmap p(8, 8);
        p.fill(Qt::transparent);
        QPainter painter(&p);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x70, 0x70, 0x70));
        QPainterPath arrow;
        arrow.moveTo(1, 0);
        arrow.lineTo(7, 4);
        arrow.lineTo(1, 8);
        arrow.closeSubpath();
        painter.drawPath(arrow);
        return p;
    }();
    return picture;
}

} // namespace

QColor TMessageRowDelegate::kindColor(int kind)
{
    switch (kind) {
    case MsgNote: return QColor(0, 0, 255);
    case MsgWarning: return QColor(255, 128, 0);
    case MsgSuccess: return QColor(0, 128, 0);
    case MsgFailure: return QColor(255, 0, 0);
    // MsgPlain ends here too, so the compiler's error rows are black; red is kept for MsgFailure.
    default: return QColor(0, 0, 0);
    }
}

void TMessageRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    const int column = index.column();
    if (column == TCompilerMessages::ColKind)
        return;
    painter->save();
    const QAbstractItemView *view = qobject_cast<const QAbstractItemView *>(option.widget);
    // Rows are compared, not cells, so the whole current row turns silver. Without a view in
    // option.widget the background is white.
    const bool focused = view && view->currentIndex().row() == index.row();
    painter->fillRect(option.rect, focused ? QColor(0xC0, 0xC0, 0xC0) : QColor(Qt::white));
    const QRect r = option.rect.adjusted(1, 1, -1, -1);
    QFont font = option.font;
    font.setBold(false);
    QColor color(Qt::black);
    int textLeft = r.left() + 2;
    QString text = index.data(Qt::DisplayRole).toString();
    if (column == TCompilerMessages::ColMessage) {
        const int kind = index.data(TCompilerMessages::KindRole).toInt();
        color = kindColor(kind);
        font.setBold(kind == MsgFailure);
        painter->drawPixmap(option.rect.left() + 2, option.rect.top() + 4, messagePicture());
        // The picture covers 2 to 10 pixels from the cell's left edge, so text from 15 on stays
        // clear of it.
        textLeft = option.rect.left() + 15;
        text = text.trimmed();
    }
    painter->setFont(font);
    painter->setPen(color);
    // qMax keeps the width from going below zero in a column narrower than the text's margin.
    const QRect textRect(textLeft, r.top(), qMax(0, r.right() - textLeft), r.height());
    // Measured with the font set above: bold text is wider, and the plain font's measure would cut
    // it too late.
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      QFontMetrics(font).elidedText(text, Qt::ElideRight, textRect.width()));
    painter->restore();
}

QSize TMessageRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    // The picture starts 4 pixels down and is 8 high, so it fits a row of at least 17 even with a
    // small font.
    s.setHeight(qMax(s.height(), 17));
    return s;
}

TCompilerMsgForm::TCompilerMsgForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CompilerMsgForm"));
    setWindowTitle(QStringLiteral("Messages"));
    m_messages = new TCompilerMessages(this);
    m_view = new QTreeView(this);
    m_view->setModel(m_messages);
    // Over the theme's style where the program has it, so the list looks as
    // the other lists do.
    QStyle *base = qobject_cast<core::TThemeStyle *>(QApplication::style())
        ? static_cast<QStyle *>(new core::TThemeStyle(core::IDETheme()))
        : QStyleFactory::create(m_view->style()->name());
    // QProxyStyle takes ownership of its base, so base is a new style object and not the
    // application's own, which would be deleted with the view.
    auto *style = new TNoFocusFrameStyle(base);
    // setStyle does not take ownership; the parent makes the style go with the view.
    style->setParent(m_view);
    m_view->setStyle(style);
    m_view->setItemDelegate(new TMessageRowDelegate(m_view));
    m_view->setRootIsDecorated(false);
    // Lets the view measure one row for all, which holds as long as each row is a single line of
    // text.
    m_view->setUniformRowHeights(true);
    m_view->setAllColumnsShowFocus(true);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setTextElideMode(Qt::ElideRight);
    QHeaderView *header = m_view->header();
    // The last section is the hidden kind column; the message column is to take the free width
    // instead.
    header->setStretchLastSection(false);
    header->resizeSection(TCompilerMessages::ColLineCol, 70);
    header->resizeSection(TCompilerMessages::ColUnit, 140);
    header->setSectionResizeMode(TCompilerMessages::ColMessage, QHeaderView::Stretch);
    header->resizeSection(TCompilerMessages::ColKind, 0);
    header->setSectionHidden(TCompilerMessages::ColKind, true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);

    connect(m_messages, &TCompilerMessages::rowAdded, this, [this](int row) { queueScroll(row, true); });
    connect(m_messages, &TCompilerMessages::scrollToRow, this, [this](int row) { queueScroll(row, false); });
    connect(m_messages, &QAbstractItemModel::modelReset, this, [this] {
        // The queued numbers belong to rows that are gone. A call of scrollQueued still under way
        // then finds an empty queue and does nothing.
        m_scrolls.clear();
        m_lastScrollAdded = false;
    });
    connect(m_view, &QTreeView::doubleClicked, this, &TCompilerMsgForm::rowDoubleClicked);

    // Registered after the connections are made, so that no row added through the list misses its
    // scroll.
    setCompilerMessages(m_messages);
    g_form = this;
}

TCompilerMsgForm::~TCompilerMsgForm()
{
    // Another form may have registered its list since; that one must stay.
    if (CompilerMessages() == m_messages)
        setCompilerMessages(nullptr);
}

void TCompilerMsgForm::AddMessage(const QString &lineCol, const QString &unitName, const QString &text, int kind)
{
    m_messages->AddMessage(lineCol, unitName, text, kind);
}

void TCompilerMsgForm::Clear()
{
    m_messages->Clear();
}

void TCompilerMsgForm::queueScroll(int row, bool added)
{
    // A call is posted only for the first entry; later ones join the queue it will work off.
    if (m_scrolls.isEmpty())
        QMetaObject::invokeMethod(this, &TCompilerMsgForm::scrollQueued, Qt::QueuedConnection);
    // Rows added one after another need only the last scroll, while an explicit request is kept
    // apart. Adding 5, 6 and 7 leaves [7], a request for row 2 makes it [7, 2], and adding 8 gives
    // [7, 2, 8].
    if (added && m_lastScrollAdded && !m_scrolls.isEmpty())
        m_scrolls.last() = row;
    else
        m_scrolls << row;
    m_lastScrollAdded = added;
}

void TCompilerMsgForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // scrollQueued leaves the queue filled while the list is hidden, and queueScroll posts nothing
    // for a queue that is not empty. Without this call the scrolling would never start again.
    if (!m_scrolls.isEmpty())
        QMetaObject::invokeMethod(this, &TCompilerMsgForm::scrollQueued, Qt::QueuedConnection);
}

void TCompilerMsgForm::scrollQueued()
{
    if (!m_view->isVisible())
        return;
    // Copied and emptied first, so that a request made during the scrolling starts a new queue.
    // The rows are visited in order, and the last one decides where the view rests.
    const QList<int> rows = m_scrolls;
    m_scrolls.clear();
    for (const int row : rows)
        m_view->scrollTo(m_messages->index(row, TCompilerMessages::ColMessage));
}

void TCompilerMsgForm::rowDoubleClicked(const QModelIndex &index)
{
    if (!index.isValid() || index.row() >= m_messages->count())
        return;
    GotoMessageRow(m_messages->row(index.row()));
}

TCompilerMsgForm *CompilerMsgForm()
{
    return g_form.data();
}

} // namespace velmora::toolchain::ui
