#pragma once

// The editor's view of the debugger's session: IDebugSession over the
// session driver, and the execution line carried to the source documents
// (the stopped-at file is activated, opened when it is not, its caret and
// execution line set; every other document loses its execution line).

#include "toolchain/debug/DebugSession.h"

#include <QObject>
#include <QPointer>

namespace velmora::toolchain {
class TIDEDebugger;
}

namespace velmora::shell {

class TDebugSessionAdapter : public QObject, public toolchain::IDebugSession
{
    Q_OBJECT
public:
    explicit TDebugSessionAdapter(toolchain::TIDEDebugger *debugger, QObject *parent = nullptr);

    bool InSession() const override;
    bool ProgramStopped() const override;
    QList<toolchain::TRegisterRow> RegisterRows() const override;
    QList<toolchain::TVariableRow> GlobalVariables() const override;
    void SendCommand(const QString &command, const QString &argument) override;
    void Request(const QString &command, const QString &argument, toolchain::TDebugAnswerHandler onAnswer) override;

    // Shows line (1-based) of fileName as the execution line.
    static void ShowExecutionLine(const QString &fileName, int line);
    static void ClearExecutionLines();

private:
    QPointer<toolchain::TIDEDebugger> m_debugger;
};

} // namespace velmora::shell
