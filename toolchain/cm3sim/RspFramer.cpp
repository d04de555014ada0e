/*
 * Turns a byte stream into protocol events and builds the packets that go back. feed() is a state
 * machine whose state, payload and first checksum digit live in members, so a packet split over
 * several calls is picked up where it stopped. frame(), escape() and unescape() keep no state.
 * Payloads leave feed() with their escapes intact, since only the reader of a command knows
 * whether it carries binary data.
 */
#include "toolchain/cm3sim/RspFramer.h"

namespace velmora::cm3sim {

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

QVector<RspFramer::Event> RspFramer::feed(const QByteArray &bytes)
{
    QVector<Event> events;
    for (const char c : bytes) {
        switch (m_state) {
        case State::Idle:
            if (c == '$') {
                m_payload.clear();
                m_overflow = false;
                m_state = State::Payload;
            } else if (c == '+') {
                events.append(Event{Event::Ack, {}});
            } else if (c == '-') {
                events.append(Event{Event::Nak, {}});
            } else if (c == '\x03') {
                events.append(Event{Event::Interrupt, {}});
            }
            // Anything else between packets is line noise.
            break;
        case State::Payload:
            if (c == '#') {
                m_state = State::Check1;
            } else if (c == '$') {
                // A new packet starts before the old one ended: the old one
                // was cut off.
                events.append(Event{Event::BadPacket, {}});
                m_payload.clear();
                m_overflow = false;
            } else if (m_payload.size() < MaxPacket) {
                m_payload.append(c);
            } else {
                // The surplus byte is dropped but reading goes on to the '#', so the whole packet
                // is refused once its checksum digits are in.
                m_overflow = true;
            }
            break;
        case State::Check1:
            m_check1 = c;
            m_state = State::Check2;
            break;
        case State::Check2: {
            m_state = State::Idle;
            const int hi = hexDigit(m_check1);
            const int lo = hexDigit(c);
            // Eight bits wide on purpose: the checksum is the byte sum modulo 256. "OK" gives 0x4f
            // + 0x4b = 0x9a, so it arrives as "$OK#9a".
            quint8 sum = 0;
            for (const char p : std::as_const(m_payload))
                sum += quint8(p);
            if (m_overflow || hi < 0 || lo < 0 || sum != quint8(hi * 16 + lo))
                events.append(Event{Event::BadPacket, {}});
            else
                events.append(Event{Event::Packet, m_payload});
            m_payload.clear();
            break;
        }
        }
    }
    return events;
}

QByteArray RspFramer::frame(const QByteArray &payload)
{
    quint8 sum = 0;
    for (const char c : payload)
        sum += quint8(c);
    // The padding keeps two digits for small sums: 5 becomes "05", and an empty payload becomes
    // "$#00".
    return '$' + payload + '#' + QByteArray::number(sum, 16).rightJustified(2, '0');
}

QByteArray RspFramer::escape(const QByteArray &data)
{
    QByteArray out;
    out.reserve(data.size());
    for (const char c : data) {
        // '*' is included because it marks run-length encoding in replies. '}' itself becomes
        // "}]", as 0x7d ^ 0x20 is 0x5d.
        if (c == '#' || c == '$' || c == '}' || c == '*') {
            out.append('}');
            out.append(char(c ^ 0x20));
        } else {
            out.append(c);
        }
    }
    return out;
}

bool RspFramer::unescape(const QByteArray &data, QByteArray &out)
{
    out.clear();
    out.reserve(data.size());
    for (int i = 0; i < data.size(); ++i) {
        if (data[i] == '}') {
            if (++i >= data.size())
                return false;
            out.append(char(data[i] ^ 0x20));
        } else {
            out.append(data[i]);
        }
    }
    return true;
}

} // namespace velmora::cm3sim
