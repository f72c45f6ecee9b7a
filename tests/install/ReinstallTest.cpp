// The settings over a reinstall: a fresh install gets the shipped file; an
// install over a user's file keeps every value the user holds, adds what the
// shipped file has beyond it, and keeps the file's mode and group.
#include "ConfigXML.h"
#include "StagedInstall.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace install_test;

namespace
{
constexpr gid_t kGroup = 4242;

std::string Attribute(const std::string& file, const char* section, const char* key, const char* attr)
{
    CConfigXML cfg;
    char text[128] = {};
    if (!cfg.LoadForReading(file.c_str()) || !cfg.GetAttribute(section, key, attr, text, sizeof(text)))
        return "<none>";
    return text;
}

struct stat Stat(const std::string& path)
{
    struct stat st{};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st;
}

class Reinstall : public testing::Test
{
protected:
    void SetUp() override
    {
        CConfigXML::SetLoadPause(0);
        ASSERT_EQ(m_install.Install(), 0) << m_install.Output();
        m_config = m_install.Path(kConfigFile);
    }
    StagedInstall m_install;
    std::string m_config;
};

TEST_F(Reinstall, FreshInstallGetsTheShippedSettings)
{
    EXPECT_EQ(th::ReadFile(m_config), th::ReadFile(th::ShippedConfigPath()));
    EXPECT_EQ(Stat(m_config).st_mode & 07777, 0664u);
    EXPECT_EQ(Stat(m_install.Path(kRoot + "/NUK/Config")).st_mode & 07777, 02775u);
}

// A calibration and a switch changed by the user, a setting of the user's
// own, and what an older release did not have yet: a section, a key and
// an attribute.
TEST_F(Reinstall, KeepsTheUsersValuesAndAddsWhatTheFileLacks)
{
    {
        CConfigXML cfg;
        ASSERT_TRUE(cfg.Load(m_config.c_str()));
        const PointD dots[4] = {{2100, 1600}, {2100, 30100}, {30100, 1600}, {30100, 30100}};
        ASSERT_TRUE(cfg.SetDoublePairs("KVBoardWorkNUK", "coordinate", "dot", 4, dots));
        ASSERT_TRUE(cfg.SetInt("KVBoardWorkNUK", "Flag", "Enable_Soft_Sidekey", 1));
        ASSERT_TRUE(cfg.SetAttribute("KVBoardWorkNUK", "DriverSet", "Mine", "7"));
        TiXmlElement* root = cfg.m_pDoc->RootElement();
        ASSERT_TRUE(root->RemoveChild(root->FirstChildElement("KVBoardWorkGAN")));
        TiXmlElement* nuk = root->FirstChildElement("KVBoardWorkNUK");
        ASSERT_TRUE(nuk->RemoveChild(nuk->FirstChildElement("HOTKEY")));
        nuk->FirstChildElement("DriverSet")->RemoveAttribute("VALUE2_T");
        ASSERT_TRUE(cfg.Save());
    }
    ASSERT_EQ(chmod(m_config.c_str(), 0660), 0);
    const bool grouped = chown(m_config.c_str(), static_cast<uid_t>(-1), kGroup) == 0;
    ASSERT_EQ(Attribute(m_config, "KVBoardWorkGAN", "Flag", "Is_Had_Hand"), "<none>");

    ASSERT_EQ(m_install.Install(), 0) << m_install.Output();

    EXPECT_EQ(Attribute(m_config, "KVBoardWorkNUK", "coordinate", "dot0"), "(2100.000000,1600.000000)");
    EXPECT_EQ(Attribute(m_config, "KVBoardWorkNUK", "coordinate", "dot3"), "(30100.000000,30100.000000)");
    EXPECT_EQ(Attribute(m_config, "KVBoardWorkNUK", "Flag", "Enable_Soft_Sidekey"), "1");
    EXPECT_EQ(Attribute(m_config, "KVBoardWorkNUK", "DriverSet", "Mine"), "7");
    EXPECT_EQ(Attribute(m_config, "KVBoardWorkNUK", "DriverSet", "VALUE1_T"), "31");
    // What was added means what its absence meant: the values the programs
    // read while it was missing (see MergeMeaningTest.cpp).
    EXPECT_EQ(Attribute(m_config, "KVBoardWorkNUK", "DriverSet", "VALUE2_T"), "0");
    EXPECT_EQ(Attribute(m_config, "KVBoardWorkNUK", "HOTKEY", "key27"), "(0.000000,0.000000)");
    EXPECT_EQ(Attribute(m_config, "KVBoardWorkGAN", "Flag", "Is_Had_Hand"), "0");
    EXPECT_EQ(Attribute(m_config, "KVBoardWorkGAN", "Constants", "RC2"), "0.6");
    EXPECT_EQ(Attribute(m_config, "KVBoardWorkGAN", "Constants", "LIMIT_COUNT"), "0");
    const struct stat st = Stat(m_config);
    EXPECT_EQ(st.st_mode & 07777, 0660u);
    if (grouped)
    {
        EXPECT_EQ(st.st_gid, kGroup);
    }

    // Nothing left to add: the next install leaves the file as it is.
    const std::string merged = th::ReadFile(m_config);
    ASSERT_EQ(m_install.Install(), 0) << m_install.Output();
    EXPECT_EQ(th::ReadFile(m_config), merged);
}

// A file the programs cannot read either: the install says so and keeps it
// for the user to look at.
TEST_F(Reinstall, LeavesAnUnreadableFileAsItIs)
{
    const std::string damaged = "<config><Global><port num=\"4869\"";
    th::WriteFile(m_config, damaged);
    ASSERT_EQ(m_install.Install(), 0) << m_install.Output();
    EXPECT_NE(m_install.Output().find("cannot be read: left as it is"), std::string::npos) << m_install.Output();
    EXPECT_EQ(th::ReadFile(m_config), damaged);
}
}
