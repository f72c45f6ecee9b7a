// The application object's side of the links to the whiteboard application
// and of the programs it starts.
#include "KVBoardApp.h"

#include "InstallFolders.h"
#include "KVBoardDualSock.h"
#include "KVBoardIPCSock.h"
#include "KVBoardMessage.h"
#include "KVClock.h"
#include "ProcessLaunch.h"
#include "ProcessLookup.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

namespace
{
// The main thread retries a link that could not be bound after these
// pauses, doubling up to the last.
constexpr int kLinkRetryFirstMs = 500;
constexpr int kLinkRetryMaxMs = 8000;

const char* const kWorkFolder = kNukFolder;
const char* const kWhiteboardStart = "/usr/share/ZUBoard_Software/run";

// The UDP link is used from the work thread (OnSend), the main thread (input)
// and the hot-plug thread (announce, drop). Each user holds it for the length
// of its call, so a drop never frees it under a sender; no lock is held while
// the link calls out. m_pIPCSocket mirrors the pointer held here.
std::mutex s_linkMutex;
std::shared_ptr<CKVBoardIPCSock> s_link;

// Guards m_pDualSock: replaced on the thread that starts a two-pen mode while
// the work thread writes records.
std::mutex s_dualMutex;

std::shared_ptr<CKVBoardIPCSock> CurrentLink()
{
    std::lock_guard<std::mutex> lock(s_linkMutex);
    return s_link;
}
}

bool CKVBoardApp::OpenSoftLink()
{
    bool created = false;
    return OpenSoftLink(created);
}

bool CKVBoardApp::OpenSoftLink(bool& created)
{
    std::lock_guard<std::mutex> lock(s_linkMutex);
    created = false;
    if (s_link)
        return true;
    // Checked under the lock that the exit's close takes: a link opened
    // after that close would never be closed.
    if (m_bExiting)
        return false;
    auto link = std::make_shared<CKVBoardIPCSock>(this, ID_SOFT_SOCKET);
    if (!link->Open())
        return false;
    s_link = link;
    m_pIPCSocket = link.get();
    created = true;
    return true;
}

void CKVBoardApp::CloseSoftLink()
{
    std::shared_ptr<CKVBoardIPCSock> old;
    {
        std::lock_guard<std::mutex> lock(s_linkMutex);
        old.swap(s_link);
        m_pIPCSocket = nullptr;
    }
    // Freed here, or by the last sender still holding it.
}

bool CKVBoardApp::ConnectSoftIPC()
{
    bool created = false;
    if (!OpenSoftLink(created))
        return false;
    if (created)
    {
        SendConnectToSoft(true);
        ++IPCSocketTimes;
    }
    return true;
}

void CKVBoardApp::SendConnectToSoft(bool on)
{
    const int style = on && m_bRunning ? RunningBoardType() : -1;
    std::shared_ptr<CKVBoardIPCSock> link = CurrentLink();
    if (link)
        std::printf("SendConnectToSoft: %d--m_pIPCSocket: %p\n", on ? 1 : 0, static_cast<void*>(link.get()));
    else
        std::printf("SendConnectToSoft: %d--m_pIPCSocket: 0\n", on ? 1 : 0);
    if (!link)
        return;
    if (!on)
    {
        link->SendCommand(KVBoardMessage::SENT_DISCONNECT);
        link->SetStyle(-1);
        return;
    }
    if (!m_bRunning)
        return;
    link->SetStyle(style);
    link->SendCommand(KVBoardMessage::SENT_CONNECT);
    link->SendCommand(KVBoardMessage::SENT_ISSTART);
}

void CKVBoardApp::OnSend(const char* bytes, int length)
{
    if (!bytes || length < 0)
        return;
    std::shared_ptr<CKVBoardIPCSock> link = CurrentLink();
    // A board's first word can come before its start has opened the link:
    // the word opens it, from whichever thread. One try, no pause: a board's
    // thread never waits for the link, the main thread tries it again.
    if (!link && ConnectSoftIPC())
        link = CurrentLink();
    if (!link)
    {
        std::printf("**KVLog**CKVBoardApp:OnSend>>no link to the whiteboard application: message dropped\n");
        std::fflush(stdout);
        ScheduleLinkRetry();
        return;
    }
    link->SendRaw(bytes, length);
    const std::size_t shown = ::strnlen(bytes, static_cast<std::size_t>(length));
    LogLine(1, "CKVBoardApp:OnSend>>" + wxString::From8BitData(bytes, shown) + "........IPCSocketTimes",
            IPCSocketTimes);
}

void CKVBoardApp::ScheduleLinkRetry()
{
    if (m_bLinkRetrying.exchange(true))
        return;
    CallAfter([this] {
        m_iLinkRetryMs = kLinkRetryFirstMs;
        m_timerLink.StartOnce(m_iLinkRetryMs);
    });
}

void CKVBoardApp::OnLinkRetry(wxTimerEvent&)
{
    // Wanted only while a board runs; a dropped board closed the link on purpose.
    if (m_bExiting || !m_bRunning || CurrentLink() || ConnectSoftIPC())
    {
        m_bLinkRetrying = false;
        return;
    }
    m_iLinkRetryMs = std::min(m_iLinkRetryMs * 2, kLinkRetryMaxMs);
    m_timerLink.StartOnce(m_iLinkRetryMs);
}

void CKVBoardApp::OnSocketEvent(wxSocketEvent& event)
{
    if (event.GetSocketEvent() != wxSOCKET_INPUT)
        return;
    if (std::shared_ptr<CKVBoardIPCSock> link = CurrentLink())
        link->Receive();
}

bool CKVBoardApp::CreateDualSock(int port)
{
    std::lock_guard<std::mutex> lock(s_dualMutex);
    delete m_pDualSock;
    m_pDualSock = new CKVBoardDualSock;
    return m_pDualSock->Connect(port);
}

void CKVBoardApp::SendDualPointer(int cmd, int x, int y)
{
    std::lock_guard<std::mutex> lock(s_dualMutex);
    if (m_pDualSock)
        m_pDualSock->SendPointer(cmd, x, y);
}

void CKVBoardApp::SendDualValues(int a, int b, int c, int d)
{
    std::lock_guard<std::mutex> lock(s_dualMutex);
    if (m_pDualSock)
        m_pDualSock->SendValues(a, b, c, d);
}

void CKVBoardApp::DestroyDualSock()
{
    std::lock_guard<std::mutex> lock(s_dualMutex);
    delete m_pDualSock;
    m_pDualSock = nullptr;
}

void CKVBoardApp::OnStartWhiteboard(wxCommandEvent&)
{
    if (IsWhiteboardRunning())
        return;
    StartIfPresent(kWhiteboardStart, kWhiteboardStart);
}

void CKVBoardApp::OnRunOrient(wxCommandEvent&)
{
    StartIfPresent("Orient_Run", wxString(kWorkFolder) + "/" + "Orient_Run");
}

void CKVBoardApp::OnRunNotTouch(wxCommandEvent&)
{
    StartIfPresent("NotTouch_Run", wxString(kWorkFolder) + "/" + "NotTouch_Run");
}
