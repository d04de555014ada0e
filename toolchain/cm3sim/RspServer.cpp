/*
 * Answers gdb's packets by driving one simulated machine. receive() feeds raw bytes to the framer
 * and passes each good packet to handle(), which dispatches on the first letter; the result is
 * framed by send(), which also keeps it for a resend. A continue command only sets the running
 * flag, and its answer comes later, from run() when the machine stops or from receive() when an
 * interrupt arrives. Machine access goes through machine(), which creates it on first use. An
 * empty reply tells gdb that a command is not supported, while "E01" reports a bad or failed one.
 */
#include "toolchain/cm3sim/RspServer.h"

#include <QList>

#include <optional>
#include <utility>

namespace velmora::cm3sim {

namespace {

const QByteArray Ok = "OK";
const QByteArray Error = "E01";
// gdb numbers xpsr 25 on M-profile cores (after the old FPA registers).
constexpr int XpsrRemoteNumber = 25;

// A hexadecimal number filling the whole text.
bool parseHex(const QByteArray &text, quint32 &value)
{
    // Eight digits are the most that fit 32 bits. The check on the sign below refuses text such as
    // "+1F", which is no plain hexadecimal number.
    if (text.isEmpty() || text.size() > 8)
        return false;
    bool ok = false;
    value = text.toUInt(&ok, 16);
    return ok && !text.startsWith('+') && !text.startsWith('-');
}

// "ADDR,LEN" as used by m, M, X and the Z packets.
bool parseAddressLength(const QByteArray &text, quint32 &address, quint32 &length)
{
    const int comma = text.indexOf(',');
    // The address must not be empty, hence > 0. A second comma lands in the length text and makes
    // parseHex() fail there.
    return comma > 0 && parseHex(text.left(comma), address) && parseHex(text.mid(comma + 1), length);
}

// For example, 0x20001000 becomes the bytes 00 10 00 20 and so the text "00100020". unword() is
// the inverse.
QByteArray word(quint32 value)
{
    // Registers travel in target byte order: little-endian.
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char(value >> (8 * i));
    return bytes.toHex();
}

bool unword(const QByteArray &hex, quint32 &value)
{
    if (hex.size() != 8)
        return false;
    const QByteArray bytes = QByteArray::fromHex(hex);
    // fromHex() skips characters that are not hex digits instead of failing, so the size alone
    // proves little: "1234567x" still yields four bytes. Converting back and comparing catches it.
    if (bytes.size() != 4 || bytes.toHex() != hex.toLower())
        return false;
    value = 0;
    for (int i = 0; i < 4; ++i)
        value |= quint32(quint8(bytes[i])) << (8 * i);
    return true;
}

QByteArray hexByte(quint32 value)
{
    return QByteArray::number(value, 16).rightJustified(2, '0');
}

// Whether a thread-id of vCont ("-1", "0", "1", "pPID.TID") names the one
// thread there is; false for another thread, nullopt when malformed.
std::optional<bool> namesOurThread(const QByteArray &text)
{
    const auto part = [](const QByteArray &t) -> std::optional<bool> {
        if (t == "-1" || t == "0")
            return true;
        quint32 n = 0;
        if (!parseHex(t, n))
            return std::nullopt;
        return n == 1;
    };
    // Without the 'p' the text is a bare thread number. With it, "p1" names a whole process and
    // "p1.1" one thread in it; both parts must match, so "p1.2" gives false.
    if (!text.startsWith('p'))
        return part(text);
    const int dot = text.indexOf('.');
    const std::optional<bool> process = part(dot < 0 ? text.mid(1) : text.mid(1, dot - 1));
    if (!process || dot < 0)
        return process;
    const std::optional<bool> thread = part(text.mid(dot + 1));
    if (!thread)
        return std::nullopt;
    return *process && *thread;
}

// Maps gdb's register number to the machine's index: 0 to 15 are the same on both sides, 25 is
// xpsr, and anything else gives -1, which callers must check before touching the machine.
int registerIndex(quint32 remoteNumber)
{
    if (remoteNumber < 16)
        return int(remoteNumber);
    if (remoteNumber == XpsrRemoteNumber)
        return Cm3Machine::XpsrIndex;
    return -1;
}

} // namespace

// sp, lr and pc carry no regnum, so gdb numbers them on from r12 as 13, 14 and 15; their order
// therefore matters. xpsr would become 16 that way and needs its explicit 25. These numbers must
// agree with registerIndex().
QByteArray cm3TargetDescription()
{
    QByteArray xml = "<?xml version=\"1.0\"?>\n"
                     "<!DOCTYPE target SYSTEM \"gdb-target.dtd\">\n"
                     "<target version=\"1.0\">\n"
                     "<architecture>arm</architecture>\n"
                     "<feature name=\"org.gnu.gdb.arm.m-profile\">\n";
    for (int i = 0; i <= 12; ++i)
        xml += "<reg name=\"r" + QByteArray::number(i) + "\" bitsize=\"32\" regnum=\""
               + QByteArray::number(i) + "\"/>\n";
    xml += "<reg name=\"sp\" bitsize=\"32\" type=\"data_ptr\"/>\n"
           "<reg name=\"lr\" bitsize=\"32\"/>\n"
           "<reg name=\"pc\" bitsize=\"32\" type=\"code_ptr\"/>\n"
           "<reg name=\"xpsr\" bitsize=\"32\" regnum=\"25\"/>\n"
           "</feature>\n"
           "</target>\n";
    return xml;
}

RspServer::RspServer(Cm3Machine &machine) : m_machine(&machine) {}

RspServer::RspServer(MachineSource source) : m_source(std::move(source)) {}

// Const because read-only commands need the machine too, which is why the members it fills are
// mutable.
Cm3Machine &RspServer::machine() const
{
    if (!m_machine) {
        // Taken first: a source that throws is not run again.
        const MachineSource source = std::exchange(m_source, {});
        // Reached with an empty source when none was given or when an earlier call threw, so later
        // commands fail quickly with the same error.
        if (!source)
            throw Cm3Error("the simulator could not be set up");
        // Only the address is kept: the machine behind the reference must outlive this server.
        m_machine = &source();
    }
    return *m_machine;
}

// Every reply that may need repeating has to pass through here, as a Nak resends m_lastSent
// unchanged without running the command again.
QByteArray RspServer::send(const QByteArray &payload)
{
    m_lastSent = RspFramer::frame(payload);
    m_awaitingAck = true;
    return m_lastSent;
}

QByteArray RspServer::receive(const QByteArray &bytes)
{
    QByteArray out;
    for (const RspFramer::Event &e : m_framer.feed(bytes)) {
        // Once finished, acknowledgements are still taken in so that awaitingAck() can turn false;
        // the first event of another type ends the batch.
        if (m_finished && e.type != RspFramer::Event::Ack)
            break;
        switch (e.type) {
        case RspFramer::Event::Ack:
            m_awaitingAck = false;
            break;
        case RspFramer::Event::Nak:
            out += m_lastSent;
            break;
        case RspFramer::Event::BadPacket:
            out += '-';
            break;
        case RspFramer::Event::Interrupt:
            if (m_running) {
                m_running = false;
                out += send(stopReply(GdbSignal::Int));
            } else {
                m_interruptPending = true;
            }
            break;
        case RspFramer::Event::Packet: {
            out += '+';
            // resume() only ever sets this flag, so it is cleared before each packet; otherwise
            // one continue would silence the replies to all later commands.
            m_resumed = false;
            const QByteArray reply = handle(e.payload);
            // Resuming answers only when the program stops; kill and reset
            // do not answer at all.
            const char c = e.payload.isEmpty() ? '\0' : e.payload[0];
            // An empty reply is not silence: it goes out as "$#00". A single step is not silent
            // either, since it has already stopped when handle() returns.
            const bool silent = m_resumed || c == 'k' || c == 'R';
            if (!silent)
                out += send(reply);
            break;
        }
        }
    }
    return out;
}

QByteArray RspServer::run(int micros)
{
    if (!m_running)
        return {};
    const int signal = machine().run(micros);
    // None means that the time slice ran out with the program still going, so m_running stays set
    // and the caller is expected to call again.
    if (signal == GdbSignal::None)
        return {};
    m_running = false;
    return send(stopReply(signal));
}

QByteArray RspServer::stopReply(int signal)
{
    // Remembered so that a later '?' repeats the reason of the latest stop. Signal 5 is sent as
    // "S05".
    m_lastSignal = signal;
    return 'S' + hexByte(quint32(signal));
}

QByteArray RspServer::handle(const QByteArray &packet)
{
    if (packet.isEmpty())
        return {};
    const QByteArray args = packet.mid(1);
    switch (packet[0]) {
    case '?':
        return stopReply(m_lastSignal);
    case 'g':
        return readRegisters();
    case 'G':
        return writeRegisters(args);
    case 'p':
        return readRegister(args);
    case 'P':
        return writeRegister(args);
    case 'm':
        return readMemory(args);
    case 'M':
        return writeMemory(args, false);
    case 'X':
        return writeMemory(args, true);
    case 'c':
        return resume(args, false, false);
    case 'C':
        return resume(args, false, true);
    case 's':
        return resume(args, true, false);
    case 'S':
        return resume(args, true, true);
    case 'Z':
        return breakpoint(packet, true);
    case 'z':
        return breakpoint(packet, false);
    case 'H':
    // With a single thread, selecting one (H) or asking whether it is alive (T) needs no look at
    // the arguments.
    case 'T':
        return Ok;
    case 'k':
        // A kill ends the simulator, except in extended mode, where gdb may
        // run the program again.
        if (m_extended)
            machine().reset();
        else
            m_finished = true;
        return {};
    case 'D':
        m_finished = true;
        return Ok;
    case '!':
        m_extended = true;
        return Ok;
    case 'R':
        machine().reset();
        return {};
    case 'q':
        return query(packet);
    case 'v':
        return vPacket(packet);
    default:
        return {};
    }
}

QByteArray RspServer::resume(const QByteArray &args, bool step, bool withSignal)
{
    // "c[ADDR]", "s[ADDR]", "Csig[;ADDR]", "Ssig[;ADDR]": the signal is not
    // delivered (there is nothing to deliver it to).
    QByteArray address = args;
    // In "C05;8000" the signal is 05 and the address 8000. The signal is parsed only to refuse
    // malformed packets.
    if (withSignal) {
        const int semi = args.indexOf(';');
        quint32 signal = 0;
        if (!parseHex(semi < 0 ? args : args.left(semi), signal))
            return Error;
        address = semi < 0 ? QByteArray() : args.mid(semi + 1);
    }
    if (!address.isEmpty()) {
        quint32 pc = 0;
        if (!parseHex(address, pc))
            return Error;
        // Done before the pending interrupt is looked at, so a new pc takes effect even when the
        // resume stops at once.
        machine().writeRegister(15, pc);
    }
    if (m_interruptPending) {
        // Cleared here so that one early interrupt stops one resume only. m_resumed stays false,
        // which lets receive() send this stop reply straight away.
        m_interruptPending = false;
        return stopReply(GdbSignal::Int);
    }
    if (step)
        return stopReply(machine().step());
    // The two flags have different lives: m_running lasts until the program stops, while m_resumed
    // only tells receive() to hold back the reply to this packet.
    m_running = true;
    m_resumed = true;
    return {};
}

QByteArray RspServer::vCont(const QByteArray &args)
{
    // "vCont;ACTION[:THREAD]...": the leftmost action naming the one thread
    // (or naming none) applies; c, s, Csig, Ssig. Signals are not delivered.
    if (args == "?")
        return "vCont;c;C;s;S";
    if (!args.startsWith(';'))
        return {};
    // Stays empty until an action applies, which is how the leftmost one wins: "vCont;s:p1.1;c"
    // steps, and the c is ignored. Later actions are still checked, so a malformed one fails the
    // whole packet before anything runs.
    std::optional<bool> step;
    for (const QByteArray &action : args.mid(1).split(';')) {
        const int colon = action.indexOf(':');
        const QByteArray kind = colon < 0 ? action : action.left(colon);
        if (kind.isEmpty())
            return Error;
        const char c = kind[0];
        quint32 signal = 0;
        // A signal has one or two digits, hence at most three characters. A bare "C" fails too,
        // because parseHex() refuses empty text.
        if (!((c == 'c' || c == 's') && kind.size() == 1)
            && !((c == 'C' || c == 'S') && kind.size() <= 3 && parseHex(kind.mid(1), signal)))
            return Error;
        std::optional<bool> ours = true;
        if (colon >= 0)
            ours = namesOurThread(action.mid(colon + 1));
        if (!ours)
            return Error;
        if (*ours && !step)
            step = c == 's' || c == 'S';
    }
    // Each action was well formed but named some other thread, so there is nothing to resume.
    if (!step)
        return Error;
    return resume({}, *step, false);
}

QByteArray RspServer::readRegisters() const
{
    QByteArray out;
    for (int i = 0; i < Cm3Machine::RegisterCount; ++i)
        out += word(machine().readRegister(i));
    return out;
}

QByteArray RspServer::writeRegisters(const QByteArray &hex)
{
    if (hex.size() != Cm3Machine::RegisterCount * 8)
        return Error;
    // All values are decoded before the first is written, so that a bad digit late in the packet
    // leaves the registers as they were.
    quint32 values[Cm3Machine::RegisterCount];
    for (int i = 0; i < Cm3Machine::RegisterCount; ++i)
        if (!unword(hex.mid(i * 8, 8), values[i]))
            return Error;
    for (int i = 0; i < Cm3Machine::RegisterCount; ++i)
        machine().writeRegister(i, values[i]);
    return Ok;
}

QByteArray RspServer::readRegister(const QByteArray &args) const
{
    quint32 n = 0;
    // Register numbers are hexadecimal in these packets: "p19" asks for 25, which is xpsr.
    if (!parseHex(args, n) || registerIndex(n) < 0)
        return Error;
    return word(machine().readRegister(registerIndex(n)));
}

QByteArray RspServer::writeRegister(const QByteArray &args)
{
    const int eq = args.indexOf('=');
    quint32 n = 0;
    quint32 value = 0;
    // "Pf=00100020" sets register 15, the pc, to 0x20001000: the number is plain hex, but the
    // value is in target byte order.
    if (eq < 0 || !parseHex(args.left(eq), n) || registerIndex(n) < 0
        || !unword(args.mid(eq + 1), value))
        return Error;
    machine().writeRegister(registerIndex(n), value);
    return Ok;
}

// Each byte takes two hex digits, so one reply carries at most (0x4000 - 8) / 2 = 8188 bytes. A
// longer request is shortened, not refused.
QByteArray RspServer::readMemory(const QByteArray &args) const
{
    quint32 address = 0;
    quint32 length = 0;
    if (!parseAddressLength(args, address, length))
        return Error;
    // The reply must fit in a packet; gdb asks again for the rest.
    length = qMin<quint32>(length, (RspFramer::MaxPacket - 8) / 2);
    QByteArray bytes;
    if (!machine().readMemory(address, length, bytes))
        return Error;
    return bytes.toHex();
}

QByteArray RspServer::writeMemory(const QByteArray &args, bool binary)
{
    const int colon = args.indexOf(':');
    quint32 address = 0;
    quint32 length = 0;
    if (colon < 0 || !parseAddressLength(args.left(colon), address, length))
        return Error;
    const QByteArray data = args.mid(colon + 1);
    QByteArray bytes;
    // X carries raw bytes with escapes, M two hex digits per byte. For M the result is converted
    // back and compared, because fromHex() would drop stray characters silently.
    if (binary) {
        if (!RspFramer::unescape(data, bytes))
            return Error;
    } else {
        bytes = QByteArray::fromHex(data);
        if (bytes.toHex() != data.toLower())
            return Error;
    }
    // The announced length counts decoded bytes, so it can only be compared after the escapes or
    // hex digits are undone.
    if (quint32(bytes.size()) != length)
        return Error;
    return machine().writeMemory(address, bytes) ? Ok : Error;
}

QByteArray RspServer::breakpoint(const QByteArray &packet, bool insert)
{
    // "Z0,ADDR,KIND" (software) and "Z1,ADDR,KIND" (hardware) both become
    // breakpoints of the simulator; watchpoints are not offered, so gdb falls
    // back to its own.
    const QList<QByteArray> parts = packet.mid(1).split(',');
    if (parts.size() < 3)
        return Error;
    // Empty rather than an error: gdb then takes the type as unsupported instead of as a failed
    // insertion.
    if (parts[0] != "0" && parts[0] != "1")
        return {};
    quint32 address = 0;
    quint32 kind = 0;
    // Whatever follows a ';' in the third field is cut off and not evaluated. The kind is checked
    // for its form but does not reach the machine.
    const QByteArray kindText = parts[2].split(';').first();
    if (parts.size() != 3 || !parseHex(parts[1], address) || !parseHex(kindText, kind))
        return Error;
    if (insert)
        machine().insertBreakpoint(address);
    else
        machine().removeBreakpoint(address);
    return Ok;
}

QByteArray RspServer::query(const QByteArray &packet) const
{
    // Numbers in this reply are hexadecimal, so the packet size goes out as "4000". Nothing in
    // query() touches the machine, which keeps it usable before the machine is made.
    if (packet.startsWith("qSupported"))
        return "PacketSize=" + QByteArray::number(RspFramer::MaxPacket, 16)
               + ";qXfer:features:read+;vContSupported+";
    if (packet.startsWith("qXfer:features:read:")) {
        // qXfer:features:read:ANNEX:OFFSET,LENGTH
        const QByteArray rest = packet.mid(int(qstrlen("qXfer:features:read:")));
        const int colon = rest.lastIndexOf(':');
        quint32 offset = 0;
        quint32 length = 0;
        if (colon < 0 || !parseAddressLength(rest.mid(colon + 1), offset, length))
            return Error;
        if (rest.left(colon) != "target.xml")
            return "E00";
        const QByteArray xml = cm3TargetDescription();
        // Reading at or past the end is no error: a lone "l" says that there is no more data.
        if (offset >= quint32(xml.size()))
            return "l";
        length = qMin<quint32>(length, RspFramer::MaxPacket / 2);
        const QByteArray chunk = xml.mid(int(offset), int(length));
        // 'l' marks the last piece and 'm' says that more follows. Offsets count bytes before
        // escaping, so the test uses the chunk's own size, not that of the escaped text.
        const bool last = offset + quint32(chunk.size()) >= quint32(xml.size());
        return (last ? "l" : "m") + RspFramer::escape(chunk);
    }
    // gdb offers to look up symbols here; OK says that none are wanted.
    if (packet == "qSymbol::")
        return Ok;
    return {};
}

QByteArray RspServer::vPacket(const QByteArray &packet)
{
    if (packet.startsWith("vRun")) {
        // Extended mode "run": start the loaded program afresh.
        machine().reset();
        return stopReply(GdbSignal::Trap);
    }
    // The text after "vCont" goes on with its separator, so "vCont?" arrives as "?" and "vCont;c"
    // as ";c".
    if (packet.startsWith("vCont"))
        return vCont(packet.mid(5));
    if (packet.startsWith("vKill")) {
        // As "k": the end of the simulator, or in extended mode of this run.
        if (m_extended)
            machine().reset();
        else
            m_finished = true;
        // Unlike 'k', this kill is answered, and receive() sends the OK even though m_finished may
        // now be set.
        return Ok;
    }
    // Other v packets, vMustReplyEmpty among them, get the empty reply; for that one it is the
    // answer gdb expects.
    return {};
}

} // namespace velmora::cm3sim
