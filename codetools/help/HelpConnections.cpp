/*
 * Answers help URLs with bytes, a content type and a status. CreateConnection picks a connection
 * by protocol, and its Get fills the result fields: TStreamConnection copies a record out of the
 * help store, while TLibraryConnection builds a page from a resource template and the elements of
 * a library. An element's Help text goes through HelpTextToHtml, which tries it as XML and either
 * hands it to DocCommentToHtml or shows it as a plain description. Page parts are gathered as
 * lines in a QStringList and joined late, so the helpers add to a list their caller owns.
 */
#include "codetools/help/HelpConnections.h"

#include "codetools/formatter/FormatterEngine.h"
#include "codetools/formatter/PasToHTMLConverter.h"
#include "core/data/DataFile.h"
#include "core/library/EmbeddedLibraryUnit.h"
#include "core/library/EmbeddedLibraryUtils.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "core/data/ResourceLibrary.h"
#include "core/xml/XMLParser.h"
#include "platform/InstallPaths.h"

#include <QBuffer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace velmora::codetools {

namespace {

const QString crlf = QStringLiteral("\r\n");
const QChar q = QLatin1Char('"');

QString htmlEscape(const QString &text)
{
    return text.toHtmlEscaped();
}

// An escaped text with its code marks turned into spans.
QString markedText(const QString &text)
{
    // Escaping comes first. The square-bracket marks pass through it unchanged, whereas spans put
    // in earlier would be escaped and shown as text.
    QString html = htmlEscape(text);
    html.replace(QLatin1String("[c]"), QStringLiteral("<span class=\"code\">"));
    html.replace(QLatin1String("[/c]"), QStringLiteral("</span>"));
    return html;
}

// A missing child gives an empty string, so callers can use the result without a check.
QString childText(const core::TXMLItem *item, const char *name)
{
    const core::TXMLItem *child = item->FindItem(QLatin1String(name));
    return child ? child->Text() : QString();
}

// Writes the direct children of an element in their order. The element's own text is left to the
// caller, and children with other names, or lists of another type, add nothing.
void addBodyItems(const core::TXMLItem *element, QStringList &lines)
{
    for (int i = 0; i < element->Count(); ++i) {
        const core::TXMLItem *item = element->GetItem(i);
        const QString name = item->Name();
        if (name == QLatin1String("para")) {
            lines << QStringLiteral("<p>") + markedText(item->Text()) + QStringLiteral("</p>");
        } else if (name == QLatin1String("list")) {
            const QString type = item->paramValue(QStringLiteral("type"));
            if (type == QLatin1String("bullet")) {
                lines << QStringLiteral("<div class=\"list\">") << QStringLiteral("<ul>");
                for (int k = 0; k < item->Count(); ++k) {
                    const core::TXMLItem *entry = item->GetItem(k);
                    if (entry->Name() != QLatin1String("item"))
                        continue;
                    // The description follows the closed list item as a line of its own; without
                    // one that line is empty.
                    lines << QStringLiteral("<li>") << markedText(childText(entry, "term")) << QStringLiteral("</li>")
                          << markedText(childText(entry, "description"));
                }
                lines << QStringLiteral("</ul>") << QStringLiteral("</div>");
            } else if (type == QLatin1String("table")) {
                lines << QStringLiteral("<p>") << QStringLiteral("<table>");
                for (int k = 0; k < item->Count(); ++k) {
                    const core::TXMLItem *row = item->GetItem(k);
                    // The row's name decides the cell tag for the whole row. Its children become
                    // cells whatever they are called.
                    const bool header = row->Name() == QLatin1String("listHeader");
                    if (!header && row->Name() != QLatin1String("item"))
                        continue;
                    lines << QStringLiteral("<tr>");
                    const QString cell = header ? QStringLiteral("th") : QStringLiteral("td");
                    // The two-argument arg fills both places in one pass, so a "%1" inside the
                    // cell text is not taken for a place mark.
                    for (int c = 0; c < row->Count(); ++c)
                        lines << QStringLiteral("<%1>%2</%1>").arg(cell, markedText(row->GetItem(c)->Text()));
                    lines << QStringLiteral("</tr>");
                }
                lines << QStringLiteral("</table>") << QStringLiteral("</p>");
            }
        } else if (name == QLatin1String("code")) {
            lines << QStringLiteral("<p class=\"code\">") + FormatCodeToHtml(item->Text(), true) + QStringLiteral("</p>");
        }
    }
}

void addPanel(const QString &heading, const core::TXMLItem *element, QStringList &lines)
{
    lines << heading << QStringLiteral("<div class=\"panel\">");
    // An element that holds only child elements has blank text of its own, and this keeps an empty
    // paragraph out of the panel.
    if (!element->Text().trimmed().isEmpty())
        lines << QStringLiteral("<p>") + markedText(element->Text()) + QStringLiteral("</p>");
    addBodyItems(element, lines);
    lines << QStringLiteral("</div>");
}

// The names DocCommentToHtml has a branch for. A new branch there needs its name here too, or a
// comment made up of that element alone is shown as plain description.
bool isDocElement(const QString &name)
{
    static const QStringList names = {QStringLiteral("summary"), QStringLiteral("param"), QStringLiteral("returns"),
                                      QStringLiteral("example"), QStringLiteral("_prototype"),
                                      QStringLiteral("seealso")};
    return names.contains(name);
}

const QString templateName = QStringLiteral("HEADLIBHLP");

} // namespace

// ---------------------------------------------------------------------------

TURLConnection::TURLConnection() = default;
TURLConnection::~TURLConnection() = default;

// Runs Get and drops whatever it throws. The caller gets no sign of the failure, and the result
// fields keep what Get had set by then.
void TURLConnection::GetQuiet(const QString &url)
{
    try {
        Get(url);
    } catch (...) {
    }
}

// Marks the connection as having a result and returns the buffer itself, not a copy. Old bytes
// stay in it until the caller clears or assigns it.
QByteArray &TURLConnection::CreateStream()
{
    m_hasStream = true;
    return m_result;
}

// Replaces the bytes and sets code and text together. The content type is left alone, so it has to
// be set separately.
void TURLConnection::setResult(const QByteArray &bytes, int status)
{
    CreateStream() = bytes;
    m_statusCode = status;
    m_statusText = status == 200 ? QStringLiteral("OK") : QStringLiteral("Can't get file");
}

void TURLConnection::setNotFound(const QString &what)
{
    setResult(QStringLiteral("<html><body><h3>Page not found</h3><p>%1</p></body></html>")
                  .arg(htmlEscape(what))
                  .toLatin1(),
              404);
    // Set last because the URL may have asked for a picture or text, while the body is now this
    // HTML page.
    m_contentType = ctHtml;
}

// Expects the extension without its dot, in either case. An empty or unknown one counts as HTML.
int ContentTypeOfExtension(const QString &extension, bool helpStore)
{
    const QString e = extension.toUpper();
    if (helpStore && (e == QLatin1String("HTM") || e == QLatin1String("HTML") || e == QLatin1String("CSS")))
        return ctHtml;
    if (e == QLatin1String("GIF") || e == QLatin1String("JPG") || e == QLatin1String("JPEG") ||
        e == QLatin1String("PNG") || e == QLatin1String("BMP"))
        return ctPicture;
    if (e == QLatin1String("TXT"))
        return ctText;
    return ctHtml;
}

namespace {

// The URL without its protocol and without query and fragment.
QString urlBody(const QString &url, const QString &protocol)
{
    QString body = url;
    // Cuts at whichever of the two marks comes first: "strm:/a/b.htm?x#y" becomes "strm:/a/b.htm"
    // here and "/a/b.htm" once the protocol is gone.
    const int cut = int(body.indexOf(QRegularExpression(QStringLiteral("[?#]"))));
    if (cut >= 0)
        body.truncate(cut);
    if (body.startsWith(protocol + QLatin1Char(':'), Qt::CaseInsensitive))
        body.remove(0, protocol.size() + 1);
    return body;
}

// The extension: the text after a "." among the last six characters.
QString extensionOf(const QString &body)
{
    // Six characters leave room for a dot and five letters, or four and a closing slash:
    // "page.html/" gives ".html/" and then HTML.
    QString tail = body.right(6);
    while (tail.endsWith(QLatin1Char('/')))
        tail.chop(1);
    const int dot = int(tail.lastIndexOf(QLatin1Char('.')));
    if (dot < 0)
        return QString();
    const QString ext = tail.mid(dot + 1).toUpper();
    // A slash after the dot means the dot belongs to a folder. "v1.2/ab" has the tail "1.2/ab",
    // which yields "2/AB" and so no extension.
    return ext.contains(QLatin1Char('/')) ? QString() : ext;
}

} // namespace

// ---------------------------------------------------------------------------

TStreamConnection::TStreamConnection(const QString &storeFileName)
    : m_storeFileName(storeFileName.isEmpty() ? platform::programPath(QStringLiteral("Help.hlp")) : storeFileName)
{
}

// Maps a URL to the two keys of a store record: the extension is the section, and the last path
// part in upper case is the name. "strm:/guide/my%20page.htm" gives HTM and MY PAGE. The folders
// play no part in the lookup.
void TStreamConnection::RecordOfUrl(const QString &url, QString &section, QString &name)
{
    const QString body = urlBody(url, QStringLiteral("strm"));
    section = extensionOf(body);
    QString path = QUrl::fromPercentEncoding(body.toUtf8());
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    // Either slash may separate the folders. With neither, slash is -1 and mid(0) takes the whole
    // path.
    const int slash = int(qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))));
    QString file = path.mid(slash + 1);
    const int dot = int(file.lastIndexOf(QLatin1Char('.')));
    // Without a recognised extension the name keeps its dot. Get answers such a URL with the
    // not-found page, since the section is empty.
    if (dot >= 0 && !section.isEmpty())
        file.truncate(dot);
    name = file.toUpper();
}

void TStreamConnection::Get(const QString &url)
{
    QString section, name;
    RecordOfUrl(url, section, name);
    CreateStream().clear();
    m_contentType = ContentTypeOfExtension(section, true);
    core::TDataFile store(m_storeFileName);
    QByteArray data;
    // The empty checks stand first, so the store is not asked for a record with a missing key. A
    // negative result from ReadStream counts as not found.
    if (section.isEmpty() || name.isEmpty() || store.ReadStream(section, name, data) < 0) {
        setNotFound(QStringLiteral("The help store has no page %1.").arg(url));
        return;
    }
    setResult(data, 200);
}

// ---------------------------------------------------------------------------

TLibraryConnection::TLibraryConnection() = default;
TLibraryConnection::~TLibraryConnection() = default;

// Takes what stands between the leading slashes and the last slash: "lib:/Std/page.htm" gives Std,
// and "lib:page.htm" gives an empty name. Decoding comes after the cut, so an encoded slash in the
// name does not split it.
QString TLibraryConnection::LibraryNameOfUrl(const QString &url)
{
    QString body = urlBody(url, QStringLiteral("lib"));
    while (body.startsWith(QLatin1Char('/')))
        body.remove(0, 1);
    const int last = int(body.lastIndexOf(QLatin1Char('/')));
    return last < 0 ? QString() : QUrl::fromPercentEncoding(body.left(last).toUtf8());
}

void TLibraryConnection::Get(const QString &url)
{
    CreateStream().clear();
    m_contentType = ContentTypeOfExtension(extensionOf(urlBody(url, QStringLiteral("lib"))), false);
    const QString libraryName = LibraryNameOfUrl(url);
    // The name comes straight from the URL, so it is checked before it is used to find a file.
    if (!core::IsValidLibraryName(libraryName)) {
        setNotFound(QStringLiteral("No library is named \"%1\".").arg(libraryName));
        return;
    }
    try {
        // A library the index does not type has no file here.
        const QString fileName = core::ResolveLibraryFile(libraryName, 10);
        if (fileName.isEmpty() || !QFileInfo(fileName).isFile()) {
            // A 404 with an empty body, unlike setNotFound, which supplies a page to show.
            setResult(QByteArray(), 404);
            return;
        }
        if (!m_library) {
            // Loaded into a local first, so a throw from LoadFromFile leaves m_library null and a
            // later Get tries again.
            auto library = std::make_unique<core::TEmbeddedLibrary>();
            library->LoadFromFile(fileName);
            m_library = std::move(library);
        }
        const std::optional<QString> text = core::ReadResourceText(templateName);
        if (!text) {
            setNotFound(QStringLiteral("The resource library is missing: the page of %1 cannot be made.").arg(libraryName));
            return;
        }
        QString device = m_deviceName;
        // A device set on the connection wins, even an empty one. Otherwise the current project's
        // device is used, or an empty name when no project is open.
        if (!m_deviceSet)
            device = core::CurrentProject() ? core::CurrentProject()->Device() : QString();
        QStringList lines = text->split(crlf);
        const QByteArray page = buildPage(lines, device);
        // A null array is how buildPage reports that the library has no elements for the device.
        if (page.isNull()) {
            setResult(QByteArray(), 404);
            return;
        }
        setResult(page, 200);
    } catch (...) {
        setResult(QByteArray(), 404);
    }
}

// Needs m_library to be loaded. One pass over the elements fills separate lists for the index and
// the descriptions, and these then replace the marks of the template.
QByteArray TLibraryConnection::buildPage(const QStringList &templateLines, const QString &device)
{
    QString page = templateLines.join(crlf);
    page.replace(QLatin1String("<!--%LIB_TITLE%-->"), htmlEscape(m_library->Title));

    const core::TElements *elements = m_library->FindTargetElements(device);
    if (!elements)
        return QByteArray();

    // The standard routines by section, then the object's methods and its
    // properties, each list of its own.
    QStringList functionList{QStringLiteral("<ul>")};
    QStringList methods, properties;
    QStringList functions, objects;
    QString objectTitle, section, origin;
    for (const core::TElement &e : *elements) {
        if (!e.Visible)
            continue;
        const bool objectKind =
            e.ElementType == core::etObjStdFunc || e.ElementType == core::etObjIntFunc || e.ElementType == core::etObjProp;
        // Object members carry their origin, so a method Add of TList gets the anchor TList.Add
        // and cannot clash with a standard routine Add. The index link and the description use
        // this same string.
        const QString anchor = htmlEscape(objectKind ? e.Origin + QLatin1Char('.') + e.Name : e.Name);
        const QString item = QStringLiteral("<li><a href=") + q + QLatin1Char('#') + anchor + q + QLatin1Char('>') +
                             htmlEscape(e.Name) + QStringLiteral("</a></li>");
        if (objectKind) {
            // The first visible object element supplies the name for the object headings; later
            // ones leave it unchanged.
            if (origin.isEmpty()) {
                origin = e.Origin;
                objectTitle = QStringLiteral("<br>") + crlf + QStringLiteral("<h2>") + htmlEscape(origin) +
                              QStringLiteral(" Object Methods</h2>") + crlf + QStringLiteral("<br><br>");
            }
            (e.ElementType == core::etObjProp ? properties : methods) << item;
        } else {
            // A change of section closes the open sublist and starts a new one, while an empty
            // section puts items straight into the outer list. Sections "", Math, Math, Text open
            // Math once and close it when Text arrives. This relies on the elements of a section
            // standing together, as a section that comes back gets a second sublist.
            if (e.SectionName != section) {
                if (!section.isEmpty())
                    functionList << QStringLiteral("</ul>");
                section = e.SectionName;
                if (!section.isEmpty())
                    functionList << QStringLiteral("<li>") + htmlEscape(section) + QStringLiteral("</li>")
                                 << QStringLiteral("<ul>");
            }
            functionList << item;
        }
        // Elements without help appear in the index but get no description block.
        if (!e.Help.isEmpty()) {
            QStringList &block = objectKind ? objects : functions;
            block << QStringLiteral("<div class=\"main\">") << QStringLiteral("<div class=\"title\">")
                  << QStringLiteral("<a name=") + q + anchor + q + QStringLiteral("></a>")
                  << QStringLiteral("<h4>") + htmlEscape(e.Name) + QStringLiteral("</h4>") << QStringLiteral("</div>");
            HelpTextToHtml(e.Help, block);
            block << QStringLiteral("</div>") << QStringLiteral("<br><br>");
        }
    }
    // The loop closes a sublist only when the next section begins, so the last one is closed here,
    // before the outer list.
    if (!section.isEmpty())
        functionList << QStringLiteral("</ul>");
    functionList << QStringLiteral("</ul>");
    // The heading is needed only when object lists follow, to tell the standard routines from
    // them. It is prepended because the list was begun before any object was seen.
    if (!origin.isEmpty()) {
        functionList.prepend(QStringLiteral("<h3>Standard functions list :</h3>"));
        const struct {
            const QStringList &items;
            const char *heading;
        } objectLists[] = {{methods, " Object Methods list :</h3>"}, {properties, " Object Properties list :</h3>"}};
        for (const auto &list : objectLists) {
            if (list.items.isEmpty())
                continue;
            functionList << QStringLiteral("<br>")
                         << QStringLiteral("<h3>") + htmlEscape(origin) + QLatin1String(list.heading)
                         << QStringLiteral("<ul>") << list.items << QStringLiteral("</ul>");
        }
    }

    // Replaces only the first occurrence and skips a mark the template lacks. An empty text, such
    // as objectTitle without object elements, simply removes the mark.
    auto replaceFirst = [&page](const QString &mark, const QString &with) {
        const qsizetype at = page.indexOf(mark);
        if (at >= 0)
            page.replace(at, mark.size(), with);
    };
    replaceFirst(QStringLiteral("<!--%FUNC_LIST%-->"), functionList.join(crlf));
    replaceFirst(QStringLiteral("<!--%FUNC_DESCRIPTION%-->"), functions.join(crlf));
    replaceFirst(QStringLiteral("<!--%OBJFUNC_TITLE%-->"), objectTitle);
    replaceFirst(QStringLiteral("<!--%OBJFUNC_DESCRIPTION%-->"), objects.join(crlf));
    return page.toLatin1();
}

// The documentation comment of a Help text: its elements under one root. A
// comment written with a root element of its own is read below that root; a
// text that is no XML, or has no element of a comment, is its description.
void HelpTextToHtml(const QString &help, QStringList &lines)
{
    core::TXMLParser parser;
    // The added root lets a text with several elements side by side, or with no element at all,
    // parse as one document.
    QByteArray bytes = QByteArrayLiteral("<help>") + help.toLatin1() + QByteArrayLiteral("</help>");
    QBuffer buffer(&bytes);
    bool parsed = buffer.open(QIODevice::ReadOnly);
    if (parsed) {
        try {
            parser.LoadFromStream(buffer);
        } catch (const core::EVelmoraException &) {
            parsed = false;
        }
    }
    const core::TXMLItem *root = parser.root();
    // Steps down through a single wrapper, such as a doc element around summary and param. A lone
    // summary is not a wrapper, and text beside the child also keeps the root where it is.
    if (parsed && root->Count() == 1 && root->Text().trimmed().isEmpty() &&
        !isDocElement(root->GetItem(0)->Name()))
        root = root->GetItem(0);
    bool hasElement = false;
    for (int i = 0; parsed && i < root->Count(); ++i)
        hasElement = hasElement || isDocElement(root->GetItem(i)->Name());
    if (parsed && hasElement) {
        DocCommentToHtml(root, lines);
        return;
    }
    // Shows the help text as it was given, with any tags escaped so that they are readable.
    lines << QStringLiteral("<h3>Description</h3>") << QStringLiteral("<div class=\"panel\">")
          << QStringLiteral("<p>") + markedText(help) + QStringLiteral("</p>")
          << QStringLiteral("</div>");
}

// ---------------------------------------------------------------------------

std::unique_ptr<TURLConnection> CreateConnection(const QString &url)
{
    QString text = url;
    // The query goes first, so a colon inside it is not taken for the end of a protocol:
    // "page?x=a:b" has none and gives null.
    const int query = int(text.indexOf(QLatin1Char('?')));
    if (query >= 0)
        text.truncate(query);
    const int colon = int(text.indexOf(QLatin1Char(':')));
    if (colon <= 0)
        return nullptr;
    const QString protocol = text.left(colon).toLower();
    if (protocol == QLatin1String("lib"))
        return std::make_unique<TLibraryConnection>();
    if (protocol == QLatin1String("strm"))
        return std::make_unique<TStreamConnection>();
    return nullptr;
}

// Formats the code and colours it as HTML. With asLines the "[br/]" marks are read as line breaks;
// without it the text goes to the formatter untouched.
QString FormatCodeToHtml(const QString &code, bool asLines)
{
    QString source = code;
    TPascalFormatter formatter;
    formatter.Clear();
    if (asLines) {
        // Each "[br/]" ends a line; one written before a real line break
        // stands for that same break.
        QString text = code;
        // The order matters. "a[br/]", CR, LF, "b[br/]c" ends as the three lines a, b and c;
        // replacing the bare marks first would leave an empty line after a.
        text.replace(crlf, QStringLiteral("\n"));
        text.replace(QStringLiteral("[br/]\n"), QStringLiteral("\n"));
        text.replace(QLatin1String("[br/]"), QLatin1String("\n"));
        formatter.LoadLines(text.split(QLatin1Char('\n')));
    } else {
        formatter.LoadText(code);
    }
    // When formatting fails, source still holds the code as passed in, and that is coloured
    // instead.
    if (formatter.Format())
        source = formatter.GetText();
    return PascalSourceToHtml(source);
}

// Writes the elements in document order, except that all param elements share one panel, placed
// where the first of them stood.
void DocCommentToHtml(const core::TXMLItem *root, QStringList &lines)
{
    int paramMarker = -1;
    for (int i = 0; i < root->Count(); ++i) {
        const core::TXMLItem *item = root->GetItem(i);
        const QString name = item->Name();
        if (name == QLatin1String("summary")) {
            addPanel(QStringLiteral("<h3>Description</h3>"), item, lines);
        } else if (name == QLatin1String("param")) {
            if (paramMarker < 0) {
                lines << QStringLiteral("<h3>Parameters</h3>") << QStringLiteral("<div class=\"panel\">");
                paramMarker = int(lines.size());
                lines << QStringLiteral("<!--PARAMS-->") << QStringLiteral("</div>");
            }
            // Collected apart because addBodyItems appends at the end of its list, which in lines
            // would fall outside the panel.
            QStringList block;
            block << QStringLiteral("<ul><li>") + htmlEscape(item->paramValue(QStringLiteral("name"))) +
                         QStringLiteral("</li></ul>")
                  << QStringLiteral("<p class=\"param\">") + markedText(item->Text()) + QStringLiteral("</p>");
            addBodyItems(item, block);
            // Each line goes in just before the placeholder, and the index moves with it: two
            // lines at 6 and 7 leave it at 8. Elements appended later come after it and do not
            // shift it.
            for (const QString &line : block)
                lines.insert(paramMarker++, line);
        } else if (name == QLatin1String("returns")) {
            addPanel(QStringLiteral("<h3>Returns</h3>"), item, lines);
        } else if (name == QLatin1String("example")) {
            addPanel(QStringLiteral("<h3>Example of use</h3>"), item, lines);
        } else if (name == QLatin1String("_prototype")) {
            // Uses the element's text alone and keeps its own line breaks; child elements are not
            // written.
            lines << QStringLiteral("<h3>Prototype</h3>") << QStringLiteral("<div class=\"panel\">")
                  << QStringLiteral("<p class=\"code\">") + FormatCodeToHtml(item->Text(), false) +
                         QStringLiteral("</p>")
                  << QStringLiteral("</div>");
        } else if (name == QLatin1String("seealso")) {
            // The link reaches a description only when cref equals its anchor, so a method needs
            // the form TList.Add.
            const QString cref = htmlEscape(item->paramValue(QStringLiteral("cref")));
            lines << QStringLiteral("<p style=\"margin: -10px 0 40px 20px;\">")
                  << QStringLiteral("See also <a href=\"#") + cref + QStringLiteral("\">") + cref +
                         QStringLiteral("</a> function.")
                  << QStringLiteral("</p>");
        }
    }
    // The placeholder has done its work once the last param is in, and it must not reach the page.
    if (paramMarker >= 0)
        lines.removeAt(paramMarker);
}

} // namespace velmora::codetools
