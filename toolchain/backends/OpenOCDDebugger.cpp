/*
 * Connects the debugger base to OpenOCD, which serves gdb and also programs the flash. The device
 * name selects the memory map and family script, and the plan built from them becomes the server
 * command. Flash operations go to a job object that runs on its own.
 */
#include "toolchain/backends/OpenOCDDebugger.h"

#include "core/project/ProjectDefinitionUnit.h"
#include "platform/InstallPaths.h"

namespace velmora::toolchain {

TOpenOCDDebugger::TOpenOCDDebugger(TIDEDebugger *owner)
    : TEmbeddedDebugger(owner, 2, QStringLiteral("OCD"), QStringLiteral("OpenOCD GDB Server"), true, true)
    , m_adapter(DefaultOpenOCDAdapter())
{
}

void TOpenOCDDebugger::setAdapter(const QStringList &adapter)
{
    m_adapter = adapter;
    // The flash job keeps a separate adapter list, so both must change together or server and
    // flash would use different adapters.
    m_flash.setOpenOCDAdapter(adapter);
}

bool TOpenOCDDebugger::ServerCommand(TCompilerCommand &command, QString &error) const
{
    const QString device = ProjectDevice();
    const TToolPlan plan = OpenOCDServerPlan(platform::programPath(QStringLiteral("Bin/openocd")), device,
                                             OpenOCDDeviceMemory(device),
                                             platform::programPath(QStringLiteral("OpenOCD")), m_adapter, m_port);
    command = plan.command;
    error = plan.error;
    // The plan holds either a command or a reason, so an empty reason means success.
    return error.isEmpty();
}

QString TOpenOCDDebugger::RemoteTarget() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

QList<TGdbCommand> TOpenOCDDebugger::ConnectCommands(const QString &elfPath) const
{
    return OpenOCDConnectCommands(elfPath);
}

void TOpenOCDDebugger::FlashOperation(int kind, const QString &fileName)
{
    core::TIDEProject *project = Project();
    if (!project)
        return;
    m_flash.startOpenOCD(kind, project->Device(), ProjectOutputFile(*project, QStringLiteral("hex")), fileName);
}

} // namespace velmora::toolchain
