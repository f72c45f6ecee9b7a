/*
 * Drives a V4L2 camera from a background image thread. Open builds the camera on the installed
 * system calls, then the processing object, then starts the thread. Close joins the thread before
 * freeing the processing object and the camera. The thread runs a processing pass about every 2
 * ms. It watches the camera's lost and reopened counters and reports each change to processing.
 * Read copies out one pen record when processing has one.
 */
#include "DeviceCam.h"

#include "CameraPenRecord.h"
#include "KVClock.h"
#include "ProcessImage.h"
#include "cameraV4L2.h"

#include <cstring>
#include <system_error>

namespace
{
// Read once per Open, so a change affects only cameras opened afterwards.
std::atomic<CCameraSys*> g_pSys{nullptr};
}

void CDeviceCam::UseSystem(CCameraSys* sys) { g_pSys = sys; }

CDeviceCam::CDeviceCam(const DeviceInfo& info) : CDeviceBase(info) {}

CDeviceCam::~CDeviceCam() { Close(); }

bool CDeviceCam::Open()
{
    // A device without a path opens successfully with no camera or thread, and Read then returns
    // 0.
    if (m_info.pDevPath.empty())
        return true;
    // Releases any earlier camera and thread first.
    Close();
    CCameraSys* sys = g_pSys.load();
    m_pCamera = new CameraV4L2(sys ? *sys : CCameraSys::Real());
    if (!m_pCamera->Open(m_info.pDevPath.c_str(), WIDTH, HEIGHT, FPS))
    {
        Close();
        return false;
    }
    m_pProcess = new CProcessImage(m_pCamera);
    m_bStop = false;
    try
    {
        m_thread = std::thread([this] { ImageThread(); });
    }
    catch (const std::system_error&)
    {
        Close();
        return false;
    }
    return true;
}

void CDeviceCam::ImageThread()
{
    m_pProcess->Prepare();
    // Any change in these counters since the last pass triggers exactly one notification.
    int lost = m_pCamera->m_iLost, reopened = m_pCamera->m_iReopened;
    while (!m_bStop)
    {
        m_pProcess->Pass();
        if (m_pCamera->m_iLost != lost)
        {
            lost = m_pCamera->m_iLost;
            m_pProcess->CameraLost();
        }
        if (m_pCamera->m_iReopened != reopened)
        {
            // A camera that was reset has its controls back at their
            // defaults: the start-up sequence runs again.
            reopened = m_pCamera->m_iReopened;
            m_pProcess->Prepare();
        }
        KVClock::SleepMs(2);
    }
}

bool CDeviceCam::Init() { return true; }

void CDeviceCam::Close()
{
    m_bStop = true;
    // The thread may be inside a frame wait of half a second; the camera
    // and the results go only once it has left.
    if (m_thread.joinable())
        m_thread.join();
    delete m_pProcess;
    m_pProcess = nullptr;
    delete m_pCamera;
    m_pCamera = nullptr;
    m_bOpened = 0;
}

int CDeviceCam::Read(unsigned char* buffer, int length)
{
    // Returns 0 when the buffer cannot hold one record or processing has none ready.
    if (!m_pProcess || length < static_cast<int>(sizeof(CameraPenRecord)))
        return 0;
    CameraPenRecord record;
    if (!m_pProcess->ReadPenRecord(&record))
        return 0;
    std::memcpy(buffer, &record, sizeof(record));
    return length;
}

int CDeviceCam::Write(const unsigned char*, int) { return 0; }

void CDeviceCam::SetRegion(int right, int left, int top, int bottom)
{
    if (m_pProcess)
        m_pProcess->SetRegion(right, left, top, bottom);
}
