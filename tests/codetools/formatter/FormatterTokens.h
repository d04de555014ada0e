#pragma once

// What the formatter must keep of a source: the tokens the cross compiler
// reads (case aside) and, line by line, the text of the branches it skips.
#include "codetools/formatter/FormatterEngine.h"
#include "pascal/PascalLexer.h"

#include <QRegularExpression>
#include <QStringList>

namespace velmora::test {

// The compiler reads these as one token each; the code tools' lexer gives
// two, so neighbours that touch are joined again.
inline bool joinsWith(const codetools::PascalToken &a, const codetools::PascalToken &b)
{
    static const QStringList pairs = {QStringLiteral("<<"), QStringLiteral(">>"), QStringLiteral("**"),
                                      QStringLiteral("><"), QStringLiteral("@@")};
    return a.offset + a.text.size() == b.offset && a.text.size() == 1 && b.text.size() == 1
        && pairs.contains(a.text + b.text);
}

// Reserved words and numbers in upper case (the formatter writes keywords in
// lower case and numbers in upper case), names as written; a string as
// written but for the hexadecimal digits of its character codes ("#$0d").
inline QStringList compiledTokens(const QString &text, QStringList *inactive = nullptr)
{
    using namespace codetools;
    TPascalLexer lexer(text);
    for (const QString &symbol : TPascalFormatter::CompilerSymbols())
        lexer.define(symbol);
    if (inactive) {
        lexer.onInactive = [&text, inactive](int start, int end) {
            for (const QString &line : text.mid(start, end - start).split(QLatin1Char('\n')))
                *inactive << line.trimmed();
        };
    }
    QStringList tokens;
    PascalToken before;
    for (PascalToken t = lexer.next(); t.kind != TokenKind::EndOfText; t = lexer.next()) {
        QString written = t.text;
        if (t.kind == TokenKind::Number || TPascalLexer::reservedWord(written.toUpper()) == t.kind) {
            written = written.toUpper();
        } else if (t.kind == TokenKind::String && written.contains(QLatin1String("#$"))) {
            static const QRegularExpression code(QStringLiteral("#\\$[0-9A-Fa-f]+"));
            QString out;
            qsizetype last = 0;
            for (auto it = code.globalMatch(written); it.hasNext();) {
                const auto m = it.next();
                out += written.mid(last, m.capturedStart() - last) + m.captured().toUpper();
                last = m.capturedEnd();
            }
            written = out + written.mid(last);
        }
        if (!tokens.isEmpty() && joinsWith(before, t))
            tokens.last() += written;
        else
            tokens << written;
        before = t;
    }
    return tokens;
}

} // namespace velmora::test
