// The settings dialog's decisions and the flags in a real settings file.
#include "SideKeySettings.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace
{
using Store = CSideKeySettings::Store;

// Each row gives the board kind, the flags as saved and as chosen in the dialog, and which flags
// OK and Set would write; the rows show that on NUK a change to either flag makes OK write both,
// and that elsewhere only the enable flag is written.
TEST(SideKeySettings, WhatOkAndSetStore)
{
    const struct
    {
        const char* name;
        bool nuk;
        int enableSaved, keyPenSaved, enable, keyPen;
        // Expected fields of ForOK() and ForSet(); ForSet's keyPen is not listed because the loop
        // expects it false in every row.
        bool okEnable, okKeyPen, setEnable;
    } cases[] = {
        {"no change", true, 1, 0, 1, 0, false, false, false},
        {"unchecked on NUK", true, 1, 0, 0, 0, true, true, true},
        {"eraser alone on NUK", true, 1, 0, 1, 1, true, true, false},
        {"checked elsewhere", false, 0, 0, 1, 0, true, false, true},
        {"pen choice ignored elsewhere", false, 1, 1, 1, 1, false, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CSideKeySettings s(c.nuk, c.enableSaved, c.keyPenSaved);
        s.SetEnable(c.enable);
        // The pen choice is only made on NUK, so on other boards keyPen stays at its saved value
        // and "pen choice ignored elsewhere" must write nothing.
        if (c.nuk)
            s.SetKeyPen(c.keyPen);
        EXPECT_EQ(s.ForOK().enable, c.okEnable);
        EXPECT_EQ(s.ForOK().keyPen, c.okKeyPen);
        EXPECT_EQ(s.ForSet().enable, c.setEnable);
        EXPECT_FALSE(s.ForSet().keyPen);
        // Set can only be reached while the box is checked, so it follows the chosen enable flag
        // and not the saved one.
        EXPECT_EQ(s.SetAllowed(), c.enable != 0);
    }
}

TEST(SideKeySettings, OnlyAStoredValueIsAnnouncedAndBecomesSaved)
{
    CSideKeySettings s(true, 1, 0);
    s.SetEnable(false);
    const Store what = s.ForOK();
    // A failed write returns false and leaves the saved value, so the same Store is still pending
    // and can be tried again.
    EXPECT_FALSE(s.Stored(what, false)) << "a failed store is not announced";
    EXPECT_EQ(s.EnableSaved(), 1);
    EXPECT_TRUE(s.ForOK().Any()) << "still to be stored";
    EXPECT_TRUE(s.Stored(what, true));
    EXPECT_EQ(s.EnableSaved(), 0);
    EXPECT_FALSE(s.ForOK().Any());
    // After a successful store, ForOK() is empty, and storing an empty Store reports nothing to
    // announce even when the write succeeded.
    EXPECT_FALSE(s.Stored(s.ForOK(), true)) << "nothing stored, nothing announced";
}

class SideKeyFlagsFile : public testing::Test
{
protected:
    // Each test writes its own text with m_folder.write and then reads and writes it at
    // Config/config.xml.
    th::ConfigFolder m_folder;
};

// An absent attribute, an absent board section and an absent file all read as 0, not as an error.
TEST_F(SideKeyFlagsFile, ReadsMissingValuesAsZero)
{
    m_folder.write("<config><KVBoardWorkNUK><Flag Enable_Soft_Sidekey=\"1\" /></KVBoardWorkNUK></config>\n");
    SideKeyFlags::Values v = SideKeyFlags::Read("Config/config.xml", "KVBoardWorkNUK", true);
    EXPECT_EQ(v.enable, 1);
    EXPECT_EQ(v.keyPen, 0);
    v = SideKeyFlags::Read("Config/config.xml", "KVBoardWorkGAN", true);
    EXPECT_EQ(v.enable, 0);
    v = SideKeyFlags::Read("Config/no-such.xml", "KVBoardWorkNUK", true);
    EXPECT_EQ(v.enable, 0);
}

// With only enable requested, Enable_Soft_Sidekey is rewritten to the given 0 while bKeyPen keeps
// its stored 1, even though the values passed say 0.
TEST_F(SideKeyFlagsFile, WritesOnlyWhatIsAsked)
{
    m_folder.write("<config><KVBoardWorkNUC><Flag Enable_Soft_Sidekey=\"1\" bKeyPen=\"1\" /></KVBoardWorkNUC></config>\n");
    Store enableOnly;
    enableOnly.enable = true;
    ASSERT_TRUE(SideKeyFlags::Write("Config/config.xml", "KVBoardWorkNUC", enableOnly, {0, 0}));
    EXPECT_NE(m_folder.read().find("<Flag Enable_Soft_Sidekey=\"0\" bKeyPen=\"1\" />"), std::string::npos)
        << m_folder.read();
}

// With no Flag element there is nothing to change: Write reports success and the file stays byte
// for byte as it was.
TEST_F(SideKeyFlagsFile, MissingFlagElementLeavesTheFileAsItWas)
{
    const std::string xml = "<config><KVBoardWorkNUK><Other a=\"1\" /></KVBoardWorkNUK></config>\n";
    m_folder.write(xml);
    Store both{true, true};
    EXPECT_TRUE(SideKeyFlags::Write("Config/config.xml", "KVBoardWorkNUK", both, {1, 1}));
    EXPECT_EQ(m_folder.read(), xml);
}

TEST_F(SideKeyFlagsFile, FailedSaveReportsFalseAndKeepsTheFile)
{
    std::string xml = th::ReadFile(th::ShippedConfigPath());
    m_folder.write(xml);
    Store both{true, true};
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // The soft limit drops to 1 kB and the hard limit is kept so it can be raised again. SIGXFSZ
    // is ignored, so the oversized write fails instead of killing the test process.
    rlimit small{1024, old.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &small);
    const bool ok = SideKeyFlags::Write("Config/config.xml", "KVBoardWorkNUK", both, {1, 1});
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_FALSE(ok);
    EXPECT_EQ(m_folder.read(), xml);
    // A file that does not exist cannot be written either, and Write reports false.
    EXPECT_FALSE(SideKeyFlags::Write("Config/no-such.xml", "KVBoardWorkNUK", both, {1, 1}));
}
}
