// The board work thread's lifecycle on the application object: created and
// ended from the hot-plug thread, and ended at exit.
#include "KVBoardApp.h"

#include "DeviceBase.h"
#include "KVBoardWorkBase.h"
#include "KVGlobals.h"
#include "KVThreadJoin.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace
{
void DropDevice(CDeviceBase* device)
{
    if (!device)
        return;
    device->Close();
    delete device;
}

// A thread that was created but never ran: Delete wakes it, it frees itself
// (and so its device) on its own thread, and we join that thread.
void DisposeUnstarted(CKVBoardWorkBase* work)
{
    wxThreadIdType id = work->GetId();
    work->Delete();
    JoinNativeThread(id);
}
}

void CKVBoardApp::EndWork(CKVBoardWorkBase* work)
{
    if (!work)
        return;
    work->RequestStop();
    // Real time, not KVClock: this bounds a wait for another thread.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (work->IsAlive() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (work->IsAlive())
        std::printf("**KVLog**work thread still running after 3 s, waiting for it\n");
    // What the loop uses goes away only after it has left Entry.
    work->Wait();
    delete work;
}

void CKVBoardApp::EndRunningWork()
{
    CKVBoardWorkBase* work;
    {
        std::lock_guard<std::recursive_mutex> lock(m_workMutex);
        work = m_pWork;
        m_pWork = nullptr;
        m_bRunning = false;
        m_iRunningType = -1;
    }
    EndWork(work);
}

bool CKVBoardApp::CreateWorkThread(int boardType, CDeviceBase* device)
{
    g_bSoftStarted = false;

    CKVBoardWorkBase* work = m_bExiting ? nullptr : m_pfnFactory(boardType);
    std::printf("**KVLog**CreateWorkThread>>%d\n", boardType);
    // Before the thread runs: its first report is read with this count.
    if (work && device && device->m_info.contacts > 0)
        work->SetContactCount(device->m_info.contacts);

    bool runs = false;
    if (!work)
        DropDevice(device);
    else if (!m_pfnCreate(work))
    {
        delete work;
        DropDevice(device);
    }
    else if (!work->Init(device))
    {
        // Teardown closes and deletes a device that Init bound; one it did not is dropped here.
        bool bound = work->m_pDev == device;
        DisposeUnstarted(work);
        if (!bound)
            DropDevice(device);
    }
    else if (!m_pfnRun(work))
        DisposeUnstarted(work);
    else
        runs = true;

    if (runs)
    {
        bool linked = false;
        CKVBoardWorkBase* old = nullptr;
        {
            std::lock_guard<std::recursive_mutex> lock(m_workMutex);
            if (m_bExiting)
            {
                old = work;
                runs = false;
            }
            else
            {
                // Only once no exit has begun, under the lock that the exit's
                // end of the work takes before it closes the link: a link
                // opened after that close would never be closed.
                // The thread runs whatever the link does: the result says
                // so, and the main thread tries the link again.
                linked = OpenSoftLink();
                old = m_pWork;
                m_pWork = work;
                m_bRunning = true;
                m_iRunningType = work->m_pDev ? work->m_pDev->m_info.type : -1;
            }
        }
        if (old && old != work)
            std::printf("**KVLog**CreateWorkThread: ending the previous work thread\n");
        EndWork(old);
        if (!linked && runs)
            ScheduleLinkRetry();
        // The board's conversion took the size known so far; the screen may
        // have changed since it was last read.
        if (runs)
            CallAfter([this] {
                if (RefreshScreenSize())
                    PostConversionReload();
            });
    }
    SendConnectToSoft(true);
    return runs;
}

bool CKVBoardApp::DestoryWorkThread(const DeviceInfo& info)
{
    CKVBoardWorkBase* work;
    {
        std::lock_guard<std::recursive_mutex> lock(m_workMutex);
        if (!m_pWork || !m_pWork->IsSameDevice(info))
            return false;
        work = m_pWork;
        m_pWork = nullptr;
        m_bRunning = false;
        m_iRunningType = -1;
    }
    SendConnectToSoft(false);
    std::printf("**KVLog**DestoryWorkThread\n");
    EndWork(work);
    CloseSoftLink();
    return true;
}
