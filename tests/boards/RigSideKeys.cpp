// The soft side keys of every board, over every row of the rig.
#include "BoardRig.h"

#include "BoardServices.h"
#include "SidekeyProcess.h"

namespace rig
{
// A touch on a soft side key fires it once, however long it rests there and
// when the stroke leaves the key and comes back; the key's word goes when its
// window ends, and the next touch of it fires it again. The key leaves no
// press of the pointer behind.
TEST_P(BoardRig, ASideKeyFiresOncePerTouchAndAgainAfterTheLift)
{
    if (!Row().zonesInReach || Row().onScreenOnly)
        GTEST_SKIP() << "the rig's zones are out of the row's reach";
    if (!Row().downFiresKey)
        GTEST_SKIP() << "its down report does not fire a key";
    StartWithSideKeys();
    // Zone 4 ("mous"; another on rows of fewer bits), off it onto the
    // screen and back.
    Stroke(0, {{300, 10700}, {300, 10750}, {5000, 10700}, {300, 10700}});
    EXPECT_EQ(Calls("PostCommand"), 1) << "one key window";
    const std::string word = board->m_pSidekey->Pending().ToStdString();
    if (Row().rawDivisor == 1)
    {
        EXPECT_EQ(word, "mous");
    }
    ASSERT_NE(word, "");
    // (The stroke's part on the screen presses on some boards; GAN's and
    // FA's touch stays the key's.)
    EXPECT_LE(Count("down"), 1);
    EXPECT_EQ(Leftover(), "");
    board->OnTimerEvent(CBoardServices::TIMER_SIDEKEY);
    EXPECT_EQ(Words(), (std::vector<std::string>{word}));

    rec.clear();
    mouse->clear();
    Stroke(0, {{300, 10700}, {300, 10700}});
    EXPECT_EQ(Calls("PostCommand"), 1) << "the next touch fires it again";
    EXPECT_TRUE(mouse->log().empty()) << "a touch of the key alone is no pointer's";
    EXPECT_EQ(board->m_pSidekey->Pending().ToStdString(), word);
}
}
