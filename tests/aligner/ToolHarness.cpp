/*
 * Provides the three helpers the tool tests share: a loopback IPC server standing in for the
 * service, an X connection that finds, drives and reads the tools' windows, and a temporary
 * working folder. FakeServer runs Loop on its own thread, which polls a wake pipe, the listening
 * socket and the single client socket. The test thread reads and writes the same client, item and
 * recorded lines under one mutex, and a condition variable wakes WaitFor whenever a line is added.
 * The destructor writes to the wake pipe before joining, because poll otherwise waits forever.
 * Screen polls the X server until windows appear or vanish, and fakes input through XTest.
 */
#include "ToolHarness.h"

#include <mutex>

#include "IPCWire.h"
#include "XErrors.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tools
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace
{
// Writes a single byte to the pipe's write end; the readable read end is what makes Loop return. A
// negative fd is skipped.
void Wake(int fd)
{
    const char c = 1;
    if (fd >= 0 && ::write(fd, &c, 1) < 0)
        std::perror("wake");
}

// Loops because send may take only part of the bytes. MSG_NOSIGNAL turns a peer that has gone into
// an error return instead of a SIGPIPE that would kill the test process. Returns false on an error
// or a zero-byte send.
bool SendAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}
}

// ---- FakeServer --------------------------------------------------------

FakeServer::FakeServer(Options options) : m_options(options)
{
    // The zeroed address leaves the port at 0, so the kernel picks a free one and getsockname
    // reads it back below. Any failure here aborts.
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(a);
    if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 ||
        ::listen(m_listen, 8) != 0 || ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len) != 0 ||
        ::pipe2(m_wake, O_CLOEXEC) != 0)
        std::abort();
    m_port = ntohs(a.sin_port);
    // Started last, once the socket, the port and the wake pipe exist, since Loop uses them at
    // once.
    m_thread = std::thread([this] { Loop(); });
}

FakeServer::~FakeServer()
{
    // Must come before join: Loop's poll has no timeout and would otherwise block the join
    // forever.
    Wake(m_wake[1]);
    m_thread.join();
    if (m_client >= 0)
        ::close(m_client);
    ::close(m_listen);
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

void FakeServer::Record(const std::string& line)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.push_back(line);
    m_cv.notify_all();
}

std::vector<std::string> FakeServer::Lines()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines;
}

// rfind(prefix, 0) == 0 is a prefix test. The loop runs on a copy from Lines, so the lock is not
// held while filtering.
std::vector<std::string> FakeServer::Requests()
{
    std::vector<std::string> out;
    for (const std::string& l : Lines())
        if (l.rfind("start ", 0) == 0 || l.rfind("stop ", 0) == 0)
            out.push_back(l);
    return out;
}

int FakeServer::Count(const std::string& line)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int n = 0;
    for (const auto& l : m_lines)
        n += l == line;
    return n;
}

// The predicate recounts the whole record on each wakeup. For example, times = 2 needs two
// identical lines. Returns false if they are not there within ms.
bool FakeServer::WaitFor(const std::string& line, int times, int ms)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cv.wait_for(lock, std::chrono::milliseconds(ms), [&] {
        int n = 0;
        for (const auto& l : m_lines)
            n += l == line;
        return n >= times;
    });
}

// The caller must already hold m_mutex. Without a client the bytes are silently dropped.
void FakeServer::SendLocked(const std::string& bytes)
{
    if (m_client >= 0)
        SendAll(m_client, bytes);
}

// Fails while there is no client, or no StartAdvise has been accepted, because m_item is set only
// when answerStart holds.
bool FakeServer::Advise(const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_client < 0 || m_item.empty())
        return false;
    unsigned char payload[4];
    IPCWire::AdvisePayload(text.c_str(), payload);
    return SendAll(m_client, IPCWire::EncodeAdvise(m_item, IPCWire::kFormatPrivate, payload, 4));
}

bool FakeServer::AdviseBytes(const std::string& payload)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_client < 0 || m_item.empty())
        return false;
    return SendAll(m_client, IPCWire::EncodeAdvise(m_item, IPCWire::kFormatPrivate, payload.data(),
                                                   static_cast<std::uint32_t>(payload.size())));
}

// Uses shutdown rather than close, so the fd stays open for Loop. Loop's recv then sees the end,
// closes the fd under the lock and records "gone".
void FakeServer::DropClient()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_client < 0)
        return;
    SendAll(m_client, IPCWire::EncodeCode(IPCWire::DISCONNECT));
    ::shutdown(m_client, SHUT_RDWR);
}

void FakeServer::Loop()
{
    IPCWire::CReader reader;
    for (;;)
    {
        // The client fd is copied under the lock; while it is -1, poll ignores that entry.
        pollfd p[3] = {{m_wake[0], POLLIN, 0}, {m_listen, POLLIN, 0}, {-1, POLLIN, 0}};
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            p[2].fd = m_client;
        }
        // A failed poll, such as one interrupted by a signal, is simply retried.
        if (::poll(p, 3, -1) < 0)
            continue;
        // Any event on the wake pipe ends the thread, even when other sockets are ready too.
        if (p[0].revents)
            return;
        if (p[1].revents & POLLIN)
        {
            // The new reader drops any partial message left over from the conversation that was
            // replaced.
            const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0)
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // One conversation: the older one goes first.
                if (m_client >= 0)
                {
                    SendAll(m_client, IPCWire::EncodeCode(IPCWire::DISCONNECT));
                    ::close(m_client);
                    m_lines.push_back("dropped");
                }
                m_client = fd;
                m_item.clear();
                reader = IPCWire::CReader();
            }
        }
        // POLLHUP and POLLERR are included so a closed peer still reaches recv, which then returns
        // 0 or -1.
        if (p[2].fd >= 0 && (p[2].revents & (POLLIN | POLLHUP | POLLERR)))
        {
            char buffer[1024];
            const ssize_t n = ::recv(p[2].fd, buffer, sizeof(buffer), 0);
            if (n <= 0)
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // Only the current client is closed and reported as "gone". A client replaced by
                // the accept above was already closed there.
                if (m_client == p[2].fd)
                {
                    ::close(m_client);
                    m_client = -1;
                    m_lines.push_back("gone");
                    m_cv.notify_all();
                }
                continue;
            }
            reader.Feed(buffer, static_cast<size_t>(n));
            IPCWire::Message m;
            while (reader.Next(m) == IPCWire::CReader::MESSAGE)
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // Messages still buffered from a client that has since been replaced are dropped.
                if (m_client != p[2].fd)
                    break;
                switch (m.code)
                {
                case IPCWire::CONNECT:
                    m_lines.push_back("connect " + m.text);
                    SendLocked(IPCWire::EncodeCode(m_options.acceptTopics ? IPCWire::CONNECT : IPCWire::FAIL));
                    break;
                case IPCWire::ADVISE_START:
                case IPCWire::ADVISE_STOP:
                {
                    const bool start = m.code == IPCWire::ADVISE_START;
                    m_lines.push_back((start ? "start " : "stop ") + m.text);
                    if (start && m_options.answerStart)
                        m_item = m.text;
                    // Runs while m_mutex is held. The callback therefore must not call Lines,
                    // Count or WaitFor, because the std::mutex is not recursive.
                    if (m_options.onRequest)
                        m_options.onRequest(m_lines.back());
                    // The request is recorded, but nothing at all is sent back.
                    if (m_options.silent)
                        break;
                    if (m_options.adviseBeforeAnswer && !m_item.empty())
                    {
                        unsigned char payload[4];
                        IPCWire::AdvisePayload("fin", payload);
                        SendLocked(IPCWire::EncodeAdvise(m_item, IPCWire::kFormatPrivate, payload, 4));
                    }
                    // A stop is always confirmed; a start is confirmed only when answerStart
                    // holds, otherwise FAIL is sent.
                    const bool ok = !start || m_options.answerStart;
                    SendLocked(IPCWire::EncodeCode(ok ? m.code : IPCWire::FAIL));
                    break;
                }
                case IPCWire::DISCONNECT:
                    m_lines.push_back("disconnect");
                    break;
                default:
                    break;
                }
                // Wakes WaitFor after each message, whether or not a line was added.
                m_cv.notify_all();
            }
        }
    }
}

// ---- Screen -------------------------------------------------------------

Screen::Screen()
{
    // Windows of other clients, and the tool's own, may vanish between the
    // tree walk and the next query: each query then fails and is asked again.
    th::TolerateVanishedWindows();
    // With no display, ok() stays false and the width and height stay 0.
    m_display = XOpenDisplay(nullptr);
    if (m_display)
    {
        m_w = DisplayWidth(m_display, DefaultScreen(m_display));
        m_h = DisplayHeight(m_display, DefaultScreen(m_display));
    }
}

Screen::~Screen()
{
    if (m_display)
        XCloseDisplay(m_display);
}

namespace
{
std::string TitleOf(Display* d, Window w)
{
    Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(d, w, netName, 0, 1024, False, utf8, &type, &format, &n, &after, &data) == Success && data)
    {
        title.assign(reinterpret_cast<char*>(data), n);
        XFree(data);
        return title;
    }
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name)
    {
        title = name;
        XFree(name);
    }
    return title;
}

long PidOf(Display* d, Window w)
{
    Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(d, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after, &data) == Success &&
        data)
    {
        if (n == 1)
            pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
        XFree(data);
    }
    return pid;
}
}

// Depth-first search that returns the first match. A viewable child without _NET_WM_PID at depth 0
// or 1 is searched into rather than matched, and a pid of 0 or less accepts any owner. Unmapped
// windows are skipped together with everything below them.
XID Screen::Find(int pid, const std::string& title, int minWidth, const std::vector<XID>& skip)
{
    // Under a window manager the tools' windows sit inside its frames, one
    // or two levels below the root.
    std::function<XID(Window, int)> search = [&](Window under, int depth) -> XID {
        Window root, parent, *children = nullptr;
        unsigned int n = 0;
        XID found = 0;
        if (!XQueryTree(m_display, under, &root, &parent, &children, &n))
            return 0;
        for (unsigned int i = 0; i < n && !found; ++i)
        {
            XWindowAttributes a;
            if (!XGetWindowAttributes(m_display, children[i], &a) || a.map_state != IsViewable)
                continue;
            const long owner = PidOf(m_display, children[i]);
            // For example, root (depth 0), then a window manager frame with no pid (depth 1), then
            // the tool's window (depth 2). The limit allows two such descents.
            if (owner < 0 && depth < 2)
            {
                found = search(children[i], depth + 1);
                continue;
            }
            if (pid > 0 && owner != pid)
                continue;
            if (!title.empty() && TitleOf(m_display, children[i]) != title)
                continue;
            if (a.width < minWidth || std::find(skip.begin(), skip.end(), children[i]) != skip.end())
                continue;
            found = children[i];
        }
        if (children)
            XFree(children);
        return found;
    };
    return search(DefaultRootWindow(m_display), 0);
}

// Polls Find every 20 ms and returns 0 once ms has passed without a match.
XID Screen::WaitFor(int pid, const std::string& title, int minWidth, int ms, const std::vector<XID>& skip)
{
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end)
    {
        if (XID w = Find(pid, title, minWidth, skip))
            return w;
        usleep(20000);
    }
    return 0;
}

// A window counts as gone when it is unmapped, and also when the query fails because the window no
// longer exists.
bool Screen::WaitGone(XID window, int ms)
{
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end)
    {
        XWindowAttributes a;
        const bool there = XGetWindowAttributes(m_display, window, &a) && a.map_state == IsViewable;
        if (!there)
            return true;
        usleep(20000);
    }
    return false;
}

bool Screen::Focus(XID window, int ms)
{
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end)
    {
        // XSync makes the server handle the focus request before XGetInputFocus reads the focus
        // back.
        XSetInputFocus(m_display, window, RevertToParent, CurrentTime);
        XSync(m_display, False);
        Window focus;
        int revert;
        XGetInputFocus(m_display, &focus, &revert);
        if (focus == window)
        {
            // GTK takes the focus in once it has seen the event, and may
            // drop the first key it gets: a lone Shift goes first.
            usleep(150000);
            Key("Shift_L");
            usleep(150000);
            return true;
        }
        usleep(20000);
    }
    return false;
}

// Modifiers are pressed in the given order and released in reverse, around one press and release
// of the key.
void Screen::Key(const std::string& key, const std::vector<std::string>& modifiers)
{
    auto code = [&](const std::string& name) {
        return XKeysymToKeycode(m_display, XStringToKeysym(name.c_str()));
    };
    for (const auto& m : modifiers)
        XTestFakeKeyEvent(m_display, code(m), True, CurrentTime);
    XTestFakeKeyEvent(m_display, code(key), True, CurrentTime);
    XTestFakeKeyEvent(m_display, code(key), False, CurrentTime);
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
        XTestFakeKeyEvent(m_display, code(*it), False, CurrentTime);
    XSync(m_display, False);
}

void Screen::MoveTo(int x, int y)
{
    XTestFakeMotionEvent(m_display, DefaultScreen(m_display), x, y, CurrentTime);
    XSync(m_display, False);
}

void Screen::Button(bool down)
{
    // Button 1 is the left button.
    XTestFakeButtonEvent(m_display, 1, down ? True : False, CurrentTime);
    XSync(m_display, False);
}

bool Screen::Geometry(XID window, int& x, int& y, int& w, int& h)
{
    XWindowAttributes a;
    Window child;
    if (!XGetWindowAttributes(m_display, window, &a) ||
        !XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, &x, &y, &child))
        return false;
    w = a.width;
    h = a.height;
    return true;
}

void Screen::Sync() { XSync(m_display, False); }

Screen::Image Screen::Grab(int x, int y, int w, int h)
{
    Image out;
    out.x = x;
    out.y = y;
    out.w = w;
    out.h = h;
    // Makes sure the server has handled this client's earlier requests, such as faked motion,
    // before the pixels are read.
    XSync(m_display, False);
    XImage* img = XGetImage(m_display, DefaultRootWindow(m_display), x, y, static_cast<unsigned>(w),
                            static_cast<unsigned>(h), AllPlanes, ZPixmap);
    // When the grab fails, px stays empty while w and h keep the requested size.
    if (!img)
        return out;
    out.px.resize(static_cast<size_t>(w * h));
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            out.px[static_cast<size_t>(j * w + i)] = static_cast<std::uint32_t>(XGetPixel(img, i, j) & 0xFFFFFF);
    XDestroyImage(img);
    return out;
}

// ---- ToolFolder ---------------------------------------------------------

std::string BinaryDir()
{
    // Falls back to the current folder when TH_BINARY_DIR is unset.
    const char* b = std::getenv("TH_BINARY_DIR");
    return b ? b : ".";
}

ToolFolder::ToolFolder(const std::string& xml)
{
    m_oldCwd = fs::current_path().string();
    std::string tmpl = (fs::temp_directory_path() / "th_tool_XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the string in place, so m_path receives the real name. A
    // failure aborts.
    if (!::mkdtemp(tmpl.data()))
        std::abort();
    m_path = tmpl;
    fs::create_directories(m_path + "/Config");
    std::ofstream(m_path + "/Config/config.xml") << xml;
    fs::create_directory_symlink(BinaryDir() + "/tools/Res", m_path + "/Res");
    fs::create_directory_symlink(BinaryDir() + "/tools/LANG", m_path + "/LANG");
    // The current folder changes last, after the config file and the Res and LANG links exist.
    fs::current_path(m_path);
}

ToolFolder::~ToolFolder()
{
    std::error_code ec;
    // The error_code overloads keep the destructor from throwing. The old folder is restored
    // before the temporary one is removed.
    fs::current_path(m_oldCwd, ec);
    fs::remove_all(m_path, ec);
}
}
