/*
 * Shows a source file as read-only, coloured text in a QScintilla editor. LoadFromFile picks a
 * highlighter from the extension, gives the editor a new lexer, then reads, decodes and shows the
 * bytes, or empties the editor and puts the reason in a label above it. For assembler, QScintilla
 * calls styleText with a range of positions, which it widens to whole lines and has StyleLine cut
 * into spans. Scintilla's per-line state carries an open block comment from one line to the next.
 */
#include "shell/viewers/SourceViewerUnit.h"

#include "platform/CheckedRead.h"

#include "core/base/Log.h"
#include "shell/documents/DocumentRules.h"

#include <Qsci/qscilexercpp.h>
#include <Qsci/qsciscintilla.h>

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QVBoxLayout>

namespace velmora::shell {

namespace {

constexpr qint64 kMaxSourceBytes = 64 * 1024 * 1024;

// The size comes to 13 * 72 / 96 = 9.75 points, a fraction that the int setPointSize could not
// hold. The style hint guides Qt's choice of another face where Courier New is not installed.
QFont viewerFont()
{
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    // 13 pixels on a 96 dots-per-inch screen; the editor takes point sizes.
    font.setPointSizeF(13 * 72.0 / 96.0);
    return font;
}

const QColor kGreen(0x00, 0x80, 0x00);
const QColor kPurple(0x80, 0x00, 0x80);
const QColor kBlue(0x00, 0x00, 0xFF);

// Styles not named here keep the colours QsciLexerCPP gives them; the -1 sets the font for all
// styles at once.
QsciLexer *cppLexer(QObject *parent)
{
    auto *lexer = new QsciLexerCPP(parent);
    lexer->setDefaultFont(viewerFont());
    lexer->setFont(viewerFont(), -1);
    for (int style : {QsciLexerCPP::Comment, QsciLexerCPP::CommentLine, QsciLexerCPP::CommentDoc,
                      QsciLexerCPP::CommentLineDoc, QsciLexerCPP::CommentDocKeyword})
        lexer->setColor(kGreen, style);
    lexer->setColor(kPurple, QsciLexerCPP::PreProcessor);
    for (int style : {QsciLexerCPP::DoubleQuotedString, QsciLexerCPP::SingleQuotedString,
                      QsciLexerCPP::RawString, QsciLexerCPP::VerbatimString, QsciLexerCPP::UnclosedString})
        lexer->setColor(kBlue, style);
    return lexer;
}

// A '.' or '$' may open a word, so ".word" is taken in one step. Bytes from 0x80 up match no test
// here and reach StyleLine's last branch one at a time.
bool isIdentifierStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '.' || c == '$';
}

bool isIdentifierPart(char c)
{
    return isIdentifierStart(c) || (c >= '0' && c <= '9');
}

} // namespace

// Just the last suffix counts: "boot.S" gives Asm, while "list.h.txt" and a name with no extension
// give None.
TViewerHighlighter ViewerHighlighterFor(const QString &fileName)
{
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == QLatin1String("c") || ext == QLatin1String("cpp") || ext == QLatin1String("h"))
        return TViewerHighlighter::Cpp;
    if (ext == QLatin1String("s") || ext == QLatin1String("asm"))
        return TViewerHighlighter::Asm;
    return TViewerHighlighter::None;
}

TAsmLexer::TAsmLexer(QObject *parent) : QsciLexerCustom(parent)
{
    setDefaultFont(viewerFont());
    setFont(viewerFont(), -1);
}

// QScintilla takes an empty description to mean that the style does not exist, so a new style
// needs a case here too.
QString TAsmLexer::description(int style) const
{
    switch (style) {
    case Default:
        return QStringLiteral("Default");
    case Comment:
        return QStringLiteral("Comment");
    case Number:
        return QStringLiteral("Number");
    case String:
        return QStringLiteral("String");
    default:
        return QString();
    }
}

QColor TAsmLexer::defaultColor(int style) const
{
    if (style == Comment || style == Number)
        return kGreen;
    return QColor(Qt::black);
}

// Cuts the line from left to right into spans whose lengths add up to its size in bytes, which
// keeps styleText in step with the text. "mov r0, #10 ; x" gives Default 9, Number 2, Default 1,
// Comment 3. An empty line gives no spans and leaves inComment as it was.
QVector<TAsmLexer::TSpan> TAsmLexer::StyleLine(const QByteArray &line, bool &inComment)
{
    QVector<TSpan> spans;
    const int n = int(line.size());
    const auto add = [&spans](int length, int style) {
        if (length <= 0)
            return;
        if (!spans.isEmpty() && spans.last().Style == style)
            spans.last().Length += length;
        else
            spans.append(TSpan{length, style});
    };
    int i = 0;
    while (i < n) {
        if (inComment) {
            const int close = int(line.indexOf("*/", i));
            const int end = close < 0 ? n : close + 2;
            add(end - i, Comment);
            i = end;
            if (close >= 0)
                inComment = false;
            continue;
        }
        const char c = line.at(i);
        if (c == ';' || c == '@' || (c == '/' && i + 1 < n && line.at(i + 1) == '/')) {
            add(n - i, Comment);
            break;
        }
        if (c == '/' && i + 1 < n && line.at(i + 1) == '*') {
            inComment = true;
            add(2, Comment);
            i += 2;
            continue;
        }
        if (c == '"' || c == '\'') {
            // A backslash takes the next byte with it, so the inner quote in "a\"b" does not end
            // the string and the span is 6 long. A string left open ends with the line.
            int j = i + 1;
            while (j < n && line.at(j) != c) {
                if (line.at(j) == '\\' && j + 1 < n)
                    ++j;
                ++j;
            }
            j = std::min(n, j + 1);
            add(j - i, String);
            i = j;
            continue;
        }
        if (c >= '0' && c <= '9') {
            int j = i + 1;
            while (j < n && isIdentifierPart(line.at(j)) && line.at(j) != '.' && line.at(j) != '$')
                ++j;
            add(j - i, Number);
            i = j;
            continue;
        }
        if (isIdentifierStart(c)) {
            int j = i + 1;
            while (j < n && isIdentifierPart(line.at(j)))
                ++j;
            add(j - i, Default);
            i = j;
            continue;
        }
        add(1, Default);
        ++i;
    }
    return spans;
}

void TAsmLexer::styleText(int start, int end)
{
    QsciScintilla *e = editor();
    if (!e)
        return;
    const int firstLine = int(e->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, long(start)));
    const int lastLine = int(e->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, long(end)));
    // The state of the line above, stored at the end of the loop below, tells whether this line
    // starts inside a block comment.
    bool inComment = firstLine > 0 && e->SendScintilla(QsciScintilla::SCI_GETLINESTATE, long(firstLine - 1)) != 0;
    // Styling restarts at the head of the line, since StyleLine needs the line whole: from the
    // middle of a string it would misread the rest.
    const long from = e->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, long(firstLine));
    startStyling(int(from));
    for (int line = firstLine; line <= lastLine; ++line) {
        const long lineStart = e->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, long(line));
        const long lineEnd = e->SendScintilla(QsciScintilla::SCI_GETLINEENDPOSITION, long(line));
        const long next = line + 1 < e->lines() ? e->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, long(line + 1))
                                                : e->SendScintilla(QsciScintilla::SCI_GETLENGTH);
        QByteArray bytes(int(lineEnd - lineStart), '\0');
        if (!bytes.isEmpty())
            e->SendScintilla(QsciScintilla::SCI_GETTEXTRANGE, lineStart, lineEnd, bytes.data());
        for (const TSpan &span : StyleLine(bytes, inComment))
            setStyling(span.Length, span.Style);
        // The line end is not in the bytes given to StyleLine but must be styled too, or later
        // spans would land too early, by 2 bytes for each "\r\n".
        if (next > lineEnd)
            setStyling(int(next - lineEnd), inComment ? Comment : Default);
        e->SendScintilla(QsciScintilla::SCI_SETLINESTATE, long(line), long(inComment ? 1 : 0));
    }
}

TSourceViewerForm::TSourceViewerForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SourceViewerForm"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("MessageLabel"));
    m_message->setStyleSheet(QStringLiteral("color: #B00000; padding: 3px;"));
    m_message->hide();
    layout->addWidget(m_message);
    m_editor = new QsciScintilla(this);
    m_editor->setObjectName(QStringLiteral("Editor"));
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setFont(viewerFont());
    m_editor->setUtf8(true);
    m_editor->setMarginType(0, QsciScintilla::NumberMargin);
    m_editor->setMarginsFont(viewerFont());
    m_editor->setMarginWidth(0, QStringLiteral("00000"));
    m_editor->setMarginWidth(1, 0);
    // Dropped files go to the view.
    m_editor->setAcceptDrops(false);
    m_editor->viewport()->setAcceptDrops(false);
    layout->addWidget(m_editor, 1);
}

bool TSourceViewerForm::LoadFromFile(const QString &fileName)
{
    m_highlighter = ViewerHighlighterFor(fileName);
    // Fetched before setLexer replaces it and deleted afterwards, so the editor is not left
    // pointing at a deleted lexer. It is null on the first load, where delete does nothing.
    QsciLexer *old = m_editor->lexer();
    switch (m_highlighter) {
    case TViewerHighlighter::Cpp:
        m_editor->setLexer(cppLexer(m_editor));
        break;
    case TViewerHighlighter::Asm:
        m_editor->setLexer(new TAsmLexer(m_editor));
        break;
    case TViewerHighlighter::None:
        m_editor->setLexer(nullptr);
        m_editor->setFont(viewerFont());
        break;
    }
    delete old;
    m_editor->setReadOnly(false);
    QByteArray bytes;
    QString error = platform::failureReason(
        platform::readRegularFile(fileName, platform::TReadKind{"source file", kMaxSourceBytes}, bytes));
    if (error.isEmpty())
        m_editor->setText(DecodeSourceBytes(bytes).Text);
    m_editor->setReadOnly(true);
    m_editor->setModified(false);
    if (!error.isEmpty()) {
        // After a failed read the editor still holds whatever it showed before, which must not
        // stand under the new file's message.
        m_editor->setReadOnly(false);
        m_editor->clear();
        m_editor->setReadOnly(true);
        m_message->setText(QStringLiteral("\"%1\" cannot be read: %2.").arg(QFileInfo(fileName).fileName(), error));
        m_message->show();
        core::logWarning(QStringLiteral("%1: %2").arg(fileName, error));
        return false;
    }
    m_message->hide();
    return true;
}

} // namespace velmora::shell
