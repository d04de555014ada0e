/*
 * Exercises the XML parser and writer from both ends: trees are built through the item helpers and
 * compared with exact saved bytes, and byte strings are loaded and compared with the expected tree
 * or error. Saved text is ISO-8859-1 with CRLF line ends, and characters outside that set travel
 * as numeric references. Loading goes through memory buffers, files and a process, since the
 * input's source must not change the result. Further tests cover the item tree's edits and
 * notifications, the Before events that can refuse an action, and the limits on nesting and size.
 */
#include "core/xml/XMLParser.h"
#include "core/xml/XMLUtils.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmora::core;
using velmora::test::readFile;
using velmora::test::writeFile;

namespace {

QByteArray saved(TXMLParser &doc)
{
    return doc.saveToBytes();
}

// The buffer lives just as long as this call, so the tests count on the tree being complete, with
// nothing left to read, when the load returns.
void loadBytes(TXMLParser &doc, const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    doc.LoadFromStream(buffer);
}

// The declaration line that saved documents begin with. Its line break stays even when the rest is
// written without any.
const QByteArray kDecl = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n";

} // namespace

TEST(XMLParser, WritesTheDocumentShapesByteForByte)
{
    TXMLParser doc;
    TXMLItem *root = doc.GetRoot();
    root->SetName(QStringLiteral("ROOT"));
    SetXMLParam(QStringLiteral("Version"), QStringLiteral("1"), root);
    // An empty value creates the item but no attribute, which is why <Empty/> is expected below.
    AddXMLValueItem(QStringLiteral("Empty"), QStringLiteral("Value"), QString(), root);
    AddXMLValueItem(QStringLiteral("Key"), QStringLiteral("Value"), QStringLiteral("a\"b<c>&d"), root);
    AddXMLTextItem(QStringLiteral("Line"), QStringLiteral("x\r\ny"), root);
    TXMLItem *multi = AddXMLItem(QStringLiteral("Multi"), root);
    // An item with both text and a child is spread over several lines. Its text is indented by
    // four and keeps its own two leading spaces, giving six in the expected bytes.
    multi->SetText(QStringLiteral("  caf\u00e9  "));
    AddXMLItem(QStringLiteral("Child"), multi);
    // Text made of spaces alone is dropped on saving, so this item comes out as <Blank/>.
    AddXMLTextItem(QStringLiteral("Blank"), QStringLiteral("   "), root);

    const QByteArray expected = kDecl +
        "<ROOT Version=\"1\">\r\n"
        "  <Empty/>\r\n"
        "  <Key Value=\"a&quot;b&lt;c&gt;&amp;d\"/>\r\n"
        "  <Line>x<br/>y</Line>\r\n"
        "  <Multi>\r\n"
        "      caf\xe9  \r\n"
        "    <Child/>\r\n"
        "  </Multi>\r\n"
        "  <Blank/>\r\n"
        "</ROOT>\r\n";
    EXPECT_EQ(saved(doc), expected);

    // Set on one item, the flag shapes that item's own AsText; set on the document, it makes the
    // whole tree one line. AsText returns a QString, so the accented letter is not yet a Latin-1
    // byte here.
    multi->SetCrLfInAsString(false);
    EXPECT_EQ(multi->AsText(0), QStringLiteral("<Multi>  caf\u00e9  <Child/></Multi>"));
    doc.SetCrLfInAsString(false);
    EXPECT_EQ(doc.saveToBytes(),
              kDecl + "<ROOT Version=\"1\"><Empty/><Key Value=\"a&quot;b&lt;c&gt;&amp;d\"/>"
                      "<Line>x<br/>y</Line><Multi>  caf\xe9  <Child/></Multi><Blank/></ROOT>");

    doc.SetStyleSheet(QStringLiteral("view.xsl"));
    EXPECT_TRUE(doc.saveToBytes().startsWith(
        kDecl + "<?xml-stylesheet type=\"text/xsl\" href=\"view.xsl\"?>\r\n<ROOT"));
    // Passing true leaves the style sheet instruction out, although the document still has one
    // set.
    EXPECT_FALSE(doc.saveToBytes(true).contains("xml-stylesheet"));
}

TEST(XMLParser, ReadsBackWhatItWrites)
{
    TXMLParser doc;
    TXMLItem *root = doc.GetRoot();
    root->SetName(QStringLiteral("Settings"));
    // The literal "&lt;" must survive: it is saved as "&amp;lt;" and must be unescaped just once,
    // or it would come back as "<". The doubled line break checks that an empty line is not lost.
    const QString tricky = QStringLiteral("&lt; is \"less\" & <more> 'x'\r\nnext\r\n\r\nline");
    AddXMLValueItem(QStringLiteral("A"), QStringLiteral("Value"), QStringLiteral("v 1 \"q\" &amp;"), root);
    AddXMLTextItem(QStringLiteral("T"), tricky, root);
    TXMLItem *multi = AddXMLItem(QStringLiteral("M"), root);
    multi->SetText(QStringLiteral("inner text"));
    AddXMLTextItem(QStringLiteral("Sub"), QStringLiteral("s"), multi);

    TXMLParser back;
    loadBytes(back, doc.saveToBytes());
    TXMLItem *r = back.GetRoot();
    EXPECT_EQ(r->Name(), QStringLiteral("Settings"));
    ASSERT_EQ(r->Count(), 3);
    // The attribute was written as "Value" and is looked up as "value": names match without regard
    // to case.
    EXPECT_EQ(r->GetItem(0)->paramValue(QStringLiteral("value")), QStringLiteral("v 1 \"q\" &amp;"));
    EXPECT_EQ(r->GetItem(1)->Text(), tricky);
    EXPECT_EQ(r->GetItem(1)->Count(), 0); // no "br" sub-item
    EXPECT_EQ(r->GetItem(2)->Text(), QStringLiteral("inner text"));
    EXPECT_EQ(ReadXMLText(r->GetItem(2), QStringLiteral("SUB"), QString()), QStringLiteral("s"));
    // Loading must link children back to their parent, not just list them.
    EXPECT_EQ(r->GetItem(2)->GetItem(0)->Parent(), r->GetItem(2));
}

TEST(XMLParser, ReadsTheSubsetLikeTheWriters)
{
    // One input and the tree it must give, in the notation that dump produces.
    struct Case {
        const char *input;
        const char *tree; // name[attrs]{text}(children)
    };
    // Renders a tree compactly for comparison.
    std::function<QString(const TXMLItem *)> dump = [&](const TXMLItem *item) {
        // The std::function type lets the lambda call itself through the captured variable. Line
        // breaks are shown as "/", replaced in a copy so the item's text is not touched.
        QString s = item->Name();
        if (!item->Params().isEmpty())
            s += u'[' + item->Params().join(u'|') + u']';
        if (!item->Text().isEmpty())
            s += u'{' + QString(item->Text()).replace(QLatin1String("\r\n"), QLatin1String("/")) + u'}';
        if (item->Count()) {
            s += u'(';
            for (int i = 0; i < item->Count(); ++i)
                s += (i ? QStringLiteral(",") : QString()) + dump(item->GetItem(i));
            s += u')';
        }
        return s;
    };
    // A start tag names the root item itself, while an empty-element tag at the top becomes a
    // child of a nameless root: "<R>t</R>" gives R{t}, but "<R/>" gives (R). Text pieces parted by
    // a comment or child are joined with a line break, hence a/b/c. An attribute written as ""
    // keeps the two quote characters as its value, while one with nothing after "=" is dropped.
    const Case cases[] = {
        {"", ""},
        {"<Only a=\"1\"/>", "(Only[a=1])"},
        {"<R>\r\n  <T>\r\n    hello world  \r\n  </T>\r\n</R>\r\n", "R(T{hello world})"},
        {"<R>a<!-- c -->b<X/>c</R>", "R{a/b/c}(X)"},
        {"<R>a<br/><br/>b<br/></R>", "R{a//b/}"},
        {"<R><BR/></R>", "R{/}"},
        {"<R x=\"\" y=\"a b\" z=\"&lt;&amp;lt;\" w= v=\"\"\"\"/>", "(R[x=\"\"|y=a b|z=<&lt;|v=\"\"])"},
        {"<R\r\n  a=\"1\"\r\n  b=\"2\">t</R>", "R[a=1|b=2]{t}"},
        {"<R a=\"1\" a=\"2\"/>", "(R[a=2])"},
        // Names match ignoring case as QString::toCaseFolded() does (also
        // for ISO-8859-1 letters, "\xdf" is no "SS"); an empty value removes
        // the attribute, a later one comes back at the end.
        {"<R a=\"1\" B=\"2\" A= b=\"3\" a=\"4\"/>", "(R[b=3|a=4])"},
        {"<R \xc9t\xe9=\"1\" \xe9T\xc9=\"2\" \xb5=\"3\" \xb5=\"4\" \xdf=\"5\" SS=\"6\"/>",
         "(R[\xc3\xa9T\xc3\x89=2|\xc2\xb5=4|\xc3\x9f=5|SS=6])"},
        {"<?xml-stylesheet type=\"text/xsl\" href=\"s.xsl\"?><R/>", "(R)"},
        // Outside the subset: never a crash, a stray end tag and anything
        // after the document element are ignored.
        {"</X><R><A></A></R></R><B/>tail<C>x</C>", "R(A)"},
        {"\x01\x02<R>\xff\xfe</R>", "R{\u00ff\u00fe}"},
        // Character references, as the writer makes them beyond ISO-8859-1.
        {"<R a=\"&#1055;&#x4F8B;\">&#128512;&#233;</R>", "R[a=\u041f\u4f8b]{\U0001F600\u00e9}"},
    };
    for (const Case &c : cases) {
        TXMLParser doc;
        loadBytes(doc, QByteArray(c.input));
        EXPECT_EQ(dump(doc.GetRoot()).toStdString(), std::string(c.tree)) << c.input;
    }
    // The style sheet instruction adds no item to the tree; its href is read through StyleSheet().
    TXMLParser doc;
    loadBytes(doc, "<?xml-stylesheet type=\"text/xsl\" href=\"s.xsl\"?><R/>");
    EXPECT_EQ(doc.StyleSheet(), QStringLiteral("s.xsl"));
}

TEST(XMLParser, InputCutShortOrJunkIsAParseErrorWithItsLine)
{
    // A null error means the input must load without an exception.
    struct Case {
        const char *input;
        const char *error;
    };
    const Case cases[] = {
        {"<R>\r\n  <PATHS>\r\n    <OUTPUT/>\r\n", "the file ends inside <PATHS> opened at line 2"},
        {"<R><A><B>unclosed", "the file ends inside <B> opened at line 1"},
        {"<R>\r\n  <TARGET Device=\"LPC", "the file ends inside the tag <TARGET opened at line 2"},
        {"<R a=\"1", "the file ends inside the tag <R opened at line 1"},
        {"<", "the file ends inside the tag < opened at line 1"},
        {"<R/>\r\n<!-- a comment", "the file ends inside a comment opened at line 2"},
        {"<R/>\r\n\r\n<?pi", "the file ends inside the tag <?pi opened at line 3"},
        {"\x01\x02garbage\xff\xfe<<<>>>", "text outside any element at line 1"},
        {"<>text</>", "the file ends inside <> opened at line 1"},
        {"<R/>", nullptr},
        {"<R>\r\n</R>\r", nullptr},
    };
    for (const Case &c : cases) {
        // Both through the buffered reader and with the whole input at hand.
        for (const bool viaFile : {false, true}) {
            TXMLParser doc;
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("cut.xml"));
            writeFile(path, c.input);
            try {
                if (viaFile)
                    doc.LoadFromFile(path);
                else
                    loadBytes(doc, c.input);
                // Reached when nothing was thrown, so an input that should have failed is caught
                // here.
                EXPECT_EQ(c.error, nullptr) << c.input << ": no error";
            } catch (const EXMLParseError &e) {
                // A file's error names the file.
                const QString expected = (viaFile ? path + QStringLiteral(": ") : QString()) +
                                         QString::fromLatin1(c.error ? c.error : "(none)");
                // If an input expected to load throws after all, "(none)" stands on the expected
                // side and the message makes the mismatch plain.
                EXPECT_EQ(e.message(), expected) << c.input;
            }
        }
    }
}

TEST(XMLParser, CharactersBeyondLatin1AreWrittenAsReferencesAndReadBack)
{
    // Cyrillic, Japanese, an emoji and a combining accent. The last name also holds the literal
    // text "&#1055;", which must come back as those characters and not as the letter it would
    // refer to.
    const QString names[] = {
        QStringLiteral("/home/u/\u041f\u0440\u043e\u0435\u043a\u0442 \u4f8b\u3048/Blinky.kvproj"),
        QStringLiteral("https://\u4f8b\u3048.jp/\u00fc"),
        QString::fromUcs4(U"emoji \U0001F600 and e\u0301 and \u00e9 & <&#1055;>"),
    };
    for (const QString &name : names) {
        TXMLParser doc;
        doc.GetRoot()->SetName(QStringLiteral("R"));
        SetXMLParam(QStringLiteral("Value"), name, AddXMLItem(QStringLiteral("A"), doc.GetRoot()));
        AddXMLTextItem(QStringLiteral("T"), name, doc.GetRoot());
        const QByteArray bytes = saved(doc);
        // The declaration is cut off first because its own "<?" holds a question mark. Anywhere
        // else a "?" would mean a character was lost in the conversion to ISO-8859-1.
        EXPECT_FALSE(bytes.mid(kDecl.size()).contains('?')) << bytes.constData();
        // ISO-8859-1 throughout: a reader of that encoding gets the
        // references; one per character, also beyond U+FFFF.
        EXPECT_EQ(QString::fromLatin1(bytes).toLatin1(), bytes);
        // 0xD83D is the first half of the surrogate pair for U+1F600. The two halves must be
        // joined into one reference, 0x1F600 = 128512, since references to single halves are not
        // valid XML.
        if (name.contains(QChar(0xD83D)))
            EXPECT_TRUE(bytes.contains("&#128512;")) << bytes.constData();
        TXMLParser back;
        loadBytes(back, bytes);
        EXPECT_EQ(ReadXMLString(back.GetRoot(), QStringLiteral("A"), QStringLiteral("Value"), QString()), name);
        EXPECT_EQ(ReadXMLText(back.GetRoot(), QStringLiteral("T"), QString()), name);
    }
}

TEST(XMLParser, LongLinesGoThroughTheWholeInputPass)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.xml"));
    // Long enough to be a stress on line-wise reading, once as an attribute and once as text; the
    // sizes are checked so that a cut or doubled piece shows.
    const QByteArray value(10000, 'v');
    writeFile(path, "<R>\r\n<A Value=\"" + value + "\"/><B>" + value + "</B>\r\n</R>\r\n");

    TXMLParser viaFile;
    viaFile.LoadFromFile(path);
    ASSERT_EQ(viaFile.GetRoot()->Count(), 2);
    EXPECT_EQ(viaFile.GetRoot()->GetItem(0)->paramValue(QStringLiteral("Value")).size(), 10000);
    EXPECT_EQ(viaFile.GetRoot()->GetItem(1)->Text().size(), 10000);

    // A stream reads as the file does: a file, a buffer and a pipe-like
    // sequential device, each from where it stands.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QBuffer buffer;
    // The four extra bytes prove that loading starts at the current position. Read from the
    // beginning, "skip" would be text outside any element and a parse error.
    buffer.setData("skip" + readFile(path));
    buffer.open(QIODevice::ReadOnly);
    buffer.seek(4);
    // A process's output cannot be seeked or sized in advance. Waiting for the end first means the
    // whole output is already held by QProcess when the load begins; the test needs cat on the
    // path.
    QProcess pipe;
    pipe.start(QStringLiteral("cat"), {path});
    ASSERT_TRUE(pipe.waitForFinished());
    // The base type is spelled out because three different pointer types cannot be deduced into
    // one list.
    for (QIODevice *stream : std::initializer_list<QIODevice *>{&file, &buffer, &pipe}) {
        TXMLParser viaStream;
        viaStream.LoadFromStream(*stream);
        ASSERT_EQ(viaStream.GetRoot()->Count(), 2);
        EXPECT_EQ(viaStream.GetRoot()->GetItem(0)->paramValue(QStringLiteral("Value")).size(), 10000);
        EXPECT_EQ(viaStream.GetRoot()->GetItem(1)->Text().size(), 10000);
    }

    // One long line without any line feed still loads from a file.
    writeFile(path, "<R><A>" + value + "</A></R>");
    TXMLParser single;
    single.LoadFromFile(path);
    EXPECT_EQ(single.GetRoot()->FindItem(QStringLiteral("a"))->Text().size(), 10000);
}

TEST(XMLParser, DeepNestingIsAParseError)
{
    // Every element stays open, so the depth equals the line count and the parser has to stop at
    // its own limit instead of running out of stack.
    QByteArray deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<a>\n";
    TXMLParser doc;
    try {
        loadBytes(doc, deep);
        // Reached when the load returns normally, which would otherwise let the test pass without
        // checking anything.
        ADD_FAILURE() << "no error";
    } catch (const EXMLParseError &e) {
        // The reader's own text, in English as the program's others.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Elements nested too deeply at line ")))
            << e.message().toStdString();
    }
    EXPECT_EQ(doc.GetRoot()->Name(), QStringLiteral("a")) << "what was read stays";

    // 500 levels must still load, so the limit lies somewhere above that. The same document is
    // used again to show that a failed load does not spoil the next one.
    QByteArray ok;
    for (int i = 0; i < 500; ++i)
        ok += "<a>";
    ok += "x\n";
    for (int i = 0; i < 500; ++i)
        ok += "</a>";
    loadBytes(doc, ok);
    EXPECT_NE(doc.GetRoot()->FindItem(QStringLiteral("a")), nullptr);
}

TEST(XMLParser, TextSplitAcrossBufferRefillsIsJoined)
{
    // Many short lines make the buffered reader refill mid-document; the
    // tree is the same as with the whole input in memory.
    QByteArray big = "<R>\r\n";
    // Value and text are both derived from the index, so a piece lost or moved at a buffer border
    // shows up: item 117 must have Value 819 and text t117.
    for (int i = 0; i < 2000; ++i)
        big += "  <Item" + QByteArray::number(i) + " Value=\"" + QByteArray::number(i * 7) + "\">t" +
               QByteArray::number(i) + "</Item" + QByteArray::number(i) + ">\r\n";
    big += "</R>\r\n";
    TXMLParser doc;
    loadBytes(doc, big);
    ASSERT_EQ(doc.GetRoot()->Count(), 2000);
    // The first, one inner and the last item are looked at.
    for (int i : {0, 117, 1999}) {
        TXMLItem *item = doc.GetRoot()->GetItem(i);
        EXPECT_EQ(item->Name(), QStringLiteral("Item%1").arg(i));
        EXPECT_EQ(item->paramValue(QStringLiteral("Value")), QString::number(i * 7));
        EXPECT_EQ(item->Text(), QStringLiteral("t%1").arg(i));
    }
}

TEST(XMLParser, StreamStandsAfterTheLastTokenRead)
{
    QBuffer buffer;
    buffer.setData("<A>x</A>\nrest");
    buffer.open(QIODevice::ReadOnly);
    {
        // The inner block ends the tokenizer's life before the position is read, so any bytes it
        // took ahead must have been given back by then.
        TXMLTokenizer tokenizer(&buffer);
        EXPECT_EQ(tokenizer.Next(), TXMLTokenizer::tkStartTag);
        EXPECT_EQ(tokenizer.Next(), TXMLTokenizer::tkText);
        EXPECT_EQ(tokenizer.token(), QByteArray("x"));
    }
    // "<A>" is three bytes and "x" one, so the stream stands at 4, in front of the end tag.
    EXPECT_EQ(buffer.pos(), 4);
}

TEST(XMLParser, ItemTreeOperations)
{
    TXMLParser doc;
    int notifications = 0;
    // Counts the item changes reported by the document; the counter is reset further down before
    // the steps that must stay silent.
    doc.XMLItemChanged = [&](TXMLParser *, TXMLItem *) { ++notifications; };
    TXMLItem *root = doc.GetRoot();
    TXMLItem *a = root->New();
    a->SetName(QStringLiteral("Alpha"));
    TXMLItem *b = root->New();
    b->SetName(QStringLiteral("beta"));
    TXMLItem *c = root->New();
    c->SetName(QStringLiteral("ALPHA"));
    // Three items, each created with New and then named: two reports apiece.
    EXPECT_EQ(notifications, 6);
    EXPECT_EQ(root->IndexOfName(QStringLiteral("alpha")), 0);
    // The second argument is the place to start from, so the match at 0 is passed over and "ALPHA"
    // at 2 is found.
    EXPECT_EQ(root->IndexOfName(QStringLiteral("alpha"), 1), 2);
    EXPECT_EQ(root->FindItem(QStringLiteral("BETA")), b);
    EXPECT_EQ(root->FindItem(QStringLiteral("gamma")), nullptr);
    EXPECT_THROW(root->GetItem(3), EListError);
    EXPECT_THROW(root->GetItem(-1), EListError);

    // The order was a, b, c and becomes c, a, b.
    root->Move(c, 0);
    EXPECT_EQ(root->IndexOf(c), 0);
    EXPECT_EQ(root->IndexOf(a), 1);
    // An item that is not a child of root cannot be moved within it, and this is an error instead
    // of a silent no-op.
    TXMLItem stranger;
    EXPECT_THROW(root->Move(&stranger, 0), EListError);

    // Moving under another parent hands over the subtree and its document.
    TXMLParser other;
    b->SetParent(other.GetRoot());
    // The item leaves its old parent as part of SetParent; no separate removal is needed, and the
    // pointer b stays usable.
    EXPECT_EQ(root->Count(), 2);
    EXPECT_EQ(other.GetRoot()->GetItem(0), b);
    EXPECT_EQ(b->document(), &other);
    b->SetParent(b); // a cycle is refused
    EXPECT_EQ(b->Parent(), other.GetRoot());

    // After the earlier move the first item is c, so a is the one left.
    root->Delete(0);
    EXPECT_EQ(root->Count(), 1);
    // Reset here because Clear is expected to report nothing, unlike the edits before.
    notifications = 0;
    root->Clear();
    EXPECT_EQ(notifications, 0);
    EXPECT_EQ(root->Count(), 0);

    // Loading fires no item notifications and keeps the handler.
    loadBytes(doc, "<R><A/></R>");
    EXPECT_EQ(notifications, 0);
    doc.GetRoot()->SetText(QStringLiteral("x"));
    EXPECT_EQ(notifications, 1);
}

TEST(XMLParser, EventsCanRefuseLoadSaveAndClear)
{
    TXMLParser doc;
    // Loaded before the handlers are attached, so this call does not appear in the log.
    loadBytes(doc, "<R><A/></R>");
    QStringList calls;
    // Captured by reference in the three Before handlers, so one assignment later switches them
    // from refusing to allowing.
    bool allow = false;
    doc.BeforeLoad = [&](TXMLParser *, bool &a) { calls << "BeforeLoad"; a = allow; };
    doc.BeforeSave = [&](TXMLParser *, bool &a) { calls << "BeforeSave"; a = allow; };
    doc.BeforeClear = [&](TXMLParser *, bool &a) { calls << "BeforeClear"; a = allow; };
    doc.OnLoaded = [&](TXMLParser *) { calls << "OnLoaded"; };
    doc.OnSaved = [&](TXMLParser *) { calls << "OnSaved"; };
    doc.OnCleared = [&](TXMLParser *) { calls << "OnCleared"; };

    // With allow false, load, save and clear must each leave things as they were: the root is
    // still R and nothing is written to the buffer.
    loadBytes(doc, "<Other/>");
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    doc.SaveToStream(out);
    doc.Clear();
    EXPECT_EQ(doc.GetRoot()->Name(), QStringLiteral("R"));
    EXPECT_TRUE(out.data().isEmpty());

    allow = true;
    doc.SaveToStream(out);
    EXPECT_FALSE(out.data().isEmpty());
    doc.Clear();
    EXPECT_EQ(doc.GetRoot()->Count(), 0);
    loadBytes(doc, "<Other/>");
    // The first three entries are the refused calls, with no On event after them. The rest come in
    // pairs, a Before event followed by its On event once the work is done.
    EXPECT_EQ(calls, QStringList({"BeforeLoad", "BeforeSave", "BeforeClear", "BeforeSave", "OnSaved",
                                  "BeforeClear", "OnCleared", "BeforeLoad", "OnLoaded"}));
}

TEST(XMLParser, FilesAreReplacedWholeOrNotAtAll)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.xml"));
    TXMLParser doc;
    doc.GetRoot()->SetName(QStringLiteral("R"));
    AddXMLValueItem(QStringLiteral("K"), QStringLiteral("Value"), QStringLiteral("\u00e9t\u00e9"), doc.GetRoot());
    doc.SaveToFile(path);
    // The accented letters are in ISO-8859-1 and so are stored as single bytes, not as references.
    EXPECT_EQ(readFile(path), kDecl + "<R>\r\n  <K Value=\"\xe9t\xe9\"/>\r\n</R>\r\n");

    TXMLParser back;
    back.LoadFromFile(path);
    EXPECT_EQ(ReadXMLString(back.GetRoot(), QStringLiteral("k"), QStringLiteral("VALUE"), QString()),
              QStringLiteral("\u00e9t\u00e9"));

    // Opening a missing file and saving into a missing folder both give EFileError, distinct from
    // the parse error used for bad content.
    EXPECT_THROW(back.LoadFromFile(dir.filePath(QStringLiteral("missing.xml"))), EFileError);
    EXPECT_THROW(doc.SaveToFile(dir.filePath(QStringLiteral("no/such/folder/doc.xml"))), EFileError);

    // A style sheet is not named in a file that is itself a style sheet.
    doc.SetStyleSheet(QStringLiteral("a.xsl"));
    // The upper-case extension checks that the test for a style sheet ignores case.
    doc.SaveToFile(dir.filePath(QStringLiteral("b.XSL")));
    EXPECT_FALSE(readFile(dir.filePath(QStringLiteral("b.XSL"))).contains("stylesheet"));
}

// A "<br/>" inside an attribute value would end the tag; line breaks in
// values are written as character references instead, and read back.
TEST(XMLParser, AttributeValuesWithLineBreaksRoundTrip)
{
    TXMLParser doc;
    TXMLItem *root = doc.GetRoot();
    root->SetName(QStringLiteral("R"));
    TXMLItem *a = AddXMLValueItem(QStringLiteral("A"), QStringLiteral("Value"), QStringLiteral("l1\r\nl2"), root);
    SetXMLParam(QStringLiteral("B"), QStringLiteral("after"), a);
    // Lone line feeds and carriage returns are kept apart and not turned into CRLF pairs, so each
    // one gets its own reference: "\n" is &#10; and "\r" is &#13;.
    SetXMLParam(QStringLiteral("Lone"), QStringLiteral("a\nb\rc\r\n\r\n"), a);
    AddXMLTextItem(QStringLiteral("T"), QStringLiteral("t1\r\nt2"), root);
    const QByteArray bytes = doc.saveToBytes();
    EXPECT_TRUE(bytes.contains("<A Value=\"l1&#13;&#10;l2\" B=\"after\" Lone=\"a&#10;b&#13;c&#13;&#10;&#13;&#10;\"/>"))
        << bytes.toStdString();
    EXPECT_TRUE(bytes.contains("<T>t1<br/>t2</T>")) << "text content keeps its <br/>";

    TXMLParser back;
    loadBytes(back, bytes);
    TXMLItem *r = back.GetRoot();
    ASSERT_EQ(r->Count(), 2);
    // Params lists the attributes as Name=value in the order they were set.
    EXPECT_EQ(r->GetItem(0)->Params(),
              QStringList({"Value=l1\r\nl2", "B=after", "Lone=a\nb\rc\r\n\r\n"}));
    EXPECT_EQ(r->GetItem(1)->Text(), QStringLiteral("t1\r\nt2"));

    // Files written before never held a character reference (an "&" is
    // always "&amp;"), so their texts read as before; well-formed references
    // read as their character, anything else stays as it is.
    struct Case {
        const char *stored;
        QString value;
    } cases[] = {
        {"&amp;#13;&amp;#10;", QStringLiteral("&#13;&#10;")},
        {"&#x41;&#66;&#x00e9;", QStringLiteral("AB\u00e9")},
        {"&#;&#x;&#0;&#65&#xZZ;&#99999999;&#xD800;", QStringLiteral("&#;&#x;&#0;&#65&#xZZ;&#99999999;&#xD800;")},
    };
    // Each text is tried both as an attribute value and as element text, since both must decode
    // references alike. In the first case "&amp;" turns into "&" and the result is not decoded
    // again. The last holds malformed ones: no digits, zero, no semicolon, a number beyond Unicode
    // and a surrogate half.
    for (const Case &c : cases) {
        TXMLParser in;
        loadBytes(in, QByteArray("<R A=\"") + c.stored + "\">" + c.stored + "</R>");
        EXPECT_EQ(in.GetRoot()->paramValue(QStringLiteral("A")), c.value) << c.stored;
        EXPECT_EQ(in.GetRoot()->Text(), c.value) << c.stored;
    }
}

// A tag with many attributes is read whole, a repeated name keeping its first
// place (names are looked up in a table, not in the list read so far; the
// time it takes beside QDomDocument is bench_xml's wide case).
TEST(XMLParser, ManyAttributesAreReadWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wide.xml"));
    QByteArray bytes = "<R";
    for (int i = 0; i < 100000; ++i)
        bytes += " a" + QByteArray::number(i) + "=\"" + QByteArray::number(i) + "\"";
    // Both names repeat earlier ones in their own way: A5 differs in case and takes a new spelling
    // and value, a7 gets an empty pair of quotes. Neither may add an entry or change the order.
    bytes += " A5=\"again\" a7=\"\"/>\r\n";
    writeFile(path, bytes);
    TXMLParser doc;
    doc.LoadFromFile(path);
    // The tag closes itself, so the attributes belong to the root's single child and not to the
    // root.
    ASSERT_EQ(doc.GetRoot()->Count(), 1);
    const QStringList &params = doc.GetRoot()->GetItem(0)->Params();
    ASSERT_EQ(params.size(), 100000); // a7="" is two quote characters, a value
    EXPECT_EQ(params.at(5), QStringLiteral("A5=again")) << "a repeated name keeps its place";
    EXPECT_EQ(params.at(7), QStringLiteral("a7=\"\""));
}
