// A use that cannot have the settings lock (another program holds it too
// long) may read on, but must not save: its copy may lack what the holder
// is about to save.
#include "ConfigLock.h"
#include "ConfigXML.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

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
