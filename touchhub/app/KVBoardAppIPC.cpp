// What the IPC server for the tools asks of the application object (it is
// the server's host): the camera that a viewer wants, and cameras looked for
// again. The server itself is made in KVBoardAppStart.cpp.
#include "KVBoardApp.h"

#include "DeviceBase.h"
#include "KVBoardNotifyBase.h"
#include "KVBoardWorkBase.h"

#include <mutex>

void CKVBoardApp::RemoveDevice(const DeviceInfo& info)
{
    if (!m_pNotify)
        return;
    DeviceInfo record = info;
    m_pNotify->OnDeviceRemoved(record);
}

void CKVBoardApp::EnumerateCameras()
{
    if (m_pNotify)
        m_pNotify->Enumerate("video4linux");
}

bool CKVBoardApp::ReleaseRunningCamera()
{
    DeviceInfo info;
    {
        std::lock_guard<std::recursive_mutex> lock(m_workMutex);
        // A touch board is not the viewer's to take: once ended, only
        // cameras would be looked for again when the viewer leaves.
        if (!m_pWork || !m_pWork->m_pDev || m_pWork->m_pDev->m_info.kind != KIND_CAM)
            return false;
        info = m_pWork->m_pDev->m_info;
    }
    RemoveDevice(info);
    return true;
}
