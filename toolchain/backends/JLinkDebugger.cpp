/*
 * Holds its own copies of the debugger settings and turns them into commands through the shared
 * J-Link builders. LoadSettings fills the copies, settingsCopy packs them into a fresh settings
 * object, and both the server command and the flash operation start from that object, so a copy
 * changed after loading counts from the next command on.
 */
#include "toolchain/backends/JLinkDebugger.h"

#include "core/settings/ApplicationSettings.h"
#include "core/project/ProjectDefinitionUnit.h"

namespace velmora::toolchain {

TJLINKDebugger::TJLINKDebugger(TIDEDebugger *owner)
    : TEmbeddedDebugger(owner, 1, QStringLiteral("JLINK"), QStringLiteral("JLink GDB Server"), true, true)
{
}

void TJLINKDebugger::LoadSettings()
{
    TEmbeddedDebugger::LoadSettings();
    const core::TDebuggerSettings *s = DebuggerSettings();
    // Without settings the copies keep what they had, at first the class defaults such as JTAG.
    if (!s)
        return;
    Protocol = s->Protocol;
    UseGUIMode = s->UseGUIMode;
    ToolPath = s->ToolPath;
    MinimizeJFlash = s->MinimizeJFlash;
    Speed = s->Speed;
    ScriptPaths = s->ScriptPaths;
    TargetCorrespondence = s->TargetCorrespondence;
}

core::TDebuggerSettings TJLINKDebugger::settingsCopy() const
{
    // A setting the builders need must be copied both in LoadSettings and here, or they see its
    // default.
    core::TDebuggerSettings s;
    s.Protocol = Protocol;
    s.UseGUIMode = UseGUIMode;
    s.ToolPath = ToolPath;
    s.MinimizeJFlash = MinimizeJFlash;
    s.Speed = Speed;
    s.ScriptPaths = ScriptPaths;
    s.TargetCorrespondence = TargetCorrespondence;
    s.UseFlash = UseFlash;
    s.FlashAfterCompile = FlashAfterCompile;
    s.ShowFlashToolBar = ShowFlashToolBar;
    return s;
}

bool TJLINKDebugger::ServerCommand(TCompilerCommand &command, QString &error) const
{
    const TToolPlan plan = JLinkServerPlan(settingsCopy(), ProjectDevice(), m_port);
    command = plan.command;
    error = plan.error;
    // An empty error text is what marks the plan as runnable.
    return error.isEmpty();
}

QString TJLINKDebugger::RemoteTarget() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

QList<TGdbCommand> TJLINKDebugger::ConnectCommands(const QString &elfPath) const
{
    return JLinkConnectCommands(elfPath);
}

void TJLINKDebugger::FlashOperation(int kind, const QString &fileName)
{
    core::TIDEProject *project = Project();
    if (!project)
        return;
    m_flash.startJFlash(settingsCopy(), kind, project->Device(), ProjectOutputFile(*project, QStringLiteral("hex")),
                        fileName);
}

} // namespace velmora::toolchain
