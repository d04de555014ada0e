#pragma once

// The J-Link back end: SEGGER's GDB server (JLinkGDBServer or
// JLinkGDBServerCL of the J-Link folder) on 127.0.0.1:2331, and J-Flash for
// the flash operations. It only builds commands (EmbeddedFlashUtils); the
// base starts, watches and stops the server. Qt Core only.

#include "toolchain/debug/EmbeddedDebuggerUtils.h"
#include "toolchain/backends/EmbeddedFlashUtils.h"

#include <QString>
#include <QStringList>

namespace velmora::toolchain {

class TJLINKDebugger : public TEmbeddedDebugger
{
    Q_OBJECT
public:
    static constexpr int DefaultPort = 2331;

    explicit TJLINKDebugger(TIDEDebugger *owner);

    // The copies of the debugger settings (LoadSettings takes them).
    QString Protocol = QStringLiteral("JTAG");
    bool UseGUIMode = false;
    QString ToolPath;
    bool MinimizeJFlash = false; // the desktop decides how J-Flash's window opens
    int Speed = 500;             // kept; the connection asks for 500K
    QStringList ScriptPaths;
    QStringList TargetCorrespondence;

    void LoadSettings() override;
    bool ServerCommand(TCompilerCommand &command, QString &error) const override;
    int ServerPort() const override { return m_port; }
    QString RemoteTarget() const override;
    QList<TGdbCommand> ConnectCommands(const QString &elfPath) const override;
    void FlashOperation(int kind, const QString &fileName) override;

    // Tests give the server another port.
    void setPort(int port) { m_port = port; }
    // The copies as settings (what the command builders take).
    core::TDebuggerSettings settingsCopy() const;
    TFlashJob &flashJob() { return m_flash; }

private:
    int m_port = DefaultPort;
    TFlashJob m_flash;
};

} // namespace velmora::toolchain
