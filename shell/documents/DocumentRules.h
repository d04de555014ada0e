#pragma once

// The rules of the open documents that need no window: which opener a file
// goes to, when two names are the same document, the texts new documents
// start from, how a source file is read and written back, the status texts,
// the declaration/implementation jump, the fold regions and the looks of
// the debugger's lines.

#include "core/data/TovalekUtils.h"
#include "core/project/FileOpenRules.h"

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QVarLengthArray>
#include <QString>
#include <QStringList>

namespace velmora::toolchain {
struct TBreakPoint;
}

namespace velmora::shell {

// ---------------------------------------------------------------------------
// Document classes and source kinds.

enum TDocumentClass : quint8 {
    dcWelcomePage = 0, // also the class of a fresh document
    dcSourceEditor = 1,
    dcWebPage = 3,
    dcImage = 4,
    dcText = 5,
    dcSourceViewer = 6,
    dcHelpCenter = 7
};

enum TSourceKind : quint8 {
    skNone = 0,
    skProgram = 1,
    skUnit = 3,
    skStartupUnit = 4,
    skIncludeFile = 5,
    skLinkerScript = 6
};

inline const QString WelcomePageName = QStringLiteral("Welcome Page");
inline const QString HelpCenterName = QStringLiteral("Help Center");

// ---------------------------------------------------------------------------
// Opening by extension.

// The table lives in core (core/project/FileOpenRules.h), shared with the project
// manager.
using core::TDropAction;
using core::DropActionForFile;

// ---------------------------------------------------------------------------
// Names.

// The name a document keeps for a file: an absolute, cleaned path. Names
// that are no path (untitled texts, fixed pages, web addresses) stay as given.
QString DocumentFileName(const QString &name);
// Two names are the same document when they are the same file (canonical
// paths, letter case counts) or, for names that are no existing file, the
// same text.
bool SameDocumentName(const QString &a, const QString &b);

// "Untitled" + counter + extension (extension with its dot).
QString UntitledName(int counter, const QString &extension);

// ---------------------------------------------------------------------------
// Templates.

// A project's program source: name is the file name without folder and
// extension.
QStringList ProgramTemplate(const QString &comment, const QString &fileName);
// A new unit named after the file name without extension.
QStringList UnitTemplate(const QString &fileName);

// Gives the heading (unit, program or library: the first token after
// comments and directives) the name unitName; nothing else of the text
// changes. False, and the lines as they were, when there is no heading.
bool RenameUnitClause(QStringList &lines, const QString &unitName);
inline const QString UnitClauseMissingText =
    QStringLiteral("Unable to find \"unit\" clause. Unable to save file.");

// ---------------------------------------------------------------------------
// Source files: UTF-8 when the bytes are valid UTF-8, else Latin-1; the
// line ends found are kept, new files use CR LF.

enum class TTextEncoding { Utf8, Utf8Bom, Latin1 };
enum class TLineEnd { CrLf, Lf, Cr };

struct TSourceText {
    QString Text;
    TTextEncoding Encoding = TTextEncoding::Utf8;
    TLineEnd LineEnd = TLineEnd::CrLf;
};

QString LineEndText(TLineEnd lineEnd);
TSourceText DecodeSourceBytes(const QByteArray &bytes);
// Raises core::EFileError when the file cannot be read.
TSourceText ReadSourceFile(const QString &fileName);
// The bytes of the text in its encoding. A Latin-1 text holding characters
// that Latin-1 cannot hold is written as UTF-8 (encoding is updated).
QByteArray EncodeSourceText(const QString &text, TTextEncoding &encoding);
// Replaces the file through a temporary file beside it; raises
// core::EFileError, leaving the old file, when that fails.
void WriteSourceFile(const QString &fileName, const QString &text, TTextEncoding &encoding);
// The lines of a text, whatever its line ends.
using core::SplitLines;

// ---------------------------------------------------------------------------
// Status panels.

// Panel 1: "1.50 Kb", "1.91 Mb"; empty for an empty text.
QString TextSizeText(qint64 length);
// Panel 2: "%6d:%3d", empty when either value is below 1.
QString CaretPositionText(int line, int column);
inline const QString ModifiedText = QStringLiteral("Modified");
inline const QString ReadOnlyText = QStringLiteral("Read Only");
inline const QString InsertText = QStringLiteral("Insert");
inline const QString OverwriteText = QStringLiteral("Overwrite");

// ---------------------------------------------------------------------------
// Declaration and implementation jump: the 0-based line to go to from the
// caret's 0-based line, -1 when there is none.
int FindDeclarationJump(const QStringList &lines, int caretLine);

// ---------------------------------------------------------------------------
// Fold regions: begin, case, try and asm to end, {$REGION to {$ENDREGION},
// {$DOCUMENTATION to {$ENDDOCUMENTATION}; keywords are whole words outside
// comments and strings, regions nest.

struct TFoldLevel {
    // Regions open where the line begins; a line that closes one region and
    // opens another ("end else begin") takes the depth between the two.
    int Depth = 0;
    bool Header = false; // a region opens on this line and goes on after it
    bool operator==(const TFoldLevel &o) const { return Depth == o.Depth && Header == o.Header; }
};
// Where a line begins: the regions open (innermost last) and whether a
// brace or parenthesis comment goes on from the line before.
struct TFoldLineState {
    // The regions open where the line begins, innermost last: a few, kept in
    // place (every line of a long unit has one state).
    QVarLengthArray<int, 6> Open;
    int Lexer = 0;
    bool operator==(const TFoldLineState &o) const { return Lexer == o.Lexer && Open == o.Open; }
};
size_t qHash(const TFoldLineState &state, size_t seed = 0);

// The start state of every line, small: each different state is kept once
// and each line holds its number (the lines of a unit begin in a few
// different states).
class TFoldLineStates
{
public:
    qsizetype size() const { return m_lines.size(); }
    void clear();
    void reserve(qsizetype lines) { m_lines.reserve(lines); }
    const TFoldLineState &at(qsizetype line) const { return m_states.at(m_lines.at(line)); }
    void append(const TFoldLineState &state) { m_lines.append(number(state)); }
    void replace(qsizetype line, const TFoldLineState &state) { m_lines[line] = number(state); }
    // Lines not scanned yet: their state equals none the scanner gives.
    void insertUnscanned(qsizetype line, qsizetype count);
    void remove(qsizetype line, qsizetype count) { m_lines.remove(line, count); }

private:
    quint32 number(const TFoldLineState &state);

    QList<quint32> m_lines;
    QList<TFoldLineState> m_states;
    QHash<TFoldLineState, quint32> m_numbers;
    quint32 m_last = 0; // the state given last, the next line's most often
    quint32 m_before = 0; // the one given before it
};

// One line's level (the line without its end), from the state where it
// begins; the state becomes the next line's.
TFoldLevel ScanFoldLine(QStringView line, TFoldLineState &state, bool caseSensitive);
// The same from the line's UTF-8 bytes (the editor's own), with the same
// levels and states.
TFoldLevel ScanFoldLine(QByteArrayView utf8Line, TFoldLineState &state, bool caseSensitive);
// Every line's level; lineStarts, when given, receives each line's start state.
QList<TFoldLevel> ComputeFoldLevels(const QString &text, bool caseSensitive,
                                    TFoldLineStates *lineStarts = nullptr);
QList<TFoldLevel> ComputeFoldLevels(QByteArrayView utf8, bool caseSensitive,
                                    TFoldLineStates *lineStarts = nullptr);

// ---------------------------------------------------------------------------
// Debugger lines.

// Colours as 0xRRGGBB; -1 keeps the editor's own.
struct TDebugLineLook {
    int Background = -1;
    int Foreground = -1;
    int Image = -1; // gutter image 0..4, -1 none
    bool operator==(const TDebugLineLook &o) const
    {
        return Background == o.Background && Foreground == o.Foreground && Image == o.Image;
    }
};

enum TDebugImage {
    diBreakpoint = 0,
    diExecutionLine = 1,
    diBreakpointOnExecutionLine = 2,
    diBreakpointNoCode = 3,
    diBreakpointDisabled = 4
};

// The band of a line a message points to (amber, black text).
inline constexpr int MarkedLineColour = 0xFFC040;

// The look of a line: bp is its breakpoint (nullptr for none). The
// execution line is blue with white text, on a breakpoint's line too; a
// breakpoint's line is red (active), gray with lime text (no code) or
// silver with black text (disabled); a marked line without a breakpoint is
// amber.
TDebugLineLook DebugLineLook(bool executionLine, bool markedLine, const toolchain::TBreakPoint *bp);

} // namespace velmora::shell
