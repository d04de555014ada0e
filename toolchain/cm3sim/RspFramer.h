#pragma once

#include <QByteArray>
#include <QVector>

namespace velmora::cm3sim {

// The framing of gdb's remote serial protocol: "$payload#cs" packets with a
// two-digit hexadecimal checksum, the acknowledgements "+" and "-", and the
// interrupt byte 0x03. Bytes may arrive in any pieces.
class RspFramer
{
public:
    // The largest packet we accept (and announce as PacketSize).
    static constexpr int MaxPacket = 0x4000;

    struct Event
    {
        enum Type { Packet, Ack, Nak, Interrupt, BadPacket };
        Type type;
        QByteArray payload; // Packet only, as sent (binary data still escaped)
    };

    QVector<Event> feed(const QByteArray &bytes);

    // "$" + payload + "#" + checksum. The payload must hold no '#' or '$':
    // binary data goes through escape() first.
    static QByteArray frame(const QByteArray &payload);
    // Escapes '#', '$', '}' and '*' in binary data of a reply.
    static QByteArray escape(const QByteArray &data);
    // Undoes the escaping of binary data ("}" followed by the byte XOR 0x20).
    // False when the data ends inside an escape.
    static bool unescape(const QByteArray &data, QByteArray &out);

private:
    enum class State { Idle, Payload, Check1, Check2 };
    State m_state = State::Idle;
    QByteArray m_payload;
    bool m_overflow = false;
    char m_check1 = 0;
};

} // namespace velmora::cm3sim
