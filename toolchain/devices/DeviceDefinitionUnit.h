#pragma once

// The description of one supported microcontroller, read from its definition
// file in the installation's McuDefs folder: identity, documents, compiler
// defines, peripheral register declarations and internal memory map.
//
// A definition file is one zlib stream whose inflated bytes are the component
// text of a TDeviceDefinition:
//
//   object TDeviceDefinition
//     DeviceName = 'LPC1768'
//     CompilerDirectives = 'FAMILY_LPC1760,LPC176X'
//     RegisterDefinition.Strings = (
//       '## SysTick'
//       'SYST_CSR : longword absolute $E000E010;')
//     MemoryMap.ROMStart = '0'
//     MemoryMap.ROMSize = '80000'
//     ...
//   end

#include <QString>
#include <QStringList>

#include <vector>

namespace velmora::toolchain {

// The device's internal memory regions. Each value is bare hexadecimal
// digits (no prefix, at most eight) or "0".
struct TMemoryMap
{
    QString ROMStart;
    QString ROMSize;
    QString RAMStart;
    QString RAMSize;
};

class TDeviceDefinition
{
public:
    QString DeviceName;
    QString DeviceID;           // carried, not interpreted
    QString DatasheetAddress;   // web address or file; '' when none
    QString UserManualAddress;  // '' when none
    QString CompilerDirectives; // comma text of define names
    QStringList RegisterDefinition;
    qint32 PortSize = 0;        // carried, not interpreted
    TMemoryMap MemoryMap;

    // Reads component text into this definition; properties absent from the
    // text keep their values. Raises core::EComponentTextError (syntax, an
    // unknown property, a value of the wrong kind).
    void LoadFromText(const QString &text);
};

// Inflates a definition file and reads it into a fresh definition. Raises
// core::EFileError (cannot open), core::EDecompressionError (not a zlib
// stream) or core::EComponentTextError.
TDeviceDefinition LoadDeviceDefinitionFile(const QString &fileName);

// One register declaration of a device's RegisterDefinition.
struct TRegisterDeclaration
{
    QString Group;   // the text of the last "## " heading before it; '' when none
    int GroupIndex = -1; // that heading's place among the headings met; -1 when none
    QString Name;    // the text before the first ":", trimmed
    QString Address; // the text after "absolute " up to the next ";", trimmed ("$E000E010")
};

// Walks register declaration lines for one device:
// - "//IFDEF A,B" includes what follows up to the next "//ENDIF" only for the
//   listed devices, "//IFNDEF A,B" only for the others; filters do not nest,
//   the first "//ENDIF" of a skipped stretch ends it;
// - "## Name" starts a group;
// - "NAME : type absolute $ADDR;" declares a register;
// - other lines are ignored.
// Device names in the lists are compared exactly with `device` upper-cased
// (the register viewer, the simulator), or with `device` as stored (the
// debug window's register list). `groups`, when given, receives the text of
// every "## " heading met outside skipped stretches, in order, also of those
// no register follows.
enum class TDeviceNameMatch { UpperCased, AsStored };
std::vector<TRegisterDeclaration> ReadRegisterDeclarations(const QStringList &lines, const QString &device,
                                                           TDeviceNameMatch match = TDeviceNameMatch::UpperCased,
                                                           QStringList *groups = nullptr);

// The unit that declares a device's registers for programs: every register
// its definition lists, under the name the register viewer inserts, as an
// absolute longword variable at its address. The build job unpacks the
// device's compiled unit (Libs/Registers.ecl) and has the compiler load it
// into every module it compiles (-Fa), so a register's name compiles in the
// program and in the project's units without a uses clause.
inline const char DeviceRegistersUnitName[] = "DeviceRegisters";

// The name a register has in source: its declared name, or "&" + the name
// when that is a reserved word of any language mode (the escape Free Pascal
// reads as an identifier).
QString RegisterSourceName(const QString &name);

// The text of the DeviceRegisters unit for `device` from its definition's
// register declarations (read as the register viewer reads them). Each name
// is checked, while the unit compiles, not to be declared already by the
// units every module sees (the system and controller units), which it would
// hide. Raises core::EVelmoraException naming the register when a name is
// not an identifier or a register is declared twice.
QString DeviceRegistersUnitText(const TDeviceDefinition &definition, const QString &device);

} // namespace velmora::toolchain

// The functions that read definitions by device name.
#include "toolchain/devices/DeviceDefinitionUtils.h"
