// A use that cannot have the settings lock (another program holds it too
// long) may read on, but must not save: its copy may lack what the holder
// is about to save. Only the group that may write the settings can hold it.
#include "ConfigLock.h"
#include "ConfigXML.h"
#include "OtherUsers.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr const char* kPath = "Config/config.xml";
constexpr const char* kDoc = "<Config>\n    <S>\n        <k a=\"7\" />\n    </S>\n</Config>\n";

class ConfigLockHeld : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A holder that keeps it longer than anyone waits.
        SetConfigLockWait(0);
        m_held = LockConfig(kPath);
        ASSERT_GE(m_held, 0);
    }
    void TearDown() override
    {
        UnlockConfig(m_held);
        SetConfigLockWait(5000);
    }
    th::ConfigFolder m_folder{kDoc};
    int m_held = -1;
};

TEST_F(ConfigLockHeld, AWriterThatCouldNotLockSavesNothingAndSaysSo)
{
    testing::internal::CaptureStdout();
    CConfigXML cfg;
    ASSERT_TRUE(cfg.Load(kPath));
    int a = 0;
    EXPECT_TRUE(cfg.GetInt("S", "k", "a", a, -1));
    EXPECT_EQ(a, 7);
    // Known before anything is changed, so that a caller can say so first.
    EXPECT_FALSE(cfg.MaySave());
    EXPECT_TRUE(cfg.SetInt("S", "k", "a", 9));
    EXPECT_FALSE(cfg.Save());
    cfg.Close();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("config lock "), std::string::npos) << out;
    EXPECT_NE(out.find(" not had (held too long): reading without it, no change will be saved\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("config save refused: Config/config.xml was read without its lock, the file is left as it was\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(m_folder.read(), kDoc);
}

TEST_F(ConfigLockHeld, AReaderGoesOnWithALineAndALaterLockedUseSaves)
{
    testing::internal::CaptureStdout();
    {
        CConfigXML cfg;
        ASSERT_TRUE(cfg.Load(kPath));
        int a = 0;
        EXPECT_TRUE(cfg.GetInt("S", "k", "a", a, -1));
        EXPECT_EQ(a, 7);
    }
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("no change will be saved\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("save refused"), std::string::npos) << out;

    // Once the holder lets go, a use locks and saves as before.
    UnlockConfig(m_held);
    m_held = -1;
    testing::internal::CaptureStdout();
    CConfigXML cfg;
    ASSERT_TRUE(cfg.Load(kPath));
    EXPECT_TRUE(cfg.MaySave());
    EXPECT_TRUE(cfg.SetInt("S", "k", "a", 9));
    EXPECT_TRUE(cfg.Save());
    cfg.Close();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_NE(m_folder.read().find("a=\"9\""), std::string::npos);
}
}

namespace
{
// The installed folder as the install leaves it: the group's, 2775.
void ShareWithTheGroup(const th::ConfigFolder& folder)
{
    ASSERT_EQ(chmod(folder.path().c_str(), 0755), 0);
    const std::string dir = folder.path() + "/Config";
    ASSERT_EQ(chown(dir.c_str(), 0, th::kTestGroup), 0);
    ASSERT_EQ(chmod(dir.c_str(), 02775), 0);
    ASSERT_EQ(chown(folder.configPath().c_str(), 0, th::kTestGroup), 0);
    ASSERT_EQ(chmod(folder.configPath().c_str(), 0664), 0);
}

// A save as the member, with no wait for the lock: any holder makes it fail.
int SaveAsMember(int value)
{
    return th::RunAs(th::kMember, [value] {
        SetConfigLockWait(0);
        ::umask(0);   // the lock file's mode is the programs' own, whatever the umask
        CConfigXML cfg;
        return cfg.Load(kPath) && cfg.SetInt("S", "k", "a", value) && cfg.Save() ? 0 : 1;
    });
}

// Every way a user outside the group could try to hold the lock: each of
// them in turn, kept while the member saves.
enum class Hold
{
    ExclusiveFlock,
    SharedFlock,
    ReadLock,
    WriteLock
};

int TryToHold(Hold how)
{
    const std::string lock = std::string(kPath) + ".lock";
    const int fd = ::open(lock.c_str(), how == Hold::WriteLock ? O_RDWR : O_RDONLY);
    if (fd < 0)
        return 1;
    if (how == Hold::ExclusiveFlock || how == Hold::SharedFlock)
        return ::flock(fd, how == Hold::ExclusiveFlock ? LOCK_EX | LOCK_NB : LOCK_SH | LOCK_NB) == 0 ? 0 : 1;
    struct flock whole{};
    whole.l_type = how == Hold::WriteLock ? F_WRLCK : F_RDLCK;
    return ::fcntl(fd, F_OFD_SETLK, &whole) == 0 ? 0 : 1;
}
}

TEST(ConfigLockStranger, HoldsNothingAndDelaysNoSaveOfTheGroup)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as other users";
    CConfigXML::SetLoadPause(0);
    th::ConfigFolder folder(kDoc);
    ShareWithTheGroup(folder);
    // The member's first use makes the lock file.
    ASSERT_EQ(SaveAsMember(8), 0);
    struct stat st{};
    ASSERT_EQ(stat((folder.configPath() + ".lock").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0660u);
    EXPECT_EQ(st.st_gid, th::kTestGroup);

    int value = 10;
    for (const Hold how : {Hold::ExclusiveFlock, Hold::SharedFlock, Hold::ReadLock, Hold::WriteLock})
    {
        SCOPED_TRACE(static_cast<int>(how));
        int held[2], go[2];
        ASSERT_EQ(pipe(held), 0);
        ASSERT_EQ(pipe(go), 0);
        th::ProcessAs stranger(th::kStranger, [&] {
            close(go[1]);   // the parent's closing of it is the go
            const char got = TryToHold(how) == 0 ? 'y' : 'n';
            char c = 0;
            return write(held[1], &got, 1) == 1 && read(go[0], &c, 1) >= 0 ? 0 : 1;
        });
        char got = 0;
        ASSERT_EQ(read(held[0], &got, 1), 1);
        EXPECT_EQ(got, 'n') << "a user outside the group took the lock";
        EXPECT_EQ(SaveAsMember(++value), 0) << "the member's save was refused";
        EXPECT_NE(folder.read().find("a=\"" + std::to_string(value) + "\""), std::string::npos);
        close(go[1]);
        EXPECT_EQ(stranger.Wait(), 0);
        for (const int fd : {held[0], held[1], go[0]})
            close(fd);
    }

    // The stranger still reads the settings, and cannot save them.
    EXPECT_EQ(th::RunAs(th::kStranger, [] {
                  CConfigXML cfg;
                  int a = 0;
                  const bool read = cfg.Load(kPath) && cfg.GetInt("S", "k", "a", a, -1) && a > 10;
                  const bool refused = cfg.SetInt("S", "k", "a", 1) && !cfg.Save();
                  return read && refused ? 0 : 1;
              }),
              0);
    CConfigXML::SetLoadPause(20);
}
