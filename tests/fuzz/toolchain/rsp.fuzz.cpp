// The simulator's protocol layer must answer any bytes gdb (or anything else
// on its pipe) may send: framing errors, bad packets, wild addresses and
// resumes into garbage code never crash or hang it.
#include "toolchain/cm3sim/Cm3Machine.h"
#include "toolchain/cm3sim/RspServer.h"

#include <cstddef>
#include <cstdint>
#include <memory>

using namespace velmora::cm3sim;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    try {
        // Both memory modes, by the input's length.
        Cm3Machine machine({{0x0, 16 * 1024, Cm3Region::Flash}, {0x10000000, 4 * 1024, Cm3Region::Ram}}, 0x0, {},
                           size % 2 ? Cm3MemoryMode::Exact : Cm3MemoryMode::Fast);
        RspServer server(machine);
        // As a packet payload, and as raw bytes on the pipe.
        server.handle(bytes);
        server.receive(bytes);
        for (int i = 0; i < 3 && server.running(); ++i)
            server.run(500);
        if (server.running())
            server.receive(QByteArray(1, '\x03'));
    } catch (const Cm3Error &) {
    }
    return 0;
}
