/*
 * Serves one accepted wx socket without ever waiting. ReadInput feeds at most kReadChunk bytes per
 * event to the wire reader. Send and FlushOutput queue output and write what the socket takes,
 * asking for output events only while bytes wait. Deadline says when to drop a client that has not
 * sent its connect message, or that stalls partway through a message.
 */
#include "IPCPeer.h"

#include "KVClock.h"

#include <wx/socket.h>

#include <fcntl.h>

void IPCCloseOnExec(wxSocketBase& socket)
{
    const int fd = static_cast<int>(socket.GetSocket());
    if (fd < 0)
        return;
    // Reading the flags first and OR-ing FD_CLOEXEC in keeps the descriptor's other flags.
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0)
        ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}

CIPCPeer::CIPCPeer(wxSocketBase* socket) : m_pSocket(socket), m_acceptedMs(KVClock::NowMs())
{
    if (m_pSocket)
    {
        m_pSocket->SetFlags(wxSOCKET_NOWAIT);
        IPCCloseOnExec(*m_pSocket);
    }
}

CIPCPeer::~CIPCPeer() { Close(); }

bool CIPCPeer::ReadInput()
{
    if (!m_pSocket)
        return false;
    char buffer[1024];
    std::size_t total = 0;
    while (total < kReadChunk)
    {
        m_pSocket->Read(buffer, sizeof(buffer));
        const wxUint32 n = m_pSocket->LastReadCount();
        if (n > 0)
        {
            // The timer starts only with the first bytes of a message, so a client trickling in
            // pieces still reaches its deadline.
            if (!m_reader.HasPartial())
                m_partialSinceMs = KVClock::NowMs();
            m_reader.Feed(buffer, n);
            total += n;
        }
        if (m_pSocket->IsClosed() || (n == 0 && m_pSocket->Error()))
            return false;
        // A short read means the socket is drained. A full 1024-byte read loops again, at most 4
        // times for 4096.
        if (n < sizeof(buffer))
            break;
    }
    return true;
}

void CIPCPeer::WantOutputEvents(bool on)
{
    if (!m_pSocket || on == m_bOutputEvents)
        return;
    m_bOutputEvents = on;
    m_pSocket->SetNotify(wxSOCKET_INPUT_FLAG | wxSOCKET_LOST_FLAG | (on ? wxSOCKET_OUTPUT_FLAG : 0));
}

bool CIPCPeer::Send(const std::string& bytes)
{
    if (!m_pSocket)
        return false;
    // All or nothing: nothing is queued if the total would pass 64 KiB.
    if (m_output.size() + bytes.size() > kMaxOutput)
        return false;
    m_output += bytes;
    return FlushOutput();
}

bool CIPCPeer::FlushOutput()
{
    if (!m_pSocket)
        return false;
    while (!m_output.empty())
    {
        m_pSocket->Write(m_output.data(), static_cast<wxUint32>(m_output.size()));
        const wxUint32 n = m_pSocket->LastWriteCount();
        if (n == 0 && m_pSocket->Error())
            return false;
        m_output.erase(0, n);
        // A zero count without error means the socket is full. Stop and wait for an output event.
        if (n == 0)
            break;
    }
    WantOutputEvents(!m_output.empty());
    return true;
}

void CIPCPeer::Close()
{
    if (!m_pSocket)
        return;
    wxSocketBase* s = m_pSocket;
    // Clearing the pointer first makes a second Close, and every other member, see a closed peer.
    m_pSocket = nullptr;
    s->SetClientData(nullptr);
    s->Notify(false);
    s->Destroy();
}

std::uint64_t CIPCPeer::Deadline() const
{
    if (!m_pSocket)
        return 0;
    if (!m_reader.ConnectSeen())
        return m_acceptedMs + kSilentLimitMs;
    if (m_reader.HasPartial())
        return m_partialSinceMs + kSilentLimitMs;
    // 0 means no deadline applies.
    return 0;
}
