#include "TestSupport.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace th
{
std::string HexBytes(const std::vector<unsigned char>& bytes)
{
    std::string out;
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
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = tmpl;
}

TempDir::~TempDir()
{
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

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

ConfigFolder::ConfigFolder(const std::string& xml) : m_dir(), m_cwd((fs::create_directories(m_dir.file("Config")), m_dir.path()))
{
    write(xml);
}

std::string ConfigFolder::read() const { return ReadFile(configPath()); }

void ConfigFolder::write(const std::string& xml) const { WriteFile(configPath(), xml); }

static std::string EnvOr(const char* name, const char* fallback)
{
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

std::string SourceDir() { return EnvOr("TH_SOURCE_DIR", TH_DEFAULT_SOURCE_DIR); }
std::string BinaryDir() { return EnvOr("TH_BINARY_DIR", TH_DEFAULT_BINARY_DIR); }
std::string ShippedConfigPath() { return SourceDir() + "/Config/config.xml"; }

std::string ReadFile(const std::string& path)
{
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
    std::ifstream in(std::string(dir ? dir : "tests/data") + "/" + relative, std::ios::binary);
    const Bytes all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<Bytes> out;
    for (size_t at = 0; length > 0 && at + static_cast<size_t>(length) <= all.size(); at += static_cast<size_t>(length))
        out.emplace_back(all.begin() + static_cast<long>(at), all.begin() + static_cast<long>(at) + length);
    return out;
}
std::string StartXvfb(int width, int height, int* pid)
{
    *pid = -1;
    int fds[2];
    if (::pipe(fds) != 0)
        return "";
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const pid_t child = ::fork();
    if (child == 0)
    {
        ::close(fds[0]);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        const std::string fd = std::to_string(fds[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    // The number comes with its newline, maybe in two writes: the pipe stays
    // open until the newline, or Xvfb dies of the broken pipe.
    std::string text;
    char c = 0;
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
    return ":" + std::to_string(std::atoi(text.c_str()));
}
}
