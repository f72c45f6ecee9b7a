#include "KVMorvaneIPC.h"

#include "IPCPeer.h"
#include "IPCTopics.h"
#include "IPCWire.h"
#include "KVClock.h"
#include "SocketOwner.h"
#include "WorkCommand.h"
#include "WorkCommandSink.h"

#include <wx/event.h>
#include <wx/socket.h>
#include <wx/timer.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdio>

namespace
{
// Each log line is flushed at once so it shows up immediately and is not held in stdout's buffer.
void Line(const char* text)
{
    std::printf("%s\n", text);
    std::fflush(stdout);
}

void DropLine(const char* reason)
{
    std::printf("**KVLog**IPC client dropped>>%s\n", reason);
    std::fflush(stdout);
}

std::string Utf8Of(const wxString& s)
{
    // The string is built from the buffer's byte length rather than from its terminating zero.
    const wxScopedCharBuffer b = s.utf8_str();
    return std::string(b.data(), b.length());
}

// False for bytes that are not UTF-8 (wx would read them as an empty string).
bool FromUtf8(const std::string& bytes, wxString& out)
{
    out = wxString::FromUTF8(bytes.data(), bytes.size());
    // An empty input is valid even though it also yields an empty string.
    return bytes.empty() || !out.empty();
}

bool IsLoopback(wxSocketBase& socket)
{
    wxIPV4address peer;
    return socket.GetPeer(peer) && peer.IPAddress().StartsWith("127.");
}

// Only the service's own user's tools are served: another user's client is
// closed before it can name a topic, so it drops nobody.
bool OfOurUser(wxSocketBase& socket)
{
    const int fd = static_cast<int>(socket.GetSocket());
    sockaddr_in local{}, peer{};
    socklen_t localLength = sizeof(local), peerLength = sizeof(peer);
    // The owner lookup below needs both IPv4 endpoints, so a failed lookup or a non-IPv4 family
    // refuses the client.
    if (fd < 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0 ||
        ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0 || local.sin_family != AF_INET ||
        peer.sin_family != AF_INET)
    {
        Line("**KVLog**IPC refused a client whose address cannot be read");
        return false;
    }
    const SocketOwnerFinding found = TcpPeerOwner(local, peer);
    // Only OURS admits the client. Every other result logs why and falls through to refusal.
    switch (found.owner)
    {
    case SocketOwner::OURS:
        return true;
    case SocketOwner::STRANGER:
        std::printf("**KVLog**IPC refused a client of user %u\n", static_cast<unsigned>(found.uid));
        break;
    case SocketOwner::NONE:
        Line("**KVLog**IPC refused a client of an unknown user: its socket is gone");
        break;
    case SocketOwner::NO_TABLE:
        std::printf("**KVLog**IPC refused a client: cannot read the socket table (%s)\n", found.error.c_str());
        break;
    }
    std::fflush(stdout);
    return false;
}
}

// Socket events, the drop timer and advises handed over by other threads.
class CKVMorvaneIPC::CEvents : public wxEvtHandler
{
public:
    // The timer is owned by this handler, so its events come back to OnTimer.
    explicit CEvents(CKVMorvaneIPC& server) : m_server(server), m_timer(this)
    {
        Bind(wxEVT_SOCKET, &CEvents::OnSocket, this);
        Bind(wxEVT_TIMER, &CEvents::OnTimer, this);
    }

    void OnSocket(wxSocketEvent& event)
    {
        // The guard is taken before anything else, so peers retired during dispatch stay allocated
        // until the handler unwinds. The deadline timer is re-armed on the way out.
        Guard g(m_server);
        wxSocketBase* socket = event.GetSocket();
        if (!socket)
            return;
        // Client sockets carry their CIPCPeer as client data, set in OnListenerEvent. A socket
        // without one is ignored.
        if (socket == m_server.m_pListener)
            m_server.OnListenerEvent();
        else if (auto* peer = static_cast<CIPCPeer*>(socket->GetClientData()))
            m_server.OnPeerEvent(peer, event.GetSocketEvent());
    }

    void OnTimer(wxTimerEvent&)
    {
        Guard g(m_server);
        m_server.OnDeadline();
    }

    // Reached through CallAfter from SendToClient, so advises are sent on the event thread.
    void OnAdvises()
    {
        Guard g(m_server);
        m_server.DeliverAdvises();
    }

    wxTimer& Timer() { return m_timer; }

private:
    // Peers retired inside a handler are freed when it ends.
    struct Guard
    {
        explicit Guard(CKVMorvaneIPC& s) : server(s) { ++server.m_iBusy; }
        // OnListenerEvent calls OnPeerEvent directly, so handlers nest. The count lets only the
        // outermost exit free retired peers. The timer is re-armed on every exit because deadlines
        // may have changed.
        ~Guard()
        {
            if (--server.m_iBusy == 0)
                server.FreeRetired();
            server.ArmDeadlineTimer();
        }
        CKVMorvaneIPC& server;
    };

    CKVMorvaneIPC& m_server;
    wxTimer m_timer;
};

// ---------------------------------------------------------------------------
// MyConnection

MyConnection::MyConnection(CKVMorvaneIPC& server) : m_server(server) {}

// Disconnect runs first and retires the peer. The advise state is republished only when this
// object is still the current connection, so SendToClient stops queueing for it.
MyConnection::~MyConnection()
{
    Disconnect();
    if (m_server.m_pConnection == this)
    {
        m_server.m_pConnection = nullptr;
        m_server.PublishAdviseState();
    }
    // The base destructor would write to the wx streams we never use.
    SetConnected(false);
}

// Returning false makes Dispatch answer FAIL. Any advise is refused while no work runs. The item's
// number n selects the command. For example, topic Orient with n 9 sends START_ORIENT with value
// 9.
bool MyConnection::OnStartAdvise(const wxString& topic, const wxString& item)
{
    CWorkCommandSink& work = WorkCommandSink();
    if (!work.IsWorkRunning())
        return false;

    const wxScopedCharBuffer mb = item.mb_str();
    const int n = IPCWire::ItemNumber(mb.data());
    int code = -1, value = 0;
    if (topic == IPCTopic::kOrient)
    {
        // The collector and the conversion know only these grids.
        if (n != 4 && n != 9 && n != 12 && n != 20)
        {
            std::printf("**KVLog**IPC refused Orient point count>>%d\n", n);
            std::fflush(stdout);
            return false;
        }
        code = START_ORIENT;
        value = n;
    }
    else if (topic == IPCTopic::kSideKey)
    {
        // A positive count starts side-key calibration. Zero or a negative count only reloads the
        // side-key settings.
        if (n > 0)
        {
            // Side-key calibration has 4 points.
            if (n != 4)
            {
                std::printf("**KVLog**IPC refused SideKey point count>>%d\n", n);
                std::fflush(stdout);
                return false;
            }
            code = START_KEY_ORIENT;
            value = n;
        }
        else
            code = RELOAD_SIDEKEY;
    }
    else if (topic == IPCTopic::kPenSet)
    {
        Line("PENSET");
        code = RELOAD_PENSET;
    }
    else if (topic == IPCTopic::kPenTraySet)
    {
        Line("PENTRAYSET");
        code = PENTRAY_SET;
    }
    else if (topic == IPCTopic::kSetSpeed)
    {
        // The number is passed on unchecked.
        code = SET_SPEED_FIRST;
        value = n;
    }
    else if (topic == IPCTopic::kDriversSet)
    {
        if (item == "save")
            code = RELOAD_DRIVERSET;
        else if (item == "data")
        {
            code = SIZE_TEST;
            value = 1;
        }
        else if (item == "auto0" || item == "auto1" || item == "auto2" || item == "auto3")
        {
            if (item == "auto1")
                Line("auto1");
            code = SIZE_AUTO;
            // The digit becomes the value. For example, "auto2" gives 50 - 48 = 2.
            value = static_cast<int>(item.Last().GetValue()) - '0';
        }
    }

    // A code of -1 means no command applies, as with the camera viewer topic or an unknown
    // DriversSet item. The advise is still accepted and its item recorded.
    if (code >= 0)
        work.SendWorkCommand(code, value);
    // m_item is the item SendToClient advises on. Publishing makes it visible to other threads.
    m_item = item;
    m_server.PublishAdviseState();
    return true;
}

// With no work running, stopping still succeeds. Both calibration topics end with END_ORIENT. The
// size test stops only for the "data" item.
bool MyConnection::OnStopAdvise(const wxString& topic, const wxString& item)
{
    CWorkCommandSink& work = WorkCommandSink();
    if (!work.IsWorkRunning())
        return true;
    if (topic == IPCTopic::kOrient || topic == IPCTopic::kSideKey)
        work.SendWorkCommand(END_ORIENT, 0);
    else if (topic == IPCTopic::kDriversSet && item == "data")
        work.SendWorkCommand(SIZE_TEST, 0);
    return true;
}

// The connection does not know what it started, so it ends both calibration and the size test.
// When no board runs, the host re-enumerates cameras instead.
bool MyConnection::OnDisconnect()
{
    CWorkCommandSink& work = WorkCommandSink();
    if (work.IsWorkRunning())
    {
        work.SendWorkCommand(END_ORIENT, 0);
        work.SendWorkCommand(SIZE_TEST, 0);
    }
    else if (m_server.m_pHost)
        m_server.m_pHost->EnumerateCameras();
    return true;
}

bool MyConnection::Disconnect()
{
    // m_pPeer is cleared before sending, so nothing re-entered through this call sees the closing
    // peer. A second call only marks the connection unconnected.
    if (CIPCPeer* peer = m_pPeer)
    {
        m_pPeer = nullptr;
        peer->Send(IPCWire::EncodeCode(IPCWire::DISCONNECT));
        m_server.Retire(peer);
        m_server.PublishAdviseState();
    }
    SetConnected(false);
    return true;
}

const void* MyConnection::Request(const wxString&, size_t* size, wxIPCFormat)
{
    // The client gets an empty reply with size 0.
    if (size)
        *size = 0;
    return nullptr;
}

bool MyConnection::StartAdvise(const wxString&) { return false; }
bool MyConnection::StopAdvise(const wxString&) { return false; }
bool MyConnection::DoExecute(const void*, size_t, wxIPCFormat) { return false; }
bool MyConnection::DoPoke(const wxString&, const void*, size_t, wxIPCFormat) { return false; }

// Reached through Advise from DeliverAdvises. The advise is refused when the peer is gone or
// closed, or when the payload exceeds kMaxData.
bool MyConnection::DoAdvise(const wxString& item, const void* data, size_t size, wxIPCFormat format)
{
    if (!m_pPeer || !m_pPeer->IsOpen() || size > IPCWire::kMaxData)
        return false;
    if (m_pPeer->Send(IPCWire::EncodeAdvise(Utf8Of(item), static_cast<unsigned char>(format), data,
                                            static_cast<std::uint32_t>(size))))
        return true;
    // A failed send means the peer's output cannot be queued, so the client is dropped as one that
    // is not reading.
    m_server.Drop(m_pPeer, "not reading");
    return false;
}

// ---------------------------------------------------------------------------
// CKVMorvaneIPC

CKVMorvaneIPC::CKVMorvaneIPC(CIPCServerHost* host) : m_pHost(host), m_pEvents(std::make_unique<CEvents>(*this)) {}

CKVMorvaneIPC::~CKVMorvaneIPC()
{
    {
        // Clearing m_bAlive under the lock stops other threads' SendToClient from queueing or
        // scheduling new deliveries.
        std::lock_guard<std::mutex> lock(m_adviseMutex);
        m_bAlive = false;
        m_queue.clear();
    }
    m_pEvents->Timer().Stop();
    // m_pConnection is nulled before the delete, so the connection's destructor does not publish
    // state on a server being torn down.
    if (MyConnection* c = m_pConnection)
    {
        m_pConnection = nullptr;
        c->Disconnect();
        delete c;
    }
    // The loop iterates over a copy because Retire erases from m_pending. With m_iBusy at 0,
    // Retire frees each peer at once. The loop below frees those left over from a handler.
    for (CIPCPeer* p : std::vector<CIPCPeer*>(m_pending))
        Retire(p);
    for (CIPCPeer* p : m_retired)
        delete p;
    m_retired.clear();
    // Notifications are turned off before Destroy, so no event reaches a handler that is about to
    // go.
    if (m_pListener)
    {
        m_pListener->SetClientData(nullptr);
        m_pListener->Notify(false);
        m_pListener->Destroy();
        m_pListener = nullptr;
    }
    // m_pEvents goes last. ArmDeadlineTimer checks for null, so any later call does nothing.
    m_pEvents.reset();
}

bool CKVMorvaneIPC::Create(const wxString& service)
{
    // Calling Create again replaces the current listener.
    if (m_pListener)
    {
        m_pListener->Notify(false);
        m_pListener->Destroy();
        m_pListener = nullptr;
    }
    wxIPV4address addr;
    if (!addr.Hostname("127.0.0.1") || !addr.Service(service))
        return false;
    // NOWAIT keeps Accept from blocking the event loop. Only connection events are requested
    // below.
    auto* listener = new wxSocketServer(addr, wxSOCKET_NOWAIT | wxSOCKET_REUSEADDR);
    if (!listener->IsOk())
    {
        listener->Destroy();
        return false;
    }
    IPCCloseOnExec(*listener);
    m_pListener = listener;
    m_pListener->SetEventHandler(*m_pEvents);
    m_pListener->SetNotify(wxSOCKET_CONNECTION_FLAG);
    m_pListener->Notify(true);
    return true;
}

bool CKVMorvaneIPC::GetLocalAddress(wxIPV4address& out) const
{
    return m_pListener && m_pListener->GetLocal(out);
}

wxConnectionBase* CKVMorvaneIPC::OnAcceptConnection(const wxString& topic)
{
    // One tool at a time: the old one goes first, whatever the new topic.
    if (MyConnection* old = m_pConnection)
    {
        // Still in its conversation: what it started (a calibration, a size
        // test) ends as its own disconnect would end it, or the board would
        // stay in that mode with nobody to finish it.
        const bool live = old->m_pPeer != nullptr;
        // m_pConnection is nulled first, so deleting old does not republish. When the peer is
        // already gone, PeerGone has already run OnDisconnect, which is why it runs here only when
        // live.
        m_pConnection = nullptr;
        old->Disconnect();
        PublishAdviseState();
        if (live)
            old->OnDisconnect();
        delete old;
    }

    if (topic == IPCTopic::kOrient || topic == IPCTopic::kSideKey || topic == IPCTopic::kPenSet || topic == IPCTopic::kPenTraySet ||
        topic == IPCTopic::kDriversSet || topic == IPCTopic::kSetSpeed)
    {
        m_pConnection = new MyConnection(*this);
        return m_pConnection;
    }
    if (topic == IPCTopic::kCamViewer)
    {
        // The 2000 ms wait happens on the calling thread, and only when the host reports that a
        // running camera board was ended.
        m_pConnection = new MyConnection(*this);
        // Give the work thread and the camera time to let go.
        if (WorkCommandSink().IsWorkRunning() && m_pHost && m_pHost->ReleaseRunningCamera())
            KVClock::SleepMs(2000);
        return m_pConnection;
    }
    // A null result makes AcceptTopic answer FAIL and retire the peer.
    return nullptr;
}

void CKVMorvaneIPC::SendToClient(const wxString& text)
{
    // The payload is encoded before the lock is taken, so the lock is held briefly.
    Advise a{};
    const wxScopedCharBuffer mb = text.mb_str();
    IPCWire::AdvisePayload(mb.data(), a.payload);

    std::lock_guard<std::mutex> lock(m_adviseMutex);
    // Advises are dropped silently while shutting down, with no open tool, before any item is set,
    // or when 256 are already queued.
    if (!m_bAlive || !m_bAdviseOpen || m_adviseItem.empty() || m_queue.size() >= kMaxQueuedAdvises)
        return;
    // The serial and item are captured at queue time, so DeliverAdvises can discard advises for a
    // tool that was replaced meanwhile.
    a.serial = m_adviseSerial;
    a.item = m_adviseItem;
    // Only a push onto an empty queue schedules delivery. A non-empty queue already has an
    // OnAdvises call pending, and that call takes everything.
    const bool wake = m_queue.empty();
    m_queue.push_back(std::move(a));
    if (wake)
        m_pEvents->CallAfter(&CEvents::OnAdvises);
}

void CKVMorvaneIPC::DeliverAdvises()
{
    // The queue is swapped out and the lock released before sending. Advise can lead to Drop and
    // PublishAdviseState, which takes the same mutex.
    std::deque<Advise> queue;
    {
        std::lock_guard<std::mutex> lock(m_adviseMutex);
        queue.swap(m_queue);
    }
    for (const Advise& a : queue)
    {
        // m_pConnection and m_pPeer are re-read for each advise, because a failed send can drop
        // the peer partway through the batch.
        MyConnection* c = m_pConnection;
        // Meant for a tool that has gone or was replaced since: nothing.
        if (!c || c->m_serial != a.serial || !c->m_pPeer)
            continue;
        c->Advise(wxString::FromUTF8(a.item.data(), a.item.size()), a.payload, sizeof(a.payload), wxIPC_PRIVATE);
    }
}

void CKVMorvaneIPC::PublishAdviseState()
{
    // The values are computed from event-thread state first, then copied under the lock. With no
    // connection the serial is 0, which no conversation gets since serials start at 1.
    const MyConnection* c = m_pConnection;
    const bool open = c && c->m_pPeer && c->m_pPeer->IsOpen();
    std::string item = c ? Utf8Of(c->m_item) : std::string();
    std::lock_guard<std::mutex> lock(m_adviseMutex);
    m_bAdviseOpen = open;
    m_adviseSerial = c ? c->m_serial : 0;
    m_adviseItem = std::move(item);
}

MyConnection* CKVMorvaneIPC::ConnectionOf(CIPCPeer* peer) const
{
    // The result is null for pending peers and for peers of a replaced conversation.
    return m_pConnection && m_pConnection->m_pPeer == peer ? m_pConnection : nullptr;
}

void CKVMorvaneIPC::OnListenerEvent()
{
    if (!m_pListener)
        return;
    // One connection event may stand for several waiting clients, so the loop accepts until Accept
    // returns null.
    for (;;)
    {
        wxSocketBase* socket = m_pListener->Accept(false);
        if (!socket)
            return;
        if (!socket->IsOk() || !IsLoopback(*socket))
        {
            if (socket->IsOk())
                Line("**KVLog**IPC refused a client from a non-local address");
            socket->Destroy();
            continue;
        }
        if (!OfOurUser(*socket))
        {
            socket->Destroy();
            continue;
        }
        // The limit of 16 counts only clients that have not yet named a topic.
        if (m_pending.size() >= kMaxPendingClients)
        {
            Line("**KVLog**IPC refused a client: too many waiting to connect");
            socket->Destroy();
            continue;
        }
        auto* peer = new CIPCPeer(socket);
        m_pending.push_back(peer);
        socket->SetEventHandler(*m_pEvents);
        socket->SetClientData(peer);
        socket->SetNotify(wxSOCKET_INPUT_FLAG | wxSOCKET_LOST_FLAG);
        socket->Notify(true);
        // The connect message may be here already.
        OnPeerEvent(peer, wxSOCKET_INPUT);
    }
}

// Bytes already received are dispatched even when the socket is lost or reading fails. The peer is
// closed only afterwards.
void CKVMorvaneIPC::OnPeerEvent(CIPCPeer* peer, int socketEvent)
{
    if (!peer->IsOpen())
        return;
    // A failed flush of queued output ends the peer without a drop reason.
    if (socketEvent == wxSOCKET_OUTPUT)
    {
        if (!peer->FlushOutput())
            PeerGone(peer);
        return;
    }

    const bool open = peer->ReadInput() && socketEvent != wxSOCKET_LOST;
    IPCWire::Message msg;
    // The loop stops as soon as a dispatched message closes the peer, for example a DISCONNECT or
    // a failed reply.
    while (peer->IsOpen())
    {
        const auto r = peer->Next(msg);
        if (r == IPCWire::CReader::NEED_MORE)
            break;
        if (r == IPCWire::CReader::FAULT)
        {
            Drop(peer, IPCWire::FaultText(peer->GetFault()));
            return;
        }
        Dispatch(peer, msg);
    }
    if (peer->IsOpen() && !open)
    {
        // A connection that ends inside a message is logged as a drop. One that ends between
        // messages is just gone.
        if (peer->HasPartial())
            Drop(peer, "closed mid-message");
        else
            PeerGone(peer);
    }
}

void CKVMorvaneIPC::Dispatch(CIPCPeer* peer, const IPCWire::Message& msg)
{
    // A CONNECT is handled for any peer. Every other message needs the peer of the current
    // connection and is ignored otherwise.
    if (msg.code == IPCWire::CONNECT)
    {
        AcceptTopic(peer, msg.text);
        return;
    }
    MyConnection* c = ConnectionOf(peer);
    if (!c)
        return;

    unsigned char reply = 0;
    switch (msg.code)
    {
    case IPCWire::ADVISE_START:
    case IPCWire::ADVISE_STOP:
    {
        wxString item;
        if (!FromUtf8(msg.text, item))
        {
            Drop(peer, "malformed message");
            return;
        }
        // The handlers get the topic stored when the conversation began. On success the request
        // code is echoed; otherwise the reply is FAIL.
        if (msg.code == IPCWire::ADVISE_START)
            reply = c->OnStartAdvise(c->m_topic, item) ? IPCWire::ADVISE_START : IPCWire::FAIL;
        else
            reply = c->OnStopAdvise(c->m_topic, item) ? IPCWire::ADVISE_STOP : IPCWire::FAIL;
        break;
    }
    case IPCWire::REQUEST:
        // Not served, as with wx's own server: the client gets a failure.
        reply = IPCWire::FAIL;
        break;
    case IPCWire::DISCONNECT:
        PeerGone(peer);
        return;
    default:
        // Execute and poke are not served and need no answer.
        return;
    }
    // The check for an open peer is needed because the handler may have closed it.
    if (peer->IsOpen() && !peer->Send(IPCWire::EncodeCode(reply)))
        Drop(peer, "not reading");
}

void CKVMorvaneIPC::AcceptTopic(CIPCPeer* peer, const std::string& topicUtf8)
{
    // The peer leaves m_pending before anything else, so it no longer counts toward the pending
    // limit, even if it is refused.
    m_pending.erase(std::remove(m_pending.begin(), m_pending.end(), peer), m_pending.end());
    wxString topic;
    if (!FromUtf8(topicUtf8, topic))
    {
        Drop(peer, "malformed message");
        return;
    }
    wxConnectionBase* made = OnAcceptConnection(topic);
    // Only MyConnection can carry a peer. Any other object returned is deleted and treated as a
    // refusal.
    auto* c = dynamic_cast<MyConnection*>(made);
    if (!c)
    {
        delete made;
        Line("**KVLog**IPC refused a topic");
        peer->Send(IPCWire::EncodeCode(IPCWire::FAIL));
        Retire(peer);
        return;
    }
    m_pConnection = c;
    c->m_pPeer = peer;
    c->m_topic = topic;
    // Each accepted conversation gets a new serial starting at 1. Queued advises carrying an older
    // serial are skipped.
    c->m_serial = ++m_nextSerial;
    c->SetConnected(true);
    PublishAdviseState();
    if (!peer->Send(IPCWire::EncodeCode(IPCWire::CONNECT)))
        Drop(peer, "not reading");
}

void CKVMorvaneIPC::Drop(CIPCPeer* peer, const char* reason)
{
    DropLine(reason);
    // Every drop goes through PeerGone, so the connection is told just as for an orderly close.
    PeerGone(peer);
}

void CKVMorvaneIPC::PeerGone(CIPCPeer* peer)
{
    // The connection is looked up before the peer is retired. The MyConnection object stays
    // current with a null peer until the next accept replaces it. OnDisconnect runs after
    // publishing, so advise state is already closed.
    MyConnection* c = ConnectionOf(peer);
    Retire(peer);
    if (!c)
        return;
    c->m_pPeer = nullptr;
    c->SetConnected(false);
    PublishAdviseState();
    c->OnDisconnect();
}

void CKVMorvaneIPC::Retire(CIPCPeer* peer)
{
    // Retire may be called more than once for the same peer. The find keeps it from being listed,
    // and so freed, twice.
    if (!peer)
        return;
    peer->Close();
    m_pending.erase(std::remove(m_pending.begin(), m_pending.end(), peer), m_pending.end());
    if (std::find(m_retired.begin(), m_retired.end(), peer) == m_retired.end())
        m_retired.push_back(peer);
    // Inside a handler the object may still be used up the stack, so the Guard frees it later.
    if (m_iBusy == 0)
        FreeRetired();
}

void CKVMorvaneIPC::FreeRetired()
{
    if (m_iBusy != 0)
        return;
    std::vector<CIPCPeer*> retired;
    retired.swap(m_retired);
    for (CIPCPeer* p : retired)
        delete p;
}

void CKVMorvaneIPC::OnDeadline()
{
    const std::uint64_t now = KVClock::NowMs();
    // Copies are walked because Drop changes m_pending. A deadline of 0 means none is set.
    std::vector<CIPCPeer*> peers(m_pending);
    if (m_pConnection && m_pConnection->m_pPeer)
        peers.push_back(m_pConnection->m_pPeer);
    for (CIPCPeer* p : peers)
    {
        const std::uint64_t due = p->Deadline();
        if (due != 0 && now >= due && p->IsOpen())
            Drop(p, "silent client");
    }
}

void CKVMorvaneIPC::ArmDeadlineTimer()
{
    if (!m_pEvents)
        return;
    // next ends as the earliest non-zero deadline among the pending peers and the connection's
    // peer, or 0 when none has one.
    std::uint64_t next = 0;
    auto consider = [&next](const CIPCPeer* p) {
        const std::uint64_t due = p->Deadline();
        if (due != 0 && (next == 0 || due < next))
            next = due;
    };
    for (const CIPCPeer* p : m_pending)
        consider(p);
    if (m_pConnection && m_pConnection->m_pPeer)
        consider(m_pConnection->m_pPeer);

    wxTimer& timer = m_pEvents->Timer();
    if (next == 0)
    {
        timer.Stop();
        return;
    }
    const std::uint64_t now = KVClock::NowMs();
    // One millisecond is added so the timer fires no earlier than the deadline, which OnDeadline
    // tests with now >= due. For example, due 1005 at now 1000 gives a wait of 6 ms. A deadline
    // already past gives 1 ms.
    const int wait = next > now ? static_cast<int>(next - now) + 1 : 1;
    timer.StartOnce(wait);
}
