#pragma once

#include "platform/cm3sim/Cm3Machine.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace velmora::platform {

// What the simulator's command line chose: the memory blocks to map (the
// device's flash and RAM and the ranges every device has) and where the vector
// table lies (the start of flash).
struct Cm3SimOptions
{
    QVector<Cm3Region> regions;
    quint32 vectorTable = 0;
    bool help = false;
};

// Looks up a device's main flash and RAM (from its device definition). Returns
// false with a message in `error` when the device is not known.
using Cm3DeviceLookup =
    std::function<bool(const QString &device, Cm3Region &flash, Cm3Region &ram, QString &error)>;

// Reads the arguments that follow the program name:
//   --flash BASE:SIZE   --ram BASE:SIZE (repeatable)   --device NAME   --help
// Numbers are decimal or 0x-hexadecimal, sizes may end in K or M.
// Throws Cm3Error with a message for the user.
Cm3SimOptions parseCm3SimArguments(const QStringList &args, const Cm3DeviceLookup &lookup);

// The RAM blocks a device has besides its main RAM (AHB SRAM, USB SRAM, the
// second SRAM bank), by device name.
QVector<Cm3Region> extraRamBlocks(const QString &device);

QString cm3SimUsage();

} // namespace velmora::platform
