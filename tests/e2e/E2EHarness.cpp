/*
 * Supplies the pieces end-to-end tests use to drive a service: a temporary working folder holding
 * a config file, a child process whose stdin the test writes and whose merged stdout and stderr a
 * reader thread collects, a UDP peer on loopback port 10000 that sends to 9999, a TCP listener
 * that splits its input into 20-byte records, an X pointer probe and a coordinate mapping. Each
 * background reader fills its list under a mutex and notifies a condition variable. The Wait
 * methods block on that variable until a predicate holds, returning false if the timeout ends
 * first. The UDP and TCP threads stop when their destructor writes to a wake pipe.
 */
#include "E2EHarness.h"

#include "BoardServices.h"
#include "ContactRecord.h"
#include "Conversion.h"
#include "TestSupport.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef E2E_SOURCE_DIR
// Without a definition from the build, ShippedConfig reads relative to the current directory.
#define E2E_SOURCE_DIR "."
#endif

namespace e2e
{
namespace fs = std::filesystem;

namespace
{
// port is in host order; 0 lets the kernel pick one at bind time.
sockaddr_in Loopback(int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// One byte on the write end makes the reader's poll report the read end, which its loop takes as
// the signal to stop.
void Wake(int fd)
{
    const char c = 1;
    if (fd >= 0 && ::write(fd, &c, 1) < 0)
        std::perror("wake");
}

}

// Builds a 64-byte report with 0x05 in byte 0 and the two contacts placed by PutContact at
// ContactAt(0) and ContactAt(1); every other byte stays zero.
Bytes NukReport(const Contact& c1, const Contact& c2)
{
    Bytes b(64, 0);
    b[0] = 0x05;
    for (int n = 0; n < 2; ++n)
    {
        const Contact& c = n == 0 ? c1 : c2;
        th::PutContact(b, th::ContactAt(n), c.status, c.id, c.x, c.y, c.w, c.h);
    }
    return b;
}

std::string Hex(const Bytes& bytes) { return th::HexBytes(bytes); }

// Edits the text, not a parsed tree. It finds the first <section>, then the first <key followed by
// a blank that starts before </section>, then attr=" inside that element's opening tag, and
// replaces everything up to the next quote. For section Board, key Port, attr value and value 2,
// <Board><Port value="1"/></Board> becomes <Board><Port value="2"/></Board>. If any search finds
// nothing, xml comes back unchanged.
std::string SetAttribute(const std::string& xml, const std::string& section, const std::string& key,
                         const std::string& attr, const std::string& value)
{
    const size_t s = xml.find("<" + section + ">");
    if (s == std::string::npos)
        return xml;
    const size_t end = xml.find("</" + section + ">", s);
    const size_t k = xml.find("<" + key + " ", s);
    if (k == std::string::npos || k > end)
        return xml;
    const size_t close = xml.find('>', k);
    const std::string needle = " " + attr + "=\"";
    const size_t a = xml.find(needle, k);
    if (a == std::string::npos || a > close)
        return xml;
    const size_t v = a + needle.size();
    const size_t q = xml.find('"', v);
    std::string out = xml;
    out.replace(v, q - v, value);
    return out;
}

std::string ShippedConfig()
{
    // Reads the config kept with the sources, not the copy in a WorkFolder.
    std::ifstream in(std::string(E2E_SOURCE_DIR) + "/Config/config.xml");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Binds a loopback socket to port 0, reads back the port the kernel assigned, then closes the
// socket. The port was free when checked, but nothing holds it afterwards; 0 means a step failed.
int FreeTcpPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = Loopback(0);
    socklen_t len = sizeof(a);
    int port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

// ---- WorkFolder -------------------------------------------------------

WorkFolder::WorkFolder(const std::string& xml)
{
    // The old directory is saved so the destructor can return to it.
    m_oldCwd = fs::current_path().string();
    std::string tmpl = (fs::temp_directory_path() / "th_e2e_XXXXXX").string();
    // mkdtemp fills in the XXXXXX of tmpl in place, which is why m_path is taken from tmpl
    // afterwards. Without a folder the test cannot go on, so the process aborts.
    if (!::mkdtemp(tmpl.data()))
        std::abort();
    m_path = tmpl;
    fs::create_directories(m_path + "/Config");
    std::ofstream(m_path + "/Config/config.xml") << xml;
    // From here on, relative paths such as Config/config.xml resolve inside the folder.
    fs::current_path(m_path);
}

WorkFolder::~WorkFolder()
{
    std::error_code ec;
    // Leaves the folder before deleting it; the error_code forms keep the destructor from
    // throwing.
    fs::current_path(m_oldCwd, ec);
    fs::remove_all(m_path, ec);
}

std::string WorkFolder::ConfigText() const
{
    std::ifstream in(m_path + "/Config/config.xml");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// ---- Process ----------------------------------------------------------

Process::Process(const std::vector<std::string>& argv)
{
    int out[2];
    int in[2];
    // If either pipe fails, no child is started and no reader thread runs.
    if (::pipe(out) != 0)
        return;
    if (::pipe(in) != 0)
    {
        ::close(out[0]);
        ::close(out[1]);
        return;
    }
    // Pointers into argv's strings, gathered before fork into the null-terminated array execv
    // needs. args[0] is used as a path as given, with no PATH search.
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // Taken before fork so the child can tell whether the parent died before the death signal was
    // set: getppid then no longer matches and the child exits with 126.
    const pid_t parent = ::getpid();
    m_pid = ::fork();
    if (m_pid == 0)
    {
        // Ends with the thread that started it: with the test program,
        // however that ends (a crash, SIGKILL).
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)
            _exit(126);
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(out[1], STDERR_FILENO);
        ::close(in[0]);
        ::close(in[1]);
        ::close(out[0]);
        ::close(out[1]);
        ::execv(args[0], args.data());
        // Reached only when execv fails, so the test sees exit status 127.
        _exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    // The parent keeps only the write end of the child's stdin and the read end of its output.
    // Closing the parent's copy of out[1] is what lets ReadLoop see end of file once the child and
    // anything it started have closed theirs.
    m_in = in[1];
    m_out = out[0];
    m_reader = std::thread([this] { ReadLoop(); });
}

Process::~Process()
{
    // The child is stopped first. Closing its stdin and then joining ensures ReadLoop has finished
    // with m_out before m_out is closed.
    Terminate();
    if (m_in >= 0)
        ::close(m_in);
    if (m_reader.joinable())
        m_reader.join();
    if (m_out >= 0)
        ::close(m_out);
}

// Runs until read reports end of file or an error, then sets m_bEnded so Reap can stop waiting for
// late output.
void Process::ReadLoop()
{
    char buf[4096];
    for (;;)
    {
        const ssize_t n = ::read(m_out, buf, sizeof(buf));
        if (n <= 0)
            break;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_text.append(buf, static_cast<size_t>(n));
        m_cv.notify_all();
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bEnded = true;
    m_cv.notify_all();
}

// Caller must hold m_mutex. Matches do not overlap because the next search starts after the
// previous match, so "aa" occurs once in "aaa".
int Process::CountLocked(const std::string& text) const
{
    int n = 0;
    for (size_t at = m_text.find(text); at != std::string::npos; at = m_text.find(text, at + text.size()))
        ++n;
    return n;
}

// Recounts the whole output after each notify; true once text has appeared at least `times` times,
// false if ms passes first.
bool Process::WaitFor(const std::string& text, int times, int ms)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return CountLocked(text) >= times; });
}

int Process::Count(const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return CountLocked(text);
}

std::string Process::Output()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_text;
}

// Returns the last n characters of the output, or all of it when shorter.
std::string Process::Tail(size_t n)
{
    const std::string all = Output();
    return all.size() > n ? all.substr(all.size() - n) : all;
}

void Process::Send(const std::string& line)
{
    // A newline is appended, so each call sends one line.
    const std::string l = line + "\n";
    if (m_in >= 0 && ::write(m_in, l.data(), l.size()) < 0)
        std::perror("send");
}

// True when the child has been reaped, now or earlier; false when waitpid with these options finds
// it still running or fails. m_status becomes the exit code, or -1 after death by a signal.
bool Process::Reap(int options)
{
    if (m_pid <= 0)
        return true;
    int status = 0;
    if (::waitpid(m_pid, &status, options) != m_pid)
        return false;
    m_pid = 0;
    m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // What it wrote last may still be in the pipe: read to the end, so that
    // Output and Count see all of it. A process it left behind may hold
    // the pipe open, so the wait is bounded.
    std::unique_lock<std::mutex> lock(m_mutex);
    // Bounded to five seconds.
    m_cv.wait_for(lock, std::chrono::seconds(5), [&] { return m_bEnded; });
    return true;
}

// Reaps as a side effect: once this returns false, the exit status is in m_status.
bool Process::Running() { return !Reap(WNOHANG); }

// Checks every 10 ms. Returns -1 when ms runs out, the same value a death by signal gives.
int Process::WaitExit(int ms)
{
    for (int waited = 0; waited < ms; waited += 10)
    {
        if (Reap(WNOHANG))
            return m_status;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

// Sends SIGTERM, then makes up to 1000 checks 10 ms apart, about ten seconds, before SIGKILL and a
// blocking reap; the status is then -1. A child reaped earlier returns its stored status and gets
// no signal.
int Process::Terminate()
{
    if (m_pid <= 0)
        return m_status;
    ::kill(m_pid, SIGTERM);
    for (int i = 0; i < 1000; ++i)
    {
        if (Reap(WNOHANG))
            return m_status;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(m_pid, SIGKILL);
    Reap(0);
    m_status = -1;
    return m_status;
}

long Process::CpuTicks() const
{
    // After Reap, m_pid is 0, so this file cannot be read and the result is -1.
    std::ifstream in("/proc/" + std::to_string(m_pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Fields after the command name (which may hold blanks): state is field 3,
    // utime 14 and stime 15.
    const size_t close = stat.rfind(')');
    // The name ends at the last ')', since the name itself may contain one. Skipping ") " leaves
    // field 3 first, so i counts fields from 3. The sum is in clock ticks.
    if (close == std::string::npos)
        return -1;
    std::istringstream rest(stat.substr(close + 2));
    std::string field;
    long utime = 0;
    long stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i)
    {
        if (i == 14)
            utime = std::stol(field);
        if (i == 15)
            stime = std::stol(field);
    }
    return utime + stime;
}

// ---- UdpPeer ----------------------------------------------------------

UdpPeer::UdpPeer()
{
    // Bound to loopback port 10000 with SO_REUSEADDR; every Send goes to port 9999.
    m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    const int on = 1;
    ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in a = Loopback(10000);
    // On any failure m_fd is -1 and no reader thread is started.
    if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || ::pipe(m_wake) != 0)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        return;
    }
    m_reader = std::thread([this] { ReadLoop(); });
}

UdpPeer::~UdpPeer()
{
    Wake(m_wake[1]);
    if (m_reader.joinable())
        m_reader.join();
    for (int fd : {m_fd, m_wake[0], m_wake[1]})
        if (fd >= 0)
            ::close(fd);
}

// The wake pipe is checked before reading, so a stop wins over a pending datagram. Poll and recv
// errors are retried. A datagram longer than 256 bytes is cut to 256, and each is stored as one
// string in arrival order.
void UdpPeer::ReadLoop()
{
    for (;;)
    {
        pollfd p[2] = {{m_fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(p, 2, -1) < 0)
            continue;
        if (p[1].revents)
            return;
        char buf[256];
        const ssize_t n = ::recv(m_fd, buf, sizeof(buf), 0);
        if (n < 0)
            continue;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_got.emplace_back(buf, static_cast<size_t>(n));
        m_cv.notify_all();
    }
}

bool UdpPeer::WaitUntil(const std::function<bool(const std::vector<std::string>&)>& got, int ms)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // got is evaluated under m_mutex against the whole list, on entry and after each notify.
    return m_cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return got(m_got); });
}

bool UdpPeer::WaitFor(const std::string& datagram, int times, int ms)
{
    // Counts whole-datagram matches only.
    return WaitUntil([&](const std::vector<std::string>& all) { return std::count(all.begin(), all.end(), datagram) >= times; },
                     ms);
}

bool UdpPeer::WaitForPrefix(const std::string& prefix, int ms)
{
    return WaitUntil(
        [&](const std::vector<std::string>& all) {
            // A datagram shorter than prefix never matches.
            return std::any_of(all.begin(), all.end(),
                               [&](const std::string& d) { return d.compare(0, prefix.size(), prefix) == 0; });
        },
        ms);
}

int UdpPeer::Count(const std::string& datagram)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(std::count(m_got.begin(), m_got.end(), datagram));
}

std::vector<std::string> UdpPeer::Datagrams()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_got;
}

void UdpPeer::Send(const std::string& datagram)
{
    // The datagram leaves from the bound port 10000, the one ReadLoop reads.
    sockaddr_in to = Loopback(9999);
    ::sendto(m_fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
}

// ---- DualPeer ---------------------------------------------------------

DualPeer::DualPeer()
{
    // Listens on a port the kernel picks; m_port is set and the thread started only if every step
    // succeeds.
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in a = Loopback(0);
    socklen_t len = sizeof(a);
    if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 ||
        ::listen(m_listen, 16) != 0 || ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len) != 0 ||
        ::pipe(m_wake) != 0)
        return;
    m_port = ntohs(a.sin_port);
    m_thread = std::thread([this] { Loop(); });
}

DualPeer::~DualPeer()
{
    Wake(m_wake[1]);
    if (m_thread.joinable())
        m_thread.join();
    for (int fd : {m_listen, m_wake[0], m_wake[1]})
        if (fd >= 0)
            ::close(fd);
}

void DualPeer::Loop()
{
    // Every accepted connection stays readable until it closes; records may
    // be split across reads.
    struct Conn
    {
        int fd;
        Bytes pending;
    };
    std::vector<Conn> conns;
    for (;;)
    {
        // p[0] is the wake pipe, p[1] the listener and p[2 + i] is conns[i]; that layout must
        // match conns as it was when polled.
        std::vector<pollfd> p = {{m_wake[0], POLLIN, 0}, {m_listen, POLLIN, 0}};
        for (const Conn& c : conns)
            p.push_back({c.fd, POLLIN, 0});
        if (::poll(p.data(), p.size(), -1) < 0)
            continue;
        if (p[0].revents)
            break;
        // Only the connections that were polled have an entry in p.
        const size_t polled = p.size() - 2;
        // A new connection is appended past `polled`, so it is not read until the next pass.
        if (p[1].revents)
        {
            const int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd >= 0)
            {
                conns.push_back({fd, {}});
                std::lock_guard<std::mutex> lock(m_mutex);
                ++m_connections;
                ++m_open;
                m_cv.notify_all();
            }
        }
        for (size_t i = 0; i < polled; ++i)
        {
            if (!p[i + 2].revents)
                continue;
            unsigned char buf[512];
            const ssize_t n = ::read(conns[i].fd, buf, sizeof(buf));
            // End of file or an error closes the connection. Its fd is set to -1 rather than
            // erased, so indexes into p stay aligned until the erase_if below.
            if (n <= 0)
            {
                ::close(conns[i].fd);
                conns[i].fd = -1;
                std::lock_guard<std::mutex> lock(m_mutex);
                --m_open;
                m_cv.notify_all();
                continue;
            }
            Bytes& pend = conns[i].pending;
            pend.insert(pend.end(), buf, buf + n);
            std::lock_guard<std::mutex> lock(m_mutex);
            // Each full 20 bytes become five int32 fields in host byte order; a partial record
            // waits in pending for the next read. With 45 bytes buffered, two records are taken
            // and 5 bytes wait.
            while (pend.size() >= 20)
            {
                for (int k = 0; k < 5; ++k)
                {
                    std::int32_t v;
                    std::memcpy(&v, pend.data() + 4 * k, 4);
                    m_fields.push_back(v);
                }
                pend.erase(pend.begin(), pend.begin() + 20);
            }
            m_cv.notify_all();
        }
        std::erase_if(conns, [](const Conn& c) { return c.fd < 0; });
    }
    // Connections still open when the loop is woken are closed here.
    for (const Conn& c : conns)
        ::close(c.fd);
}

int DualPeer::Connections()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Counts every accepted connection, including ones since closed.
    return m_connections;
}

int DualPeer::Records()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only whole five-field records are counted.
    return static_cast<int>(m_fields.size() / 5);
}

bool DualPeer::WaitRecords(int n, int ms)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return static_cast<int>(m_fields.size() / 5) >= n; });
}

bool DualPeer::WaitAllClosed(int connections, int ms)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // True once at least `connections` have been accepted and none is still open.
    return m_cv.wait_for(lock, std::chrono::milliseconds(ms),
                         [&] { return m_connections >= connections && m_open == 0; });
}

bool DualPeer::AllPointerRecords()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // True when every record has -1 in its first two fields and 0 to 3 in its third; also true
    // with no records.
    for (size_t i = 0; i + 5 <= m_fields.size(); i += 5)
        if (m_fields[i] != -1 || m_fields[i + 1] != -1 || m_fields[i + 2] < 0 || m_fields[i + 2] > 3)
            return false;
    return true;
}

bool DualPeer::WaitConnections(int n, int ms)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return m_connections >= n; });
}

std::vector<DualPeer::Record> DualPeer::RecordList()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<Record> out;
    for (size_t i = 0; i + 5 <= m_fields.size(); i += 5)
        out.push_back({m_fields[i], m_fields[i + 1], m_fields[i + 2], m_fields[i + 3], m_fields[i + 4]});
    return out;
}

// ---- PointerProbe ---------------------------------------------------------

PointerProbe::PointerProbe()
{
    // XOpenDisplay(nullptr) uses the DISPLAY environment variable. Without a display, m_w and m_h
    // keep their initial values, Query returns a default State and Warp does nothing.
    m_display = XOpenDisplay(nullptr);
    if (m_display)
    {
        m_w = DisplayWidth(m_display, DefaultScreen(m_display));
        m_h = DisplayHeight(m_display, DefaultScreen(m_display));
    }
}

PointerProbe::~PointerProbe()
{
    if (m_display)
        XCloseDisplay(m_display);
}

PointerProbe::State PointerProbe::Query()
{
    State s;
    if (!m_display)
        return s;
    Window root = 0;
    Window child = 0;
    int wx = 0;
    int wy = 0;
    unsigned int mask = 0;
    // x and y are root-window coordinates; only button 1 of the mask is kept.
    XQueryPointer(m_display, DefaultRootWindow(m_display), &root, &child, &s.x, &s.y, &wx, &wy, &mask);
    s.button1 = (mask & Button1Mask) != 0;
    return s;
}

bool PointerProbe::WaitAt(PointI p, bool button1, State* last, int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    State s;
    // A do-while, so the pointer is queried at least once even when ms is 0; checks are 200
    // microseconds apart.
    do
    {
        s = Query();
        if (s.x == p.x && s.y == p.y && s.button1 == button1)
        {
            if (last)
                *last = s;
            return true;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    } while (std::chrono::steady_clock::now() < end);
    // On timeout, last gets the final state seen.
    if (last)
        *last = s;
    return false;
}

void PointerProbe::Warp(int x, int y)
{
    if (!m_display)
        return;
    // Absolute move on the root window; XSync makes the server apply it before the call returns.
    XWarpPointer(m_display, None, DefaultRootWindow(m_display), 0, 0, 0, 0, x, y);
    XSync(m_display, False);
}

// ---- Mapping ----------------------------------------------------------

Mapping::Mapping(int w, int h, const char* workType)
{
    // Only the screen size matters to a conversion built in the test process.
    CFixedScreenServices screen(w, h);
    // screen lives in this stack frame, so the services are set only around creation and Refresh
    // and cleared before screen goes away.
    SetBoardServices(&screen);
    m_conv = CreateConversion(workType, "coordinate");
    if (m_conv)
        m_conv->Refresh();
    SetBoardServices(nullptr);
}

Mapping::~Mapping() { delete m_conv; }

// Returns {-1, -1} when CreateConversion gave no conversion.
PointI Mapping::Convert(double x, double y) { return m_conv ? m_conv->Convert(x, y) : PointI{-1, -1}; }
}
