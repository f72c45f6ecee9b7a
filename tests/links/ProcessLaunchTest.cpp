#include "ProcessLaunch.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace
{
bool WaitForFile(const std::string& path, int seconds = 20)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end)
    {
        if (th::FileExists(path))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

void Reap(long pid)
{
    // The library may have reaped it already.
    while (::waitpid(static_cast<pid_t>(pid), nullptr, 0) < 0 && errno == EINTR)
    {
    }
}

TEST(ProcessLaunch, MissingFileStartsNothing)
{
    th::TempDir dir;
    EXPECT_EQ(StartIfPresent(dir.file("Orient_Run"), dir.file("Orient_Run")), 0);
}

// A name a shell would split runs as it is, without arguments, and the
// call returns while it still runs.
TEST(ProcessLaunch, StartsTheFileDirectlyAndDoesNotWait)
{
    th::TempDir dir;
    const std::string program = dir.file("run me;touch hacked");
    th::WriteFile(program,
                  "#!/bin/sh\n"
                  "d=$(dirname \"$0\")\n"
                  "echo \"$#\" > \"$d/started.tmp\" && mv \"$d/started.tmp\" \"$d/started\"\n"
                  "while [ ! -e \"$d/go\" ]; do sleep 0.02; done\n");
    ASSERT_EQ(::chmod(program.c_str(), 0755), 0);

    long pid = StartIfPresent(program, program);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitForFile(dir.file("started")));
    EXPECT_EQ(th::ReadFile(dir.file("started")), "0\n");
    EXPECT_EQ(::kill(static_cast<pid_t>(pid), 0), 0);   // still running: not waited for
    th::WriteFile(dir.file("go"), "");
    Reap(pid);
    EXPECT_FALSE(th::FileExists(dir.file("hacked")));
    EXPECT_FALSE(th::FileExists("hacked"));
}

// The check may name the file relative to the working folder while the
// program is given by its full path.
TEST(ProcessLaunch, CheckedFileAndProgramDiffer)
{
    th::TempDir dir;
    th::ScopedCwd cwd(dir.path());
    EXPECT_EQ(StartIfPresent("Orient_Run", "/bin/true"), 0);
    th::WriteFile(dir.file("Orient_Run"), "");
    long pid = StartIfPresent("Orient_Run", "/bin/true");
    EXPECT_GT(pid, 0);
    Reap(pid);
}
}
