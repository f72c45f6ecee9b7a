// Serial pen boards on the real serial device (CDeviceCom and its line
// layer) over an emulated USB-serial bridge, with the read time-out the
// boards use: what keeps a board announced, and when its loss is announced,
// for a board that answers only the start query, one that falls silent, one
// that sends a report whose check fails, and one whose line fails its reads.
#include "BoardBench.h"
#include "BoardFactory.h"
#include "DeviceCom.h"
#include "FaReports.h"
#include "HookClock.h"
#include "KVClock.h"
#include "KVGlobals.h"
#include "OmReports.h"
#include "UmockBoard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <ostream>
#include <poll.h>
#include <set>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace
{
using om::Bytes;
using Log = std::vector<std::string>;

constexpr int kVid = 0x10C4, kPid = 0xEA60;
constexpr int kTimeout = 500;   // the read time-out of the boards' devices
const Bytes kQuery = {0xCE, 0, 0, 0, 0, 0, 0, 0};

Bytes BadCheck(Bytes report)
{
    report[7] ^= 0x01;
    return report;
}

// The real serial device; notes on the test clock when each query goes
// out, and lets the test act after each read.
class QueriedCom : public CDeviceCom
{
public:
    using CDeviceCom::CDeviceCom;
    int SendQuery() override
    {
        queriesAt.push_back(KVClock::NowMs());
        return CDeviceCom::SendQuery();
    }
    int Read(unsigned char* buffer, int length) override
    {
        const int got = CDeviceCom::Read(buffer, length);
        if (onRead)
            onRead(got);
        return got;
    }
    std::vector<std::uint64_t> queriesAt;
    std::function<void(int)> onRead;
};

std::set<int> FdsOn(const std::string& node)
{
    std::set<int> out;
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir)
        return out;
    while (dirent* e = ::readdir(dir))
    {
        char target[256] = {};
        const std::string link = std::string("/proc/self/fd/") + e->d_name;
        const ssize_t n = ::readlink(link.c_str(), target, sizeof(target) - 1);
        if (n > 0 && node == target)
            out.insert(std::atoi(e->d_name));
    }
    ::closedir(dir);
    return out;
}

// A line that stays but fails its reads: the device's descriptor on the
// bridge's pty is swapped for one that cannot read, and a byte waits on the
// line so that each read finds input and fails at once (not a hang-up).
// Mended, the descriptor reads again and the waiting byte is gone.
class LineFault
{
public:
    // Before the device opens the line.
    explicit LineFault(int ptm) : m_ptm(ptm), m_node(::ptsname(ptm) ? ::ptsname(ptm) : ""), m_before(FdsOn(m_node)) {}
    // After: the one descriptor the device added.
    bool Find()
    {
        std::set<int> added;
        for (int fd : FdsOn(m_node))
            if (!m_before.count(fd))
                added.insert(fd);
        m_fd = added.size() == 1 ? *added.begin() : -1;
        return m_fd >= 0;
    }
    bool Break() { return Swap(O_WRONLY) && ::write(m_ptm, "", 1) == 1 && Arrived(); }
    bool Mend() { return ::tcflush(m_fd, TCIFLUSH) == 0 && Swap(O_RDWR); }
    // What the board wrote has reached the device's end of the line (a
    // state, not a time).
    bool Arrived() const
    {
        pollfd p{m_fd, POLLIN, 0};
        return ::poll(&p, 1, 5000) == 1 && (p.revents & POLLIN);
    }

private:
    bool Swap(int mode)
    {
        const int fd = ::open(m_node.c_str(), mode | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        const bool ok = fd >= 0 && ::dup3(fd, m_fd, O_CLOEXEC) == m_fd;
        if (fd >= 0)
            ::close(fd);
        return ok;
    }
    int m_ptm;
    std::string m_node;
    std::set<int> m_before;
    int m_fd = -1;
};

size_t Count(const std::string& out, const std::string& line)
{
    size_t n = 0;
    for (size_t at = out.find(line); at != std::string::npos; at = out.find(line, at + 1))
        ++n;
    return n;
}

class BoardLoss : public ::testing::Test, protected th::BoardBench
{
protected:
    void SetUp() override
    {
        if (!th::UmockdevPreloaded())
            GTEST_SKIP() << "needs the umockdev preload";
        std::signal(SIGHUP, SIG_IGN);
        // Its clearing is the loss as the application object sees it.
        g_bSoftStarted = true;
    }
    void Start(int boardType, bool beginLoop = true)
    {
        m_usb = std::make_unique<th::UmockBoard>();
        ASSERT_FALSE(m_usb->AddSerialBridge(kVid, kPid).empty());
        m_ptm = m_usb->DevFd("/dev/ttyUSB0");
        ASSERT_GE(m_ptm, 0);
        const BoardClassRow* row = FindBoardClass(boardType);
        ASSERT_NE(row, nullptr);
        m_workType = row->workType;
        DeviceInfo info;
        info.vid = kVid;
        info.pid = kPid;
        info.kind = KIND_COM;
        info.baud = 19200;
        info.type = boardType;
        info.pDevPath = "/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0";
        m_fault = std::make_unique<LineFault>(m_ptm);
        m_dev = new QueriedCom(info);
        ASSERT_TRUE(m_dev->Open());
        ASSERT_TRUE(m_dev->Init());
        ASSERT_EQ(m_dev->m_iReadTimeout, kTimeout);
        ASSERT_TRUE(m_fault->Find());
        th::BoardStart how;
        how.device = m_dev;
        how.beginLoop = beginLoop;
        StartBoard(m_board, boardType, th::BoardConfigText(m_workType, th::BoardSettings()), how);
        // The process keeps the first limit it computed: this program's is the boards' own.
        ASSERT_TRUE(!beginLoop || m_board->Loop().ownMissLimit || CKVBoardWorkBase::MissLimit() == 3);
        AnswerQueries(0);
    }
    void TearDown() override
    {
        m_board.reset();
        m_usb.reset();
        m_folder.reset();
        g_bSoftStarted = false;
    }

    // One pass of the loop; then the board hears the queries it sent.
    void Pass()
    {
        const size_t before = m_dev->queriesAt.size();
        m_board->ReadStep();
        AnswerQueries(before);
    }
    // Each query from this one on reaches the line; a board that answers
    // answers it there.
    void AnswerQueries(size_t from)
    {
        for (size_t i = from; i < m_dev->queriesAt.size(); ++i)
        {
            ASSERT_EQ(th::ReadExactly(m_ptm, kQuery.size()), kQuery);
            if (!m_answer.empty())
            {
                Send(m_answer);
                ++m_answered;
            }
        }
    }
    // The board writes to the line; the bytes are there before the next read.
    void Send(const Bytes& bytes)
    {
        ASSERT_EQ(::write(m_ptm, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ASSERT_TRUE(m_fault->Arrived());
    }
    // The announcements to the whiteboard application: 0 lost, 1 back.
    std::vector<int> Announced() const
    {
        std::vector<int> out;
        for (const auto& c : rec.callsOf("SendConnectToSoft"))
            out.push_back(c.args[0]);
        return out;
    }
    bool TimeLimitLine() const { return m_board->Loop().timeLimitLine; }

    th::HookClock clock{1000};
    std::unique_ptr<th::UmockBoard> m_usb;
    std::unique_ptr<LineFault> m_fault;
    std::unique_ptr<CKVBoardWorkBase> m_board;
    QueriedCom* m_dev = nullptr;
    int m_ptm = -1;
    std::string m_workType;
    Bytes m_answer;   // what the board answers a query with; empty: it does not
    int m_answered = 0;
};

struct BoardRow
{
    const char* name;
    int boardType;
    Bytes answer;     // the model answer of DetectModel's table
    Bytes touch;      // a pen 1 touch report
    Log touchLog;     // what it does to the pointer
};

void PrintTo(const BoardRow& r, std::ostream* os) { *os << r.name; }

const BoardRow kOmml{"omml", 1, {0xE5, 0xED, 0, 0, 0, 0, 0, 0}, om::Omml(0xEE, 0x81, 500, 600),
                     {"move 50,60", "down"}};
const BoardRow kFa{"fa", 2, {0xC8, 0xDA, 0, 0, 0, 0, 0, 0}, fa::At(fa::PEN1, fa::TOUCH, 500, 600),
                   {"move 50,60", "down"}};
const BoardRow kFal{"fal", 4, {0xC8, 0xDA, 0, 0, 0, 0, 0, 0}, fa::At(fa::PEN1, fa::TOUCH, 500, 600),
                    {"move 50,60", "down"}};

class EveryBoard : public BoardLoss, public ::testing::WithParamInterface<BoardRow>
{
};

// An idle board that answers each start query with its model bytes (which
// no report check passes) is there: it is never announced lost, and the
// answers go nowhere.
TEST_P(EveryBoard, AnIdleBoardThatAnswersTheQueryIsNeverLost)
{
    m_answer = GetParam().answer;
    ASSERT_NO_FATAL_FAILURE(Start(GetParam().boardType));
    testing::internal::CaptureStdout();
    // Past the 9th read, where silence would bring the loss.
    for (int i = 0; i < 10; ++i)
        Pass();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_GE(m_answered, 2) << "answered again after the first answer";
    EXPECT_EQ(Announced(), std::vector<int>{}) << out;
    EXPECT_EQ(Count(out, "TIME_LIMIT"), 0u) << out;
    EXPECT_TRUE(g_bSoftStarted.load());
    EXPECT_EQ(mouse->log(), Log{});
}

INSTANTIATE_TEST_SUITE_P(Boards, EveryBoard, ::testing::Values(kOmml, kFa, kFal),
                         [](const auto& info) { return std::string(info.param.name); });

class LoopRow : public BoardLoss, public ::testing::WithParamInterface<BoardRow>
{
};

// Silence: the loss comes at the 9th read that timed out, once. A report
// whose check byte is wrong is dropped, but the board that sent it is back.
TEST_P(LoopRow, LostAtTheNinthSilentReadAndBackWithAReportThatFailsItsCheck)
{
    ASSERT_NO_FATAL_FAILURE(Start(GetParam().boardType));
    testing::internal::CaptureStdout();
    for (int i = 0; i < 8; ++i)
        Pass();
    EXPECT_EQ(Announced(), std::vector<int>{});
    Pass();
    EXPECT_EQ(Announced(), std::vector<int>{0});
    EXPECT_FALSE(g_bSoftStarted.load());
    Send(BadCheck(GetParam().touch));
    Pass();
    EXPECT_EQ(Announced(), (std::vector<int>{0, 1}));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(Count(out, "TIME_LIMIT"), TimeLimitLine() ? 1u : 0u) << out;
    EXPECT_EQ(mouse->log(), Log{}) << "the dropped report moves nothing";
}

// A line whose every read fails: each failure is a miss that costs no more
// than a read that times out, so the start query is repeated and the loss
// announced when silence would bring them; once reads work again the next
// report is read within one such pause. A line when the failures begin and
// one when they end.
TEST_P(LoopRow, FailingReadsAreMissesThatCostATimeOutAtMost)
{
    ASSERT_NO_FATAL_FAILURE(Start(GetParam().boardType));
    const size_t queriesBefore = m_dev->queriesAt.size();
    ASSERT_TRUE(m_fault->Break());
    clock.ClearSleeps();
    const std::uint64_t start = clock.now;
    testing::internal::CaptureStdout();
    int lostAt = 0;
    std::uint64_t lostAfterMs = 0;
    for (int i = 1; i <= 12; ++i)
    {
        m_board->ReadStep();
        if (lostAt == 0 && !Announced().empty())
        {
            lostAt = i;
            lostAfterMs = clock.now - start;
        }
    }
    const std::vector<int> pauses = clock.Sleeps();
    ASSERT_TRUE(m_fault->Mend());
    Send(GetParam().touch);
    const std::uint64_t mended = clock.now;
    m_board->ReadStep();
    const std::string out = testing::internal::GetCapturedStdout();

    // A miss is the read, its pause and the loop's millisecond.
    EXPECT_EQ(lostAt, 9) << out;
    EXPECT_LE(lostAfterMs, 9u * (kTimeout + 1)) << out;
    EXPECT_EQ(Announced(), (std::vector<int>{0, 1})) << out;
    ASSERT_GT(m_dev->queriesAt.size(), queriesBefore) << "queries while the reads fail";
    EXPECT_LE(m_dev->queriesAt[queriesBefore] - start, 4u * (kTimeout + 1));
    ASSERT_FALSE(pauses.empty());
    EXPECT_LE(*std::max_element(pauses.begin(), pauses.end()), kTimeout) << "the longest pause";
    EXPECT_EQ(clock.now, mended) << "the report is read at once";
    EXPECT_EQ(mouse->log(), GetParam().touchLog);
    EXPECT_EQ(Count(out, "device reads fail, reading again after pauses\n"), 1u) << out;
    EXPECT_EQ(Count(out, "device reads work again after 12 failed\n"), 1u) << out;
    EXPECT_EQ(Count(out, "gone"), 0u) << out;
}

INSTANTIATE_TEST_SUITE_P(Loops, LoopRow, ::testing::Values(kOmml, kFal),
                         [](const auto& info) { return std::string(info.param.name); });

// The loop on its own thread, asked to stop while a read fails: it ends
// within the one pause that follows.
TEST_F(BoardLoss, AStopWhileReadsFailEndsTheLoopWithinOnePause)
{
    ASSERT_NO_FATAL_FAILURE(Start(1, false));
    ASSERT_TRUE(m_fault->Break());
    int reads = 0;
    std::uint64_t stopAt = 0;
    m_dev->onRead = [&](int got) {
        if (got < 0 && ++reads == 8)
        {
            stopAt = KVClock::NowMs();
            m_board->RequestStop();
        }
    };
    testing::internal::CaptureStdout();
    RunLoop();
    m_board->Wait();
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(reads, 8);
    EXPECT_LE(clock.now - stopAt, static_cast<std::uint64_t>(kTimeout + 1));
}
}
