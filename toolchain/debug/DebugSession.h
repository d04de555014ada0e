#pragma once

// The debug session as the windows see it: whether a session runs, the
// names the debug window can show with the addresses gdb reads them at, and
// gdb commands. A command is either sent without looking at its answer, or
// sent as a request whose answer handler runs once gdb has answered it.
// Requests are answered in the order they were sent (an answer is what gdb
// writes up to its next prompt), so no caller ever waits for gdb: a window
// asks, returns to the event loop, and draws when its handler runs.
//
// A handler never runs inside the call that sent its request, and never
// after the session has ended. It may outlive the window that asked: a
// window's handler checks that the window still exists (a QPointer) before
// touching it. Qt Core only.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace velmora::toolchain {

// A row of the debug window's watch list.
enum class TWatchKind : quint8 { Register = 0, GlobalVariable = 1, LocalVariable = 2 };

struct TWatch {
    QString Name;             // the caption, upper-cased
    TWatchKind Kind = TWatchKind::Register;
    QString Address;          // "0x" + hexadecimal digits; "0" for a local variable until gdb answers
    int DisplayNumber = 0;    // gdb's display number while a session runs, else 0
    QString Expression;       // what its display shows ("*0x2009C020"), '' without a display
    QString HexValue;         // "$" + eight hexadecimal digits
    QString DecValue;         // decimal: unsigned for a register, in the variable's type for a variable
};

// The value columns of a local watch gdb does not know where it stopped.
inline constexpr char OutOfScopeText[] = "<out of scope>";

// A register of the project's device in the debug window's register list.
struct TRegisterRow {
    QString Name;
    QString Address;          // "0x" + hexadecimal digits
};

// A global variable gdb named, with its address.
struct TVariableRow {
    QString Name;
    QString Address;
};

// One value gdb gave to "x": the address it read and the value there, both
// as gdb wrote them.
struct TMemoryAnswer {
    QString Address;
    QString Value;
};

// What gdb gave to the local-variable query (LocalVariableQuery) of a name
// it knows where the program stopped.
struct TLocalAnswer {
    QString Name;             // as gdb printed it
    QString Address;          // "0x" + upper-case hexadecimal digits
    QString Hex;              // gdb's %x digits, upper case
    QString Dec;              // the value in the variable's own type
};

// What gdb answered to one request, up to its next prompt.
struct TDebugAnswer {
    QList<TMemoryAnswer> Memory;
    QList<TLocalAnswer> Locals;
    QStringList Lines;        // the other lines, as gdb wrote them
};
using TDebugAnswerHandler = std::function<void(const TDebugAnswer &answer)>;

class IDebugSession
{
public:
    virtual ~IDebugSession() = default;

    // A session runs (from its launch until it is stopped).
    virtual bool InSession() const = 0;
    // Its program is stopped at a line: gdb reads values at once.
    virtual bool ProgramStopped() const = 0;
    // The debug window's register list and global-variable list.
    virtual QList<TRegisterRow> RegisterRows() const = 0;
    virtual QList<TVariableRow> GlobalVariables() const = 0;

    // Writes `command`, a blank and `argument` to gdb as one line (line
    // breaks removed); the answer goes to the session alone.
    virtual void SendCommand(const QString &command, const QString &argument) = 0;
    // The same line; `onAnswer` runs once with gdb's answer to it, after the
    // handlers of every request sent before.
    virtual void Request(const QString &command, const QString &argument, TDebugAnswerHandler onAnswer) = 0;
};

// The argument of the "printf" that reads the variable `name` where the
// program stopped (a local of the current routine, or a global):
// "LOCAL_VAR:NAME=N:ADDR=%x:HEX=%x:DEC=%lld\n",&N,N,N. gdb answers with
// one line (a TLocalAnswer), or with an error when it knows no such name
// there. DEC is the value in its own type (a LongInt -1 is -1, a LongWord
// 4294967295).
QString LocalVariableQuery(const QString &name);

// A watch's or register's "Hex Value": "$" and its low 32 bits as eight
// upper-case hexadecimal digits.
QString HexValueText(quint64 value);

// A variable at an address in its own type, as gdb reads and writes it
// there: "{__typeof__(NAME)} ADDRESS".
QString VariableAtAddress(const QString &name, const QString &address);

// What gdb knows of a variable's type where the program stopped.
struct TVariableType {
    int Size = 0;          // bytes
    bool Signed = false;
    bool Integer = false;  // an integer, character, Boolean or enumeration
};

// The argument of the "printf" that reads the type of the variable `name`
// where the program stopped:
// "VAR_TYPE:SIZE=%u:SIGNED=%d:INTEGER=%d\n",sizeof(N),(__typeof__(N))-1<0,(__typeof__(N))1/2==0.
// gdb answers with one line, or with an error when it has no type for the
// name there (no such name, a symbol without debug information, a record).
QString VariableTypeQuery(const QString &name);
// The type in gdb's answer to VariableTypeQuery; false when no line of the
// answer gives one.
bool ParseVariableType(const QStringList &lines, TVariableType &type);

// The value editor's unsigned 32 bits written into a variable of `type`:
// true with the "set var" argument ("{__typeof__(NAME)} ADDRESS = VALUE",
// the value in the variable's own signedness) and `stored`, the value the
// variable then holds; false with `why` when the variable is no integer or
// the value needs more bytes than the variable has (a Byte takes 0 to 255,
// a ShortInt the same bits, 128 to 255 being its negative values).
bool VariableWrite(const QString &name, const QString &address, const TVariableType &type, quint32 value,
                   QString &argument, qint64 &stored, QString &why);

// The session of the program (nullptr while there is none).
IDebugSession *DebugSession();
void setDebugSession(IDebugSession *session);

} // namespace velmora::toolchain
