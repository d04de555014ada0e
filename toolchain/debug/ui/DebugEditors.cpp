/*
 * Keeps one unowned pointer to the installed editors, null until one is set.
 */
#include "toolchain/debug/ui/DebugEditors.h"

namespace velmora::toolchain::ui {

namespace {
IDebugEditors *g_editors = nullptr;
}

IDebugEditors *DebugEditors() { return g_editors; }
void setDebugEditors(IDebugEditors *editors) { g_editors = editors; }

} // namespace velmora::toolchain::ui
