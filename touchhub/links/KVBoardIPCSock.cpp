/*
 * Carries the loopback UDP link to the whiteboard application. Open binds a non-blocking datagram
 * socket, and a shared CSoftSocket holds its descriptor and a main-loop watch. The watch turns
 * each waiting datagram into a wxSocketEvent for the handler, whose handling calls Receive.
 * Receive drops datagrams that do not come from a loopback address and a socket of the service's
 * user, and passes the rest to OnRecv. OnRecv runs ParseMessage, which records the dual-link port
 * or forwards the work rectangle's midpoint, and then HandleMessage, which sets global flags,
 * replies or sends work commands. Sharing the socket lets the last reference, and with it the
 * watch and descriptor, be dropped on the main thread.
 */
#include "KVBoardIPCSock.h"

#include "KVBoardMessage.h"
#include "KVGlobals.h"
#include "SocketOwner.h"
#include "WorkCommand.h"
#include "WorkCommandSink.h"

#include <wx/event.h>
#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>
#include <wx/socket.h>
#include <wx/thread.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

using namespace KVBoardMessage;

// The descriptor and its watch in the main loop. wx sockets that do not
// block may only live on the main thread, and the link is opened on the
// hot-plug or the work thread, so the socket is a plain descriptor and only
// the watch is wx's. The watch is added and removed on the main thread.
class CSoftSocket : public wxEventLoopSourceHandler
{
public:
    // The source is deleted before the descriptor is closed, so the loop's watch never refers to a
    // closed or reused descriptor number.
    ~CSoftSocket() override
    {
        delete m_pSource;
        if (m_fd >= 0)
            ::close(m_fd);
    }

    // Adds the watch at most once. It does nothing when destruction has begun, when a watch
    // already exists or when there is no descriptor. It is called only on the main thread.
    void Watch()
    {
        if (!m_bClosed && !m_pSource && m_fd >= 0)
            m_pSource = wxEventLoopBase::AddSourceForFD(m_fd, this, wxEVENT_SOURCE_INPUT);
    }

    // ProcessEvent runs the handler synchronously, so a Receive it calls has already raised
    // m_nReads when the count is compared below.
    void OnReadWaiting() override
    {
        const unsigned before = m_nReads;
        if (!m_bClosed && m_pTarget)
        {
            wxSocketEvent event(m_id);
            event.m_event = wxSOCKET_INPUT;
            event.m_clientData = nullptr;
            m_pTarget->ProcessEvent(event);
        }
        // The watch fires as long as something waits: a datagram that no
        // handler took must not keep the main loop spinning.
        if (m_nReads == before)
        {
            // A datagram longer than this buffer is cut to its size and the rest is lost, as recv
            // does for datagram sockets.
            char discard[KVBoardMessage::kMaxDatagram];
            ::recv(m_fd, discard, sizeof(discard), MSG_DONTWAIT);
        }
    }
    void OnWriteWaiting() override {}
    void OnExceptionWaiting() override {}

    // -1 until Open hands over the bound descriptor.
    int m_fd = -1;
    // Destination of every SendRaw.
    sockaddr_in m_peer{};
    // May be null. OnReadWaiting then posts no event and only discards.
    wxEvtHandler* m_pTarget = nullptr;
    int m_id = 0;
    wxEventLoopSource* m_pSource = nullptr;   // main thread only
    // Set by the owner's destructor from any thread, so a queued Watch or a read event that
    // arrives later does nothing.
    std::atomic<bool> m_bClosed{false};
    // Raised by Receive for each datagram it takes, whatever the filters decide.
    std::atomic<unsigned> m_nReads{0};
};

namespace
{
// The port is cast to 16 bits, so a value outside 0..65535 wraps.
sockaddr_in Loopback(int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// Gives "?" for a null address, another family, or a length too short for the family.
std::string AddressText(const sockaddr* from, socklen_t length)
{
    char text[INET6_ADDRSTRLEN + 8] = "?";
    if (from && from->sa_family == AF_INET && length >= static_cast<socklen_t>(sizeof(sockaddr_in)))
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(from)->sin_addr, text, sizeof(text));
    else if (from && from->sa_family == AF_INET6 && length >= static_cast<socklen_t>(sizeof(sockaddr_in6)))
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(from)->sin6_addr, text, sizeof(text));
    return text;
}
}

// Only SocketOwner::OURS passes. Each other finding prints its reason and falls out to false.
bool SentByOurUser(const sockaddr_in& from)
{
    const SocketOwnerFinding found = UdpSenderOwner(from);
    switch (found.owner)
    {
    case SocketOwner::OURS:
        return true;
    case SocketOwner::STRANGER:
        std::printf("**Tarvoquen**OnRecv dropped a datagram from user %u: not the service's user\n",
                    static_cast<unsigned>(found.uid));
        break;
    case SocketOwner::NONE:
        std::printf("**Tarvoquen**OnRecv dropped a datagram from port %d: its sender is gone\n", ntohs(from.sin_port));
        break;
    case SocketOwner::NO_TABLE:
        std::printf("**Tarvoquen**OnRecv dropped a datagram: cannot read the socket table (%s)\n", found.error.c_str());
        break;
    }
    return false;
}

bool IsLocalSender(const sockaddr* from, socklen_t length)
{
    if (!from || from->sa_family != AF_INET || length < static_cast<socklen_t>(sizeof(sockaddr_in)))
        return false;
    const uint32_t addr = ntohl(reinterpret_cast<const sockaddr_in*>(from)->sin_addr.s_addr);
    return (addr >> 24) == 127;
}

CKVBoardIPCSock::CKVBoardIPCSock(wxEvtHandler* handler, int id) : m_pHandler(handler), m_id(id) {}

// Closed is marked first so that anything still queued for the main thread sees it. Off the main
// thread, the shared pointer moves into a heap holder that CallAfter deletes on the main thread.
// Without a handler, Watch was never called, so releasing here on any thread removes no watch.
CKVBoardIPCSock::~CKVBoardIPCSock()
{
    if (!m_pSocket)
        return;
    m_pSocket->m_bClosed = true;
    if (m_pHandler && !wxIsMainThread())
    {
        // The watch is removed, and the descriptor closed, on the main thread.
        auto* holder = new std::shared_ptr<CSoftSocket>(std::move(m_pSocket));
        m_pHandler->CallAfter([holder] { delete holder; });
        return;
    }
    m_pSocket.reset();
}

int CKVBoardIPCSock::GetDescriptor() const { return m_pSocket ? m_pSocket->m_fd : -1; }

// Open does nothing when already open. On failure m_pSocket stays null, so Open may be called
// again.
bool CKVBoardIPCSock::Open()
{
    if (m_pSocket)
        return true;
    int err = 0;
    // errno is read straight away, before printf can change it.
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        err = errno;
    else
    {
        // No address reuse: on a datagram socket it would let any user bind
        // the port beside us and take what is sent to the service, and a
        // datagram socket leaves nothing behind that a restart must reuse.
        sockaddr_in bindAddress = Loopback(kBindPort);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&bindAddress), sizeof(bindAddress)) != 0)
            err = errno;
    }
    if (err != 0)
    {
        std::printf("**Tarvoquen**SoftIPCSocket is not ok >>%d\n", err);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    std::printf("**Tarvoquen**SoftIPCSocket is ok >>%d\n", 0);

    // Every field is set before the socket is published and watched, so an event never finds it
    // half filled.
    auto socket = std::make_shared<CSoftSocket>();
    socket->m_fd = fd;
    socket->m_peer = Loopback(kPeerPort);
    socket->m_pTarget = m_pHandler;
    socket->m_id = m_id;
    m_pSocket = socket;
    if (m_pHandler)
    {
        if (wxIsMainThread())
            socket->Watch();
        else
            m_pHandler->CallAfter([weak = std::weak_ptr<CSoftSocket>(socket)] {
                if (auto s = weak.lock())
                    s->Watch();
            });
    }
    return true;
}

// Does nothing when the link is closed, bytes is null or length is negative. Length 0 sends an
// empty datagram. MSG_NOSIGNAL keeps a failing send from raising a signal, and the send's result
// is ignored.
void CKVBoardIPCSock::SendRaw(const char* bytes, int length)
{
    if (!m_pSocket || !bytes || length < 0)
        return;
    const sockaddr_in& peer = m_pSocket->m_peer;
    // Never blocks: a datagram the host cannot queue is lost, as on the wire.
    ::sendto(m_pSocket->m_fd, bytes, static_cast<size_t>(length), MSG_DONTWAIT | MSG_NOSIGNAL,
             reinterpret_cast<const sockaddr*>(&peer), sizeof(peer));
}

// An index that BuildCommand does not know gives an empty text, and then nothing is sent.
void CKVBoardIPCSock::SendCommand(int index)
{
    const std::string text = BuildCommand(index, m_style);
    if (!text.empty())
        SendRaw(text.data(), static_cast<int>(text.size()));
}

// Returns true whenever a datagram was taken, even one that is then dropped, so a caller can loop
// until false to drain the queue. Returns false on EAGAIN or any other error.
bool CKVBoardIPCSock::Receive()
{
    if (!m_pSocket)
        return false;
    char buffer[kMaxDatagram] = {};
    sockaddr_storage from{};
    socklen_t length = sizeof(from);
    ssize_t n = ::recvfrom(m_pSocket->m_fd, buffer, sizeof(buffer), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from),
                           &length);
    if (n < 0)
        return false;
    ++m_pSocket->m_nReads;
    const sockaddr* sender = reinterpret_cast<const sockaddr*>(&from);
    if (!IsLocalSender(sender, length))
    {
        std::printf("**Tarvoquen**OnRecv dropped a datagram from %s: not a local sender\n",
                    AddressText(sender, length).c_str());
        return true;
    }
    // The cast is sound here because IsLocalSender has already checked AF_INET and the length.
    if (!SentByOurUser(reinterpret_cast<const sockaddr_in&>(from)))
        return true;
    // A datagram of exactly kMaxDatagram bytes leaves no NUL in the zeroed buffer. Overwriting the
    // last byte keeps at most 49 characters.
    buffer[kMaxDatagram - 1] = '\0';
    OnRecv(buffer);
    return true;
}

void CKVBoardIPCSock::OnRecv(const char* text)
{
    if (!text)
        return;
    std::printf("**Tarvoquen**OnRecv>>%s\n", text);
    HandleMessage(ParseMessage(text));
}

// Parse has no effects, so all effects happen here. A dual-link message with a port outside
// 1..65535, for example "#KV@StartDual@0", becomes RECV_NONE and leaves g_nDualPort unchanged.
int CKVBoardIPCSock::ParseMessage(const char* text)
{
    Parsed m = Parse(text ? std::string_view(text) : std::string_view());
    switch (m.index)
    {
    case RECV_START_DUAL_SPLIT:
    case RECV_START_DUAL:
        if (!IsDualPort(m.port))
        {
            std::printf("**Tarvoquen**dual-link port %d is not 1..65535: message ignored\n", m.port);
            return RECV_NONE;
        }
        g_nDualPort = m.port;
        break;
    case RECV_WORK_RECT:
        std::printf("str=%s  (%d, %d, %d, %d) mid = %d\n", m.argument.c_str(), m.x, m.y, m.w, m.h, m.mid);
        WorkCommandSink().SendWorkCommand(SET_SPLIT_MID, m.mid);
        std::printf("hehe3\n");
        break;
    default:
        break;
    }
    return m.index;
}

// The dual-link starts read g_nDualPort, so this must follow ParseMessage for the same text.
// RECV_START replies Connect when a style has been set (m_style >= 0) and DisConnect otherwise.
// Any index with no case here does nothing.
void CKVBoardIPCSock::HandleMessage(int index)
{
    CWorkCommandSink& work = WorkCommandSink();
    switch (index)
    {
    case RECV_START:
        g_bSoftStarted = true;
        SendCommand(m_style >= 0 ? SENT_CONNECT : SENT_DISCONNECT);
        break;
    case RECV_CLOSE:
        g_bSoftStarted = false;
        work.SendWorkCommand(STOP_DUAL, 0);
        break;
    case RECV_START_DUAL_SPLIT:
        work.SendWorkCommand(START_DUAL_SPLIT, g_nDualPort);
        std::printf("hehe2\n");
        break;
    case RECV_START_DUAL:
        work.SendWorkCommand(START_DUAL, g_nDualPort);
        std::printf("hehe1\n");
        break;
    case RECV_SHUTDOWN_DUAL:
        work.SendWorkCommand(STOP_DUAL, 0);
        break;
    case RECV_IN_BOARD_FRM:
        g_bInBoardFrame = true;
        break;
    case RECV_NOT_IN_BOARD_FRM:
        g_bInBoardFrame = false;
        break;
    default:
        break;
    }
}
