#pragma once

// Reading device definitions by device name, and the list of target devices
// of the resource library.
//
// A device's definition file is McuDefs/<DEVICE>.def in the program's folder,
// found ignoring case. Only names made of letters, digits and "_" name a
// definition file; any other name (a path, "..") has none.

#include "toolchain/devices/DeviceDefinitionUnit.h"

#include <QString>

#include <functional>

namespace velmora::toolchain {

// True when the name can name a definition file (letters, digits, "_").
bool IsValidDeviceName(const QString &device);

// The path of the device's definition file, matched ignoring case; '' when
// there is none or the name is not a valid device name.
QString FindDeviceDefinitionFile(const QString &device);

// Reads the device's definition. Raises core::EFileError when the device has
// no definition file, and the reader's errors for a damaged file.
TDeviceDefinition LoadDeviceDefinition(const QString &device);

// Opens a web page or file as a document; the document manager installs it.
using TWebPageOpener = std::function<void(const QString &address)>;
void SetWebPageOpener(TWebPageOpener opener);

// Open the device's DatasheetAddress / UserManualAddress through the web page
// opener. Raise the errors of LoadDeviceDefinition.
void OpenDeviceDatasheet(const QString &device);
void OpenDeviceUserManual(const QString &device);

// True when the definition file exists and the address is not empty.
// A damaged file raises the reader's error.
bool HasDeviceDatasheet(const QString &device);
bool HasDeviceUserManual(const QString &device);

// The CompilerDirectives comma text; '' when the device has no definition file.
QString GetDeviceCompilerDirectives(const QString &device);

// The memory map as "$" + eight upper-case hexadecimal digits each. When the
// device has no definition file the four outputs keep what the caller passed.
// A stored value that is not hexadecimal raises core::EConvertError.
void GetDeviceMemoryMap(const QString &device, QString &romStart, QString &romSize, QString &ramStart,
                        QString &ramSize);

// The names in the "[" ... "]" lines of a TARGETUNITS text, in order, joined by ",".
QString TargetDevicesFromText(const QString &text);

// The target devices of the resource library's TARGETUNITS text; '' when the
// library does not load. A missing TARGETUNITS resource raises the resource
// error.
QString GetTargetDevices();

} // namespace velmora::toolchain
