/*
 * Finds a process of this user by program name in /proc, or in a folder laid out like it. Each
 * numeric directory entry gives a program name from its cmdline file, which is compared with the
 * name. A match is then checked against the Uid line of the entry's status file, and the first
 * entry that passes gives the pid.
 */
#include "ProcessLookup.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// At most this many bytes of cmdline are read, so a longer first word is cut to 98 bytes.
constexpr std::size_t kCmdlineBytes = 98;

bool AllDigits(const char* s)
{
    if (!*s)
        return false;
    for (; *s; ++s)
        if (*s < '0' || *s > '9')
            return false;
    return true;
}

bool IsDirectory(int dirFd, const dirent* e)
{
    if (e->d_type == DT_DIR)
        return true;
    if (e->d_type != DT_UNKNOWN)
        return false;
    struct stat st;
    // When readdir gives no type, fstatat, which follows symlinks, tells whether the entry is a
    // directory.
    return ::fstatat(dirFd, e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

// Program name of one process entry, empty when it cannot be read.
std::string ProgramName(int dirFd, const char* entry)
{
    std::string path = std::string(entry) + "/cmdline";
    int fd = ::openat(dirFd, path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::string();
    char line[kCmdlineBytes + 1] = {};
    ssize_t n;
    do
        n = ::read(fd, line, kCmdlineBytes);
    while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n <= 0)
        return std::string();
    line[n] = '\0';
    // strcspn also stops at the NUL that ends each cmdline argument, so the first word ends at a
    // NUL, a space or a newline: /usr/bin/app followed by a NUL and -x gives app.
    std::string word(line, std::strcspn(line, " \n"));
    std::size_t slash = word.rfind('/');
    return slash == std::string::npos ? word : word.substr(slash + 1);
}

// Whether the process of one entry runs as owner, its real and its
// effective user both; false when that cannot be read. The entry's owner in
// the folder is no proof: a process that is not dumpable shows root there.
bool RunsAs(int dirFd, const char* entry, uid_t owner)
{
    std::string path = std::string(entry) + "/status";
    int fd = ::openat(dirFd, path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char text[4096];
    ssize_t n;
    do
        n = ::read(fd, text, sizeof(text) - 1);
    while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n <= 0)
        return false;
    text[n] = '\0';
    // Searching from the newline keeps the match to the start of a line.
    const char* uid = std::strstr(text, "\nUid:");
    if (!uid)
        return false;
    char* end = nullptr;
    errno = 0;
    // "Uid:\t1000\t1001\t..." gives real 1000 and effective 1001; strtoul skips the tabs.
    const unsigned long real = std::strtoul(uid + 5, &end, 10);
    if (end == uid + 5 || errno != 0)
        return false;
    const char* next = end;
    const unsigned long effective = std::strtoul(next, &end, 10);
    if (end == next || errno != 0)
        return false;
    return real == owner && effective == owner;
}
}

int FindProcessInFolder(const std::string& folder, const std::string& name, bool caseSensitive, uid_t owner)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
    {
        std::printf("Couldn't open the /proc/ directory: %s\n", std::strerror(errno));
        // -2 tells an unreadable folder apart from -1, which means no match.
        return -2;
    }
    int found = -1;
    const int dirFd = ::dirfd(dir);
    while (const dirent* e = ::readdir(dir))
    {
        if (!AllDigits(e->d_name) || !IsDirectory(dirFd, e))
            continue;
        const std::string program = ProgramName(dirFd, e->d_name);
        if (program.empty())
            continue;
        const bool same = caseSensitive ? program == name : ::strcasecmp(program.c_str(), name.c_str()) == 0;
        if (same && RunsAs(dirFd, e->d_name, owner))
        {
            long pid = std::strtol(e->d_name, nullptr, 10);
            // A pid that does not fit in an int is passed over rather than cast.
            if (pid <= 0 || pid > 0x7fffffffL)
                continue;
            found = static_cast<int>(pid);
            break;
        }
    }
    // Closed on every path: the lookup runs after every eraser decision.
    ::closedir(dir);
    return found;
}

int FindProcessByName(const std::string& name, bool caseSensitive)
{
    return FindProcessInFolder("/proc/", name, caseSensitive, ::geteuid());
}

int GetPidByName(const std::string& name) { return FindProcessByName(name, true); }

// True only when a process of exactly that name runs as this user.
bool IsWhiteboardRunning() { return GetPidByName("KVWBSW") > 0; }
