#pragma once

// EditorSettings.xml: the source editor's look, code folding, gutter and
// syntax colours, and how they map onto what the editor shows
// (EditorAppearance, the one place of that mapping).

#include "core/settings/ApplicationSettings.h"

#include <array>

namespace velmora::core {

inline constexpr char kEditorSettingsFile[] = "EditorSettings.xml";

// The kinds of Pascal token the highlighter colours, in file order.
enum THighlightKind {
    hkAssembler,
    hkChar,
    hkComment,
    hkDirective,
    hkFloat,
    hkHex,
    hkIdentifier,
    hkKey,
    hkNumber,
    hkSpace,
    hkString,
    hkSymbol,
    hkCount
};

// "ASSEMBLER_ATTRIBUTES", "CHAR_ATTRIBUTES", ...
QString HighlightElementName(THighlightKind kind);

struct TEditorSettings {
    // GENERAL
    bool HighlightActiveLine = false; // the options dialog's "Show active line"
    TColor ActiveLineColor = clNone;  // caret line background; clNone: none
    bool ShowRightMargin = true;
    int RightMarginPosition = 80;
    TColor Color = clWhite;           // editor background
    // CODE_FOLDING
    bool Enabling = true;
    bool ShowIndentGuides = false;
    bool ShowCollapsedCodeHint = true;
    TColor CodeHintButtonColor = 255;
    TColor FoldingBarLinesColor = 0x808080;
    TColor CollapsedLineColor = cl3DDkShadow;
    bool CaseSensitive = false;
    // GUTTER
    bool ShowGutter = true;
    bool ShowLineNumbers = false;
    bool ShowLeadingZeros = false; // read only, never written
    bool ZeroStart = false;        // read only, never written
    int Width = 50;
    bool UseGradientColor = true;
    TColor GradientStartColor = clWhite; // also the gutter's plain colour
    TColor GradientEndColor = 0xC0C0C0;
    // HIGHLIGHT_ATTRIBUTES, by THighlightKind
    std::array<THighlighterAttribute, hkCount> Attributes{};

    // Ranges the options dialog offers.
    static constexpr int MaxRightMargin = 200;
    static constexpr int MaxGutterWidth = 200;
    // The gutter is at least this wide.
    static int MinGutterWidth(bool lineNumbers) { return lineNumbers ? 75 : 50; }
};

// Reads the file (by default the one beside the program). A missing or
// damaged file gives the defaults for what it lacks; a value that does not
// convert gives its default (logged). The gutter width is raised to its
// minimum and the margin column and gutter width are kept in the dialog's
// ranges.
TEditorSettings LoadEditorSettings(const QString &fileName = QString());
// Writes the file whole (ShowLeadingZeros and ZeroStart are not written).
void SaveEditorSettings(const TEditorSettings &settings, const QString &fileName = QString());

// --- What the editor applies --------------------------------------------------

// Style numbers of the editor's Pascal lexer (the values of QsciLexerPascal's
// style enumeration; the editor checks them at compile time).
enum TPascalLexerStyle {
    plsDefault = 0,
    plsIdentifier = 1,
    plsComment = 2,
    plsCommentParenthesis = 3,
    plsCommentLine = 4,
    plsPreProcessor = 5,
    plsPreProcessorParenthesis = 6,
    plsNumber = 7,
    plsHexNumber = 8,
    plsKeyword = 9,
    plsSingleQuotedString = 10,
    plsUnclosedString = 11,
    plsCharacter = 12,
    plsOperator = 13,
    plsAsm = 14
};

// The lexer styles one kind of token sets (empty for floating-point numbers,
// which the lexer shows as numbers).
QList<int> LexerStylesOf(THighlightKind kind);

// One lexer style as the editor shows it.
struct TEditorStyleLook {
    int Style = plsDefault;
    THighlightKind Kind = hkSpace; // where it comes from
    TColor Foreground = clNone;    // clNone: the lexer's own colour
    TColor Background = clWhite;   // always a colour (the editor's when the attribute has none)
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;        // the lexer cannot show it
};

inline bool operator==(const TEditorStyleLook &a, const TEditorStyleLook &b)
{
    return a.Style == b.Style && a.Kind == b.Kind && a.Foreground == b.Foreground &&
           a.Background == b.Background && a.Bold == b.Bold && a.Italic == b.Italic &&
           a.Underline == b.Underline && a.StrikeOut == b.StrikeOut;
}
inline bool operator!=(const TEditorStyleLook &a, const TEditorStyleLook &b) { return !(a == b); }

// Everything the source editor applies, resolved from the settings.
struct TEditorAppearance {
    TColor Paper = clWhite;

    bool CaretLineVisible = false;  // whenever ActiveLineColor is a colour
    TColor CaretLineBackground = clNone;

    bool EdgeVisible = true;        // the right margin line
    int EdgeColumn = 80;            // 0 when not shown

    bool Folding = true;
    bool FoldCaseSensitive = false;
    bool IndentationGuides = false;
    bool CollapsedCodeHint = true;
    TColor FoldButtonColor = 255;
    TColor FoldMarginLinesColor = 0x808080;
    TColor CollapsedLineColor = cl3DDkShadow;

    bool GutterVisible = true;
    bool LineNumbers = false;
    bool LeadingZeros = false;
    bool ZeroStart = false;
    int GutterWidth = 50;           // 0 when the gutter is hidden
    bool GutterGradient = true;
    TColor GutterColor = clWhite;
    TColor GutterGradientEndColor = 0xC0C0C0;

    // One entry per lexer style that an attribute sets, in style order.
    QList<TEditorStyleLook> Styles;
};

TEditorAppearance EditorAppearance(const TEditorSettings &settings);

} // namespace velmora::core
