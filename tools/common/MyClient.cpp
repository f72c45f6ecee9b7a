/*
 * A wx IPC client that speaks the wire over its own non-blocking TCP socket. MakeConnection
 * connects and sends CONNECT with the topic. If the CONNECT answer comes back, it hands the
 * socket, wrapped in a CLink, to a MyConnection and watches it in the main loop. Bytes read from
 * the socket go through an IPCWire::CReader into a queue of held messages. StartAdvise and
 * StopAdvise send a request and then wait synchronously in WaitAnswer, which takes the answer out
 * of the queue and leaves the advises there. Deliver passes the held advises to OnAdvise in order.
 * When the socket is lost, Deliver reports it once through OnDisconnect, while Close, our own end,
 * stops all delivery.
 */
#include "MyClient.h"

#include "IPCWire.h"

#include <wx/event.h>
#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <chrono>
#include <cstdio>
#include <deque>
#include <initializer_list>
#include <string>

namespace
{
using Clock = std::chrono::steady_clock;

// Builds the string from the buffer's data and length, so the UTF-8 bytes are copied whole,
// including any embedded NUL.
std::string Utf8Of(const wxString& s)
{
    const wxScopedCharBuffer b = s.utf8_str();
    return std::string(b.data(), b.length());
}

// Clamped at 0, so that once the deadline has passed poll returns at once; a negative timeout
// would make poll wait forever.
int MsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// True when poll reports any event on fd, including an error or hangup, which the caller then
// meets on its next send or recv. On EINTR it polls again with the time that is left; it returns
// false on timeout or any other error.
bool WaitFd(int fd, short events, Clock::time_point deadline)
{
    for (;;)
    {
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, MsLeft(deadline));
        if (r > 0)
            return true;
        if (r == 0 || errno != EINTR)
            return false;
    }
}

// A non-blocking TCP socket connected to host:service within the deadline; -1 when not.
int ConnectTcp(const std::string& host, const std::string& service, Clock::time_point deadline)
{
    addrinfo hints{};
    // IPv4 only, and the service must be numeric; only the first address found is used.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || !found)
        return -1;
    sockaddr_in addr{};
    std::memcpy(&addr, found->ai_addr, sizeof(addr));
    ::freeaddrinfo(found);
    // A port of 0 cannot be connected to, so it counts as a failed lookup.
    if (addr.sin_port == 0)
        return -1;

    // Non-blocking so that connect is bounded by the deadline, not by the kernel's own timeout.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0)
        return fd;
    // EINPROGRESS means the connect goes on in the background: the socket becoming writable ends
    // it, and SO_ERROR then tells whether it succeeded; a failing getsockopt counts as failure.
    int err = errno;
    if (err == EINPROGRESS && WaitFd(fd, POLLOUT, deadline))
    {
        socklen_t len = sizeof(err);
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
            err = errno;
        if (err == 0)
            return fd;
    }
    ::close(fd);
    return -1;
}

// The codes that answer a request; ADVISE and DISCONNECT are not answers and stay queued for
// Deliver.
bool IsAnswer(int code)
{
    return code == IPCWire::CONNECT || code == IPCWire::FAIL || code == IPCWire::ADVISE_START ||
           code == IPCWire::ADVISE_STOP;
}
}

// The socket of one conversation, what was read from it and not yet
// delivered, and its watch in the main loop.
class MyConnection::CLink : public wxEvtHandler, public wxEventLoopSourceHandler
{
public:
    // The CLink owns fd from here on; its destructor closes it.
    explicit CLink(int fd) : m_fd(fd) {}
    ~CLink() override { Close(); }

    // Registers once; input and exceptional conditions both end in OnReadWaiting.
    void Watch()
    {
        if (m_fd >= 0 && !m_pSource)
            m_pSource = wxEventLoopBase::AddSourceForFD(m_fd, this, wxEVENT_SOURCE_INPUT | wxEVENT_SOURCE_EXCEPTION);
    }

    void OnReadWaiting() override
    {
        ReadAvailable();
        Deliver();
    }
    void OnWriteWaiting() override {}
    void OnExceptionWaiting() override { OnReadWaiting(); }

    bool IsOpen() const { return m_fd >= 0 && !m_bLost; }

    // Loops until every byte is sent. MSG_NOSIGNAL turns a closed peer into an error, which
    // becomes Lose, instead of a SIGPIPE. A full buffer waits for POLLOUT until the deadline.
    // Returns true only when all bytes went out, and true at once for an empty string.
    bool Send(const std::string& bytes, Clock::time_point deadline)
    {
        std::size_t done = 0;
        while (IsOpen() && done < bytes.size())
        {
            const ssize_t n = ::send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n > 0)
                done += static_cast<std::size_t>(n);
            else if (n < 0 && errno == EINTR)
                continue;
            else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitFd(m_fd, POLLOUT, deadline))
                continue;
            else
                Lose();
        }
        return done == bytes.size();
    }

    // Waits for the answer to a request (one of codes, or FAIL). Advises
    // that come first are held for delivery. The code, or -1 when the
    // conversation ended or no answer came in time.
    int WaitAnswer(std::initializer_list<int> codes, Clock::time_point deadline)
    {
        int answer = -1;
        for (;;)
        {
            // Look in the queue before waiting, because an earlier read may already have queued
            // the answer.
            if (TakeAnswer(codes, answer) || !IsOpen())
                break;
            if (!WaitFd(m_fd, POLLIN, deadline))
            {
                std::printf("no answer from the server\n");
                std::fflush(stdout);
                break;
            }
            ReadAvailable();
        }
        // What came with the answer is delivered from the main loop.
        if (!m_held.empty() || m_bLost)
            PostDeliver();
        return answer;
    }

    // Delivers the held messages in order, then the end of the conversation.
    void Deliver()
    {
        // Cleared first, so that a Lose during this delivery can post a new one. m_bDelivering
        // makes a Deliver reached again from inside OnAdvise return at once. Without an owner,
        // which is the case until MakeConnection sets one, messages stay queued.
        m_bDeliverPosted = false;
        if (m_bDelivering || !m_pOwner)
            return;
        m_bDelivering = true;
        // m_bClosed stops the loop when a handler closed the conversation from inside OnAdvise.
        while (!m_held.empty() && !m_bClosed)
        {
            IPCWire::Message m = std::move(m_held.front());
            m_held.pop_front();
            if (m.code == IPCWire::ADVISE)
                m_pOwner->OnAdvise(m_pOwner->m_topic, wxString::FromUTF8(m.text.data(), m.text.size()),
                                   m.data.data(), m.data.size(), static_cast<wxIPCFormat>(m.format));
            else if (m.code == IPCWire::DISCONNECT)
                Lose();
            // An answer nobody waits for any more (it came too late): dropped.
        }
        // m_bTold makes OnDisconnect happen at most once. The socket is closed before the handlers
        // run, and after our own Close (m_bClosed) nothing is reported.
        if (m_bLost && !m_bClosed && !m_bTold)
        {
            m_bTold = true;
            Close();
            m_pOwner->SetConnected(false);
            m_pOwner->OnDisconnect();
        }
        m_bDelivering = false;
    }

    // Our own end of the conversation: nothing more is delivered.
    void Close()
    {
        // Can be called again: the source and fd are reset, so nothing is released twice. The
        // watch is removed before the fd is closed.
        m_bClosed = true;
        m_held.clear();
        delete m_pSource;
        m_pSource = nullptr;
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    MyConnection* m_pOwner = nullptr;

private:
    // Marks the loss only; the fd stays open until Close, and messages already queued remain for
    // Deliver, in front of the end of the conversation.
    void Lose()
    {
        if (m_bLost)
            return;
        m_bLost = true;
        // The watch would keep firing on a closed socket.
        delete m_pSource;
        m_pSource = nullptr;
        PostDeliver();
    }

    // At most one Deliver is pending at a time. CallAfter queues it on this wxEvtHandler, so it
    // runs from the main loop, not inside the caller.
    void PostDeliver()
    {
        if (m_bDeliverPosted || m_bClosed)
            return;
        m_bDeliverPosted = true;
        CallAfter(&CLink::Deliver);
    }

    void ReadAvailable()
    {
        // Drains the socket until EAGAIN. A recv of 0 (the peer closed) or any other error becomes
        // Lose. Every complete message is then queued; a partial one stays in the reader until
        // more bytes come.
        char buffer[1024];
        while (IsOpen())
        {
            const ssize_t n = ::recv(m_fd, buffer, sizeof(buffer), MSG_DONTWAIT);
            if (n > 0)
            {
                m_reader.Feed(buffer, static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                break;
            Lose();
        }
        IPCWire::Message m;
        for (;;)
        {
            const auto r = m_reader.Next(m);
            if (r == IPCWire::CReader::MESSAGE)
            {
                m_held.push_back(std::move(m));
                continue;
            }
            // After a fault the byte stream cannot be followed any more, so the conversation
            // counts as lost.
            if (r == IPCWire::CReader::FAULT)
            {
                std::printf("bad message from the server: %s\n", IPCWire::FaultText(m_reader.GetFault()));
                std::fflush(stdout);
                Lose();
            }
            break;
        }
    }

    // Scans the queue in order and stops at DISCONNECT, so that no answer after it is taken. The
    // first answer found is erased; if it is wanted or FAIL, it is returned. Otherwise the scan
    // restarts, since erase invalidated the iterator. Example: with [ADVISE, ADVISE_STOP,
    // ADVISE_START] queued and ADVISE_START wanted, ADVISE is skipped, ADVISE_STOP is dropped, the
    // rescan returns ADVISE_START, and ADVISE stays queued.
    bool TakeAnswer(std::initializer_list<int> codes, int& answer)
    {
        for (auto it = m_held.begin(); it != m_held.end(); ++it)
        {
            if (it->code == IPCWire::DISCONNECT)
                return false;
            if (!IsAnswer(it->code))
                continue;
            const int code = it->code;
            m_held.erase(it);
            for (int c : codes)
                if (c == code)
                {
                    answer = code;
                    return true;
                }
            if (code == IPCWire::FAIL)
            {
                answer = code;
                return true;
            }
            // A late answer to an earlier request: look on.
            return TakeAnswer(codes, answer);
        }
        return false;
    }

    int m_fd;
    IPCWire::CReader m_reader{IPCWire::Sender::SERVER};
    std::deque<IPCWire::Message> m_held;
    wxEventLoopSource* m_pSource = nullptr;
    // m_bLost: the socket ended or failed. m_bClosed: our own Close. m_bTold: OnDisconnect was
    // called.
    bool m_bLost = false;
    bool m_bClosed = false;
    bool m_bTold = false;
    bool m_bDelivering = false;
    bool m_bDeliverPosted = false;
};

// ---------------------------------------------------------------------------
// MyConnection

MyConnection::MyConnection() = default;

MyConnection::~MyConnection()
{
    Disconnect();
    // The base destructor would write to the wx streams we never use.
    SetConnected(false);
}

// One deadline bounds both the send and the wait. A refusal (FAIL), a timeout or a lost
// conversation all give false.
bool MyConnection::StartAdvise(const wxString& item)
{
    if (!m_pLink || !m_pLink->IsOpen())
        return false;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kAnswerWaitMs);
    if (!m_pLink->Send(IPCWire::EncodeText(IPCWire::ADVISE_START, Utf8Of(item)), deadline))
        return false;
    return m_pLink->WaitAnswer({IPCWire::ADVISE_START}, deadline) == IPCWire::ADVISE_START;
}

bool MyConnection::StopAdvise(const wxString& item)
{
    if (!m_pLink || !m_pLink->IsOpen())
        return false;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kAnswerWaitMs);
    if (!m_pLink->Send(IPCWire::EncodeText(IPCWire::ADVISE_STOP, Utf8Of(item)), deadline))
        return false;
    return m_pLink->WaitAnswer({IPCWire::ADVISE_STOP}, deadline) == IPCWire::ADVISE_STOP;
}

// The DISCONNECT message gets only 100 ms and its failure is ignored. Close then stops delivery,
// so no OnDisconnect follows. Always returns true.
bool MyConnection::Disconnect()
{
    if (m_pLink)
    {
        if (m_pLink->IsOpen())
            m_pLink->Send(IPCWire::EncodeCode(IPCWire::DISCONNECT), Clock::now() + std::chrono::milliseconds(100));
        m_pLink->Close();
    }
    SetConnected(false);
    return true;
}

// Always answers no data, with a size of 0 when size is given.
const void* MyConnection::Request(const wxString&, size_t* size, wxIPCFormat)
{
    if (size)
        *size = 0;
    return nullptr;
}

// Executes, pokes and advises from this side are not supported and always fail.
bool MyConnection::DoExecute(const void*, size_t, wxIPCFormat) { return false; }
bool MyConnection::DoPoke(const wxString&, const void*, size_t, wxIPCFormat) { return false; }
bool MyConnection::DoAdvise(const wxString&, const void*, size_t, wxIPCFormat) { return false; }

// ---------------------------------------------------------------------------
// MyClient

MyClient::MyClient() = default;

MyClient::~MyClient() { Disconnect(); }

wxConnectionBase* MyClient::OnMakeConnection() { return new MyConnection; }

// One deadline covers both the TCP connect and the topic's answer. On every early return the
// unique_ptr destroys the link, which closes the socket.
wxConnectionBase* MyClient::MakeConnection(const wxString& host, const wxString& service, const wxString& topic)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(kConnectWaitMs);
    const int fd = ConnectTcp(Utf8Of(host), Utf8Of(service), deadline);
    if (fd < 0)
        return nullptr;
    auto link = std::make_unique<MyConnection::CLink>(fd);
    if (!link->Send(IPCWire::EncodeText(IPCWire::CONNECT, Utf8Of(topic)), deadline) ||
        link->WaitAnswer({IPCWire::CONNECT}, deadline) != IPCWire::CONNECT)
        return nullptr;

    // OnMakeConnection may be overridden, but only a MyConnection can carry the link; anything
    // else is deleted.
    wxConnectionBase* made = OnMakeConnection();
    auto* c = dynamic_cast<MyConnection*>(made);
    if (!c)
    {
        delete made;
        return nullptr;
    }
    link->m_pOwner = c;
    c->m_topic = topic;
    c->m_pLink = std::move(link);
    c->SetConnected(true);
    // The watch starts only after the owner is set, so data arriving afterwards is delivered to
    // it.
    c->m_pLink->Watch();
    return c;
}

// Any previous conversation is ended first. The static_cast holds because MakeConnection returns
// only a MyConnection or null.
bool MyClient::Connect(const wxString& host, const wxString& service, const wxString& topic)
{
    Disconnect();
    m_pConnection = static_cast<MyConnection*>(MakeConnection(host, service, topic));
    return m_pConnection != nullptr;
}

// Says goodbye and frees the connection; the client holds none afterwards.
void MyClient::Disconnect()
{
    if (!m_pConnection)
        return;
    m_pConnection->Disconnect();
    delete m_pConnection;
    m_pConnection = nullptr;
}

bool MyClient::StartAdvise(const wxString& item) { return m_pConnection && m_pConnection->StartAdvise(item); }

bool MyClient::StopAdvise(const wxString& item) { return m_pConnection && m_pConnection->StopAdvise(item); }

bool MyClient::Advise(bool start, const wxString& item) { return start ? StartAdvise(item) : StopAdvise(item); }

// The item is the decimal text of n, for example 3 gives "3".
bool MyClient::Advise(bool start, int n) { return Advise(start, wxString::Format("%i", n)); }
