// cm3sim: one simulated Cortex-M3 core that gdb attaches to through a pipe,
//   target remote | cm3sim --flash 0x0:512K --ram 0x10000000:32K
// gdb's remote protocol runs on standard input and output; messages go to
// standard error.
#include "core/base/Exceptions.h"
#include "platform/InstallPaths.h"
#include "toolchain/cm3sim/Cm3SimOptions.h"
#include "toolchain/cm3sim/RspServer.h"
#include "toolchain/devices/DeviceDefinitionUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>

#include <unicorn/unicorn.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <memory>
#include <poll.h>
#include <unistd.h>

using namespace velmora;
using namespace velmora::platform;
using namespace velmora::cm3sim;

namespace {

// Execution slice between two looks at the input: the delay of an interrupt.
constexpr int SliceMicros = 50000;

bool writeAll(const QByteArray &bytes)
{
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}

// Reads what standard input holds, waiting at most `timeoutMs` (-1: until
// something comes). False at the end of input or on an error.
bool readInput(int timeoutMs, QByteArray &bytes)
{
    bytes.clear();
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    int ready;
    do
        ready = ::poll(&fd, 1, timeoutMs);
    while (ready < 0 && errno == EINTR);
    if (ready < 0)
        return false;
    if (ready == 0)
        return true;
    char buffer[4096];
    ssize_t n;
    do
        n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    while (n < 0 && errno == EINTR);
    if (n <= 0)
        return false;
    bytes = QByteArray(buffer, int(n));
    return true;
}

// Flash, RAM and register addresses of a device from its definition in
// McuDefs/ of the installation.
bool lookupDevice(const QString &device, Cm3Device &found, QString &error)
{
    if (toolchain::FindDeviceDefinitionFile(device).isEmpty()) {
        error = QStringLiteral("no device definition for %1 in %2")
                    .arg(device, QDir::toNativeSeparators(programPath(QStringLiteral("McuDefs"))));
        return false;
    }
    QString texts[4];
    toolchain::TDeviceDefinition definition;
    try {
        toolchain::GetDeviceMemoryMap(device, texts[0], texts[1], texts[2], texts[3]);
        definition = toolchain::LoadDeviceDefinition(device);
    } catch (const core::EVelmoraException &e) {
        error = QStringLiteral("device definition of %1: %2").arg(device, e.message());
        return false;
    }
    quint32 values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = texts[i].mid(1).toUInt(&ok, 16);
        if (!texts[i].startsWith(QLatin1Char('$')) || !ok) {
            error = QStringLiteral("device definition of %1: no memory map").arg(device);
            return false;
        }
    }
    found.name = definition.DeviceName.isEmpty() ? device : definition.DeviceName;
    found.flash = {values[0], values[1], Cm3Region::Flash};
    found.ram = {values[2], values[3], Cm3Region::Ram};
    for (const toolchain::TRegisterDeclaration &r :
         toolchain::ReadRegisterDeclarations(definition.RegisterDefinition, found.name)) {
        bool ok = false;
        const quint32 address = r.Address.mid(1).toUInt(&ok, 16);
        if (r.Address.startsWith(QLatin1Char('$')) && ok)
            found.registers.append(address);
    }
    return true;
}

int serve(RspServer &server)
{
    QByteArray input;
    while (!server.finished()) {
        if (server.running()) {
            if (!readInput(0, input))
                return 0;
            if (!input.isEmpty() && !writeAll(server.receive(input)))
                return 0;
            if (!writeAll(server.run(SliceMicros)))
                return 0;
        } else {
            if (!readInput(-1, input))
                return 0;
            if (!writeAll(server.receive(input)))
                return 0;
        }
    }
    // gdb acknowledges the last reply (to vKill or D) before it lets go of
    // the pipe; leaving earlier breaks its write. The wait ends at the
    // acknowledgement, the end of input, or after a while without input.
    while (server.awaitingAck()) {
        if (!readInput(2000, input) || input.isEmpty())
            return 0;
        server.receive(input);
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    // The program's folder is the installation tree above Bin/.
    if (qEnvironmentVariableIsEmpty("VELMORA_HOME"))
        setProgramDirOverride(QDir(app.applicationDirPath()).filePath(QStringLiteral("..")));

    // The form of the arguments is checked at once (a stand-in device: no
    // file is read); the device definition is read with the machine.
    const Cm3DeviceLookup formOnly = [](const QString &device, Cm3Device &found, QString &) {
        found.name = device;
        found.flash = {0x0, 0x1000, Cm3Region::Flash};
        found.ram = {0x10000000, 0x400, Cm3Region::Ram};
        return true;
    };
    try {
        if (parseCm3SimArguments(args, formOnly).help) {
            std::fputs(qPrintable(cm3SimUsage()), stdout);
            std::printf("Built with Unicorn %d.%d.%d.\n", UC_API_MAJOR, UC_API_MINOR, UC_API_PATCH);
            return 0;
        }
    } catch (const Cm3Error &e) {
        std::fprintf(stderr, "cm3sim: %s\n", e.what());
        return 1;
    }

    // gdb going away shows as the end of input, not as a signal; an
    // interrupt reaches us from gdb as a byte.
    std::signal(SIGPIPE, SIG_IGN);
    if (!isatty(STDIN_FILENO))
        std::signal(SIGINT, SIG_IGN);

    // gdb waits for the answer to its first packet with a time-out, from
    // the moment it started us: nothing slow comes before the first read.
    // The device definition is read and the machine (Unicorn, the memory
    // map) made when the first packet that needs them arrives; gdb's
    // handshake is answered without them.
    std::unique_ptr<Cm3Machine> machine;
    int failure = 0; // the exit code of a failed set-up
    RspServer server([&]() -> Cm3Machine & {
        failure = 1;
        const Cm3SimOptions options = parseCm3SimArguments(args, lookupDevice);
        failure = 2;
        machine = std::make_unique<Cm3Machine>(options.regions, options.vectorTable, options.statusRegisters,
                                               options.memoryMode);
        failure = 0;
        return *machine;
    });
    try {
        return serve(server);
    } catch (const Cm3Error &e) {
        std::fprintf(stderr, "cm3sim: %s\n", e.what());
        return failure ? failure : 2;
    }
}
