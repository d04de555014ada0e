// The build window over a whole build with a stand-in compiler
// (tests/data/build/stub-compiler.sh as Bin/fpcvexa). With VELMORA_SHOTS_DIR
// set, the build window and the Messages window are saved as pictures there
// after a failed and a successful build.

#include "core/data/DataFile.h"
#include "core/data/EmbeddedCompilerUtils.h"
#include "core/base/Exceptions.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "tests/support/TestSupport.h"
#include "toolchain/build/CompilerWindowUnit.h"
#include "toolchain/messages/ui/CompilerMsgForm.h"
#include "toolchain/build/ui/CompilerWindowForm.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

using namespace velmora;
using namespace velmora::toolchain;
using namespace velmora::toolchain::ui;

namespace {

// Runs whole builds through the build window and checks what its labels, picture, progress bar and
// close timer show while a build runs and after it. The fixture lays out a temporary installation
// with a stub compiler and a minimal project, and the tests steer the stub with small files in Bin
// before they call BuildProject. A window made with new frees itself when its timer closes it, so
// the tests hold it in a QPointer and wait for that to become null. Where a window is to be kept,
// or stands on the stack, WA_DeleteOnClose is turned off first. The window of the running build is
// also held in a global, which has to be empty again once the window has gone.
const char kHex[] = ":10000000000102030405060708090A0B0C0D0E0F78\n"
                    ":10001000000102030405060708090A0B0C0D0E0F68\n"
                    ":00000001FF\n";

class CompilerWindowFormTest : public ::testing::Test
{
protected:
    // The fixture is made anew for each test, so files and project settings do not carry over. The
    // folders are declared before the project and therefore outlast it.
    test::TempInstallTree tree;
    QTemporaryDir projectDir;
    core::TIDEProject project;
    // Both paths end in a slash, so file names are appended to them directly.
    QString root;
    QString folder;

    void SetUp() override
    {
        root = QDir::cleanPath(tree.path()) + '/';
        folder = QDir::cleanPath(projectDir.path()) + '/';
        const QString stub = root + "Bin/fpcvexa";
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its compiler.
        ASSERT_TRUE(QFile::copy(test::dataPath("build/stub-compiler.sh"), stub));
        // The script can only be started as a program with the execute bit, which is added to the
        // bits the copy already has.
        QFile::setPermissions(stub, QFile::permissions(stub) | QFile::ExeOwner);
        for (const char *tool : {"as", "ar", "ld", "objcopy", "objdump", "strip"})
            test::writeFile(root + "Bin/" + tool, "");
        // The temporary data file is gone at the end of this statement, before any build opens the
        // container. The section is the device that the project is given below.
        core::TDataFile(root + "Libs/SysCfg.ecl").WriteStream("LPC1768", "RELEASE_SHORT_ppuFile", "ppu");

        project.SetFileName(folder + "Blink.kvproj");
        project.SetDevice("LPC1768");
        project.SetManualSysInit(true);
        QStringList sysinit = {"unit SysInit;", "interface", "implementation", "end."};
        // The header is added to the list in place, so this has to come before the lines are
        // joined and written.
        core::AddSysInitHeader(sysinit);
        test::writeFile(folder + "Blink.sysinit", sysinit.join("\r\n").toLatin1() + "\r\n");
        test::writeFile(folder + "Blink.tps", "program Blink;\r\nuses SysInit;\r\nbegin\r\nend.\r\n");
    }

    // Sets the text the stub compiler prints. It has to be called before BuildProject to count for
    // that build.
    void stubOutput(const QByteArray &text) { test::writeFile(root + "Bin/stub-output.txt", text); }

    // Does nothing unless the variable names a folder, so an ordinary run leaves no pictures
    // behind.
    static void shot(QWidget &w, const char *name)
    {
        const QString dir = qEnvironmentVariable("VELMORA_SHOTS_DIR");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        w.grab().save(QDir(dir).filePath(QString::fromLatin1(name)));
    }
};

} // namespace

TEST_F(CompilerWindowFormTest, SuccessfulBuildShowsTheHexSizeAndCloses)
{
    TCompilerMsgForm messages;
    messages.resize(760, 200);
    messages.show();
    stubOutput("Target OS: Embedded\nCompiling Blink.tps\nCompiling SysInit.tps\nAssembling sysinit\n"
               "Assembling blink\nLinking Blink\n42 lines compiled, 0.1 sec\n");
    test::writeFile(root + "Bin/stub-hex.txt", kHex);

    QPointer<TCompilerWindowForm> window = new TCompilerWindowForm(&project);
    // Registered here so that the end of the test can see the global cleared along with the
    // window.
    setCompilerWindowForm(window);
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(window->pictureIndex(), 0);
    EXPECT_FALSE(window->Timer()->isActive());
    window->show();

    ASSERT_TRUE(window->BuildProject(bmRelease));
    EXPECT_EQ(window->ActionLabel()->text(), "Compilation completed.");
    // The size counts data bytes, not the length of the file: kHex has two records of 10 hex, or
    // 16, bytes each, and its end record adds none, so 16 + 16 = 32.
    EXPECT_EQ(window->TaskLabel()->text(), "Hex file size: 32 bytes.");
    EXPECT_EQ(window->pictureIndex(), 1);
    EXPECT_EQ(window->CompileProgress()->value(), 100);
    EXPECT_TRUE(window->Timer()->isActive());
    EXPECT_EQ(window->Timer()->interval(), 1000);
    EXPECT_FALSE(window->mask().isEmpty());
    EXPECT_FALSE(window->mask().contains(QPoint(0, 0))); // rounded corner
    EXPECT_EQ(messages.messages()->rows().last().Text, "Blink.kvproj was compiled successfully !");
    // Lets pending updates reach the widgets before the pictures are taken.
    QApplication::processEvents();
    shot(*window, "build-window-success.png");
    shot(messages, "messages-success.png");

    // The timer closes and frees the window, and the global goes with it.
    QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), 5000);
    EXPECT_EQ(CompilerWindowForm(), nullptr);
}

// The steps of a build reach a shown window once per turn of the event loop:
// the progress bar takes one value for everything done before the compiler
// runs and one when the build has ended, not one per step.
TEST_F(CompilerWindowFormTest, TheStepsOfATurnReachTheWindowOnce)
{
    TCompilerMsgForm messages;
    stubOutput("Target OS: Embedded\nLinking Blink\n42 lines compiled, 0.1 sec\n");
    test::writeFile(root + "Bin/stub-hex.txt", kHex);
    QPointer<TCompilerWindowForm> window = new TCompilerWindowForm(&project);
    window->show();
    QStringList seen; // the labels each time the bar moves
    // The labels are read inside the signal, so the expected texts must already be in place when
    // the bar moves.
    QObject::connect(window->CompileProgress(), &QProgressBar::valueChanged, [&](int value) {
        seen << QString("%1 %2 / %3").arg(value).arg(window->ActionLabel()->text(), window->TaskLabel()->text());
    });
    int steps = 0;
    QObject::connect(window->job(), &TBuildJob::progressChanged, [&] { ++steps; });
    ASSERT_TRUE(window->BuildProject(bmRelease));
    // More than four steps from the job against two moves of the bar show that steps were merged,
    // and not that there was little to report.
    EXPECT_GT(steps, 4);
    ASSERT_EQ(seen.size(), 2) << seen.join(", ").toStdString();
    // Only the end is compared, which leaves the first percentage open.
    EXPECT_TRUE(seen[0].endsWith("Compiling Project... / Linking Blink.kvproj...")) << seen[0].toStdString();
    EXPECT_EQ(seen[1], "100 Compilation completed. / Hex file size: 32 bytes.");
    window->close();
}

// The window's progress bar shows each value as the style's own bar over the
// window's white, the first time and again.
TEST_F(CompilerWindowFormTest, TheProgressBarLooksAsTheStylesBar)
{
    TCompilerWindowForm window(&project);
    // The window lives on the stack, so Qt must not delete it when it closes.
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    QApplication::processEvents();
    QProgressBar *bar = window.CompileProgress();
    // The reference bar sits at the same place in a widget of the same size and palette, so the
    // two grabs can be compared pixel by pixel.
    QWidget plain;
    plain.setPalette(window.palette());
    plain.setAutoFillBackground(true);
    plain.resize(window.size());
    QProgressBar reference(&plain);
    reference.setRange(0, 100);
    reference.setTextVisible(false);
    reference.setGeometry(bar->geometry());
    // The second 33 follows 100, so anything left over from the fuller bar would show as differing
    // pixels.
    for (const int value : {0, 33, 100, 33}) {
        SCOPED_TRACE(value);
        bar->setValue(value);
        reference.setValue(value);
        const QImage shown = window.grab(bar->geometry()).toImage();
        const QImage expected = plain.grab(reference.geometry()).toImage();
        // Different sizes stop the test here, before the loop could read pixels outside the
        // expected picture.
        ASSERT_EQ(shown.size(), expected.size());
        int differ = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                differ += shown.pixel(x, y) != expected.pixel(x, y);
        EXPECT_EQ(differ, 0);
    }
}

// A question asked over the window once its build has ended (a flash
// after the build) is not taken away by the window's close timer: the
// window closes once it is answered.
TEST_F(CompilerWindowFormTest, AQuestionOverTheWindowKeepsItUntilAnswered)
{
    stubOutput("Target OS: Embedded\nLinking Blink\n42 lines compiled, 0.1 sec\n");
    test::writeFile(root + "Bin/stub-hex.txt", kHex);
    QPointer<TCompilerWindowForm> window = new TCompilerWindowForm(&project);
    setCompilerWindowForm(window);
    window->showWhenIdle();
    ASSERT_TRUE(window->BuildProject(bmRelease));
    EXPECT_TRUE(window->isVisible()) << "shown while the compiler ran";
    // The short interval lets the timer run out well within the 400 ms wait below, which is eight
    // times as long.
    window->Timer()->setInterval(50);
    // The box is a child of the window and would be deleted with it, so its QPointer tells whether
    // the window went too early. It is shown without exec, which would hold up the test.
    QPointer<QMessageBox> box = new QMessageBox(QMessageBox::Question, "Confirmation", "Flash the device ?",
                                                QMessageBox::Yes | QMessageBox::No, window);
    box->show();
    QTest::qWait(400);
    ASSERT_FALSE(box.isNull()) << "the box went with the window";
    EXPECT_FALSE(window.isNull());
    // Escape answers the question with No, the box's only negative button, and the window is then
    // free to go.
    QTest::keyClick(box, Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), 5000);
}

TEST_F(CompilerWindowFormTest, FailedBuildsShowTheFailure)
{
    TCompilerMsgForm messages;
    messages.resize(760, 200);
    messages.show();
    stubOutput("Target OS: Embedded\n"
               "Compiling Blink.tps\n"
               "Blink.tps(13,20) Error: Identifier not found \"GPIO_SetDirection\"\n"
               "Blink.tps(16,33) Error: Incompatible type for arg no. 2: Got \"Constant String\", "
               "expected \"LongWord\"\n"
               "Blink.tps(19) Fatal: There were 2 errors compiling module, stopping\n"
               "Fatal: Compilation aborted\n");

    QPointer<TCompilerWindowForm> window = new TCompilerWindowForm(&project);
    window->show();
    EXPECT_FALSE(window->BuildProject(bmRelease));
    EXPECT_EQ(window->ActionLabel()->text(), "Compilation aborted.");
    // Only the two Error lines of the output are counted; the two Fatal lines are not.
    EXPECT_EQ(window->TaskLabel()->text(), "There are 2 error(s) !");
    EXPECT_EQ(window->pictureIndex(), 2);
    EXPECT_TRUE(window->Timer()->isActive());
    QApplication::processEvents();
    shot(*window, "build-window-failure.png");
    shot(messages, "messages-failure.png");
    QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), 5000);

    // A tool-chain failure: its own texts, and the window still goes.
    QFile::remove(root + "Bin/fpcvexa");
    // The pointer can be used again because the wait above has seen the first window freed. This
    // window is not shown by the test, and must free itself all the same.
    window = new TCompilerWindowForm(&project);
    EXPECT_FALSE(window->BuildProject(bmRelease));
    // The action still reads as at the start because the build ends before it comes to compiling.
    EXPECT_EQ(window->ActionLabel()->text(), "Initialization ...");
    EXPECT_EQ(window->TaskLabel()->text(), "Error.");
    EXPECT_EQ(window->pictureIndex(), 2);
    EXPECT_EQ(messages.messages()->rows().last().Text,
              "Error: Freepascal compiler was not found. Compilation aborted.");
    QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), 5000);
}

TEST_F(CompilerWindowFormTest, AnExceptionShowsItsReasonAndCloses)
{
    // The build raises after the compiler ran: the build number is no number.
    TCompilerMsgForm messages;
    messages.resize(760, 200);
    messages.show();
    test::writeFile(root + "Bin/stub-hex.txt", kHex);
    project.SetUseVersion(true);
    project.SetAutoIncrementBuild(true);
    // With the version in use and the build number set to count up, the build has to turn this
    // text into a number, and 4x cannot be turned into one.
    project.SetBuildNumber("4x");

    QPointer<TCompilerWindowForm> window = new TCompilerWindowForm(&project);
    window->show();
    // The exception still reaches the caller. The window must have put up its reason and started
    // its timer before that, as the next checks show.
    EXPECT_THROW(window->BuildProject(bmRelease), core::EVelmoraException);
    EXPECT_EQ(window->ActionLabel()->text(), "Compilation aborted.");
    EXPECT_EQ(window->TaskLabel()->text(), "'4x' is not a valid integer value");
    EXPECT_EQ(window->pictureIndex(), 2);
    EXPECT_TRUE(window->Timer()->isActive());
    EXPECT_EQ(messages.messages()->rows().last().Text,
              "Error: '4x' is not a valid integer value. Compilation aborted.");
    EXPECT_EQ(messages.messages()->rows().last().Kind, MsgFailure);
    QApplication::processEvents();
    shot(*window, "build-window-exception.png");
    shot(messages, "messages-exception.png");
    QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), 5000);
}

// A window kept for the next build (as the main window keeps it) starts each
// build as it was made, whether the last build's window closed or still
// shows: what it shows while the compiler runs is what a new window shows.
TEST_F(CompilerWindowFormTest, AKeptWindowStartsEveryBuildAsItWasMade)
{
    TCompilerMsgForm messages;
    stubOutput("Target OS: Embedded\nCompiling Blink.tps\n"
               "Blink.tps(13,20) Error: Identifier not found \"GPIO_SetDirection\"\n"
               "Fatal: Compilation aborted\n");
    // Keeps the stub running for a while, so that the poll below can look at the window before the
    // compiler ends.
    test::writeFile(root + "Bin/stub-sleep", "0.3\n");
    const QString pidFile = root + "Bin/stub-pid.txt";

    // What the window shows once the compiler runs, and the build's result.
    const auto build = [&](TCompilerWindowForm &window) {
        // A file left by the build before would make the poll take its picture of the window
        // before this compiler has started.
        QFile::remove(pidFile);
        QString seen;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // The stub's pid file is the sign that the compiler is running; until it appears the
            // poll just tries again.
            if (!QFileInfo::exists(pidFile))
                return;
            // Only the first look counts, so later changes of the window cannot overwrite it.
            poll.stop();
            seen = QString("shown %1, picture %2, action '%3', task '%4', progress %5, timer %6")
                       .arg(window.isVisible())
                       .arg(window.pictureIndex())
                       .arg(window.ActionLabel()->text(), window.TaskLabel()->text())
                       .arg(window.CompileProgress()->value())
                       .arg(window.Timer()->isActive());
        });
        poll.start(5);
        // Set again for each build, since a window that closes clears the global.
        setCompilerWindowForm(&window);
        window.showWhenIdle();
        EXPECT_FALSE(window.BuildProject(bmRelease));
        // A failed build leaves the failure picture, an error text and a running timer behind,
        // which gives the next build in the same window something to reset.
        EXPECT_EQ(window.pictureIndex(), 2);
        EXPECT_EQ(window.TaskLabel()->text(), "There are 1 error(s) !");
        EXPECT_TRUE(window.Timer()->isActive());
        return seen;
    };

    // The state of a window that has never built before, against which the kept windows are
    // compared. The block ends that window before they are made.
    QString fresh;
    {
        TCompilerWindowForm made(&project);
        made.setAttribute(Qt::WA_DeleteOnClose, false);
        fresh = build(made);
    }
    // The text stays empty if the poll never saw the pid file, and two empty texts would compare
    // as equal below.
    ASSERT_FALSE(fresh.isEmpty()) << "the compiler did not run";
    EXPECT_TRUE(fresh.startsWith("shown 1, picture 0,")) << fresh.toStdString();

    for (const bool closed : {true, false}) {
        SCOPED_TRACE(closed ? "after the window closed" : "while the window still shows");
        QPointer<TCompilerWindowForm> kept = new TCompilerWindowForm(&project);
        kept->setAttribute(Qt::WA_DeleteOnClose, false);
        // The result is not needed here: this build only leaves its failure behind in the window.
        build(*kept);
        if (closed) {
            // Without WA_DeleteOnClose a close only hides the window, so the pointer stays valid.
            kept->close();
            ASSERT_FALSE(kept.isNull());
            EXPECT_FALSE(kept->isVisible());
            EXPECT_EQ(CompilerWindowForm(), nullptr);
        }
        // When the window was not closed, the timer of the first build was still running as this
        // one began. The text includes the timer's state, so one that was not stopped would make a
        // difference.
        EXPECT_EQ(build(*kept), fresh);
        // The window no longer frees itself and a QPointer does not own it, so it is deleted by
        // hand.
        delete kept;
    }
}

// A kept window that its timer ends is hidden, not closed: it keeps its
// window on the screen for the next build, which shows that same one again,
// and it is no longer the running build's window. A window that frees
// itself still closes.
TEST_F(CompilerWindowFormTest, AKeptWindowEndedByItsTimerKeepsItsScreenWindow)
{
    TCompilerMsgForm messages;
    stubOutput("Target OS: Embedded\nLinking Blink\n42 lines compiled, 0.1 sec\n");
    test::writeFile(root + "Bin/stub-hex.txt", kHex);
    QPointer<TCompilerWindowForm> kept = new TCompilerWindowForm(&project);
    kept->setAttribute(Qt::WA_DeleteOnClose, false);
    int closeEvents = 0;
    struct TCloseWatch : QObject {
        int *count;
        explicit TCloseWatch(int *c) : count(c) {}
        // Counts close events and returns false, so that the window still handles each event
        // itself.
        bool eventFilter(QObject *, QEvent *e) override
        {
            *count += e->type() == QEvent::Close;
            return false;
        }
    } watch(&closeEvents);
    kept->installEventFilter(&watch);
    WId shownOn = 0;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        setCompilerWindowForm(kept);
        kept->showWhenIdle();
        ASSERT_TRUE(kept->BuildProject(bmRelease));
        ASSERT_TRUE(kept->isVisible());
        // The first round notes the id of the native window. The second must find the same one, as
        // a window made again would have its own.
        if (i == 0)
            shownOn = kept->winId();
        EXPECT_EQ(kept->winId(), shownOn) << "a window on the screen made again";
        // Shortens the wait and starts the timer afresh, so the window is ended by its timer and
        // not by the test.
        kept->Timer()->setInterval(20);
        kept->Timer()->start();
        QTRY_VERIFY_WITH_TIMEOUT(!kept->isVisible(), 5000);
        ASSERT_FALSE(kept.isNull());
        EXPECT_EQ(CompilerWindowForm(), nullptr);
        // The count runs on over both rounds, so neither may have sent a close event.
        EXPECT_EQ(closeEvents, 0);
    }
    delete kept;

    // The counterpart: with WA_DeleteOnClose left as it was made, the same timer has to free the
    // window instead of hiding it.
    QPointer<TCompilerWindowForm> freed = new TCompilerWindowForm(&project);
    freed->show();
    ASSERT_TRUE(freed->BuildProject(bmRelease));
    freed->Timer()->setInterval(20);
    freed->Timer()->start();
    QTRY_VERIFY_WITH_TIMEOUT(freed.isNull(), 5000);
}

// The window lays its texts out as a window made for them would, whatever
// texts it showed before, in its font as it is now.
TEST_F(CompilerWindowFormTest, TextsAreLaidOutAsInAFreshWindow)
{
    // A short text, one too long for the window with letters beyond ASCII, and one in between, so
    // the labels have to both grow and shrink.
    const QStringList texts = {
        "Compiling ...",
        "Linking Проект Éclair with a name far too long for the window to show whole.kvproj...",
        "Hex file size: 52 bytes.",
    };
    const auto geometries = [](TCompilerWindowForm &w) {
        return QList<QRect>{w.CompileImage()->geometry(), w.ActionLabel()->geometry(), w.TaskLabel()->geometry(),
                            w.CompileProgress()->geometry()};
    };
    TCompilerWindowForm kept(&project);
    kept.setAttribute(Qt::WA_DeleteOnClose, false);
    kept.show();
    QFont larger = kept.TaskLabel()->font();
    // The first round uses the window's own font, the second one 1.6 times as large, set while the
    // kept window is already showing texts.
    for (int round = 0; round < 2; ++round) {
        if (round == 1) {
            larger.setPointSizeF(larger.pointSizeF() * 1.6);
            kept.TaskLabel()->setFont(larger);
        }
        // Three actions with three tasks give nine pairs a round. The kept window goes through
        // them in turn, so it comes to each pair after the first with the layout of the one
        // before.
        for (const QString &action : texts)
            for (const QString &task : texts) {
                SCOPED_TRACE(QString("%1 / %2 / %3").arg(round).arg(action, task).toStdString());
                kept.ActionLabel()->setText(action);
                kept.TaskLabel()->setText(task);
                QApplication::processEvents();
                TCompilerWindowForm fresh(&project);
                fresh.setAttribute(Qt::WA_DeleteOnClose, false);
                // The fresh window gets the larger font before its texts and before it is shown,
                // so it lays them out only in that font.
                if (round == 1)
                    fresh.TaskLabel()->setFont(larger);
                fresh.ActionLabel()->setText(action);
                fresh.TaskLabel()->setText(task);
                fresh.show();
                // The layout may still be pending after show, so events are handled before the
                // geometries are compared.
                QApplication::processEvents();
                EXPECT_EQ(geometries(kept), geometries(fresh));
                // Also compares the size the label asks for, which would give away a hint
                // remembered from an earlier text or font even where the geometries agree.
                EXPECT_EQ(kept.TaskLabel()->sizeHint(), fresh.TaskLabel()->sizeHint());
            }
    }
}
