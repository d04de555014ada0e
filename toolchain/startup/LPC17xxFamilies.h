#pragma once

// The LPC175x/176x family (template STARTUP_LPC1760) and the LPC177x/178x
// family (template STARTUP_LPC1780).

#include "toolchain/startup/DeviceFamilies.h"

namespace velmora::toolchain {

TDeviceFamilyRoutines LPC1760FamilyRoutines();
TDeviceFamilyRoutines LPC1780FamilyRoutines();

} // namespace velmora::toolchain
