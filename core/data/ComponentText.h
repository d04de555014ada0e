#pragma once

// Component text: the textual form of a streamed component.
//
//   object DeviceDef: TDeviceDefinition
//     DeviceName = 'LPC1768'
//     PortSize = 32
//     IsPublished = True
//     Kind = etStdFunc
//     Style = [fsBold, fsItalic]
//     RegisterDefinition.Strings = (
//       'FIO0DIR: LongWord absolute $2009C000;'
//       'a long line '#13#10 +
//       'continued')
//     MemoryMap.ROMStart = '0'
//     Targets = <
//       item
//         Name = 'LPC1768'
//       end>
//     Data = {0A1B2C}
//     object Child: TLabel
//       Caption = 'x'
//     end
//   end
//
// TComponentTextReader::parse turns such a text into a TComponentObject tree
// (name, class, ordered properties with typed values, children) or raises
// EComponentTextError naming the line. LoadComponentFromText (TovalekUtils.h)
// parses and then hands the tree to the IComponentBinder of the object that
// takes the values.
//
// Binding a class: most classes describe their properties to a
// TPropertyBinder and need no binder class of their own:
//
//   void TDeviceDefinition::loadFromText(const QString &text)
//   {
//       TPropertyBinder memoryMap;
//       memoryMap.bind("ROMStart", m_memoryMap.ROMStart)
//                .bind("ROMSize", m_memoryMap.ROMSize);
//       TPropertyBinder b;
//       b.bind("DeviceName", m_deviceName)            // QString: a quoted string
//        .bind("PortSize", m_portSize)                // qint32: an integer
//        .bind("RegisterDefinition", m_registers)     // QStringList: ( ... ) or X.Strings
//        .bindObject("MemoryMap", memoryMap)          // MemoryMap.ROMStart = ...
//        .bindCollection("Targets", [this](TPropertyBinder &item) {
//            TTargetItem &t = m_targets.emplace_back();   // one call per item
//            item.bind("Name", t.Name);
//        });
//       LoadComponentFromText(text, b);               // raises on any error
//   }
//
// Property names match ignoring case. A property the binder does not know
// raises "property ... does not exist"; a value of the wrong kind raises
// "invalid value for property ..."; both name the line.

#include "core/base/Exceptions.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace velmora::core {

// A syntax error, an unknown property or class, or a bad value in component
// text. The message names the line; line() gives it (1-based).
class EComponentTextError : public EVelmoraException
{
public:
    EComponentTextError(int line, const QString &what);
    int line() const { return m_line; }
    // The message without the line.
    const QString &reason() const { return m_what; }

private:
    int m_line;
    QString m_what;
};

// A value that does not have the kind a property needs (raised by the
// TComponentValue conversions; the reader adds the property and line).
class EComponentValueError : public EConvertError
{
public:
    using EConvertError::EConvertError;
};

struct TComponentProperty;

// One collection item: "item ... end".
struct TComponentItem {
    int line = 0;
    std::vector<TComponentProperty> properties;
};

// A property value as written in the text.
struct TComponentValue {
    enum class Kind { Integer, Float, String, Identifier, Set, List, Collection, Binary };

    Kind kind = Kind::Identifier;
    int line = 0;
    qint64 integer = 0;                   // Integer
    double real = 0;                      // Float
    QString text;                         // String (the text) or Identifier (its name)
    QStringList set;                      // Set: the elements as written
    std::vector<TComponentValue> list;    // List
    std::vector<TComponentItem> items;    // Collection
    QByteArray binary;                    // Binary

    // Conversions for binders; each raises EComponentValueError on a value of another kind.
    QString toString() const;           // a string
    qint32 toInt32() const;             // an integer in the 32-bit range
    qint64 toInt64() const;             // an integer
    double toDouble() const;            // a float or an integer
    bool toBool() const;                // True or False (ignoring case)
    QString toIdentifier() const;       // an identifier (enumeration values)
    QStringList toStringList() const;   // a list of strings
    QStringList toSet() const;          // a set
    QByteArray toBinary() const;        // binary data

    static QString kindName(Kind kind);
};

struct TComponentProperty {
    QString name;                       // may be dotted: "MemoryMap.ROMStart"
    int line = 0;
    TComponentValue value;
};

// One "object" (or "inherited", "inline") block.
struct TComponentObject {
    QString keyword;                    // "object", "inherited" or "inline" as written
    QString name;                       // '' for an unnamed object
    QString className;
    int line = 0;
    std::vector<TComponentProperty> properties;
    std::vector<TComponentObject> children;

    // The last property of that name (ignoring case), or nullptr.
    const TComponentProperty *property(const QString &name) const;
};

class TComponentTextReader
{
public:
    // The root object of the text; raises EComponentTextError. Text after the
    // root's "end" is not read.
    static TComponentObject parse(const QString &text);
};

// Takes the values of one object (or persistent sub-object, or collection item).
class IComponentBinder
{
public:
    virtual ~IComponentBinder() = default;

    // The object's name from its header line.
    virtual void setName(const QString &name) { Q_UNUSED(name) }
    // One property (the last part of a dotted name). Returns false when the
    // class has no such property; raises EConvertError (e.g. through the
    // TComponentValue conversions) for a value it cannot take.
    virtual bool setProperty(const QString &name, const TComponentValue &value) = 0;
    // The binder of a persistent sub-object, for dotted names ("Font.Style");
    // nullptr when there is no such property.
    virtual IComponentBinder *propertyBinder(const QString &name)
    {
        Q_UNUSED(name)
        return nullptr;
    }
    // A nested object block: the binder of the new child, which must live
    // until the binding is done; nullptr when the class is not known here.
    virtual IComponentBinder *createChild(const QString &className, const QString &name)
    {
        Q_UNUSED(className)
        Q_UNUSED(name)
        return nullptr;
    }
    // Called after every property and child of the block was bound.
    virtual void finished() {}
};

// Hands a parsed object (its name, properties and children) to a binder;
// raises EComponentTextError naming the line of the first property or child
// the binder refuses.
void bindComponentObject(const TComponentObject &object, IComponentBinder &binder);
// The same for a list of properties (a collection item's).
void bindComponentProperties(const std::vector<TComponentProperty> &properties, IComponentBinder &binder);

// A binder described by a table of properties.
class TPropertyBinder : public IComponentBinder
{
public:
    using Setter = std::function<void(const TComponentValue &)>;
    using ItemFactory = std::function<void(TPropertyBinder &item)>;
    using ChildFactory = std::function<IComponentBinder *(const QString &className, const QString &name)>;

    TPropertyBinder();
    ~TPropertyBinder() override;

    TPropertyBinder &bind(const QString &name, QString &target);
    TPropertyBinder &bind(const QString &name, qint32 &target);
    TPropertyBinder &bind(const QString &name, bool &target);
    TPropertyBinder &bind(const QString &name, double &target);
    // A string list: "Name = ( 'a' 'b' )" or "Name.Strings = ( ... )"; replaces the content.
    TPropertyBinder &bind(const QString &name, QStringList &target);
    // An enumeration written as one of `names`: the target gets its index.
    TPropertyBinder &bindEnum(const QString &name, int &target, const QStringList &names);
    // Any other kind of value.
    TPropertyBinder &bind(const QString &name, Setter setter);
    // A property that is read and dropped.
    TPropertyBinder &ignore(const QString &name);
    // A persistent sub-object reached with dotted names; `sub` must outlive the binding.
    TPropertyBinder &bindObject(const QString &name, IComponentBinder &sub);
    // A collection: `addItem` is called once per item with a fresh binder on
    // which it creates the item and binds the item's properties.
    TPropertyBinder &bindCollection(const QString &name, ItemFactory addItem);
    // Nested object blocks.
    TPropertyBinder &onChild(ChildFactory factory);
    // The name from the header line.
    TPropertyBinder &bindName(QString &target);

    void setName(const QString &name) override;
    bool setProperty(const QString &name, const TComponentValue &value) override;
    IComponentBinder *propertyBinder(const QString &name) override;
    IComponentBinder *createChild(const QString &className, const QString &name) override;

private:
    struct Entry {
        Setter setter;
        IComponentBinder *sub = nullptr;
    };
    Entry &entry(const QString &name);

    std::map<QString, Entry> m_entries;   // by lower-case name
    std::vector<std::unique_ptr<IComponentBinder>> m_owned;
    ChildFactory m_childFactory;
    QString *m_name = nullptr;
};

} // namespace velmora::core
