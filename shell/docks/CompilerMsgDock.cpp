// The Messages window in its dock.
#include "platform/ui/DockClient.h"
#include "toolchain/messages/ui/CompilerMsgForm.h"

namespace {

const velmora::platform::ui::TDockFormRegistration registration(
    QStringLiteral("CompilerMsgForm"),
    [](QWidget *parent) -> QWidget * { return new velmora::toolchain::ui::TCompilerMsgForm(parent); });

} // namespace
