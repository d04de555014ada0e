#include "toolchain/debug/DebugSession.h"

namespace velmora::toolchain {

namespace {
IDebugSession *g_session = nullptr;
} // namespace

IDebugSession *DebugSession()
{
    return g_session;
}

void setDebugSession(IDebugSession *session)
{
    g_session = session;
}

QString LocalVariableQuery(const QString &name)
{
    return QStringLiteral("\"LOCAL_VAR:NAME=") + name + QStringLiteral(":ADDR=%x:HEX=%x:DEC=%lld\\n\",&") + name
           + QLatin1Char(',') + name + QLatin1Char(',') + name;
}

} // namespace velmora::toolchain
