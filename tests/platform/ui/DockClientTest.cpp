/*
 * Checks that dock windows report whether they are shown, swap their content, are made by name
 * through registered factories, and keep their layout across a save and a load. Tests that need a
 * main window build a Window, whose three docks start in known areas, so a moved, floating or
 * hidden dock can be told from the default. The layout tests write to a temporary folder and read
 * the file into a fresh Window; damaged input must be refused and leave the docks where they were.
 */
#include "platform/ui/DockClient.h"
#include "platform/ui/DockLayout.h"
#include "tests/platform/ui/WidgetTestHelpers.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTextEdit>
#include <gtest/gtest.h>

using namespace velmora::platform::ui;
using namespace velmora::test;

namespace {

// A main window with three dock windows, as a program would have.
struct Window {
    // Owns the docks as their Qt parent, so the raw pointers below are valid only as long as this
    // Window.
    QMainWindow main;
    TDockClient *a;
    TDockClient *b;
    TDockClient *c;
    Window()
    {
        main.setCentralWidget(new QTextEdit);
        a = new TDockClient(QStringLiteral("AForm"), QStringLiteral("A"), &main);
        b = new TDockClient(QStringLiteral("BForm"), QStringLiteral("B"), &main);
        c = new TDockClient(QStringLiteral("CForm"), QStringLiteral("C"), &main);
        for (TDockClient *d : {a, b, c})
            d->setContent(new QLabel(d->windowTitle()));
        main.addDockWidget(Qt::LeftDockWidgetArea, a);
        main.addDockWidget(Qt::RightDockWidgetArea, b);
        main.addDockWidget(Qt::RightDockWidgetArea, c);
        main.tabifyDockWidget(b, c);
        main.resize(900, 600);
    }
};

} // namespace

TEST(DockClient, ShownFlagFollowsShowHideAndCloseButNotMinimising)
{
    Window w;
    int changes = 0;
    // Tally for the final count of 5: main window shown, hide, show, close, show. Minimising must
    // add nothing.
    QObject::connect(w.b, &TDockClient::shownChanged, [&] { ++changes; });
    EXPECT_FALSE(w.b->shown());
    w.main.show();
    ASSERT_TRUE(waitExposed(&w.main));
    // Both windows of a tabbed panel count as shown.
    EXPECT_TRUE(w.b->shown());
    EXPECT_TRUE(w.c->shown());

    w.b->hide();
    EXPECT_FALSE(w.b->shown());
    w.b->show();
    EXPECT_TRUE(w.b->shown());
    w.b->close();
    EXPECT_FALSE(w.b->shown());
    w.b->show();

    w.main.showMinimized();
    QApplication::processEvents();
    EXPECT_TRUE(w.a->shown());
    EXPECT_TRUE(w.b->shown());
    EXPECT_EQ(changes, 5);
}

TEST(DockClient, ContentReplacesThePreviousOne)
{
    TDockClient dock(QStringLiteral("XForm"), QStringLiteral("X"));
    EXPECT_EQ(dock.formName(), QStringLiteral("XForm"));
    QPointer<QWidget> page = createEmptyDockPage(QStringLiteral("X"));
    dock.setContent(page);
    auto *real = new QLabel(QStringLiteral("real"));
    dock.setContent(real);
    EXPECT_EQ(dock.content(), real);
    // A widget dropped with deleteLater dies only when its deferred delete event is handled, and
    // no event loop runs here, so such events are sent by hand. The QPointer then turns null.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(page.isNull());
}

TEST(DockClient, Registry)
{
    EXPECT_FALSE(dockFormFactory(QStringLiteral("NoSuchForm")));
    static TDockFormRegistration reg(QStringLiteral("RegisteredForm"),
                                     [](QWidget *parent) { return new QLabel(QStringLiteral("one"), parent); });
    DockFormFactory f = dockFormFactory(QStringLiteral("RegisteredForm"));
    ASSERT_TRUE(f);
    // Made without a parent, so the test owns the label; the reset below deletes it and takes the
    // second one.
    std::unique_ptr<QWidget> made(f(nullptr));
    EXPECT_EQ(qobject_cast<QLabel *>(made.get())->text(), QStringLiteral("one"));
    // A later registration wins.
    registerDockForm(QStringLiteral("RegisteredForm"), [](QWidget *parent) { return new QLabel(QStringLiteral("two"), parent); });
    made.reset(dockFormFactory(QStringLiteral("RegisteredForm"))(nullptr));
    EXPECT_EQ(qobject_cast<QLabel *>(made.get())->text(), QStringLiteral("two"));
}

TEST(DockLayout, RoundTripKeepsPanelsFloatingAndHiddenWindows)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("DockInfos.ini"));
    {
        // The inner scope destroys the first window before the load, so only the file can carry
        // its layout over.
        Window w;
        w.main.show();
        ASSERT_TRUE(waitExposed(&w.main));
        w.main.addDockWidget(Qt::BottomDockWidgetArea, w.a);
        w.c->hide();
        w.b->setFloating(true);
        ASSERT_TRUE(saveDockLayout(w.main, file));
    }
    // Starts from the defaults: a on the left, b docked, c not hidden. The checks below therefore
    // fail unless the load changed them.
    Window w;
    w.main.show();
    ASSERT_TRUE(waitExposed(&w.main));
    ASSERT_TRUE(loadDockLayout(w.main, file));
    EXPECT_EQ(w.main.dockWidgetArea(w.a), Qt::BottomDockWidgetArea);
    EXPECT_TRUE(w.b->isFloating());
    EXPECT_TRUE(w.c->isHidden());
    EXPECT_FALSE(w.c->shown());
}

TEST(DockLayout, MissingOrDamagedFilesChangeNothing)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("DockInfos.ini"));
    Window good;
    ASSERT_TRUE(saveDockLayout(good.main, file));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray valid = f.readAll();
    f.close();
    // Skips the six characters of "State=", so left(statePos + 20) keeps the key and the first 20
    // characters of its value.
    const int statePos = valid.indexOf("State=") + 6;

    struct Case {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"binary", QByteArray("\x00\xff\x13\x37garbage\x00", 12)},
        {"cut short", valid.left(statePos + 20)},
        {"not base64", valid.left(statePos) + "!!!not-base64!!!\r\n"},
        {"other version", QByteArray(valid).replace("Version=1", "Version=7")},
        {"no section", valid.mid(valid.indexOf('\n') + 1)},
    };
    for (const Case &c : cases) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(c.bytes);
        out.close();
        Window w;
        // Top is neither the constructor's left area nor the one in the saved file, so a refused
        // load that still moved the dock would show.
        w.main.addDockWidget(Qt::TopDockWidgetArea, w.a);
        EXPECT_FALSE(loadDockLayout(w.main, file)) << c.what;
        EXPECT_EQ(w.main.dockWidgetArea(w.a), Qt::TopDockWidgetArea) << c.what;
    }
    Window w;
    EXPECT_FALSE(loadDockLayout(w.main, dir.filePath(QStringLiteral("missing.ini"))));

    // No regular file: refused at once (a FIFO that would give a valid layout
    // to a reader waiting on it included).
    for (const auto kind : {velmora::test::HostileFile::LinkToDevZero, velmora::test::HostileFile::Fifo,
                            velmora::test::HostileFile::LinkToFifo}) {
        // Lives for one pass, so each is gone before the next kind takes the same path.
        velmora::test::HostileFile hostile(file, kind, valid);
        EXPECT_FALSE(readDockLayout(file).has_value()) << velmora::test::HostileFile::name(kind);
        EXPECT_FALSE(hostile.releasedAReader());
    }
}
