// Simulator scripts: loading the .sim containers of libraries, the current
// object's copies and Passed marks, and the gdb commands a stop asks for.
#include "core/settings/CodeAssistSettings.h"
#include "core/data/DataFile.h"
#include "tests/support/TestSupport.h"
#include "toolchain/debug/EmbeddedSimulatorUtils.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace velmora;
using velmora::toolchain::TGdbCommand;
using velmora::toolchain::TSimObject;
using velmora::toolchain::TSimScripts;

namespace {

// The component text of a script with one action per (type, address, value, line).
struct Action {
    const char *type;
    const char *address;
    const char *value;
    int line;
};
QString script(const QString &function, const QString &context, const std::vector<Action> &actions)
{
    QString t = QStringLiteral("object %1: TSimObject\n  FunctionName = '%1'\n  ContextFunctionName = '%2'\n"
                               "  SimActions = <")
                    .arg(function, context);
    for (const Action &a : actions)
        t += QStringLiteral("\n    item\n      SimActionType = '%1'\n      RegisterName = 'REG'\n"
                            "      RegisterAddress = '%2'\n      Value = '%3'\n      LineNumber = %4\n    end")
                 .arg(QLatin1String(a.type), QLatin1String(a.address), QLatin1String(a.value))
                 .arg(a.line);
    return t + QStringLiteral(">\nend");
}

// A .sim container: per section, (entry name, component text) in file order.
void writeSim(const QString &path, const std::vector<std::pair<QString, std::vector<std::pair<QString, QString>>>> &sections)
{
    core::TDataFile file(path);
    for (const auto &section : sections)
        for (const auto &entry : section.second)
            file.WriteString(section.first, entry.first, core::ListToCommaText(entry.second.split(QLatin1Char('\n'))));
}

QStringList contexts(const TSimScripts &s)
{
    QStringList out;
    for (const TSimObject &o : s.Objects())
        out << o.ContextFunctionName;
    return out;
}

QString commands(const QList<TGdbCommand> &list)
{
    QStringList out;
    for (const TGdbCommand &c : list)
        out << c.Command + QLatin1Char(' ') + c.Argument;
    return out.join(QLatin1Char('|'));
}

} // namespace

TEST(SimScripts, LoadsTheDeviceSectionOfEachLibraryInOrder)
{
    QTemporaryDir dir;
    const QString gpio = dir.filePath(QStringLiteral("LPC17xxGPIO.sim"));
    const QString uart = dir.filePath(QStringLiteral("LPC17xxUART.sim"));
    writeSim(gpio, {{QStringLiteral("LPC1768"),
                     {{QStringLiteral("S1"), script(QStringLiteral("WaitForPin"), QStringLiteral("WAITFORPIN"),
                                                    {{"ACTION_BREAKLOOP", "$2009C014", "1", 42}})},
                      {QStringLiteral("S0"), script(QStringLiteral("WaitLow"), QStringLiteral("WAITLOW"), {})}}},
                    {QStringLiteral("LPC1769"),
                     {{QStringLiteral("S1"), script(QStringLiteral("Other"), QStringLiteral("OTHER"), {})}}}});
    writeSim(uart, {{QStringLiteral("lpc1768"),
                     {{QStringLiteral("S"), script(QStringLiteral("UartSend"), QStringLiteral("UARTSEND"),
                                                   {{"ACTION_BREAKLOOP", "0x4000C014", "32", 7},
                                                    {"ACTION_OTHER", "0", "0", 9}})}}}});

    TSimScripts s;
    EXPECT_EQ(s.LoadSimFile(QStringLiteral("LPC1768"), gpio), QString());
    EXPECT_EQ(s.LoadSimFile(QStringLiteral("LPC1768"), uart), QString());
    // Entries in file order (not by name), libraries in load order; the
    // section is found ignoring case; other devices' sections stay out.
    EXPECT_EQ(contexts(s), (QStringList{"WAITFORPIN", "WAITLOW", "UARTSEND"}));
    const TSimObject &send = s.Objects().at(2);
    EXPECT_EQ(send.FunctionName, QStringLiteral("UartSend"));
    ASSERT_EQ(send.SimActions.size(), 2);
    EXPECT_EQ(send.SimActions[0].SimActionType, QStringLiteral("ACTION_BREAKLOOP"));
    EXPECT_EQ(send.SimActions[0].RegisterName, QStringLiteral("REG"));
    EXPECT_EQ(send.SimActions[0].RegisterAddress, QStringLiteral("0x4000C014"));
    EXPECT_EQ(send.SimActions[0].Value, QStringLiteral("32"));
    EXPECT_EQ(send.SimActions[0].LineNumber, 7);
    EXPECT_FALSE(send.SimActions[0].Passed);
    EXPECT_EQ(send.SimActions[1].LineNumber, 9);

    // No section for the device, or no container at all: nothing, no error.
    EXPECT_EQ(s.LoadSimFile(QStringLiteral("LPC1343"), gpio), QString());
    EXPECT_EQ(s.LoadSimFile(QStringLiteral("LPC1768"), dir.filePath(QStringLiteral("none.sim"))), QString());
    EXPECT_EQ(s.Objects().size(), 3);

    // A text with every property, defaults for what it leaves out.
    TSimObject o;
    o.LoadFromText(QStringLiteral("object X: TSimObject\n SimActions = <\n  item\n   Passed = True\n  end\n"
                                  "  item\n  end>\nend"));
    ASSERT_EQ(o.SimActions.size(), 2);
    EXPECT_TRUE(o.SimActions[0].Passed);
    EXPECT_EQ(o.SimActions[1].LineNumber, -1);
    EXPECT_EQ(o.SimActions[1].SimActionType, QString());

    s.Clear();
    EXPECT_TRUE(s.Objects().isEmpty());
}

TEST(SimScripts, DamagedContainerNamesItselfAndLoadsNothingOfIt)
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("Good.sim"));
    writeSim(good, {{QStringLiteral("LPC1768"),
                     {{QStringLiteral("S"), script(QStringLiteral("A"), QStringLiteral("A"), {})}}}});
    const QString garbage = dir.filePath(QStringLiteral("Garbage.sim"));
    test::writeFile(garbage, QByteArray(200, '\x55'));
    const QString cut = dir.filePath(QStringLiteral("Cut.sim"));
    test::writeFile(cut, test::readFile(good).left(100));
    const QString badText = dir.filePath(QStringLiteral("BadText.sim"));
    writeSim(badText, {{QStringLiteral("LPC1768"),
                        {{QStringLiteral("S1"), script(QStringLiteral("B"), QStringLiteral("B"), {})},
                         {QStringLiteral("S2"), QStringLiteral("object X: TSimObject\n  LineNumber = 3\nend")}}}});
    const QString wrongClass = dir.filePath(QStringLiteral("WrongClass.sim"));
    writeSim(wrongClass,
             {{QStringLiteral("LPC1768"), {{QStringLiteral("S"), QStringLiteral("object X: TLabel\nend")}}}});
    const QString badValue = dir.filePath(QStringLiteral("BadValue.sim"));
    writeSim(badValue, {{QStringLiteral("LPC1768"),
                         {{QStringLiteral("S"), QStringLiteral("object X: TSimObject\n  SimActions = <\n  item\n"
                                                               "  LineNumber = 'ten'\n  end>\nend")}}}});

    const struct {
        QString file;
        const char *expect; // a part of the error
    } cases[] = {
        {garbage, "Garbage.sim: Invalid file format."},
        {cut, "Cut.sim: Invalid file format."},
        {badText, "BadText.sim: script S2: "},
        {wrongClass, "WrongClass.sim: script S: "},
        {badValue, "BadValue.sim: script S: "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        TSimScripts s;
        ASSERT_EQ(s.LoadSimFile(QStringLiteral("LPC1768"), good), QString());
        const QString error = s.LoadSimFile(QStringLiteral("LPC1768"), c.file);
        EXPECT_TRUE(error.contains(QLatin1String(c.expect))) << error.toStdString();
        // The file's good scripts stay out too; the earlier ones stay in.
        EXPECT_EQ(contexts(s), QStringList{"A"});
    }
}

// The current object is a copy of the loaded script; its Passed marks live
// on the copy until its last action matched or another context is seen.
TEST(SimScripts, ActionsOfSuccessiveStops)
{
    TSimScripts s;
    TSimObject wait;
    wait.LoadFromText(script(QStringLiteral("WaitReady"), QStringLiteral("WAITREADY"),
                             {{"ACTION_BREAKLOOP", "$40004000", "1", 20},
                              {"ACTION_LOG", "0", "0", 21},
                              {"ACTION_BREAKLOOP", "0x40004004", "$FF", 22}}));
    s.Append(wait);
    TSimObject any;
    any.LoadFromText(script(QStringLiteral("Any"), QStringLiteral("ANY"),
                            {{"ACTION_BREAKLOOP", "16", "2", -1}, {"ACTION_BREAKLOOP", "16", "3", 5}}));
    s.Append(any);
    TSimObject bad;
    bad.LoadFromText(script(QStringLiteral("Bad"), QStringLiteral("BAD"),
                            {{"ACTION_BREAKLOOP", "COUNTER", "1", 1}, {"ACTION_BREAKLOOP", "16", "1+1", 2},
                             {"ACTION_BREAKLOOP", "$", "1", 3}}));
    s.Append(bad);
    // A second script of the same context never becomes current.
    s.Append(wait);

    const QString waitFrame = QStringLiteral("#0  WaitReady () at polling.pas:%1");
    const struct {
        QString frame;
        int line;
        const char *commands;
        const char *current; // the current object's context and Passed marks after the stop
        int errors;
    } steps[] = {
        {waitFrame.arg(19), 19, "", "WAITREADY ---", 0},
        {waitFrame.arg(20), 20, "set  *((int *) 0x40004000) = 1", "WAITREADY x--", 0},
        // Passed: not applied again while the context stays current.
        {waitFrame.arg(20), 20, "", "WAITREADY x--", 0},
        // Another type matches and ends the search: no command, no mark.
        {waitFrame.arg(21), 21, "", "WAITREADY x--", 0},
        {QStringLiteral("#0  MAIN () at polling.pas:30"), 30, "", "WAITREADY x--", 0},
        // The last action drops the copy; the next frame makes a fresh one.
        {waitFrame.arg(22), 22, "set  *((int *) 0x40004004) = 0xFF", "", 0},
        {waitFrame.arg(20), 20, "set  *((int *) 0x40004000) = 1", "WAITREADY x--", 0},
        // Another context: a fresh copy of that script.
        {QStringLiteral("#0  ANY () at a.pas"), -1, "set  *((int *) 16) = 2", "ANY x-", 0},
        {QStringLiteral("Breakpoint 3, ANY () at a.pas:5"), 5, "set  *((int *) 16) = 3", "", 0},
        {waitFrame.arg(20), 20, "set  *((int *) 0x40004000) = 1", "WAITREADY x--", 0},
        // An address or value that is no number gives an error and no command.
        {QStringLiteral("#0  BAD () at b.pas:1"), 1, "", "BAD x--", 1},
        {QStringLiteral("#0  BAD () at b.pas:2"), 2, "", "BAD xx-", 1},
        {QStringLiteral("#0  BAD () at b.pas:3"), 3, "", "", 1},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.frame.toStdString());
        const auto result = s.ApplyActions(step.frame, step.line);
        EXPECT_EQ(commands(result.Commands), QLatin1String(step.commands));
        EXPECT_EQ(result.Errors.size(), step.errors) << result.Errors.join(QLatin1Char('\n')).toStdString();
        QString current;
        if (const TSimObject *c = s.CurrentObject()) {
            current = c->ContextFunctionName + QLatin1Char(' ');
            for (const auto &a : c->SimActions)
                current += a.Passed ? QLatin1Char('x') : QLatin1Char('-');
        }
        EXPECT_EQ(current, QLatin1String(step.current));
    }
    // The loaded scripts keep no marks.
    for (const TSimObject &o : s.Objects())
        for (const auto &a : o.SimActions)
            EXPECT_FALSE(a.Passed);

    EXPECT_EQ(s.FindSimObject(QStringLiteral("#0  NOTHING () AT X.PAS:1")), nullptr);
    s.DropCurrentObject();
    EXPECT_EQ(s.CurrentObject(), nullptr);

    // One internal breakpoint per context and line, none at line -1.
    EXPECT_EQ(commands(s.InternalBreakCommands()),
              QStringLiteral("break -function WAITREADY -line 20|break -function WAITREADY -line 21|"
                             "break -function WAITREADY -line 22|break -function ANY -line 5|"
                             "break -function BAD -line 1|break -function BAD -line 2|break -function BAD -line 3"));
}

// A script writes one word: an address or value beyond 32 bits is refused
// with the script's name and line, and sends nothing; the largest word goes
// as it is written.
TEST(SimScripts, NumbersBeyond32BitsAreRefusedWithTheirLine)
{
    const struct {
        const char *address;
        const char *value;
        const char *command; // '' when refused
        const char *error;   // '' when sent
    } cases[] = {
        {"$40004000", "4294967295", "set  *((int *) 0x40004000) = 4294967295", ""},
        {"0xFFFFFFFF", "$FFFFFFFF", "set  *((int *) 0xFFFFFFFF) = 0xFFFFFFFF", ""},
        {"$40004000", "4294967296", "", "simulator script Wide, line 7: the value \"4294967296\" is not a 32-bit number."},
        {"$40004000", "$100000000", "", "simulator script Wide, line 7: the value \"$100000000\" is not a 32-bit number."},
        {"0x1FFFFFFFF", "1", "", "simulator script Wide, line 7: the address \"0x1FFFFFFFF\" is not a 32-bit number."},
        {"$40004000", "99999999999999999999999", "",
         "simulator script Wide, line 7: the value \"99999999999999999999999\" is not a 32-bit number."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        TSimScripts s;
        TSimObject wide;
        wide.LoadFromText(script(QStringLiteral("Wide"), QStringLiteral("WIDE"), {{"ACTION_BREAKLOOP", c.address, c.value, 7}}));
        s.Append(wide);
        const auto result = s.ApplyActions(QStringLiteral("#0  WIDE () at wide.pas:7"), 7);
        EXPECT_EQ(commands(result.Commands), QLatin1String(c.command));
        EXPECT_EQ(result.Errors.join(QLatin1Char('|')), QLatin1String(c.error));
    }
}
