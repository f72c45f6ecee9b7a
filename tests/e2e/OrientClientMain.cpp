// A calibration tool stand-in: opens topic TOPIC on the service's IPC port,
// asks StartAdvise(ITEM), prints every advise as "advise <text>" and leaves
// (disconnecting, as the calibration tool does) after COUNT of them.
//
//   e2e_orient_client PORT TOPIC ITEM COUNT [TIMEOUT_MS]
#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/sckipc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
int s_advises = 0;
bool s_gone = false;

void Say(const std::string& s)
{
    std::printf("%s\n", s.c_str());
    std::fflush(stdout);
}

class CConnection : public wxTCPConnection
{
public:
    bool OnAdvise(const wxString&, const wxString&, const void* data, size_t size, wxIPCFormat) override
    {
        // At most four bytes, text up to the first NUL.
        std::string text(static_cast<const char*>(data), size < 4 ? size : 4);
        text = text.c_str();
        ++s_advises;
        Say("advise " + text);
        return true;
    }
    bool OnDisconnect() override
    {
        s_gone = true;
        Say("disconnected");
        return true;
    }
};

class CClient : public wxTCPClient
{
public:
    wxConnectionBase* OnMakeConnection() override { return new CConnection; }
};
}

int main(int argc, char** argv)
{
    if (argc < 5)
    {
        std::fprintf(stderr, "usage: %s PORT TOPIC ITEM COUNT [TIMEOUT_MS]\n", argv[0]);
        return 2;
    }
    const int count = std::atoi(argv[4]);
    const int timeoutMs = argc > 5 ? std::atoi(argv[5]) : 60000;
    wxInitializer init(argc, argv);
    if (!init.IsOk())
        return 3;
    wxAppConsole* app = wxAppConsole::GetInstance();
    wxEventLoopBase* loop = app ? app->GetTraits()->CreateEventLoop() : nullptr;
    if (!loop)
        return 3;
    wxEventLoopBase::SetActive(loop);

    CClient client;
    auto* conn = static_cast<CConnection*>(client.MakeConnection("127.0.0.1", argv[1], argv[2]));
    if (!conn)
    {
        Say("connect 0");
        return 4;
    }
    Say("connect 1");
    Say(conn->StartAdvise(argv[3]) ? "start 1" : "start 0");

    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (s_advises < count && !s_gone && std::chrono::steady_clock::now() < end)
    {
        loop->DispatchTimeout(5);
        app->ProcessPendingEvents();
        loop->ProcessIdle();
    }
    const bool done = s_advises >= count;
    if (!s_gone)
        conn->Disconnect();
    delete conn;
    Say(done ? "done" : "timeout");
    return done ? 0 : 1;
}
