/*
 * Reads a library description by binding property names to members of TEmbeddedLibrary and letting
 * the component text reader fill them. LoadFromFile inflates the file and passes the text to
 * LoadFromText. Nested collections go through readCollection, which builds a new binder for each
 * item, so targets hold elements by the same mechanism.
 */
#include "core/library/EmbeddedLibraryUnit.h"

#include "core/data/ComponentText.h"
#include "core/data/TovalekUtils.h"

#include <functional>

namespace velmora::core {

namespace {

// The items of a collection value, each read by `bindItem` into a fresh T.
template <typename T>
QList<T> readCollection(const TComponentValue &v, const std::function<void(TPropertyBinder &, T &)> &bindItem)
{
    // Checked before the items are read, so a plain value under a collection's name raises an
    // error instead of giving an empty list.
    if (v.kind != TComponentValue::Kind::Collection)
        throw EComponentValueError(QStringLiteral("a collection was expected"));
    QList<T> result;
    for (const TComponentItem &item : v.items) {
        // The binder's handlers can refer to this value, so both are made anew for each item; a
        // property the item omits keeps the default of T and nothing leaks from the item before.
        T value;
        TPropertyBinder binder;
        bindItem(binder, value);
        bindComponentProperties(item.properties, binder);
        result.append(value);
    }
    return result;
}

void bindElement(TPropertyBinder &b, TElement &e)
{
    // The position in this list is cast to TElementType, so the order must match the enum:
    // "etObjStdFunc" at index 2 becomes etObjStdFunc. A new enum member needs its name here at the
    // same place.
    static const QStringList typeNames = {QStringLiteral("etStdFunc"), QStringLiteral("etIntFunc"),
                                          QStringLiteral("etObjStdFunc"), QStringLiteral("etObjIntFunc"),
                                          QStringLiteral("etObjProp")};
    b.bind(QStringLiteral("ElementType"), [&e](const TComponentValue &v) {
        const QString id = v.toIdentifier();
        for (int k = 0; k < typeNames.size(); ++k) {
            if (typeNames.at(k).compare(id, Qt::CaseInsensitive) == 0) {
                e.ElementType = TElementType(k);
                return;
            }
        }
        // An unknown name stops the load rather than leaving the default etStdFunc in place.
        throw EComponentValueError(QStringLiteral("\"%1\" is not an element type").arg(id));
    });
    b.bind(QStringLiteral("Origin"), e.Origin)
        .bind(QStringLiteral("Name"), e.Name)
        .bind(QStringLiteral("Visible"), e.Visible)
        .bind(QStringLiteral("SectionName"), e.SectionName)
        .bind(QStringLiteral("EditorName"), e.EditorName)
        .bind(QStringLiteral("Help"), e.Help);
}

void bindTarget(TPropertyBinder &b, TTargetItem &t)
{
    b.bind(QStringLiteral("Name"), t.Name);
    // The inner collection is read while the outer item is being bound, directly into that
    // target's own list.
    b.bind(QStringLiteral("Elements"), [&t](const TComponentValue &v) {
        t.Elements = readCollection<TElement>(v, bindElement);
    });
}

void bindEditor(TPropertyBinder &b, TFunctionEditor &f)
{
    b.bind(QStringLiteral("Name"), f.Name).bind(QStringLiteral("Content"), f.Content);
}

} // namespace

void TEmbeddedLibrary::LoadFromFile(const QString &fileName)
{
    // Decompression finishes before any member is touched, so a file that can't be inflated leaves
    // the object as it was.
    LoadFromText(DecompressFileToText(fileName));
}

void TEmbeddedLibrary::LoadFromText(const QString &text)
{
    TPropertyBinder b;
    b.bind(QStringLiteral("LibraryType"), LibraryType)
        .bind(QStringLiteral("ID"), ID)
        .bind(QStringLiteral("Title"), Title)
        .bind(QStringLiteral("Author"), Author)
        .bind(QStringLiteral("TreeRoot"), TreeRoot)
        .bind(QStringLiteral("TargetList"), TargetList)
        .bind(QStringLiteral("UnitName"), UnitName)
        .bind(QStringLiteral("Version"), Version)
        .bind(QStringLiteral("VersionStr"), VersionStr)
        .bind(QStringLiteral("IDEVersion"), IDEVersion)
        .bind(QStringLiteral("BaseLib"), BaseLib)
        .bind(QStringLiteral("Description"), Description)
        .bind(QStringLiteral("IsPublished"), IsPublished)
        .bind(QStringLiteral("InterfaceSection"), InterfaceSection)
        .bind(QStringLiteral("Targets"), [this](const TComponentValue &v) {
            // The list is assigned only after all its items were read; an error in one of them
            // leaves the previous Targets in place.
            Targets = readCollection<TTargetItem>(v, bindTarget);
        })
        .bind(QStringLiteral("FunctionEditors"), [this](const TComponentValue &v) {
            FunctionEditors = readCollection<TFunctionEditor>(v, bindEditor);
        });
    LoadComponentFromText(NormalizeLineEnds(text), b);
}

// The result points into Targets, so it must not be kept across another load or a change to that
// list.
const TElements *TEmbeddedLibrary::FindTargetElements(const QString &deviceName) const
{
    for (const TTargetItem &t : Targets)
        if (t.Name == deviceName)
            return &t.Elements;
    return nullptr;
}

} // namespace velmora::core
