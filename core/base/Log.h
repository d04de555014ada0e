#pragma once

#include <QString>

namespace velmora::core {

// The program keeps no log file; diagnostics (a settings key that fell back
// to its default, a damaged file that was ignored) go to standard error.
void logWarning(const QString &text);

} // namespace velmora::core
