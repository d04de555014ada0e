/*
 * Tests the reader for component text and the binders that move its values into ordinary fields.
 * The parser turns text into a tree of objects, properties and values, each property knowing its
 * line. Binding then matches names in that text to variables, lists and handlers registered
 * beforehand. Both stages report failures through the same error type with a line and a reason,
 * which the table tests compare word for word. A small Library model shows how a class registers
 * itself, and the last test reads its text from a compressed file.
 */
#include "core/data/ComponentText.h"
#include "core/data/TovalekUtils.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmora::core;
using Kind = TComponentValue::Kind;

namespace {

// Throws for a missing property, so the test fails with the name instead of following a null
// pointer. The reference points into the object, which must stay alive while it is used.
const TComponentValue &valueOf(const TComponentObject &o, const char *name)
{
    const TComponentProperty *p = o.property(QLatin1String(name));
    if (!p)
        throw std::runtime_error(std::string("no property ") + name);
    return p->value;
}

} // namespace

TEST(ComponentText, ParsesEveryKindOfValue)
{
    // The text mixes CR LF, LF and a lone CR on purpose, for the line checks at the end. It also
    // goes on after the closing end, where the parser stops reading.
    const QString text = QStringLiteral(
        "object Def: TDeviceDefinition\r\n"
        "  Quoted = 'it''s'#13#10'done'\n"
        "  Joined = 'first ' +\n"
        "    'second'#$41 + #66\r"
        "  Empty = ''\n"
        "  Negative = -12\n"
        "  Hex = $1F\n"
        "  Real = 1.5e2\n"
        "  Flag = True\n"
        "  Kind = etObjProp\n"
        "  Ref = Form1.Button1\n"
        "  Style = [fsBold, fsItalic]\n"
        "  NoStyle = []\n"
        "  Lines.Strings = (\n"
        "    'a'\n"
        "    'b c')\n"
        "  Data = {0A1b\n"
        "          FF}\n"
        "  Items = <\n"
        "    item\n"
        "      Name = 'x'\n"
        "      Sub = <>\n"
        "    end\n"
        "    item [1]\n"
        "    end>\n"
        "  Latin = 'caf\u00e9'\n"
        "  object Child: TLabel\n"
        "    Caption = 'c'\n"
        "  end\n"
        "  inherited TUnnamed [2]\n"
        "  end\n"
        "end\n"
        "trailing text is not read");
    const TComponentObject root = TComponentTextReader::parse(text);
    EXPECT_EQ(root.keyword, QStringLiteral("object"));
    EXPECT_EQ(root.name, QStringLiteral("Def"));
    EXPECT_EQ(root.className, QStringLiteral("TDeviceDefinition"));

    // A doubled quote inside a string stands for one quote, and #13#10 adds the characters CR and
    // LF.
    EXPECT_EQ(valueOf(root, "Quoted").toString(), QStringLiteral("it's\r\ndone"));
    // Property names are found without regard to case. The plus sign carries the string over a
    // line break, and #$41 is hexadecimal 65, an A, while #66 is a B.
    EXPECT_EQ(valueOf(root, "joined").toString(), QStringLiteral("first secondAB"));
    EXPECT_EQ(valueOf(root, "Empty").toString(), QString());
    EXPECT_EQ(valueOf(root, "Negative").toInt32(), -12);
    // The dollar sign marks hexadecimal: 1F is 16 + 15.
    EXPECT_EQ(valueOf(root, "Hex").toInt32(), 31);
    EXPECT_DOUBLE_EQ(valueOf(root, "Real").toDouble(), 150.0);
    EXPECT_TRUE(valueOf(root, "Flag").toBool());
    EXPECT_EQ(valueOf(root, "Kind").toIdentifier(), QStringLiteral("etObjProp"));
    EXPECT_EQ(valueOf(root, "Ref").toIdentifier(), QStringLiteral("Form1.Button1"));
    EXPECT_EQ(valueOf(root, "Style").toSet(), (QStringList{QStringLiteral("fsBold"), QStringLiteral("fsItalic")}));
    EXPECT_TRUE(valueOf(root, "NoStyle").toSet().isEmpty());
    // At this stage a dotted name is simply the property's name; the binder gives it a meaning
    // later.
    EXPECT_EQ(valueOf(root, "Lines.Strings").toStringList(), (QStringList{QStringLiteral("a"), QStringLiteral("b c")}));
    // Digits may be in either case, and white space between bytes is skipped.
    EXPECT_EQ(valueOf(root, "Data").toBinary(), QByteArray("\x0a\x1b\xff"));
    const TComponentValue &items = valueOf(root, "Items");
    ASSERT_EQ(items.kind, Kind::Collection);
    // The number in item [1] is accepted, but it does not become a property, as the empty second
    // item shows.
    ASSERT_EQ(items.items.size(), 2u);
    EXPECT_EQ(items.items[0].properties[0].value.toString(), QStringLiteral("x"));
    EXPECT_EQ(items.items[0].properties[1].value.kind, Kind::Collection);
    EXPECT_TRUE(items.items[1].properties.empty());
    EXPECT_EQ(valueOf(root, "Latin").toString(), QStringLiteral("caf\u00e9"));

    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(root.children[0].name, QStringLiteral("Child"));
    EXPECT_EQ(root.children[0].className, QStringLiteral("TLabel"));
    EXPECT_EQ(root.children[0].line, 27);
    EXPECT_EQ(root.children[1].keyword, QStringLiteral("inherited"));
    // Without a colon the single word is the class, and the name stays empty.
    EXPECT_EQ(root.children[1].name, QString());
    EXPECT_EQ(root.children[1].className, QStringLiteral("TUnnamed"));

    // Lines count CR LF, CR and LF each once.
    EXPECT_EQ(root.property(QStringLiteral("Empty"))->line, 5);
    // A property's line is the one its name stands on, even where the value runs on to the next.
    EXPECT_EQ(root.property(QStringLiteral("Data"))->line, 17);
    EXPECT_EQ(root.property(QStringLiteral("Items"))->line, 19);
}

TEST(ComponentText, SyntaxErrorsNameTheLine)
{
    struct Case {
        const char *text;
        int line;
        const char *reason;
    };
    const Case cases[] = {
        {"", 1, "\"object\" expected but the end of the text found"},
        {"thing X: T\nend", 1, "\"object\" expected but \"thing\" found"},
        {"object X: T\n  A = 'open\nend", 2, "unterminated string"},
        {"object X: T\n  A = 1\n", 3, "\"end\" expected but the end of the text found"},
        {"object X: T\n  A 1\nend", 2, "\"=\" expected but a number found"},
        {"object X: T\n  A =\nend", 3, "value expected but \"end\" found"},
        {"object X: T\n\n  A = 'a' +\n  5\nend", 4, "string expected but a number found"},
        {"object X: T\n  A = {0A1}\nend", 2, "invalid binary data"},
        {"object X: T\n  A = {0AZZ}\nend", 2, "invalid binary data"},
        {"object X: T\n  A = {0A", 2, "unterminated binary data"},
        {"object X: T\n  A = [a b]\nend", 2, "\",\" or \"]\" expected but \"b\" found"},
        {"object X: T\n  A = <\n  thing\n  end>\nend", 3, "\"item\" expected but \"thing\" found"},
        {"object X: T\n  A = <\n  item\n  B = 1\n  5\n  end>\nend", 5, "\"end\" expected but a number found"},
        {"object X: T\n  A = (1 2\nend", 3, "value expected but \"end\" found"},
        {"object X: T\n  A = #\nend", 2, "character code expected after \"#\""},
        {"object X: T\n  A = #70000\nend", 2, "character code out of range"},
        {"object X: T\n  A = 99999999999999999999\nend", 2, "number out of range"},
        {"object X: T\n  A = ?\nend", 2, "invalid character \"?\""},
        {"object X: T\n  object Y: T\n    A = 1\nend", 4, "\"end\" expected but the end of the text found"},
    };
    for (const Case &c : cases) {
        // Names the failing text in the test output, as all rows share the same checks.
        SCOPED_TRACE(c.text);
        try {
            TComponentTextReader::parse(QString::fromLatin1(c.text));
            ADD_FAILURE() << "no error";
        } catch (const EComponentTextError &e) {
            EXPECT_EQ(e.line(), c.line);
            EXPECT_EQ(e.reason(), QString::fromLatin1(c.reason));
            // The message wraps the reason and adds the final full stop, so the reasons in the
            // table have none.
            EXPECT_EQ(e.message(),
                      QStringLiteral("Error in component text at line %1: %2.").arg(c.line).arg(QLatin1String(c.reason)));
        }
    }
}

TEST(ComponentText, DeepNestingIsRefusedNotOverflowed)
{
    // One opening each for lists, collections and child objects, since every way of nesting needs
    // its own guard.
    for (const char *open : {"(", "<item A = ", "object Y: T "}) {
        SCOPED_TRACE(open);
        QString text = QStringLiteral("object X: T A = ");
        // A child object stands directly in its parent, whereas the other two openings are values
        // and need a property in front.
        if (QLatin1String(open) == QLatin1String("object Y: T "))
            text = QStringLiteral("object X: T ");
        for (int i = 0; i < 100000; ++i)
            text += QLatin1String(open);
        // The text is never closed either, so an error is due in any case. The point is that the
        // parser gets as far as raising it and does not run out of stack after 100000 openings.
        EXPECT_THROW(TComponentTextReader::parse(text), EComponentTextError);
    }
}

namespace {

// A small object model bound the way the program's classes bind themselves.
struct Element {
    // The position of the name in the list given to bindEnum; an item without the property keeps
    // 0.
    int type = 0;
    QString name;
    bool visible = false;
};
struct Target {
    QString name;
    std::vector<Element> elements;
};
struct Label {
    QString name;
    QString caption;
};
// The defaults show through wherever the text says nothing, and libraryType starts at -1 so that a
// loaded value can be told from none.
struct Library {
    QString objectName;
    QString id;
    qint32 libraryType = -1;
    bool isPublished = false;
    QStringList interfaceSection;
    QString romStart;
    double ratio = 0;
    std::vector<Target> targets;
    std::vector<Label> labels;

    // Registers the fields first and reads the text last. The binders hold references to the
    // members and to locals, so they all have to live until the final call returns.
    void load(const QString &text)
    {
        // A sub-object has a binder of its own, which handles the part of a dotted name after
        // MemoryMap. The main binder refers to it, so it is declared first.
        TPropertyBinder memoryMap;
        memoryMap.bind(QStringLiteral("ROMStart"), romStart);
        // Owns the binders made for child objects. Each is allocated separately, so its address
        // stays valid when the vector grows, and the pointer handed out below remains good.
        std::vector<std::unique_ptr<TPropertyBinder>> childBinders;
        TPropertyBinder b;
        b.bindName(objectName)
            .bind(QStringLiteral("ID"), id)
            .bind(QStringLiteral("LibraryType"), libraryType)
            .bind(QStringLiteral("IsPublished"), isPublished)
            .bind(QStringLiteral("InterfaceSection"), interfaceSection)
            .bind(QStringLiteral("Ratio"), ratio)
            .ignore(QStringLiteral("Author"))
            .bindObject(QStringLiteral("MemoryMap"), memoryMap)
            .bindCollection(QStringLiteral("Targets"), [this](TPropertyBinder &item) {
                // Called once for each item. The reference t holds only until the next item is
                // appended and may move the vector, so an item has to be filled before the
                // following one starts.
                Target &t = targets.emplace_back();
                item.bind(QStringLiteral("Name"), t.name)
                    .bindCollection(QStringLiteral("Elements"), [&t](TPropertyBinder &e) {
                        // The same limit applies one level down: el is good until the target's
                        // next element is added.
                        Element &el = t.elements.emplace_back();
                        e.bindEnum(QStringLiteral("ElementType"), el.type,
                                   {QStringLiteral("etStdFunc"), QStringLiteral("etIntFunc"), QStringLiteral("etObjProp")})
                            .bind(QStringLiteral("Name"), el.name)
                            .bind(QStringLiteral("Visible"), el.visible);
                    });
            })
            .onChild([&](const QString &className, const QString &name) -> IComponentBinder * {
                // Null says that the class is unknown, which the loader turns into a class not
                // found error with the line.
                if (className != QLatin1String("TLabel"))
                    return nullptr;
                Label &l = labels.emplace_back();
                // The child's name arrives as an argument, not as a property, so it is copied here
                // instead of being bound.
                l.name = name;
                childBinders.push_back(std::make_unique<TPropertyBinder>());
                childBinders.back()->bind(QStringLiteral("Caption"), l.caption);
                // The loader gets a plain pointer and the vector keeps the ownership.
                return childBinders.back().get();
            });
        LoadComponentFromText(text, b);
    }
};

} // namespace

TEST(ComponentText, BindsPropertiesCollectionsSubObjectsAndChildren)
{
    Library lib;
    lib.load(QStringLiteral(
        "object EmbeddedLibrary1: TEmbeddedLibrary\n"
        "  LibraryType = 2\n"
        "  ID = 'GPIO'\n"
        "  author = 'someone'\n"
        "  IsPublished = true\n"
        "  Ratio = 3\n"
        "  InterfaceSection.Strings = (\n"
        "    'procedure A;'\n"
        "    'procedure B;')\n"
        "  MemoryMap.ROMStart = '0'\n"
        "  Targets = <\n"
        "    item\n"
        "      Name = 'LPC1768'\n"
        "      Elements = <\n"
        "        item\n"
        "          ElementType = etObjProp\n"
        "          Name = 'Pin'\n"
        "          Visible = True\n"
        "        end\n"
        "        item\n"
        "          Name = 'Port'\n"
        "        end>\n"
        "    end\n"
        "    item\n"
        "      Name = 'LPC1343'\n"
        "    end>\n"
        "  object Label1: TLabel\n"
        "    Caption = 'Pin'\n"
        "  end\n"
        "end\n"));
    EXPECT_EQ(lib.objectName, QStringLiteral("EmbeddedLibrary1"));
    // The properties come in another order than they were bound, which must not matter.
    EXPECT_EQ(lib.libraryType, 2);
    EXPECT_EQ(lib.id, QStringLiteral("GPIO"));
    EXPECT_TRUE(lib.isPublished);
    // An integer in the text is accepted for a floating-point field.
    EXPECT_DOUBLE_EQ(lib.ratio, 3.0);
    // The .Strings ending is taken as part of the list form, so the field is bound under
    // InterfaceSection alone.
    EXPECT_EQ(lib.interfaceSection, (QStringList{QStringLiteral("procedure A;"), QStringLiteral("procedure B;")}));
    EXPECT_EQ(lib.romStart, QStringLiteral("0"));
    ASSERT_EQ(lib.targets.size(), 2u);
    EXPECT_EQ(lib.targets[0].name, QStringLiteral("LPC1768"));
    ASSERT_EQ(lib.targets[0].elements.size(), 2u);
    // etObjProp is the third name in the list, hence 2.
    EXPECT_EQ(lib.targets[0].elements[0].type, 2);
    EXPECT_TRUE(lib.targets[0].elements[0].visible);
    // The second element gives only a name, so its visibility keeps the default.
    EXPECT_EQ(lib.targets[0].elements[1].name, QStringLiteral("Port"));
    EXPECT_FALSE(lib.targets[0].elements[1].visible);
    EXPECT_EQ(lib.targets[1].name, QStringLiteral("LPC1343"));
    ASSERT_EQ(lib.labels.size(), 1u);
    EXPECT_EQ(lib.labels[0].name, QStringLiteral("Label1"));
    EXPECT_EQ(lib.labels[0].caption, QStringLiteral("Pin"));

    // A plain list works as well as the .Strings form.
    Library plain;
    plain.load(QStringLiteral("object L: TEmbeddedLibrary\n  InterfaceSection = ('x')\nend"));
    EXPECT_EQ(plain.interfaceSection, QStringList{QStringLiteral("x")});
}

TEST(ComponentText, BindingErrorsNameThePropertyAndLine)
{
    struct Case {
        const char *text;
        int line;
        const char *reason;
    };
    // These texts are well formed, so each error comes from matching them to the fields. A wrong
    // dotted name is reported whole, and an unknown property inside a collection with the line of
    // the property, 6 for Size. The value 4294967296 is 2 to the power 32: it can be read, but
    // does not fit the 32-bit field.
    const Case cases[] = {
        {"object L: T\n  Unknown = 1\nend", 2, "property \"Unknown\" does not exist"},
        {"object L: T\n  MemoryMap.Nope = '1'\nend", 2, "property \"MemoryMap.Nope\" does not exist"},
        {"object L: T\n  ID.Sub = '1'\nend", 2, "property \"ID.Sub\" does not exist"},
        {"object L: T\n  ID = 5\nend", 2, "invalid value for property \"ID\" (a string expected but an integer found)"},
        {"object L: T\n  ID = GPIO\nend", 2,
         "invalid value for property \"ID\" (a string expected but an identifier found)"},
        {"object L: T\n  LibraryType = 4294967296\nend", 2,
         "invalid value for property \"LibraryType\" (integer out of range)"},
        {"object L: T\n  IsPublished = 1\nend", 2, "invalid value for property \"IsPublished\" (True or False expected)"},
        {"object L: T\n  InterfaceSection = ('a' 1)\nend", 2,
         "invalid value for property \"InterfaceSection\" (a string expected but an integer found)"},
        {"object L: T\n  Targets = 'x'\nend", 2,
         "invalid value for property \"Targets\" (a collection expected but a string found)"},
        {"object L: T\n  Targets = <\n    item\n      Elements = <\n        item\n          Size = 1\n        end>\n    end>\nend",
         6, "property \"Size\" does not exist"},
        {"object L: T\n  Targets = <item Elements = <item ElementType = etWrong end> end>\nend", 2,
         "invalid value for property \"ElementType\" (\"etWrong\" is not one of etStdFunc, etIntFunc, etObjProp)"},
        {"object L: T\n  object B: TButton\n  end\nend", 2, "class \"TButton\" not found"},
        {"object L: T\n  object B: TLabel\n    Color = 1\n  end\nend", 3, "property \"Color\" does not exist"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // A new object for each row, as a load that fails halfway leaves behind the items it has
        // already appended.
        Library lib;
        try {
            lib.load(QString::fromLatin1(c.text));
            ADD_FAILURE() << "no error";
        } catch (const EComponentTextError &e) {
            EXPECT_EQ(e.line(), c.line);
            EXPECT_EQ(e.reason(), QString::fromLatin1(c.reason));
        }
    }
}

TEST(ComponentText, ReadsACompressedDescriptionFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("GPIO.lib"));
    // The character code follows the closing quote directly and still belongs to the same string;
    // 233 is the letter é.
    const QByteArray text = "object L: TEmbeddedLibrary\n  ID = 'GPIO'#233\nend\n";
    // qCompress puts a four-byte length before the zlib data. Cutting it off leaves the plain zlib
    // stream that the description file is made of.
    velmora::test::writeFile(file, qCompress(text).mid(4));
    Library lib;
    lib.load(DecompressFileToText(file));
    // The last letter proves that text outside ASCII survives unpacking, parsing and binding.
    EXPECT_EQ(lib.id, QStringLiteral("GPIO\u00e9"));
}
