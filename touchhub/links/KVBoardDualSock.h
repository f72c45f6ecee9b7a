#pragma once

#include <cstdint>
#include <mutex>

// Dual link to the whiteboard application: a TCP connection to a port it
// names on this host, carrying 20-byte records (five little-endian int32).
// Connect, the sends and destruction are serialised; a send waits at most
// kSendTimeoutMs for room and otherwise drops its record.
class CKVBoardDualSock
{
public:
    static constexpr int kSendTimeoutMs = 100;
    static constexpr int kRecordSize = 20;

    CKVBoardDualSock() = default;
    virtual ~CKVBoardDualSock();
    CKVBoardDualSock(const CKVBoardDualSock&) = delete;
    CKVBoardDualSock& operator=(const CKVBoardDualSock&) = delete;

    // Connects to 127.0.0.1:port (an earlier connection is dropped first).
    // False, with nothing connected, for a port outside 1..65535, a port on
    // which another user listens (or when that cannot be told), or a connect
    // that fails; later records are then dropped.
    bool Connect(int port);
    // Record -1, -1, cmd, x, y. True when it was written whole.
    bool SendPointer(int cmd, int x, int y);
    // Record -1, a, b, c, d. True when it was written whole.
    bool SendValues(int a, int b, int c, int d);
    bool IsConnected() const;

    static void EncodeRecord(const std::int32_t fields[5], unsigned char out[kRecordSize]);

private:
    bool SendRecord(const std::int32_t fields[5]);
    void CloseLocked();

    mutable std::mutex m_mutex;
    int m_fd = -1;   // connected socket, -1 when none
};
