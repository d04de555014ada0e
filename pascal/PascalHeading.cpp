#include "pascal/PascalHeading.h"

namespace velmora::codetools {

TPascalHeading FindPascalHeading(const QString &text)
{
    TPascalHeading heading;
    TPascalLexer lexer(text);
    const PascalToken keyword = lexer.next();
    if (keyword.kind != TokenKind::Unit && keyword.kind != TokenKind::Program && keyword.kind != TokenKind::Library)
        return heading;
    // A token that stands where the text holds it (not one a macro made).
    const auto written = [&text](const PascalToken &t) {
        return t.offset >= 0 && QStringView(text).mid(t.offset).startsWith(t.text);
    };
    PascalToken name = lexer.next();
    if (name.kind != TokenKind::Identifier || !written(name))
        return heading;
    int end = name.offset + int(name.text.size());
    // A dotted name ("Drivers.Motor") is one name when its parts touch.
    for (;;) {
        const PascalToken dot = lexer.next();
        if (dot.kind != TokenKind::Dot || dot.offset != end || !written(dot))
            break;
        const PascalToken part = lexer.next();
        if (part.kind != TokenKind::Identifier || part.offset != end + 1 || !written(part))
            break;
        end = part.offset + int(part.text.size());
    }
    heading.Keyword = keyword.kind;
    heading.NameStart = name.offset;
    heading.NameLength = end - name.offset;
    heading.Name = text.mid(heading.NameStart, heading.NameLength);
    return heading;
}

} // namespace velmora::codetools
