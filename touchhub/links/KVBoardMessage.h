#pragma once

#include <string>
#include <string_view>

// Texts of the UDP link to the whiteboard application, without sockets:
// "#", "KV", "@", a word and, for some words, "@" and an argument.
namespace KVBoardMessage
{
// Words the service sends (SendCommand indexes).
enum Sent
{
    SENT_DISCONNECT = 0,
    SENT_CONNECT = 1,
    SENT_ISSTART = 4,
};

// Words the application sends (message indexes).
enum Received
{
    RECV_NONE = -1,
    RECV_START = 0,
    RECV_CLOSE = 1,
    RECV_START_DUAL_SPLIT = 2,
    RECV_START_DUAL = 3,
    RECV_SHUTDOWN_DUAL = 4,
    RECV_WORK_RECT = 5,
    RECV_EAREA = 6,
    RECV_MOUSE = 7,
    RECV_PEN = 8,
    RECV_IN_BOARD_FRM = 9,
    RECV_NOT_IN_BOARD_FRM = 10,
};

constexpr int kMaxDatagram = 50;   // longest datagram of the link, in bytes

// One received text taken apart.
struct Parsed
{
    int index = RECV_NONE;
    int port = 0;           // StartDual / StartDualSplit
    int x = 0, y = 0, w = 0, h = 0;
    int mid = 0;            // WorkRect: x + w / 2
    std::string argument;   // WorkRect: the text from its argument position
};

// The style name of a BoardType (the board list's), nullptr when it has none.
const char* StyleName(int boardType);

// The datagram text of a sent message; empty for an index that is not sent.
std::string BuildCommand(int index, int style);

// Takes a received text apart (no effects). Reads only what text holds.
Parsed Parse(std::string_view text);

// A port the dual link may be opened on.
inline bool IsDualPort(int port) { return port >= 1 && port <= 65535; }
}
