# Device definitions: the definition model, its file and register declarations,
# and the functions that read definitions by device name.
list(APPEND VELMORA_SOURCES
  DeviceDefinitionUnit.h DeviceDefinitionUnit.cpp DeviceDefinitionUtils.h
  DeviceDefinitionUtils.cpp)
