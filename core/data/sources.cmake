# Containers, compressed and component texts, general helpers, INI texts and
# the resource library.
list(APPEND VELMORA_SOURCES
  DataFile.h DataFile.cpp ComponentText.h ComponentText.cpp TovalekUtils.h
  TovalekUtils.cpp EmbeddedCompilerUtils.h EmbeddedCompilerUtils.cpp StreamIniFiles.h
  StreamIniFiles.cpp ResourceLibrary.h ResourceLibrary.cpp)
