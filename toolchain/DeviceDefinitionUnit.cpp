/*
 * Loads device definitions and reads register declarations out of annotated source lines. A
 * definition file is decompressed to component text, whose properties are then written into the
 * fields bound to their names. The register reader is a single pass over the lines that carries
 * two pieces of state: whether the current device filter lets lines through, and which group the
 * next register belongs to.
 */
#include "toolchain/DeviceDefinitionUnit.h"

#include "core/ComponentText.h"
#include "core/TovalekUtils.h"

namespace velmora::toolchain {

void TDeviceDefinition::LoadFromText(const QString &text)
{
    // The memory map is a nested object in the text, so its four properties get a binder of their
    // own, which is attached under the name MemoryMap below.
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

const QString ifdefMarker = QStringLiteral("//IFDEF ");
const QString ifndefMarker = QStringLiteral("//IFNDEF ");
const QString endifMarker = QStringLiteral("//ENDIF");
const QString groupMarker = QStringLiteral("## ");
const QString absoluteMarker = QStringLiteral("absolute ");

// The device names of a filter line: the text after the marker, split at
// commas and blanks.
QStringList filterList(const QString &line, const QString &marker)
{
    // For example, "//IFDEF LPC1768, LPC1769" gives the two names LPC1768 and LPC1769. A marker
    // with nothing after it gives an empty list.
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
    // Just the requested device is upper-cased. The names in the filter lines are compared as
    // written, with case.
    const QString name = match == TDeviceNameMatch::UpperCased ? device.toUpper() : device;
    std::vector<TRegisterDeclaration> registers;
    QString group;
    // Registers before the first group line get index -1. Each group line raises the index, so two
    // groups with the same title stay distinct.
    int groupIndex = -1;
    if (groups)
        groups->clear();
    bool included = true;
    for (const QString &line : lines) {
        // Inside an excluded block everything but the end marker is skipped, group lines included.
        // Filters do not nest: the first end marker switches reading on again.
        if (!included) {
            if (line.contains(endifMarker))
                included = true;
            continue;
        }
        if (line.contains(ifdefMarker)) {
            const QStringList devices = filterList(line, ifdefMarker);
            // A filter without device names excludes nothing.
            if (!devices.isEmpty())
                included = devices.contains(name);
        } else if (line.contains(ifndefMarker)) {
            const QStringList devices = filterList(line, ifndefMarker);
            if (!devices.isEmpty())
                included = !devices.contains(name);
        } else if (line.contains(groupMarker)) {
            group = line.mid(line.indexOf(groupMarker) + groupMarker.size()).trimmed();
            ++groupIndex;
            if (groups)
                groups->append(group);
        } else if (line.contains(absoluteMarker)) {
            // A line such as "PORT: LongWord absolute $1000;" gives the name PORT and the address
            // $1000. Without a colon the name stays empty, without a semicolon the address does,
            // and the register is still added.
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

} // namespace velmora::toolchain
