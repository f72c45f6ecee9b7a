#include "BoardRig.h"

#include "BoardFactory.h"
#include "MouseCtrlBase.h"
#include "RowCommands.h"
#include "SidekeyProcess.h"
#include "WorkCommand.h"

#include <algorithm>
#include <map>

namespace rig
{
// As the board sends them (a board may ask for more than it sends).
int BoardRig::ReportLength() const { return static_cast<int>(Row().down(0, 0, 0).size()); }

const BoardClassRow* BoardRig::ClassRow() const
{
    return Row().classRow ? Row().classRow : FindBoardClass(Row().boardType);
}

void BoardRig::Start(const th::BoardSettings& s)
{
    const BoardClassRow* row = ClassRow();
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row->create, nullptr) << row->className << " is not built";
    dev = new th::FakeDevice(InfoOf(Row().boardType));
    if (Row().prepare)
        Row().prepare(*dev);
    th::BoardStart how;
    how.device = dev;
    how.divisor = 10.0 / Row().rawDivisor;
    how.classRow = Row().classRow ? row : nullptr;
    StartBoard(board, Row().boardType, th::BoardConfigText(row->workType, s), how);
}

void BoardRig::StartWithSideKeys()
{
    th::BoardSettings s;
    s.softKeys = 1;
    Start(s);
}

void BoardRig::TearDown() { board.reset(); }

void BoardRig::Stroke(int n, std::initializer_list<std::pair<int, int>> points)
{
    for (const auto& p : points)
        Feed(Row().down(n, p.first, p.second));
    const auto& last = *(points.end() - 1);
    Feed(Row().up(n, last.first, last.second));
}

void BoardRig::DualStroke(int n, std::initializer_list<std::pair<int, int>> points)
{
    for (const auto& p : points)
        Feed(DualDown(n, p.first, p.second));
    const auto& last = *(points.end() - 1);
    Feed(DualUp(n, last.first, last.second));
}

int BoardRig::Count(const std::string& what) const
{
    const auto log = mouse->log();
    return static_cast<int>(std::count(log.begin(), log.end(), what));
}

th::TouchLedger BoardRig::Ledger(bool withButton) const
{
    th::TouchLedger ledger;
    for (const std::string& m : mouse->log())
    {
        if (!withButton)
            break;
        if (m == "down")
            ledger.ButtonDown();
        else if (m == "up")
            ledger.ButtonUp();
    }
    for (const auto& c : rec.calls())
    {
        if (c.what == "SendDualPointer")
            ledger.Pen2(c.args[0]);
        else if (c.what == "SendDualValues")
            ledger.SlotPen(c.args[0], c.args[1]);
    }
    return ledger;
}

std::vector<std::string> BoardRig::PressesByOutput() const
{
    std::map<std::string, std::pair<int, int>> counts;
    counts["button"] = {Count("down"), Count("up")};
    for (const auto& c : rec.callsOf("SendDualPointer"))
        if (c.args[0] == CMouseCtrlBase::DUAL_DOWN || c.args[0] == CMouseCtrlBase::DUAL_UP)
            (c.args[0] == CMouseCtrlBase::DUAL_DOWN ? counts["pen 2"].first : counts["pen 2"].second)++;
    for (const auto& c : rec.callsOf("SendDualValues"))
        if (c.args[1] == 0 || c.args[1] == 2)
        {
            auto& n = counts["slot " + std::to_string(c.args[0])];
            (c.args[1] == 0 ? n.first : n.second)++;
        }
    std::vector<std::string> out;
    for (const auto& [name, n] : counts)
        if (n.first || n.second)
            out.push_back(name + " " + std::to_string(n.first) + "/" + std::to_string(n.second));
    return out;
}

bool BoardRig::AnyPress() const
{
    for (const std::string& p : PressesByOutput())
        if (p.find(" 0/") == std::string::npos)
            return true;
    return false;
}

int BoardRig::ReadsToLost() const
{
    const BoardLoopRow& loop = board->Loop();
    const int ownLimit = 2000 / dev->m_iReadTimeout - 1;
    const int limit = loop.countsMisses && !loop.ownMissLimit ? CKVBoardWorkBase::MissLimit() : ownLimit;
    return 3 * std::max(1, limit);
}

Bytes BoardRig::LinkDown(int command, int x, int y) const
{
    if (Row().linkDown)
        return Row().linkDown(command, x, y);
    return DualDown(command == START_DUAL ? 1 : 0, x, y);
}

std::vector<std::string> BoardRig::LinkRecords() const
{
    std::vector<std::string> out;
    for (const auto& c : rec.calls())
        if (c.what == "SendDualPointer")
            out.push_back("pen 2 " + std::to_string(c.args[0]) + " " + std::to_string(c.args[1]) + "," +
                          std::to_string(c.args[2]));
        else if (c.what == "SendDualValues")
            out.push_back("slot " + std::to_string(c.args[0]) + " " + std::to_string(c.args[1]) + " " +
                          std::to_string(c.args[2]) + "," + std::to_string(c.args[3]));
    return out;
}

void BoardRig::Unplug()
{
    dev->scriptGone();
    board->ReadStep();
}

bool BoardRig::End(Ending how)
{
    bool taken = true;
    switch (how)
    {
    case DEVICE_GONE: Unplug(); break;
    case STOP: board->EndLoop(); break;
    case DUAL_MODE_ENDS:
        taken = BoardCommand(STOP_DUAL, 0);
        Idle();
        break;
    case DUAL_SESSION_REPLACED:
        // The application starts a session on another port without ending its own.
        taken = BoardCommand(board->m_bDualFull ? START_DUAL : START_DUAL_SPLIT, th::DUAL_LINK_PORT + 1);
        Idle();
        break;
    case CALIBRATION_STARTS:
        taken = BoardCommand(START_ORIENT, 4);
        Idle();
        break;
    }
    return taken;
}

using Log = std::vector<std::string>;

// A time-out, a short read and a read error: nothing reaches the pointer or
// the application, and the next full report is handled as usual.
TEST_P(BoardRig, DroppedReadsChangeNothing)
{
    Start();
    const Bytes down = Row().down(0, 5000, 6000);
    for (int result : {0, ReportLength() - 1, -1})
    {
        SCOPED_TRACE(result);
        Feed(down, result);
        EXPECT_TRUE(mouse->log().empty());
        EXPECT_TRUE(rec.calls().empty()) << rec.calls().front().what;
    }
    Feed(down);
    EXPECT_EQ(mouse->log(), (Log{"move 500,600", "down"}));
}

TEST_P(BoardRig, DownMoveUpIsOnePress)
{
    Start();
    Stroke(0, {{5000, 6000}, {5200, 6100}, {5400, 6200}});
    const Log log = mouse->log();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[0], "move 500,600");
    EXPECT_EQ(log[1], "down");
    EXPECT_EQ(log.back(), Row().moveAfterUp ? "move 540,620" : "up");
    EXPECT_EQ(Count("down"), 1);
    EXPECT_EQ(Count("up"), 1);
    EXPECT_EQ(Count("rdown"), 0);
    // The next stroke presses again, where it starts.
    mouse->clear();
    Feed(Row().down(0, 8000, 8000));
    EXPECT_EQ(mouse->log(), (Log{"move 800,800", "down"}));
}

TEST_P(BoardRig, RecordedStrokeIsOnePress)
{
    if (!Row().strokeFile)
        GTEST_SKIP() << "no recorded stroke";
    Start();
    std::vector<Bytes> reports = ReadSequence(Row().strokeFile, ReportLength());
    if (Row().strokeReports > 0 && reports.size() > static_cast<size_t>(Row().strokeReports))
        reports.resize(static_cast<size_t>(Row().strokeReports));
    ASSERT_GE(reports.size(), 2u) << Row().strokeFile;
    for (const Bytes& r : reports)
        Feed(r);
    EXPECT_EQ(Count("down"), 1);
    EXPECT_EQ(Count("up"), 1);
    const Log log = mouse->log();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - (Row().moveAfterUp ? 2 : 1)], "up");
}

// A stroke that runs onto a soft side key: the key takes the touch, so the
// button is let go before the finger is, and the key fires once; the next
// touch is a press of its own where it starts. A stroke lifted on a key
// (no report of it down there) lets go of the button and fires nothing.
TEST_P(BoardRig, SideKeyTakeOverReleases)
{
    if (!Row().keyTakesTouch)
        GTEST_SKIP() << "the release report ends the touch";
    if (Row().onScreenOnly)
        GTEST_SKIP() << "its touches at the zones' height are off the screen";
    if (!Row().zonesInReach)
        GTEST_SKIP() << "the rig's zones are out of the row's reach";
    StartWithSideKeys();
    // On the screen all the way: boards may drop points beyond its edges.
    Feed(Row().down(0, 5000, 10700));
    Feed(Row().down(0, 2000, 10700));
    EXPECT_EQ(Count("up"), 0);
    Feed(Row().down(0, 300, 10700));   // zone 4
    EXPECT_EQ(Count("up"), 1) << "released when the key took the touch";
    Feed(Row().down(0, 300, 10700));
    Feed(Row().up(0, 300, 10700));
    EXPECT_EQ(Count("down"), 1);
    EXPECT_EQ(Count("up"), 1);
    EXPECT_EQ(board->m_pSidekey->Pending(), Row().downFiresKey ? "mous" : "");
    EXPECT_EQ(rec.callsOf("PostCommand").size(), Row().downFiresKey ? 1u : 0u) << "one key window";
    mouse->clear();
    Feed(Row().down(0, 8000, 8000));
    EXPECT_EQ(mouse->log(), (Log{"move 800,800", "down"})) << "a press of its own";
    Feed(Row().up(0, 8000, 8000));

    mouse->clear();
    rec.clear();
    Feed(Row().down(0, 5000, 10700));
    Feed(Row().down(0, 2000, 10700));
    Feed(Row().up(0, 300, 10700));
    EXPECT_EQ(Leftover(), "");
    EXPECT_EQ(Count("down"), 1);
    EXPECT_EQ(Calls("PostCommand"), 0) << "no key";
}

// In the dual full mode a soft side key takes the touch of the contact on
// it, as in the common mode: the button it held comes up when the key takes
// it, the key fires once, and the next touch presses the local pointer
// again rather than becoming a pen of the link.
TEST_P(BoardRig, DualFullSideKeyTakesTheTouchOfItsContact)
{
    if (!Row().keyTakesTouch)
        GTEST_SKIP() << "the release report ends the touch";
    if (!Row().zonesInReach)
        GTEST_SKIP() << "the rig's zones are out of the row's reach";
    StartWithSideKeys();
    if (!BoardCommand(START_DUAL, th::DUAL_LINK_PORT))
        GTEST_SKIP() << "no dual full mode";
    Feed(DualDown(0, 2000, 10700));
    Feed(DualDown(0, 1950, 10700));
    ASSERT_EQ(Count("down"), 1);
    EXPECT_EQ(Count("up"), 0);
    Feed(DualDown(0, 300, 10700));   // zone 4
    EXPECT_EQ(Count("up"), 1) << "released when the key took the touch";
    Feed(DualDown(0, 300, 10700));
    Feed(DualUp(0, 300, 10700));
    EXPECT_EQ(Count("down"), 1);
    EXPECT_EQ(Count("up"), 1);
    // At most one key window: some boards' keys come in reports of their own
    // in this mode.
    EXPECT_LE(rec.callsOf("PostCommand").size(), 1u);
    EXPECT_EQ(Leftover(), "");
    mouse->clear();
    rec.clear();
    Feed(DualDown(0, 8000, 8000));
    EXPECT_EQ(mouse->log(), (Log{"move 800,800", "down"}));
    EXPECT_TRUE(rec.callsOf("SendDualValues").empty()) << "not a pen of the link";
    EXPECT_TRUE(rec.callsOf("SendDualPointer").empty()) << "not a pen of the link";
}

// A dual session that ends with contacts down lifts its pens over the link
// once and leaves nothing of them: the common mode's next touch presses
// where it starts, and the next session starts clean (no stale up goes over
// the new link, and its first touch presses the local pointer).
TEST_P(BoardRig, ARestartedDualSessionStartsClean)
{
    for (int command : {START_DUAL, START_DUAL_SPLIT})
    {
        SCOPED_TRACE(command);
        board.reset();
        Start();
        if (!BoardCommand(command, th::DUAL_LINK_PORT))
            continue;
        Feed(DualDown(0, 5000, 6000));
        Feed(DualDown(1, 12000, 6000));
        Feed(DualDown(1, 12100, 6100));
        ASSERT_TRUE(BoardCommand(STOP_DUAL, 0));
        Idle();
        EXPECT_EQ(LinkLeftover(), "");
        // The contacts lift in the common mode, which the local pointer's
        // touch went on into.
        Feed(Row().up(1, 12100, 6100));
        Feed(Row().up(0, 5000, 6000));
        EXPECT_EQ(Leftover(), "");
        // Nothing of them is left for the common mode's next touch.
        mouse->clear();
        rec.clear();
        Feed(Row().down(0, 8000, 8000));
        EXPECT_EQ(mouse->log(), (Log{"move 800,800", "down"}));
        Feed(Row().up(0, 8000, 8000));
        EXPECT_EQ(Leftover(), "");
        ASSERT_TRUE(BoardCommand(command, th::DUAL_LINK_PORT));
        mouse->clear();
        rec.clear();
        Idle();
        Feed(DualDown(0, 5000, 6000));
        EXPECT_EQ(mouse->log(), (Log{"move 500,600", "down"}));
        EXPECT_TRUE(rec.callsOf("SendDualValues").empty()) << "no record of the last session";
        EXPECT_TRUE(rec.callsOf("SendDualPointer").empty()) << "no record of the last session";
        Feed(DualUp(0, 5000, 6000));
        EXPECT_EQ(Count("up"), 1);
        EXPECT_EQ(Leftover(), "");
    }
}

// While a calibration runs, touches feed the collector, not the pointer,
// nor a soft side key; its end brings the usual handling back.
TEST_P(BoardRig, CalibrationKeepsThePointerStill)
{
    StartWithSideKeys();
    ASSERT_TRUE(BoardCommand(START_ORIENT, 4));
    Stroke(0, {{5000, 6000}, {5000, 6000}, {5000, 6000}});
    Stroke(0, {{300, 10700}, {300, 10700}});   // on a side-key zone
    EXPECT_TRUE(mouse->log().empty());
    EXPECT_TRUE(Words().empty());
    EXPECT_EQ(Calls("PostCommand"), 0);
    ASSERT_TRUE(BoardCommand(END_ORIENT, 0));
    Feed(Row().down(0, 5000, 6000));
    EXPECT_EQ(mouse->log(), (Log{"move 500,600", "down"}));
}

// However a touch ends other than by its lift (the device goes, the board
// stops, a calibration starts), the button and every pen that went down on
// the dual link come up, each once, in every mode. When the dual mode ends
// or a new session replaces it, the link's pens come up at once, and the
// local pointer's touch with the contacts' lifts.
TEST_P(BoardRig, EveryTouchEndsWhateverEndsIt)
{
    const std::pair<const char*, Ending> endings[] = {
        {"device gone", DEVICE_GONE}, {"stop", STOP}, {"dual mode ends", DUAL_MODE_ENDS},
        {"dual session replaced", DUAL_SESSION_REPLACED}, {"calibration starts", CALIBRATION_STARTS}};
    struct Mode
    {
        const char* name;
        int command;   // 0: the common mode
        int value;
    };
    const Mode modes[] = {{"common", 0, 0},
                          {"dual full", START_DUAL, th::DUAL_LINK_PORT},
                          {"split", START_DUAL_SPLIT, th::DUAL_LINK_PORT}};
    for (const Mode& mode : modes)
        for (const auto& ending : endings)
        {
            SCOPED_TRACE(std::string(mode.name) + ", " + ending.first);
            board.reset();
            Start();
            if (mode.command && !BoardCommand(mode.command, mode.value))
                continue;   // the board has no such mode
            if (!mode.command && ending.second == DUAL_SESSION_REPLACED)
                continue;   // no session to replace
            // Contact 1 on the left, contact 2 on the right half, neither lifted.
            const bool dual = mode.command != 0;
            Feed(dual ? DualDown(0, 5000, 6000) : Row().down(0, 5000, 6000));
            Feed(dual ? DualDown(0, 5200, 6100) : Row().down(0, 5200, 6100));
            Feed(dual ? DualDown(1, 12000, 6000) : Row().down(1, 12000, 6000));
            Feed(dual ? DualDown(1, 12100, 6100) : Row().down(1, 12100, 6100));
            if (!End(ending.second))   // a board without dual modes refuses their end
                continue;
            if (ending.second == DUAL_MODE_ENDS || ending.second == DUAL_SESSION_REPLACED)
            {
                EXPECT_EQ(LinkLeftover(), "");
                const bool dualAfter = dual && ending.second == DUAL_SESSION_REPLACED;
                Feed(dualAfter ? DualUp(1, 12100, 6100) : Row().up(1, 12100, 6100));
                Feed(dualAfter ? DualUp(0, 5200, 6100) : Row().up(0, 5200, 6100));
            }
            EXPECT_EQ(Leftover(), "");
        }
}
}

namespace rig
{
namespace
{
// What happens in the middle of a held stroke, besides its own reports.
struct MidStroke
{
    enum What { COMMAND, SILENCE, READ_ERRORS, LINK_FAILS };
    std::string name;
    What what;
    int code = 0;
    int value = 0;
};

// Every command a row takes (with a value it takes), silence and a run of
// read errors to the board's loss, and a dual start whose link cannot be made.
std::vector<MidStroke> MidStrokesOf(const BoardClassRow* row)
{
    const std::pair<int, int> commands[] = {
        {END_ORIENT, 0},       {START_ORIENT, 4},       {START_KEY_ORIENT, 4},
        {RELOAD_SIDEKEY, 0},   {RELOAD_PENSET, 0},      {RELOAD_DRIVERSET, 0},
        {SIZE_TEST, 1},        {SIZE_AUTO, 1},          {START_DUAL, th::DUAL_LINK_PORT + 1},
        {START_DUAL_SPLIT, th::DUAL_LINK_PORT + 1},     {STOP_DUAL, 0},
        {SET_SPLIT_MID, 1},    {SET_SPEED_FIRST, 1},    {PENTRAY_SET, 1},
        {HEAD_CHECK, 0}};
    std::vector<MidStroke> out;
    for (const auto& [code, value] : commands)
        if (RowAccepts(row, code, value, false))
            out.push_back({"command " + std::to_string(code), MidStroke::COMMAND, code, value});
    out.push_back({"silence", MidStroke::SILENCE});
    out.push_back({"read errors", MidStroke::READ_ERRORS});
    for (int code : {START_DUAL, START_DUAL_SPLIT})
        if (RowAccepts(row, code, th::DUAL_LINK_PORT + 1, false))
            out.push_back({"link fails at " + std::to_string(code), MidStroke::LINK_FAILS, code,
                           th::DUAL_LINK_PORT + 1});
    return out;
}
}

// A stroke held while something else happens (a command the row takes, the
// board's silence or a run of read errors to its loss, a dual start whose
// link cannot be made), in every mode, then the contact's lift, at once or
// after a next point: every output the stroke drove went down once and came
// up once, whatever drove it last; nothing is left down; and the next touch
// presses.
TEST_P(BoardRig, AHeldStrokeEndsOnceWhateverHappensDuringIt)
{
    const BoardClassRow* row = ClassRow();
    ASSERT_NE(row, nullptr);
    struct Mode
    {
        const char* name;
        int command;   // 0: the common mode
    };
    auto run = [&](const Mode& mode, const MidStroke& mid, bool goesOn) {
        board.reset();
        rec.dualConnectResult = true;
        Start();
        if (mode.command)
        {
            ASSERT_TRUE(BoardCommand(mode.command, th::DUAL_LINK_PORT));
        }
        const bool dual = mode.command != 0;
        Feed(dual ? DualDown(0, 5000, 6000) : Row().down(0, 5000, 6000));
        Feed(dual ? DualDown(0, 5200, 6100) : Row().down(0, 5200, 6100));
        ASSERT_TRUE(AnyPress());
        bool lost = false;
        switch (mid.what)
        {
        case MidStroke::COMMAND:
            if (mid.code == HEAD_CHECK && Row().prepare)
                Row().prepare(*dev);
            ASSERT_TRUE(BoardCommand(mid.code, mid.value));
            Idle();
            break;
        case MidStroke::SILENCE:
        case MidStroke::READ_ERRORS:
        {
            // A finger held still on a board that reports only on change
            // keeps its touch until the board counts as lost.
            // (A camera's is timed, and read errors pause besides.)
            const bool timed = board->Loop().pauseUs > 0;
            const int reads = ReadsToLost();
            for (int i = 0; i < reads; ++i)
            {
                if (i == reads - 1 && !(timed && mid.what == MidStroke::READ_ERRORS))
                {
                    EXPECT_NE(Leftover(), "") << "ended before the board counted as lost";
                }
                clock.Pass(dev->m_iReadTimeout);
                Feed(Bytes(static_cast<size_t>(ReportLength()), 0), mid.what == MidStroke::SILENCE ? 0 : -1);
            }
            // A camera's silence is timed from its first empty read.
            if (timed)
            {
                clock.Pass(dev->m_iReadTimeout);
                Idle();
            }
            EXPECT_EQ(Leftover(), "") << "the board counts as lost";
            lost = true;
            break;
        }
        case MidStroke::LINK_FAILS:
        {
            const bool before = board->m_bDualFull || board->m_bDualSplit;
            rec.dualConnectResult = false;
            testing::internal::CaptureStdout();
            ASSERT_TRUE(BoardCommand(mid.code, mid.value));
            Idle();
            const std::string out = testing::internal::GetCapturedStdout();
            EXPECT_NE(out.find("could not be made"), std::string::npos) << out;
            // Not taken: the mode stays as it was, or a running session,
            // whose link went with the attempt, ends.
            EXPECT_FALSE(board->m_bDualFull || board->m_bDualSplit) << (before ? "ended" : "taken");
            EXPECT_EQ(LinkLeftover(), "");
            rec.dualConnectResult = true;
            break;
        }
        }
        // The contact goes on, or not, and lifts, in the mode the board
        // is in now.
        const bool dualNow = board->m_bDualFull || board->m_bDualSplit;
        if (goesOn)
            Feed(dualNow ? DualDown(0, 5400, 6200) : Row().down(0, 5400, 6200));
        dev->script(dualNow ? DualUp(0, 5400, 6200) : Row().up(0, 5400, 6200));
        if (lost && board->Loop().headCheckOnReturn && Row().prepare)
            Row().prepare(*dev);   // the exchange that greets the board's return
        board->ReadStep();
        for (const std::string& output : PressesByOutput())
            EXPECT_TRUE(output.ends_with(" 1/1")) << output << " (downs/ups)";
        EXPECT_EQ(Leftover(), "");
        // A calibration or a size test takes the next touch; after its
        // end, the desktop does.
        if (CKVBoardWorkBase::Calibrating(board->m_state.load()))
        {
            ASSERT_TRUE(BoardCommand(END_ORIENT, 0));
        }
        if (mid.code == SIZE_TEST)
        {
            ASSERT_TRUE(BoardCommand(SIZE_TEST, 0));
        }
        mouse->clear();
        rec.clear();
        Feed(dualNow ? DualDown(0, 8000, 8000) : Row().down(0, 8000, 8000));
        EXPECT_TRUE(AnyPress()) << "the next touch presses";
        Feed(dualNow ? DualUp(0, 8000, 8000) : Row().up(0, 8000, 8000));
        EXPECT_EQ(Leftover(), "");
    };
    const Mode modes[] = {{"common", 0}, {"dual full", START_DUAL}, {"split", START_DUAL_SPLIT}};
    for (const Mode& mode : modes)
    {
        if (mode.command && !RowAccepts(row, mode.command, th::DUAL_LINK_PORT, false))
            continue;   // the board has no such mode
        for (const MidStroke& mid : MidStrokesOf(row))
            for (bool goesOn : {false, true})
            {
                // A lost board's touch has ended: a next point is a next touch.
                if (goesOn && (mid.what == MidStroke::SILENCE || mid.what == MidStroke::READ_ERRORS))
                    continue;
                SCOPED_TRACE(std::string(mode.name) + ", " + mid.name + (goesOn ? ", a point, the lift" : ", the lift"));
                run(mode, mid, goesOn);
            }
    }
}
}
