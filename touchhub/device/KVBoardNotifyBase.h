#pragma once

#include "DeviceInfo.h"

#include <wx/thread.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

class CBoardLifecycle;

// The hot-plug thread: holds the device table and turns arrivals and
// removals of supported devices into work-thread starts and stops.
//
// Runs on a std::thread that the owner joins: p = CreateBoardNotify(app);
// p->Create(); p->RegisterDevices(); p->Run(); ... at exit
// p->StopAndWait(); delete p;
class CKVBoardNotifyBase
{
public:
    explicit CKVBoardNotifyBase(CBoardLifecycle& app);
    virtual ~CKVBoardNotifyBase();

    CKVBoardNotifyBase(const CKVBoardNotifyBase&) = delete;
    CKVBoardNotifyBase& operator=(const CKVBoardNotifyBase&) = delete;

    virtual bool OnDeviceArrived(DeviceInfo& info);
    virtual bool OnDeviceRemoved(DeviceInfo& info);
    virtual void Enumerate(const char* subsystem);

    void AddSupportedDevice(int vid, int pid, int kind, int type, int baud);
    bool RegisterDevices();

    // Thread control. Create prepares (nothing to allocate here: true), Run
    // starts Entry on a new thread (false when it cannot start or already
    // did). StopAndWait asks Entry to end and joins it: the monitor notices
    // within one wait of about 1.5 s. Safe to call more than once, and when
    // Run never happened.
    bool Create();
    bool Run();
    void StopAndWait();
    bool TestDestroy() const { return m_bStop.load(); }
    bool IsRunning() const { return m_thread.joinable(); }

    bool IsBoardRunning() const { return m_brun.load(); }

    int m_iDevCount = 0;
    std::vector<DeviceInfo> m_arrDevInfo;

protected:
    virtual int Entry() = 0;

    CBoardLifecycle& m_app;
    std::atomic<bool> m_brun{false};   // written under m_pMutex, read without it
    std::unique_ptr<wxMutex> m_pMutex;

private:
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
};

// The platform's notifier (CKVBoardNotifyLinux here), not yet running.
CKVBoardNotifyBase* CreateBoardNotify(CBoardLifecycle& app);
