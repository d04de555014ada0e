#pragma once

// Text put into another program's command language: one function per
// language, each giving a word in which no character has a meaning of that
// language, or refusing the text when the language cannot hold it.
//
// - POSIX shell (what gdb's "target remote | COMMAND" runs through /bin/sh
//   -c): ShellWord.
// - Tcl (OpenOCD's "-c" commands, Jim Tcl): TclWord.
// - gdb: a command is one line, so no text with a line break or another
//   control character can go into one. A file argument ("file", "load") is
//   split by gdb the way libiberty's buildargv splits a line: GdbFileWord. A
//   source location FILE:LINE ("break", "dprintf") is read by gdb's linespec
//   lexer, which has no escapes: GdbSourceLocation quotes the name with a
//   quote character that gdb 13's lexer ends exactly after the name, and
//   refuses a name for which there is none.
//
// Paths given to a program as arguments need none of this: they go as one
// argument of an argument list (platform::TChildProcess), never through a
// shell. Qt Core only.

#include <QString>

namespace velmora::platform {

// One word of sh: a text of letters, digits and "_ . / - + , : = @ %" as it
// is; any other text (the empty one too) in single quotes, each single quote
// written as '\''.
QString ShellWord(const QString &text);

// One word of Tcl: letters, digits, "_ . / - + , : = @ % ^ ~" and characters
// beyond ASCII as they are; line feed, carriage return and tab as \n, \r,
// \t; other control characters as \xHH; every other character (blanks,
// \ { } [ ] $ " ; # and the rest of ASCII's punctuation) after a backslash.
QString TclWord(const QString &text);

// True when the text can go into a gdb command line: no line break and no
// other control character.
bool GdbLineText(const QString &text);

// A file name as one argument of gdb's "file" or "load": in double quotes,
// with a backslash before every backslash and double quote. False (and
// `word` empty) for a name gdb cannot be given (empty, or not GdbLineText).
bool GdbFileWord(const QString &fileName, QString &word);

// The location "FILE":LINE (or 'FILE':LINE) of a source line for gdb's
// "break" and "dprintf". False (and `location` empty) for a file name no
// quoting carries through gdb 13's linespec lexer: empty, not GdbLineText,
// ending in a blank, holding "operator" (a C++ operator name to the lexer),
// or one where no quote character ends right after the name (both quotes
// in it, a quote before a ':', an unclosed "(" or "<", ...).
bool GdbSourceLocation(const QString &fileName, int line, QString &location);

// The kind-20 text for a name that cannot be given to a program:
// "the name NAME cannot be given to PROGRAM." with the name on one line
// (control characters shown as ?).
QString UnquotableNameText(const QString &name, const QString &program);

} // namespace velmora::platform
