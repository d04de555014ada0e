/*
 * Moves the source editor's options between an XML document and TEditorSettings, and turns those
 * options into the values the editor applies. Loading walks the groups one by one with a fallback
 * beside each key, while saving rebuilds the whole document from the struct. EditorAppearance
 * works on the struct alone and touches no file: colours set to clNone, hidden parts and the
 * minimum gutter width are settled there. THighlightKind ties the halves together, since one index
 * selects the element name, the slot in Attributes and the set of lexer styles.
 */
#include "core/settings/EditorSettings.h"

#include "core/base/Log.h"
#include "core/theme/TovalekIDEThemes.h"
#include "platform/InstallPaths.h"

#include <QFileInfo>

#include <algorithm>

namespace velmora::core {

namespace {

// The order must match THighlightKind, because HighlightElementName indexes this table by the enum
// value: hkHex is 5 and picks "HEX_ATTRIBUTES". A kind added before hkCount without a name here
// would leave a null pointer in the last place.
const char *const kHighlightElements[hkCount] = {
    "ASSEMBLER_ATTRIBUTES", "CHAR_ATTRIBUTES",       "COMMENT_ATTRIBUTES", "DIRECTIVE_ATTRIBUTES",
    "FLOAT_ATTRIBUTES",     "HEX_ATTRIBUTES",        "IDENTIFIER_ATTRIBUTES", "KEY_ATTRIBUTES",
    "NUMBER_ATTRIBUTES",    "SPACE_ATTRIBUTES",      "STRING_ATTRIBUTES",  "SYMBOL_ATTRIBUTES",
};

// Loading and saving both resolve their file name here, so an empty name means the same file to
// both.
QString pathOrDefault(const QString &fileName)
{
    return fileName.isEmpty() ? platform::programPath(QLatin1String(kEditorSettingsFile)) : fileName;
}

// A value outside [low, high] is brought back into it. Raising a gutter to
// its minimum width is normal; a negative value or one beyond the dialog's
// range is noted in the log.
int keepInRange(const TSettingsReader &r, TXMLItem *group, const QString &key, int value, int low, int high)
{
    // std::clamp needs low <= high. The callers keep to that: 0 to 200 for the margin, 50 or 75 to
    // 200 for the gutter.
    const int kept = std::clamp(value, low, high);
    // The test is against 0 and not `low`. With a low of 50, a width of 30 becomes 50 without a
    // word, while -5 becomes 50 and 300 becomes 200, both with a warning.
    if (value > high || value < 0)
        r.warn(FindXMLItem(group, key), QStringLiteral("Value"),
               QStringLiteral("%1 is outside 0 to %2").arg(value).arg(high));
    return kept;
}

} // namespace

QString HighlightElementName(THighlightKind kind)
{
    // hkCount is the number of kinds and not a kind itself, so it is refused like a value outside
    // the enum; indexing with it would read past the table.
    if (kind < 0 || kind >= hkCount)
        return QString();
    return QLatin1String(kHighlightElements[kind]);
}

TEditorSettings LoadEditorSettings(const QString &fileName)
{
    const QString path = pathOrDefault(fileName);
    const TSettingsReader r{QLatin1String(kEditorSettingsFile)};
    TXMLParser doc;
    // A missing file is only noted; loading goes on, and the reads below then supply their
    // fallbacks.
    if (!QFileInfo(path).isFile())
        logWarning(QStringLiteral("%1 is missing; the editor's defaults are used").arg(path));
    r.load(doc, path);
    TXMLItem *root = doc.root();
    // The fallbacks passed below repeat the member initialisers of TEditorSettings. Change both
    // together, or a default-constructed struct would differ from one loaded without a file.
    TEditorSettings s;

    TXMLItem *general = FindXMLItem(root, QStringLiteral("GENERAL"));
    s.HighlightActiveLine = r.boolValue(general, QStringLiteral("HighlightActiveLine"), false);
    s.ActiveLineColor = r.colorValue(general, QStringLiteral("ActiveLineColor"), clNone);
    s.ShowRightMargin = r.boolValue(general, QStringLiteral("ShowRightMargin"), true);
    s.RightMarginPosition = keepInRange(r, general, QStringLiteral("RightMarginPosition"),
                                        r.intValue(general, QStringLiteral("RightMarginPosition"), 80), 0,
                                        TEditorSettings::MaxRightMargin);
    s.Color = r.colorValue(general, QStringLiteral("Color"), clWhite);

    TXMLItem *folding = FindXMLItem(root, QStringLiteral("CODE_FOLDING"));
    s.Enabling = r.boolValue(folding, QStringLiteral("Enabling"), true);
    s.ShowIndentGuides = r.boolValue(folding, QStringLiteral("ShowIndentGuides"), false);
    s.ShowCollapsedCodeHint = r.boolValue(folding, QStringLiteral("ShowCollapsedCodeHint"), true);
    s.CodeHintButtonColor = r.colorValue(folding, QStringLiteral("CodeHintButtonColor"), 255);
    s.FoldingBarLinesColor = r.colorValue(folding, QStringLiteral("FoldingBarLinesColor"), 0x808080);
    s.CollapsedLineColor = r.colorValue(folding, QStringLiteral("CollapsedLineColor"), cl3DDkShadow);
    s.CaseSensitive = r.boolValue(folding, QStringLiteral("CaseSensitive"), false);

    TXMLItem *gutter = FindXMLItem(root, QStringLiteral("GUTTER"));
    s.ShowGutter = r.boolValue(gutter, QStringLiteral("ShowGutter"), true);
    s.ShowLineNumbers = r.boolValue(gutter, QStringLiteral("ShowLineNumbers"), false);
    s.ShowLeadingZeros = r.boolValue(gutter, QStringLiteral("ShowLeadingZeros"), false);
    s.ZeroStart = r.boolValue(gutter, QStringLiteral("ZeroStart"), false);
    // ShowLineNumbers has to be read before this, as it decides the minimum: a stored width of 60
    // stays 60 without line numbers and becomes 75 with them.
    s.Width = keepInRange(r, gutter, QStringLiteral("Width"), r.intValue(gutter, QStringLiteral("Width"), 50),
                          TEditorSettings::MinGutterWidth(s.ShowLineNumbers), TEditorSettings::MaxGutterWidth);
    s.UseGradientColor = r.boolValue(gutter, QStringLiteral("UseGradientColor"), true);
    s.GradientStartColor = r.colorValue(gutter, QStringLiteral("GradientStartColor"), clWhite);
    s.GradientEndColor = r.colorValue(gutter, QStringLiteral("GradientEndColor"), 0xC0C0C0);

    TXMLItem *attributes = FindXMLItem(root, QStringLiteral("HIGHLIGHT_ATTRIBUTES"));
    for (int k = 0; k < hkCount; ++k)
        ReadHighlighterAttributes(s.Attributes[k], HighlightElementName(THighlightKind(k)), attributes,
                                  r.fileLabel());
    return s;
}

// Starts from an empty document and does not edit the existing file, so a key that is not added
// here is lost on saving. A ZeroStart read as true, for example, is false again after a save and a
// load.
void SaveEditorSettings(const TEditorSettings &s, const QString &fileName)
{
    TXMLParser doc;
    TXMLItem *root = StartSettingsDocument(doc, QStringLiteral("EDITOR_SETTING"));

    TXMLItem *general = AddXMLItem(QStringLiteral("GENERAL"), root);
    AddSettingsBool(general, QStringLiteral("HighlightActiveLine"), s.HighlightActiveLine);
    AddSettingsColor(general, QStringLiteral("ActiveLineColor"), s.ActiveLineColor);
    AddSettingsBool(general, QStringLiteral("ShowRightMargin"), s.ShowRightMargin);
    AddSettingsInt(general, QStringLiteral("RightMarginPosition"), s.RightMarginPosition);
    AddSettingsColor(general, QStringLiteral("Color"), s.Color);

    TXMLItem *folding = AddXMLItem(QStringLiteral("CODE_FOLDING"), root);
    AddSettingsBool(folding, QStringLiteral("Enabling"), s.Enabling);
    AddSettingsBool(folding, QStringLiteral("ShowIndentGuides"), s.ShowIndentGuides);
    AddSettingsBool(folding, QStringLiteral("ShowCollapsedCodeHint"), s.ShowCollapsedCodeHint);
    AddSettingsColor(folding, QStringLiteral("CodeHintButtonColor"), s.CodeHintButtonColor);
    AddSettingsColor(folding, QStringLiteral("FoldingBarLinesColor"), s.FoldingBarLinesColor);
    AddSettingsColor(folding, QStringLiteral("CollapsedLineColor"), s.CollapsedLineColor);
    AddSettingsBool(folding, QStringLiteral("CaseSensitive"), s.CaseSensitive);

    TXMLItem *gutter = AddXMLItem(QStringLiteral("GUTTER"), root);
    AddSettingsBool(gutter, QStringLiteral("ShowGutter"), s.ShowGutter);
    AddSettingsBool(gutter, QStringLiteral("ShowLineNumbers"), s.ShowLineNumbers);
    AddSettingsInt(gutter, QStringLiteral("Width"), s.Width);
    AddSettingsBool(gutter, QStringLiteral("UseGradientColor"), s.UseGradientColor);
    AddSettingsColor(gutter, QStringLiteral("GradientStartColor"), s.GradientStartColor);
    AddSettingsColor(gutter, QStringLiteral("GradientEndColor"), s.GradientEndColor);

    TXMLItem *attributes = AddXMLItem(QStringLiteral("HIGHLIGHT_ATTRIBUTES"), root);
    // The element names come from the same function that loading uses, which keeps the two
    // directions in step.
    for (int k = 0; k < hkCount; ++k)
        WriteHighlighterAttributes(s.Attributes[k], HighlightElementName(THighlightKind(k)), attributes);

    doc.SaveToFile(pathOrDefault(fileName));
}

// The lists do not overlap and together cover styles 0 to 14, so EditorAppearance produces exactly
// one look per style. A style listed under two kinds would appear twice there.
QList<int> LexerStylesOf(THighlightKind kind)
{
    switch (kind) {
    case hkAssembler: return {plsAsm};
    case hkChar: return {plsCharacter};
    case hkComment: return {plsComment, plsCommentParenthesis, plsCommentLine};
    case hkDirective: return {plsPreProcessor, plsPreProcessorParenthesis};
    case hkFloat: return {};
    case hkHex: return {plsHexNumber};
    case hkIdentifier: return {plsIdentifier};
    case hkKey: return {plsKeyword};
    case hkNumber: return {plsNumber};
    case hkSpace: return {plsDefault};
    case hkString: return {plsSingleQuotedString, plsUnclosedString};
    case hkSymbol: return {plsOperator};
    // Without a default label a compiler can warn about a kind that has no case. hkCount and
    // values outside the enum end at the empty list below.
    case hkCount: break;
    }
    return {};
}

TEditorAppearance EditorAppearance(const TEditorSettings &s)
{
    TEditorAppearance a;
    // Settled before the styles, because attributes without a background of their own take this
    // colour.
    a.Paper = IsNoneColor(s.Color) ? clWhite : s.Color;

    // The editor follows the colour alone; "Show active line" is the
    // dialog's, which stores clNone when it is off.
    a.CaretLineVisible = !IsNoneColor(s.ActiveLineColor);
    a.CaretLineBackground = s.ActiveLineColor;

    a.EdgeVisible = s.ShowRightMargin;
    a.EdgeColumn = s.ShowRightMargin ? s.RightMarginPosition : 0;

    a.Folding = s.Enabling;
    a.FoldCaseSensitive = s.CaseSensitive;
    a.IndentationGuides = s.ShowIndentGuides;
    a.CollapsedCodeHint = s.ShowCollapsedCodeHint;
    a.FoldButtonColor = s.CodeHintButtonColor;
    a.FoldMarginLinesColor = s.FoldingBarLinesColor;
    a.CollapsedLineColor = s.CollapsedLineColor;

    a.GutterVisible = s.ShowGutter;
    a.LineNumbers = s.ShowLineNumbers;
    a.LeadingZeros = s.ShowLeadingZeros;
    a.ZeroStart = s.ZeroStart;
    // The minimum is applied again because the settings need not come from LoadEditorSettings: a
    // struct with Width 50 and ShowLineNumbers switched on in memory gives 75.
    const int width = std::max(s.Width, TEditorSettings::MinGutterWidth(s.ShowLineNumbers));
    a.GutterWidth = s.ShowGutter ? width : 0;
    a.GutterGradient = s.UseGradientColor;
    a.GutterColor = s.GradientStartColor;
    a.GutterGradientEndColor = s.GradientEndColor;

    for (int k = 0; k < hkCount; ++k) {
        const THighlighterAttribute &attr = s.Attributes[k];
        // One attribute is copied to each style of its kind: hkComment gives three looks that
        // differ only in Style, hkFloat gives none.
        for (int style : LexerStylesOf(THighlightKind(k))) {
            TEditorStyleLook look;
            look.Style = style;
            look.Kind = THighlightKind(k);
            look.Foreground = attr.Foreground;
            // Only the background is resolved; a foreground of clNone is passed on as it is.
            look.Background = IsNoneColor(attr.Background) ? a.Paper : attr.Background;
            look.Bold = attr.Bold;
            look.Italic = attr.Italic;
            look.Underline = attr.Underline;
            look.StrikeOut = attr.StrikeOut;
            a.Styles.append(look);
        }
    }
    // Kinds are not in style order: hkAssembler comes first but sets style 14. As no style number
    // occurs twice, the result is fully determined although std::sort is not stable.
    std::sort(a.Styles.begin(), a.Styles.end(),
              [](const TEditorStyleLook &x, const TEditorStyleLook &y) { return x.Style < y.Style; });
    return a;
}

} // namespace velmora::core
