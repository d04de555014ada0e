/*
 * Checks the Pascal highlighter in two ways. A sample program is loaded into an editor that is
 * never shown, styled in full, and the style at the start of chosen words is compared with the
 * expected one; then the highlighter's first keyword list is searched directly.
 */
#include "shell/documents/EditorHighlighters.h"

#include <Qsci/qsciscintilla.h>

#include <gtest/gtest.h>

using namespace velmora::shell;

namespace {

// The style the Pascal highlighter gives the first letter of each word.
int styleOf(QsciScintilla &editor, const QByteArray &text, const char *word)
{
    // The search is case-sensitive and stops at the first match, so a word that occurs more than
    // once needs following text to single it out: "Add;" passes over "Add," in the var line.
    const qsizetype at = text.indexOf(word);
    EXPECT_GE(at, 0) << word;
    // The text is plain ASCII, so an index into it equals the editor's byte position.
    return int(editor.SendScintilla(QsciScintilla::SCI_GETSTYLEAT, long(at)));
}

} // namespace

TEST(EditorHighlighters, ReservedWordsAreKeywordsWhereTheLanguageHasThem)
{
    QsciScintilla editor;
    TPascalHighlighter lexer;
    editor.setLexer(&lexer);
    const QByteArray text = "program P;\n"
                            "type\n"
                            "  TBits = bitpacked record A, B: Boolean; end;\n"
                            "  TC = class\n"
                            "    property Size: Integer read FSize write FSize;\n"
                            "  end;\n"
                            "var Add, Write: Integer;\n"
                            "begin\n"
                            "  X := A xor B;\n"
                            "  Write := Add;\n"
                            "end.\n";
    editor.setText(QString::fromLatin1(text));
    // Styling otherwise waits for painting; 0 to -1 covers the whole text at once.
    editor.SendScintilla(QsciScintilla::SCI_COLOURISE, 0L, -1L);
    const struct {
        const char *word;
        int style;
    } cases[] = {
        {"xor", QsciLexerPascal::Keyword},
        {"bitpacked", QsciLexerPascal::Keyword},
        {"read FSize", QsciLexerPascal::Keyword},
        {"write FSize", QsciLexerPascal::Keyword},
        // Outside a property the property words are names.
        {"Write :=", QsciLexerPascal::Identifier},
        {"Add;", QsciLexerPascal::Identifier},
        {"B;\n", QsciLexerPascal::Identifier},
    };
    for (const auto &c : cases)
        EXPECT_EQ(styleOf(editor, text, c.word), c.style) << c.word;
    // Every word of the list stands alone.
    const QList<QByteArray> words = QByteArray(lexer.keywords(1)).split(' ');
    // Whole entries are compared, so two words run together in the list would fail here.
    for (const char *word : {"xor", "add", "writeonly", "package", "generic", "specialize"})
        EXPECT_TRUE(words.contains(word)) << word;
}
