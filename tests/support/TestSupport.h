#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace th
{
// Bytes as the service prints a report: "%02X " per byte.
std::string HexBytes(const std::vector<unsigned char>& bytes);

// A fresh folder under $TMPDIR, removed with everything in it.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }
    std::string file(const std::string& rel) const { return m_path + "/" + rel; }

private:
    std::string m_path;
};

// Changes the working directory for its lifetime.
class ScopedCwd
{
public:
    explicit ScopedCwd(const std::string& dir);
    ~ScopedCwd();
    ScopedCwd(const ScopedCwd&) = delete;
    ScopedCwd& operator=(const ScopedCwd&) = delete;

private:
    std::string m_old;
};

// A temporary working folder holding "Config/config.xml": the shipped file,
// or the given text. The process works in that folder while it lives.
class ConfigFolder
{
public:
    ConfigFolder();
    explicit ConfigFolder(const std::string& xml);
    const std::string& path() const { return m_dir.path(); }
    std::string configPath() const { return m_dir.file("Config/config.xml"); }
    std::string read() const;
    void write(const std::string& xml) const;

private:
    TempDir m_dir;
    ScopedCwd m_cwd;
};

std::string SourceDir();           // the project's source tree
std::string BinaryDir();           // the build tree
std::string ShippedConfigPath();   // Config/config.xml of the source tree

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& text);
bool FileExists(const std::string& path);

int OpenFdCount();                 // descriptors open in this process

// Starts one of the desktop's programs (X server, window manager) without
// the test's own preload (umockdev): the preload's locks do not survive a
// fork without exec in that program, and it hung the window manager's own
// spawns. Input from /dev/null, output and errors to log (/dev/null when
// empty), closeFd closed in the child, a process group of its own when
// asked. The program is killed when the calling thread ends, so the test
// program's end however it comes (a crash, SIGKILL) ends it too: call it
// from the main thread. The pid, or -1 when it could not start.
pid_t SpawnDesktopProgram(const std::vector<std::string>& argv, const std::string& log = "", bool ownGroup = false,
                          int closeFd = -1);

// The local addresses at which a TCP socket of this network namespace (the
// test's own, under th_isolate) listens on port, as /proc/net/tcp and tcp6
// write them ("0100007F" is 127.0.0.1); empty when none listens.
std::vector<std::string> TcpListeners(int port);
// Waits until some socket listens on TCP port: a service started by the test
// prints its port before it listens. False after ms.
bool WaitTcpListening(int port, int ms = 40000);

// Starts Xvfb with one screen of width x height x 24 on a free display
// number (the server picks and tells it); its pid in *pid (-1 when it did
// not start) and the display name (":12"), empty on failure.
std::string StartXvfb(int width, int height, int* pid);

// The reports of a recorded sequence under tests/data/ (relative path), each
// length bytes; a partial report at the end is left out.
std::vector<std::vector<unsigned char>> ReadSequence(const std::string& relative, int length);
}
