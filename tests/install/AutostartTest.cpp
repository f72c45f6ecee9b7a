// The service starts with the desktop: a fresh X session (an X server of the
// test's own, a window manager and the XDG autostart runner of a desktop)
// reads the installed autostart entry and starts the installed touchhub; a
// copy of the entry with Hidden=true in the user's autostart folder turns
// that off. Runs in the test's own namespaces (th_isolate), where the
// install root is private.
#include "E2EHarness.h"
#include "StagedInstall.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <glob.h>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using namespace install_test;

namespace
{
const std::string kEntry = "morvane-touchhub.desktop";
constexpr int kIpcPort = 4869;   // the shipped settings' port

// The autostart runner that openbox-session runs.
std::string AutostartRunner()
{
    glob_t g{};
    std::string found;
    if (::glob("/usr/lib/*/openbox-xdg-autostart", 0, nullptr, &g) == 0 && g.gl_pathc > 0)
        found = g.gl_pathv[0];
    ::globfree(&g);
    return found;
}

// The process running the installed service in this test's namespaces, 0
// when there is none. Other tests run their installed service under the same
// path in namespaces of their own.
pid_t InstalledService()
{
    const fs::path program = kRoot + "/NUK/touchhub";
    std::error_code ec;
    const fs::path ours = fs::read_symlink("/proc/self/ns/mnt", ec);
    for (const auto& e : fs::directory_iterator("/proc", ec))
    {
        const std::string name = e.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code exe, ns;
        if (fs::read_symlink(e.path() / "exe", exe) == program && !exe &&
            fs::read_symlink(e.path() / "ns/mnt", ns) == ours && !ns)
            return static_cast<pid_t>(std::stol(name));
    }
    return 0;
}

bool Listening(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
    ::close(fd);
    return ok;
}

template <class F>
bool WaitUntil(F done, int ms = 30000)
{
    for (int waited = 0; waited < ms; waited += 20)
    {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

class Autostart : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(std::getenv("TH_ISOLATED") && fs::exists(kRoot) && fs::is_empty(kRoot))
            << kRoot << " must be the test's private, empty folder (th_isolate)";
        m_runner = AutostartRunner();
        ASSERT_FALSE(m_runner.empty()) << "openbox's XDG autostart runner is missing (scripts/install-deps.sh)";
        ASSERT_EQ(m_install.Install(), 0) << m_install.Output();
        m_laidOut = true;
        ASSERT_EQ(std::system(("cp -a " + m_install.Path(kRoot) + "/. " + kRoot).c_str()), 0);
        m_configHome = m_home.path() + "/.config";
        fs::create_directories(m_configHome + "/autostart");
    }
    void TearDown() override
    {
        StopService();
        if (!m_laidOut)
            return;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(kRoot, ec))
            fs::remove_all(e.path(), ec);
    }

    // Not this test's subject: a service slow to end is killed.
    static void StopService()
    {
        for (int sig : {SIGTERM, SIGKILL})
        {
            const pid_t pid = InstalledService();
            if (pid == 0 || (::kill(pid, sig) == 0 && WaitUntil([] { return InstalledService() == 0; })))
                return;
        }
    }

    // The environment of a user's session: the system's XDG folders are the
    // stage's, the user's under a home of the test's own.
    std::vector<std::string> Session(const std::vector<std::string>& command) const
    {
        std::vector<std::string> argv = {"/usr/bin/env", "HOME=" + m_home.path(), "XDG_CONFIG_HOME=" + m_configHome,
                                         "XDG_CONFIG_DIRS=" + m_install.Path(fs::path(TH_AUTOSTART_DIR).parent_path()),
                                         "NO_AT_BRIDGE=1"};
        argv.insert(argv.end(), command.begin(), command.end());
        return argv;
    }

    StagedInstall m_install;
    th::TempDir m_home;
    std::string m_configHome;
    std::string m_runner;
    bool m_laidOut = false;
};

TEST_F(Autostart, EntryStartsTheServiceInAFreshXSession)
{
    ASSERT_EQ(InstalledService(), 0);
    ASSERT_FALSE(Listening(kIpcPort));
    // openbox runs the autostart runner as openbox-session has it do; a line
    // on standard input ends the session.
    e2e::Process session(Session({"xvfb-run", "-a", "-s", "-nolisten tcp", "sh", "-c",
                                  "openbox --startup \"$0 OPENBOX\" & read _; openbox --exit; wait", m_runner}));
    ASSERT_TRUE(WaitUntil([] { return InstalledService() != 0; })) << session.Output();
    const pid_t service = InstalledService();
    // Up on the session's display: it serves the tools.
    EXPECT_TRUE(WaitUntil([] { return Listening(kIpcPort); })) << session.Output();
    std::error_code ec;
    EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(service) + "/cwd", ec), fs::path(kRoot + "/NUK"));

    StopService();
    session.Send("end");
    EXPECT_EQ(session.WaitExit(), 0) << session.Output();
}

TEST_F(Autostart, HiddenCopyInTheUsersFolderTurnsItOff)
{
    const std::string listed = "[*] touchhub";
    {
        e2e::Process list(Session({m_runner, "--list", "OPENBOX"}));
        ASSERT_EQ(list.WaitExit(), 0) << list.Output();
        EXPECT_NE(list.Output().find(listed), std::string::npos) << list.Output();
    }
    const std::string entry = th::ReadFile(m_install.Path(TH_AUTOSTART_DIR "/" + kEntry));
    th::WriteFile(m_configHome + "/autostart/" + kEntry, entry + "Hidden=true\n");
    e2e::Process list(Session({m_runner, "--list", "OPENBOX"}));
    ASSERT_EQ(list.WaitExit(), 0) << list.Output();
    EXPECT_EQ(list.Output().find(listed), std::string::npos) << list.Output();
    EXPECT_NE(list.Output().find("Excluded by: Hidden"), std::string::npos) << list.Output();
}
}
