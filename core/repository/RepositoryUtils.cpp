/*
 * Keeps the catalogue of things a user can create and stores units as reusable templates. The list
 * starts with fixed pages and built-in items, then adds the templates named in an XML index, whose
 * groups hold numbered entries with a Name and a File. Saving a template touches three places in a
 * set order: the data file in the template folder, the index, and the list in memory. A failure at
 * either disk step removes the new data file, so the index is not left naming a template that was
 * not saved.
 */
#include "core/repository/RepositoryUtils.h"

#include "core/data/DataFile.h"
#include "core/base/Prompter.h"
#include "core/xml/XMLParser.h"
#include "core/xml/XMLUtils.h"
#include "platform/AtomicFile.h"
#include "platform/InstallPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <limits>

namespace velmora::core {

namespace {

// These strings link items to pages: AddTemplate writes them into an item's Page and Category, and
// FindPage compares page names exactly.
const QString kStandard = QStringLiteral("Standard Elements");
const QString kTemplates = QStringLiteral("Templates");
const QString kProjectTemplates = QStringLiteral("Project Templates");
const QString kUnitTemplates = QStringLiteral("Unit Templates");
const QString kCaption = QStringLiteral("Template");
const QString kCreationError = QStringLiteral("Error during template creation.");

// Not owned: nothing here deletes the list, and the pointer is null until setRepositoryItemList is
// called.
TRepositoryItemList *g_list = nullptr;

const QString kEntryPrefix = QStringLiteral("ENTRY_");

// Every entry of the group by its number (entries of one number in file
// order): a gap in the numbers hides none and adds none.
void readEntries(TRepositoryItemList &list, TXMLItem *group, quint8 kind)
{
    // An index without this group just adds no templates.
    if (!group)
        return;
    QList<std::pair<qint64, TXMLItem *>> entries;
    for (int i = 0; i < group->Count(); ++i) {
        TXMLItem *child = group->GetItem(i);
        if (const qint64 n = NumberInName(child, kEntryPrefix); n >= 0)
            entries.append({n, child});
    }
    // Sorts by number rather than by text, so ENTRY_2 comes before ENTRY_10.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    // Only the bare file name is kept, because LoadUnitTemplate looks for it in the template
    // folder: "sub/a.tpl" becomes "a.tpl".
    for (const auto &e : entries)
        list.AddTemplate(e.second->paramValue(QStringLiteral("Name")),
                         QFileInfo(e.second->paramValue(QStringLiteral("File"))).fileName(), kind);
}

// A name no entry of the group has: after the highest number in use, or the
// lowest free one when that is the highest number an entry can have.
QString freeEntryName(const TXMLItem *group)
{
    QSet<qint64> used;
    qint64 next = 0;
    for (int i = 0; i < group->Count(); ++i) {
        const qint64 n = NumberInName(group->GetItem(i), kEntryPrefix);
        // A child that is no entry yields a negative number, which affects neither the maximum nor
        // the search from 0 upwards.
        used.insert(n);
        next = std::max(next, n + 1);
    }
    // Entries 0, 1 and 5 give ENTRY_6. If 0 and 2147483647 are in use, next is past the int limit
    // and the search from 0 finds ENTRY_1. next is 64 bits wide so that adding one to the largest
    // int does not overflow.
    if (next > std::numeric_limits<int>::max())
        for (next = 0; used.contains(next); ++next) {
        }
    return kEntryPrefix + QString::number(next);
}

} // namespace

QString TemplateIndexFile()
{
    return platform::programPath(QStringLiteral("User/Templates.xml"));
}

QString TemplateFolder()
{
    QString dir = platform::programPath(QStringLiteral("User/Templates"));
    // Callers append a file name directly, so the result must end in a slash.
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

TRepositoryItemList::TRepositoryItemList(const QString &indexFile)
{
    auto standard = std::make_unique<TRepositoryPage>();
    standard->Name = kStandard;
    standard->Categories << kStandard;
    Pages.push_back(std::move(standard));
    auto templates = std::make_unique<TRepositoryPage>();
    templates->Name = kTemplates;
    templates->Categories << kProjectTemplates << kUnitTemplates;
    Pages.push_back(std::move(templates));
    const struct {
        quint8 kind;
        const char *name;
    } builtIn[] = {{TRepositoryItem::kNewProject, "C-M3 Project"},
                   {TRepositoryItem::kNewUnit, "Pascal Unit"},
                   {TRepositoryItem::kNewInclude, "Include file"}};
    for (const auto &b : builtIn) {
        auto item = std::make_unique<TRepositoryItem>();
        item->Kind = b.kind;
        item->Name = QString::fromLatin1(b.name);
        // The kind also serves as the picture index, so changing the kind values changes the
        // pictures of the built-in items.
        item->PictureIndex = b.kind;
        Items.push_back(std::move(item));
    }
    const QString index = indexFile.isEmpty() ? TemplateIndexFile() : indexFile;
    // A missing index is not an error: the list has its pages and built-in items, and LoadError is
    // not set.
    if (!QFileInfo::exists(index))
        return;
    TXMLParser xml;
    try {
        xml.LoadFromFile(index, platform::SettingsFileRead);
    } catch (const EVelmoraException &e) {
        // The failure is recorded rather than shown, leaving it to the owner of the list to report
        // it. The pages and built-in items are already in place by now.
        LoadError = index + QStringLiteral(": ") + e.message();
    }
    readEntries(*this, xml.root()->FindItem(QStringLiteral("TEMPLATE_PROJECT")), TRepositoryItem::kProjectTemplate);
    readEntries(*this, xml.root()->FindItem(QStringLiteral("TEMPLATE_UNIT")), TRepositoryItem::kUnitTemplate);
}

// The list owns the item and the returned pointer is only borrowed. It stays valid as more items
// are added, since each item is a separate heap object. A kind other than kProjectTemplate is
// filed under the unit templates.
TRepositoryItem *TRepositoryItemList::AddTemplate(const QString &name, const QString &templateFile, quint8 kind)
{
    auto item = std::make_unique<TRepositoryItem>();
    item->Kind = kind;
    item->Name = name;
    item->Page = kTemplates;
    item->Category = kind == TRepositoryItem::kProjectTemplate ? kProjectTemplates : kUnitTemplates;
    item->PictureIndex = 2;
    item->TemplateFile = templateFile;
    Items.push_back(std::move(item));
    return Items.back().get();
}

TRepositoryPage *TRepositoryItemList::FindPage(const QString &name) const
{
    for (const auto &p : Pages)
        if (p->Name == name)
            return p.get();
    return nullptr;
}

TRepositoryItemList *RepositoryItemList()
{
    return g_list;
}

// The caller keeps ownership and must replace or clear the pointer before destroying the list.
void setRepositoryItemList(TRepositoryItemList *list)
{
    g_list = list;
}

QString TTemplate::TemplateFileName(const QString &entered)
{
    // Backslashes are converted first because QFileInfo treats them as separators only on Windows.
    // "C:\x\Blink.TPL" gives "Blink.tpl", and "notes.txt" gives "notes.txt.tpl".
    QString name = QFileInfo(QString(entered).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    if (name.endsWith(QLatin1String(".tpl"), Qt::CaseInsensitive))
        name.chop(4);
    // Tested after the extension is cut, since ".tpl" leaves nothing and "...tpl" leaves "..". The
    // empty result tells SaveUnitTemplate that the name is unusable.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    return name + QStringLiteral(".tpl");
}

// Makes all its checks before writing anything, and each failure shows a message and returns
// false. The index must already exist in readable form with a TEMPLATE_UNIT group, because neither
// is created here.
bool TTemplate::SaveUnitTemplate(const QString &templateName, const QString &templateFile,
                                 const QString &documentFileName, const QString &text,
                                 TRepositoryItemList *catalogue)
{
    const QString indexFile = TemplateIndexFile();
    TXMLParser xml;
    try {
        xml.LoadFromFile(indexFile, platform::SettingsFileRead);
    } catch (const EVelmoraException &e) {
        showError(kCaption, e.message());
        return false;
    }
    TXMLItem *group = xml.root()->FindItem(QStringLiteral("TEMPLATE_UNIT"));
    const QString fileName = TemplateFileName(templateFile);
    if (!group || fileName.isEmpty()) {
        showError(kCaption, kCreationError);
        return false;
    }
    // Name and file must both be unused within the group; the comparison is case-sensitive.
    for (int i = 0; i < group->Count(); ++i) {
        TXMLItem *entry = group->GetItem(i);
        if (entry->paramValue(QStringLiteral("Name")) == templateName) {
            showError(kCaption, QStringLiteral("Template name entry already exists."));
            return false;
        }
        if (entry->paramValue(QStringLiteral("File")) == fileName) {
            showError(kCaption, QStringLiteral("Template file already exists."));
            return false;
        }
    }
    const QString path = TemplateFolder() + fileName;
    // Catches a file that lies in the folder without an index entry, which would otherwise be
    // written over.
    if (QFileInfo::exists(path)) {
        showError(kCaption, QStringLiteral("Template file already exists."));
        return false;
    }
    try {
        QDir().mkpath(TemplateFolder());
        TDataFile data(path);
        data.WriteInteger(QStringLiteral("HEADER"), QStringLiteral("FileVersion"), 0);
        data.WriteString(QStringLiteral("HEADER"), QStringLiteral("Type"), QStringLiteral("UNIT"));
        // Stored so that RenameUnitText can later find the old unit name in the text: "Main.pas"
        // is kept as "Main".
        data.WriteString(QStringLiteral("CONTENT"), QStringLiteral("OldFileName"),
                         QFileInfo(documentFileName).completeBaseName());
        QString crlf = text;
        // Existing CRLF pairs are reduced to LF first, or the second step would turn them into CR
        // CR LF. "a\r\nb\n" becomes "a\nb\n" and then "a\r\nb\r\n".
        crlf.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        data.WriteStream(QStringLiteral("CONTENT"), QStringLiteral("UnitFile"), crlf.toUtf8());
    } catch (const EVelmoraException &) {
        // The TDataFile has been destroyed by the time the handler runs. Removing a half-written
        // file lets a retry under the same name pass the existence check.
        QFile::remove(path);
        showError(kCaption, kCreationError);
        return false;
    }
    // The name is worked out before the new entry is created, so the entry does not take part in
    // its own numbering.
    const QString entryName = freeEntryName(group);
    TXMLItem *entry = group->New();
    entry->SetName(entryName);
    entry->setParamValue(QStringLiteral("Name"), templateName);
    entry->setParamValue(QStringLiteral("File"), fileName);
    const QString error = platform::writeFileAtomically(indexFile, xml.saveToBytes());
    if (!error.isEmpty()) {
        // Without its index entry the template would not be listed, yet its file would block the
        // name, so it is removed again.
        QFile::remove(path);
        showError(kCaption, error);
        return false;
    }
    // Updated last, so the list in memory gains only templates that are on disk. A null catalogue
    // skips this step.
    if (catalogue)
        catalogue->AddTemplate(templateName, fileName, TRepositoryItem::kUnitTemplate);
    return true;
}

// Use text and oldFileName only when this returns true, as an error partway can leave text already
// replaced. A missing file or one of another type returns false without a message, while a read
// error is shown.
bool TTemplate::LoadUnitTemplate(const QString &templateFile, QString &text, QString &oldFileName)
{
    const QString fileName = QFileInfo(templateFile).fileName();
    if (fileName.isEmpty() || !QFileInfo(TemplateFolder() + fileName).isFile())
        return false;
    try {
        TDataFile data(TemplateFolder() + fileName);
        if (data.ReadString(QStringLiteral("HEADER"), QStringLiteral("Type"), QString()) != QLatin1String("UNIT"))
            return false;
        QByteArray bytes;
        data.ReadStream(QStringLiteral("CONTENT"), QStringLiteral("UnitFile"), bytes);
        text = QString::fromUtf8(bytes);
        oldFileName = data.ReadString(QStringLiteral("CONTENT"), QStringLiteral("OldFileName"), QString());
    } catch (const EVelmoraException &e) {
        showError(kCaption, e.message());
        return false;
    }
    return true;
}

QString TTemplate::RenameUnitText(const QString &text, const QString &oldFileName, const QString &newName)
{
    // Replacing an empty string would insert the new name between all the characters, so the text
    // is returned unchanged.
    if (oldFileName.isEmpty())
        return text;
    // Matches are not limited to whole words: changing "Main" to "Blink" also turns "MainLoop"
    // into "BlinkLoop", while "main" stays.
    return QString(text).replace(oldFileName, newName, Qt::CaseSensitive);
}

} // namespace velmora::core
