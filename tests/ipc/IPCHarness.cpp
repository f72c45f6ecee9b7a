/*
 * Pump and PumpUntil run this process's wx event loop by elapsed time, the network helpers inspect
 * the local machine, and CClientProcess runs the client program as a child over two pipes. Every
 * wait in CClientProcess pumps the loop, so the server in this same process keeps answering while
 * a test blocks on the child. Output from the child is cut at newlines. Lines that are not the
 * awaited reply are queued in m_events, where TakeEvent and Events find them.
 */
#include "IPCHarness.h"

#include "TestSupport.h"

#include <wx/app.h>
#include <wx/evtloop.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef TH_IPC_CLIENT
#error "TH_IPC_CLIENT names the test client program"
#endif

namespace ipct
{
namespace
{
std::uint64_t SteadyMs()
{
    using namespace std::chrono;
    // A steady clock, so deadlines do not move if the wall clock is changed.
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
}

void Pump(int ms)
{
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    const std::uint64_t end = SteadyMs() + static_cast<std::uint64_t>(ms);
    // The do-while makes at least one pass even for ms of 0 or less; each pass waits at most 2 ms
    // for events, so Pump(5) makes about two or three passes.
    do
    {
        if (loop)
            loop->DispatchTimeout(2);
        if (wxAppConsole* app = wxAppConsole::GetInstance())
            app->ProcessPendingEvents();
        if (loop)
            loop->ProcessIdle();
    } while (SteadyMs() < end);
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    const std::uint64_t end = SteadyMs() + static_cast<std::uint64_t>(timeoutMs);
    // done() is tested before the deadline, so a condition that already holds returns true even
    // with a timeout of 0.
    while (!done())
    {
        if (SteadyMs() >= end)
            return false;
        Pump(2);
    }
    return true;
}

int FreePort()
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = -1;
    // Binding to port 0 lets the kernel choose the port, and getsockname reads it back; the socket
    // is closed before returning, so the port is only known to be free at that moment.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

std::string NonLoopbackAddress()
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return {};
    std::string found;
    for (ifaddrs* i = list; i && found.empty(); i = i->ifa_next)
    {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET)
            continue;
        const auto* in = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
        if ((ntohl(in->sin_addr.s_addr) >> 24) == 127)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text))
            found = text;
    }
    ::freeifaddrs(list);
    return found;
}

bool ListensOnLoopbackOnly(int port, bool& listening)
{
    const std::vector<std::string> at = th::TcpListeners(port);
    // listening is true as soon as one entry equals "0100007F"; the result also needs every entry
    // to equal it, so a second listener under another address makes it false while listening stays
    // true.
    listening = std::find(at.begin(), at.end(), "0100007F") != at.end();
    return listening && std::all_of(at.begin(), at.end(), [](const std::string& a) { return a == "0100007F"; });
}

std::string ConfigWithPort(int port)
{
    return "<?xml version=\"1.0\" ?>\n<Config>\n  <Global>\n    <port num=\"" + std::to_string(port) +
           "\" />\n    <CurrentRun TYPE=\"\" />\n  </Global>\n</Config>\n";
}

CClientProcess::CClientProcess(const std::vector<std::string>& command)
{
    int toChild[2], fromChild[2];
    // When a pipe cannot be made, m_pid and both descriptors stay -1: Call then returns "" and the
    // destructor neither writes nor waits.
    if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0)
        return;
    std::vector<char*> argv;
    for (const std::string& a : command)
        argv.push_back(const_cast<char*>(a.c_str()));
    // An empty command runs TH_IPC_CLIENT; execv does not search PATH, so a given command[0] must
    // be a path.
    if (argv.empty())
        argv.push_back(const_cast<char*>(TH_IPC_CLIENT));
    argv.push_back(nullptr);
    m_pid = ::fork();
    // In the child, stdin and stdout become the pipe ends; 127 is the exit status when exec fails.
    if (m_pid == 0)
    {
        ::dup2(toChild[0], 0);
        ::dup2(fromChild[1], 1);
        ::close(toChild[0]);
        ::close(toChild[1]);
        ::close(fromChild[0]);
        ::close(fromChild[1]);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    m_in = toChild[1];
    m_out = fromChild[0];
    ::fcntl(m_in, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_out, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_out, F_SETFL, ::fcntl(m_out, F_GETFL) | O_NONBLOCK);
}

CClientProcess::~CClientProcess()
{
    if (m_pid > 0)
    {
        const std::string quit = "quit\n";
        (void)!::write(m_in, quit.data(), quit.size());
        // Keep serving while it leaves: its disconnect must not find us deaf.
        int status = 0;
        // The exit is polled through PumpUntil, so the server keeps handling the child's
        // disconnect; after 10 s the child is killed and reaped.
        if (!PumpUntil([&] { return ::waitpid(m_pid, &status, WNOHANG) == m_pid; }, 10000))
        {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
        }
    }
    if (m_in >= 0)
        ::close(m_in);
    if (m_out >= 0)
        ::close(m_out);
    // Lets the server handle the closed connection before the next test step.
    Pump(5);
}

void CClientProcess::Kill()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGKILL);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    // With m_pid at -1 the destructor skips the quit and the wait but still closes both pipes.
    m_pid = -1;
}

bool CClientProcess::ReadLine(std::string& line, int timeoutMs)
{
    const std::uint64_t end = SteadyMs() + static_cast<std::uint64_t>(timeoutMs);
    for (;;)
    {
        const size_t nl = m_buffer.find('\n');
        if (nl != std::string::npos)
        {
            line = m_buffer.substr(0, nl);
            // The newline is dropped from line; anything after it stays buffered for the next
            // call.
            m_buffer.erase(0, nl + 1);
            return true;
        }
        char b[4096];
        // With no data, read returns -1 at once because the pipe does not block; any n <= 0 falls
        // through to the deadline check and a pump.
        const ssize_t n = m_out >= 0 ? ::read(m_out, b, sizeof b) : 0;
        if (n > 0)
        {
            m_buffer.append(b, static_cast<size_t>(n));
            continue;
        }
        if (SteadyMs() >= end)
            return false;
        Pump(2);
    }
}

std::string CClientProcess::Call(const std::string& cmd, const std::string& reply, int timeoutMs)
{
    const std::string text = cmd + "\n";
    if (m_in < 0 || ::write(m_in, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        return {};
    const std::uint64_t end = SteadyMs() + static_cast<std::uint64_t>(timeoutMs);
    std::string line;
    // The remaining time plus 1 keeps ReadLine's timeout at least 1 ms. Replies match by prefix:
    // reply "start" accepts the line "start 1".
    while (SteadyMs() < end && ReadLine(line, static_cast<int>(end - SteadyMs()) + 1))
    {
        if (line.rfind(reply, 0) == 0)
            return line;
        m_events.push_back(line);
    }
    return {};
}

bool CClientProcess::TakeEvent(const std::string& prefix, int timeoutMs)
{
    const std::uint64_t end = SteadyMs() + static_cast<std::uint64_t>(timeoutMs);
    for (;;)
    {
        // Queued events are searched oldest first, and only the first match is removed.
        for (auto it = m_events.begin(); it != m_events.end(); ++it)
            if (it->rfind(prefix, 0) == 0)
            {
                m_events.erase(it);
                return true;
            }
        std::string line;
        const std::uint64_t now = SteadyMs();
        if (now >= end || !ReadLine(line, static_cast<int>(end - now)))
            return false;
        m_events.push_back(line);
    }
}

std::vector<std::string> CClientProcess::Events()
{
    // The ping round trip makes sure every line the child wrote before "pong" has been read and
    // queued before the snapshot is taken.
    Call("ping", "pong");
    return {m_events.begin(), m_events.end()};
}

void CClientProcess::ClearEvents() { m_events.clear(); }
}
