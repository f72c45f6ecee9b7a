/*
 * Replaces write, fsync, fdatasync, rename and renameat for the whole test program, and logs each
 * call whose path lies inside one folder before passing it to the real function found through
 * dlsym(RTLD_NEXT). RecordSaveCallsIn resolves the folder to its real path, clears the log and
 * switches recording on. StopRecordingSaveCalls switches it off and hands back the log. An atomic
 * flag lets calls skip all work while recording is off; a mutex guards the folder and the log,
 * since calls may come from any thread.
 */
#include "SaveCallRecorder.h"

#include <atomic>
#include <climits>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace
{
std::mutex g_mutex;
std::atomic<bool> g_recording{false};
std::string g_folder;
std::vector<std::string> g_calls;

// The /proc link gives the descriptor's resolved absolute path. readlink does not add a
// terminator, so the length n is used, and an error gives "".
std::string PathOf(int fd)
{
    char link[64];
    std::snprintf(link, sizeof(link), "/proc/self/fd/%d", fd);
    char buf[PATH_MAX];
    const ssize_t n = ::readlink(link, buf, sizeof(buf) - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

bool Inside(const std::string& path)
{
    // Matching on folder + "/" keeps a sibling such as "/tmp/ab" from counting as inside "/tmp/a".
    return path == g_folder || path.compare(0, g_folder.size() + 1, g_folder + "/") == 0;
}

void Note(const char* what, const std::string& path, const std::string& to = std::string())
{
    if (!g_recording)
        return;
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!Inside(path))
        return;
    // For example "rename <src> <dst>"; calls without a target have no trailing part.
    g_calls.push_back(std::string(what) + " " + path + (to.empty() ? "" : " " + to));
}

template <typename Fn>
Fn Real(const char* name)
{
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}
}

namespace th
{
void RecordSaveCallsIn(const std::string& folder)
{
    char buf[PATH_MAX];
    std::lock_guard<std::mutex> lock(g_mutex);
    // Resolved so it compares equal to the resolved paths from /proc and realpath; if the folder
    // cannot be resolved, the given string is used.
    g_folder = ::realpath(folder.c_str(), buf) ? buf : folder;
    g_calls.clear();
    g_recording = true;
}

std::vector<std::string> StopRecordingSaveCalls()
{
    // Cleared before taking the lock, so calls made from here on return early; the log is moved
    // out, and the next start clears it.
    g_recording = false;
    std::lock_guard<std::mutex> lock(g_mutex);
    return std::move(g_calls);
}
}

extern "C" ssize_t write(int fd, const void* data, size_t size)
{
    // This check spares the readlink when recording is off; Note checks the flag again.
    if (g_recording)
        Note("write", PathOf(fd));
    return Real<ssize_t (*)(int, const void*, size_t)>("write")(fd, data, size);
}

extern "C" int fsync(int fd)
{
    if (g_recording)
        Note("fsync", PathOf(fd));
    return Real<int (*)(int)>("fsync")(fd);
}

// A data sync makes the contents as durable as a full one.
extern "C" int fdatasync(int fd)
{
    if (g_recording)
        Note("fsync", PathOf(fd));
    return Real<int (*)(int)>("fdatasync")(fd);
}

extern "C" int rename(const char* from, const char* to)
{
    if (g_recording && from && to)
    {
        char a[PATH_MAX], b[PATH_MAX];
        // The target exists before and after; the source only before.
        const std::string src = ::realpath(from, a) ? a : from;
        const std::string dst = ::realpath(to, b) ? b : to;
        Note("rename", src, dst);
    }
    return Real<int (*)(const char*, const char*)>("rename")(from, to);
}

// The same by names in folders, as a save in the settings folder renames.
extern "C" int renameat(int fromDir, const char* from, int toDir, const char* to)
{
    if (g_recording && from && to)
    {
        const auto at = [](int dir, const char* name) {
            // An absolute name, or one relative to the working directory, is used as given; other
            // names are joined to their folder descriptor's path.
            return name[0] == '/' || dir == AT_FDCWD ? std::string(name) : PathOf(dir) + "/" + name;
        };
        Note("rename", at(fromDir, from), at(toDir, to));
    }
    return Real<int (*)(int, const char*, int, const char*)>("renameat")(fromDir, from, toDir, to);
}
