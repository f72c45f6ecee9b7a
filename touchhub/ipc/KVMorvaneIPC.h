#pragma once

#include "IPCServerHost.h"

#include <wx/sckipc.h>
#include <wx/string.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CIPCPeer;
class CKVMorvaneIPC;
class wxIPV4address;
class wxSocketServer;
namespace IPCWire { struct Message; }

// The service's end of one tool conversation. The socket work is the
// server's (it speaks the wx IPC wire itself, see CKVMorvaneIPC); this
// object keeps the topic and the advise item.
class MyConnection : public wxTCPConnection
{
public:
    explicit MyConnection(CKVMorvaneIPC& server);
    ~MyConnection() override;

    bool OnStartAdvise(const wxString& topic, const wxString& item) override;
    bool OnStopAdvise(const wxString& topic, const wxString& item) override;
    // Keeps the object: the server replaces it with the next connection.
    bool OnDisconnect() override;

    // Sends the disconnect message and closes the socket.
    bool Disconnect() override;
    // A server conversation makes no client requests.
    const void* Request(const wxString& item, size_t* size, wxIPCFormat format) override;
    bool StartAdvise(const wxString& item) override;
    bool StopAdvise(const wxString& item) override;

    const wxString& GetTopic() const { return m_topic; }

    wxString m_item;

protected:
    bool DoExecute(const void* data, size_t size, wxIPCFormat format) override;
    bool DoPoke(const wxString& item, const void* data, size_t size, wxIPCFormat format) override;
    bool DoAdvise(const wxString& item, const void* data, size_t size, wxIPCFormat format) override;

private:
    friend class CKVMorvaneIPC;

    CKVMorvaneIPC& m_server;
    CIPCPeer* m_pPeer = nullptr;   // owned by the server; null once the tool is gone
    unsigned m_serial = 0;
};

// The IPC server for the tools. wx 3.2's wxTCPServer listens on every
// interface and reads each client synchronously on the main thread, so
// this class listens on 127.0.0.1 itself and speaks the wire protocol
// with non-blocking sockets: a silent, slow or malformed client is dropped
// and never stalls the event loop. The stock wxTCPClient is its peer. Only
// the service's own user's clients are served: another user's is closed as
// it is accepted, before it names a topic, and drops nobody.
class CKVMorvaneIPC : public wxTCPServer
{
public:
    explicit CKVMorvaneIPC(CIPCServerHost* host = nullptr);
    ~CKVMorvaneIPC() override;

    // Listens on 127.0.0.1 at the port given as decimal text.
    bool Create(const wxString& service) override;
    wxConnectionBase* OnAcceptConnection(const wxString& topic) override;

    // Any thread: advises text to the connected tool on its item, as the
    // 4-byte payload and the item of this moment; sent by the main thread.
    void SendToClient(const wxString& text);

    // Local address of the listening socket; false when not listening.
    bool GetLocalAddress(wxIPV4address& out) const;

    // Pending advises beyond this are dropped (the tool reads one per touch).
    static constexpr std::size_t kMaxQueuedAdvises = 256;
    // Clients still to send their connect message beyond this are refused.
    static constexpr std::size_t kMaxPendingClients = 16;

    MyConnection* m_pConnection = nullptr;

private:
    class CEvents;
    friend class CEvents;
    friend class MyConnection;

    struct Advise
    {
        unsigned serial;
        std::string item;   // UTF-8
        unsigned char payload[4];
    };

    void OnListenerEvent();
    void OnPeerEvent(CIPCPeer* peer, int socketEvent);
    void OnDeadline();
    void Dispatch(CIPCPeer* peer, const IPCWire::Message& msg);
    void AcceptTopic(CIPCPeer* peer, const std::string& topicUtf8);
    void Drop(CIPCPeer* peer, const char* reason);
    // The tool's socket is gone: forget it and tell its connection.
    void PeerGone(CIPCPeer* peer);
    // Closes the peer now; the object is freed once no handler is running.
    void Retire(CIPCPeer* peer);
    void FreeRetired();
    void ArmDeadlineTimer();
    void DeliverAdvises();
    // The advise state that SendToClient reads (item, open connection).
    void PublishAdviseState();
    MyConnection* ConnectionOf(CIPCPeer* peer) const;

    CIPCServerHost* m_pHost;
    wxSocketServer* m_pListener = nullptr;
    std::unique_ptr<CEvents> m_pEvents;
    std::vector<CIPCPeer*> m_pending;     // accepted, connect message not yet complete
    std::vector<CIPCPeer*> m_retired;
    int m_iBusy = 0;
    unsigned m_nextSerial = 0;

    std::mutex m_adviseMutex;             // guards everything below
    bool m_bAlive = true;
    bool m_bAdviseOpen = false;
    unsigned m_adviseSerial = 0;
    std::string m_adviseItem;
    std::deque<Advise> m_queue;
};
