// A tool stand-in for the IPC tests: the stock wxTCPClient, plus a raw TCP
// socket for clients that misbehave. Reads one command per line on stdin and
// answers on stdout; advises and disconnects are printed as they arrive.
//
//   connect HOST PORT TOPIC      -> "connect 1" | "connect 0"
//   start ITEM / stop ITEM       -> "start 1|0" / "stop 1|0" (ITEM is the rest of the line)
//   request ITEM                 -> "request 1|0" (data came back or not)
//   disconnect                   -> "closed"
//   cycle N HOST PORT TOPIC [ITEM] -> "cycled OK" (connect, StartAdvise, disconnect, N times)
//   raw-open HOST PORT [SOURCE]  -> "raw-open 1|0"
//   raw-send HEX                 -> "raw-sent"
//   raw-read MS                  -> "raw-read HEX open|eof"
//   raw-close                    -> "raw-closed"
//   ping                         -> "pong"
//   quit
// Events: "advise ITEM FORMAT HEX", "disconnected".
#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/sckipc.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
// Flushes after every line so the test reading the pipe gets each reply at once; stdout to a pipe
// is otherwise fully buffered.
void Say(const std::string& s)
{
    std::printf("%s\n", s.c_str());
    std::fflush(stdout);
}

// Two uppercase digits per byte, so bytes 0x0A, 0xFF give "0AFF"; empty data gives "-", so the
// reply always has a field in that place.
std::string Hex(const void* data, size_t n)
{
    std::string out;
    char b[4];
    for (size_t i = 0; i < n; ++i)
    {
        std::snprintf(b, sizeof b, "%02X", static_cast<const unsigned char*>(data)[i]);
        out += b;
    }
    return out.empty() ? "-" : out;
}

class CTestConnection : public wxTCPConnection
{
public:
    // The format is printed as the integer value of wxIPCFormat.
    bool OnAdvise(const wxString&, const wxString& item, const void* data, size_t size, wxIPCFormat format) override
    {
        Say("advise " + item.ToStdString() + " " + std::to_string(int(format)) + " " + Hex(data, size));
        return true;
    }
    // The test decides when to delete it.
    bool OnDisconnect() override
    {
        m_bGone = true;
        Say("disconnected");
        return true;
    }
    bool m_bGone = false;
};

class CTestClient : public wxTCPClient
{
public:
    // Every connection the client makes is a CTestConnection, which makes the casts of
    // MakeConnection's result in main valid.
    wxConnectionBase* OnMakeConnection() override { return new CTestConnection; }
};

// The do-while makes at least one pass even for ms 0, dispatching socket events for up to 5 ms,
// then pending wx events, then idle handlers; cycle relies on that single pass.
void Pump(wxEventLoopBase& loop, int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do
    {
        loop.DispatchTimeout(5);
        if (wxAppConsole* app = wxAppConsole::GetInstance())
            app->ProcessPendingEvents();
        loop.ProcessIdle();
    } while (std::chrono::steady_clock::now() < end);
}

// A non-empty source binds the local address before connecting, so a test can choose where the
// connection comes from. Any failure closes the socket and returns -1.
int RawOpen(const std::string& host, const std::string& port, const std::string& source)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    if (!source.empty())
    {
        sockaddr_in src{};
        src.sin_family = AF_INET;
        if (::inet_pton(AF_INET, source.c_str(), &src.sin_addr) != 1 ||
            ::bind(fd, reinterpret_cast<sockaddr*>(&src), sizeof src) != 0)
        {
            ::close(fd);
            return -1;
        }
    }
    sockaddr_in dst{};
    dst.sin_family = AF_INET;
    dst.sin_port = htons(static_cast<uint16_t>(std::stoi(port)));
    if (::inet_pton(AF_INET, host.c_str(), &dst.sin_addr) != 1 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&dst), sizeof dst) != 0)
    {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads pairs of hex digits; a trailing odd digit is dropped, so "41424" gives "AB".
std::string Unhex(const std::string& hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Splits off the first word; rest keeps everything after one blank.
std::string Word(std::string& rest)
{
    // For "connect h 80 My Topic" this returns "connect" and leaves "h 80 My Topic"; with no
    // blank, the whole text is the word and rest becomes empty. Topics and items therefore keep
    // their inner blanks.
    const size_t sp = rest.find(' ');
    std::string w = rest.substr(0, sp);
    rest = sp == std::string::npos ? std::string() : rest.substr(sp + 1);
    return w;
}
}

int main(int argc, char** argv)
{
    wxInitializer init(argc, argv);
    if (!init.IsOk())
        return 2;
    wxAppConsole* app = wxAppConsole::GetInstance();
    // Pump drives this loop for every command; exit code 3 tells a missing loop apart from a
    // failed init (2).
    wxEventLoopBase* loop = app ? app->GetTraits()->CreateEventLoop() : nullptr;
    if (!loop)
        return 3;
    wxEventLoopBase::SetActive(loop);

    CTestClient client;
    CTestConnection* conn = nullptr;
    int raw = -1;
    std::string pending;

    // Disconnect is called only while the server has not already ended the link; the object is
    // deleted either way.
    auto dropConnection = [&]() {
        if (conn)
        {
            if (!conn->m_bGone)
                conn->Disconnect();
            delete conn;
            conn = nullptr;
        }
    };

    for (;;)
    {
        // Polling with timeout 0 checks stdin without blocking, so socket events keep being pumped
        // between commands. A read of 0 (stdin closed) or an error ends the program just as quit
        // does.
        pollfd p{0, POLLIN, 0};
        if (::poll(&p, 1, 0) > 0)
        {
            char buf[4096];
            const ssize_t n = ::read(0, buf, sizeof buf);
            if (n <= 0)
                break;
            pending.append(buf, static_cast<size_t>(n));
        }
        size_t nl;
        bool quit = false;
        // Only complete lines are handled; a partial line waits in pending, and several lines from
        // one read are all handled before the next pump.
        while ((nl = pending.find('\n')) != std::string::npos)
        {
            std::string rest = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            const std::string cmd = Word(rest);
            if (cmd == "quit")
                quit = true;
            else if (cmd == "ping")
            {
                // What has reached the socket by now is printed first.
                Pump(*loop, 30);
                Say("pong");
            }
            else if (cmd == "connect")
            {
                // Only one connection is kept: any earlier one is dropped before the new attempt.
                dropConnection();
                std::string host = Word(rest), port = Word(rest), topic = rest;
                conn = static_cast<CTestConnection*>(client.MakeConnection(host, port, topic));
                Say(conn ? "connect 1" : "connect 0");
            }
            else if (cmd == "start" || cmd == "stop")
            {
                bool ok = false;
                // With no connection, or one the server has ended, the answer is 0 without any
                // call.
                if (conn && !conn->m_bGone)
                    ok = cmd == "start" ? conn->StartAdvise(rest) : conn->StopAdvise(rest);
                Say(cmd + (ok ? " 1" : " 0"));
            }
            else if (cmd == "request")
            {
                size_t size = 0;
                const void* data = nullptr;
                if (conn && !conn->m_bGone)
                    data = conn->Request(rest, &size, wxIPC_TEXT);
                // Only whether data came back is reported; its content is not printed.
                Say(data ? "request 1" : "request 0");
            }
            else if (cmd == "disconnect")
            {
                dropConnection();
                Say("closed");
            }
            else if (cmd == "cycle")
            {
                // Failed connects are skipped without counting, so a reply below N shows refusals.
                // Each pass advises when an item is given, pumps once, disconnects and deletes the
                // connection.
                const int n = std::stoi(Word(rest));
                std::string host = Word(rest), port = Word(rest), topic = Word(rest), item = rest;
                int ok = 0;
                for (int i = 0; i < n; ++i)
                {
                    auto* c = static_cast<CTestConnection*>(client.MakeConnection(host, port, topic));
                    if (!c)
                        continue;
                    ++ok;
                    if (!item.empty())
                        c->StartAdvise(item);
                    Pump(*loop, 0);
                    if (!c->m_bGone)
                        c->Disconnect();
                    delete c;
                }
                Say("cycled " + std::to_string(ok));
            }
            else if (cmd == "raw-open")
            {
                // Any earlier raw socket is closed first, so only one is open at a time.
                if (raw >= 0)
                    ::close(raw);
                std::string host = Word(rest), port = Word(rest), source = rest;
                raw = RawOpen(host, port, source);
                Say(raw >= 0 ? "raw-open 1" : "raw-open 0");
            }
            else if (cmd == "raw-send")
            {
                const std::string bytes = Unhex(rest);
                if (raw >= 0)
                    (void)!::send(raw, bytes.data(), bytes.size(), MSG_NOSIGNAL);
                Say("raw-sent");
            }
            else if (cmd == "raw-read")
            {
                // Collects bytes until ms have passed or the peer closes; a recv of 0 or an error
                // marks eof. With no raw socket the reply is eof at once, e.g. "raw-read - eof".
                const int ms = std::stoi(rest);
                std::string got;
                bool eof = raw < 0;
                const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
                while (!eof && std::chrono::steady_clock::now() < end)
                {
                    pollfd q{raw, POLLIN, 0};
                    if (::poll(&q, 1, 10) <= 0)
                        continue;
                    char b[512];
                    const ssize_t n = ::recv(raw, b, sizeof b, 0);
                    if (n <= 0)
                        eof = true;
                    else
                        got.append(b, static_cast<size_t>(n));
                }
                Say("raw-read " + Hex(got.data(), got.size()) + (eof ? " eof" : " open"));
            }
            else if (cmd == "raw-close")
            {
                if (raw >= 0)
                    ::close(raw);
                raw = -1;
                Say("raw-closed");
            }
            else
                Say("unknown " + cmd);
        }
        if (quit)
            break;
        // The 5 ms pump on each turn keeps advises printed while no command arrives and paces the
        // stdin poll.
        Pump(*loop, 5);
    }
    // Reached on quit or when stdin ends; the connection and the raw socket are closed before the
    // loop is deactivated.
    dropConnection();
    if (raw >= 0)
        ::close(raw);
    wxEventLoopBase::SetActive(nullptr);
    delete loop;
    return 0;
}
