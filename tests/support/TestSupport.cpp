/*
 * Helpers shared by the tests: temporary folders and working directories, file and environment
 * access, counts read from /proc, recorded report sequences, and starting desktop programs such as
 * Xvfb. ConfigFolder builds on TempDir and ScopedCwd. StartXvfb builds on SpawnDesktopProgram: it
 * hands the program one end of a pipe and reads the display number back from the other.
 * TcpListeners parses the kernel's TCP tables, and WaitTcpListening polls it.
 */
#include "TestSupport.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <fcntl.h>
#include <csignal>
#include <spawn.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace th
{
std::string HexBytes(const std::vector<unsigned char>& bytes)
{
    std::string out;
    // Room for two hex digits, the space and the terminating null; {0x0A, 0xFF} gives "0A FF ",
    // with a trailing space.
    char h[4];
    for (unsigned char c : bytes)
    {
        std::snprintf(h, sizeof(h), "%02X ", c);
        out += h;
    }
    return out;
}

TempDir::TempDir()
{
    std::string tmpl = (fs::temp_directory_path() / "thtest.XXXXXX").string();
    // mkdtemp replaces the six X's in place, so tmpl must be a writable buffer; it creates the
    // folder with access for its owner only.
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = tmpl;
}

TempDir::~TempDir()
{
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing when removal fails.
    fs::remove_all(m_path, ec);
}

// The old directory is taken in the member initialiser, before the change; a missing dir makes
// current_path throw, so no object is left to restore anything.
ScopedCwd::ScopedCwd(const std::string& dir) : m_old(fs::current_path().string())
{
    fs::current_path(dir);
}

ScopedCwd::~ScopedCwd()
{
    std::error_code ec;
    fs::current_path(m_old, ec);
}

ConfigFolder::ConfigFolder() : ConfigFolder(ReadFile(ShippedConfigPath())) {}

// m_dir is declared before m_cwd, so the folder and its Config subfolder exist before the process
// moves into it. On destruction the old directory is restored before the folder is removed. The
// comma expression creates Config and then passes the folder's path to ScopedCwd.
ConfigFolder::ConfigFolder(const std::string& xml) : m_dir(), m_cwd((fs::create_directories(m_dir.file("Config")), m_dir.path()))
{
    write(xml);
}

std::string ConfigFolder::read() const { return ReadFile(configPath()); }

void ConfigFolder::write(const std::string& xml) const { WriteFile(configPath(), xml); }

static std::string EnvOr(const char* name, const char* fallback)
{
    const char* v = std::getenv(name);
    // A variable set to an empty string counts as unset.
    return v && *v ? v : fallback;
}

std::string SourceDir() { return EnvOr("TH_SOURCE_DIR", TH_DEFAULT_SOURCE_DIR); }
std::string BinaryDir() { return EnvOr("TH_BINARY_DIR", TH_DEFAULT_BINARY_DIR); }
std::string ShippedConfigPath() { return SourceDir() + "/Config/config.xml"; }

std::string ReadFile(const std::string& path)
{
    // A file that cannot be opened yields an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

bool FileExists(const std::string& path) { return fs::exists(path); }

int OpenFdCount()
{
    int n = 0;
    // The iterator holds its own descriptor on /proc/self/fd while listing, so that one is counted
    // too.
    for (const auto& e : fs::directory_iterator("/proc/self/fd"))
    {
        (void)e;
        ++n;
    }
    return n;
}

std::vector<std::vector<unsigned char>> ReadSequence(const std::string& relative, int length)
{
    using Bytes = std::vector<unsigned char>;
    const char* dir = std::getenv("TH_TEST_DATA");
    // Without TH_TEST_DATA the path is relative to the current working directory.
    std::ifstream in(std::string(dir ? dir : "tests/data") + "/" + relative, std::ios::binary);
    const Bytes all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<Bytes> out;
    // Only whole reports are cut: 10 bytes with length 4 give bytes 0–3 and 4–7, and a length of
    // zero or less gives none.
    for (size_t at = 0; length > 0 && at + static_cast<size_t>(length) <= all.size(); at += static_cast<size_t>(length))
        out.emplace_back(all.begin() + static_cast<long>(at), all.begin() + static_cast<long>(at) + length);
    return out;
}

pid_t SpawnDesktopProgram(const std::vector<std::string>& argv, const std::string& log, bool ownGroup, int closeFd)
{
    std::vector<std::string> env;
    // Each string is copied into env so that envp points at storage that outlives the loop.
    for (char** e = environ; e && *e; ++e)
        if (std::strncmp(*e, "LD_PRELOAD=", 11) != 0)
            env.emplace_back(*e);
    std::vector<char*> envp, args;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    // Through the wrapper that ties the program's life to this thread's.
    std::vector<std::string> argCopy = {TH_WITH_PARENT_PROGRAM, std::to_string(::getpid())};
    argCopy.insert(argCopy.end(), argv.begin(), argv.end());
    for (std::string& a : argCopy)
        args.push_back(a.data());
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    const std::string out = log.empty() ? "/dev/null" : log;
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // stderr becomes a duplicate of the stdout just opened, so both streams go to the same log
    // file in order.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // Descriptors are inherited unless closed here; StartXvfb passes the pipe's read end so that
    // only the parent holds it.
    if (closeFd >= 0)
        posix_spawn_file_actions_addclose(&actions, closeFd);
    // The signals a test ignores or blocks (SIGHUP, say) are its own: the
    // program starts with none blocked and the usual end on SIGTERM.
    sigset_t none, usual;
    sigemptyset(&none);
    sigemptyset(&usual);
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGPIPE})
        sigaddset(&usual, sig);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &usual);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (ownGroup)
    {
        flags |= POSIX_SPAWN_SETPGROUP;
        // Group 0 means a new group whose id is the child's pid.
        posix_spawnattr_setpgroup(&attr, 0);
    }
    posix_spawnattr_setflags(&attr, flags);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, args[0], &actions, &attr, args.data(), envp.data());
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

std::vector<std::string> TcpListeners(int port)
{
    char portHex[8];
    // The port as /proc prints it, four uppercase hex digits: 8080 becomes "1F90".
    std::snprintf(portHex, sizeof portHex, "%04X", port);
    std::vector<std::string> out;
    for (const char* file : {"/proc/self/net/tcp", "/proc/self/net/tcp6"})
    {
        std::ifstream in(file);
        std::string line;
        // The first line is the column header.
        std::getline(in, line);
        while (std::getline(in, line))
        {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            fields >> slot >> local >> remote >> state;
            const size_t colon = local.rfind(':');
            // State 0A is LISTEN; the local field "0100007F:1F90" gives "0100007F" for port 8080.
            if (state == "0A" && colon != std::string::npos && local.substr(colon + 1) == portHex)
                out.push_back(local.substr(0, colon));
        }
    }
    return out;
}

bool WaitTcpListening(int port, int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (TcpListeners(port).empty())
    {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        // Polls every 10 ms on steady_clock, so changes to the wall clock neither shorten nor
        // stretch the wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::string StartXvfb(int width, int height, int* pid)
{
    *pid = -1;
    int fds[2];
    // The pipe is not close-on-exec, so Xvfb inherits fds[1], whose number -displayfd tells it.
    if (::pipe(fds) != 0)
        return "";
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const pid_t child =
        SpawnDesktopProgram({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten", "tcp"},
                            "", false, fds[0]);
    ::close(fds[1]);
    // The number comes with its newline, maybe in two writes: the pipe stays
    // open until the newline, or Xvfb dies of the broken pipe.
    std::string text;
    char c = 0;
    // With the parent's write end closed, read returns 0 once Xvfb exits or closes its end, which
    // ends the loop instead of blocking.
    while (child > 0 && text.find('\n') == std::string::npos)
    {
        const ssize_t n = ::read(fds[0], &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text += c;
    }
    ::close(fds[0]);
    *pid = child;
    if (child < 0 || text.find('\n') == std::string::npos)
        return "";
    // atoi stops at the newline: "12\n" gives ":12".
    return ":" + std::to_string(std::atoi(text.c_str()));
}
}
