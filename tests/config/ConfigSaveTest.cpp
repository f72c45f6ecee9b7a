#include "ConfigXML.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
constexpr const char* kPath = "Config/config.xml";

int ReadValue1(const std::string& path)
{
    CConfigXML cfg;
    int v = -1;
    if (cfg.Load(path.c_str()))
        cfg.GetInt("KVBoardWorkNUK", "DriverSet", "VALUE1_T", v, -1);
    return v;
}

bool SaveValue1(int value)
{
    CConfigXML cfg;
    return cfg.Load(kPath) && cfg.SetInt("KVBoardWorkNUK", "DriverSet", "VALUE1_T", value) && cfg.Save();
}

// One parse, no retries: what a reader in another process would see.
bool ParsesWhole(const std::string& path)
{
    TiXmlDocument doc;
    if (!doc.LoadFile(path.c_str()))
        return false;
    const TiXmlElement* root = doc.FirstChildElement();
    const TiXmlElement* last = root ? root->FirstChildElement("KVBoardWorkWY") : nullptr;
    return last && last->FirstChildElement("HOTKEY");
}

// Entries of a folder, besides the lock file that stays beside the settings.
int EntriesIn(const std::string& dir)
{
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir))
        n += e.path().filename() != "config.xml.lock";
    return n;
}

class ConfigSave : public ::testing::Test
{
protected:
    void SetUp() override { CConfigXML::SetLoadPause(0); }
    void TearDown() override { CConfigXML::SetLoadPause(20); }
};

// NUC's Config folder is a link to NUK's: the save goes to the folder's
// target and the link stays a link. (A linked file is refused: see
// ConfigPlantedTest.cpp.)
TEST_F(ConfigSave, ThroughALinkedFolderWritesTheTargetAndKeepsTheLink)
{
    th::TempDir store, work;
    fs::create_directories(store.file("Config"));
    const std::string target = store.file("Config/config.xml");
    th::WriteFile(target, th::ReadFile(th::ShippedConfigPath()));
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    const std::string link = work.file("Config");
    fs::create_directory_symlink(store.file("Config"), link);
    th::ScopedCwd cwd(work.path());

    ASSERT_TRUE(SaveValue1(77));

    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadValue1(target), 77);
    EXPECT_EQ(fs::status(target).permissions(), fs::perms(0640));
    EXPECT_EQ(EntriesIn(store.file("Config")), 1);  // no temporary file left
}

// Failures that root cannot bypass. Each save fails, says so on the console
// and leaves the file (or what stands in its place) as it was.
struct FailCase
{
    const char* name;
    std::function<void(const th::ConfigFolder&)> breakIt;  // after the load
    std::function<void()> repair;                           // after the save
    const char* reason;
    std::function<void(const th::ConfigFolder&, const std::string& before)> check;
};

const FailCase kFailures[] = {
    {"DiskFullMidWrite",
     [](const th::ConfigFolder&) {
         std::signal(SIGXFSZ, SIG_IGN);
         rlimit small{1024, RLIM_INFINITY};
         setrlimit(RLIMIT_FSIZE, &small);
     },
     [] {
         rlimit none{RLIM_INFINITY, RLIM_INFINITY};
         setrlimit(RLIMIT_FSIZE, &none);
         std::signal(SIGXFSZ, SIG_DFL);
     },
     "File too large",
     [](const th::ConfigFolder& f, const std::string& before) {
         EXPECT_EQ(f.read(), before);
         EXPECT_EQ(EntriesIn(f.path() + "/Config"), 1);
     }},
    {"FileReplacedByFolder",
     [](const th::ConfigFolder& f) {
         fs::remove(f.configPath());
         fs::create_directory(f.configPath());
     },
     [] {}, "is a folder",
     [](const th::ConfigFolder& f, const std::string&) {
         EXPECT_TRUE(fs::is_directory(f.configPath()));
         EXPECT_EQ(EntriesIn(f.path() + "/Config"), 1);
     }},
    // Planted between the load and the save: the link is not followed.
    {"LinkPlanted",
     [](const th::ConfigFolder& f) {
         fs::remove(f.configPath());
         fs::create_symlink(f.path() + "/gone.xml", f.configPath());
     },
     [] {}, "is a link",
     [](const th::ConfigFolder& f, const std::string&) {
         EXPECT_TRUE(fs::is_symlink(f.configPath()));
         EXPECT_FALSE(fs::exists(f.path() + "/gone.xml"));
         EXPECT_EQ(EntriesIn(f.path() + "/Config"), 1);
     }},
    {"FolderRemoved", [](const th::ConfigFolder& f) { fs::remove_all(f.path() + "/Config"); }, [] {},
     "No such file or directory",
     [](const th::ConfigFolder& f, const std::string&) { EXPECT_FALSE(fs::exists(f.path() + "/Config")); }},
};

void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

class ConfigSaveFailure : public ConfigSave, public ::testing::WithParamInterface<FailCase>
{
};

TEST_P(ConfigSaveFailure, KeepsTheOldFileAndSaysSo)
{
    const FailCase& c = GetParam();
    th::ConfigFolder folder;
    const std::string before = folder.read();
    CConfigXML cfg;
    ASSERT_TRUE(cfg.Load(kPath));
    ASSERT_TRUE(cfg.SetInt("KVBoardWorkNUK", "DriverSet", "VALUE1_T", 77));
    c.breakIt(folder);
    ::testing::internal::CaptureStdout();
    const bool saved = cfg.Save();
    const std::string out = ::testing::internal::GetCapturedStdout();
    c.repair();

    EXPECT_FALSE(saved);
    EXPECT_NE(out.find(std::string("config save failed: Config/config.xml (") + c.reason + ")"), std::string::npos)
        << out;
    c.check(folder, before);
}

INSTANTIATE_TEST_SUITE_P(Config, ConfigSaveFailure, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<FailCase>& i) { return std::string(i.param.name); });

// A writer that saves in a loop until it is killed; never returns. Before
// each save it writes one byte to notifyFd (when given), so that the parent
// can aim its kill at the save.
[[noreturn]] void SaveForever(int notifyFd)
{
    for (int i = 0;; ++i)
    {
        CConfigXML cfg;
        if (cfg.Load(kPath))
        {
            cfg.SetInt("KVBoardWorkNUK", "DriverSet", "VALUE1_T", i % 160);
            const PointD p[4] = {{1000.0 + i, 500}, {1000, 32000}, {32000, 500}, {32000, 32000.0 - i}};
            cfg.SetDoublePairs("KVBoardWorkNUK", "coordinate", "dot", 4, p);
            if (notifyFd >= 0 && write(notifyFd, "s", 1) != 1)
                _exit(1);
            cfg.Save();
        }
    }
}

pid_t StartWriter(int notifyFd = -1)
{
    const pid_t pid = fork();
    if (pid == 0)
        SaveForever(notifyFd);
    return pid;
}

void StopWriter(pid_t pid)
{
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
}

TEST_F(ConfigSave, KilledWriterNeverLeavesADamagedFile)
{
    th::ConfigFolder folder;
    std::random_device rd;
    const unsigned seed = rd();
    std::mt19937 rng(seed);
    // A save takes from a few tens of microseconds to a few milliseconds
    // (the flush to disk); the kills land all over it.
    std::uniform_int_distribution<int> delayUs(0, 2500);
    SCOPED_TRACE("seed " + std::to_string(seed));
    for (int round = 0; round < 200; ++round)
    {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t pid = StartWriter(fds[1]);
        ASSERT_GT(pid, 0);
        close(fds[1]);
        char c;
        const bool saving = read(fds[0], &c, 1) == 1;
        usleep(static_cast<useconds_t>(delayUs(rng)));
        StopWriter(pid);
        close(fds[0]);
        ASSERT_TRUE(saving) << "round " << round;
        ASSERT_TRUE(ParsesWhole(folder.configPath())) << "round " << round;
        const int v = ReadValue1(folder.configPath());
        ASSERT_TRUE(v >= 0 && v < 160) << "round " << round << " value " << v;
    }
}

TEST_F(ConfigSave, ReaderInAnotherProcessNeverSeesAHalfWrittenFile)
{
    th::ConfigFolder folder;
    const pid_t pid = StartWriter();
    ASSERT_GT(pid, 0);
    int damaged = 0;
    for (int i = 0; i < 300; ++i)
    {
        if (!ParsesWhole(kPath))
            ++damaged;
        usleep(300);
    }
    StopWriter(pid);
    EXPECT_EQ(damaged, 0);
    CConfigXML cfg;
    PointD dot0{0, 0};
    ASSERT_TRUE(cfg.Load(kPath));
    cfg.GetDoublePairs("KVBoardWorkNUK", "coordinate", "dot", 1, &dot0);
    EXPECT_GT(dot0.x, 1000.0);  // the writer did get through some saves
}
}

// The installed settings are shared by the users of one group: a save by a
// member who is not the owner keeps the file's mode and group, so that the
// next user can still write it.
TEST_F(ConfigSave, SaveByAGroupMemberKeepsModeAndGroup)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    constexpr gid_t kShared = 4242;
    constexpr uid_t kUser = 65534;
    th::ConfigFolder folder;
    const std::string dir = folder.path() + "/Config";
    ASSERT_EQ(chmod(folder.path().c_str(), 0755), 0);
    ASSERT_EQ(chown(dir.c_str(), 0, kShared), 0);
    ASSERT_EQ(chmod(dir.c_str(), 02775), 0);
    ASSERT_EQ(chown(folder.configPath().c_str(), 0, kShared), 0);
    ASSERT_EQ(chmod(folder.configPath().c_str(), 0664), 0);

    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
    {
        const gid_t groups[] = {kShared};
        if (setgroups(1, groups) != 0 || setgid(kUser) != 0 || setuid(kUser) != 0)
            _exit(2);
        _exit(SaveValue1(77) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    struct stat st{};
    ASSERT_EQ(stat(folder.configPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
    EXPECT_EQ(st.st_gid, kShared);
    EXPECT_EQ(st.st_uid, kUser);
    EXPECT_EQ(ReadValue1(folder.configPath()), 77);
    EXPECT_EQ(EntriesIn(dir), 1) << "no temporary file left";
}

namespace
{
// TinyXML takes a byte that opens a UTF-8 sequence together with the next
// one, a quote included: the value below holds that quote, which its writer
// escapes as &quot;, and the escape's '&' is then taken by the same byte.
// A save whose text would read back otherwise is refused with a line.
TEST_F(ConfigSave, AValueThatWouldNotReadBackAsItIsIsNotSaved)
{
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<Config>\n    <S>\n        <k a=\"x\xC2\"y\" b=\"1\" />\n"
        "    </S>\n</Config>\n";
    th::ConfigFolder folder(text);
    CConfigXML cfg;
    ASSERT_TRUE(cfg.Load(kPath));
    char a[16] = "";
    ASSERT_TRUE(cfg.GetAttribute("S", "k", "a", a, sizeof(a)));
    ASSERT_EQ(std::string(a), "x\xC2\"y");
    ASSERT_TRUE(cfg.SetInt("S", "k", "b", 2));
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(cfg.Save());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "config save failed: Config/config.xml (its text would not read back as it is), the file is left as it "
              "was\n");
    cfg.Close();
    EXPECT_EQ(folder.read(), text);
}
}
