#pragma once

#include "IPCWire.h"

#include <cstddef>
#include <cstdint>
#include <string>

class wxSocketBase;

// Keeps a socket of the server out of programs the service starts (the
// whiteboard application, launcher files): they must not hold the port.
void IPCCloseOnExec(wxSocketBase& socket);

// The server's end of one client socket: non-blocking reads into the wire
// reader, buffered non-blocking writes, and the time by which a silent or
// slow client is dropped. Main thread only; nothing here ever waits.
class CIPCPeer
{
public:
    // A connect message, or any message once begun, must be complete by then.
    static constexpr int kSilentLimitMs = 1500;
    // Unsent output beyond this means the client does not read: drop it.
    static constexpr std::size_t kMaxOutput = 64 * 1024;
    // Read at most this much per input event, so one client cannot hold the loop.
    static constexpr std::size_t kReadChunk = 4096;

    // Takes the accepted socket; its events go to whoever set them up.
    explicit CIPCPeer(wxSocketBase* socket);
    ~CIPCPeer();
    CIPCPeer(const CIPCPeer&) = delete;
    CIPCPeer& operator=(const CIPCPeer&) = delete;

    // Reads what the socket holds now. False when the client has closed its
    // end or the socket failed; messages read before that can still be taken.
    bool ReadInput();
    IPCWire::CReader::Result Next(IPCWire::Message& out) { return m_reader.Next(out); }
    IPCWire::Fault GetFault() const { return m_reader.GetFault(); }
    bool HasPartial() const { return m_reader.HasPartial(); }
    bool ConnectSeen() const { return m_reader.ConnectSeen(); }

    // Queues bytes and writes what the socket takes. False when closed or
    // when the client leaves too much unread.
    bool Send(const std::string& bytes);
    // Writes queued output (the socket became writable). False as Send.
    bool FlushOutput();

    // Closes the socket now (idempotent); the object stays until deleted.
    void Close();
    bool IsOpen() const { return m_pSocket != nullptr; }
    wxSocketBase* Socket() const { return m_pSocket; }

    // KVClock time at which the client is dropped, 0 when none is due.
    std::uint64_t Deadline() const;

private:
    void WantOutputEvents(bool on);

    wxSocketBase* m_pSocket;
    IPCWire::CReader m_reader;
    std::string m_output;
    std::uint64_t m_acceptedMs;
    std::uint64_t m_partialSinceMs = 0;
    bool m_bOutputEvents = false;
};
