#include "platform/ui/ActionUpdater.h"
#include "platform/ui/RibbonBar.h"
#include "tests/platform/ui/WidgetTestHelpers.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QEventLoop>
#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QScreen>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using namespace velmora::platform::ui;
using namespace velmora::test;

TEST(RibbonBar, CaptionsOfLargeButtonsBreakIntoTwoBalancedLines)
{
    const QFontMetrics fm(QApplication::font());
    struct Case {
        QString text;
        QStringList lines;
    } cases[] = {
        {QStringLiteral("Open"), {QStringLiteral("Open")}},
        {QStringLiteral("Compile Project"), {QStringLiteral("Compile"), QStringLiteral("Project")}},
        // Padding blanks in a caption are not drawn.
        {QStringLiteral(" Close  All"), {QStringLiteral("Close"), QStringLiteral("All")}},
        {QStringLiteral("Recent Project   "), {QStringLiteral("Recent"), QStringLiteral("Project")}},
        {QStringLiteral("New C-M3 Project"), {QStringLiteral("New C-M3"), QStringLiteral("Project")}},
        {QString(), {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TRibbonButton::captionLines(c.text, fm, TRibbonButton::Kind::Large), c.lines)
            << c.text.toStdString();
    EXPECT_EQ(TRibbonButton::captionLines(QStringLiteral("Save  All"), fm, TRibbonButton::Kind::Small),
              QStringList{QStringLiteral("Save All")});
}

TEST(RibbonBar, PagesTabsAndGroups)
{
    TRibbonBar bar;
    TRibbonPage *start = bar.addPage(QStringLiteral("    Start    "));
    TRibbonPage *hidden = bar.addPage(QStringLiteral("    Addins    "));
    TRibbonPage *view = bar.addPage(QStringLiteral("    View    "));
    bar.setTabVisible(bar.indexOf(hidden), false);
    start->addGroup(QStringLiteral("Start"));
    TRibbonGroup *options = start->addGroup(QStringLiteral("Options"));

    EXPECT_EQ(bar.count(), 3);
    EXPECT_EQ(bar.page(QStringLiteral("View")), view);
    EXPECT_EQ(bar.page(QStringLiteral("Nothing")), nullptr);
    EXPECT_EQ(start->group(QStringLiteral("Options")), options);
    EXPECT_EQ(start->groups().size(), 2);
    EXPECT_FALSE(bar.isTabVisible(1));
    EXPECT_TRUE(bar.isTabVisible(2));

    QList<int> selected;
    QObject::connect(&bar, &TRibbonBar::tabSelected, [&](int index) { selected.append(index); });
    bar.setCurrentPage(view);
    EXPECT_EQ(bar.currentPage(), view);
    EXPECT_TRUE(bar.pager()->isAncestorOf(view));
    // Selecting the current page again reports it too.
    bar.setCurrentIndex(2);
    EXPECT_EQ(selected, (QList<int>{2, 2}));
}

// A page made on demand has its buttons made by the click that first
// selects it, in the order given, and shows them in its first paint; asked
// for its buttons, it is made then.
TEST(RibbonBar, APageMadeOnDemandGetsItsButtonsAtItsFirstSelection)
{
    TRibbonBar bar;
    bar.addPage(QStringLiteral("    Start    "))->addGroup(QStringLiteral("Start"));
    TRibbonPage *run = bar.addPage(QStringLiteral("    Run    "));
    TRibbonPage *code = bar.addPage(QStringLiteral("    Code    "));
    QAction compile(QStringLiteral("Compile")), simulate(QStringLiteral("Simulator")), search(QStringLiteral("Search"));
    QStringList order;
    for (TRibbonPage *page : {run, code})
        page->setMadeOnDemand();
    TRibbonGroup *build = run->addGroup(QStringLiteral("Build Mode"));
    run->whenBuilt([&] { order << "compile"; build->addLargeButton(&compile); });
    run->whenBuilt([&] { order << "simulate"; build->addLargeButton(&simulate); });
    TRibbonGroup *find = code->addGroup(QStringLiteral("Search"));
    code->whenBuilt([&] { find->addLargeButton(&search); });
    bar.resize(600, bar.sizeHint().height());
    bar.show();
    ASSERT_TRUE(waitExposed(&bar));
    EXPECT_FALSE(run->isBuilt());
    EXPECT_TRUE(run->findChildren<TRibbonButton *>().isEmpty());
    EXPECT_EQ(run->group(QStringLiteral("Build Mode")), build);
    EXPECT_FALSE(run->isBuilt());

    mouseClick(bar.tabBar(), bar.tabBar()->tabRect(1).center());
    EXPECT_EQ(bar.currentPage(), run);
    EXPECT_EQ(order, (QStringList{"compile", "simulate"}));
    ASSERT_EQ(build->findChildren<TRibbonButton *>().size(), 2);
    EXPECT_EQ(build->findChildren<TRibbonButton *>().first()->defaultAction(), &compile);
    EXPECT_TRUE(waitUntil([&] { return build->findChildren<TRibbonButton *>().first()->isVisible(); }));
    // Selected again, nothing is made twice; work given now runs at once.
    mouseClick(bar.tabBar(), bar.tabBar()->tabRect(0).center());
    mouseClick(bar.tabBar(), bar.tabBar()->tabRect(1).center());
    run->whenBuilt([&] { order << "now"; });
    EXPECT_EQ(order, (QStringList{"compile", "simulate", "now"}));
    EXPECT_EQ(build->buttons().size(), 2);

    EXPECT_FALSE(code->isBuilt());
    ASSERT_EQ(find->buttons().size(), 1);
    EXPECT_TRUE(code->isBuilt());
}

TEST(RibbonBar, ButtonsFollowTheirActions)
{
    TRibbonBar bar;
    TRibbonGroup *g = bar.addPage(QStringLiteral("Run"))->addGroup(QStringLiteral("Build Mode"));
    QAction compile(QStringLiteral("Compile Project"));
    compile.setToolTip(QStringLiteral("Compile your project (F9)"));
    QAction check(QStringLiteral("Messages"));
    check.setCheckable(true);
    TRibbonButton *large = g->addLargeButton(&compile);
    TRibbonButton *small = g->addSmallButton(&check);
    QList<TRibbonButton *> row = g->addButtonRow({&compile, &check});

    EXPECT_EQ(g->buttons().size(), 4);
    EXPECT_EQ(large->toolTip(), QStringLiteral("Compile your project (F9)"));
    EXPECT_EQ(large->sizeHint().height(), TRibbonGroup::ContentHeight);
    EXPECT_LT(row.first()->sizeHint().width(), small->sizeHint().width());

    // A button's size follows its caption, font and menu part, whatever was
    // measured before.
    int width = small->sizeHint().width();
    check.setText(QStringLiteral("Messages and Output"));
    EXPECT_GT(small->sizeHint().width(), width);
    width = small->sizeHint().width();
    QFont larger = small->font();
    larger.setPointSizeF(larger.pointSizeF() * 2);
    small->setFont(larger);
    EXPECT_GT(small->sizeHint().width(), width);
    width = small->sizeHint().width();
    QMenu more;
    check.setMenu(&more);
    EXPECT_GT(small->sizeHint().width(), width);
    check.setMenu(static_cast<QMenu *>(nullptr));
    EXPECT_EQ(small->sizeHint().width(), width);

    compile.setEnabled(false);
    EXPECT_FALSE(large->isEnabled());
    EXPECT_FALSE(row.first()->isEnabled());
    check.setChecked(true);
    EXPECT_TRUE(small->isChecked());

    // The group's items can be rebuilt.
    g->clear();
    EXPECT_TRUE(g->buttons().isEmpty());
}

// A change of an action's state (the enabling rules make them on idle) is
// shown by its buttons without laying the ribbon out again; a change of what
// it shows is laid out.
TEST(RibbonBar, AnActionsStateChangesItsButtonsWithoutALayout)
{
    TRibbonBar bar;
    TRibbonGroup *g = bar.addPage(QStringLiteral("Run"))->addGroup(QStringLiteral("Build"));
    QAction compile(QStringLiteral("Compile Project"));
    QAction messages(QStringLiteral("Messages"));
    messages.setCheckable(true);
    TRibbonButton *large = g->addLargeButton(&compile);
    TRibbonButton *small = g->addSmallButton(&messages);
    bar.resize(800, 160);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();

    struct TLayouts : QObject {
        QWidget *within;
        int count = 0;
        explicit TLayouts(QWidget *w) : within(w) {}
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (e->type() == QEvent::LayoutRequest && o->isWidgetType()
                && (o == within || within->isAncestorOf(static_cast<QWidget *>(o))))
                ++count;
            return false;
        }
    } layouts(&bar);
    qApp->installEventFilter(&layouts);
    const struct {
        const char *change;
        std::function<void()> make;
        std::function<bool()> shown;
        bool laidOut;
    } cases[] = {
        {"disabled", [&] { compile.setEnabled(false); }, [&] { return !large->isEnabled(); }, false},
        {"enabled", [&] { compile.setEnabled(true); }, [&] { return large->isEnabled(); }, false},
        {"checked", [&] { messages.setChecked(true); }, [&] { return small->isChecked(); }, false},
        {"not checkable", [&] { messages.setCheckable(false); }, [&] { return !small->isCheckable(); }, false},
        {"caption", [&] { compile.setText(QStringLiteral("Build Project")); },
         [&] { return large->text() == QStringLiteral("Build Project"); }, true},
        {"tip", [&] { messages.setToolTip(QStringLiteral("Show the messages")); },
         [&] { return small->toolTip() == QStringLiteral("Show the messages"); }, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.change);
        layouts.count = 0;
        c.make();
        QApplication::processEvents();
        EXPECT_TRUE(c.shown());
        EXPECT_EQ(layouts.count > 0, c.laidOut) << layouts.count << " layouts";
    }
    qApp->removeEventFilter(&layouts);
}

TEST(RibbonBar, SplitButtonRunsItsCommandAboveAndOpensItsMenuBelow)
{
    TRibbonBar bar;
    TRibbonGroup *g = bar.addPage(QStringLiteral("Project"))->addGroup(QStringLiteral("Files"));
    QMenu menu;
    menu.addAction(QStringLiteral("Save project as..."));
    QAction save(QStringLiteral("Save"));
    save.setMenu(&menu);
    QAction add(QStringLiteral("Add Project   "));
    QMenu addMenu;
    addMenu.addAction(QStringLiteral("Add existing Project to Group"));
    add.setMenu(&addMenu);
    TRibbonButton *split = g->addLargeButton(&save, QToolButton::MenuButtonPopup);
    TRibbonButton *dropDown = g->addSmallButton(&add, QToolButton::InstantPopup);
    bar.resize(600, bar.sizeHint().height());
    bar.show();
    ASSERT_TRUE(waitExposed(&bar));

    int triggered = 0;
    QObject::connect(&save, &QAction::triggered, [&] { ++triggered; });
    int menusShown = 0;
    for (QMenu *m : {&menu, &addMenu})
        QObject::connect(m, &QMenu::aboutToShow, [&menusShown, m] {
            ++menusShown;
            QTimer::singleShot(0, m, &QMenu::close);
        });

    mouseClick(split, QPoint(split->width() / 2, 10));
    EXPECT_EQ(triggered, 1);
    EXPECT_EQ(menusShown, 0);

    mouseClick(split, QPoint(split->width() / 2, split->height() - 8));
    EXPECT_EQ(triggered, 1);
    EXPECT_EQ(menusShown, 1);

    // A drop-down only button opens its menu wherever it is pressed.
    int addTriggered = 0;
    QObject::connect(&add, &QAction::triggered, [&] { ++addTriggered; });
    mouseClick(dropDown, QPoint(8, dropDown->height() / 2));
    EXPECT_EQ(menusShown, 2);
    EXPECT_EQ(addTriggered, 0);
}

// The open menu holds the mouse, so a button whose menu was used from the
// mouse never hears it leave: once the menu is gone it must not stay lit.
TEST(RibbonBar, AButtonIsNotLeftLitAfterItsMenuClosesWithTheMouseElsewhere)
{
    TRibbonBar bar;
    TRibbonGroup *g = bar.addPage(QStringLiteral("Project"))->addGroup(QStringLiteral("Project Group"));
    QAction save(QStringLiteral("Save"));
    QMenu saveMenu;
    saveMenu.addAction(QStringLiteral("Save project as..."));
    save.setMenu(&saveMenu);
    QAction add(QStringLiteral("Add Project   "));
    QMenu addMenu;
    addMenu.addAction(QStringLiteral("Add existing Project to Group"));
    add.setMenu(&addMenu);
    struct TCase {
        const char *name;
        TRibbonButton *button;
        QMenu *menu;
    };
    const TCase cases[] = {
        {"split large button", g->addLargeButton(&save, QToolButton::MenuButtonPopup), &saveMenu},
        {"drop-down small button", g->addSmallButton(&add, QToolButton::InstantPopup), &addMenu},
    };
    bar.resize(600, bar.sizeHint().height());
    bar.show();
    ASSERT_TRUE(waitExposed(&bar));

    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        TRibbonButton *b = c.button;
        const QImage idle = b->grab().toImage();
        // The mouse comes over the button, opens its menu and picks an item
        // far from it.
        const QPoint inside(b->width() / 2, b->height() - 6);
        QCursor::setPos(b->mapToGlobal(inside));
        QEnterEvent enter(QPointF(inside), QPointF(b->mapTo(b->window(), inside)), QPointF(b->mapToGlobal(inside)));
        QApplication::sendEvent(b, &enter);
        ASSERT_NE(b->grab().toImage(), idle) << "a hovered button lights up";
        const QMetaObject::Connection pick = QObject::connect(c.menu, &QMenu::aboutToShow, c.menu, [m = c.menu, &bar] {
            QTimer::singleShot(0, m, [m, &bar] {
                QCursor::setPos(bar.mapToGlobal(QPoint(bar.width() - 5, bar.height() - 5)));
                m->close();
            });
        });
        // Under X the grab keeps the leave from the button; the offscreen
        // platform sends one, so it is held back here as X does.
        struct TNoLeave : QObject {
            bool eventFilter(QObject *, QEvent *e) override { return e->type() == QEvent::Leave; }
        } noLeave;
        b->installEventFilter(&noLeave);
        mouseClick(b, inside);
        QObject::disconnect(pick);
        QCoreApplication::processEvents();
        b->removeEventFilter(&noLeave);
        EXPECT_EQ(b->grab().toImage(), idle);
    }
}

TEST(RibbonBar, PagerCanLiveInAnotherWindowAndComeBack)
{
    TRibbonBar bar;
    bar.addPage(QStringLiteral("Start"))->addGroup(QStringLiteral("Start"));
    const int fullHeight = bar.sizeHint().height();
    QWidget container;
    bar.takePager();
    bar.pager()->setParent(&container);
    EXPECT_TRUE(bar.isPagerTaken());
    EXPECT_EQ(bar.pager()->parentWidget(), &container);
    EXPECT_LT(bar.sizeHint().height(), fullHeight);

    bar.restorePager();
    EXPECT_FALSE(bar.isPagerTaken());
    EXPECT_EQ(bar.pager()->parentWidget(), &bar);
    EXPECT_EQ(bar.sizeHint().height(), fullHeight);
    EXPECT_EQ(bar.pager()->height(), TRibbonBar::PagerHeight);
}

TEST(ActionUpdater, RulesAreEvaluatedWhenTheProgramIsIdle)
{
    TActionUpdater updater;
    QAction a(QStringLiteral("a"));
    QAction b(QStringLiteral("b"));
    bool projectOpen = false;
    updater.setEnabledRule(&a, [&] { return projectOpen; });
    updater.setEnabledRule(&b, [&] { return !projectOpen; });
    EXPECT_TRUE(updater.hasRule(&a));

    runEventLoop(10);
    EXPECT_FALSE(a.isEnabled());
    EXPECT_TRUE(b.isEnabled());

    projectOpen = true;
    runEventLoop(10);
    EXPECT_TRUE(a.isEnabled());
    EXPECT_FALSE(b.isEnabled());

    // A replaced rule holds; an action that is gone is skipped.
    updater.setEnabledRule(&a, [] { return false; });
    {
        QAction temporary(QStringLiteral("t"));
        updater.setEnabledRule(&temporary, [] { return true; });
    }
    updater.updateNow();
    EXPECT_FALSE(a.isEnabled());
}

// A key that no widget takes as a shortcut override is offered to the focus
// widget and each of its parents in turn; the rules of the commands with
// keys run once for it, in time for its shortcut, however deep the focus
// widget sits. The others wait for the idle loop.
TEST(ActionUpdater, AKeyRunsTheRulesOnceWhereverTheFocusSits)
{
    for (int depth : {0, 1, 4}) {
        QWidget window;
        QWidget *parent = &window;
        for (int i = 0; i < depth; ++i)
            parent = new QWidget(parent);
        auto *focus = new QWidget(parent);
        focus->setFocusPolicy(Qt::StrongFocus);
        TActionUpdater updater;
        QAction action(QStringLiteral("Step"), &window);
        action.setShortcut(QKeySequence(Qt::Key_F7));
        window.addAction(&action);
        QAction keyless(QStringLiteral("Options"), &window);
        int runs = 0, keylessRuns = 0, triggered = 0;
        bool sessionRuns = false;
        updater.setEnabledRule(&action, [&] {
            ++runs;
            return sessionRuns;
        });
        updater.setEnabledRule(&keyless, [&] {
            ++keylessRuns;
            return true;
        });
        QObject::connect(&action, &QAction::triggered, [&] { ++triggered; });
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        focus->setFocus();
        runEventLoop(10);
        ASSERT_FALSE(action.isEnabled());

        runs = keylessRuns = 0;
        QTest::keyClick(focus, Qt::Key_A);
        EXPECT_EQ(runs, 1) << depth;
        EXPECT_EQ(keylessRuns, 0) << depth;
        sessionRuns = true;
        QTest::keyClick(focus, Qt::Key_F7);
        EXPECT_EQ(triggered, 1) << depth;
    }
}

// The rules follow what the event loop did before it waits: a state changed
// by a timer's work is shown at once; painting alone asks them nothing.
TEST(ActionUpdater, TheIdleLoopAsksTheRulesAfterWorkNotAfterPainting)
{
    // A window that paints again and again, as an animation does.
    struct TAnimation : QWidget {
        int paints = 0;
        void paintEvent(QPaintEvent *) override
        {
            ++paints;
            update();
        }
    };
    TAnimation window;
    TActionUpdater updater;
    QAction action(QStringLiteral("Compile"), &window);
    int runs = 0;
    bool projectOpen = false;
    updater.setEnabledRule(&action, [&] {
        ++runs;
        return projectOpen;
    });
    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    runEventLoop(20);
    ASSERT_FALSE(action.isEnabled());

    runs = 0;
    window.paints = 0;
    runEventLoop(100);
    EXPECT_GE(window.paints, 5);
    EXPECT_LE(runs, 1) << "after " << window.paints << " paints";

    QTimer::singleShot(0, [&] { projectOpen = true; });
    runEventLoop(20);
    EXPECT_TRUE(action.isEnabled());
}

// Keys that reach a widget reporting what they change (through its window,
// as a user's keys do) run no rules until it reports a change; the key
// after the report finds its command as the state now is, though the
// program was not idle in between.
TEST(ActionUpdater, KeysToAWidgetThatReportsItsChangesRunNoRulesUntilItDoes)
{
    // A widget that takes every key (it types it).
    struct TTyping : QWidget {
        QString typed;
        using QWidget::QWidget;
        void keyPressEvent(QKeyEvent *event) override { typed += event->text(); }
    };
    QWidget window;
    auto *editor = new TTyping(&window);
    editor->setFocusPolicy(Qt::StrongFocus);
    TActionUpdater::setKeysReported(editor);
    TActionUpdater updater;
    QAction paste(QStringLiteral("Paste"), &window);
    paste.setShortcut(QKeySequence(Qt::Key_F6));
    window.addAction(&paste);
    QAction keyless(QStringLiteral("Options"), &window);
    int runs = 0, pasted = 0;
    bool canPaste = false;
    updater.setEnabledRule(&paste, [&] {
        ++runs;
        return canPaste;
    });
    updater.setEnabledRule(&keyless, [&] {
        ++runs;
        return true;
    });
    QObject::connect(&paste, &QAction::triggered, [&] { ++pasted; });
    // The program after a key: its event loop about to wait.
    const auto becomeIdle = [] {
        QEventLoop loop;
        const QMetaObject::Connection idle = QObject::connect(
            QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &loop, &QEventLoop::quit);
        loop.exec();
        QObject::disconnect(idle);
    };
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    editor->setFocus();
    becomeIdle();
    ASSERT_FALSE(paste.isEnabled());
    // The first key: the key handling makes what it makes once.
    QTest::keyClick(window.windowHandle(), Qt::Key_X);
    becomeIdle();

    runs = 0;
    for (Qt::Key key : {Qt::Key_A, Qt::Key_B, Qt::Key_Left, Qt::Key_F6}) {
        QTest::keyClick(window.windowHandle(), key);
        becomeIdle();
    }
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(editor->typed, QStringLiteral("xab"));
    EXPECT_EQ(pasted, 0);

    canPaste = true;
    TActionUpdater::stateChanged();
    QTest::keyClick(window.windowHandle(), Qt::Key_F6);
    EXPECT_EQ(pasted, 1);
}

// Keys typed ahead reach the program together, after what changed the
// commands' state (a project opened, a session ended): a command's key finds
// the command as the state now is, though the program was not idle in
// between.
TEST(ActionUpdater, AKeyFindsItsCommandAsTheStateIsNow)
{
    struct Case {
        bool before;
        bool now;
        int triggered;
    } cases[] = {{false, true, 1}, {true, false, 0}, {true, true, 1}};
    for (const Case &c : cases) {
        QWidget window;
        TActionUpdater updater;
        QAction start(QStringLiteral("Start debugging"), &window);
        start.setShortcut(QKeySequence(Qt::Key_F8));
        window.addAction(&start);
        int triggered = 0;
        QObject::connect(&start, &QAction::triggered, [&] { ++triggered; });
        bool projectOpen = c.before;
        updater.setEnabledRule(&start, [&] { return projectOpen; });
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        runEventLoop(10);
        ASSERT_EQ(start.isEnabled(), c.before);

        projectOpen = c.now;
        QTest::keyClick(&window, Qt::Key_F8);
        EXPECT_EQ(triggered, c.triggered) << c.before << " then " << c.now;
    }
}

// The page tabs draw themselves: the selected one white and framed, joined
// to the page; the one under the mouse glowing towards its foot in the same
// frame; the others bare on the tab row.
TEST(RibbonBar, TabsShowTheSelectedAndTheHoveredOneFramed)
{
    TRibbonBar bar;
    bar.addPage(QStringLiteral("    Start    "));
    bar.addPage(QStringLiteral("    Project    "));
    bar.addPage(QStringLiteral("    Run    "));
    bar.resize(600, bar.sizeHint().height());
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    QTabBar *tabs = bar.tabBar();
    EXPECT_TRUE(tabs->styleSheet().isEmpty());
    const TRibbonColors &c = bar.colors();

    QTest::mouseMove(tabs, tabs->tabRect(2).center());
    QHoverEvent hover(QEvent::HoverMove, tabs->tabRect(2).center(), tabs->mapToGlobal(tabs->tabRect(2).center()),
                      QPointF(-1, -1));
    QCoreApplication::sendEvent(tabs, &hover);
    const QImage image = tabs->grab().toImage();
    const auto at = [&](int tab, int dx, int y) { return QColor(image.pixel(tabs->tabRect(tab).left() + dx, y)); };
    const int foot = tabs->height() - 1;
    // The frame's top line, inside its rounded corners, and its sides.
    for (const int tab : {0, 2}) {
        SCOPED_TRACE(tab);
        EXPECT_EQ(at(tab, tabs->tabRect(tab).width() / 2, 0), c.selectedTabBorder);
        EXPECT_EQ(at(tab, 1, foot), c.selectedTabBorder);
        EXPECT_EQ(at(tab, tabs->tabRect(tab).width() - 2, foot), c.selectedTabBorder);
    }
    EXPECT_EQ(at(0, 3, foot), c.pageStart);
    // The glow reaches its colour at the foot, fading out upwards.
    const auto near = [](const QColor &a, const QColor &b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <= 3;
    };
    EXPECT_TRUE(near(at(2, 3, foot), c.hotTabGlow)) << qPrintable(at(2, 3, foot).name());
    EXPECT_FALSE(near(at(2, 3, 2), c.hotTabGlow)) << qPrintable(at(2, 3, 2).name());
    // A tab neither selected nor hovered has no frame.
    EXPECT_NE(at(1, tabs->tabRect(1).width() / 2, 0), c.selectedTabBorder);
    EXPECT_NE(at(1, 3, foot), c.pageStart);
}

// What a button's change of state repaints on the screen (its part of the
// group and of the page under it) is what painting the whole ribbon afresh
// shows: the greyed icon follows a new icon, the caption a new caption.
TEST(RibbonBar, AButtonsRepaintShowsWhatAWholePaintShows)
{
    TRibbonBar bar;
    TRibbonGroup *g = bar.addPage(QStringLiteral("Run"))->addGroup(QStringLiteral("Build"));
    QAction compile(QStringLiteral("Compile Project"));
    QAction check(QStringLiteral("Check"));
    const auto square = [](const QColor &color) {
        QPixmap p(32, 32);
        p.fill(color);
        return QIcon(p);
    };
    compile.setIcon(square(Qt::red));
    check.setIcon(square(Qt::blue));
    g->addLargeButton(&compile);
    g->addSmallButton(&check);
    bar.resize(600, 150);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    waitMs(50);
    const auto onScreen = [&] { return bar.screen()->grabWindow(bar.winId()).toImage().convertToFormat(QImage::Format_RGB32); };
    const auto painted = [&] { return bar.grab().toImage().convertToFormat(QImage::Format_RGB32); };
    const struct {
        const char *change;
        std::function<void()> make;
    } cases[] = {
        {"disabled", [&] { compile.setEnabled(false); }},
        {"a new icon while disabled", [&] { compile.setIcon(square(Qt::green)); }},
        {"the other disabled too", [&] { check.setEnabled(false); }},
        {"enabled again", [&] { compile.setEnabled(true); check.setEnabled(true); }},
        {"disabled again, the old icon", [&] { compile.setIcon(square(Qt::red)); compile.setEnabled(false); }},
        {"a new caption of the group", [&] { g->setCaption(QStringLiteral("Build and Run")); }},
    };
    QImage before = onScreen();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.change);
        c.make();
        waitMs(50);
        const QImage shown = onScreen();
        EXPECT_NE(shown, before) << "nothing repainted";
        EXPECT_EQ(shown, painted());
        before = shown;
    }
}
