# Start-up configuration: field model, device families, project platform,
# start-up unit and linker script generation.
list(APPEND VELMORA_SOURCES
  DevicePropertiesUnit.h DevicePropertiesUnit.cpp DeviceFamilies.h DeviceFamilies.cpp
  ClockLimits.h ClockLimits.cpp LPC13xxFamilies.h LPC13xxFamilies.cpp LPC17xxFamilies.h
  LPC17xxFamilies.cpp SAM3Families.h SAM3Families.cpp ARMPlatformManagement.h
  ARMPlatformManagement.cpp)
