// The core register window over the session model fed with gdb 13's
// recorded "info registers" answer.
#include "tests/support/TestSupport.h"
#include "toolchain/debug/GdbOutputParser.h"
#include "toolchain/debug/ui/CoreRegisterUnit.h"

#include <QSignalSpy>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::toolchain;
using namespace velmora::toolchain::ui;

namespace {

QList<TGdbRecord> recordedRecords(const char *name)
{
    TGdbOutputParser parser;
    // The records come from two calls: feed takes the recorded bytes, and flush adds what the
    // parser still holds at the end of the input.
    QList<TGdbRecord> records =
        parser.feed(test::readFile(test::dataPath(QStringLiteral("gdb/") + QLatin1String(name))));
    records += parser.flush();
    return records;
}

QString cell(const QAbstractItemModel *m, int row, int column)
{
    return m->data(m->index(row, column), Qt::DisplayRole).toString();
}

TEST(CoreRegisterForm, SeventeenRowsFollowTheSessionModel)
{
    TDebugSessionModel session;
    // The form keeps working from the session it is given here, so the session is declared first
    // and destroyed last.
    TCoreRegisterForm form(nullptr, &session);
    const QAbstractItemModel *m = form.view()->model();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Core Registers"));
    ASSERT_EQ(m->rowCount(), 17);
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Values"));
    QStringList names;
    // Before any answer has arrived, each register already has its row and reads as zero: "$" and
    // eight hex digits.
    for (int row = 0; row < 17; ++row) {
        names << cell(m, row, 0);
        EXPECT_EQ(cell(m, row, 1), QStringLiteral("$00000000"));
    }
    EXPECT_EQ(names.join(' '), QStringLiteral("r0 r1 r2 r3 r4 r5 r6 r7 r8 r9 r10 r11 r12 sp lr pc cpsr"));

    // The recorded answer: only the rows whose value changed are announced.
    QSignalSpy changes(m, &QAbstractItemModel::dataChanged);
    // A model reset would also refresh the values, but it makes a view drop its selection and
    // current row; the update has to come through dataChanged alone.
    QSignalSpy resets(m, &QAbstractItemModel::modelReset);
    ASSERT_TRUE(session.Apply(recordedRecords("registers.out")));
    // Row numbers follow the name order checked above: 13 is sp, 15 is pc and 16 is cpsr.
    EXPECT_EQ(cell(m, 0, 1), QStringLiteral("$00000002"));
    EXPECT_EQ(cell(m, 13, 1), QStringLiteral("$10007F90"));
    EXPECT_EQ(cell(m, 15, 1), QStringLiteral("$000000E8"));
    EXPECT_EQ(cell(m, 16, 1), QStringLiteral("$61000000"));
    QList<int> rows;
    // Takes the top row of each signal, so the comparison below expects one signal per changed
    // row, in ascending order; a single signal spanning rows 0 to 3 would give just 0.
    for (const QList<QVariant> &c : changes)
        rows << c.at(0).toModelIndex().row();
    // r4..r10 stay zero.
    EXPECT_EQ(rows, (QList<int>{0, 1, 2, 3, 11, 12, 13, 14, 15, 16}));
    EXPECT_EQ(resets.size(), 0);

    // A malformed row changes nothing.
    changes.clear();
    // 0xZZ is no hex number, so r0 has to keep the 2 from the recorded answer, with no change
    // announced.
    session.Apply(TGdbOutputParser::parseLine("r0             0xZZ                junk"));
    EXPECT_EQ(cell(m, 0, 1), QStringLiteral("$00000002"));
    EXPECT_TRUE(changes.isEmpty());

    // Several rows hold nonzero values at this point, so the zeros below come from the reset and
    // not from the initial state.
    form.ResetValues();
    for (int row = 0; row < 17; ++row)
        EXPECT_EQ(cell(m, row, 1), QStringLiteral("$00000000")) << row;
}

} // namespace
