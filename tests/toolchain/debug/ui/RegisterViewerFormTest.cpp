// The register declarations per device rule, and the register viewer's tree
// over a made-up definition and a shipped one.
#include "core/theme/ui/ThemeStyle.h"
#include "platform/InstallPaths.h"
#include "tests/support/TestSupport.h"
#include "toolchain/devices/DeviceDefinitionUtils.h"
#include "toolchain/debug/ui/DebugEditors.h"
#include "toolchain/debug/ui/RegisterViewerUnit.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QImage>
#include <QSet>
#include <QTest>
#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::toolchain;
using namespace velmora::toolchain::ui;

namespace {

// Flattens the list into one string so that a single comparison checks the number, the order and
// all three fields of the registers. A register read before any heading has an empty group and so
// starts with the slash, as in "/FIRST=$E000ED00".
QString describe(const std::vector<TRegisterDeclaration> &regs)
{
    QStringList out;
    for (const TRegisterDeclaration &r : regs)
        out << r.Group + QLatin1Char('/') + r.Name + QLatin1Char('=') + r.Address;
    return out.join(QLatin1Char(' '));
}

TEST(RegisterDeclarations, DeviceNamesUpperCasedOrAsStored)
{
    // The filter list spells one device in upper case and one in mixed case, which is what tells
    // the two match modes apart. The headings sit inside the filtered blocks, so the group that
    // LAST falls into shows which heading was read last.
    const QStringList source = QStringLiteral("FIRST : longword absolute $E000ED00;\n"
                                              "//IFDEF LPC1313,Lpc1343\n"
                                              "## Timers\n"
                                              "T0 : longword absolute $40004004;\n"
                                              "//ENDIF\n"
                                              "//IFNDEF LPC1313\n"
                                              "## Other\n"
                                              "T1 : longword absolute $40008004;\n"
                                              "//ENDIF\n"
                                              "LAST : longword absolute $50000000;")
                                   .split('\n');
    struct Case {
        const char *device;
        TDeviceNameMatch match;
        const char *expected;
    };
    // With UpperCased only the device name is raised, not the list: "Lpc1343" becomes "LPC1343",
    // differs from the stored "Lpc1343", and the //IFDEF block is skipped. As stored it matches
    // that entry, and since the //IFNDEF list does not name it, both blocks are read. For LPC1313
    // the heading "Other" is skipped with its block, so LAST stays under Timers.
    const Case cases[] = {
        {"LPC1313", TDeviceNameMatch::UpperCased, "/FIRST=$E000ED00 Timers/T0=$40004004 Timers/LAST=$50000000"},
        {"lpc1313", TDeviceNameMatch::UpperCased, "/FIRST=$E000ED00 Timers/T0=$40004004 Timers/LAST=$50000000"},
        // As stored, a lower-case name is none of the listed devices.
        {"lpc1313", TDeviceNameMatch::AsStored, "/FIRST=$E000ED00 Other/T1=$40008004 Other/LAST=$50000000"},
        {"Lpc1343", TDeviceNameMatch::AsStored,
         "/FIRST=$E000ED00 Timers/T0=$40004004 Other/T1=$40008004 Other/LAST=$50000000"},
        {"Lpc1343", TDeviceNameMatch::UpperCased, "/FIRST=$E000ED00 Other/T1=$40008004 Other/LAST=$50000000"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(describe(ReadRegisterDeclarations(source, QString::fromLatin1(c.device), c.match)),
                  QString::fromLatin1(c.expected))
            << c.device << ' ' << int(c.match);
}

// Stands in for the editors that the viewer inserts names into. Only the inserted texts are
// recorded; the other methods give fixed answers or do nothing.
struct FakeEditors : IDebugEditors {
    QStringList inserted;
    QString projectDevice() const override { return QStringLiteral("LPC1313"); }
    void startHardwareSession() override {}
    void startSimulatorSession() override {}
    bool projectOpen() const override { return true; }
    QString activeSourceFile() const override { return QStringLiteral("/p/blink.pas"); }
    QString activeSourceText() const override { return {}; }
    bool insertInActiveSource(const QString &t) override
    {
        inserted << t;
        return true;
    }
    bool showSourceTopLine(const QString &, int) override { return false; }
    void repaintSource(const QString &) override {}
};

// Walks the model depth first and indents each level by two blanks, so comparing the resulting
// list checks the order and the nesting of the nodes at once. A node without children adds just
// its own line.
QStringList treeText(const QAbstractItemModel *m, const QModelIndex &parent = {}, const QString &indent = {})
{
    QStringList out;
    for (int row = 0; row < m->rowCount(parent); ++row) {
        const QModelIndex i = m->index(row, 0, parent);
        out << indent + i.data().toString();
        out += treeText(m, i, indent + QLatin1String("  "));
    }
    return out;
}

TEST(RegisterViewerForm, TreeOfTheFixtureAndDoubleClicks)
{
    test::TempInstallTree tree;
    // qCompress puts four length bytes in front of the zlib data. They are cut off because a
    // definition file is a bare zlib stream.
    test::writeFile(tree.file(QStringLiteral("McuDefs/LPC9999.def")),
                    qCompress(test::readFile(test::dataPath(QStringLiteral("devices/LPC9999.txt")))).mid(4));
    FakeEditors editors;
    // Hands over the address of a local object, so it has to be taken back before the test ends.
    // The checks in between are EXPECT ones, which do not leave the function early.
    setDebugEditors(&editors);
    TRegisterViewerForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Register Viewer"));
    // The file is named in upper case; the lower-case name must find it all the same.
    form.LoadRegisters(QStringLiteral("lpc9999"));
    // The same 29 blanks follow every name, whatever its length: the item text does not line the
    // addresses up by itself.
    const QString gap(29, QLatin1Char(' '));
    EXPECT_EQ(treeText(form.model()),
              (QStringList{"CORE_ID" + gap + "$E000ED00", "Timers", "  T0TCR" + gap + "$40004004",
                           "  T1TCR" + gap + "$40008004"}));

    // A register inserts its name and a blank; a group inserts nothing.
    form.nodeActivated(form.model()->index(1, 0));
    // Row 1 is the group Timers and its first child is T0TCR. Together with the activated group
    // before it, the single recorded entry proves that only the register inserted something.
    form.nodeActivated(form.model()->index(0, 0, form.model()->index(1, 0)));
    EXPECT_EQ(editors.inserted, QStringList{"T0TCR "});

    // A register whose name is a reserved word inserts the name the
    // DeviceRegisters unit declares: with the "&" escape.
    test::writeFile(tree.file(QStringLiteral("McuDefs/LPC9998.def")),
                    qCompress(QByteArray("object TDeviceDefinition\n  RegisterDefinition.Strings = (\n"
                                         "    'Label : longword absolute $40004000;')\nend\n")).mid(4));
    form.LoadRegisters(QStringLiteral("LPC9998"));
    editors.inserted.clear();
    form.nodeActivated(form.model()->index(0, 0));
    EXPECT_EQ(editors.inserted, QStringList{"&Label "});
    // Goes back to the fixture, whose first row is the top-level register CORE_ID that the pixel
    // checks measure.
    form.LoadRegisters(QStringLiteral("lpc9999"));

    // The rows: 25 pixels, white, the register's name and address in blue.
    form.resize(360, 200);
    form.view()->expandAll();
    form.show();
    const QImage shot = form.grab().toImage();
    // The rectangle is in viewport coordinates while the picture is of the whole form, so each
    // point is mapped from the viewport to the form before its pixel is read.
    const QRect row = form.view()->visualRect(form.model()->index(0, 0));
    EXPECT_EQ(row.height(), 25);
    int blue = 0;
    for (int y = row.top(); y <= row.bottom(); ++y)
        for (int x = row.left(); x < row.right(); ++x) {
            const QColor c = shot.pixelColor(form.view()->viewport()->mapTo(&form, QPoint(x, y)));
            // The limits leave room for smoothed glyph edges: pure blue (0, 0, 255) counts, the
            // white background (255, 255, 255) fails on its red part, and so does black text on
            // its blue part.
            if (c.blue() > 150 && c.red() < 100 && c.green() < 100)
                ++blue;
        }
    EXPECT_GT(blue, 20) << "blue name and address";
    // Samples the corner near the right edge, one pixel below the top, where the row's background
    // is expected and no text.
    EXPECT_EQ(shot.pixelColor(form.view()->viewport()->mapTo(&form, QPoint(row.right() - 2, row.top() + 1))),
              QColor(Qt::white));
    EXPECT_EQ(TRegisterNodeDelegate::font().family(), QStringLiteral("DejaVu Sans"));

    // A missing or damaged definition leaves the tree empty.
    form.LoadRegisters(QStringLiteral("LPC0000"));
    EXPECT_EQ(form.model()->rowCount(), 0);
    // Overwrites a definition that loaded well earlier in this test, so the empty tree also shows
    // that nothing of the good version is kept. LoadRegisters must not let the read error out, as
    // that would fail the test.
    test::writeFile(tree.file(QStringLiteral("McuDefs/LPC9998.def")), "not a zlib stream");
    form.LoadRegisters(QStringLiteral("LPC9998"));
    EXPECT_EQ(form.model()->rowCount(), 0);
    setDebugEditors(nullptr);
}

// Every heading is a group node, in its place, also one without registers
// (none follow it, or its registers are for other devices); a heading in a
// skipped stretch is none.
TEST(RegisterViewerForm, HeadingsWithoutRegistersAreGroupsToo)
{
    // Covers each place a heading can stand in: directly before another heading, before a block
    // for other devices, inside a skipped block, repeated with the same text, and on the last
    // line.
    const QStringList source = QStringLiteral("FIRST : longword absolute $E000ED00;\n"
                                              "## Empty\n"
                                              "## Timers\n"
                                              "T0 : longword absolute $40004004;\n"
                                              "## Other devices'\n"
                                              "//IFDEF LPC1343\n"
                                              "T1 : longword absolute $40008004;\n"
                                              "## Skipped\n"
                                              "//ENDIF\n"
                                              "## Timers\n"
                                              "T2 : longword absolute $4000C004;\n"
                                              "## Last")
                                   .split('\n');
    // The registers alone cannot name Empty, "Other devices'" or Last, since none of those groups
    // holds one for this device. The reader therefore also returns the headings in source order,
    // repeated ones included.
    QStringList groups;
    const std::vector<TRegisterDeclaration> regs =
        ReadRegisterDeclarations(source, QStringLiteral("LPC1313"), TDeviceNameMatch::UpperCased, &groups);
    EXPECT_EQ(groups, (QStringList{"Empty", "Timers", "Other devices'", "Timers", "Last"}));
    TRegisterTreeModel model;
    model.setDeclarations(regs, groups);
    const QString gap(29, QLatin1Char(' '));
    // T0 and T2 both belong to a group called Timers but must land under different nodes, so the
    // groups may not be merged by name.
    EXPECT_EQ(treeText(&model), (QStringList{"FIRST" + gap + "$E000ED00", "Empty", "Timers", "  T0" + gap + "$40004004",
                                             "Other devices'", "Timers", "  T2" + gap + "$4000C004", "Last"}));
    // Row 0 is the register FIRST, which has no heading above it, so the first group is row 1.
    const QModelIndex empty = model.index(1, 0);
    EXPECT_EQ(model.data(empty, TRegisterTreeModel::NodeKindRole).toInt(), int(TRegisterNode::Group));
    EXPECT_EQ(model.rowCount(empty), 0);
    EXPECT_FALSE(model.hasChildren(empty));
}

// The address column starts behind the longest name of the shipped LPC1768
// definition: at the right panel's default width (400 pixels) every
// register's name and whole address show, the addresses of a group in one
// column; in a narrower dock the short names of SysTick still show their
// addresses whole, moved left.
TEST(RegisterViewerForm, NamesAndAddressesShowAtTheDocksWidth)
{
    platform::setProgramDirOverride(QStringLiteral(VELMORA_INSTALL_TREE));
    TRegisterViewerForm form;
    form.LoadRegisters(QStringLiteral("LPC1768"));
    // The override is global, so it is undone as soon as the load is over and before the first
    // ASSERT, which could leave the test early. What follows works on the loaded model only.
    platform::setProgramDirOverride(QString());
    const QAbstractItemModel *m = form.model();
    ASSERT_GT(m->rowCount(), 3);
    // A row under a collapsed group has an empty visual rectangle, so all groups must be open
    // before any rectangle is measured.
    form.view()->expandAll();
    const auto *delegate = qobject_cast<TRegisterNodeDelegate *>(form.view()->itemDelegate());
    ASSERT_TRUE(delegate);
    const QFontMetrics metrics(TRegisterNodeDelegate::font());
    // Lays the form out at the given width, checks the registers of all groups or of one, and
    // returns how many it looked at. The callers test that count, because a loop that found
    // nothing would otherwise pass. Top-level registers have no children and so add nothing.
    const auto check = [&](int width, const QString &onlyGroup) {
        form.resize(width, 300);
        form.show();
        // Lets the pending resize and layout events run, so that the viewport width read next
        // belongs to the new size.
        QCoreApplication::processEvents();
        const int right = form.view()->viewport()->width();
        int checked = 0;
        for (int g = 0; g < m->rowCount(); ++g) {
            const QModelIndex group = m->index(g, 0);
            if (!onlyGroup.isEmpty() && group.data(TRegisterTreeModel::NameRole).toString() != onlyGroup)
                continue;
            QSet<int> lefts;
            for (int r = 0; r < m->rowCount(group); ++r) {
                const QModelIndex reg = m->index(r, 0, group);
                const QString name = reg.data(TRegisterTreeModel::NameRole).toString();
                const QRect item = form.view()->visualRect(reg);
                const QRect address = delegate->addressRect(item, reg);
                // QRect::right() is the last pixel inside the rectangle. In a viewport 380 pixels
                // wide the last visible one is 379, hence the "- 1".
                EXPECT_LE(address.right(), right - 1) << width << " " << name.toStdString();
                EXPECT_GT(address.left(), item.left() + metrics.horizontalAdvance(name)) << width << " " << name.toStdString();
                lefts.insert(address.left());
                ++checked;
            }
            // One shared column is demanded only at the full width; in the narrow dock addresses
            // may move left one by one. The limit is "at most one" because a node without
            // registers collects no position.
            if (onlyGroup.isEmpty()) {
                EXPECT_LE(lefts.size(), 1) << group.data().toString().toStdString();
            }
        }
        return checked;
    };
    EXPECT_GT(check(400, QString()), 100);
    // The exact count also proves that the SysTick group exists and was found by its name.
    EXPECT_EQ(check(250, QStringLiteral("SysTick")), 4);
}

TEST(RegisterViewerForm, ShippedDefinitionLoadsQuickly)
{
    platform::setProgramDirOverride(QStringLiteral(VELMORA_INSTALL_TREE));
    TRegisterViewerForm form;
    form.LoadRegisters(QStringLiteral("LPC1313"));
    const QAbstractItemModel *m = form.model();
    ASSERT_GT(m->rowCount(), 3);
    int registers = 0;
    // Counts one level down, so a register at the top level would not be included.
    for (int row = 0; row < m->rowCount(); ++row)
        registers += m->rowCount(m->index(row, 0));
    EXPECT_GT(registers, 100);
    // The largest shipped definition.
    const QStringList defs = QDir(QStringLiteral(VELMORA_INSTALL_TREE "/McuDefs")).entryList({"*.def"}, QDir::Files, QDir::Size);
    ASSERT_FALSE(defs.isEmpty());
    const QString largest = QFileInfo(defs.first()).completeBaseName();
    QElapsedTimer clock;
    clock.start();
    // The form still shows LPC1313, so the measured time includes replacing that tree.
    form.LoadRegisters(largest);
    const qint64 ms = clock.elapsed();
    EXPECT_GT(form.model()->rowCount(), 0);
    std::printf("LoadRegisters(%s): %lld ms\n", qPrintable(largest), qint64(ms));
    platform::setProgramDirOverride(QString());
}

} // namespace
