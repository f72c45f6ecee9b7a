#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <memory>

class wxEvtHandler;
class CSoftSocket;

// UDP link to the whiteboard application: bound to 127.0.0.1:9999, sends to
// 127.0.0.1:10000. Sends are safe from any thread (one sendto on the
// descriptor each); receiving and the handling of what arrives belong to
// the main thread.
class CKVBoardIPCSock
{
public:
    static constexpr int kBindPort = 9999;
    static constexpr int kPeerPort = 10000;

    // With a handler, a waiting datagram reaches it on the main thread as a
    // wxSocketEvent (wxSOCKET_INPUT) with this id, and its handler calls
    // Receive. Without one the owner calls Receive itself.
    explicit CKVBoardIPCSock(wxEvtHandler* handler = nullptr, int id = 0);
    virtual ~CKVBoardIPCSock();
    CKVBoardIPCSock(const CKVBoardIPCSock&) = delete;
    CKVBoardIPCSock& operator=(const CKVBoardIPCSock&) = delete;

    // Binds the socket; false (and a console line) when it cannot.
    virtual bool Open();
    // One received text, at most 49 bytes, NUL-terminated.
    virtual void OnRecv(const char* text);
    // One datagram of exactly these bytes; quietly nothing when not open.
    virtual void SendRaw(const char* bytes, int length);

    void SendCommand(int index);
    // Message index of a received text, -1 when it is not one; takes the
    // port of the dual-link messages and carries out the work-rectangle step.
    int ParseMessage(const char* text);
    void HandleMessage(int index);
    void SetStyle(int index) { m_style = index; }
    int GetStyle() const { return m_style; }

    // Main thread: reads one waiting datagram and hands it to OnRecv when its
    // sender is a socket of the service's user on this host. False when none
    // was waiting.
    bool Receive();
    bool IsOpen() const { return m_pSocket != nullptr; }
    int GetDescriptor() const;

private:
    wxEvtHandler* m_pHandler;
    int m_id;
    std::shared_ptr<CSoftSocket> m_pSocket;   // descriptor and its main-loop watch
    std::atomic<int> m_style{-1};             // BoardType announced, -1 when none
};

// Only datagrams from a loopback address (127.0.0.0/8) are acted on.
bool IsLocalSender(const sockaddr* from, socklen_t length);
// And only those sent from a socket of the service's user (a console line
// for any other).
bool SentByOurUser(const sockaddr_in& from);
