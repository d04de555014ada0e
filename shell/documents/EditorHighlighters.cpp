/*
 * Colours Pascal sources and linker scripts for the QScintilla editor. The Pascal class leaves the
 * scanning to QsciLexerPascal and supplies the keyword list, fonts and colours; the linker script
 * class scans the bytes itself in styleText. Both take their font from EditorFont, and
 * ApplyAppearance lays an appearance over them, the general paper first and the single styles
 * after it. styleText keeps no state between calls: it finds an open comment again from the style
 * already given to the line end above.
 */
#include "shell/documents/EditorHighlighters.h"

#include "core/theme/ui/ThemeStyle.h"

#include <Qsci/qsciscintilla.h>

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QSet>

#include <algorithm>
#include <cctype>

namespace velmora::shell {

// ApplyAppearance hands the style numbers of an appearance straight to the lexer, so both enums
// must agree; a mismatch stops the build here instead of colouring the wrong tokens.
static_assert(int(core::plsDefault) == QsciLexerPascal::Default);
static_assert(int(core::plsIdentifier) == QsciLexerPascal::Identifier);
static_assert(int(core::plsComment) == QsciLexerPascal::Comment);
static_assert(int(core::plsCommentParenthesis) == QsciLexerPascal::CommentParenthesis);
static_assert(int(core::plsCommentLine) == QsciLexerPascal::CommentLine);
static_assert(int(core::plsPreProcessor) == QsciLexerPascal::PreProcessor);
static_assert(int(core::plsPreProcessorParenthesis) == QsciLexerPascal::PreProcessorParenthesis);
static_assert(int(core::plsNumber) == QsciLexerPascal::Number);
static_assert(int(core::plsHexNumber) == QsciLexerPascal::HexNumber);
static_assert(int(core::plsKeyword) == QsciLexerPascal::Keyword);
static_assert(int(core::plsSingleQuotedString) == QsciLexerPascal::SingleQuotedString);
static_assert(int(core::plsUnclosedString) == QsciLexerPascal::UnclosedString);
static_assert(int(core::plsCharacter) == QsciLexerPascal::Character);
static_assert(int(core::plsOperator) == QsciLexerPascal::Operator);
static_assert(int(core::plsAsm) == QsciLexerPascal::Asm);

QFont EditorFont()
{
    // The family is looked up once: asking the font database for every
    // style of every editor was a good part of opening a file.
    static const QString family = [] {
        // Without Courier New the first installed name of the list wins; with none of them,
        // Courier New is returned all the same and the TypeWriter hint set below guides Qt's
        // substitute.
        if (!QFontDatabase::hasFamily(QStringLiteral("Courier New")))
            for (const char *name : {"Liberation Mono", "DejaVu Sans Mono"})
                if (QFontDatabase::hasFamily(QLatin1String(name)))
                    return QString::fromLatin1(name);
        return QStringLiteral("Courier New");
    }();
    QFont font(family);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSizeF(PixelsToPoints(13));
    return font;
}

qreal PixelsToPoints(int pixels)
{
    // The editor component takes point sizes only.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    // A point is 1/72 inch: 13 pixels at 96 DPI give 13 * 72 / 96 = 9.75 points. With no screen,
    // or a DPI that is not positive, 96 is used.
    return pixels * 72.0 / (dpi > 0 ? dpi : 96.0);
}

// ---------------------------------------------------------------------------

TPascalHighlighter::TPascalHighlighter(QObject *parent) : QsciLexerPascal(parent)
{
    setDefaultFont(EditorFont());
    setFont(EditorFont());
}

// The style number is ignored: this replaces the per-style fonts of QsciLexerPascal, so bold and
// italic come only from an appearance.
QFont TPascalHighlighter::defaultFont(int) const
{
    return EditorFont();
}

const char *TPascalHighlighter::keywords(int set) const
{
    // Set 1 holds the words coloured as keywords; other sets stay with the base class. Keep new
    // words in lower case, which is what the lexer compares with, and keep the space that ends
    // each literal but the last, or two words join into one.
    if (set != 1)
        return QsciLexerPascal::keywords(set);
    // The lexer colours "read", "write", "default", "index" and the other
    // property words only inside a property declaration, and "package",
    // "contains" and "requires" only in a package.
    return "absolute abstract and array as asm assembler automated begin bitpacked case cdecl class const "
           "constructor delayed deprecated destructor dispid dispinterface div do downto dynamic else end "
           "except experimental export exports external far file final finalization finally for forward "
           "function generic goto helper if implementation in inherited initialization inline interface is "
           "label library message mod near nil not object of on operator or otherwise out overload override "
           "packed pascal platform private procedure program property protected public published raise "
           "record reference register reintroduce repeat resourcestring safecall sealed set shl shr "
           "specialize static stdcall strict string then threadvar to try type unimplemented unit unsafe "
           "until uses var varargs virtual while winapi with xor "
           "add default implements index name nodefault read readonly remove stored write writeonly "
           "package contains requires";
}

void TPascalHighlighter::ApplyAppearance(const core::TEditorAppearance &a)
{
    const QColor paper = core::ThemeColor(a.Paper);
    setDefaultPaper(paper);
    // Style -1 means every style, so this must come before the loop; after it, it would wipe out
    // the backgrounds of single styles. Styles missing from the list keep this paper and the plain
    // font.
    setPaper(paper, -1);
    setFont(EditorFont(), -1);
    for (const core::TEditorStyleLook &look : a.Styles) {
        const QColor fore = core::ThemeColor(look.Foreground);
        // An invalid colour falls back: the text to the lexer's default colour, which also clears
        // one left by an earlier appearance, and the background to the general paper.
        if (fore.isValid())
            setColor(fore, look.Style);
        else
            setColor(defaultColor(look.Style), look.Style);
        const QColor back = core::ThemeColor(look.Background);
        setPaper(back.isValid() ? back : paper, look.Style);
        QFont f = EditorFont();
        f.setBold(look.Bold);
        f.setItalic(look.Italic);
        f.setUnderline(look.Underline);
        f.setStrikeOut(look.StrikeOut);
        setFont(f, look.Style);
    }
}

// ---------------------------------------------------------------------------

namespace {

// Words match whole and by letter case: "ENTRY" is a keyword, "entry" an identifier.
const QSet<QString> &linkerKeywords()
{
    static const QSet<QString> words = {
        QStringLiteral("ENTRY"),          QStringLiteral("INCLUDE"),      QStringLiteral("INPUT"),
        QStringLiteral("GROUP"),          QStringLiteral("OUTPUT"),       QStringLiteral("OUTPUT_FORMAT"),
        QStringLiteral("OUTPUT_ARCH"),    QStringLiteral("SEARCH_DIR"),   QStringLiteral("STARTUP"),
        QStringLiteral("MEMORY"),         QStringLiteral("SECTIONS"),     QStringLiteral("PROVIDE"),
        QStringLiteral("PROVIDE_HIDDEN"), QStringLiteral("HIDDEN"),       QStringLiteral("KEEP"),
        QStringLiteral("ALIGN"),          QStringLiteral("ORIGIN"),       QStringLiteral("LENGTH"),
        QStringLiteral("ADDR"),           QStringLiteral("LOADADDR"),     QStringLiteral("SIZEOF"),
        QStringLiteral("DEFINED"),        QStringLiteral("ASSERT"),       QStringLiteral("AT"),
        QStringLiteral("NOLOAD"),         QStringLiteral("DISCARD"),      QStringLiteral("FILL"),
        QStringLiteral("SORT"),           QStringLiteral("SORT_BY_NAME"), QStringLiteral("SORT_BY_ALIGNMENT"),
        QStringLiteral("BYTE"),           QStringLiteral("SHORT"),        QStringLiteral("LONG"),
        QStringLiteral("QUAD"),           QStringLiteral("EXTERN"),       QStringLiteral("ABSOLUTE"),
        QStringLiteral("MAX"),            QStringLiteral("MIN"),          QStringLiteral("ORIGIN"),
        QStringLiteral("ORG"),            QStringLiteral("LEN"),
    };
    return words;
}

} // namespace

TLinkerScriptHighlighter::TLinkerScriptHighlighter(QObject *parent) : QsciLexerCustom(parent)
{
    setDefaultFont(EditorFont());
    setFont(EditorFont(), -1);
}

// QsciLexer takes an empty description as a style that does not exist and skips it when a font or
// paper is set for style -1, so a new style needs a name here.
QString TLinkerScriptHighlighter::description(int style) const
{
    switch (style) {
    case Default: return QStringLiteral("Default");
    case Comment: return QStringLiteral("Comment");
    case Keyword: return QStringLiteral("Keyword");
    case Number: return QStringLiteral("Number");
    case String: return QStringLiteral("String");
    case Symbol: return QStringLiteral("Symbol");
    case Identifier: return QStringLiteral("Identifier");
    default: break;
    }
    return QString();
}

QColor TLinkerScriptHighlighter::defaultColor(int style) const
{
    switch (style) {
    case Comment: return QColor(0x00, 0x80, 0x00);
    case Keyword: return QColor(0x00, 0x00, 0x80);
    case Number: return QColor(0x00, 0x00, 0xFF);
    case String: return QColor(0x80, 0x00, 0x80);
    case Symbol: return QColor(0x80, 0x00, 0x00);
    default: break;
    }
    return QColor(Qt::black);
}

QFont TLinkerScriptHighlighter::defaultFont(int style) const
{
    QFont f = EditorFont();
    if (style == Keyword)
        f.setBold(true);
    if (style == Comment)
        f.setItalic(true);
    return f;
}

QColor TLinkerScriptHighlighter::defaultPaper(int) const
{
    return m_paper;
}

void TLinkerScriptHighlighter::ApplyAppearance(const core::TEditorAppearance &a)
{
    // Stored first, since defaultPaper answers from it.
    m_paper = core::ThemeColor(a.Paper);
    setDefaultPaper(m_paper);
    setPaper(m_paper, -1);
    // Brings in the bold keywords and italic comments, which the constructor's plain font covers.
    // The loop needs Default to be the lowest style number and Identifier the highest.
    for (int s = Default; s <= Identifier; ++s)
        setFont(defaultFont(s), s);
}

void TLinkerScriptHighlighter::styleText(int start, int end)
{
    QsciScintilla *ed = editor();
    if (!ed || end <= start)
        return;
    // Restart at the beginning of the line; a comment left open above goes on.
    const int firstLine = int(ed->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, start));
    start = int(ed->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, firstLine));
    bool inComment = false;
    if (start > 0) {
        const int before = int(ed->SendScintilla(QsciScintilla::SCI_GETSTYLEAT, start - 1));
        if (before == Comment) {
            char prev[3] = {0, 0, 0};
            if (start >= 2)
                ed->SendScintilla(QsciScintilla::SCI_GETTEXTRANGE, long(start - 2), long(start), prev);
            inComment = !(prev[0] == '*' && prev[1] == '/');
        }
    }
    // SCI_GETTEXTRANGE writes a zero after the text, hence the extra byte, cut off again before
    // scanning.
    QByteArray bytes(end - start + 1, '\0');
    ed->SendScintilla(QsciScintilla::SCI_GETTEXTRANGE, long(start), long(end), bytes.data());
    bytes.resize(end - start);

    startStyling(start);
    const int n = int(bytes.size());
    int i = 0;
    const auto run = [this](int length, int style) {
        if (length > 0)
            setStyling(length, style);
    };
    // Each pass styles the bytes from i up to j and moves on by at least one, so the runs add up
    // to n. "ALIGN(0x10)" gives Keyword, Symbol, Number, Symbol.
    while (i < n) {
        const char c = bytes.at(i);
        int j = i + 1;
        if (inComment) {
            const int close = int(bytes.indexOf("*/", i));
            j = close < 0 ? n : close + 2;
            inComment = close < 0;
            run(j - i, Comment);
        } else if (c == '/' && i + 1 < n && bytes.at(i + 1) == '*') {
            inComment = true;
            run(2, Comment);
            j = i + 2;
        } else if (c == '"') {
            while (j < n && bytes.at(j) != '"' && bytes.at(j) != '\n')
                ++j;
            if (j < n && bytes.at(j) == '"')
                ++j;
            run(j - i, String);
        } else if (c >= '0' && c <= '9') {
            while (j < n && (std::isalnum(static_cast<unsigned char>(bytes.at(j)))))
                ++j;
            run(j - i, Number);
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '.') {
            while (j < n && (std::isalnum(static_cast<unsigned char>(bytes.at(j))) || bytes.at(j) == '_' ||
                             bytes.at(j) == '.' || bytes.at(j) == '$'))
                ++j;
            // Dots and dollar signs belong to the word, so ".text" is looked up whole and becomes
            // an Identifier.
            const QString word = QString::fromLatin1(bytes.mid(i, j - i));
            run(j - i, linkerKeywords().contains(word) ? Keyword : Identifier);
        } else if (std::ispunct(static_cast<unsigned char>(c))) {
            run(1, Symbol);
        } else {
            run(1, Default);
        }
        i = j;
    }
}

} // namespace velmora::shell
