#pragma once

// The LPC13xx family (templates STARTUP_LPC1300 and STARTUP_LPC13U00) and the
// LPC15xx family (template STARTUP_LPC1500): a system PLL fed by the internal
// RC or the system oscillator, a main clock selector, the system clock
// divider, peripheral clock dividers and the flash access time.

#include "toolchain/startup/DeviceFamilies.h"

namespace velmora::toolchain {

TDeviceFamilyRoutines LPC1300FamilyRoutines();
TDeviceFamilyRoutines LPC1500FamilyRoutines();

} // namespace velmora::toolchain
