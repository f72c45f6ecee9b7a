#pragma once

#include "DeviceInfo.h"
#include "KVMorvaneIPC.h"

#include <atomic>
#include <deque>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace ipct
{
// Runs this process's wx event loop (sockets, timers, posted calls) for ms.
void Pump(int ms);
// Pumps until done() or timeoutMs; returns done().
bool PumpUntil(const std::function<bool()>& done, int timeoutMs);

// A TCP port on 127.0.0.1 that was free a moment ago.
int FreePort();
// A local IPv4 address that is not loopback, "" when the machine has none.
std::string NonLoopbackAddress();
// Whether 127.0.0.1:port is a listening TCP socket of this process, and
// whether some socket listens on that port at any other address.
bool ListensOnLoopbackOnly(int port, bool& listening);

// The test client program (TH_IPC_CLIENT) in a second process, driven
// line by line while this process keeps serving.
class CClientProcess
{
public:
    // The test client, or command when given (the client run another way,
    // as another user).
    explicit CClientProcess(const std::vector<std::string>& command = {});
    ~CClientProcess();
    CClientProcess(const CClientProcess&) = delete;
    CClientProcess& operator=(const CClientProcess&) = delete;

    // Sends cmd and returns the first following line that starts with reply
    // ("" on time-out); other lines are kept as events.
    std::string Call(const std::string& cmd, const std::string& reply, int timeoutMs = 10000);
    // Waits for an event line starting with prefix and takes it out.
    bool TakeEvent(const std::string& prefix, int timeoutMs = 5000);
    // Event lines not taken yet, after letting the client catch up.
    std::vector<std::string> Events();
    void ClearEvents();
    // Kills the client without a word (a tool that crashes).
    void Kill();

private:
    bool ReadLine(std::string& line, int timeoutMs);

    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    std::string m_buffer;
    std::deque<std::string> m_events;
};

// The application side of the server, recorded.
class CRecordingHost : public CIPCServerHost
{
public:
    bool ReleaseRunningCamera() override
    {
        ++asked;
        released += camera ? 1 : 0;
        return camera;
    }
    void EnumerateCameras() override { ++enumerated; }
    bool camera = true;   // the running board is a camera
    int asked = 0;
    int released = 0;
    int enumerated = 0;
};

std::string ConfigWithPort(int port);
}
