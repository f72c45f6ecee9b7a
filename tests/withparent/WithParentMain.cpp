// th_with_parent PID PROGRAM ARGS...: runs PROGRAM (looked up in PATH) so
// that the kernel kills it when the thread that started this wrapper ends,
// which for the programs of a test's desktop (X server, window manager) is
// the test program's main thread: a crash, an abort or a SIGKILL of the test
// leaves none of them behind. PID is the starter's pid: a starter that is
// already gone by the time the wrapper runs ends the wrapper at once.
// posix_spawn has no step for this, hence the wrapper. Built without
// sanitizers: it only sets up and then runs the program.
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: th_with_parent PID PROGRAM ARGS...\n");
        return 2;
    }
    char* end = nullptr;
    const long parent = std::strtol(argv[1], &end, 10);
    if (!end || *end || parent <= 0)
    {
        std::fprintf(stderr, "th_with_parent: bad pid '%s'\n", argv[1]);
        return 2;
    }
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
    {
        std::fprintf(stderr, "th_with_parent: PR_SET_PDEATHSIG: %s\n", std::strerror(errno));
        return 1;
    }
    // Set after the starter may have ended: then it never fires.
    if (::getppid() != static_cast<pid_t>(parent))
        return 1;
    ::execvp(argv[2], argv + 2);
    std::fprintf(stderr, "th_with_parent: cannot run %s: %s\n", argv[2], std::strerror(errno));
    return 127;
}
