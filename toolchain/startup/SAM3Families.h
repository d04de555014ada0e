#pragma once

// The SAM3S family (templates STARTUP_ATSAM3SX + package letter) and the
// SAM3X family, which also serves the SAM3A parts (STARTUP_ATSAM3XX and
// STARTUP_ATSAM3AX + package letter): PLLA fed by the crystal or the internal
// fast RC oscillator, the master clock source and prescaler, the watchdog and
// the embedded flash controllers (two on the SAM3X family).

#include "toolchain/startup/DeviceFamilies.h"

namespace velmora::toolchain {

TDeviceFamilyRoutines SAM3SFamilyRoutines();
TDeviceFamilyRoutines SAM3XFamilyRoutines();

} // namespace velmora::toolchain
