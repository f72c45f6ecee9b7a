/*
 * Turns the bytes read from one peer into whole messages, and builds the bytes each side sends.
 * CReader::Feed appends to a held buffer. Next walks a CCursor over that buffer from m_pos, and
 * the sender and code decide which of text, format and data follow. It moves m_pos only once every
 * part is present, so a short read leaves the held bytes as they were for the next Feed. A fault
 * clears the buffer and lasts for good. The encoders write the same layout, with PutU32 giving
 * little-endian lengths.
 */
#include "IPCWire.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace IPCWire
{
namespace
{
// Cursor over the held bytes; every take fails quietly when bytes run out.
class CCursor
{
public:
    CCursor(const std::string& buffer, std::size_t pos) : m_buffer(buffer), m_pos(pos) {}
    std::size_t Pos() const { return m_pos; }
    bool Byte(int& out)
    {
        if (m_pos + 1 > m_buffer.size())
            return false;
        out = static_cast<unsigned char>(m_buffer[m_pos++]);
        return true;
    }
    bool U32(std::uint32_t& out)
    {
        if (m_pos + 4 > m_buffer.size())
            return false;
        const auto* p = reinterpret_cast<const unsigned char*>(m_buffer.data() + m_pos);
        out = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
        m_pos += 4;
        return true;
    }
    bool Bytes(std::uint32_t n, std::string& out)
    {
        // Written as size minus pos so that a length near 2^32 cannot overflow a sum; pos never
        // passes size, so the subtraction cannot wrap.
        if (m_buffer.size() - m_pos < n)
            return false;
        out.assign(m_buffer, m_pos, n);
        m_pos += n;
        return true;
    }

private:
    const std::string& m_buffer;
    std::size_t m_pos;
};

void PutU32(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
}

const char* FaultText(Fault fault)
{
    switch (fault)
    {
    case Fault::NONE: return "none";
    case Fault::BAD_CODE: return "malformed message";
    case Fault::STRING_TOO_LONG: return "string too long";
    case Fault::DATA_TOO_LONG: return "data too long";
    }
    return "malformed message";
}

void CReader::Feed(const void* bytes, std::size_t length)
{
    // A reader in fault drops every later byte; an empty feed changes nothing.
    if (m_fault != Fault::NONE || length == 0)
        return;
    // Consumed bytes are dropped before appending, so the buffer holds only the unread tail, with
    // m_pos back at its start.
    if (m_pos > 0)
    {
        m_buffer.erase(0, m_pos);
        m_pos = 0;
    }
    m_buffer.append(static_cast<const char*>(bytes), length);
}

CReader::Result CReader::Fail(Fault fault)
{
    m_fault = fault;
    m_buffer.clear();
    m_pos = 0;
    return FAULT;
}

CReader::Result CReader::Next(Message& out)
{
    if (m_fault != Fault::NONE)
        return FAULT;
    // The cursor starts at m_pos and only its end position is kept, so NEED_MORE leaves the reader
    // unchanged, and the same message is parsed again from its code once more bytes arrive.
    CCursor c(m_buffer, m_pos);
    int code = 0;
    if (!c.Byte(code))
        return NEED_MORE;

    // Which parts follow the code; the first message must be CONNECT.
    bool text = false, format = false, data = false;
    if (m_from == Sender::SERVER)
    {
        switch (code)
        {
        case ADVISE: text = format = data = true; break;
        case CONNECT:
        case FAIL:
        case ADVISE_START:
        case ADVISE_STOP:
        case DISCONNECT: break;
        // Server replies are bare codes except ADVISE; a code such as EXECUTE from a server
        // faults.
        default: return Fail(Fault::BAD_CODE);
        }
    }
    else if (!m_bConnectSeen)
    {
        if (code != CONNECT)
            return Fail(Fault::BAD_CODE);
        text = true;
    }
    else
    {
        switch (code)
        {
        case EXECUTE: format = data = true; break;
        case REQUEST: text = format = true; break;
        case POKE: text = format = data = true; break;
        case ADVISE_START:
        case ADVISE_STOP: text = true; break;
        case DISCONNECT: break;
        default: return Fail(Fault::BAD_CODE);
        }
    }

    Message m;
    m.code = code;
    std::uint32_t n = 0;
    if (text)
    {
        if (!c.U32(n))
            return NEED_MORE;
        // The length is checked before its bytes are awaited, so an oversized length faults at
        // once instead of waiting for up to 4 GiB.
        if (n > kMaxString)
            return Fail(Fault::STRING_TOO_LONG);
        if (!c.Bytes(n, m.text))
            return NEED_MORE;
    }
    if (format && !c.Byte(m.format))
        return NEED_MORE;
    if (data)
    {
        if (!c.U32(n))
            return NEED_MORE;
        if (n > kMaxData)
            return Fail(Fault::DATA_TOO_LONG);
        if (!c.Bytes(n, m.data))
            return NEED_MORE;
    }

    // Example: a client CONNECT with topic "Orient" is 1 + 4 + 6 = 11 bytes; m_pos becomes 11 and,
    // when nothing more was fed, the buffer empties.
    m_pos = c.Pos();
    if (m_pos == m_buffer.size())
    {
        m_buffer.clear();
        m_pos = 0;
    }
    // Only a complete client CONNECT sets the flag, so a truncated one is read again as the first
    // message.
    if (code == CONNECT && m_from == Sender::CLIENT)
        m_bConnectSeen = true;
    out = std::move(m);
    return MESSAGE;
}

std::string EncodeCode(unsigned char code) { return std::string(1, static_cast<char>(code)); }

std::string EncodeText(unsigned char code, const std::string& text)
{
    std::string out = EncodeCode(code);
    PutU32(out, static_cast<std::uint32_t>(text.size()));
    out += text;
    return out;
}

std::string EncodeAdvise(const std::string& item, unsigned char format, const void* data, std::uint32_t size)
{
    std::string out = EncodeText(ADVISE, item);
    out.push_back(static_cast<char>(format));
    PutU32(out, size);
    out.append(static_cast<const char*>(data), size);
    return out;
}

// Example: "12" gives '1', '2', 0, 0; "1234" gives '1', '2', '3', 0; null gives four zeros.
void AdvisePayload(const char* text, unsigned char out[4])
{
    std::memset(out, 0, 4);
    for (int i = 0; i < 3 && text && text[i]; ++i)
        out[i] = static_cast<unsigned char>(text[i]);
}

// strtol saturates at LONG_MAX or LONG_MIN on overflow; the clamps map that, and any long beyond
// int, to INT_MAX or INT_MIN, so "99999999999" gives INT_MAX where long is 64-bit.
int ItemNumber(const char* text)
{
    if (!text)
        return 0;
    long v = std::strtol(text, nullptr, 10);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}
}
