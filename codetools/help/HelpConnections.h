#pragma once

// Pages and pictures for the help viewer. A connection fetches the bytes of
// one URL of a pseudo-protocol:
//
//   strm:///page_release.html   a record of the help store Help.hlp (section
//                               = the file's extension, name = its base name,
//                               both upper case)
//   lib:/LPC17xxGPIO/LPC17xxGPIO.html
//                               the reference page of a library, built from
//                               its description, the page template HEADLIBHLP
//                               of the resource library and the documentation
//                               comments of its routines
//
// A library name keeps its case: QUrl lower-cases a host, so the viewer uses
// the path form "lib:/ID/ID.html" (the two-slash form works when the URL's
// text is passed as written). Nothing here touches a widget or the network.
//
//   std::unique_ptr<TURLConnection> c = CreateConnection(url); // nullptr: no protocol of ours
//   c->Get(url);  // c->Result(), c->StatusCode(), c->ContentType()
//
// TStreamConnection::Get lets errors of the help store raise (the viewer shows
// their text); TLibraryConnection::Get never raises.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace velmora::core {
class TEmbeddedLibrary;
class TXMLItem;
} // namespace velmora::core

namespace velmora::codetools {

enum TContentType { ctHtml = 0, ctText = 1, ctPicture = 2 };

class TURLConnection
{
public:
    TURLConnection();
    virtual ~TURLConnection();
    TURLConnection(const TURLConnection &) = delete;
    TURLConnection &operator=(const TURLConnection &) = delete;

    virtual void Get(const QString &url) = 0;
    virtual void Post(const QString &url) { Get(url); }
    // Get, swallowing every error.
    void GetQuiet(const QString &url);
    virtual void Abort() {}

    // The result stream, made on first use.
    QByteArray &CreateStream();
    const QByteArray &Result() const { return m_result; }
    int StatusCode() const { return m_statusCode; }
    QString StatusText() const { return m_statusText; }
    int ContentType() const { return m_contentType; }
    QString Header() const { return QString(); }

    // Filled by the caller for a post request.
    QByteArray PostData;
    QString PostContentType;
    QString ReferenceText;

protected:
    void setResult(const QByteArray &bytes, int status);
    // A 404 with a short page saying what is missing.
    void setNotFound(const QString &what);

    QByteArray m_result;
    bool m_hasStream = false;
    int m_statusCode = 404;
    QString m_statusText = QStringLiteral("Can't get file");
    int m_contentType = ctHtml;
};

// The content type of a file name's extension (upper case, without dot).
int ContentTypeOfExtension(const QString &extension, bool helpStore);

class TStreamConnection : public TURLConnection
{
public:
    // The help store beside the program unless told otherwise.
    explicit TStreamConnection(const QString &storeFileName = QString());
    void Get(const QString &url) override;

    // The record a strm URL names: section (extension) and name, upper case.
    static void RecordOfUrl(const QString &url, QString &section, QString &name);

private:
    QString m_storeFileName;
};

class TLibraryConnection : public TURLConnection
{
public:
    TLibraryConnection();
    ~TLibraryConnection() override;
    void Get(const QString &url) override;

    // The device whose target the page shows; the current project's device
    // when never set.
    void SetDeviceName(const QString &device)
    {
        m_deviceName = device;
        m_deviceSet = true;
    }
    // The library name of a lib URL ('' when there is none).
    static QString LibraryNameOfUrl(const QString &url);

private:
    QByteArray buildPage(const QStringList &templateLines, const QString &device);

    std::unique_ptr<core::TEmbeddedLibrary> m_library;
    QString m_deviceName;
    bool m_deviceSet = false;
};

// A connection for the URL's protocol ("lib" or "strm", any case); nullptr
// for every other protocol.
std::unique_ptr<TURLConnection> CreateConnection(const QString &url);

// Appends the HTML of one routine's documentation comment (the children of
// root) to lines. Every text of the comment is HTML-escaped before "[c]" and
// "[/c]" become code spans.
void DocCommentToHtml(const core::TXMLItem *root, QStringList &lines);

// The description block of an element's Help text: a documentation comment
// (its elements, under an optional root element of its own) through
// DocCommentToHtml; any other text, or one that is no XML, as one escaped
// paragraph.
void HelpTextToHtml(const QString &help, QStringList &lines);

// A Pascal text formatted (kept as written when formatting fails) and
// converted to an HTML fragment; `asLines` loads it line by line.
QString FormatCodeToHtml(const QString &code, bool asLines);

} // namespace velmora::codetools
