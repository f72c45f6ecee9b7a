// The matching window's icons without a window: where they sit, which
// image each shows, and how the advises step them.
#include "SideKeyLayout.h"

#include <gtest/gtest.h>

#include <string>

using namespace SideKeyLayout;

namespace
{
// One digit per icon in index order, giving strings like those below, with 1 for pending, 2 for
// current and 3 for done.
std::string StatesOf(const CKeySteps& steps)
{
    std::string s;
    for (int i = 0; i < kIcons; ++i)
        s += std::to_string(steps.StateOf(i));
    return s;
}

TEST(SideKeyLayout, CentresAndCornersOnAFullHdScreen)
{
    Centre c[kIcons];
    // The left column (0..13) sits at x = 576 and the right (14..27) at 1308; y runs from 90 to
    // 954 in 13 equal gaps of about 66.46.
    Centres(1920, 1080, c);
    EXPECT_DOUBLE_EQ(c[0].x, 576.0);
    EXPECT_DOUBLE_EQ(c[13].x, 576.0);
    EXPECT_DOUBLE_EQ(c[14].x, 1308.0);
    EXPECT_DOUBLE_EQ(c[27].x, 1308.0);
    EXPECT_DOUBLE_EQ(c[0].y, 90.0);
    EXPECT_DOUBLE_EQ(c[13].y, 954.0);
    for (int i = 0; i < 14; ++i)
    {
        EXPECT_DOUBLE_EQ(c[i].y, c[14 + i].y) << i;
        if (i > 0)
        {
            EXPECT_NEAR(c[i].y - c[i - 1].y, 0.8 * 1080 / 13, 1e-9) << i;
        }
    }
    // The corner is the centre minus 15 on each axis: 576 - 15 = 561 and 90 - 15 = 75.
    EXPECT_EQ(IconCorner(c[0]).x, 561);
    EXPECT_EQ(IconCorner(c[0]).y, 75);
    EXPECT_EQ(IconCorner(c[27]).x, 1293);
    EXPECT_EQ(IconCorner(c[27]).y, 939);
    // Row 1 lies at 156.46...: its corner is cut toward zero after the subtraction.
    EXPECT_EQ(IconCorner(c[1]).y, 141);
}

TEST(SideKeyLayout, CornersCutTowardZero)
{
    // 15.9 - 15 = 0.9, which cuts to 0.
    EXPECT_EQ(IconCorner({15.9, 15.9}).x, 0);
    EXPECT_EQ(IconCorner({14.5, 10.0}).x, 0);   // -0.5 cuts to 0, not -1
    // 10 - 15 gives exactly -5, with nothing to cut.
    EXPECT_EQ(IconCorner({14.5, 10.0}).y, -5);
}

TEST(SideKeyLayout, ImageFilesByIconAndState)
{
    const struct
    {
        int icon;
        State state;
        const char* path;
    } cases[] = {
        {0, PENDING, "Res/sidekey_res/NewPage2.bmp"},   // icon 0's pending image is its current one
        {0, CURRENT, "Res/sidekey_res/NewPage2.bmp"},
        {0, DONE, "Res/sidekey_res/NewPage3.bmp"},
        {14, PENDING, "Res/sidekey_res/NewPage1.bmp"},
        {14, CURRENT, "Res/sidekey_res/NewPage2.bmp"},
        {14, DONE, "Res/sidekey_res/NewPage3.bmp"},
        {7, PENDING, "Res/sidekey_res/BluePen1.bmp"},
        {10, DONE, "Res/sidekey_res/UserDefine23.bmp"},
        {26, PENDING, "Res/sidekey_res/Orient1.bmp"},
        {27, CURRENT, "Res/sidekey_res/Start2.bmp"},
    };
    // Icon 0 maps PENDING to its state-2 file; the other cases map PENDING to 1, CURRENT to 2 and
    // DONE to 3.
    for (const auto& c : cases)
        EXPECT_EQ(ImagePath(c.icon, c.state), c.path) << c.icon << " " << c.state;
}

TEST(KeySteps, FourAdvisesFollowTheTableAndTheFourthEnds)
{
    CKeySteps steps(4);
    // Before any advise, icon 0 is current and all others are pending.
    EXPECT_EQ(StatesOf(steps), "2111111111111111111111111111");
    const char* const after[] = {
        "3333333333331211111111111111",
        "3333333333331321111111111111",
        "3333333333331333333333333312",
    };
    std::vector<CKeySteps::Change> changes;
    for (const char* want : after)
    {
        // The same vector is reused; the empty check after the fourth call shows Advance replaces
        // its contents rather than appending.
        ASSERT_FALSE(steps.Advance(changes));
        EXPECT_EQ(StatesOf(steps), want);
    }
    // The fourth ends the window; icon 27 is never shown done.
    EXPECT_TRUE(steps.Advance(changes));
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(steps.StateOf(27), CURRENT);
    // The step counter stays at 3 after the ending advise.
    EXPECT_EQ(steps.Step(), 3);
}

TEST(KeySteps, TheFirstAdviseChangesTheLeftColumnButTheOrientKey)
{
    CKeySteps steps(4);
    std::vector<CKeySteps::Change> changes;
    ASSERT_FALSE(steps.Advance(changes));
    // Icons 0..11 become done and 13 becomes current, so 13 changes; icon 12 stays pending.
    ASSERT_EQ(changes.size(), 13u);
    for (int i = 0; i < 12; ++i)
    {
        EXPECT_EQ(changes[i].icon, i);
        EXPECT_EQ(changes[i].state, DONE);
    }
    EXPECT_EQ(changes[12].icon, 13);
    EXPECT_EQ(changes[12].state, CURRENT);
}

TEST(KeySteps, FourteenExpectedShowTheFourthStepThenNothingNew)
{
    // With 14 expected, the first four advises change states, the next nine report nothing, and
    // only the fourteenth returns true.
    CKeySteps steps(14);
    std::vector<CKeySteps::Change> changes;
    for (int i = 0; i < 4; ++i)
        ASSERT_FALSE(steps.Advance(changes));
    // Unlike the four-advise case, icon 27 ends done here instead of current.
    EXPECT_EQ(StatesOf(steps), "3333333333331333333333333313");
    for (int i = 4; i < 13; ++i)
    {
        ASSERT_FALSE(steps.Advance(changes)) << i;
        EXPECT_TRUE(changes.empty());
    }
    EXPECT_TRUE(steps.Advance(changes));
}
}
