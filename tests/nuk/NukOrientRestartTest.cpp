// A tool replaced mid-calibration, then a new start while a finger is down:
// the collector is reset before the board hands it reports again, so the
// touch that comes with the start cannot finish (and save) the old tool's
// collection.
#include "NukFixture.h"
#include "OpenCounter.h"

#include "ConfigXML.h"
#include "HookClock.h"
#include "OrientProcess.h"
#include "WorkCommand.h"

namespace
{
using nuk::Down;
using nuk::Up;

class NukOrientRestart : public nuk::Board
{
protected:
    th::HookClock clock;
};

TEST_F(NukOrientRestart, ATouchDuringTheNewStartDoesNotFinishTheOldCalibration)
{
    CConfigXML::SetLoadPause(0);
    Start();
    ASSERT_TRUE(board->OnCommand(START_ORIENT, 4));
    // Three points: 8 skipped, 3 recorded, one that finishes each.
    const int points[3][2] = {{1200, 700}, {1200, 31000}, {31000, 700}};
    for (const auto& p : points)
    {
        for (int i = 0; i < 12; ++i)
            Feed(Down(p[0], p[1]));
        Feed(Up(p[0], p[1]));
    }
    // The fourth touch is down with all its samples: its next report would finish it.
    for (int i = 0; i < 11; ++i)
        Feed(Down(31000, 31000));
    ASSERT_EQ(rec.callsOf("SendToClient").size(), 3u);
    // The tool is replaced: its connection's end leaves calibration.
    ASSERT_TRUE(board->OnCommand(END_ORIENT, 0));
    const std::string before = m_folder->read();

    // The new start comes from the tool's thread; the finger's next report
    // is read in the pass that carries the start out.
    th::CountOpensOf("Config/config.xml");
    ASSERT_TRUE(board->Command(START_ORIENT, 4));
    Feed(Down(31000, 31000));
    ASSERT_GE(th::OpenCountOf(), 1) << "the start read no settings";

    EXPECT_EQ(rec.callsOf("SendToClient").size(), 3u) << "no point finished by the old collection";
    EXPECT_TRUE(rec.callsOf("ReloadConversion").empty());
    EXPECT_EQ(m_folder->read(), before) << "nothing saved";
    EXPECT_EQ(board->m_state.load(), 1);
    EXPECT_EQ(board->m_pOrient->DoneCount(), 0);
}
}
