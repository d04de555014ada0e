/*
 * Paints real widgets with grab() and compares single pixels with the theme's colours, then checks
 * which widgets carry a style sheet and which style draws them. The pixel tests on lists and the
 * tool bar share a sample window that builds its controls, applies the theme passed in and shows
 * itself before they read any rectangle. The later tests build bare widgets and look at
 * styleSheet() and style() as well as at pixels. A QApplication has to exist first, and its style
 * is shared by all the tests. Each theme is declared before the widgets that use it, so it is
 * destroyed after them.
 */
#include "core/theme/TovalekIDEThemes.h"
#include "core/theme/ui/ThemeDelegates.h"
#include "core/theme/ui/ThemeStyle.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

using namespace velmora::core;

namespace {

// A small window with the controls the theme draws itself: a flat list box,
// a value list, a tool bar and buttons.
struct ThemedSample {
    // Builds the controls, hands the theme's address to the window and the three custom-drawn
    // controls, then selects rows and shows the window. The theme must outlive the sample.
    explicit ThemedSample(TTovalekTheme &theme)
    {
        window = std::make_unique<QWidget>();
        window->setWindowTitle(QStringLiteral("Theme sample"));
        // The selector names the object, so the white background stays with the window itself and
        // is not given to every child widget.
        window->setStyleSheet(QStringLiteral("QWidget#sample { background: white; }"));
        window->setObjectName(QStringLiteral("sample"));
        auto *outer = new QVBoxLayout(window.get());

        header = new QLabel(QStringLiteral("  IDE Options"), window.get());
        header->setProperty("themeRole", QStringLiteral("header"));
        header->setFixedHeight(40);
        outer->addWidget(header);

        toolBar = new QToolBar(window.get());
        toolBar->setIconSize(QSize(16, 16));
        const QStyle *st = QApplication::style();
        toolBar->addAction(st->standardIcon(QStyle::SP_FileIcon), QStringLiteral("New"));
        QAction *open = toolBar->addAction(st->standardIcon(QStyle::SP_DirOpenIcon), QStringLiteral("Open"));
        // The window is the menu's parent and so deletes it; the action merely refers to it.
        open->setMenu(new QMenu(window.get()));
        open->menu()->addAction(QStringLiteral("Recent"));
        checked = toolBar->addAction(st->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("Save"));
        checked->setCheckable(true);
        checked->setChecked(true);
        plain = toolBar->addAction(st->standardIcon(QStyle::SP_BrowserReload), QStringLiteral("Build"));
        toolBar->addAction(st->standardIcon(QStyle::SP_MediaPlay), QStringLiteral("Run"));
        outer->addWidget(toolBar);

        tabs = new QTabWidget(window.get());
        // Made without a parent, like the two pages below: addTab moves each into the tab widget,
        // which then owns it.
        auto *page = new QWidget;
        auto *row = new QHBoxLayout(page);
        tabs->addTab(page, QStringLiteral("Editor Options"));
        tabs->addTab(new QWidget, QStringLiteral("Code Assist"));
        tabs->addTab(new QWidget, QStringLiteral("Tools"));
        list = new QListWidget(page);
        list->addItems({QStringLiteral("LPC1768"), QStringLiteral("LPC1343"), QStringLiteral("SAM3X8E"),
                        QStringLiteral("LPC1549")});
        // Wide enough to leave empty space right of the short names, where the tests sample a
        // row's fill without hitting text.
        list->setFixedSize(170, 120);
        row->addWidget(list);

        values = new QTableWidget(4, 2, page);
        values->setHorizontalHeaderLabels({QStringLiteral("Key"), QStringLiteral("Value")});
        values->verticalHeader()->hide();
        // Selecting one cell's row marks both its key and its value, which the frame checks rely
        // on.
        values->setSelectionBehavior(QAbstractItemView::SelectRows);
        values->setSelectionMode(QAbstractItemView::SingleSelection);
        const char *pairs[][2] = {{"Device", "LPC1768"}, {"Crystal", "12000000"},
                                  {"Flash", "512 KB"}, {"Ram", "64 KB"}};
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 2; ++c)
                values->setItem(r, c, new QTableWidgetItem(QString::fromLatin1(pairs[r][c])));
        // Stretches the value column to the right edge, so the title pixel sampled 10 from that
        // edge lies inside a column title.
        values->horizontalHeader()->setStretchLastSection(true);
        values->setFixedSize(230, 120);
        row->addWidget(values);
        outer->addWidget(tabs);

        auto *options = new QHBoxLayout;
        check = new QCheckBox(QStringLiteral("Show gutter"), window.get());
        check->setChecked(true);
        options->addWidget(check);
        auto *radio = new QRadioButton(QStringLiteral(" //"), window.get());
        radio->setChecked(true);
        options->addWidget(radio);
        options->addWidget(new QRadioButton(QStringLiteral(" { }"), window.get()));
        auto *combo = new QComboBox(window.get());
        combo->addItems({QStringLiteral("JTAG"), QStringLiteral("SWD")});
        options->addWidget(combo);
        outer->addLayout(options);

        auto *edit = new QLineEdit(QStringLiteral("C:/Projects/Blink"), window.get());
        outer->addWidget(edit);

        auto *buttons = new QHBoxLayout;
        buttons->addStretch();
        ok = new QPushButton(QStringLiteral("Save and Apply"), window.get());
        buttons->addWidget(ok);
        buttons->addWidget(new QPushButton(QStringLiteral("Cancel"), window.get()));
        outer->addLayout(buttons);

        ApplyTheme(window.get(), &theme);
        AssignFlatListBoxDrawItem(list, &theme);
        AssignValueListDrawCell(values, &theme);
        AssignToolBarCustomDraw(toolBar, &theme);

        // Rows count from 0: the second row of both lists is the selected one in the tests, and
        // the third serves as the plain one for comparison.
        list->setCurrentRow(1);
        values->selectRow(1);
        window->resize(470, 380);
        window->show();
        // Lets the pending layout and show events run, so that the item rectangles read right
        // after construction are final.
        QApplication::processEvents();
    }

    // Gives null when the tool bar has no tool button for the action, so callers check the result
    // before grabbing it.
    QToolButton *button(QAction *action) const
    {
        return qobject_cast<QToolButton *>(toolBar->widgetForAction(action));
    }

    // The colour of one pixel of a child, from a grab of the child.
    static QColor pixel(QWidget *w, QPoint p)
    {
        // The point is in the widget's own logical coordinates, but the image is in device pixels:
        // at a ratio of 2, (10, 4) is read at (20, 8). Item rectangles are relative to the
        // viewport, so callers pass the viewport and not the view.
        return w->grab().toImage().pixelColor(p * w->devicePixelRatioF());
    }

    // Owns everything the raw pointers below refer to, through Qt's parent chain; they are valid
    // as long as this window lives.
    std::unique_ptr<QWidget> window;
    QLabel *header = nullptr;
    QToolBar *toolBar = nullptr;
    QTabWidget *tabs = nullptr;
    QAction *checked = nullptr;
    QAction *plain = nullptr;
    QListWidget *list = nullptr;
    QTableWidget *values = nullptr;
    QCheckBox *check = nullptr;
    QPushButton *ok = nullptr;
};

const QColor kWhite(0xFF, 0xFF, 0xFF);
// The stored value has blue first: $A3F59E is blue A3, green F5, red 9E, which QColor takes in the
// order red, green, blue.
const QColor kSelectedFill(0x9E, 0xF5, 0xA3); // $A3F59E
const QColor kFrame(0x58, 0xEF, 0x60);        // $60EF58

} // namespace

TEST(ThemeWidgets, StoredColoursBecomeQtColours)
{
    EXPECT_EQ(ThemeColor(0xA3F59E), kSelectedFill);
    // "No colour" has two forms: an invalid QColor for painting code, and the word "transparent"
    // where a colour name is needed.
    EXPECT_FALSE(ThemeColor(clNone).isValid());
    EXPECT_EQ(ThemeColorName(clNone), QStringLiteral("transparent"));
    EXPECT_EQ(ThemeColorName(0x60EF58), QStringLiteral("#58ef60"));
}

TEST(ThemeWidgets, FlatListBoxAndValueListRowsTakeTheThemeColours)
{
    TTovalekTheme theme;
    ThemedSample s(theme);

    // Sample to the right of the (short) item texts.
    const QRect selectedRow = s.list->visualItemRect(s.list->item(1));
    const QRect otherRow = s.list->visualItemRect(s.list->item(2));
    QWidget *lv = s.list->viewport();
    EXPECT_EQ(ThemedSample::pixel(lv, QPoint(selectedRow.right() - 6, selectedRow.center().y())), kSelectedFill);
    EXPECT_EQ(ThemedSample::pixel(lv, selectedRow.topLeft()), kFrame);
    EXPECT_EQ(ThemedSample::pixel(lv, QPoint(otherRow.right() - 6, otherRow.center().y())), kWhite);

    QWidget *tv = s.values->viewport();
    const QRect key = s.values->visualRect(s.values->model()->index(1, 0));
    const QRect value = s.values->visualRect(s.values->model()->index(1, 1));
    const QRect plainValue = s.values->visualRect(s.values->model()->index(2, 1));
    EXPECT_EQ(ThemedSample::pixel(tv, QPoint(value.right() - 6, value.center().y())), kSelectedFill);
    // One frame runs round the whole row: its left edge is read in the key cell here, its top edge
    // in the value cell below.
    EXPECT_EQ(ThemedSample::pixel(tv, QPoint(key.left(), key.center().y())), kFrame);
    EXPECT_EQ(ThemedSample::pixel(tv, QPoint(value.right() - 6, value.top())), kFrame);
    EXPECT_EQ(ThemedSample::pixel(tv, QPoint(plainValue.right() - 6, plainValue.center().y())), kWhite);

    // The title row is silver.
    QWidget *hv = s.values->horizontalHeader()->viewport();
    EXPECT_EQ(ThemedSample::pixel(hv, QPoint(hv->width() - 10, hv->height() / 2)), QColor(0xC0, 0xC0, 0xC0));

    // Saves a picture of the sample when the variable names a file; unset or empty skips it. The
    // folder is made first, since saving does not create it.
    if (const QByteArray shot = qgetenv("VELMORA_THEME_SHOT"); !shot.isEmpty()) {
        const QString path = QString::fromLocal8Bit(shot);
        QDir().mkpath(QFileInfo(path).absolutePath());
        EXPECT_TRUE(s.window->grab().save(path));
    }
}

TEST(ThemeWidgets, ToolBarDrawsItsGradientAndPressedButtons)
{
    TTovalekTheme theme;
    ThemedSample s(theme);

    // Background: the upper half starts at $DFDAD7, the lower half ends near $EBEBEB.
    const QImage bar = s.toolBar->grab().toImage();
    // Taken near the right end, past the five buttons. $DFDAD7 has blue first, so red is expected
    // near D7 and blue near DF; the tolerance allows for the gradient's change one row in.
    const QColor top = bar.pixelColor(bar.width() - 20, 1);
    EXPECT_NEAR(top.red(), 0xD7, 6);
    EXPECT_NEAR(top.blue(), 0xDF, 6);
    const QColor bottom = bar.pixelColor(bar.width() - 20, bar.height() - 2);
    EXPECT_NEAR(bottom.red(), 0xEB, 8);
    EXPECT_NEAR(bottom.green(), 0xEB, 8);

    // A checked button has the pressed look: green, its lower half from $54E815.
    QToolButton *checked = s.button(s.checked);
    ASSERT_NE(checked, nullptr);
    const QImage on = checked->grab().toImage();
    // Three pixels from the left and just below the middle, to miss the icon and land at the start
    // of the lower half. $54E815 means red 15, green E8, blue 54, hence a high green and a low
    // red.
    const QColor lower = on.pixelColor(3, on.height() / 2 + 1);
    EXPECT_GT(lower.green(), 0xD0);
    EXPECT_LT(lower.red(), 0x70);

    // A plain button is drawn without a look of its own until its menu is
    // open, i.e. it is the theme's dropped-down button.
    QToolButton *plain = s.button(s.plain);
    ASSERT_NE(plain, nullptr);
    const QColor idle = plain->grab().toImage().pixelColor(3, plain->height() / 2 + 1);
    EXPECT_GT(idle.red(), 0xB0);
    // Each grab paints the button anew, so the change shows without waiting for a paint event. The
    // pixel must equal the checked button's exactly, and return to the idle colour once the
    // pointer is cleared.
    theme.SetDroppedDownButton(plain);
    const QColor dropped = plain->grab().toImage().pixelColor(3, plain->height() / 2 + 1);
    EXPECT_EQ(dropped, lower);
    theme.SetDroppedDownButton(nullptr);
    EXPECT_EQ(plain->grab().toImage().pixelColor(3, plain->height() / 2 + 1), idle);
}

TEST(ThemeWidgets, ApplyingTwiceKeepsTheWindowsOwnRulesAndAddsNoSheet)
{
    TTovalekTheme theme;
    QWidget w;
    w.setStyleSheet(QStringLiteral("QLabel { color: red; }"));
    ApplyTheme(&w, &theme);
    // A theme that appended its rules to the window's sheet would show here as a changed or
    // doubled text.
    ApplyTheme(&w, &theme);
    EXPECT_EQ(w.styleSheet(), QStringLiteral("QLabel { color: red; }"));
    // Looks at the application's style rather than the window's: applying a theme to one window
    // installs it for the whole program.
    EXPECT_NE(qobject_cast<TThemeStyle *>(QApplication::style()), nullptr);

    // Without a theme nothing changes.
    QWidget bare;
    ApplyTheme(&bare, nullptr);
    EXPECT_TRUE(bare.styleSheet().isEmpty());
}

// A themed window's controls are drawn by the application style itself:
// no style sheet sits above them (the style sheet engine is not made for
// them), only its pop-up menus carry one.
TEST(ThemeWidgets, AThemedWindowsControlsHaveNoStyleSheetAboveThem)
{
    TTovalekTheme theme;
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *values = new QTableWidget(2, 2);
    const QList<QWidget *> controls = {new QPushButton(QStringLiteral("OK")), new QLineEdit, new QSpinBox,
                                       new QComboBox, new QListWidget, new QTabWidget, values};
    // The controls were made without parents; the layout puts them into the form, which then
    // deletes them.
    for (QWidget *w : controls)
        layout->addWidget(w);
    AssignValueListDrawCell(values, &theme);
    ApplyTheme(&form, &theme);
    form.show();
    QApplication::processEvents();
    EXPECT_TRUE(form.styleSheet().isEmpty());
    // Under a style sheet, Qt gives a widget a wrapping style of its own, and this cast would
    // yield null. The header and the scroll bar are added because they are child widgets of the
    // table with a style() of their own.
    for (QWidget *w : controls + QList<QWidget *>{values->horizontalHeader(), values->verticalScrollBar()})
        EXPECT_NE(qobject_cast<TThemeStyle *>(w->style()), nullptr) << w->metaObject()->className();

    auto *menu = new QMenu(&form);
    menu->addAction(QStringLiteral("Cut"));
    // Polishing normally comes with the first show; asking for it here brings the menu's sheet
    // without opening the menu.
    menu->ensurePolished();
    EXPECT_TRUE(menu->styleSheet().contains(QLatin1String("QMenu::item")));

    // A push button made at run time outside a themed window is drawn the
    // same way, without a sheet of its own.
    QPushButton loose(QStringLiteral("OK"));
    ApplyRBButtonColors(&loose, &theme);
    // Equal sizes make the same point fall on the same place in both buttons' faces; two pixels
    // from the top it is above the text.
    loose.resize(controls.front()->size());
    EXPECT_TRUE(loose.styleSheet().isEmpty());
    const QPoint middle(loose.width() / 2, 2);
    EXPECT_EQ(ThemedSample::pixel(&loose, middle), ThemedSample::pixel(controls.front(), middle));
}

TEST(ThemeWidgets, AWindowInsideAThemedOneTakesTheThemeFromThereUnlessItHasRulesOfItsOwn)
{
    TTovalekTheme theme;
    // Stored with blue first, this is red C8, green A0, blue 40. An edit painted without the theme
    // would not have this face, so the pixel checks at the end can tell the two apart.
    theme.ColorManager.FlatEditColors.MainColor = 0x40A0C8; // not the stock white
    QWidget main;
    main.setStyleSheet(QStringLiteral("QStatusBar { background: white; }"));
    ApplyTheme(&main, &theme);
    EXPECT_EQ(main.styleSheet(), QStringLiteral("QStatusBar { background: white; }"));

    auto *plain = new QWidget(&main);       // no rules of its own
    auto *own = new QWidget(&main);         // rules of its own
    own->setStyleSheet(QStringLiteral("QLabel { color: red; }"));
    auto *between = new QWidget(&main);     // under a sheet without the theme
    between->setStyleSheet(QStringLiteral("QLabel { color: blue; }"));
    auto *below = new QWidget(between);
    auto *deeper = new QWidget(new QWidget(plain)); // the nearest sheet is main's
    QWidget alone;                          // a window of its own
    // Each window keeps just its own rules.
    const struct {
        QWidget *window;
        QString sheet;
    } cases[] = {{plain, QString()},
                 {own, QStringLiteral("QLabel { color: red; }")},
                 {below, QString()},
                 {deeper, QString()},
                 {&alone, QString()}};
    for (const auto &c : cases) {
        ApplyTheme(c.window, &theme);
        EXPECT_EQ(c.window->styleSheet(), c.sheet);
    }

    // First themed as a window of its own, then moved into a themed one and themed again: neither
    // call may leave a sheet behind. Being declared after main, it is destroyed first and leaves
    // main's children, so main does not try to delete an object on the stack.
    QWidget moved;
    ApplyTheme(&moved, &theme);
    moved.setParent(&main);
    ApplyTheme(&moved, &theme);
    EXPECT_TRUE(moved.styleSheet().isEmpty());

    // Either way an edit inside looks the theme's.
    const auto editFace = [](QWidget *window) {
        // The edit is made after the theme was applied, so it also shows that later children are
        // themed. It has no text, and (40, 11) is the centre of its 80 x 22 face.
        auto *edit = new QLineEdit(window);
        edit->resize(80, 22);
        return edit->grab().toImage().pixelColor(40, 11);
    };
    const QColor face = ThemeColor(theme.ColorManager.FlatEditColors.MainColor);
    // With a white face the comparisons below could pass without any theme, so the test stops here
    // in that case.
    ASSERT_NE(face, QColor(Qt::white));
    EXPECT_EQ(editFace(plain), face);
    EXPECT_EQ(editFace(deeper), face);
    EXPECT_EQ(editFace(&alone), face);
    EXPECT_EQ(editFace(own), face);
    EXPECT_EQ(editFace(below), face);
    EXPECT_EQ(editFace(&moved), face);
}
