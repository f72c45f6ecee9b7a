// The settings folder is writable by a group, so a member may plant a link,
// a FIFO or a folder where the settings file or its lock should be. A
// program refuses it with one line, as a file that failed to load: it never
// follows the link, never waits on the FIFO, reads the defaults and saves
// nothing.
#include "ConfigXML.h"
#include "OtherUsers.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
constexpr const char* kPath = "Config/config.xml";
constexpr const char* kDoc = "<Config>\n    <S>\n        <k a=\"7\" />\n    </S>\n</Config>\n";
constexpr const char* kSecret = "root:$y$j9T$planted:19000:0:99999:7:::\n";

enum class Plant
{
    LinkToFile,
    DanglingLink,
    FolderLink,
    Fifo,
    Folder
};

struct PlantCase
{
    const char* name;
    const char* at;   // in Config
    Plant plant;
    const char* seen; // as the line names it
};

void PrintTo(const PlantCase& c, std::ostream* os) { *os << c.name; }

const PlantCase kPlants[] = {
    {"FileLinkedToAFile", "config.xml", Plant::LinkToFile, "a link"},
    {"FileLinkedToNothing", "config.xml", Plant::DanglingLink, "a link"},
    {"FileLinkedToAFolder", "config.xml", Plant::FolderLink, "a link"},
    {"FileIsAFifo", "config.xml", Plant::Fifo, "a FIFO"},
    {"FileIsAFolder", "config.xml", Plant::Folder, "a folder"},
    {"LockLinkedToAFile", "config.xml.lock", Plant::LinkToFile, "a link"},
    {"LockLinkedToNothing", "config.xml.lock", Plant::DanglingLink, "a link"},
    {"LockLinkedToAFolder", "config.xml.lock", Plant::FolderLink, "a link"},
    {"LockIsAFifo", "config.xml.lock", Plant::Fifo, "a FIFO"},
    {"LockIsAFolder", "config.xml.lock", Plant::Folder, "a folder"},
};

class ConfigPlanted : public ::testing::TestWithParam<PlantCase>
{
protected:
    void SetUp() override
    {
        CConfigXML::SetLoadPause(0);
        // Outside the folder: what a link would lead root to.
        th::WriteFile(m_outside.file("shadow"), kSecret);
        ASSERT_EQ(chmod(m_outside.file("shadow").c_str(), 0600), 0);
        fs::create_directory(m_outside.file("etc"));
        const std::string at = m_folder.path() + "/Config/" + GetParam().at;
        fs::remove(at);
        switch (GetParam().plant)
        {
        case Plant::LinkToFile:
            fs::create_symlink(m_outside.file("shadow"), at);
            break;
        case Plant::DanglingLink:
            fs::create_symlink(m_outside.file("etc/nologin"), at);
            break;
        case Plant::FolderLink:
            fs::create_directory_symlink(m_outside.file("etc"), at);
            break;
        case Plant::Fifo:
            ASSERT_EQ(mkfifo(at.c_str(), 0664), 0);
            break;
        case Plant::Folder:
            fs::create_directory(at);
            break;
        }
        m_at = at;
    }
    void TearDown() override { CConfigXML::SetLoadPause(20); }

    bool AtTheLock() const { return std::string(GetParam().at) != "config.xml"; }
    std::string Line() const
    {
        return AtTheLock() ? std::string("config lock Config/config.xml.lock is ") + GetParam().seen +
                                 ": not used, the settings are not read\n"
                           : std::string("config Config/config.xml is ") + GetParam().seen +
                                 ": not read, its settings are not used\n";
    }
    void ExpectOutsideUntouched() const
    {
        EXPECT_EQ(th::ReadFile(m_outside.file("shadow")), kSecret);
        struct stat st{};
        ASSERT_EQ(stat(m_outside.file("shadow").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_FALSE(fs::exists(m_outside.file("etc/nologin"))) << "a file was made through the link";
        EXPECT_TRUE(fs::is_empty(m_outside.file("etc")));
    }

    th::TempDir m_outside;
    th::ConfigFolder m_folder{kDoc};
    std::string m_at;
};

TEST_P(ConfigPlanted, IsRefusedWithOneLineAsAFailedLoad)
{
    // Nothing waits on a FIFO: a load that hung would hang every program.
    ASSERT_EQ(th::RunAs(0, [] {
                  CConfigXML cfg;
                  cfg.Load(kPath);
                  cfg.Close();
                  return 0;
              }, 10),
              0)
        << "the load did not end";

    ::testing::internal::CaptureStdout();
    {
        CConfigXML cfg;
        EXPECT_FALSE(cfg.Load(kPath));
        int a = -1;
        EXPECT_FALSE(cfg.GetInt("S", "k", "a", a, -1));
        EXPECT_EQ(a, -1) << "the default";
        EXPECT_FALSE(cfg.SetInt("S", "k", "a", 9));
        EXPECT_FALSE(cfg.Save());
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), Line());

    // A use that only reads takes no lock: it reads the file unless the file
    // itself is what was planted.
    ::testing::internal::CaptureStdout();
    {
        CConfigXML cfg;
        int a = -1;
        EXPECT_EQ(cfg.LoadForReading(kPath), AtTheLock());
        cfg.GetInt("S", "k", "a", a, -1);
        EXPECT_EQ(a, AtTheLock() ? 7 : -1);
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), AtTheLock() ? "" : Line());

    ExpectOutsideUntouched();
    struct stat st{};
    ASSERT_EQ(lstat(m_at.c_str(), &st), 0) << "what was planted stays";
    if (AtTheLock())
    {
        EXPECT_EQ(m_folder.read(), kDoc);
    }
}

INSTANTIATE_TEST_SUITE_P(Config, ConfigPlanted, ::testing::ValuesIn(kPlants),
                         [](const ::testing::TestParamInfo<PlantCase>& i) { return std::string(i.param.name); });

// The folder link of NUC (Config -> ../NUK/Config) is ours and still leads
// to the file and its lock.
TEST(ConfigPlantedFolder, ALinkedFolderIsStillFollowed)
{
    CConfigXML::SetLoadPause(0);
    th::ConfigFolder nuk{kDoc};
    th::TempDir nuc;
    fs::create_directory_symlink(nuk.path() + "/Config", nuc.file("Config"));
    th::ScopedCwd cwd(nuc.path());
    {
        CConfigXML cfg;
        ASSERT_TRUE(cfg.Load(kPath));
        EXPECT_TRUE(cfg.SetInt("S", "k", "a", 9));
        EXPECT_TRUE(cfg.Save());
    }
    EXPECT_NE(nuk.read().find("a=\"9\""), std::string::npos);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(nuk.path() + "/Config/config.xml.lock")));
    CConfigXML::SetLoadPause(20);
}
}
