# The start-up configuration windows and their field rows.
list(APPEND VELMORA_SOURCES
  DevicePropertiesViewUtils.h DevicePropertiesViewUtils.cpp
  DeviceStartupConfigurationUnit.h DeviceStartupConfigurationUnit.cpp
  QuickDeviceStartupConfigurationUnit.h QuickDeviceStartupConfigurationUnit.cpp)
