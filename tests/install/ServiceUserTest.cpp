// The service is never root's: scripts/run-service.sh, which scripts/run.sh
// ends with, runs it as the user who called sudo, or else as the install's
// own system user, with the settings group among its groups, and refuses
// where there is neither. setup/accounts.sh makes that group and user.
// The account files are the test's own: copies bound over /etc/passwd and
// /etc/group in its private mount namespace (th_isolate).
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace
{
constexpr const char* kGroupLine = "morvane:x:4242:\n";
constexpr const char* kServiceUserLine = "touchhub:x:4243:4242:touch board service:/nonexistent:/usr/sbin/nologin\n";
constexpr const char* kDesktopUserLine = "alice:x:4245:4245::/home/alice:/bin/sh\n";
constexpr const char* kDesktopGroupLine = "alice:x:4245:\n";

// An account file without the accounts the test makes: the machine may have
// its own (an install of the service makes morvane and touchhub).
std::string WithoutTestAccounts(const std::string& text)
{
    std::istringstream in(text);
    std::string out;
    for (std::string line; std::getline(in, line);)
    {
        const std::string name = line.substr(0, line.find(':'));
        if (name != "morvane" && name != "touchhub" && name != "alice")
            out += line + "\n";
    }
    return out;
}

// Who the program ran as: uid, gid, groups, HOME, each on its line.
struct RanAs
{
    std::string uid, gid, groups, home;
};

class ServiceUser : public testing::Test
{
protected:
    void SetUp() override
    {
        if (geteuid() != 0 || !std::getenv("TH_ISOLATED"))
            GTEST_SKIP() << "needs root in the test's own mount namespace (th_isolate)";
        chmod(m_dir.path().c_str(), 0777);
        // Stands in for touchhub: says who it runs as.
        m_program = m_dir.file("touchhub");
        th::WriteFile(m_program, "#!/bin/sh\n{ id -u; id -g; id -G; echo \"$HOME\"; } >\"$TH_RAN_AS\"\n");
        chmod(m_program.c_str(), 0755);
    }
    void TearDown() override
    {
        for (const std::string& f : m_bound)
            umount2(f.c_str(), MNT_DETACH);
    }
    // The machine's accounts and these lines, bound over its file.
    void Accounts(const std::string& file, const std::string& lines)
    {
        const std::string copy = m_dir.file(file.substr(file.rfind('/') + 1));
        th::WriteFile(copy, WithoutTestAccounts(th::ReadFile(file)) + lines);
        chmod(copy.c_str(), 0644);
        ASSERT_EQ(mount(copy.c_str(), file.c_str(), nullptr, MS_BIND, nullptr), 0) << file;
        m_bound.push_back(file);
    }
    // run-service.sh with env in front (as env(1) takes it); its status.
    int Run(const std::string& env)
    {
        const std::string ran = m_dir.file("ran-as");
        std::remove(ran.c_str());
        const std::string command = "env -u SUDO_USER DISPLAY=:1 TH_RAN_AS=" + ran + " " + env + " bash " +
                                    th::SourceDir() + "/scripts/run-service.sh " + m_program + " >" +
                                    m_dir.file("log") + " 2>&1";
        const int status = std::system(command.c_str());
        m_log = th::ReadFile(m_dir.file("log"));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    bool Ran(RanAs& as) const
    {
        if (!th::FileExists(m_dir.file("ran-as")))
            return false;
        std::istringstream in(th::ReadFile(m_dir.file("ran-as")));
        return std::getline(in, as.uid) && std::getline(in, as.gid) && std::getline(in, as.groups) &&
               std::getline(in, as.home);
    }
    static bool InGroups(const RanAs& as, const std::string& gid)
    {
        std::istringstream in(as.groups);
        std::string g;
        while (in >> g)
            if (g == gid)
                return true;
        return false;
    }

    th::TempDir m_dir;
    std::string m_program;
    std::string m_log;
    std::vector<std::string> m_bound;
};

// The user who called sudo, else the install's own user (root calling sudo
// is no user of its own); the settings group in its groups either way.
TEST_F(ServiceUser, IsTheUserWhoCalledSudoElseTheInstallsOwn)
{
    Accounts("/etc/passwd", std::string(kServiceUserLine) + kDesktopUserLine);
    Accounts("/etc/group", std::string(kGroupLine) + kDesktopGroupLine);
    const struct
    {
        const char* env;
        const char* user;
        RanAs as;
    } cases[] = {
        {"SUDO_USER=alice", "alice", {"4245", "4245", "", "/home/alice"}},
        {"", "touchhub", {"4243", "4242", "", "/nonexistent"}},
        {"SUDO_USER=root", "touchhub", {"4243", "4242", "", "/nonexistent"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(*c.env ? c.env : "no SUDO_USER");
        ASSERT_EQ(Run(c.env), 0) << m_log;
        RanAs as;
        ASSERT_TRUE(Ran(as)) << m_log;
        EXPECT_EQ(as.uid, c.as.uid);
        EXPECT_EQ(as.gid, c.as.gid);
        EXPECT_TRUE(InGroups(as, "4242")) << as.groups;
        EXPECT_EQ(as.home, c.as.home);
        EXPECT_NE(m_log.find(std::string("running touchhub as ") + c.user), std::string::npos) << m_log;
    }
}

TEST_F(ServiceUser, IsNeverRootWhereThereIsNoOther)
{
    Accounts("/etc/passwd", "");
    Accounts("/etc/group", kGroupLine);
    EXPECT_EQ(Run(""), 1) << m_log;
    RanAs as;
    EXPECT_FALSE(Ran(as)) << "ran as " << as.uid;
    EXPECT_NE(m_log.find("no user touchhub to run touchhub as (the install makes touchhub): not started as root"),
              std::string::npos)
        << m_log;
}

// The install's accounts, made in another root's account files: a system
// group and a system user in it without a home or a shell; made once.
TEST(ServiceAccounts, AreMadeOnceAsSystemAccounts)
{
    th::TempDir root;
    const std::string etc = root.file("etc");
    ASSERT_EQ(mkdir(etc.c_str(), 0755), 0);
    for (const char* f : {"passwd", "group", "shadow", "gshadow"})
        th::WriteFile(etc + "/" + f, th::FileExists(std::string("/etc/") + f)
                                         ? WithoutTestAccounts(th::ReadFile(std::string("/etc/") + f))
                                         : "");
    const std::string command =
        "sh " + th::SourceDir() + "/setup/accounts.sh morvane touchhub " + root.path() + " >" + root.file("log") + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << th::ReadFile(root.file("log"));
    EXPECT_EQ(th::ReadFile(root.file("log")), "Created the group morvane\nCreated the user touchhub in the group morvane\n");

    const std::string group = th::ReadFile(etc + "/group");
    const auto g = group.find("\nmorvane:x:");
    ASSERT_NE(g, std::string::npos) << group;
    const int gid = std::atoi(group.c_str() + g + 11);
    EXPECT_GT(gid, 0);
    EXPECT_LT(gid, 1000) << "a system group";
    const std::string passwd = th::ReadFile(etc + "/passwd");
    const auto u = passwd.find("\ntouchhub:x:");
    ASSERT_NE(u, std::string::npos) << passwd;
    std::istringstream fields(passwd.substr(u + 1, passwd.find('\n', u + 1) - u - 1));
    std::vector<std::string> f;
    for (std::string part; std::getline(fields, part, ':');)
        f.push_back(part);
    ASSERT_EQ(f.size(), 7u);
    EXPECT_LT(std::atoi(f[2].c_str()), 1000) << "a system user";
    EXPECT_EQ(f[3], std::to_string(gid)) << "in the settings group";
    EXPECT_EQ(f[5], "/nonexistent");
    EXPECT_EQ(f[6], "/usr/sbin/nologin");

    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(th::ReadFile(root.file("log")), "") << "made again";
    EXPECT_EQ(th::ReadFile(etc + "/passwd"), passwd);
}
}
