#pragma once

// What the clock system of each device family can run, as its user manual or
// data sheet gives it: the oscillator, the PLL's input, oscillator (FCCO or
// VCO) and output ranges, the multiplier and divider ranges, the core and
// peripheral clock limits and the flash access time each clock needs. The
// check holds a start-up configuration against its family's limits; the
// configuration windows show its findings as red rows with their reasons and
// the build stops on them before the compiler runs.

#include "toolchain/startup/DeviceFamilies.h"
#include "toolchain/startup/DevicePropertiesUnit.h"

#include <QList>
#include <QString>

#include <vector>

namespace velmora::toolchain {

// One limit: the lowest and highest value allowed (in Hz for frequencies)
// and the document and section it comes from.
struct TClockLimit
{
    qint64 min;
    qint64 max;
    const char *source;
};

// Flash access in `clocks` CPU clocks serves a CPU clock up to maxClock.
struct TFlashAccessTime
{
    int clocks;
    qint64 maxClock;
};

struct TClockLimits
{
    TClockLimit oscillator;      // crystal on the main oscillator
    TClockLimit pllInput;        // clock entering the PLL (after its pre-divider)
    TClockLimit pllOscillator;   // FCCO (NXP) or PLLA output (SAM3)
    TClockLimit pllOutput;       // PLL output clock (NXP)
    TClockLimit multiplier;      // M (NXP), MULA (SAM3)
    TClockLimit divider;         // N (LPC176x), P (other NXP), DIVA (SAM3)
    TClockLimit coreClock;       // CPU / master clock
    TClockLimit coreClockFast;   // the 120 MHz parts (define "120MHZ")
    TClockLimit peripheralClock; // a peripheral's clock
    std::vector<TFlashAccessTime> flash; // fewest clocks first
    const char *flashSource;
    TClockLimit multiplierFromRtc = {0, 0, ""}; // LPC176x: M with the 32 kHz RTC oscillator as the source
};

const TClockLimits &clockLimits(TDeviceFamilyId family);

// The family's check, on the edit values (ComputeInfo has run).
void CheckFamilyClocks(TDeviceFamilyId family, TDeviceStartupProperties &properties,
                       QList<TConfigurationProblem> &problems);

// True when a clock in use comes from the crystal (the edit values choose
// the sources; ComputeInfo need not have run).
bool FamilyCrystalInUse(TDeviceFamilyId family, TDeviceStartupProperties &properties);

// Runs the family's ComputeInfo when the device has one. When it fails on
// damaged values the information values are left as they were, the memory
// fields still follow the link mode, the failure's message goes to
// `failure` and the result is false.
bool ComputeClocks(TDeviceStartupProperties &properties, QString *failure = nullptr);

// The problems of the values being edited: runs ComputeInfo, then the
// family's check and the memory areas' check (a memory value of more than
// 32 bits while the linker script is automatic). A value the clocks are
// computed from that is none (a crystal that is no frequency, a spin value
// outside its range, a list value that is no number) is named instead of
// the family's check.
QList<TConfigurationProblem> CheckStartupConfiguration(TDeviceStartupProperties &properties);

// False when a value the clocks are computed from is none (the crystal no
// frequency, a spin value outside its range, a list value no number).
bool StartupInputsUsable(TDeviceStartupProperties &properties);

// The same on the committed values (what the build generates from); the
// edit values are left as they were.
QList<TConfigurationProblem> CheckCommittedConfiguration(TDeviceStartupProperties &properties);

// A memory value ("$" and hexadecimal digits) whose number needs more than
// 32 bits.
bool MemoryValueBeyond32Bits(const QString &value);

// A memory value read as the linker script takes it: "$" followed by
// hexadecimal digits (no blank, no other sign) whose number fits 32 bits.
// Anything else has no number; its State (erroneous for a text that is not
// "$" and digits, out of range for "$" alone or more than 32 bits) and the
// reason, such as "more than 32 bits", are given instead.
struct TMemoryValue
{
    bool valid = false;
    quint32 number = 0;
    qint32 state = fsValid;
    QString reason;
};
TMemoryValue ReadMemoryValue(const QString &value);

// The build's row for a problem.
QString ConfigurationProblemRow(const TConfigurationProblem &problem);

} // namespace velmora::toolchain
