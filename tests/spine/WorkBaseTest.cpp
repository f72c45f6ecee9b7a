/*
 * Drives CKVBoardWorkBase one pass at a time through a TestBoard bound to a CountingDevice, with a
 * fake clock, recording services and a temporary config folder made for each test. Tests script
 * the device's answers, call BeginLoop and ReadStep directly on the test thread, then compare the
 * start commands written, the connect announcements, the sleeps, the printed log and the board's
 * recorded calls. Bind must run before anything touches dev or board. Table tests rebind per row
 * and call TearDown and services.clear between rows so counts start from zero.
 */
#include "SpineSupport.h"

#include "ConfigXML.h"
#include "HookClock.h"
#include "KVGlobals.h"
#include "OrientProcess.h"
#include "SidekeyProcess.h"
#include "TestSupport.h"
#include "WorkCommand.h"

#include <gtest/gtest.h>

#include <memory>

using spine::Report;
using spine::TestBoard;

namespace
{
std::string ReadAttr(const char* section, const char* key, const char* attr)
{
    CConfigXML config;
    char buffer[256] = {};
    if (!config.Load("Config/config.xml") || !config.GetAttribute(section, key, attr, buffer, sizeof(buffer)))
        return "<none>";
    return buffer;
}

class WorkBaseTest : public testing::Test
{
protected:
    void Bind(const char* workType = "KVBoardWorkOMML", bool hardKeys = false, std::string path = "/dev/test-board")
    {
        board = std::make_unique<TestBoard>(workType);
        DeviceInfo info = th::FakeDevice::DefaultInfo();
        info.pDevPath = path;
        // The device is created raw and handed to Init; the fixture keeps only a plain pointer,
        // and the teardown test shows the board's destruction closes and destroys it once.
        dev = new spine::CountingDevice(closes);
        dev->m_info = info;
        dev->m_bHardKeys = hardKeys ? 1 : 0;
        ASSERT_TRUE(board->Init(dev));
        // Only from here on are connect announcements copied into the board's events.
        services.board = board.get();
    }
    void TearDown() override
    {
        // Unhooked before the board is destroyed so that an announcement made during teardown does
        // not reach a freed board.
        services.board = nullptr;
        board.reset();
    }
    // Start commands (the 0xCE query) written so far.
    int Starts() const
    {
        int n = 0;
        // Counts every written command whose first byte is 0xCE; empty writes are skipped before
        // the byte is read.
        for (const auto& w : dev->writes())
            n += !w.empty() && w[0] == 0xCE;
        return n;
    }
    int Connects(int on) const
    {
        int n = 0;
        for (const auto& c : services.callsOf("SendConnectToSoft"))
            n += c.args[0] == on;
        return n;
    }
    // Events of the board without the connect announcements.
    std::vector<std::string> BoardCalls() const
    {
        std::vector<std::string> out;
        for (const auto& e : board->Events())
            if (e.rfind("Connect", 0) != 0)
                out.push_back(e);
        return out;
    }
    // Loses the board: nine misses after BeginLoop.
    void LoseBoard()
    {
        // Nine zero-length misses: as the miss schedule below shows, the ninth in a row is the one
        // that announces the loss.
        spine::ScriptMiss(*dev, 0, 9);
        // Captured only to keep the TIME_LIMIT log out of the test output.
        testing::internal::CaptureStdout();
        for (int i = 0; i < 9; ++i)
            board->ReadStep();
        testing::internal::GetCapturedStdout();
    }

    th::ConfigFolder folder{spine::ConfigXml()};
    spine::OrderedServices services;
    // The fake clock starts at 1000 ms; the gone test below adds its sleeps onto that.
    th::HookClock clock{1000};
    std::atomic<int> closes{0};
    std::unique_ptr<TestBoard> board;
    spine::CountingDevice* dev = nullptr;
};

// How one miss (time-out, error, or a short read holding a valid report) is met.
struct MissRow
{
    int miss;
    int result;     // what Read returns
    bool start;     // the start command is sent again
    bool lost;      // "TIME_LIMIT" and SendConnectToSoft(false)
};

// With MissLimit 3, misses 1 to 3 only pause, every miss from the fourth resends the start
// command, and only the ninth announces the loss; misses after it keep resending start without a
// second announcement. Result 7 is a short read of a valid 8-byte report and counts as a miss.
const MissRow kMissSchedule[] = {
    {1, 0, false, false},  {2, -1, false, false}, {3, 7, false, false}, {4, 0, true, false},
    {5, -1, true, false},  {6, 7, true, false},   {7, 0, true, false},  {8, 0, true, false},
    {9, 0, true, true},    {10, -1, true, false}, {11, 7, true, false}, {12, 0, true, false},
};

TEST_F(WorkBaseTest, MissScheduleOfTheBaseLoop)
{
    Bind();
    testing::internal::CaptureStdout();
    board->BeginLoop();
    std::string begin = testing::internal::GetCapturedStdout();
    ASSERT_EQ(CKVBoardWorkBase::MissLimit(), 3);
    EXPECT_NE(begin.find("**KVLog**WorkBase::Entry()>>3\n"), std::string::npos);
    ASSERT_EQ(Starts(), 1);
    // Set here so the loop can be seen clearing it at the ninth miss.
    g_bSoftStarted = true;

    for (const MissRow& row : kMissSchedule)
    {
        SCOPED_TRACE("miss " + std::to_string(row.miss));
        // The full report bytes are scripted, but the read returns 7, so they arrive as a short
        // read.
        if (row.result == 7)
            dev->script(Report(0), 7);
        else
            spine::ScriptMiss(*dev, row.result);
        const int starts = Starts(), offs = Connects(0), sleeps = clock.SleepCount();
        testing::internal::CaptureStdout();
        board->ReadStep();
        std::string out = testing::internal::GetCapturedStdout();
        // A failed read also pauses before the next one.
        EXPECT_EQ(clock.SleepCount() - sleeps, row.result < 0 ? 2 : 1);
        EXPECT_EQ(Starts() - starts, row.start ? 1 : 0);
        EXPECT_EQ(Connects(0) - offs, row.lost ? 1 : 0);
        EXPECT_EQ(out.find("TIME_LIMIT") != std::string::npos, row.lost);
        // True for misses 1 to 8, false from the ninth on; a later miss does not set it again.
        EXPECT_EQ(g_bSoftStarted.load(), row.miss < 9);
    }
    // No short read was taken for a report.
    EXPECT_TRUE(BoardCalls().empty());
    EXPECT_EQ(Connects(1), 0);
}

struct BackRow
{
    const char* workType;
    std::vector<std::string> events;   // from the first full read after the loss
};

TEST_F(WorkBaseTest, FirstFullReadAfterLossReconnectsBeforeTheReportIsChecked)
{
    // For the NU work type the base runs command 14 on the board before announcing the reconnect;
    // for OMML the announcement comes first. In both, the announcement precedes the report check.
    const BackRow rows[] = {
        {"KVBoardWorkOMML", {"Connect(1)", "Check", "OnTouchT"}},
        {"KVBoardWorkNU", {"OnCommand 14", "Connect(1)", "Check", "OnTouchT"}},
    };
    for (const BackRow& row : rows)
    {
        SCOPED_TRACE(row.workType);
        Bind(row.workType);
        board->BeginLoop();
        LoseBoard();
        board->Clear();
        dev->script(Report(0));
        board->ReadStep();
        EXPECT_EQ(board->Events(), row.events);
        // Only once: the next report is plain.
        board->Clear();
        dev->script(Report(0));
        board->ReadStep();
        EXPECT_EQ(board->Events(), (std::vector<std::string>{"Check", "OnTouchT"}));
        // TearDown releases the board and device before Bind makes new ones, and services.clear
        // empties the recorded calls so the next row's counts start at zero.
        TearDown();
        services.clear();
    }
}

TEST_F(WorkBaseTest, AnyFullReadIsASignOfLife)
{
    Bind();
    board->BeginLoop();
    // Two corrupt full reads, one with a wrong XOR byte and one with a wrong head byte, then a
    // valid one.
    std::vector<unsigned char> badXor = Report(0);
    badXor[7] ^= 0xFF;
    std::vector<unsigned char> badHead = Report(0);
    badHead[0] = 0x12;
    // The valid report then reaches ParseReport but fails it, so no dispatch call is recorded for
    // any of the three.
    board->parseOk = false;   // the valid report then fails ParseReport
    for (const auto& full : {badXor, badHead, Report(0)})
    {
        // Each round is three misses and a full read. If a full read that fails its check did not
        // reset the miss count, the second round would reach a fourth miss in a row and Starts
        // would become 2.
        spine::ScriptMiss(*dev, 0, 3);
        for (int i = 0; i < 3; ++i)
            board->ReadStep();
        dev->script(full);
        board->ReadStep();
    }
    // Never more than three misses in a row: the start was never repeated.
    EXPECT_EQ(Starts(), 1);
    // One Check per round and nothing else: two reports fail the check and the third fails the
    // parse.
    EXPECT_TRUE(BoardCalls() == (std::vector<std::string>{"Check", "Check", "Check"}));
    EXPECT_EQ(board->reports, 1);   // only the valid one reached ParseReport
}

// Errors, then the device says it has left: no more reads, start commands
// or loss announcements, one pause per pass until the stop.
TEST_F(WorkBaseTest, RepeatedReadErrorsLeaveTheLoopSleepingUntilTheStop)
{
    Bind();
    board->BeginLoop();
    // Two failed reads, then the device reports that it is gone on the third read.
    spine::ScriptMiss(*dev, -1, 2);
    dev->scriptGone();
    testing::internal::CaptureStdout();
    for (int i = 0; i < 3; ++i)
        board->ReadStep();
    const int sleepsAtLoss = clock.SleepCount();
    const int starts = Starts();
    const int reads = dev->reads();
    for (int i = 0; i < 20; ++i)
        board->ReadStep();
    const std::string out = testing::internal::GetCapturedStdout();
    // Trace: each of the two errors sleeps twice, so 4 sleeps before the gone answer, and they add
    // 2 + 100 + 200 ms to the clock's starting 1000; each of the 20 passes after it sleeps once
    // for GONE_PAUSE_MS.
    EXPECT_EQ(sleepsAtLoss, 4) << "the first two errors are misses, each with its pause";
    EXPECT_EQ(clock.SleepCount() - sleepsAtLoss, 20);
    EXPECT_EQ(clock.now, 1000u + 2 + 100 + 200 + 20 * CKVBoardWorkBase::GONE_PAUSE_MS);
    // Not one read is made after the gone answer.
    EXPECT_EQ(dev->reads(), reads);
    EXPECT_EQ(Starts(), starts);
    EXPECT_EQ(Connects(0), 0);
    EXPECT_NE(out.find("**KVLog**KVBoardWorkOMML: the device is gone, waiting for the stop\n"), std::string::npos);
}

TEST_F(WorkBaseTest, WyBoardNeitherStartsNorSleepsNorGivesUp)
{
    // A WY board meets 20 misses in a row with no start command, no sleep, no TIME_LIMIT log and
    // no loss announcement.
    Bind("KVBoardWorkWY");
    testing::internal::CaptureStdout();
    board->BeginLoop();
    spine::ScriptMiss(*dev, 0, 20);
    for (int i = 0; i < 20; ++i)
        board->ReadStep();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(Starts(), 0);
    EXPECT_EQ(clock.SleepCount(), 0);
    EXPECT_EQ(out.find("TIME_LIMIT"), std::string::npos);
    EXPECT_EQ(Connects(0), 0);
}

TEST_F(WorkBaseTest, DispatchByReportKind)
{
    // Indexed by report kind 0 to 9; each kind calls exactly one of these after the check.
    const char* const names[] = {"OnTouchT",     "OnTouchS",     "OnReleaseT",    "OnReleaseS",   "OnFrontKey",
                                 "OnBackKey",    "OnSizeReport", "OnReportKind7", "OnReportKind8", "OnReportKind9"};
    Bind();
    board->BeginLoop();
    for (int kind = 0; kind < 10; ++kind)
    {
        board->Clear();
        dev->script(Report(static_cast<unsigned char>(kind)));
        board->ReadStep();
        EXPECT_EQ(board->Events(), (std::vector<std::string>{"Check", names[kind]})) << "kind " << kind;
    }
}

// After a calibration the touch that completed it is not input up to its
// release; key reports in between still count.
TEST_F(WorkBaseTest, CompletedCalibrationDropsTheRestOfItsTouch)
{
    Bind();
    board->BeginLoop();
    testing::internal::CaptureStdout();
    // A screen-mode calibration is completed here, and state returns to 0.
    board->CompleteCalibration(COrientProcess::MODE_SCREEN);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(board->m_state.load(), 0);
    board->Clear();
    // Trace: kinds 0 and 1 belong to the completing touch and are dropped; 4 still reaches
    // OnFrontKey; 0 is dropped; the release 2 ends that touch and is dropped too; only the next 0
    // and 2 dispatch OnTouchT and OnReleaseT.
    for (unsigned char kind : {0, 1, 4, 0, 2, 0, 2})
    {
        dev->script(Report(kind));
        board->ReadStep();
    }
    EXPECT_EQ(BoardCalls(), (std::vector<std::string>{"Check", "Check", "Check", "OnFrontKey", "Check", "Check",
                                                        "Check", "OnTouchT", "Check", "OnReleaseT"}));
}

TEST_F(WorkBaseTest, OtherKindsRunTheKeyCodeOnlyWithHardKeys)
{
    struct Row
    {
        bool hardKeys;
        unsigned char key;
        const char* pending;
    };
    // With hard keys, mapped code 0x21 leaves "pena" pending and posts one command; unmapped 0x22
    // does nothing; without hard keys even the mapped code does nothing.
    const Row rows[] = {{true, 0x21, "pena"}, {true, 0x22, ""}, {false, 0x21, ""}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.hardKeys) + " key " + std::to_string(row.key));
        Bind("KVBoardWorkOMML", row.hardKeys);
        board->m_mapKeyCode[0x21] = "pena";
        board->BeginLoop();
        // Kind 12 lies outside 0 to 9, so nothing but the check is recorded.
        dev->script(Report(12, row.key));
        testing::internal::CaptureStdout();
        board->ReadStep();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(BoardCalls(), (std::vector<std::string>{"Check"}));
        EXPECT_EQ(board->m_pSidekey->Pending(), row.pending);
        EXPECT_EQ(services.callsOf("PostCommand").size(), *row.pending ? 1u : 0u);
        TearDown();
        services.clear();
    }
}

TEST_F(WorkBaseTest, DispatchByState)
{
    struct Row
    {
        int state;
        bool full, split;
        const char* op;
    };
    // States 1 and 2 give OnOrient whatever the dual flags say; at state 0 full wins over split,
    // and neither flag gives OnCommon.
    const Row rows[] = {{1, true, true, "OnOrient"},     {2, false, false, "OnOrient"},
                        {0, true, true, "OnDualFull"},   {0, true, false, "OnDualFull"},
                        {0, false, true, "OnDualSplit"}, {0, false, false, "OnCommon"}};
    Bind();
    for (const Row& row : rows)
    {
        board->Clear();
        board->m_state = row.state;
        board->m_bDualFull = row.full;
        board->m_bDualSplit = row.split;
        board->DispatchByState();
        EXPECT_EQ(board->Events(), (std::vector<std::string>{row.op})) << row.state << row.full << row.split;
    }
}

TEST_F(WorkBaseTest, BaseCommands)
{
    struct Row
    {
        int code, value, stateBefore, stateAfter;
        bool result;
    };
    // END_ORIENT with value 0 returns the state to 0 and with value 1 leaves it; START_ORIENT
    // gives state 1 and START_KEY_ORIENT gives 2. RELOAD_SIDEKEY returns true without changing the
    // state; the rest, including codes -1 and 99, return false and leave it.
    const Row rows[] = {
        {END_ORIENT, 0, 1, 0, true},       {END_ORIENT, 1, 1, 1, true},     {START_ORIENT, 4, 0, 1, true},
        {START_KEY_ORIENT, 4, 0, 2, true}, {RELOAD_SIDEKEY, 0, 2, 2, true}, {PENTRAY_SET, 0, 0, 0, false},
        {HEAD_CHECK, 0, 0, 0, false},      {RELOAD_PENSET, 0, 1, 1, false}, {-1, 0, 0, 0, false},
        {99, 0, 0, 0, false},
    };
    Bind();
    for (const Row& row : rows)
    {
        SCOPED_TRACE("code " + std::to_string(row.code) + " value " + std::to_string(row.value));
        board->m_state = row.stateBefore;
        EXPECT_EQ(board->OnCommand(row.code, row.value), row.result);
        EXPECT_EQ(board->m_state.load(), row.stateAfter);
    }
}

TEST_F(WorkBaseTest, StartOrientStartsTheCollector)
{
    Bind();
    EXPECT_FALSE(board->m_pOrient->IsCollecting());
    board->OnCommand(START_ORIENT, 9);
    EXPECT_TRUE(board->m_pOrient->IsCollecting());
}

TEST_F(WorkBaseTest, ReloadSidekeyRereadsTheSwitch)
{
    Bind();
    // (100, 5000) is zone 5 of the template while Enable_Soft_Sidekey is 1.
    EXPECT_EQ(board->m_pSidekey->HitTest(100, 5000), 5);
    {
        // Scoped so the switch is saved and the config object released before the board rereads
        // the file.
        CConfigXML config;
        ASSERT_TRUE(config.Load("Config/config.xml"));
        config.SetInt("KVBoardWorkOMML", "Flag", "Enable_Soft_Sidekey", 0);
        ASSERT_TRUE(config.Save());
    }
    EXPECT_TRUE(board->OnCommand(RELOAD_SIDEKEY, 0));
    EXPECT_EQ(board->m_pSidekey->HitTest(100, 5000), -1);
}

TEST_F(WorkBaseTest, InitAndTeardownWriteTheConfiguration)
{
    for (bool hardKeys : {true, false})
    {
        SCOPED_TRACE(hardKeys);
        // s_destroyed counts over the whole run, so only the difference across this row is
        // compared.
        const int destroyed = th::FakeDevice::s_destroyed;
        Bind("KVBoardWorkOMML", hardKeys);
        EXPECT_EQ(ReadAttr("Global", "Device", "path"), "/dev/test-board");
        EXPECT_EQ(ReadAttr("Global", "CurrentRun", "TYPE"), "KVBoardWorkOMML");
        // The template holds 5; Init writes 1 or 0 from the device's hard-key flag.
        EXPECT_EQ(ReadAttr("KVBoardWorkOMML", "Flag", "Is_Had_Hand"), hardKeys ? "1" : "0");
        EXPECT_EQ(closes, 0);
        TearDown();
        // Teardown blanks the current run type.
        EXPECT_EQ(ReadAttr("Global", "CurrentRun", "TYPE"), "");
        EXPECT_EQ(closes, 1);
        EXPECT_EQ(th::FakeDevice::s_destroyed - destroyed, 1);
        closes = 0;
    }
}

TEST_F(WorkBaseTest, EmptyDevicePathLeavesTheStoredOne)
{
    Bind("KVBoardWorkOMML", false, "");
    // An empty path keeps the template's "old", while the run type is still written.
    EXPECT_EQ(ReadAttr("Global", "Device", "path"), "old");
    EXPECT_EQ(ReadAttr("Global", "CurrentRun", "TYPE"), "KVBoardWorkOMML");
}

TEST_F(WorkBaseTest, UnboundBoardHasNoDevice)
{
    // Constructed without Init, so every device call takes the no-device path and returns -1.
    TestBoard unbound;
    unsigned char buffer[8] = {};
    testing::internal::CaptureStdout();
    EXPECT_EQ(unbound.Write(buffer, 8), -1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "m_pDev = NULL\n");
    EXPECT_EQ(unbound.Read(buffer, 8), -1);
    EXPECT_EQ(unbound.SendStart(), -1);
    EXPECT_FALSE(unbound.IsSameDevice(th::FakeDevice::DefaultInfo()));
}

TEST_F(WorkBaseTest, SameDeviceByPath)
{
    Bind();
    DeviceInfo same = th::FakeDevice::DefaultInfo();
    same.pDevPath = "/dev/test-board";
    DeviceInfo other = same;
    other.pDevPath = "/dev/other";
    EXPECT_TRUE(board->IsSameDevice(same));
    EXPECT_FALSE(board->IsSameDevice(other));
}

TEST_F(WorkBaseTest, SideKeyFiresOncePerTouchAndUser)
{
    Bind();
    auto presses = [&] { return services.callsOf("PostCommand").size() + services.callsOf("StopTimer").size(); };
    testing::internal::CaptureStdout();
    // y 500 is 500 from zone 0 and zone 1 alike, more than the 300 tolerance in y, so no zone is
    // hit.
    EXPECT_FALSE(board->SideKeyHit(100, 500, 1));   // between zones 0 and 1
    EXPECT_EQ(presses(), 0u);
    EXPECT_TRUE(board->SideKeyHit(100, 5000, 1));
    const wxString zone5 = board->m_pSidekey->Pending();
    EXPECT_FALSE(zone5.empty());
    const size_t afterFirst = presses();
    EXPECT_GT(afterFirst, 0u);
    // y 6000 is zone 6, but user 1's latch is still set: the hit returns true without posting a
    // command or changing the pending key.
    EXPECT_TRUE(board->SideKeyHit(100, 6000, 1));   // latch of user 1 set: nothing pressed
    EXPECT_EQ(presses(), afterFirst);
    EXPECT_EQ(board->m_pSidekey->Pending(), zone5);
    EXPECT_TRUE(board->SideKeyHit(100, 6000, 2));   // user 2 has a latch of its own
    EXPECT_GT(presses(), afterFirst);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(board->m_bKeyLatch1, 1);
    EXPECT_EQ(board->m_bKeyLatch2, 1);
}

TEST_F(WorkBaseTest, TimerEvents)
{
    Bind();
    // Timer 0 releases the touch; timer 2 leaves the soft-key window open; timer 1 closes it.
    board->OnTimerEvent(0);
    EXPECT_EQ(board->Events(), (std::vector<std::string>{"OnReleaseT"}));
    testing::internal::CaptureStdout();
    board->m_pSidekey->StartSoftKey("pena");
    EXPECT_TRUE(board->m_pSidekey->IsWindowOpen());
    board->OnTimerEvent(2);
    EXPECT_TRUE(board->m_pSidekey->IsWindowOpen());
    board->OnTimerEvent(1);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(board->m_pSidekey->IsWindowOpen());
    EXPECT_EQ(board->Events(), (std::vector<std::string>{"OnReleaseT"}));
}

TEST_F(WorkBaseTest, ReloadConversionKeepsOneConversion)
{
    Bind();
    CConversionBase* first = board->m_pConversion;
    ASSERT_NE(first, nullptr);
    // Two reloads in a row; the pointer must still be set afterwards.
    board->ReloadConversion();
    board->ReloadConversion();
    EXPECT_NE(board->m_pConversion, nullptr);
    // The replaced ones are freed (the sanitizer build reports a leak otherwise).
}
}
