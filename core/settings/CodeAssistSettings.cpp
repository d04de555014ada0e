/*
 * Reads and writes the auto-correct and auto-complete lists as one XML document in which each
 * group carries an Options element with an active flag and an item count, followed by items
 * numbered from 0. Loading fills a new settings value through a settings reader, so absent or
 * malformed attributes become defaults. Saving rebuilds the whole document from the value passed
 * in. The text lines of an auto-complete entry travel as one comma-text attribute, so the two
 * comma-text functions must stay inverses of each other.
 */
#include "core/settings/CodeAssistSettings.h"

#include "platform/InstallPaths.h"

namespace velmora::core {

namespace {

// Loading and saving both resolve their name here, so an empty name leads both to the same file
// beside the program.
QString pathOrDefault(const QString &fileName)
{
    return fileName.isEmpty() ? platform::programPath(QLatin1String(kCodeAssistFile)) : fileName;
}

// NUL is left out, so the blank-skipping loops stop at it and the parser has to step over it
// separately.
bool isBlank(QChar c)
{
    return c.unicode() >= 1 && c.unicode() <= 32;
}

// The Item elements of a group that its Options count covers, in index order.
QList<TXMLItem *> groupItems(const TSettingsReader &r, TXMLItem *group, bool &active)
{
    TXMLItem *options = FindXMLItem(group, QStringLiteral("Options"));
    active = r.boolean(options, QStringLiteral("Activate"), false);
    // A missing or unreadable count becomes 0, and the group then loads as empty even if it holds
    // Item elements.
    const int number = r.integer(options, QStringLiteral("Number"), 0);
    return NumberedChildren(group, QStringLiteral("Item"), 0, number).values();
}

// The number must equal the count of items the caller appends afterwards, because loading looks no
// further than this count.
TXMLItem *addGroup(TXMLItem *root, const QString &name, bool active, int number)
{
    TXMLItem *group = AddXMLItem(name, root);
    TXMLItem *options = AddXMLItem(QStringLiteral("Options"), group);
    SetXMLParam(QStringLiteral("Activate"), BoolToStr(active), options);
    SetXMLParam(QStringLiteral("Number"), QString::number(number), options);
    return group;
}

} // namespace

QString ListToCommaText(const QStringList &items)
{
    // Joining one empty item would give empty text, which reads back as an empty list; the pair of
    // quotes keeps the two apart.
    if (items.size() == 1 && items.first().isEmpty())
        return QStringLiteral("\"\"");
    QStringList parts;
    parts.reserve(items.size());
    for (const QString &item : items) {
        bool quote = false;
        // These are the characters that would end or split an unquoted item on reading. For
        // example, the items a, b c and d"e become a,"b c","d""e".
        for (QChar c : item)
            if (c.unicode() <= 32 || c == QLatin1Char(',') || c == QLatin1Char('"')) {
                quote = true;
                break;
            }
        if (quote) {
            QString quoted = item;
            quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            parts.append(QLatin1Char('"') + quoted + QLatin1Char('"'));
        } else {
            parts.append(item);
        }
    }
    return parts.join(QLatin1Char(','));
}

// Each pass of the main loop reads one item and then the separator after it. With the default
// delimiter, the text a b,"c,d", gives four items: a, b, then c,d and a final empty one.
QStringList CommaTextToList(const QString &text, QChar delimiter)
{
    QStringList items;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && isBlank(text[i]))
        ++i;
    while (i < n) {
        QString item;
        if (text[i] == QLatin1Char('"')) {
            ++i;
            // A doubled quote adds one quote and reading goes on; a single one closes the item.
            // Without a closing quote the item runs to the end of the text.
            while (i < n) {
                if (text[i] == QLatin1Char('"')) {
                    if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            // The item may be empty when a delimiter stands here at once, which is how a,,b keeps
            // its empty middle item.
            const qsizetype start = i;
            while (i < n && text[i].unicode() > 32 && text[i] != delimiter)
                ++i;
            item = text.mid(start, i - start);
        }
        items.append(item);
        while (i < n && isBlank(text[i]))
            ++i;
        if (i < n && text[i] == delimiter) {
            // The main loop ends with the text, so the empty item after a final delimiter must be
            // added here. A blank after that delimiter prevents this: "a, " gives just a.
            if (i + 1 == n)
                items.append(QString());
            ++i;
            while (i < n && isBlank(text[i]))
                ++i;
        } else if (i < n && text[i] != QLatin1Char('"') && text[i].unicode() <= 32) {
            ++i; // a NUL or other character the loops above do not consume
        }
    }
    return items;
}

TCodeAssistSettings LoadCodeAssist(const QString &fileName)
{
    const TSettingsReader r{QLatin1String(kCodeAssistFile)};
    TXMLParser doc;
    r.load(doc, pathOrDefault(fileName));
    TXMLItem *root = doc.root();
    TCodeAssistSettings s;

    // The group's active flag is set by the call that produces the range, before the first item is
    // read.
    for (TXMLItem *item : groupItems(r, FindXMLItem(root, QStringLiteral("AUTO_CORRECT")), s.AutoCorrectActive))
        s.AutoCorrect.append({r.text(item, QStringLiteral("OriginalValue"), QString()),
                              r.text(item, QStringLiteral("ReplacementValue"), QString())});

    for (TXMLItem *item : groupItems(r, FindXMLItem(root, QStringLiteral("AUTO_COMPLETE")), s.AutoCompleteActive))
        s.AutoComplete.append({r.text(item, QStringLiteral("Trigger"), QString()),
                               r.text(item, QStringLiteral("Comment"), QString()),
                               CommaTextToList(r.text(item, QStringLiteral("Value"), QString()))});
    return s;
}

void SaveCodeAssist(const TCodeAssistSettings &s, const QString &fileName)
{
    TXMLParser doc;
    TXMLItem *root = StartSettingsDocument(doc, QStringLiteral("CODE_ASSIST"));

    TXMLItem *correct = addGroup(root, QStringLiteral("AUTO_CORRECT"), s.AutoCorrectActive,
                                 int(s.AutoCorrect.size()));
    for (int k = 0; k < s.AutoCorrect.size(); ++k) {
        TXMLItem *item = AddXMLItem(QStringLiteral("Item%1").arg(k), correct);
        SetXMLParam(QStringLiteral("OriginalValue"), s.AutoCorrect.at(k).OriginalValue, item);
        SetXMLParam(QStringLiteral("ReplacementValue"), s.AutoCorrect.at(k).ReplacementValue, item);
    }

    TXMLItem *complete = addGroup(root, QStringLiteral("AUTO_COMPLETE"), s.AutoCompleteActive,
                                  int(s.AutoComplete.size()));
    for (int k = 0; k < s.AutoComplete.size(); ++k) {
        const TAutoCompleteItem &entry = s.AutoComplete.at(k);
        TXMLItem *item = AddXMLItem(QStringLiteral("Item%1").arg(k), complete);
        SetXMLParam(QStringLiteral("Trigger"), entry.Trigger, item);
        SetXMLParam(QStringLiteral("Comment"), entry.Comment, item);
        // Stored as comma text so that an entry's lines, including empty ones and those with
        // commas or quotes, come back as the same list.
        SetXMLParam(QStringLiteral("Value"), ListToCommaText(entry.Value), item);
    }

    doc.SaveToFile(pathOrDefault(fileName));
}

} // namespace velmora::core
