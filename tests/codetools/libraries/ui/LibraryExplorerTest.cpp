// The library explorer on a temporary program folder: an index and ".lib"
// fixtures, the tree they give, the filter and the one-library view, the
// ticks as the project's choice, the mouse and the damaged files. With
// VELMORA_SHOTS_DIR set, the window is saved as a picture there.

#include "codetools/libraries/ui/LibraryExplorerForm.h"
#include "core/data/DataFile.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "core/project/ui/ProjectToolWindows.h"
#include "tests/support/TestSupport.h"
#include "toolchain/startup/ARMPlatformManagement.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

using namespace velmora;
using namespace velmora::codetools;
using namespace velmora::codetools::ui;

namespace {

// One routine or property of a library description. The type is written as a bare word and the
// other texts as quoted strings, so a wrong type name still gives well-formed text.
struct Element {
    const char *type;
    const char *name;
    const char *section = "";
    const char *origin = "";
    bool visible = true;
};

// Writes a string literal for the description text, where a quote inside is doubled: it's becomes
// 'it''s'.
QString quoted(const QString &s)
{
    QString q = s;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// A description for one device.
QByteArray libText(const QString &id, const QString &title, const QString &treeRoot, const QString &unit,
                   const QList<Element> &elements, bool published = true, const QString &description = {},
                   const QString &device = QStringLiteral("LPC1768"))
{
    // The description is a nested object text: Targets and Elements are lists in angle brackets
    // whose entries run from item to end. Flags are bare True or False, while strings go through
    // quoted.
    QString t = QStringLiteral("object EmbeddedLibrary: TEmbeddedLibrary\n  ID = %1\n  Title = %2\n  TreeRoot = %3\n"
                               "  UnitName = %4\n  Description = %5\n  IsPublished = %6\n  Targets = <\n    item\n"
                               "      Name = %7\n      Elements = <")
                    .arg(quoted(id), quoted(title), quoted(treeRoot), quoted(unit), quoted(description),
                         published ? QStringLiteral("True") : QStringLiteral("False"), quoted(device));
    for (qsizetype i = 0; i < elements.size(); ++i) {
        const Element &e = elements[i];
        t += QStringLiteral("\n        item\n          ElementType = %1\n          Origin = %2\n          Name = %3\n"
                            "          Visible = %4\n          SectionName = %5\n        end")
                 .arg(QLatin1String(e.type), quoted(QLatin1String(e.origin)), quoted(QLatin1String(e.name)),
                      e.visible ? QStringLiteral("True") : QStringLiteral("False"),
                      quoted(QLatin1String(e.section)));
    }
    // The first bracket closes Elements, "end>" closes the device entry together with Targets, and
    // the last end closes the object.
    t += QStringLiteral(">\n    end>\nend\n");
    return t.toLatin1();
}

class LibraryExplorerTest : public ::testing::Test
{
protected:
    // Members are destroyed in reverse order, so the temporary folder outlasts the project and the
    // form that use it.
    test::TempInstallTree tree;
    core::TIDEProjectGroup group;
    std::unique_ptr<core::TIDEProject> project;
    std::unique_ptr<TLibraryExplorerForm> form;

    void SetUp() override
    {
        project = std::make_unique<core::TIDEProject>(&group);
        project->Clear();
        project->SetDevice(QStringLiteral("LPC1768"));
        // Cleared so that a later modified flag can be put down to the action under test.
        project->SetModified(false);
        group.MarkOpened();
        core::setCurrentProject(project.get());
        form = std::make_unique<TLibraryExplorerForm>();
        form->resize(360, 600);
    }
    void TearDown() override
    {
        // The form goes first, while the project it was loaded from is still alive and current.
        form.reset();
        core::setCurrentProject(nullptr);
        // ConnectToProjectCommands ties this table to the form of one test; without the reset a
        // later test could call into a destroyed form.
        core::projectToolWindows() = core::TProjectToolWindows();
    }

    // A library file in Libs/ (type 0) or User/ExtLibs/ (type 1), listed for
    // the device with `value`.
    void addLibrary(const QString &id, const QByteArray &text, qint32 value = 1, qint32 type = 0)
    {
        // The index has two entries per library: its type, which picks the folder, and a value in
        // the section named after the device, which lists it there.
        core::TDataFile index(tree.file(QStringLiteral("Libs/libinfos.dat")));
        index.WriteInteger(QStringLiteral("LIBRARY_TYPE"), id, type);
        index.WriteInteger(QStringLiteral("LPC1768"), id, value);
        const QString folder = tree.file(type == 0 ? QStringLiteral("Libs/") : QStringLiteral("User/ExtLibs/"));
        QDir().mkpath(folder);
        // qCompress puts a four-byte length before the zlib stream. Library files hold the bare
        // stream, so these bytes are cut off.
        test::writeFile(folder + id + QStringLiteral(".lib"), qCompress(text).mid(4));
    }

    TLibraryTreeView *view() const { return form->TreeView(); }
    // The texts of the drawn rows, indented two blanks per level.
    QStringList drawn() const
    {
        QStringList out;
        // Steps down the view pixel by pixel and row by row, so the result is what can be seen:
        // nodes that are filtered out or lie under a collapsed parent do not appear.
        for (int y = 0; y < view()->ContentHeight();) {
            TVirtualTreeNode *n = view()->NodeAt(y);
            if (!n)
                break;
            const QRect r = view()->RowRect(n);
            out << QString(n->Level() * 2, QLatin1Char(' ')) + n->Text;
            // QRect::bottom is the last pixel inside the rectangle, so the next row can start one
            // below it.
            y = r.bottom() + 1;
            // NodeAt may still answer with the same node below its rectangle; without this skip
            // the row would be listed twice.
            while (y < view()->ContentHeight() && view()->NodeAt(y) == n)
                ++y;
        }
        return out;
    }
    TVirtualTreeNode *node(const QString &text) const
    {
        // Returns the first match in depth-first order, drawn or not. For "GPIO" that is the
        // sub-category, and the library of the same title is its first child.
        for (TVirtualTreeNode *n : view()->Tree().Items)
            if (n->Text == text)
                return n;
        return nullptr;
    }
    void press(const QPoint &p)
    {
        QTest::mouseClick(view(), Qt::LeftButton, {}, p);
    }
    QPoint textOf(TVirtualTreeNode *n) const
    {
        const QRect r = view()->RowRect(n);
        // Each level shifts a row by 20 pixels; a library at level 2 is pressed at x = 70, on its
        // title and clear of its check box.
        return QPoint(20 * n->Level() + 30, r.center().y());
    }

    void fixture()
    {
        // A tree root is a path with backslashes between its levels; the category is put in double
        // quotes within it.
        const QString std = QStringLiteral("\"Standard Peripheral Libraries\"");
        // One element of each sort: two routines in section A, one without a section, an object
        // method, a property and an invisible routine. The last two must give no row.
        addLibrary(QStringLiteral("GPIO"),
                   libText("GPIO", "GPIO", std + "\\GPIO", "LPCGpio",
                           {{"etStdFunc", "GPIO_Init", "A"},
                            {"etStdFunc", "GPIO_Set", "A"},
                            {"etIntFunc", "GPIO_Handler"},
                            {"etObjStdFunc", "Start", "B", "Pin"},
                            {"etObjProp", "Level", "B"},
                            {"etStdFunc", "GPIO_Hidden", "B", "", false}},
                           true, QStringLiteral("Pins\tand ports")));
        // GPIO_Like sits in the UART library so that a filter on the GPIO prefix has a match
        // outside the GPIO branch.
        addLibrary(QStringLiteral("UART"), libText("UART", "UART", std + "\\UART", "LPCUart",
                                                   {{"etStdFunc", "UART_Init"}, {"etStdFunc", "GPIO_Like"}}));
        // Same category and GPIO in other cases: under the existing node.
        addLibrary(QStringLiteral("GPIO2"), libText("GPIO2", "Fast GPIO", "\"standard peripheral libraries\"\\gpio",
                                                    "LPCFastGpio", {{"etStdFunc", "FGPIO_Init"}}),
                   1, 1);
        // The path names none of the six categories, so the library becomes a root of its own and
        // neither part of the path is shown.
        addLibrary(QStringLiteral("ROOTED"), libText("ROOTED", "Rooted", "Nowhere\\Else", "Rooted", {}));
        // This library and the next three must leave no row, each for its own reason: no unit
        // name, not published, a device value of 0, and a type other than 0 or 1.
        addLibrary(QStringLiteral("NOUNIT"), libText("NOUNIT", "No unit", std, "", {{"etStdFunc", "Orphan"}}));
        addLibrary(QStringLiteral("HIDDEN"), libText("HIDDEN", "Hidden", std, "Hidden", {}, false));
        addLibrary(QStringLiteral("ZERO"), libText("ZERO", "Zero", std, "Zero", {}), 0);
        addLibrary(QStringLiteral("OLD"), libText("OLD", "Old", std, "Old", {}), 1, 3);
        core::TDataFile index(tree.file(QStringLiteral("Libs/libinfos.dat")));
        // An index entry without a file must not stop the load.
        index.WriteInteger(QStringLiteral("LPC1768"), QStringLiteral("MISSING"), 1);
        // This id leads back to GPIO.lib by way of a path. The expected tree holds the GPIO
        // library once, so such an id must add nothing.
        index.WriteInteger(QStringLiteral("LPC1768"), QStringLiteral("../Libs/GPIO"), 1);
        index.WriteInteger(QStringLiteral("LIBRARY_TYPE"), QStringLiteral("../Libs/GPIO"), 0);
    }
};

// Does nothing unless the variable is set, so ordinary runs write no pictures.
void shot(QWidget &w, const char *name)
{
    const QString shots = qEnvironmentVariable("VELMORA_SHOTS_DIR");
    if (shots.isEmpty())
        return;
    QDir().mkpath(shots);
    w.grab().save(QDir(shots).filePath(QString::fromLatin1(name)));
}

} // namespace

TEST_F(LibraryExplorerTest, PlacesLibrariesKindsAndSections)
{
    // Without an index section: the six categories only, toolbar on.
    EXPECT_FALSE(form->FilterButton()->isEnabled());
    // The index has no entry for the device yet, and that counts as an empty list, not as an
    // error.
    form->LoadLibraries(project.get());
    QStringList six = TLibraryExplorerForm::Categories();
    EXPECT_EQ(drawn(), six);
    EXPECT_TRUE(form->OptionsButton()->isEnabled());
    EXPECT_TRUE(form->FilterButton()->isEnabled());
    EXPECT_TRUE(form->SearchEdit()->isEnabled());
    form->ClearLibraries();
    EXPECT_FALSE(form->SearchEdit()->isEnabled());
    EXPECT_TRUE(drawn().isEmpty());
    EXPECT_FALSE(form->RefreshButton()->isEnabled());

    fixture();
    form->LoadLibraries(project.get());
    // drawn sees expanded branches only, so everything is opened before the comparison.
    view()->ExpandAll();
    // Children keep the order in which the description first names them, which is why GPIO_Handler
    // stands between sections A and B. Fast GPIO comes from a different file but joins the
    // existing GPIO branch.
    const QStringList expected = {
        "Standard Peripheral Libraries",
        "  GPIO",
        "    GPIO",
        "      A",
        "        GPIO_Init",
        "        GPIO_Set",
        "      GPIO_Handler",
        "      B",
        "        Pin.Start",
        "    Fast GPIO",
        "      FGPIO_Init",
        "  UART",
        "    UART",
        "      UART_Init",
        "      GPIO_Like",
        "Extended Peripheral Libraries",
        "Display Driver Libraries",
        "Communication Libraries",
        "Miscelaneous Libraries",
        "Helper Routines Libraries",
        "Rooted",
    };
    EXPECT_EQ(drawn(), expected);
    // Kinds run down the tree: 2 is a sub-category, 3 a library, 4 a section, and 5 to 7 are
    // routines, with 7 for object methods shown as "Origin.Name".
    EXPECT_EQ(node("GPIO_Init")->Kind, 5);
    EXPECT_EQ(node("GPIO_Handler")->Kind, 6);
    EXPECT_EQ(node("Pin.Start")->Kind, 7);
    EXPECT_EQ(node("A")->Kind, 4);
    TVirtualTreeNode *gpio = node("GPIO")->GetFirstChild();
    EXPECT_EQ(gpio->Kind, 3);
    EXPECT_EQ(gpio->UnitName, "LPCGpio");
    EXPECT_EQ(gpio->Category, "Standard Peripheral Libraries");
    EXPECT_EQ(node("GPIO")->Kind, 2);
    EXPECT_EQ(node("FGPIO_Init")->UnitName, "LPCFastGpio");
    EXPECT_EQ(node("Rooted")->Parent(), nullptr);
    EXPECT_EQ(node("Orphan"), nullptr);

    // A library row with its description is 60 pixels taller.
    const int before = view()->ContentHeight();
    gpio->Expanded = false;
    // Expanded is set directly on the node, so the view has to be told before its height is read
    // again.
    view()->Changed();
    // Collapsing removes four routine rows of 20 pixels, two section rows of 25, the 60 of the
    // description and another 15, which makes 205.
    EXPECT_EQ(before - view()->ContentHeight(), 60 + 20 * 4 + 25 * 2 + 5 * 3);
    EXPECT_EQ(view()->height(), view()->ContentHeight() + 40);
    form->show();
    view()->ExpandAll();
    shot(*form, "h4-library-explorer.png");
}

// The box takes typing at once: the first letter presses the Filter button
// and the list follows each key.
TEST_F(LibraryExplorerTest, TypingInTheBoxFilters)
{
    fixture();
    form->LoadLibraries(project.get());
    form->show();
    // Mouse and key events need a window that is really on screen, so the test stops here if it
    // never gets exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    ASSERT_FALSE(form->FilterButton()->isChecked());
    QTest::mouseClick(form->SearchEdit(), Qt::LeftButton);
    // Case is ignored and names match from their start, so "gpio_s" leaves GPIO_Set alone,
    // together with the parents that lead to it.
    QTest::keyClicks(form->SearchEdit(), QStringLiteral("gpio_s"));
    EXPECT_TRUE(form->FilterButton()->isChecked());
    EXPECT_EQ(drawn(), QStringList({"Standard Peripheral Libraries", "  GPIO", "    GPIO", "      A",
                                    "        GPIO_Set"}));
    // Raising the button shows every node again (expanded as the filter
    // left them) and empties the box.
    QTest::mouseClick(form->FilterButton(), Qt::LeftButton);
    EXPECT_TRUE(form->SearchEdit()->text().isEmpty());
    // The full tree has 21 rows. Section B and Fast GPIO never matched and stay closed, which
    // hides Pin.Start and FGPIO_Init. UART was opened by GPIO_Like while "gpio_" was being typed,
    // so 21 - 2 = 19 rows remain.
    EXPECT_EQ(drawn().size(), 19);
}

TEST_F(LibraryExplorerTest, FilterAndOneLibrary)
{
    fixture();
    // Two libraries with one title: the menu keeps which one was chosen.
    addLibrary(QStringLiteral("UART2"), libText("UART2", "UART", "\"Standard Peripheral Libraries\"\\UART",
                                                "LPCUart2", {{"etStdFunc", "UART2_Init"}}));
    form->LoadLibraries(project.get());
    form->show();

    QTest::mouseClick(form->FilterButton(), Qt::LeftButton);
    EXPECT_TRUE(form->SearchEdit()->isEnabled());
    // FGPIO_Init contains this text but does not begin with it, so Fast GPIO stays out.
    form->SearchEdit()->setText(QStringLiteral("gpio_"));
    EXPECT_EQ(drawn(), QStringList({"Standard Peripheral Libraries", "  GPIO", "    GPIO", "      A",
                                    "        GPIO_Init", "        GPIO_Set", "      GPIO_Handler", "  UART",
                                    "    UART", "      GPIO_Like"}));
    form->SearchEdit()->setText(QStringLiteral("start"));
    EXPECT_TRUE(drawn().isEmpty()) << "object routines never match";
    form->SearchEdit()->clear();
    // Emptying the box raises the button, just as raising the button empties the box.
    EXPECT_FALSE(form->FilterButton()->isChecked());
    // Every node visible again, expanded as the filter left them.
    EXPECT_EQ(drawn().size(), 20);

    // The menu is never opened on screen here, so it is filled by an explicit call after the
    // libraries are loaded.
    form->RebuildOptionsMenu();
    QMenu *menu = form->OptionsMenu();
    QStringList top;
    for (QAction *a : menu->actions())
        top << a->text();
    EXPECT_EQ(top, QStringList({"Collapse sections", "Uncollapse all", "", "Libraries..."}));
    QMenu *libraries = menu->actions().last()->menu();
    // One submenu for each of the six categories; Rooted lies outside them and gets none.
    ASSERT_EQ(libraries->actions().size(), 6);
    QMenu *standard = libraries->actions().first()->menu();
    QStringList titles;
    for (QAction *a : standard->actions())
        titles << a->text();
    EXPECT_EQ(titles, QStringList({"GPIO", "Fast GPIO", "UART", "UART"}));
    // Entry 3 is the second UART. UART2_Init in the result shows that the choice follows the
    // library itself and not its title.
    standard->actions().at(3)->trigger();
    EXPECT_EQ(drawn(), QStringList({"Standard Peripheral Libraries", "  UART", "    UART", "      UART2_Init"}));
    // A new choice replaces the previous one, so UART2_Init is gone again.
    standard->actions().at(2)->trigger();
    EXPECT_EQ(drawn(), QStringList({"Standard Peripheral Libraries", "  UART", "    UART", "      UART_Init",
                                    "      GPIO_Like"}));

    // Leaving the window raises the filter button and keeps the view.
    QTest::mouseClick(form->FilterButton(), Qt::LeftButton);
    // The filter works inside the chosen library: UART_Init matches and GPIO_Like drops out.
    form->SearchEdit()->setText(QStringLiteral("UART_"));
    // A widget only gets keyboard focus in the active window, and the focus loss below is what is
    // being tested.
    QApplication::setActiveWindow(form.get());
    form->SearchEdit()->setFocus();
    ASSERT_TRUE(form->SearchEdit()->hasFocus());
    QLineEdit outside;
    outside.show();
    QApplication::setActiveWindow(&outside);
    outside.setFocus();
    // Lets pending focus and activation events be handled before the result is read.
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->FilterButton()->isChecked());
    EXPECT_TRUE(form->SearchEdit()->text().isEmpty());
    // Unlike a click on the raised button, leaving the window does not bring hidden rows back:
    // GPIO_Like is still absent.
    EXPECT_EQ(drawn(), QStringList({"Standard Peripheral Libraries", "  UART", "    UART", "      UART_Init"}));

    // Collapse and uncollapse reset the filter first.
    menu->actions().at(1)->trigger();
    // The 21 rows of the fixture plus the second UART library and its routine.
    EXPECT_EQ(drawn().size(), 23);
    menu->actions().at(0)->trigger();
    // Only the roots remain: the six categories, then the library without one.
    EXPECT_EQ(drawn(), TLibraryExplorerForm::Categories() + QStringList({"Rooted"}));
}

TEST_F(LibraryExplorerTest, MousePressesAndWheel)
{
    fixture();
    form->LoadLibraries(project.get());
    form->show();
    QSignalSpy help(form.get(), &TLibraryExplorerForm::ShowRoutineHelp);
    TVirtualTreeNode *standard = node("Standard Peripheral Libraries");
    // A single press on the text of a closed row opens it.
    press(textOf(standard));
    EXPECT_TRUE(standard->Expanded);
    // Waiting twice the interval keeps the next press from being paired with this one as a double
    // click. The same pause separates the presses below.
    QTest::qWait(TLibraryTreeView::ClickInterval * 2);
    press(textOf(node("GPIO")));
    QTest::qWait(TLibraryTreeView::ClickInterval * 2);
    TVirtualTreeNode *gpio = node("GPIO")->GetFirstChild();
    press(textOf(gpio));
    QTest::qWait(TLibraryTreeView::ClickInterval * 2);
    press(textOf(node("A")));
    // An empty rectangle means that the row is not drawn, and the presses that follow would miss
    // it.
    ASSERT_FALSE(view()->RowRect(node("GPIO_Set")).isEmpty());

    // Two presses within the interval on a routine's text: its help page.
    QTest::qWait(TLibraryTreeView::ClickInterval * 2);
    press(textOf(node("GPIO_Set")));
    press(textOf(node("GPIO_Set")));
    ASSERT_EQ(help.size(), 1);
    // The signal carries the unit name first and then the routine, which together identify the
    // help page.
    EXPECT_EQ(help[0][0].toString(), "LPCGpio");
    EXPECT_EQ(help[0][1].toString(), "GPIO_Set");
    // Two presses further apart are no double click.
    press(textOf(node("GPIO_Set")));
    QTest::qWait(TLibraryTreeView::ClickInterval * 2);
    press(textOf(node("GPIO_Set")));
    // Still one signal: the press straight after the double click does not pair with its second
    // press, and the one after the pause comes too late.
    EXPECT_EQ(help.size(), 1);

    // The check box toggles the tick only.
    const QRect box = view()->CheckBoxRect(gpio);
    ASSERT_FALSE(box.isEmpty());
    QTest::qWait(TLibraryTreeView::ClickInterval * 2);
    press(box.center());
    // The earlier press on the title opened the library without ticking it, so this tick comes
    // from the check box.
    EXPECT_TRUE(gpio->Checked);
    EXPECT_TRUE(gpio->Expanded);

    // The wheel scrolls 15 pixels per notch.
    form->resize(360, 120);
    QCoreApplication::processEvents();
    QScrollBar *bar = form->LibraryBox()->verticalScrollBar();
    // The bar must reach beyond 60, or the expected value could not be told from one held at the
    // end.
    ASSERT_GT(bar->maximum(), 60);
    bar->setValue(30);
    // A wheel notch is 120 units, so -240 is two notches down: 30 + 2 * 15 = 60.
    QWheelEvent down(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -240), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(form->LibraryBox()->viewport(), &down);
    EXPECT_EQ(bar->value(), 60);
    QWheelEvent up(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    // Sent to the tree itself and not to the viewport, since the wheel must work over both: one
    // notch up gives 60 - 15 = 45.
    QCoreApplication::sendEvent(view(), &up);
    EXPECT_EQ(bar->value(), 45);
}

// A tick is the project's choice: it marks the project modified, the
// configuration file keeps it, and reopening the project ticks it again.
TEST_F(LibraryExplorerTest, TickSurvivesSaveAndReopen)
{
    // The device definition is kept as text among the test data and packed here like the
    // libraries, as a zlib stream without the length header.
    test::writeFile(tree.file(QStringLiteral("McuDefs/LPC1768.def")),
                    qCompress(test::readFile(test::dataPath(QStringLiteral("startup/LPC1768.def.txt")))).mid(4));
    // Has to be set before the project below is created, as the test then expects that project to
    // have an ARM platform.
    core::setProjectPlatformFactory(toolchain::CreateARMPlatform);
    // The destructor removes the factory even when an ASSERT leaves the test early, so it cannot
    // reach other tests.
    struct Unregister {
        ~Unregister() { core::setProjectPlatformFactory({}); }
    } unregister;
    // Replaces the project from SetUp, which was created without the factory. The new one has to
    // be made current again below.
    project = std::make_unique<core::TIDEProject>(&group);
    project->Clear();
    project->SetDevice(QStringLiteral("LPC1768"));
    toolchain::TARMPlatform::of(project.get())->SelectDevice(QStringLiteral("LPC1768"));
    core::setCurrentProject(project.get());
    fixture();
    // Fills the command table, so that the calls through projectToolWindows reach this form.
    ConnectToProjectCommands(form.get());
    core::callToolWindow(core::projectToolWindows().LoadLibraryExplorer, project.get());
    form->show();
    // Cleared after the load, so the flag checked below can only come from the tick.
    project->SetModified(false);

    TVirtualTreeNode *uart = node("UART")->GetFirstChild();
    // The check box can be pressed only on a drawn row, so both parents are opened first.
    node("Standard Peripheral Libraries")->Expanded = true;
    node("UART")->Expanded = true;
    view()->Changed();
    press(view()->CheckBoxRect(uart).center());
    ASSERT_TRUE(uart->Checked);
    EXPECT_TRUE(project->Modified());
    ASSERT_EQ(project->UsedLibraries().size(), 1);
    // The project records a used library by its unit name, not by its title or id.
    EXPECT_EQ(project->UsedLibraries()[0].UnitName, "LPCUart");

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Blink.kvproj"));
    project->SaveToFile(file);
    // The choice is written to a .cfg file next to the project file and with the same base name.
    EXPECT_TRUE(test::readFile(dir.filePath(QStringLiteral("Blink.cfg"))).contains("LPCUart"));

    // Empties the tree before another project is loaded. The uart pointer is dead from here on.
    core::callToolWindow(core::projectToolWindows().ClearLibraryExplorer);
    auto reopened = std::make_unique<core::TIDEProject>(&group);
    reopened->Clear();
    reopened->LoadFromFile(file);
    core::setCurrentProject(reopened.get());
    core::callToolWindow(core::projectToolWindows().LoadLibraryExplorer, reopened.get());
    // Only the saved library is ticked, so the tick was read back from the file.
    EXPECT_TRUE(node("UART")->GetFirstChild()->Checked);
    EXPECT_FALSE(node("GPIO")->GetFirstChild()->Checked);

    // Unticking takes it out of the list again.
    node("Standard Peripheral Libraries")->Expanded = true;
    // The nodes were created anew by the reload and have to be opened again.
    node("UART")->Expanded = true;
    view()->Changed();
    reopened->SetModified(false);
    press(view()->CheckBoxRect(node("UART")->GetFirstChild()).center());
    EXPECT_TRUE(reopened->UsedLibraries().isEmpty());
    EXPECT_TRUE(reopened->Modified());
    // The reopened project is destroyed at the end of this test, before TearDown, so the current
    // project must not go on pointing to it.
    core::setCurrentProject(project.get());
}

// Damaged files from outside: the error names the file, the libraries read
// before stay, and through the project command it is logged, not raised.
TEST_F(LibraryExplorerTest, DamagedFilesAreReportedWithTheirName)
{
    // Listed before the damaged file, so it has been read by the time the error comes up.
    addLibrary(QStringLiteral("GOOD"), libText("GOOD", "Good", "", "Good", {{"etStdFunc", "G"}}));
    const QByteArray whole = libText("BAD", "Bad", "", "Bad", {{"etStdFunc", "B"}});
    // Each case breaks a different step of reading: unpacking a cut stream, unpacking plain text,
    // parsing a description that stops halfway, and accepting an element type that does not exist.
    struct Damage {
        const char *what;
        QByteArray bytes;
    } damages[] = {
        {"truncated", qCompress(whole).mid(4, 30)},
        {"not compressed", whole},
        {"bad text", qCompress(QByteArray("object X: TEmbeddedLibrary\n  Targets = <\n item\n")).mid(4)},
        {"unknown kind", qCompress(libText("BAD", "Bad", "", "Bad", {{"etNothing", "B"}})).mid(4)},
    };
    ConnectToProjectCommands(form.get());
    for (const Damage &d : damages) {
        // Puts BAD in the index. addLibrary packs whatever it is given, so the damaged bytes are
        // written over the file afterwards.
        addLibrary(QStringLiteral("BAD"), QByteArray());
        test::writeFile(tree.file(QStringLiteral("Libs/BAD.lib")), d.bytes);
        form->ClearLibraries();
        try {
            form->LoadLibraries(project.get());
            ADD_FAILURE() << d.what << ": no error";
        } catch (const core::EVelmoraException &e) {
            // The message opens with the full path and a colon, ahead of the actual reason.
            EXPECT_TRUE(e.message().startsWith(tree.file(QStringLiteral("Libs/BAD.lib")) + ": "))
                << d.what << ": " << e.message().toStdString();
        }
        EXPECT_NE(node("Good"), nullptr) << d.what;
        // The toolbar is switched on even though the load failed, so the libraries already read
        // can be used.
        EXPECT_TRUE(form->FilterButton()->isEnabled());
        form->ClearLibraries();
        // The same damage through the project command: the exception must not reach the test, and
        // the log on the error stream has to name the file.
        testing::internal::CaptureStderr();
        core::callToolWindow(core::projectToolWindows().LoadLibraryExplorer, project.get());
        const std::string logged = testing::internal::GetCapturedStderr();
        EXPECT_NE(logged.find("BAD.lib"), std::string::npos) << d.what;
        EXPECT_NE(node("Good"), nullptr);
    }
    // A damaged index names the index.
    test::writeFile(tree.file(QStringLiteral("Libs/libinfos.dat")), QByteArray(100, 'x'));
    form->ClearLibraries();
    EXPECT_THROW(form->LoadLibraries(project.get()), core::EVelmoraException);
    // The tree was emptied just before, so the categories are put in place before the index is
    // read and survive its failure.
    EXPECT_EQ(drawn(), TLibraryExplorerForm::Categories());
}

// The shipped libraries as the installation holds them: each device of the
// index shows its library under its category, with the routines of its
// target (object methods as "Origin.Name", properties left out).
TEST_F(LibraryExplorerTest, ShippedLibrariesShowUnderTheirCategories)
{
    // The macro is a string literal, which the compiler joins with "/Libs".
    QDir libs(QStringLiteral(VELMORA_INSTALL_TREE "/Libs"));
    // QFile::copy returns false when the target exists, so this also fails if the temporary folder
    // already has such a file.
    for (const QString &file : libs.entryList({QStringLiteral("*.lib"), QStringLiteral("libinfos.dat")}))
        ASSERT_TRUE(QFile::copy(libs.filePath(file), tree.file(QStringLiteral("Libs/") + file))) << file.toStdString();
    const struct {
        const char *device;
        const char *path; // category, sub-category, library
        const char *first;
        // Counted over the whole tree, so it also fails if a device shows routines of some further
        // library.
        int routines;
    } cases[] = {
        {"LPC1768", "Standard Peripheral Libraries|GPIO|GPIO", "GPIO_SetDir", 9},
        {"LPC1343", "Communication Libraries|UART|UART", "UART_Init", 7},
        {"LPC1549", "Communication Libraries|UART|UART", "UART_Init", 7},
        {"LPC1788", "Communication Libraries|UART|UART", "UART_Init", 7},
        {"ATSAM3S4C", "Communication Libraries|UART|UART", "UART_Init", 7},
        {"ATSAM3X8E", "Communication Libraries|UART|UART", "UART_Init", 7},
    };
    for (const auto &c : cases) {
        project->SetDevice(QString::fromLatin1(c.device));
        // The same form serves every device, so the tree of the previous one has to go first.
        form->ClearLibraries();
        form->LoadLibraries(project.get());
        const QStringList path = QString::fromLatin1(c.path).split('|');
        TVirtualTreeNode *n = node(path[0]);
        ASSERT_NE(n, nullptr) << c.device;
        for (int i = 1; i < path.size(); ++i) {
            // The search starts at the first child, so for "GPIO|GPIO" the second step finds the
            // library below and not the sub-category again.
            n = TLibraryTreeView::FindNode(n->GetFirstChild(), path[i]);
            ASSERT_NE(n, nullptr) << c.device << " " << path[i].toStdString();
        }
        EXPECT_EQ(n->Kind, 3);
        int routines = 0;
        QStringList objects;
        // The iterator visits closed branches too, so nothing needs to be expanded for the count.
        for (TVirtualTreeNode *r : view()->Tree().Items)
            if (r->Kind >= 5) {
                ++routines;
                if (r->Kind == 7)
                    objects << r->Text;
            }
        EXPECT_EQ(routines, c.routines) << c.device;
        EXPECT_NE(node(QString::fromLatin1(c.first)), nullptr) << c.device;
        // The rows with seven routines are the UART ones: two object methods and five others.
        if (c.routines == 7) {
            EXPECT_EQ(objects, QStringList({"UART.Start", "UART.Stop"})) << c.device;
        }
        if (QLatin1String(c.device) == QLatin1String("LPC1343")) {
            // Set directly on the node and not by a press, so that the picture shows a ticked
            // library.
            n->Checked = true;
            view()->ExpandAll();
            form->show();
            shot(*form, "h4-library-explorer-lpc1343.png");
        }
    }
}
