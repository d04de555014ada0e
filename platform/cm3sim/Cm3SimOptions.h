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
    // The clock system of the device's family (empty without --device).
    QVector<Cm3StatusRegister> statusRegisters;
    bool help = false;
};

// What a device definition tells the simulator.
struct Cm3Device
{
    QString name; // as the definition spells it
    Cm3Region flash{0, 0, Cm3Region::Flash};
    Cm3Region ram{0, 0, Cm3Region::Ram};
    // The addresses of the registers it declares.
    QVector<quint32> registers;
};

// Looks up a device (from its device definition). Returns false with a
// message in `error` when the device is not known.
using Cm3DeviceLookup = std::function<bool(const QString &device, Cm3Device &found, QString &error)>;

// Reads the arguments that follow the program name:
//   --flash BASE:SIZE   --ram BASE:SIZE (repeatable)   --device NAME   --help
// Numbers are decimal or 0x-hexadecimal, sizes may end in K or M.
// Throws Cm3Error with a message for the user.
Cm3SimOptions parseCm3SimArguments(const QStringList &args, const Cm3DeviceLookup &lookup);

// The RAM blocks a device has besides its main RAM (AHB SRAM, USB SRAM, the
// second SRAM bank), by device name.
QVector<Cm3Region> extraRamBlocks(const QString &device);

// The status registers the start-up code of a device's family waits on, by
// the family the device name belongs to (LPC13, LPC15, LPC175/176, LPC177/178,
// ATSAM3S, ATSAM3A/ATSAM3X); empty for a name of no family.
QVector<Cm3StatusRegister> clockStatusRegisters(const QString &device);

// Plain-memory blocks for the registers outside `mapped`: the 16 KiB-aligned
// block around each one, less what `mapped` already holds, adjacent blocks
// joined. Sorted by base.
QVector<Cm3Region> registerBlocks(const QVector<quint32> &registers, const QVector<Cm3Region> &mapped);

QString cm3SimUsage();

} // namespace velmora::platform
