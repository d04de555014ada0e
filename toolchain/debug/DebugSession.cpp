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

} // namespace velmora::toolchain
