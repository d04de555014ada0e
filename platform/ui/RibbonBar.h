#pragma once

// A ribbon bar: a row of tabs over a page area; each page holds groups of
// large buttons (32-pixel icon above a caption of up to two lines), small
// buttons stacked three to a column (16-pixel icon beside the caption), rows
// of icon-only buttons and small widgets (edit boxes, lists, labels). The
// buttons show QActions: caption, icon, tool tip, checked and enabled state
// and the drop-down menu come from the action; shortcuts are the actions' own
// and work while the window that holds the actions is active.

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointer>
#include <QStaticText>
#include <QString>
#include <QStringList>
#include <QToolButton>
#include <QWidget>

#include <functional>

class QAction;
class QHBoxLayout;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

namespace velmora::platform::ui {

// The ribbon's colours; the program fills them from its colour theme.
struct TRibbonColors {
    QColor tabRowStart{0xF4, 0xF6, 0xF8};
    QColor tabRowEnd{0xE3, 0xE7, 0xEB};
    QColor tabText{0x20, 0x33, 0x20};
    QColor selectedTabBorder{0x8E, 0xA8, 0x8E};
    QColor hotTabGlow{0xBF, 0xF6, 0xBF};
    QColor pageStart{0xFF, 0xFF, 0xFF};
    QColor pageEnd{0xE6, 0xEB, 0xE8};
    QColor pageBorder{0xB6, 0xBE, 0xB8};
    QColor groupCaption{0x3C, 0x55, 0x3C};
    QColor groupSeparator{0xC8, 0xD0, 0xCA};
    QColor buttonText{0x1A, 0x1A, 0x1A};
    QColor disabledText{0x9A, 0x9A, 0x9A};
    // Hovered and pressed buttons: upper and lower half gradients.
    QColor hotTopStart{0xFF, 0xFF, 0xFF};
    QColor hotTopEnd{0xD9, 0xFB, 0xD7};
    QColor hotBottomStart{0xB4, 0xF5, 0xA9};
    QColor hotBottomEnd{0xEF, 0xFD, 0xEE};
    QColor hotBorder{0x7C, 0xC8, 0x74};
    QColor pressedTopStart{0xA3, 0xF3, 0x81};
    QColor pressedTopEnd{0x77, 0xEE, 0x44};
    QColor pressedBottomStart{0x54, 0xE8, 0x15};
    QColor pressedBottomEnd{0x99, 0xF2, 0x73};
    QColor pressedBorder{0x4C, 0x9E, 0x3C};
};

// One button of a group. Its look depends on the kind; everything else is
// the QToolButton's (a default action, a popup mode for drop-downs).
class TRibbonButton : public QToolButton
{
    Q_OBJECT
public:
    enum class Kind { Large, Small, IconOnly };

    TRibbonButton(Kind kind, QAction *action, QWidget *parent = nullptr);
    Kind kind() const { return m_kind; }
    void setColors(const TRibbonColors *colors) { m_colors = colors; update(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The caption split as drawn (large buttons use up to two lines).
    static QStringList captionLines(const QString &text, const QFontMetrics &fm, Kind kind);

protected:
    void actionEvent(QActionEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    bool hasMenuPart() const;
    QRect menuPartRect() const;
    QString plainText() const;
    // The caption's lines, their widths and the size hint, with what they
    // were measured for.
    struct TMeasure {
        QString text;
        QFont font;
        int dpi = 0;
        bool menuPart = false;
        QStringList lines;
        QList<int> widths;
        // The lines laid out once, for every paint.
        QList<QStaticText> texts;
        QSize hint;
    };
    const TMeasure &measure() const;
    // What the button takes from its action besides its state: a change of
    // the action that keeps all of it changes the button's state only.
    struct TLook {
        QString iconText;
        qint64 icon = 0;
        QString toolTip;
        QString statusTip;
        QString whatsThis;
        QFont font;
        const QObject *menu = nullptr;
        bool operator==(const TLook &o) const
        {
            return iconText == o.iconText && icon == o.icon && toolTip == o.toolTip && statusTip == o.statusTip
                   && whatsThis == o.whatsThis && font == o.font && menu == o.menu;
        }
    };
    static TLook lookOf(const QAction *action);
    TLook m_look;

    Kind m_kind;
    const TRibbonColors *m_colors = nullptr;
    bool m_hot = false;
    bool m_hotMenu = false;
    mutable TMeasure m_measure;
};

class TRibbonGroup : public QWidget
{
    Q_OBJECT
public:
    explicit TRibbonGroup(const QString &caption, QWidget *parent = nullptr);

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);

    // A large button; a drop-down action (one with a menu) is shown with
    // `mode`: MenuButtonPopup splits the button into its command and its
    // menu, InstantPopup makes the whole button open the menu.
    TRibbonButton *addLargeButton(QAction *action,
                                  QToolButton::ToolButtonPopupMode mode = QToolButton::MenuButtonPopup);
    // A small button in the current column (a new column after three rows).
    TRibbonButton *addSmallButton(QAction *action,
                                  QToolButton::ToolButtonPopupMode mode = QToolButton::MenuButtonPopup);
    // A row of icon-only buttons taking one row of the current column.
    QList<TRibbonButton *> addButtonRow(const QList<QAction *> &actions);
    // A widget taking one row of the current column.
    void addSmallWidget(QWidget *widget);
    // Starts a new column for the small items that follow.
    void beginColumn();
    // Removes every item (for groups whose buttons are rebuilt).
    void clear();
    // Its items at fixed places: the first `left` pixels from the group's
    // left edge, `spacing` pixels between them, `right` after the last, and
    // kept at the left when the caption makes the group wider.
    void setItemPlaces(int left, int spacing, int right);

    // Its buttons; its page is made first when it waits (setMadeOnDemand).
    QList<TRibbonButton *> buttons() const;
    void setColors(const TRibbonColors *colors);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int ContentHeight = 66;
    static constexpr int CaptionHeight = 17;
    static constexpr int RowsPerColumn = 3;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *smallColumn();

    QString m_caption;
    // The caption as last shown, elided to the width it had.
    struct {
        QString caption;
        QFont font;
        int width = -1;
        QString text;
    } m_elided;
    QHBoxLayout *m_columns;
    QVBoxLayout *m_current = nullptr;
    int m_rowsInCurrent = 0;
    const TRibbonColors *m_colors = nullptr;
};

class TRibbonPage : public QWidget
{
    Q_OBJECT
public:
    explicit TRibbonPage(const QString &caption, QWidget *parent = nullptr);

    QString caption() const { return m_caption; }
    TRibbonGroup *addGroup(const QString &caption);
    // The first group of that caption, or nullptr.
    TRibbonGroup *group(const QString &caption) const;
    QList<TRibbonGroup *> groups() const;
    void setColors(const TRibbonColors *colors);

    // A page whose buttons are made when they are first wanted: the work
    // given to whenBuilt waits until the page is first selected or a
    // group's buttons are asked for. Without this, a page is made at once.
    void setMadeOnDemand();
    bool isBuilt() const { return m_built; }
    void ensureBuilt();
    // Runs `work` once the page is made: at once when it is, else in the
    // order given when it is made.
    void whenBuilt(std::function<void()> work);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_caption;
    QHBoxLayout *m_layout;
    const TRibbonColors *m_colors = nullptr;
    bool m_built = true;
    QList<std::function<void()>> m_waiting;
};

class TRibbonBar : public QWidget
{
    Q_OBJECT
public:
    explicit TRibbonBar(QWidget *parent = nullptr);
    // A page area taken out into another window goes with the ribbon.
    ~TRibbonBar() override;

    // A new page with its tab; the caption is shown as given.
    TRibbonPage *addPage(const QString &caption);
    int count() const;
    TRibbonPage *page(int index) const;
    // The first page whose caption, without its blanks, is `name`.
    TRibbonPage *page(const QString &name) const;
    int indexOf(TRibbonPage *page) const;

    int currentIndex() const;
    TRibbonPage *currentPage() const;
    void setCurrentIndex(int index);
    void setCurrentPage(TRibbonPage *page);

    // A hidden tab keeps its page but offers no way to it.
    void setTabVisible(int index, bool visible);
    bool isTabVisible(int index) const;

    // Widgets at the left and right end of the tab row.
    void setCornerWidget(QWidget *widget, Qt::Corner corner);
    // The row above the tabs (for an icon, a title and window buttons);
    // hidden until something is put there.
    QWidget *titleRow() const { return m_titleRow; }
    // Shows the title row, sized so that it and the tab row are `height`
    // pixels high together.
    void setBarHeight(int height);
    QWidget *tabRow() const { return m_tabRow; }
    QTabBar *tabBar() const { return m_tabs; }

    // The page area. It can be taken out into another window and put back.
    QWidget *pager() const;
    void takePager();
    void restorePager();
    bool isPagerTaken() const { return m_pagerTaken; }

    const TRibbonColors &colors() const { return m_colors; }
    void setColors(const TRibbonColors &colors);

    static constexpr int PagerHeight = 89;

signals:
    // A tab was selected, by the user or by setCurrentIndex.
    void tabSelected(int index);
    // The user clicked a tab (also the one already selected).
    void tabClicked(int index);

protected:
    void paintEvent(QPaintEvent *event) override;

private:

    TRibbonColors m_colors;
    QWidget *m_titleRow;
    QWidget *m_tabRow;
    QHBoxLayout *m_tabRowLayout;
    QTabBar *m_tabs;
    QPointer<QStackedWidget> m_pager;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_leftCorner;
    QPointer<QWidget> m_rightCorner;
    bool m_pagerTaken = false;
};

} // namespace velmora::platform::ui
