#pragma once

#include <QString>

namespace velmora::platform {

// The program's folder: the installation tree that holds Bin/, Libs/, McuDefs/,
// User/ and the settings files. VELMORA_HOME overrides it (tests point it at a
// temporary tree); otherwise it is the folder of the running executable.
QString programDir();

// A path inside the program's folder; `relative` may use '/' or '\'.
QString programPath(const QString &relative);

// Tests and tools may set the folder explicitly; an empty text restores the
// default rule above.
void setProgramDirOverride(const QString &dir);

} // namespace velmora::platform
