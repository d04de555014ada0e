#pragma once

#include "toolchain/cm3sim/Cm3Machine.h"
#include "toolchain/cm3sim/RspFramer.h"

#include <QByteArray>

#include <functional>

namespace velmora::cm3sim {

// The stub side of gdb's remote protocol for one simulated core: turns the
// bytes gdb sends into machine operations and the bytes to send back. The
// caller owns the I/O: it passes what it reads to receive(), writes what comes
// back, and while running() calls run() for slices of execution, still
// passing input on so that an interrupt byte stops the program.
//
// The machine may come later: with a source, it is made when the first
// packet that needs it arrives, so that gdb's handshake (qSupported,
// vMustReplyEmpty, the target description, the thread queries, "?") is
// answered before anything slow; what the source throws leaves receive().
class RspServer
{
public:
    using MachineSource = std::function<Cm3Machine &()>;
    explicit RspServer(Cm3Machine &machine);
    explicit RspServer(MachineSource source);
    // The machine has been made.
    bool hasMachine() const { return m_machine != nullptr; }

    QByteArray receive(const QByteArray &bytes);
    // Runs the program for about `micros` microseconds; returns the stop
    // reply when it stopped, else nothing.
    QByteArray run(int micros);

    bool running() const { return m_running; }
    // gdb killed the program or detached: the simulator ends.
    bool finished() const { return m_finished; }
    // A reply went out that gdb has not acknowledged yet. gdb writes its
    // acknowledgement of the last reply (to vKill, D) before it closes the
    // pipe: ending before it comes makes that write fail on gdb's side.
    bool awaitingAck() const { return m_awaitingAck; }

    // The reply payload to one packet payload (for the stop of a resume
    // command, only once the program stops).
    QByteArray handle(const QByteArray &packet);

private:
    QByteArray send(const QByteArray &payload);
    QByteArray stopReply(int signal);
    QByteArray resume(const QByteArray &args, bool step, bool withSignal);
    QByteArray vCont(const QByteArray &args);
    QByteArray readRegisters() const;
    QByteArray writeRegisters(const QByteArray &hex);
    QByteArray readRegister(const QByteArray &args) const;
    QByteArray writeRegister(const QByteArray &args);
    QByteArray readMemory(const QByteArray &args) const;
    QByteArray writeMemory(const QByteArray &args, bool binary);
    QByteArray breakpoint(const QByteArray &packet, bool insert);
    QByteArray query(const QByteArray &packet) const;
    QByteArray vPacket(const QByteArray &packet);

    Cm3Machine &machine() const;

    mutable MachineSource m_source;
    mutable Cm3Machine *m_machine = nullptr;
    RspFramer m_framer;
    QByteArray m_lastSent;
    bool m_running = false;
    // An interrupt that came while the program was stopped (gdb between a
    // stop and its resume, as when it evaluates a breakpoint's condition):
    // the next resume stops at once with it.
    bool m_interruptPending = false;
    bool m_resumed = false; // the packet just handled set the program running
    bool m_finished = false;
    bool m_awaitingAck = false;
    bool m_extended = false;
    int m_lastSignal = GdbSignal::Trap;
};

// The target description gdb reads with qXfer:features:read (M-profile core
// registers: r0-r12, sp, lr, pc, xpsr).
QByteArray cm3TargetDescription();

} // namespace velmora::cm3sim
