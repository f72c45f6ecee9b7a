#include "TestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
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
}
