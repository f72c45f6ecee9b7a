// Timer ends decided by the clock, with a device whose reads block as a real
// one's do (on the test clock): the side-key window of an FA board and the
// FAL release watchdog end when they are due, while the work thread waits in
// a read, and the main thread's timer end that comes late changes nothing.
#include "FaFixture.h"

#include "BoardServices.h"
#include "KVBoardWorkFAL.h"
#include "KVGlobals.h"
#include "SidekeyProcess.h"
#include "TimedDevice.h"

#include <cstdio>
#include <functional>

namespace
{
using namespace fa;

// Words to the whiteboard application with the clock time they left at.
class TimedServices : public th::RecordingServices
{
public:
    void OnSend(const char* bytes, int length) override
    {
        sent.emplace_back(std::string(bytes, static_cast<size_t>(length)), KVClock::NowMs());
        th::RecordingServices::OnSend(bytes, length);
    }
    std::vector<std::pair<std::string, std::uint64_t>> sent;
};

// The pointer's button releases with their clock time.
class TimedMouse : public th::RecordingMouse
{
public:
    explicit TimedMouse(const wxString& workType) : th::RecordingMouse(workType)
    {
        m_iLimitCount = 1000000;   // no long presses
    }
    void LeftUp() override
    {
        ups.push_back(KVClock::NowMs());
        th::RecordingMouse::LeftUp();
    }
    std::vector<std::uint64_t> ups;
};

class TimerClock : public ::testing::Test
{
protected:
    void TearDown() override
    {
        board.reset();
        m_folder.reset();
        g_bSoftStarted = false;
    }
    void Start(int boardType)
    {
        th::BoardSettings s;
        s.softKeys = 1;
        const char* workType = boardType == FAL_BOARD_TYPE ? "KVBoardWorkFAL" : "KVBoardWorkFA";
        board.reset();
        th::EnterFolder(m_folder, ConfigText(workType, s));
        board.reset(CKVBoardWorkBase::CreateWorkThread(boardType));
        ASSERT_NE(board, nullptr);
        DeviceInfo info = th::FakeDevice::DefaultInfo();
        info.type = boardType;
        info.kind = KIND_COM;
        dev = new th::TimedDevice(info);
        ASSERT_TRUE(th::BeginBoard(*board, dev, nullptr));
        delete board->m_pMouse;
        board->m_pMouse = mouse = new TimedMouse(workType);
        delete board->m_pConversion;
        board->m_pConversion = new th::ScaledConversion(workType, 1);
        t0 = clock.now;
    }
    // The loop's passes until the clock reaches t0 + ms.
    void RunUntil(std::uint64_t ms)
    {
        testing::internal::CaptureStdout();
        while (clock.now < t0 + ms)
            board->ReadStep();
        testing::internal::GetCapturedStdout();
    }
    // The main thread's end of timer `which`, handed to the work thread at t0 + ms.
    void LateTimerEnd(int which, std::uint64_t ms)
    {
        const std::uint64_t at = t0 + ms;
        clock.onSleep = [this, which, at, handed = false](int) mutable {
            if (!handed && clock.now >= at)
            {
                handed = true;
                board->QueueTimerEvent(which);
            }
        };
    }

    th::HookClock clock{100000};
    TimedServices rec;
    std::unique_ptr<th::ConfigFolder> m_folder;
    std::unique_ptr<CKVBoardWorkBase> board;
    th::TimedDevice* dev = nullptr;
    TimedMouse* mouse = nullptr;
    std::uint64_t t0 = 0;
};

struct PressRow
{
    const char* name;
    int second;   // ms from the first press to the second; -1: one press only
    std::vector<std::pair<std::string, int>> words;   // word and when it should leave, ms from the first press
};

void PrintTo(const PressRow& r, std::ostream* os) { *os << r.name; }

class DoublePress : public TimerClock, public ::testing::WithParamInterface<PressRow>
{
};

// Taps on zone 5 (the blue pen); the window's timer end from the main thread
// comes at 700 ms, a whole read time-out late.
TEST_P(DoublePress, WindowByTheClock)
{
    const PressRow& row = GetParam();
    Start(2);
    const int x = ZoneX(5), y = ZoneY(5);
    dev->at(t0, At(PEN1, TOUCH, x, y));
    dev->at(t0 + 50, At(PEN1, RELEASE, x, y));
    if (row.second >= 0)
    {
        dev->at(t0 + static_cast<std::uint64_t>(row.second), At(PEN1, TOUCH, x, y));
        dev->at(t0 + static_cast<std::uint64_t>(row.second) + 50, At(PEN1, RELEASE, x, y));
    }
    LateTimerEnd(CBoardServices::TIMER_SIDEKEY, 700);
    RunUntil(2500);
    EXPECT_EQ(dev->pending(), 0u);
    ASSERT_EQ(rec.sent.size(), row.words.size());
    for (size_t i = 0; i < row.words.size(); ++i)
    {
        EXPECT_EQ(rec.sent[i].first, row.words[i].first);
        const long long late = static_cast<long long>(rec.sent[i].second - t0) - row.words[i].second;
        std::printf("%s: '%s' %lld ms late\n", row.name, rec.sent[i].first.c_str(), late);
        EXPECT_GE(late, 0);
        EXPECT_LE(late, 2) << rec.sent[i].first;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Presses, DoublePress,
    ::testing::Values(PressRow{"once", -1, {{"bpen", 500}}},
                      PressRow{"at_200", 200, {{"bped", 200}}},
                      PressRow{"at_499", 499, {{"bped", 499}}},
                      PressRow{"at_501", 501, {{"bpen", 500}, {"bpen", 1001}}},
                      PressRow{"at_600", 600, {{"bpen", 500}, {"bpen", 1100}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The window's length is what the application's timer runs.
TEST_F(TimerClock, TheWindowIsTheSideKeyTimersLength)
{
    Start(2);
    dev->at(t0, At(PEN1, TOUCH, ZoneX(5), ZoneY(5)));
    RunUntil(1);
    ASSERT_NE(board->m_pSidekey, nullptr);
    EXPECT_EQ(board->m_pSidekey->WindowDueMs(), t0 + CBoardServices::SIDEKEY_TIMER_MS);
}

// The watchdog's end splits a read in two; bytes that the first part
// dropped (an answer to the query, which no report check passes) are a sign
// of life of the whole read: the loss comes nine silent reads after it.
TEST_F(TimerClock, BytesDroppedInAReadTheWatchdogSplitAreASignOfLife)
{
    Start(FAL_BOARD_TYPE);
    dev->at(t0, At(PEN1, TIMED, 500, 600));
    dev->droppedAt(t0 + 50);
    testing::internal::CaptureStdout();
    while (rec.callsOf("SendConnectToSoft").empty() && clock.now < t0 + 20000)
        board->ReadStep();
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(mouse->ups.size(), 1u) << "the watchdog released during the read";
    EXPECT_EQ(dev->pending(), 0u);
    const std::uint64_t lostAfter = clock.now - t0;
    EXPECT_GE(lostAfter, static_cast<std::uint64_t>(CKVBoardWorkFAL::WATCHDOG_MS + 9 * 500 + 400));
    EXPECT_LE(lostAfter, static_cast<std::uint64_t>(CKVBoardWorkFAL::WATCHDOG_MS + 9 * 500 + 400 + 20));
}

// Timed touches, then silence: the watchdog releases at its time after the
// last one, from inside the read that waits for the next report; the main
// thread's timer end that comes late finds it done.
TEST_F(TimerClock, FalWatchdogReleasesOnTimeDuringARead)
{
    Start(FAL_BOARD_TYPE);
    for (int i = 0; i < 3; ++i)
        dev->at(t0 + 10 * static_cast<std::uint64_t>(i), At(PEN1, TIMED, 500 + 20 * i, 600));
    LateTimerEnd(CBoardServices::TIMER_RELEASE, 600);
    RunUntil(1500);
    ASSERT_EQ(mouse->ups.size(), 1u);
    const long long late = static_cast<long long>(mouse->ups[0] - t0) - (20 + CKVBoardWorkFAL::WATCHDOG_MS);
    std::printf("watchdog release %lld ms late\n", late);
    EXPECT_GE(late, 0);
    EXPECT_LE(late, 2);
    const auto log = mouse->log();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "up");
    EXPECT_EQ(log.back(), "move 540,600");
    // The read was cut at the timer's time and went on for the rest of its own.
    ASSERT_GE(dev->waits.size(), 5u);
    EXPECT_EQ(dev->waits[3], CKVBoardWorkFAL::WATCHDOG_MS);
    EXPECT_EQ(dev->waits[4], dev->m_iReadTimeout - CKVBoardWorkFAL::WATCHDOG_MS);
}

// Touches that keep coming keep the touch down: each re-arms the watchdog.
TEST_F(TimerClock, FalTimedTouchesFasterThanTheWatchdogKeepTheTouch)
{
    Start(FAL_BOARD_TYPE);
    for (int i = 0; i < 20; ++i)
        dev->at(t0 + 90 * static_cast<std::uint64_t>(i), At(PEN1, TIMED, 500, 600));
    RunUntil(90 * 19 + 200);
    ASSERT_EQ(mouse->ups.size(), 1u) << testing::PrintToString(mouse->log());
    EXPECT_EQ(mouse->ups[0], t0 + 90 * 19 + CKVBoardWorkFAL::WATCHDOG_MS);
}

// A device whose empty read takes no time at all, a millisecond before the
// watchdog is due: the read ends instead of asking it again and again on a
// clock that does not move.
TEST_F(TimerClock, AnEmptyReadThatTakesNoTimeEndsTheRead)
{
    Start(FAL_BOARD_TYPE);
    DeviceInfo info = th::FakeDevice::DefaultInfo();
    info.type = FAL_BOARD_TYPE;
    info.kind = KIND_COM;
    auto* fake = new th::FakeDevice(info);
    delete board->m_pDev;
    board->m_pDev = fake;
    testing::internal::CaptureStdout();
    fake->script(At(PEN1, TIMED, 500, 600));
    board->ReadStep();
    ASSERT_EQ(mouse->log(), (std::vector<std::string>{"move 500,600", "down"}));
    clock.now = t0 + CKVBoardWorkFAL::WATCHDOG_MS - 1;
    const int reads = fake->reads();
    board->ReadStep();   // returns
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(fake->reads(), reads + 1);
}
}
