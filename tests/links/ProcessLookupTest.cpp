/*
 * Tests the lookup of processes by name in three ways: against live children, for the whiteboard
 * check across two users, and against a /proc-like folder built in a temporary directory.
 * NamedChild starts /bin/sleep through a symlink whose name includes this test's pid, so no
 * unrelated process shares it. It waits until the child's command line shows its new argv[0], and
 * it kills and reaps the child on Stop or destruction. The folder tests fix the owner uid and
 * write each entry's cmdline and Uid line, so every case pins down one rule about what counts as a
 * match.
 */
#include "ProcessLookup.h"
#include "TestSupport.h"
#include "TestUsers.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cctype>
#include <string>
#include <vector>

extern char** environ;

namespace
{
// Turns a name into upper case so the case-insensitive path can be tested; the cast through
// unsigned char keeps toupper defined for bytes above 127.
std::string Upper(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// Sentinel meaning "run as the test's own user"; uid_t(-1) is not a real user, so it cannot clash
// with th::kServiceUser or th::kStranger.
constexpr uid_t kThisUser = static_cast<uid_t>(-1);

// A child that sleeps under a name of the test's own; as another user when
// one is given (then shown under its path).
class NamedChild
{
public:
    NamedChild(const std::string& path, const std::string& shownAs, uid_t user = kThisUser)
    {
        // For the own user, the child executes path but gets shownAs as argv[0], so lookups see
        // that name. For another user, th::AsUser builds the argv, and argv0 is the path itself.
        const std::string argv0 = user == kThisUser ? shownAs : path;
        const std::vector<std::string> args =
            user == kThisUser ? std::vector<std::string>{argv0, "60"} : th::AsUser(user, {path, "60"});
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // For another user, args[0] is whatever program th::AsUser put first, not the symlink.
        const std::string program = user == kThisUser ? path : args[0];
        if (::posix_spawn(&m_pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        {
            m_pid = -1;
            return;
        }
        // The spawn returns while exec still sets up the new command line.
        const std::string cmdline = "/proc/" + std::to_string(m_pid) + "/cmdline";
        // Polls up to 2000 × 5 ms = 10 s. On time-out it carries on, and the test's lookups then
        // fail rather than hang.
        for (int i = 0; i < 2000; ++i)
        {
            std::string now = th::FileExists(cmdline) ? th::ReadFile(cmdline) : std::string();
            // Comparing argv0.size() + 1 bytes includes the NUL that ends argv[0] in cmdline, so a
            // longer name with the same start does not count as ready.
            if (now.compare(0, argv0.size() + 1, std::string(argv0.c_str(), argv0.size() + 1)) == 0)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    ~NamedChild() { Stop(); }
    void Stop()
    {
        // Stop sets m_pid to -1, so a second Stop or the destructor after Stop does nothing; a
        // failed spawn also leaves -1.
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
};

class ProcessLookup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        name = "thProbe_" + std::to_string(::getpid());
        path = dir.file(name);
        // The symlink name is what the child is started under, so the lookups find that name
        // rather than "sleep".
        ASSERT_EQ(::symlink("/bin/sleep", path.c_str()), 0);
    }
    th::TempDir dir;
    std::string name, path;
};

TEST_F(ProcessLookup, FindsAChildByItsProgramName)
{
    // Started by its full path, with an argument.
    NamedChild child(path, path);
    ASSERT_GT(child.pid(), 0);
    EXPECT_EQ(FindProcessByName(name, true), child.pid());
    // Matching by exact name is case-sensitive only when asked: the upper-cased name is found with
    // false and not with true.
    EXPECT_EQ(FindProcessByName(Upper(name), false), child.pid());
    EXPECT_EQ(FindProcessByName(Upper(name), true), -1);
    EXPECT_EQ(GetPidByName(name), child.pid());
    // GetPidByName behaves like the case-sensitive lookup here.
    EXPECT_EQ(GetPidByName(Upper(name)), -1);
    EXPECT_EQ(FindProcessByName(name + "x", false), -1);
    // Neither a name with an extra letter nor one missing its first letter matches, so only whole
    // names count.
    EXPECT_EQ(FindProcessByName(name.substr(1), false), -1);
    EXPECT_EQ(FindProcessByName("thNoSuch_" + std::to_string(::getpid()), false), -1);
    child.Stop();
    // After the kill and reap, the entry is gone and the lookup returns -1 again.
    EXPECT_EQ(FindProcessByName(name, true), -1);
}

TEST_F(ProcessLookup, NameWithoutFolder)
{
    NamedChild child(path, "thPlain_" + std::to_string(::getpid()));
    ASSERT_GT(child.pid(), 0);
    // The child runs path but is found by the lower-cased form of the argv[0] it was given, not by
    // the symlink's name.
    EXPECT_EQ(FindProcessByName("thplain_" + std::to_string(::getpid()), false), child.pid());
}

TEST_F(ProcessLookup, ManyLookupsLeaveNoDescriptorOpen)
{
    NamedChild child(path, path);
    ASSERT_GT(child.pid(), 0);
    // Counts open descriptors before and after 2000 lookups, both matching and missing, so even
    // one descriptor leaked per call would show.
    const int before = th::OpenFdCount();
    for (int i = 0; i < 1000; ++i)
    {
        ASSERT_EQ(FindProcessByName(name, true), child.pid());   // a match
        ASSERT_EQ(FindProcessByName("thNoSuch", false), -1);    // no match
    }
    EXPECT_EQ(th::OpenFdCount(), before);
    EXPECT_FALSE(IsWhiteboardRunning());
}

// Another user's whiteboard application does not keep the service from
// starting its own user's.
TEST(WhiteboardLookup, AnotherUsersProgramOfTheNameDoesNotCount)
{
    if (!th::CanActAsUsers())
        GTEST_SKIP() << "needs root to act as two users";
    th::TempDir dir;
    // Mode 0755 lets the other users reach the symlink inside the temporary folder.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const std::string path = dir.file("KVWBSW");
    ASSERT_EQ(::symlink("/bin/sleep", path.c_str()), 0);
    // The check runs in a process of the service user, and its answer comes back as that process's
    // exit value.
    auto running = [] { return th::RunAs(th::kServiceUser, [] { return IsWhiteboardRunning() ? 1 : 0; }); };

    NamedChild stranger(path, path, th::kStranger);
    ASSERT_GT(stranger.pid(), 0);
    // Only the stranger's process of the name is running, so it does not count for the service
    // user.
    EXPECT_EQ(running(), 0);
    NamedChild own(path, path, th::kServiceUser);
    ASSERT_GT(own.pid(), 0);
    EXPECT_EQ(running(), 1);
}

// A folder laid out like /proc: what counts as an entry, as its name and as
// its owner's.
TEST(ProcessLookupFolder, EntriesAndNames)
{
    constexpr uid_t kOwner = 1234;
    th::TempDir proc;
    // Real and effective user in the status file (kOwner's unless told).
    auto entry = [&](const std::string& id, const std::string* cmdline, const char* uids = "1234\t1234") {
        ::mkdir(proc.file(id).c_str(), 0755);
        if (cmdline)
            th::WriteFile(proc.file(id + "/cmdline"), *cmdline);
        if (uids)
            th::WriteFile(proc.file(id + "/status"),
                          std::string("Name:\tx\nUmask:\t0022\nState:\tS (sleeping)\nUid:\t") + uids + "\t1234\t1234\n");
    };
    // The length is given explicitly because the literal holds NUL separators between arguments; a
    // plain string would stop at the first one.
    const std::string withArgs("/usr/bin/foo\0--bar\0", 19);
    const std::string blank = "bar baz";
    const std::string empty;
    const std::string notDigits = "qux";
    const std::string trailingSlash = "/opt/dir/";
    const std::string longName = "/" + std::string(110, 'a');
    const std::string relative("relative/path/Qux\0", 18);
    const std::string newline = "line\nnext";
    entry("100", &withArgs);
    entry("101", &blank);
    entry("102", nullptr);
    entry("103", &empty);
    entry("12a", &notDigits);
    entry("104", &trailingSlash);
    entry("105", &longName);
    entry("106", &relative);
    entry("107", &newline);
    th::WriteFile(proc.file("200"), "foo");   // a file, not an entry
    // Only the owner's processes count, by both their users.
    const std::string theirs = "theirs", setUid = "setuid", setUidBack = "back", unknown = "unknown";
    entry("108", &theirs, "999\t999");
    entry("109", &setUid, "999\t1234");
    entry("110", &setUidBack, "1234\t999");
    entry("111", &unknown, nullptr);
    entry("112", &withArgs, "999\t999");   // "foo" of another user beside the owner's

    struct Case
    {
        std::string name;
        bool caseSensitive;
        int pid;
    };
    // foo comes from the folder-stripped first argument, never from later ones like --bar. bar
    // matches 101 because the name ends at the first blank. The 110-letter entry is found by 97
    // letters but not by all 110. 112 is another user's foo, so 100 wins.
    const Case cases[] = {
        {"foo", true, 100},         {"FOO", false, 100},  {"FOO", true, -1},  {"--bar", false, -1},
        {"bar", true, 101},         {"baz", true, -1},    {"bar baz", true, -1},
        {"qux", false, 106},        {"Qux", true, 106},   {"", true, -1},     {"dir", true, -1},
        {std::string(97, 'a'), true, 105},                {std::string(110, 'a'), true, -1},
        {"line", true, 107},        {"200", true, -1},
        {"theirs", true, -1},       {"setuid", true, -1}, {"back", true, -1}, {"unknown", true, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindProcessInFolder(proc.path() + "/", c.name, c.caseSensitive, kOwner), c.pid) << "'" << c.name << "'";
}

TEST(ProcessLookupFolder, UnreadableFolder)
{
    th::TempDir dir;
    ::testing::internal::CaptureStdout();
    // A missing folder prints the message and returns -2, unlike -1 for no match.
    int r = FindProcessInFolder(dir.file("missing/"), "foo", true, ::geteuid());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Couldn't open the /proc/ directory: No such file or directory\n");
    EXPECT_EQ(r, -2);
}
}
