#pragma once

#include "BoardLifecycle.h"
#include "DeviceBase.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace th
{
// Stands in for the application object's board lifecycle: records each call,
// keeps the device of a "running" board and closes and deletes it when that
// board is stopped, as the real one does.
class RecordingLifecycle : public CBoardLifecycle
{
public:
    struct Created
    {
        int type;
        std::string path;
        int kind;
    };

    // A board still running at the end is closed before the unique_ptr deletes its device, as a
    // stop would do.
    ~RecordingLifecycle() override
    {
        if (m_running)
            m_running->Close();
    }

    bool CreateWorkThread(int boardType, CDeviceBase* device) override
    {
        // The hook runs before the lock is taken, so it may call the getters or SetCreateResult
        // without deadlocking on the non-recursive mutex.
        if (m_onCreate)
            m_onCreate();
        std::lock_guard<std::mutex> lock(m_mutex);
        // The call is recorded before the result is applied, so failed creates are counted too;
        // device is dereferenced here and must not be null.
        m_created.push_back({boardType, device->m_info.pDevPath, device->m_info.kind});
        const bool ok = m_createResult;
        if (ok)
        {
            // The earlier board's device is closed before reset deletes it.
            if (m_running)
                m_running->Close();
            m_running.reset(device);
        }
        else
        {
            // On a failed create the device is still owned here: it is closed and deleted, and the
            // caller must not touch it afterwards.
            device->Close();
            delete device;
        }
        m_cv.notify_all();
        return ok;
    }

    bool DestoryWorkThread(const DeviceInfo& info) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_destroyCalls.push_back(info.pDevPath);
        // A destroy for another path is still recorded but returns false and leaves stopped()
        // unchanged.
        const bool same = m_running && m_running->IsSamePath(info);
        if (same)
        {
            m_running->Close();
            m_running.reset();
            ++m_stopped;
        }
        m_cv.notify_all();
        return same;
    }

    void SetContactCount(int n) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_contacts.push_back(n);
    }

    // A board that runs already (takes the device).
    void SetRunning(CDeviceBase* device)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running.reset(device);
    }
    // Runs on the notifier thread at the start of each CreateWorkThread; set
    // before the notifier runs.
    void SetOnCreate(std::function<void()> f) { m_onCreate = std::move(f); }
    void SetCreateResult(bool ok)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_createResult = ok;
    }

    std::vector<Created> created() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_created;
    }
    std::vector<std::string> destroyCalls() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_destroyCalls;
    }
    std::vector<int> contacts() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_contacts;
    }
    int stopped() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_stopped;
    }
    bool running() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_running != nullptr;
    }

    // The predicate reads the vectors without locking; Wait holds m_mutex while it runs.
    bool WaitCreated(size_t n, int ms = 10000) { return Wait(ms, [&] { return m_created.size() >= n; }); }
    bool WaitDestroyCalls(size_t n, int ms = 10000) { return Wait(ms, [&] { return m_destroyCalls.size() >= n; }); }

private:
    bool Wait(int ms, const std::function<bool()>& done)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // With a predicate, wait_for returns the predicate's last value, so false means the time
        // ran out before n calls.
        return m_cv.wait_for(lock, std::chrono::milliseconds(ms), done);
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_createResult = true;
    std::function<void()> m_onCreate;
    std::unique_ptr<CDeviceBase> m_running;
    std::vector<Created> m_created;
    std::vector<std::string> m_destroyCalls;
    std::vector<int> m_contacts;
    int m_stopped = 0;
};
}
