// The tools' IPC client driven by its arguments:
//   ipc_client_probe <port> <topic> <step>...
// steps: start:<item> stop:<item> (print "<step> <result>"), wait:<n> (run
// the event loop until n advises came in all), end (run until disconnected).
// Prints "connect <result>", each advise as "advise <payload>" and "disconnected".
#include "MyClient.h"

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
// State shared by the callbacks and main: the number of advises so far across all steps, the count
// a wait step is after (-1 while no wait runs), whether the server dropped the conversation, and
// the loop that wait and end run.
int g_advises = 0;
int g_wanted = -1;
bool g_gone = false;
wxEventLoopBase* g_loop = nullptr;
}

bool MyConnection::OnAdvise(const wxString&, const wxString&, const void* data, size_t size, wxIPCFormat)
{
    // Built from size bytes, then cut at the first NUL: a payload "fin\0" of size 4 prints as
    // "fin".
    std::string text(static_cast<const char*>(data), size);
    text = text.c_str();
    std::printf("advise %s\n", text.c_str());
    ++g_advises;
    // The count is cumulative: after two earlier advises, wait:4 returns after two more.
    if (g_wanted >= 0 && g_advises >= g_wanted && g_loop)
        g_loop->Exit();
    return true;
}

bool MyConnection::OnDisconnect()
{
    std::printf("disconnected\n");
    g_gone = true;
    if (g_loop)
        g_loop->Exit();
    return true;
}

int main(int argc, char** argv)
{
    // Line buffering, so the test sees each line as soon as it is printed.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc < 3)
        return 2;
    wxInitializer init;
    if (!init.IsOk())
        return 2;
    // The loop is made active before the client exists, so the client's events are dispatched
    // while Run blocks.
    g_loop = wxAppConsole::GetInstance()->GetTraits()->CreateEventLoop();
    wxEventLoopBase::SetActive(g_loop);
    {
        MyClient client;
        const bool ok = client.Connect("127.0.0.1", argv[1], argv[2]);
        std::printf("connect %d\n", ok ? 1 : 0);
        for (int i = 3; i < argc && ok; ++i)
        {
            const std::string step = argv[i];
            // Without a ':' find gives npos, and npos + 1 wraps to 0, so arg is the whole step.
            const std::string arg = step.substr(step.find(':') + 1);
            if (step.rfind("start:", 0) == 0)
                std::printf("%s %d\n", step.c_str(), client.StartAdvise(arg) ? 1 : 0);
            else if (step.rfind("stop:", 0) == 0)
                std::printf("%s %d\n", step.c_str(), client.StopAdvise(arg) ? 1 : 0);
            else if (step.rfind("wait:", 0) == 0)
            {
                g_wanted = std::atoi(arg.c_str());
                // Running when the count is already reached or the server is gone would block,
                // since nothing would call Exit.
                if (g_advises < g_wanted && !g_gone)
                    g_loop->Run();
                g_wanted = -1;
            }
            else if (step == "end" && !g_gone)
                g_loop->Run();
        }
        std::printf("done\n");
    }
    // Deactivated before deletion, so no active loop points at freed memory.
    wxEventLoopBase::SetActive(nullptr);
    delete g_loop;
    return 0;
}
