#pragma once

// Simulator scripts: what a peripheral library tells the debugger to write
// into memory when the simulated program reaches a line of one of its
// routines, so that a loop polling a status register that the simulator
// does not model ends.
//
// A library ships its scripts in a keyed container "<library>.sim" beside
// its units: one section per device name, one entry per script; an entry's
// value is a comma text whose items are the lines of the component text of
// one TSimObject:
//
//   object WaitForPin: TSimObject
//     FunctionName = 'WaitForPin'
//     ContextFunctionName = 'WAITFORPIN'
//     SimActions = <
//       item
//         SimActionType = 'ACTION_BREAKLOOP'
//         RegisterName = 'FIO0PIN'
//         RegisterAddress = '$2009C014'
//         Value = '1'
//         LineNumber = 42
//       end>
//   end
//
// TSimScripts is the debugger's list of loaded scripts and its current
// object (a copy of the script whose context was last seen, so the Passed
// marks live on the copy). It does no I/O besides reading containers and
// sends nothing: ApplyActions answers with the gdb commands the session
// driver is to send for a stop, and InternalBreakCommands with the
// breakpoints that make gdb stop where a script acts.
//
// The continue loop this serves: instead of stepping the simulator one
// source line at a time and asking for a backtrace after each step, the
// driver plants one internal breakpoint per action line (at the line of the
// context routine's file, hidden from the user's list), lets gdb
// continue at full speed and, when gdb stops on one of them, hands the
// reported frame line and source line to ApplyActions, sends what it
// answers and continues. A stop at a user breakpoint ends the continue.
//
// Errors: LoadSimFile returns "" or a message naming the file (a damaged
// container or component text loads nothing of that file); ApplyActions
// refuses an address or value that is not a number ("$" or "0x"
// hexadecimal, or decimal) of 32 bits with a message and no command.

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace velmora::toolchain {

class TSimAction
{
public:
    QString SimActionType;     // "ACTION_BREAKLOOP" is the one the driver acts on
    QString RegisterName;      // informative
    QString RegisterAddress;   // the address written to
    QString Value;             // the value written
    int LineNumber = -1;       // the source line at which the action applies
    bool Passed = false;       // set once the action has been applied
};

// The actions of one script, in order; copying copies the items.
using TSimActions = QList<TSimAction>;

class TSimObject
{
public:
    QString FunctionName;
    // The text looked for in the upper-cased frame line that gdb reports;
    // written in upper case, it names the routine as gdb knows it.
    QString ContextFunctionName;
    TSimActions SimActions;

    // Reads the object from its component text (raises EComponentTextError;
    // the root object must be of class TSimObject).
    void LoadFromText(const QString &text);
};

// One command line for gdb: the driver writes Command + " " + Argument.
struct TGdbCommand {
    QString Command;
    QString Argument;
    bool operator==(const TGdbCommand &o) const { return Command == o.Command && Argument == o.Argument; }
};

// Where the fast continue plants an internal breakpoint: a context (the
// routine as gdb knows it) and a line of its source file.
struct TSimBreakLine {
    QString Context;
    int Line = -1;
    bool operator==(const TSimBreakLine &o) const { return Context == o.Context && Line == o.Line; }
};

// What a stop asks for.
struct TSimStepResult {
    QList<TGdbCommand> Commands;
    QStringList Errors;        // each for a kind-20 row
};

class TSimScripts
{
public:
    TSimScripts();
    ~TSimScripts();
    TSimScripts(const TSimScripts &) = delete;
    TSimScripts &operator=(const TSimScripts &) = delete;

    // Appends the scripts of the container's section named Device, in file
    // order; a container without that section loads nothing. Returns "" or
    // the error, which names the file (nothing of that file is loaded then).
    QString LoadSimFile(const QString &device, const QString &fileName);
    // Empties the list and drops the current object (before a simulator build).
    void Clear();
    const QList<TSimObject> &Objects() const { return m_objects; }
    void Append(const TSimObject &object) { m_objects.append(object); }

    // The current object for an upper-cased frame line: the first loaded
    // object whose (non-empty) context occurs in it; a copy of it becomes the current
    // object unless the current one has the same context (which then keeps
    // its Passed marks). nullptr when no object matches.
    TSimObject *FindSimObject(const QString &upperLine);
    TSimObject *CurrentObject() const { return m_current.get(); }
    // A simulator session starts.
    void DropCurrentObject() { m_current.reset(); }

    // The stop at `line` (-1 when gdb gave none) in the frame that gdb's line
    // `frameLine` reports ("#0  WAITREADY () at polling.pas:17", or a
    // breakpoint hit): the first action of the current object that is not
    // passed and is at that line is marked passed and, for
    // "ACTION_BREAKLOOP", gives "set" " *((int *) ADDRESS) = VALUE" (an
    // action of another type is neither applied nor marked, but ends the
    // search); when it is the object's last action the current object is
    // dropped. An address or value that is not a number gives an error and
    // no command, and the action still counts as passed, so a polling loop
    // does not report it on every turn.
    TSimStepResult ApplyActions(const QString &frameLine, int line);

    // The places of the fast continue loop's internal breakpoints: one per
    // distinct context and line of the loaded actions, in list order
    // (actions left at line -1 take none). The context is the routine's name
    // as gdb knows it (upper case for our compiler's debug information); the
    // line is the line number in the routine's source file.
    QList<TSimBreakLine> InternalBreakLines() const;
    // The same places as "break" "-function CONTEXT -line N". gdb 13 takes
    // such a location as the routine's first line whatever N is, so the
    // driver uses these only for a context that is no plain identifier; for
    // the others it finds the routine's file ("info functions") and breaks
    // at "FILE":N.
    QList<TGdbCommand> InternalBreakCommands() const;

    // A number as a script writes one, for gdb's C expressions: "$" or "0x"
    // hexadecimal becomes "0x..." and decimal stays; false otherwise, and
    // for a value beyond 32 bits (the word the script writes).
    static bool ScriptNumber(const QString &text, QString &forGdb);

private:
    QList<TSimObject> m_objects;
    std::unique_ptr<TSimObject> m_current;
};

} // namespace velmora::toolchain
