#pragma once

// The element tree behind every XML file of the program: TXMLParser owns a
// tree of TXMLItem elements and reads and writes the small XML subset the
// program writes itself (a declaration, elements with double-quoted
// attributes, text with five escapes, comments). Files are ISO-8859-1; a
// character beyond it is written as a character reference ("&#1055;").
// Line breaks in text are written "<br/>"; in attribute values, where a
// "<br/>" would end the tag, as character references ("&#13;&#10;").
// Input that ends inside a tag, a comment or an open element, and text
// before the document element, are parse errors: a file cut short or junk
// never reads as a whole document.

#include "core/base/Exceptions.h"
#include "platform/CheckedRead.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QIODevice;

namespace velmora::core {

class TXMLParser;

// An index outside a list (the sub-items of an element).
class EListError : public EVelmoraException
{
public:
    using EVelmoraException::EVelmoraException;
};

// Input the reader cannot take (a line longer than the tokenizer's buffer,
// a document cut short), with the line it was found on.
class EXMLParseError : public EVelmoraException
{
public:
    using EVelmoraException::EVelmoraException;
};

// Escaping of text and of attribute values as the files store them; the
// unescaping reads both (and any decimal or hexadecimal character reference).
QString XMLEscape(const QString &value);
QString XMLEscapeAttribute(const QString &value);
QString XMLUnescape(const QString &value);

class TXMLItem
{
public:
    // A free-standing item (no parent) belongs to the caller; sub-items are
    // made with New() and belong to their parent.
    explicit TXMLItem(TXMLParser *document = nullptr);
    ~TXMLItem();
    TXMLItem(const TXMLItem &) = delete;
    TXMLItem &operator=(const TXMLItem &) = delete;

    const QString &Name() const { return m_name; }
    void SetName(const QString &name);
    const QString &Text() const { return m_text; }
    void SetText(const QString &text);

    // Attribute lines "name=value" (value unescaped), in document order.
    const QStringList &Params() const { return m_params; }
    void SetParams(const QStringList &params);
    // Attribute access by name, ignoring case. Setting an empty value
    // removes the attribute; a new name is appended at the end.
    int indexOfParam(const QString &name) const;
    bool hasParam(const QString &name) const { return indexOfParam(name) >= 0; }
    QString paramValue(const QString &name) const;
    void setParamValue(const QString &name, const QString &value);
    void removeParam(const QString &name);

    int SubItemCount() const { return int(m_items.size()); }
    int Count() const { return int(m_items.size()); }
    // Raises EListError for an index out of range.
    TXMLItem *GetItem(int index) const;
    TXMLItem *operator[](int index) const { return GetItem(index); }

    TXMLItem *Parent() const { return m_parent; }
    // Moves the item under another parent (appended at the end); nullptr
    // detaches it and hands it to the caller. Setting the same parent again,
    // the item itself or one of its own descendants changes nothing.
    void SetParent(TXMLItem *parent);
    TXMLParser *document() const { return m_document; }

    bool CrLfInAsString() const { return m_crLfInAsString; }
    void SetCrLfInAsString(bool on) { m_crLfInAsString = on; }
    bool oneLine() const { return m_oneLine; }
    void setOneLine(bool on) { m_oneLine = on; }

    // Deletes the sub-items and attributes and empties name and text,
    // without change notification.
    void Clear();
    // A new sub-item appended at the end.
    TXMLItem *New();
    // Frees the sub-item at index (EListError when out of range).
    void Delete(int index);
    // Moves a sub-item to a new index among its siblings (EListError when the
    // item is no sub-item or the index is out of range).
    void Move(TXMLItem *item, int newIndex);
    int IndexOf(const TXMLItem *item) const;
    // First sub-item at or after start whose name equals name ignoring case.
    int IndexOfName(const QString &name, int start = 0) const;
    TXMLItem *FindItem(const QString &name) const;

    // The item rendered as XML text at the given indent.
    QString AsText(int indent = 0) const;
    void appendAsText(QString &out, int indent) const;

private:
    friend class TXMLParser;
    void changed();
    void setDocumentRecursive(TXMLParser *document);
    bool isSelfOrAncestorOf(const TXMLItem *item) const;

    QString m_name;
    QString m_text;
    QStringList m_params;
    std::vector<TXMLItem *> m_items;
    TXMLItem *m_parent = nullptr;
    TXMLParser *m_document = nullptr;
    bool m_notify = true;
    bool m_crLfInAsString = true;
    bool m_oneLine = false;
};

// Reads a stream through a buffer that holds whole lines only (4096 bytes
// unless told otherwise).
class TXMLTokenizer
{
public:
    enum TokenKind { tkEndOfInput, tkDeclaration, tkComment, tkText, tkStartTag, tkEndTag, tkEmptyTag };

    explicit TXMLTokenizer(QIODevice *stream, qint64 bufferSize = 4096);
    // Moves a seekable stream back over the bytes buffered but not used, so
    // it stands right after the last token read.
    virtual ~TXMLTokenizer();
    TXMLTokenizer(const TXMLTokenizer &) = delete;
    TXMLTokenizer &operator=(const TXMLTokenizer &) = delete;

    // Reads the next token; raises EXMLParseError when a full buffer holds no
    // line feed or the input ends inside a tag or a comment.
    TokenKind Next();
    TokenKind kind() const { return m_kind; }
    // The current token's bytes (valid until the next call of Next()).
    const char *tokenData() const { return m_tokenData; }
    int tokenLength() const { return m_tokenLength; }
    QByteArray token() const { return QByteArray(m_tokenData, m_tokenLength); }
    int line() const { return m_line; }
    // The line on which the current token starts.
    int tokenLine() const { return m_tokenLine; }

protected:
    // Makes the buffer as large as the whole remaining input.
    void useWholeInput();

private:
    bool refill();
    [[noreturn]] void raise(const QString &message) const;
    [[noreturn]] void raiseCutTag() const;

    QIODevice *m_stream;
    std::vector<char> m_buffer;
    qint64 m_end = 0;      // end of the bytes read
    qint64 m_lineEnd = 0;  // end of the whole lines in the buffer
    qint64 m_pos = 0;      // current position
    bool m_streamEnded = false;
    int m_line = 1;
    int m_tokenLine = 1;
    TokenKind m_kind = tkEndOfInput;
    const char *m_tokenData = nullptr;
    int m_tokenLength = 0;
    QByteArray m_spanned; // a tag that ran across a refill
};

// The same tokenizer with the whole input in memory.
class TXMLLargeTokenizer : public TXMLTokenizer
{
public:
    explicit TXMLLargeTokenizer(QIODevice *stream);
};

// The operations of a document, in this order.
class IXMLParserAccess
{
public:
    // {6388C6AB-6393-4AD2-A4AF-22E2BC3F97BF}
    static constexpr const char *IID = "{6388C6AB-6393-4AD2-A4AF-22E2BC3F97BF}";
    virtual ~IXMLParserAccess() = default;
    virtual TXMLItem *GetRoot() = 0;
    virtual void Clear() = 0;
    virtual void LoadFromFile(const QString &fileName) = 0;
    virtual void SaveToFile(const QString &fileName) = 0;
    virtual void LoadFromStream(QIODevice &stream) = 0;
    virtual void SaveToStream(QIODevice &stream, bool isStyleSheet = false) = 0;
};

class TXMLParser : public QObject, public IXMLParserAccess
{
public:
    explicit TXMLParser(QObject *owner = nullptr);
    ~TXMLParser() override;

    TXMLItem *GetRoot() override { return m_root; }
    TXMLItem *root() const { return m_root; }

    const QString &StyleSheet() const { return m_styleSheet; }
    void SetStyleSheet(const QString &fileName) { m_styleSheet = fileName; }
    bool CrLfInAsString() const { return m_root->CrLfInAsString(); }
    void SetCrLfInAsString(bool on) { m_root->SetCrLfInAsString(on); }

    // Calls BeforeClear; unless refused, clears the root and calls OnCleared.
    void Clear() override;
    // Reads the file through the checked reader (a regular file within the
    // kind's ceiling; a data file when no kind is given), then parses it
    // through a buffered tokenizer and, after a parse error, once more with
    // the whole input at hand. Raises EFileError when the file cannot be read,
    // EXMLParseError from the second pass (its text naming the file).
    void LoadFromFile(const QString &fileName) override;
    void LoadFromFile(const QString &fileName, const platform::TReadKind &kind);
    // Writes the file beside itself and renames it over the old one; raises
    // EFileError when it cannot be created or written. The style-sheet line
    // is left out for a ".xsl" file.
    void SaveToFile(const QString &fileName) override;
    // Parses through a buffered tokenizer, no second pass.
    void LoadFromStream(QIODevice &stream) override;
    void SaveToStream(QIODevice &stream, bool isStyleSheet = false) override;

    // The whole document as it is saved, in ISO-8859-1.
    QByteArray saveToBytes(bool isStyleSheet = false);

    std::function<void(TXMLParser *sender, TXMLItem *item)> XMLItemChanged;
    std::function<void(TXMLParser *sender, bool &allow)> BeforeLoad;
    std::function<void(TXMLParser *sender, bool &allow)> BeforeSave;
    std::function<void(TXMLParser *sender, bool &allow)> BeforeClear;
    std::function<void(TXMLParser *sender)> OnLoaded;
    std::function<void(TXMLParser *sender)> OnSaved;
    std::function<void(TXMLParser *sender)> OnCleared;

private:
    // What one load reuses from tag to tag: scratch space for the
    // attributes and the strings already made (names, short texts and
    // attribute lines repeat through a document).
    struct LoadState;

    void parse(TXMLTokenizer &tokenizer);
    bool writeDocument(QIODevice &stream, bool isStyleSheet);
    static void readTag(const char *tag, int length, TXMLItem *item, LoadState &state);

    TXMLItem *m_root;
    QString m_styleSheet;
};

} // namespace velmora::core
