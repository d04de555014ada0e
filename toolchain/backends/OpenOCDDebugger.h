#pragma once

// The OpenOCD back end: Bin/openocd of the installation tree as GDB server
// on 127.0.0.1:3333 with the device family's script, and as flash
// programmer. It only builds commands (EmbeddedFlashUtils); the base starts,
// watches and stops the server. Qt Core only.

#include "toolchain/debug/EmbeddedDebuggerUtils.h"
#include "toolchain/backends/EmbeddedFlashUtils.h"

#include <QStringList>

namespace velmora::toolchain {

class TOpenOCDDebugger : public TEmbeddedDebugger
{
    Q_OBJECT
public:
    static constexpr int DefaultPort = 3333;

    explicit TOpenOCDDebugger(TIDEDebugger *owner);

    bool ServerCommand(TCompilerCommand &command, QString &error) const override;
    int ServerPort() const override { return m_port; }
    QString RemoteTarget() const override;
    QList<TGdbCommand> ConnectCommands(const QString &elfPath) const override;
    void FlashOperation(int kind, const QString &fileName) override;

    // The adapter's arguments (DefaultOpenOCDAdapter() unless set): tests
    // use OpenOCD's dummy adapter. Tests give the server another port.
    void setAdapter(const QStringList &adapter);
    const QStringList &adapter() const { return m_adapter; }
    void setPort(int port) { m_port = port; }
    TFlashJob &flashJob() { return m_flash; }

private:
    int m_port = DefaultPort;
    QStringList m_adapter;
    TFlashJob m_flash;
};

} // namespace velmora::toolchain
