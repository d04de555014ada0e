#pragma once

// The catalogue of what "New Task" creates: built-in items (a project, a
// unit, an include file), plug-in items, and the templates of the index
// User/Templates.xml. Unit templates are keyed containers in User/Templates/.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace velmora::core {

class TRepositoryItem
{
public:
    enum : quint8 { kNewProject = 0, kNewUnit = 1, kNewInclude = 2, kPlugin = 3, kProjectTemplate = 4,
                    kUnitTemplate = 5 };
    quint8 Kind = 0;
    QString Name;
    QString Page = QStringLiteral("Standard Elements");
    QString Category = QStringLiteral("Standard Elements");
    // Index into the gallery's pictures (0 project, 1 unit, 2 file), or an
    // image of its own (plug-in items, as image file bytes).
    int PictureIndex = -1;
    QByteArray Picture; // image file bytes
    QString PluginTag;
    QString TemplateFile; // file name in User/Templates/, no folder
};

struct TRepositoryPage {
    QString Name;
    QStringList Categories;
};

class TRepositoryItemList
{
public:
    // The built-in content, then the templates of the index when it exists
    // (`indexFile` defaults to User/Templates.xml). A damaged index keeps the
    // entries read before the fault; LoadError says what went wrong.
    explicit TRepositoryItemList(const QString &indexFile = QString());

    std::vector<std::unique_ptr<TRepositoryPage>> Pages;
    std::vector<std::unique_ptr<TRepositoryItem>> Items;
    QString LoadError;

    TRepositoryItem *AddTemplate(const QString &name, const QString &templateFile, quint8 kind);
    TRepositoryPage *FindPage(const QString &name) const;
};

// The program's catalogue, made by the main window.
TRepositoryItemList *RepositoryItemList();
void setRepositoryItemList(TRepositoryItemList *list);

// The template index and folder.
QString TemplateIndexFile();
QString TemplateFolder();

// Unit templates.
class TTemplate
{
public:
    // The template's file in User/Templates/: the file-name part of what was
    // entered, with ".tpl" ("" when nothing of a name is left).
    static QString TemplateFileName(const QString &entered);

    // Stores a unit's text as a template and lists it in the index and the
    // catalogue. Refusals and failures are told through the prompter and
    // write nothing. Returns true when the template was stored.
    bool SaveUnitTemplate(const QString &templateName, const QString &templateFile,
                          const QString &documentFileName, const QString &text,
                          TRepositoryItemList *catalogue = RepositoryItemList());

    // Reads a unit template (a file name in User/Templates/): false for a
    // missing or damaged file or one that is not a unit template.
    bool LoadUnitTemplate(const QString &templateFile, QString &text, QString &oldFileName);

    // The stored text for a new unit: every occurrence of the old name
    // becomes the new one (an empty old name replaces nothing).
    static QString RenameUnitText(const QString &text, const QString &oldFileName, const QString &newName);
};

} // namespace velmora::core
