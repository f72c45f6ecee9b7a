#include "KVBoardNotifyBase.h"

#include "BoardLifecycle.h"
#include "DeviceBase.h"
#include "KVClock.h"

#include <cstdio>
#include <system_error>

CKVBoardNotifyBase::CKVBoardNotifyBase(CBoardLifecycle& app)
    : m_app(app), m_pMutex(std::make_unique<wxMutex>())
{
}

// Subclasses stop the thread in their own destructor, before their members
// go; this is the last guard.
CKVBoardNotifyBase::~CKVBoardNotifyBase() { StopAndWait(); }

void CKVBoardNotifyBase::AddSupportedDevice(int vid, int pid, int kind, int type, int baud)
{
    DeviceInfo info;
    info.vid = vid;
    info.pid = pid;
    info.kind = kind;
    info.type = type;
    info.baud = baud;
    m_arrDevInfo.push_back(info);
    ++m_iDevCount;
}

bool CKVBoardNotifyBase::RegisterDevices()
{
    AddSupportedDevice(0x3F2A, 0x1103, KIND_HID, 11, 0);
    return true;
}

bool CKVBoardNotifyBase::OnDeviceArrived(DeviceInfo& info)
{
    wxMutexLocker lock(*m_pMutex);
    // Asked again under the lock: an arrival handled on another thread (an
    // enumeration from the main thread) may have started a board meanwhile.
    if (m_brun)
    {
        std::printf("**KVLog**a board runs already: arrival of %s ignored\n", info.pDevPath.c_str());
        std::fflush(stdout);
        return false;
    }
    CDeviceBase* device = CreateDevice(info);
    if (!device)
        return false;
    // Give the freshly enumerated device time to settle before opening it.
    KVClock::SleepMs(500);
    if (!device->Open())
    {
        delete device;
        return false;
    }
    if (!device->Init() || !device->DetectModel())
    {
        device->Close();
        delete device;
        return false;
    }
    // The lifecycle owns the device from here, whatever it answers; the flag
    // follows whether a work thread actually runs.
    m_brun = m_app.CreateWorkThread(device->m_info.type, device);
    return m_brun;
}

bool CKVBoardNotifyBase::OnDeviceRemoved(DeviceInfo& info)
{
    wxMutexLocker lock(*m_pMutex);
    const bool stopped = m_app.DestoryWorkThread(info);
    if (stopped)
        m_brun = false;
    return stopped;
}

void CKVBoardNotifyBase::Enumerate(const char*) {}

bool CKVBoardNotifyBase::Create() { return true; }

bool CKVBoardNotifyBase::Run()
{
    if (m_thread.joinable() || m_bStop)
        return false;
    try
    {
        m_thread = std::thread([this] { Entry(); });
    }
    catch (const std::system_error&)
    {
        return false;
    }
    return true;
}

void CKVBoardNotifyBase::StopAndWait()
{
    m_bStop = true;
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}
