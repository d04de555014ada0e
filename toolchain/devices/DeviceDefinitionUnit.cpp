/*
 * Turns the text of a definition file into a TDeviceDefinition, and its register lines first into
 * declarations and then into Pascal source. LoadDeviceDefinitionFile inflates the file and lets
 * LoadFromText fill the fields through property binders. ReadRegisterDeclarations walks the
 * RegisterDefinition lines and is lenient: a line lacking its colon or semicolon still yields a
 * declaration, with an empty name or address. DeviceRegistersUnitText runs on that result and is
 * strict, raising on the first entry it cannot declare, so its caller gets a whole unit or none.
 */
#include "toolchain/devices/DeviceDefinitionUnit.h"

#include "core/data/ComponentText.h"
#include "core/base/Exceptions.h"
#include "core/data/TovalekUtils.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace velmora::toolchain {

void TDeviceDefinition::LoadFromText(const QString &text)
{
    // The binders refer to this object's fields by name, and both stay alive until the load at the
    // end returns. The nested one serves the dotted properties, such as MemoryMap.ROMStart.
    core::TPropertyBinder memoryMap;
    memoryMap.bind(QStringLiteral("ROMStart"), MemoryMap.ROMStart)
        .bind(QStringLiteral("ROMSize"), MemoryMap.ROMSize)
        .bind(QStringLiteral("RAMStart"), MemoryMap.RAMStart)
        .bind(QStringLiteral("RAMSize"), MemoryMap.RAMSize);

    core::TPropertyBinder binder;
    binder.bind(QStringLiteral("DeviceName"), DeviceName)
        .bind(QStringLiteral("DeviceID"), DeviceID)
        .bind(QStringLiteral("DatasheetAddress"), DatasheetAddress)
        .bind(QStringLiteral("UserManualAddress"), UserManualAddress)
        .bind(QStringLiteral("CompilerDirectives"), CompilerDirectives)
        .bind(QStringLiteral("RegisterDefinition"), RegisterDefinition)
        .bind(QStringLiteral("PortSize"), PortSize)
        .bindObject(QStringLiteral("MemoryMap"), memoryMap);
    core::LoadComponentFromText(text, binder);
}

TDeviceDefinition LoadDeviceDefinitionFile(const QString &fileName)
{
    const QString text = core::DecompressFileToText(fileName);
    TDeviceDefinition definition;
    definition.LoadFromText(text);
    return definition;
}

namespace {

// The trailing blank belongs to a marker: "//IFDEF" with nothing behind it is not a filter line.
// Markers are matched case-sensitively and anywhere in a line, not just at its start.
const QString ifdefMarker = QStringLiteral("//IFDEF ");
const QString ifndefMarker = QStringLiteral("//IFNDEF ");
const QString endifMarker = QStringLiteral("//ENDIF");
const QString groupMarker = QStringLiteral("## ");
const QString absoluteMarker = QStringLiteral("absolute ");

// The device names of a filter line: the text after the marker, split at
// commas and blanks.
QStringList filterList(const QString &line, const QString &marker)
{
    // "//IFDEF AB1, AB2 AB3" gives AB1, AB2 and AB3; doubled commas or blanks add no empty names.
    const QString list = line.mid(line.indexOf(marker) + marker.size()).trimmed();
    QStringList names;
    for (const QString &part : list.split(QLatin1Char(','))) {
        for (const QString &name : part.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString trimmed = name.trimmed();
            if (!trimmed.isEmpty())
                names << trimmed;
        }
    }
    return names;
}

} // namespace

std::vector<TRegisterDeclaration> ReadRegisterDeclarations(const QStringList &lines, const QString &device,
                                                           TDeviceNameMatch match, QStringList *groups)
{
    // Only the device's name is upper-cased. The names in a filter list are compared as written,
    // so a lower-case one matches nothing under UpperCased.
    const QString name = match == TDeviceNameMatch::UpperCased ? device.toUpper() : device;
    std::vector<TRegisterDeclaration> registers;
    QString group;
    // Counts headings from 0, in step with `groups`, so a register's GroupIndex is also the
    // position of its heading in that list. Two headings with the same text stay apart by it.
    int groupIndex = -1;
    if (groups)
        groups->clear();
    bool included = true;
    for (const QString &line : lines) {
        // Inside a skipped stretch nothing but the end marker is looked at: headings there are not
        // counted, and a further filter line has no effect.
        if (!included) {
            if (line.contains(endifMarker))
                included = true;
            continue;
        }
        if (line.contains(ifdefMarker)) {
            const QStringList devices = filterList(line, ifdefMarker);
            // A filter without names excludes nobody, so reading simply goes on.
            if (!devices.isEmpty())
                included = devices.contains(name);
        } else if (line.contains(ifndefMarker)) {
            const QStringList devices = filterList(line, ifndefMarker);
            if (!devices.isEmpty())
                included = !devices.contains(name);
        } else if (line.contains(groupMarker)) {
            // Headings are tested before declarations, so a line holding both "## " and "absolute
            // " is a heading.
            group = line.mid(line.indexOf(groupMarker) + groupMarker.size()).trimmed();
            ++groupIndex;
            if (groups)
                groups->append(group);
        } else if (line.contains(absoluteMarker)) {
            // "SYST_CSR : longword absolute $E000E010;" gives the name "SYST_CSR" and the address
            // "$E000E010". The type between them is not kept. The entry is added even when a part
            // is missing, which leaves the check to the caller.
            TRegisterDeclaration reg;
            reg.Group = group;
            reg.GroupIndex = groupIndex;
            const int colon = line.indexOf(QLatin1Char(':'));
            if (colon >= 0)
                reg.Name = line.left(colon).trimmed();
            const int start = line.indexOf(absoluteMarker) + absoluteMarker.size();
            const int end = line.indexOf(QLatin1Char(';'), start);
            if (end >= 0)
                reg.Address = line.mid(start, end - start).trimmed();
            registers.push_back(reg);
        }
    }
    return registers;
}

namespace {

// The reserved words of Free Pascal's language modes (Turbo Pascal, FPC,
// Object Pascal, Delphi): none can be an identifier without the "&" escape.
const QSet<QString> &reservedWords()
{
    // Built once, on the first call. The words are in lower case, so a lookup has to lower its
    // argument first.
    static const QSet<QString> words = [] {
        QSet<QString> set;
        for (const char *w :
             {"and", "array", "as", "asm", "begin", "bitpacked", "case", "class", "const", "constructor",
              "destructor", "dispinterface", "div", "do", "downto", "else", "end", "except", "exports", "file",
              "finalization", "finally", "for", "function", "goto", "if", "implementation", "in", "inherited",
              "initialization", "inline", "interface", "is", "label", "library", "mod", "nil", "not", "object",
              "of", "on", "operator", "or", "out", "packed", "procedure", "program", "property", "raise", "record",
              "repeat", "resourcestring", "set", "shl", "shr", "string", "then", "threadvar", "to", "try", "type",
              "unit", "until", "uses", "var", "while", "with", "xor"})
            set.insert(QString::fromLatin1(w));
        return set;
    }();
    return words;
}

} // namespace

QString RegisterSourceName(const QString &name)
{
    // The comparison ignores case but the declared spelling is kept: "IN" becomes "&IN".
    return reservedWords().contains(name.toLower()) ? QLatin1Char('&') + name : name;
}

QString DeviceRegistersUnitText(const TDeviceDefinition &definition, const QString &device)
{
    // One letter or underscore plus at most 126 further characters, so 127 in all. An empty name,
    // left by a line without a colon, fails here.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,126}$"));
    const std::vector<TRegisterDeclaration> registers =
        ReadRegisterDeclarations(definition.RegisterDefinition, device, TDeviceNameMatch::UpperCased);
    QHash<QString, QString> seen; // upper-case name -> address
    // Collected apart so that all checks come before all declarations. A check standing behind its
    // own declaration would find the name declared and stop the compile.
    QString checks, declarations;
    for (const TRegisterDeclaration &reg : registers) {
        if (!identifier.match(reg.Name).hasMatch())
            throw core::EVelmoraException(
                QStringLiteral("%1: the register \"%2\" is not a Pascal identifier").arg(device, reg.Name));
        // One to eight digits, which is what fits a 32-bit address. A declaration without its
        // semicolon arrives with an empty address and is refused here.
        static const QRegularExpression hexAddress(QStringLiteral("^\\$[0-9A-Fa-f]{1,8}$"));
        if (!hexAddress.match(reg.Address).hasMatch())
            throw core::EVelmoraException(
                QStringLiteral("%1: the register %2 has no address (\"%3\")").arg(device, reg.Name, reg.Address));
        // Pascal ignores case in identifiers, so "Ctrl" and "CTRL" would clash in the unit and
        // count as one name. Declarations in skipped stretches never get this far, so variants of
        // a register under opposite filters are no duplicates.
        const QString key = reg.Name.toUpper();
        if (seen.contains(key))
            throw core::EVelmoraException(QStringLiteral("%1: the register %2 is declared twice (%3 and %4)")
                                              .arg(device, reg.Name, seen.value(key), reg.Address));
        seen.insert(key, reg.Address);
        const QString name = RegisterSourceName(reg.Name);
        // Holds only for a name that needed no escape. A reserved word gets no check, since it
        // cannot stand bare as the identifier in declared().
        if (name == reg.Name)
            checks += QStringLiteral("{$if declared(%1)}{$error %1 is declared by the system or controller unit}{$endif}\r\n")
                          .arg(reg.Name);
        // Each register becomes a longword, whatever type its definition line gives: "  SYST_CSR:
        // longword absolute $E000E010;".
        declarations += QStringLiteral("  %1: longword absolute %2;\r\n").arg(name, reg.Address);
    }
    QString text = QStringLiteral("unit %1;\r\n\r\n"
                                  "{ The peripheral registers of the %2 as its device definition lists them;\r\n"
                                  "  generated from the definition. }\r\n\r\n"
                                  "interface\r\n\r\n")
                       .arg(QLatin1String(DeviceRegistersUnitName), device.toUpper());
    // The checks stand after "var": the units every module sees are loaded
    // by then.
    if (!declarations.isEmpty())
        text += QStringLiteral("var\r\n") + checks + declarations + QStringLiteral("\r\n");
    // A device without registers still gets a complete unit, just without a "var" section, which
    // could not stand empty.
    text += QStringLiteral("implementation\r\n\r\nend.\r\n");
    return text;
}

} // namespace velmora::toolchain
