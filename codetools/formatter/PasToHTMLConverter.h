#pragma once

#include <QString>
#include <stdexcept>

namespace velmora::codetools {

// Raised when the converter cannot keep its token buffer.
class ESourceConversionException : public std::runtime_error {
public:
    explicit ESourceConversionException(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// Splits Pascal source into tokens of a few kinds and writes each one with
// the opening and closing text of its kind. Subclasses give the markup.
class TCnSourceConversion {
public:
    enum TokenKind {
        tkAssembler = 0,
        tkComment = 1,
        tkLineEnd = 2,
        tkDirective = 3,
        tkIdentifier = 4,
        tkKeyword = 5,
        tkNumber = 6,
        tkBlanks = 7,
        tkString = 8,
        tkSymbol = 9,
        tkNone = 10,
    };

    virtual ~TCnSourceConversion() = default;

    void SetInput(const QString *input) { m_input = input; }
    void SetOutput(QString *output) { m_output = output; }

    // False, writing nothing, without input or output or when the input is
    // empty; true otherwise.
    bool Convert();

    static bool IsKeyword(const QString &upperWord);
    static bool IsPropertyDirective(const QString &upperWord);

protected:
    virtual void WriteTokenStart(TokenKind kind) = 0;
    virtual void WriteTokenEnd(TokenKind kind) = 0;
    virtual void WriteEscaped(QStringView text) = 0;
    void Write(const QString &text) { m_output->append(text); }
    QString &output() { return *m_output; }

private:
    void convertAll();
    QChar peek(int ahead = 0) const
    {
        const int at = m_pos + ahead;
        return at < m_end ? m_input->at(at) : QChar();
    }
    void startToken() { m_tokenStart = m_pos; }
    void take(int count = 1);
    void emitToken(TokenKind kind);
    void readBlockComment(const QString &closer, TokenKind kind);

    const QString *m_input = nullptr;
    QString *m_output = nullptr;
    int m_tokenStart = 0; // the token being collected is [m_tokenStart, m_pos)
    int m_pos = 0;
    int m_end = 0;
    TokenKind m_kind = tkNone;
    bool m_inAsm = false;
    bool m_inProperty = false;
};

// HTML: each token in a span of class "u<kind>", blanks as &nbsp;, line ends
// followed by <br>.
class TCnSourceToHtmlConversion : public TCnSourceConversion {
protected:
    void WriteTokenStart(TokenKind kind) override;
    void WriteTokenEnd(TokenKind kind) override;
    void WriteEscaped(QStringView text) override;
};

// The HTML fragment of a Pascal source text.
QString PascalSourceToHtml(const QString &source);

} // namespace velmora::codetools
