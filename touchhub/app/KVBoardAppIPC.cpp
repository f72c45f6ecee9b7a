// The application object's side of the IPC server for the tools.
#include "KVBoardApp.h"

#include "ConfigPath.h"
#include "ConfigXML.h"
#include "DeviceBase.h"
#include "KVBoardNotifyBase.h"
#include "KVBoardWorkBase.h"
#include "KVMorvaneIPC.h"

#include <cstdio>
#include <mutex>

namespace
{
// The server's requests to the application object.
class CAppIPCHost : public CIPCServerHost
{
public:
    bool ReleaseRunningCamera() override { return m_pApp && m_pApp->ReleaseRunningCamera(); }
    void EnumerateCameras() override
    {
        if (m_pApp)
            m_pApp->EnumerateCameras();
    }
    CKVBoardApp* m_pApp = nullptr;
};

CAppIPCHost s_host;
// SendToClient comes from the work thread; the server comes and goes on the main thread.
std::mutex s_serverMutex;
}

bool CKVBoardApp::StartIPCServer()
{
    int port = 4869;
    {
        CConfigXML config;
        config.LoadForReading(kConfigPath);
        config.GetInt("Global", "port", "num", port, 4869);
        config.Close();
    }
    const wxString service = wxString::Format("%d", port);
    s_host.m_pApp = this;
    std::lock_guard<std::mutex> lock(s_serverMutex);
    delete m_pIPCServer;
    m_pIPCServer = new CKVMorvaneIPC(&s_host);
    std::printf("**KVLog**DriverIPCPortNum>> %d\n", port);
    std::fflush(stdout);
    if (m_pIPCServer->Create(service))
        return true;
    delete m_pIPCServer;
    m_pIPCServer = nullptr;
    std::printf("IPC ERROR\n");
    std::fflush(stdout);
    return false;
}

void CKVBoardApp::StopIPCServer()
{
    std::lock_guard<std::mutex> lock(s_serverMutex);
    delete m_pIPCServer;
    m_pIPCServer = nullptr;
}

void CKVBoardApp::SendToClient(const wxString& text)
{
    std::lock_guard<std::mutex> lock(s_serverMutex);
    if (m_pIPCServer)
        m_pIPCServer->SendToClient(text);
}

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
