#pragma once

// gdb's standard output at annotation level 1, turned into records.
//
// TGdbOutputParser::feed takes whatever bytes gdb wrote since the last call
// and returns one record per thing it recognises, in output order. It does
// no I/O and knows nothing of the session: the only thing it keeps between
// calls is an unterminated last piece, which waits for the rest of its line
// (a line gdb writes across two reads is handled once, whole). The session
// driver decides what the records mean.
//
// Line rules (gdb 13, stdin not a terminal):
// - Every reply starts with the prompt "(gdb) ", which is not followed by a
//   line end; prompts may repeat and other output (an annotation, a reply)
//   may follow on the same line. Each leading prompt is one Prompt record,
//   given as soon as it is complete, also at the end of a chunk.
// - The source annotation "\032\032FULLPATH:LINE:OFFSET:beg:0xADDR" (or
//   "middle" for a stop inside a line) may stand anywhere in a line; the
//   path may hold colons, so the fields are taken from the right: the line
//   is the 4th field from the right. Text before the two bytes is a
//   PlainText record of its own.
// - "Breakpoint N at 0xADDR: file F, line L." and its forms (a function with
//   several locations: "Breakpoint 1 at 0x128: main. (2 locations)"; no
//   debug information: "Breakpoint 3 at 0x1c0"; "Temporary breakpoint",
//   "Hardware assisted breakpoint") answer a break that was set. A failed
//   break takes no number: gdb names the reason ("No source file named
//   X.", a NoSourceFile record; "Function "X" not defined." or "No line N in
//   file "X".", PlainText) and then answers its own pending question
//   ("Make breakpoint pending on future shared library load? ... [answered
//   N; ...]"), a BreakpointFailed record; "[answered Y; ...]" sets a pending
//   breakpoint ("Breakpoint N (LOCATION) pending.", a pending BreakpointSet).
// - "Breakpoint N, FUNC (ARGS) at FILE:LINE" (or "Breakpoint N.M, ..." for
//   one location of several) reports a breakpoint hit.
// - "info registers" rows: name, raw value, natural value; M-profile gdb
//   names the status register "xpsr", which feeds the row "cpsr".
// - "display" rows "N: EXPR = VALUE" (with a format: "N: /x EXPR = VALUE").
// - "x" rows "0xADDR <SYMBOL>:\tWORD\tWORD...".
// - "print" answers "$N = VALUE".
// - Backtrace frames "#N  [0xADDR in ]FUNC (ARGS) at FILE:LINE".
// - The local-variable query's answer "LOCAL_VAR:NAME=N:ADDR=A:HEX=H[:DEC=D]".
// - A line printed by a dprintf (a log message) is plain text to gdb: the
//   parser knows the texts of the session's dprintfs (setPrintedTexts), and
//   a line that is exactly one of them, blanks around it aside, is a
//   PrintedText record with that dprintf's number, whatever else it looks
//   like.
// - Anything else, including damaged forms of the above, is PlainText.
//
// Line ends are LF or CR LF; an empty line gives no record. Bytes are read as UTF-8 (invalid sequences
// become replacement characters). A line longer than MaxLineLength bytes is
// cut there: the part already received is handled as a line of its own.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

namespace velmora::toolchain {

struct TGdbRecord {
    enum Kind {
        Prompt,           // one "(gdb) "
        StopLocation,     // the source annotation: file, line, offset, atBeginning, address
        BreakpointSet,    // number, address (hasAddress), file, line, function, locations,
                          // pending (function: the location gdb waits for)
        BreakpointHit,    // number, location (-1 without one), function, file, line
        BreakpointFailed, // gdb answered its pending question itself: no breakpoint
        NoSourceFile,     // file: the name gdb does not know
        RegisterRow,      // name (window caption), value (raw text), integer
        DisplayRow,       // number, name (the expression), value, integer when a number
        MemoryRow,        // address, name (the symbol, '' without one), value (the words)
        ValueRow,         // number (value history), value, integer when a number
        Frame,            // number (level), address (hasAddress), function, file, line
        LocalVariable,    // name, address, value (the %x digits), integer (their value),
                          // decimal (the value in its own type, '' when not given)
        PrintedText,      // number (the dprintf's), text: a log message gdb printed
        PlainText         // text
    };

    Kind kind = PlainText;
    QString text;          // the line (or its part) as gdb wrote it, prompts stripped
    int number = -1;
    int location = -1;     // BreakpointHit "N.M": M
    int locations = 1;     // BreakpointSet "(K locations)": K
    bool pending = false;  // BreakpointSet of a pending breakpoint
    QString function;
    QString file;          // StopLocation: the full path; others: as gdb names it
    int line = -1;
    qint64 offset = -1;    // StopLocation: byte offset of the line in the file
    bool atBeginning = false; // StopLocation: "beg" (else "middle")
    bool hasAddress = false;
    quint64 address = 0;
    QString name;
    QString value;
    bool hasInteger = false;
    quint64 integer = 0;
    QString decimal;
};

class TGdbOutputParser
{
public:
    static constexpr int MaxLineLength = 1 << 20;

    // The records of the complete lines (and complete leading prompts) that
    // the chunk finishes; an unterminated rest waits for the next call.
    QList<TGdbRecord> feed(const QByteArray &chunk);
    // Handles the waiting piece as a whole line (gdb has ended).
    QList<TGdbRecord> flush();
    // Bytes waiting for the rest of their line.
    const QByteArray &pending() const { return m_pending; }

    // The texts the session's dprintfs print (blanks around them removed;
    // empty texts are left out), each with its dprintf's gdb number.
    void setPrintedTexts(const QHash<QString, int> &texts);
    const QHash<QString, int> &printedTexts() const { return m_printed; }

    // The records of one line without its line end.
    static void parseLine(const QByteArray &line, QList<TGdbRecord> &records);
    static QList<TGdbRecord> parseLine(const QByteArray &line);

    // A number as gdb writes one: decimal, or hexadecimal with "0x"; false
    // for anything else (signs, blanks, trailing text, overflow).
    static bool parseNumber(QStringView text, quint64 &value);

private:
    // Emits the complete prompts at the start of the waiting piece.
    void takePrompts(QList<TGdbRecord> &records);
    // parseLine, then the lines a dprintf printed.
    void parseInto(const QByteArray &line, QList<TGdbRecord> &records) const;

    QByteArray m_pending;
    QHash<QString, int> m_printed;
};

} // namespace velmora::toolchain
