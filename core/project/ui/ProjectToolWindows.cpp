/*
 * Holds the program's single set of entries, created empty on first use.
 */
#include "core/project/ui/ProjectToolWindows.h"

namespace velmora::core {

TProjectToolWindows &projectToolWindows()
{
    static TProjectToolWindows windows;
    return windows;
}

} // namespace velmora::core
