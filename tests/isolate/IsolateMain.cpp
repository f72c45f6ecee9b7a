// th_isolate PROGRAM ARGS...: runs one test program in mount and network
// namespaces of its own, so that nothing on the machine or in another build
// tree changes its result:
//   - a fresh network namespace with only its loopback up (ports 9999, 10000
//     and 4869 are the test's own), which also carries 198.51.100.7 as the
//     machine's "outside" address;
//   - a private, empty /tmp (the service's single-instance lock), in which
//     the suite's Xvfb stays reachable as DISPLAY;
//   - a private, empty /usr/share/Morvane, whether or not the service is
//     installed there;
//   - a private /var/lib/xkb for an X server the test starts itself.
// Needs root, or user namespaces for an ordinary user. Everything is done
// with system calls: on virtual machines each helper process would cost
// more than many a test.
#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>

namespace {

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "th_isolate: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(1);
}

void Must(bool ok, const std::string& what)
{
    if (!ok)
        Fail(what);
}

std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

void WriteFile(const std::string& path, const std::string& text)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    Must(fd >= 0, "cannot open " + path);
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    Must(ok, "cannot write " + path);
}

void MakeDirs(const std::string& path, mode_t mode = 0755)
{
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            std::string part = path.substr(0, i);
            if (::mkdir(part.c_str(), mode) != 0 && errno != EEXIST)
                Fail("cannot make " + part);
        }
    }
}

void Mount(const char* source, const std::string& target, const char* type, unsigned long flags,
           const std::string& options, const std::string& what)
{
    Must(::mount(source, target.c_str(), type, flags, options.empty() ? nullptr : options.c_str()) == 0, what);
}

void EnterNamespaces()
{
    uid_t uid = ::getuid();
    gid_t gid = ::getgid();
    int flags = CLONE_NEWNS | CLONE_NEWNET;
    if (uid != 0)
        flags |= CLONE_NEWUSER;
    Must(::unshare(flags) == 0, "cannot enter new namespaces");
    if (uid != 0) {
        WriteFile("/proc/self/setgroups", "deny");
        WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
        WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
    }
    Mount("none", "/", nullptr, MS_REC | MS_PRIVATE, "", "cannot make the mounts private");
}

void SetUpLoopback()
{
    int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    Must(s >= 0, "cannot open a socket");
    ifreq req{};
    std::strncpy(req.ifr_name, "lo", IFNAMSIZ - 1);
    Must(::ioctl(s, SIOCGIFFLAGS, &req) == 0, "cannot read the loopback's flags");
    req.ifr_flags |= IFF_UP;
    Must(::ioctl(s, SIOCSIFFLAGS, &req) == 0, "cannot bring up the loopback");

    // An address outside 127.0.0.0/8 as well (a documentation range), so
    // that the checks of what the loopback-only links refuse run anywhere.
    ifreq addr{};
    std::strncpy(addr.ifr_name, "lo:outside", IFNAMSIZ - 1);
    auto* in = reinterpret_cast<sockaddr_in*>(&addr.ifr_addr);
    in->sin_family = AF_INET;
    ::inet_pton(AF_INET, "198.51.100.7", &in->sin_addr);
    Must(::ioctl(s, SIOCSIFADDR, &addr) == 0, "cannot add an address to the loopback");
    ::inet_pton(AF_INET, "255.255.255.255", &in->sin_addr);
    Must(::ioctl(s, SIOCSIFNETMASK, &addr) == 0, "cannot set the outside address's mask");
    ::close(s);
}

// The number after the colon of a display name (":12.0" gives "12").
std::string DisplayNumber(const std::string& display)
{
    std::string n = display.substr(display.find(':') + 1);
    return n.substr(0, n.find('.'));
}

void SetUpTmp(const std::string& program)
{
    const std::string binaryDir = Env("TH_BINARY_DIR");
    const std::string display = Env("DISPLAY");

    // The suite's Xvfb socket, kept at a mount point in the build tree while
    // /tmp is replaced. Xvfb may have taken any free number; the test sees it
    // under the number it was configured with.
    std::string x11, real;
    if (!display.empty() && !binaryDir.empty()) {
        std::ifstream in(binaryDir + "/xvfb/display");
        if (in >> real) {
            x11 = binaryDir + "/xvfb/socket";
            MakeDirs(x11);
            Mount("/tmp/.X11-unix", x11, nullptr, MS_BIND, "", "cannot reach /tmp/.X11-unix");
        }
    }

    // A source or build tree that lives under /tmp stays where it is: the old
    // /tmp is kept open to bind those folders back into the private one.
    int oldTmp = ::open("/tmp", O_PATH | O_DIRECTORY | O_CLOEXEC);
    Must(oldTmp >= 0, "cannot open /tmp");
    Mount("th-tmp", "/tmp", "tmpfs", 0, "mode=1777", "cannot mount a private /tmp");
    char cwd[4096];
    std::string here = ::getcwd(cwd, sizeof cwd) ? cwd : "";
    std::set<std::string> kept;
    for (const std::string& d : {Env("TH_SOURCE_DIR"), binaryDir, here, program}) {
        if (d.rfind("/tmp/", 0) != 0 || d.size() <= 5)
            continue;
        std::string top = d.substr(5, d.find('/', 5) == std::string::npos ? std::string::npos : d.find('/', 5) - 5);
        if (!kept.insert(top).second)
            continue;
        std::string from = "/proc/self/fd/" + std::to_string(oldTmp) + "/" + top;
        MakeDirs("/tmp/" + top);
        Mount(from.c_str(), "/tmp/" + top, nullptr, MS_BIND | MS_REC, "", "cannot keep /tmp/" + top);
    }
    ::close(oldTmp);

    MakeDirs("/tmp/.X11-unix", 01777);
    ::chmod("/tmp/.X11-unix", 01777);
    if (!x11.empty()) {
        std::string link = "/tmp/.X11-unix/X" + DisplayNumber(display);
        Must(::symlink((x11 + "/X" + real).c_str(), link.c_str()) == 0, "cannot show the display as " + link);
    }
}

void SetUpShare()
{
    // /usr/share through an overlay whose upper layer lives in the private
    // /tmp: the Morvane folder can then be made private even where it does
    // not exist, without touching the real /usr/share.
    MakeDirs("/tmp/.th-ns/upper");
    MakeDirs("/tmp/.th-ns/work");
    Mount("th-share", "/usr/share", "overlay", 0,
          "lowerdir=/usr/share,upperdir=/tmp/.th-ns/upper,workdir=/tmp/.th-ns/work",
          "cannot mount an overlay on /usr/share");
    MakeDirs("/usr/share/Morvane");
    Mount("th-morvane", "/usr/share/Morvane", "tmpfs", 0, "mode=755", "cannot mount a private /usr/share/Morvane");

    // An X server started inside compiles its keymap to a file named after
    // its display number, which is the same in every namespace.
    struct stat st{};
    if (::stat("/var/lib/xkb", &st) == 0 && S_ISDIR(st.st_mode))
        Mount("th-xkb", "/var/lib/xkb", "tmpfs", 0, "mode=755", "cannot mount a private /var/lib/xkb");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: th_isolate PROGRAM ARGS...\n");
        return 2;
    }
    // Listing the cases touches nothing.
    bool listing = false;
    for (int i = 2; i < argc; ++i)
        listing = listing || std::strcmp(argv[i], "--gtest_list_tests") == 0;
    if (!listing) {
        EnterNamespaces();
        SetUpLoopback();
        SetUpTmp(argv[1]);
        SetUpShare();
        // Tests that lay out an install check that they are inside.
        ::setenv("TH_ISOLATED", "1", 1);
    }
    // Every test starts in one language whatever the machine's session says
    // (the tools read English there); a test that wants another sets it.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE", "LOCPATH"})
        ::unsetenv(name);
    ::setenv("LANG", "C.UTF-8", 1);
    // The test's preload (umockdev) comes separately, so that it is loaded
    // into the test only.
    const std::string preload = Env("TH_ISOLATE_PRELOAD");
    if (!preload.empty())
        ::setenv("LD_PRELOAD", preload.c_str(), 1);
    ::unsetenv("TH_ISOLATE_PRELOAD");
    ::execvp(argv[1], argv + 1);
    Fail(std::string("cannot run ") + argv[1]);
}
