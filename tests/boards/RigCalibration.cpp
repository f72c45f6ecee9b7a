// What every board does in a calibration, over every row of the rig.
#include "BoardRig.h"

#include "BoardFactory.h"
#include "ConfigXML.h"
#include "OrientProcess.h"
#include "WorkCommand.h"

#include <cmath>

namespace rig
{
namespace
{
using Log = std::vector<std::string>;

// The four targets' raw points: on the screen and within every row's reach.
constexpr int kTargets[4][2] = {{1000, 1000}, {1000, 10000}, {11000, 1000}, {11000, 10000}};

std::vector<std::string> ClientTexts(const th::RecordingServices& rec)
{
    std::vector<std::string> out;
    for (const auto& c : rec.callsOf("SendToClient"))
        out.push_back(c.text);
    return out;
}
}

// A calibration of four targets, the tool leaving during the pauses after
// the last one (its disconnect ends the calibration): it completes all the
// same. The four points are stored, the tool is told of each, the
// conversion is renewed once (not before the last target), the row's line
// is printed, and the pointer only moves to the last target, before the
// second pause. The rest of the touch that completed it is no input, a
// second contact's too, until no contact is down; the next touch presses.
TEST_P(BoardRig, ACalibrationCompletesAndTheRestOfItsTouchIsNoInput)
{
    Start();
    clock.ClearSleeps();   // the start's own
    ASSERT_TRUE(BoardCommand(START_ORIENT, 4));
    // The collector completes a point on the report after its samples.
    const int need = board->m_pOrient->SkipCount() + board->m_pOrient->RecvSize() + 1;
    Log atSecondPause = {"(no second pause)"};
    clock.onSleep = [&](int ms) {
        if (ms == 1000)
            board->OnCommand(END_ORIENT, 0);
        if (ms == 2000)
            atSecondPause = mouse->log();
    };
    keepPrinted = true;
    for (const auto& t : kTargets)
    {
        EXPECT_EQ(conv->updates, 0) << "not before the last target";
        for (int i = 0; i < need; ++i)
            Feed(Row().down(0, t[0], t[1]));
        if (&t != &kTargets[3])
            Feed(Row().up(0, t[0], t[1]));
    }
    keepPrinted = false;
    clock.onSleep = nullptr;
    const bool returnLine = ("\n" + printed).find("\n....return true\n") != std::string::npos;
    EXPECT_EQ(returnLine, ClassRow()->returnLine) << "the row's line at the completion";
    const Log atLast = {"move " + At(kTargets[3][0], kTargets[3][1])};
    EXPECT_EQ(board->m_state.load(), 0);
    EXPECT_EQ(conv->updates, 1);
    EXPECT_EQ(Calls("ReloadConversion"), 1);
    EXPECT_EQ(ClientTexts(rec), Log(4, "fin"));
    std::vector<int> waits;   // the collector's own short pause is not the board's
    for (int ms : clock.Sleeps())
        if (ms >= 1000)
            waits.push_back(ms);
    EXPECT_EQ(waits, (std::vector<int>{1000, 2000}));
    EXPECT_EQ(atSecondPause, atLast) << "moved, nothing else, between the pauses";
    EXPECT_EQ(mouse->log(), atLast);

    CConfigXML cfg;
    ASSERT_TRUE(cfg.Load("Config/config.xml"));
    const char* workType = ClassRow()->workType;
    int dots = 0;
    cfg.GetInt(workType, "coordinate", "dotNum", dots, 0);
    PointD stored[4];
    cfg.GetDoublePairs(workType, "coordinate", "dot", 4, stored);
    cfg.Close();
    EXPECT_EQ(dots, 4);
    for (int k = 0; k < 4; ++k)
    {
        SCOPED_TRACE(k);
        // Within what the row's report can say of a point (WY's are the
        // nearest its angles reach).
        EXPECT_NEAR(stored[k].x, kTargets[k][0] / Row().rawDivisor, 1.5);
        EXPECT_NEAR(stored[k].y, kTargets[k][1] / Row().rawDivisor, 1.5);
    }

    // The finger stays and moves on, a second contact comes and the first
    // lifts: still the completing touch.
    mouse->clear();
    rec.clear();
    for (int i = 0; i < 20; ++i)
        Feed(Row().down(0, 11000 - 10 * i, 10000 - 5 * i));
    Feed(Row().down(1, 9000, 9000));
    Feed(Row().up(1, 9000, 9000));
    EXPECT_TRUE(mouse->log().empty()) << "no press, move or release from the held touch";
    EXPECT_TRUE(rec.calls().empty()) << rec.calls().front().what;

    Feed(Row().down(0, 5000, 5000));
    Feed(Row().down(0, 5200, 5000));
    Feed(Row().up(0, 5200, 5000));
    // A press, a move (WY's goes part of the way) and the release.
    Log log = mouse->log();
    ASSERT_EQ(log.size(), Row().moveAfterUp ? 5u : 4u) << "the next touch";
    EXPECT_EQ(Log(log.begin(), log.begin() + 2), (Log{"move 500,500", "down"}));
    EXPECT_TRUE(log[2].starts_with("move 5")) << log[2];
    EXPECT_EQ(log[3], "up");
}
}
