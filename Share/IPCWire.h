#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Framing of the wxWidgets TCP IPC protocol as the stock wx client and
// server speak it: a code byte, then per code strings (32-bit little-endian
// length, UTF-8 bytes), a format byte and data (32-bit little-endian size,
// bytes). No sockets here: each side feeds what it reads and writes what
// we encode. The service and the tools both use it.
namespace IPCWire
{
enum Code : unsigned char
{
    EXECUTE = 1,
    REQUEST = 2,
    POKE = 3,
    ADVISE_START = 4,
    ADVISE_REQUEST = 5,
    ADVISE = 6,
    ADVISE_STOP = 7,
    REQUEST_REPLY = 8,
    FAIL = 9,
    CONNECT = 10,
    DISCONNECT = 11,
};

// Longest topic or item, and longest execute or poke payload, we take.
constexpr std::uint32_t kMaxString = 256;
constexpr std::uint32_t kMaxData = 256;
constexpr unsigned char kFormatPrivate = 20;   // wxIPC_PRIVATE

// Who sent the bytes a reader takes.
enum class Sender
{
    CLIENT,   // requests: CONNECT first, then advise requests and DISCONNECT
    SERVER,   // answers (bare codes), ADVISE and DISCONNECT
};

// One message. text: the topic (CONNECT from a client) or the item.
struct Message
{
    int code = 0;
    std::string text;
    int format = 0;
    std::string data;
};

enum class Fault
{
    NONE,
    BAD_CODE,           // a code this sender never sends, or a client not starting with CONNECT
    STRING_TOO_LONG,
    DATA_TOO_LONG,
};

const char* FaultText(Fault fault);

// Reads the messages of one peer. Holds at most the unfinished tail of what
// was fed.
class CReader
{
public:
    enum Result { NEED_MORE, MESSAGE, FAULT };

    explicit CReader(Sender from = Sender::CLIENT) : m_from(from) {}

    void Feed(const void* bytes, std::size_t length);
    // The next complete message; after FAULT every call returns FAULT.
    Result Next(Message& out);
    // Bytes of an unfinished message are held.
    bool HasPartial() const { return m_pos < m_buffer.size(); }
    Fault GetFault() const { return m_fault; }
    bool ConnectSeen() const { return m_bConnectSeen; }

private:
    Result Fail(Fault fault);

    Sender m_from;
    std::string m_buffer;
    std::size_t m_pos = 0;
    bool m_bConnectSeen = false;
    Fault m_fault = Fault::NONE;
};

// Server-to-client messages.
std::string EncodeCode(unsigned char code);
std::string EncodeAdvise(const std::string& item, unsigned char format, const void* data, std::uint32_t size);
// Client-to-server messages (CONNECT, ADVISE_START, ADVISE_STOP with their text).
std::string EncodeText(unsigned char code, const std::string& text);

// The 4-byte advise payload: the first three bytes of text (NUL where it is
// shorter), then NUL.
void AdvisePayload(const char* text, unsigned char out[4]);

// An item as a number, the way the C library's base-10 conversion reads it:
// leading blanks and a sign, digits up to the first non-digit, 0 without
// digits; clamped to int.
int ItemNumber(const char* text);
}
