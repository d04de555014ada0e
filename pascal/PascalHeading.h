#pragma once

// The heading of a unit, program or library text ("unit Name;"): the first
// token of the text after blanks, comments and compiler directives is its
// keyword, the name follows it. Text inside comments and strings is never
// taken for a heading.

#include "pascal/PascalLexer.h"

#include <QString>

namespace velmora::codetools {

struct TPascalHeading {
    // Unit, Program or Library; EndOfText when the text has no heading.
    TokenKind Keyword = TokenKind::EndOfText;
    // The name as written (a dotted name whole) and where it stands in the text.
    QString Name;
    int NameStart = -1;
    int NameLength = 0;

    bool found() const { return Keyword != TokenKind::EndOfText; }
};

TPascalHeading FindPascalHeading(const QString &text);

} // namespace velmora::codetools
