// The service program itself under the suite's X server: start-up lines, the
// single-instance box of a second copy, and a clean end on SIGTERM.
#include "TestSupport.h"
#include "XErrors.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
// Generous bounds for a busy machine; no assertion is about speed.
constexpr auto kPatience = std::chrono::seconds(40);

class Child
{
public:
    Child(const std::string& cwd, const std::vector<std::string>& args, const char* program = TOUCHHUB_PATH)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0)
        {
            dup2(fds[1], 1);
            dup2(fds[1], 2);
            close(fds[0]);
            close(fds[1]);
            if (chdir(cwd.c_str()) != 0)
                _exit(120);
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(program));
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(program, argv.data());
            _exit(121);
        }
        close(fds[1]);
        m_fd = fds[0];
        fcntl(m_fd, F_SETFL, O_NONBLOCK);
    }
    ~Child()
    {
        if (m_pid > 0 && !m_exited)
        {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_fd >= 0)
            close(m_fd);
    }

    // Reads output until it holds text (true) or the bound passes.
    bool WaitFor(const std::string& text)
    {
        auto end = Clock::now() + kPatience;
        while (m_out.find(text) == std::string::npos)
        {
            if (Clock::now() > end || !Drain(100))
                return m_out.find(text) != std::string::npos;
        }
        return true;
    }
    // Waits for the process to end; false if it is still running at the bound.
    bool WaitExit(int& status, std::function<void()> meanwhile = nullptr)
    {
        auto end = Clock::now() + kPatience;
        while (Clock::now() < end)
        {
            Drain(50);
            if (waitpid(m_pid, &status, WNOHANG) == m_pid)
            {
                m_exited = true;
                Drain(0);
                return true;
            }
            if (meanwhile)
                meanwhile();
        }
        return false;
    }
    bool Running()
    {
        Drain(0);
        return !m_exited && waitpid(m_pid, nullptr, WNOHANG) == 0;
    }
    void Signal(int sig) { kill(m_pid, sig); }
    const std::string& Output() const { return m_out; }
    pid_t Pid() const { return m_pid; }

private:
    // False once the output has ended.
    bool Drain(int ms)
    {
        pollfd p{m_fd, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0)
            return true;
        char buf[4096];
        ssize_t n;
        bool open = true;
        while ((n = read(m_fd, buf, sizeof(buf))) > 0)
            m_out.append(buf, static_cast<size_t>(n));
        if (n == 0)
            open = false;
        return open;
    }

    pid_t m_pid = -1;
    int m_fd = -1;
    bool m_exited = false;
    std::string m_out;
};

int FreeTcpPort()
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    socklen_t len = sizeof(a);
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s);
    return ntohs(a.sin_port);
}

// A window property of 32-bit items (pid, atoms), or none.
std::vector<unsigned long> Property32(Display* d, Window w, const char* name, Atom want)
{
    std::vector<unsigned long> out;
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 64, False, want, &type, &format, &n, &after,
                           &data) == Success && data && format == 32)
        out.assign(reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + n);
    if (data)
        XFree(data);
    return out;
}

// The viewable dialog window of a process, or 0. (GTK leaves the title of a
// box whose caption is wx's default "Message" empty, so the pid tells it.)
Window FindDialogOf(Display* d, Window parent, pid_t pid)
{
    Window root, up, *kids = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, parent, &root, &up, &kids, &n))
        return 0;
    const Atom dialog = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    Window found = 0;
    for (unsigned int i = 0; i < n && !found; ++i)
    {
        XWindowAttributes attr;
        auto pids = Property32(d, kids[i], "_NET_WM_PID", XA_CARDINAL);
        auto types = Property32(d, kids[i], "_NET_WM_WINDOW_TYPE", XA_ATOM);
        if (XGetWindowAttributes(d, kids[i], &attr) && attr.map_state == IsViewable && pids.size() == 1 &&
            static_cast<pid_t>(pids[0]) == pid && types.size() == 1 && types[0] == dialog)
            found = kids[i];
        else
            found = FindDialogOf(d, kids[i], pid);
    }
    if (kids)
        XFree(kids);
    return found;
}

// The pid in the service's lock when that process is alive (another copy of
// the service on this machine), else 0.
pid_t LockHolder()
{
    std::string text = th::ReadFile("/tmp/CKVBoardAppNUk");
    pid_t pid = static_cast<pid_t>(std::atoi(text.c_str()));
    return pid > 0 && kill(pid, 0) == 0 ? pid : 0;
}

class ProcessTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            setenv("DISPLAY", TH_TEST_DISPLAY, 1);
        setenv("NO_AT_BRIDGE", "1", 1);
        if (access("/usr/share/Morvane/NUK", F_OK) == 0)
            GTEST_SKIP() << "an installed service folder would be used instead of the test folder";
        // The lock lives in /tmp for every copy on the machine: wait for one
        // that another test tree runs.
        auto end = Clock::now() + kPatience;
        while (LockHolder() && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (pid_t other = LockHolder())
            GTEST_SKIP() << "another copy of the service (pid " << other << ") holds /tmp/CKVBoardAppNUk";
        m_port = FreeTcpPort();
        std::filesystem::create_directories(m_folder.file("Config"));
        th::WriteFile(m_folder.file("Config/config.xml"),
                      "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<Config>\n<Global><CurrentRun TYPE=\"\" />"
                      "<Device path=\"\" /><port num=\"" + std::to_string(m_port) + "\" /></Global>\n</Config>\n");
    }
    std::string PortLine() const { return "**KVLog**DriverIPCPortNum>> " + std::to_string(m_port) + "\n"; }

    th::TempDir m_folder;
    int m_port = 0;
};

TEST_F(ProcessTest, StartsOnceAnswersASecondCopyAndEndsOnSigterm)
{
    // Extra arguments are not read.
    Child first(m_folder.path(), {"--no-such-option", "extra"});
    ASSERT_TRUE(first.WaitFor(PortLine())) << first.Output();
    const std::string& out = first.Output();
    size_t driver = out.find("**KVLog**ZU_Driver\n");
    ASSERT_NE(driver, std::string::npos) << out;
    EXPECT_LT(driver, out.find(PortLine()));
    EXPECT_TRUE(first.Running());

    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    // Windows of the other clients on the suite's display may vanish while
    // the tree is walked: that is no error of the test.
    th::TolerateVanishedWindows();
    Child second(m_folder.path(), {});
    Window box = 0;
    auto end = Clock::now() + kPatience;
    while (!box && Clock::now() < end && second.Running())
    {
        box = FindDialogOf(d, DefaultRootWindow(d), second.Pid());
        if (!box)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_NE(box, 0u) << "no box from the second copy: " << second.Output();

    // Answer the box with Return until the second copy has gone.
    int status = 0;
    KeyCode ret = XKeysymToKeycode(d, XK_Return);
    auto answer = [&] {
        if (Window w = FindDialogOf(d, DefaultRootWindow(d), second.Pid()))
        {
            XSetInputFocus(d, w, RevertToPointerRoot, CurrentTime);
            XTestFakeKeyEvent(d, ret, True, 0);
            XTestFakeKeyEvent(d, ret, False, 0);
            XSync(d, False);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    };
    ASSERT_TRUE(second.WaitExit(status, answer)) << second.Output();
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
    EXPECT_EQ(second.Output().find("ZU_Driver"), std::string::npos) << second.Output();
    XCloseDisplay(d);

    // The first copy is untouched and still serves.
    EXPECT_TRUE(first.Running());

    first.Signal(SIGTERM);
    ASSERT_TRUE(first.WaitExit(status)) << first.Output();
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);

    // Its lock is gone with it: a new copy starts normally.
    Child third(m_folder.path(), {});
    EXPECT_TRUE(third.WaitFor(PortLine())) << third.Output();
    third.Signal(SIGTERM);
    ASSERT_TRUE(third.WaitExit(status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// On a Wayland session the pointer reaches only X programs: one line says
// so, and the service goes on.
TEST_F(ProcessTest, SaysOnceThatAWaylandSessionMovesOnlyXPrograms)
{
    struct Session
    {
        const char* type;      // XDG_SESSION_TYPE, or null
        const char* display;   // WAYLAND_DISPLAY, or null
        bool warned;
    };
    const char* const line =
        "**KVLog**This is a Wayland session: touchhub needs an X11 session, only X programs will follow the board\n";
    for (const Session& s : {Session{"wayland", nullptr, true}, Session{"x11", "wayland-0", true},
                             Session{"x11", nullptr, false}, Session{nullptr, "", false}})
    {
        SCOPED_TRACE(std::string(s.type ? s.type : "-") + " " + (s.display ? s.display : "-"));
        s.type ? setenv("XDG_SESSION_TYPE", s.type, 1) : unsetenv("XDG_SESSION_TYPE");
        s.display ? setenv("WAYLAND_DISPLAY", s.display, 1) : unsetenv("WAYLAND_DISPLAY");
        Child service(m_folder.path(), {});
        unsetenv("XDG_SESSION_TYPE");
        unsetenv("WAYLAND_DISPLAY");
        ASSERT_TRUE(service.WaitFor(PortLine())) << service.Output();
        const std::string& out = service.Output();
        const size_t at = out.find(line);
        EXPECT_EQ(at != std::string::npos, s.warned) << out;
        if (s.warned)
        {
            EXPECT_EQ(out.find(line, at + 1), std::string::npos) << "once";
            EXPECT_LT(at, out.find(PortLine()));
        }
        EXPECT_TRUE(service.Running());
        service.Signal(SIGTERM);
        int status = 0;
        ASSERT_TRUE(service.WaitExit(status));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}

// A settings file nested far too deep, or too large to be one, is refused
// unparsed: the service starts on the defaults (port 4869), serves a tool,
// and leaves the file byte for byte as it was.
TEST_F(ProcessTest, StartsOnADamagedSettingsFileServesToolsAndLeavesItAsItWas)
{
    auto nested = [](int levels) {
        std::string open, close;
        for (int i = 0; i < levels; ++i)
        {
            open += "<a>";
            close += "</a>";
        }
        return "<?xml version=\"1.0\" ?>\n<Config>" + open + close + "</Config>\n";
    };
    const std::string valid = th::ReadFile(m_folder.file("Config/config.xml"));
    const struct
    {
        const char* name;
        std::string text;
    } files[] = {
        {"100,000 nested elements", nested(100000)},
        {"20,000 nested elements", nested(20000)},
        {"a valid file behind 1 MB of comment",
         valid.substr(0, valid.find("<Config>")) + "<!--" + std::string(1024 * 1024, 'x') + "-->\n" + valid.substr(valid.find("<Config>"))},
    };
    for (const auto& f : files)
    {
        SCOPED_TRACE(f.name);
        const std::string path = m_folder.file("Config/config.xml");
        th::WriteFile(path, f.text);
        Child service(m_folder.path(), {});
        ASSERT_TRUE(service.WaitFor("**KVLog**DriverIPCPortNum>> 4869\n")) << service.Output().substr(0, 3000);
        // The port is told before the server listens on it.
        ASSERT_TRUE(th::WaitTcpListening(4869)) << service.Output().substr(0, 3000);
        EXPECT_NE(service.Output().find("config Config/config.xml is "), std::string::npos)
            << service.Output().substr(0, 3000);

        // A tool connects and is answered (no board runs: its start is refused).
        Child tool(m_folder.path(), {"4869", "Orient", "4", "0"}, TH_TOOL_CLIENT);
        int toolStatus = 0;
        ASSERT_TRUE(tool.WaitExit(toolStatus)) << tool.Output();
        EXPECT_EQ(tool.Output(), "connect 1\nstart 0\ndone\n");
        EXPECT_TRUE(service.Running());
        service.Signal(SIGTERM);
        int status = 0;
        ASSERT_TRUE(service.WaitExit(status));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << service.Output().substr(0, 3000);
        EXPECT_TRUE(th::ReadFile(path) == f.text) << "the file changed";
    }
}
}
