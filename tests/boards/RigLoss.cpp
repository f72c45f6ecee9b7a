// A board that goes silent, fails its reads or is gone, and one that never
// had a device, over every row of the rig.
#include "BoardRig.h"

#include "BoardFactory.h"
#include "KVGlobals.h"
#include "ReadOutcome.h"

namespace rig
{
namespace
{
using Log = std::vector<std::string>;

size_t Lines(const std::string& out, const std::string& line)
{
    size_t n = 0;
    for (size_t at = out.find(line); at != std::string::npos; at = out.find(line, at + 1))
        ++n;
    return n;
}
}

// Silence (time-outs and short reads), or read errors from a board that is
// still there: each such read pauses once on a board that counts them, and
// from the third of its loss's count on sends the start again. At the count
// the board is announced lost, once ("TIME_LIMIT" where the row prints it),
// and the application forgets it; its next report announces it back and is
// handled, and the count starts again. A board that never announces its
// loss starts nothing and announces nothing. Errors are said when they begin
// and when reads work again.
TEST_P(BoardRig, ASilentBoardIsAnnouncedLostOnceAndBackWithItsNextReport)
{
    const int lostAt = Row().lostAt;
    const char* workType = ClassRow()->workType;
    for (int errors : {0, 1})
    {
        SCOPED_TRACE(errors ? "read errors" : "silence");
        Start();
        g_bSoftStarted = true;
        keepPrinted = true;
        printed.clear();
        const int reads = lostAt ? lostAt + 3 : 30;
        for (int miss = 1; miss <= reads; ++miss)
        {
            SCOPED_TRACE(miss);
            const size_t writes = dev->writes().size();
            const int announced = Calls("SendConnectToSoft");
            const int pauses = clock.SleepCount();
            Feed(Bytes(static_cast<size_t>(ReportLength()), 0), errors ? -1 : miss % 2 ? 0 : ReportLength() - 1);
            EXPECT_EQ(dev->writes().size() - writes, lostAt && miss > lostAt / 3 ? 1u : 0u) << "the start again";
            EXPECT_EQ(Calls("SendConnectToSoft") - announced, miss == lostAt ? 1 : 0);
            EXPECT_EQ(g_bSoftStarted.load(), !lostAt || miss < lostAt);
            if (!errors)
            {
                EXPECT_EQ(clock.SleepCount() - pauses, lostAt ? 1 : 0);
            }
        }
        if (lostAt)
        {
            EXPECT_EQ(rec.callsOf("SendConnectToSoft").at(0).args.at(0), 0);
        }
        EXPECT_EQ(Lines(printed, "TIME_LIMIT"), lostAt && Row().timeLimitLine ? 1u : 0u) << printed;

        mouse->clear();
        dev->script(Row().down(0, 5000, 6000));
        if (lostAt && Row().prepare)
            Row().prepare(*dev);   // the exchange that greets the board's return
        testing::internal::CaptureStdout();
        board->ReadStep();
        printed += testing::internal::GetCapturedStdout();
        EXPECT_EQ(mouse->log(), (Log{"move 500,600", "down"})) << "the report is handled";
        if (lostAt)
        {
            ASSERT_EQ(Calls("SendConnectToSoft"), 2);
            EXPECT_EQ(rec.callsOf("SendConnectToSoft").at(1).args.at(0), 1);
        }
        const std::string head = std::string("**KVLog**") + workType + ": device reads ";
        EXPECT_EQ(Lines(printed, head + "fail, reading again after pauses\n"), errors ? 1u : 0u) << printed;
        EXPECT_EQ(Lines(printed, head + "work again after " + std::to_string(reads) + " failed\n"), errors ? 1u : 0u)
            << printed;
        EXPECT_EQ(Lines(printed, "gone"), 0u) << printed;

        // Back means back: the count starts again.
        Feed(Row().up(0, 5000, 6000));
        for (int i = 1; i < lostAt; ++i)
            Feed(Bytes(static_cast<size_t>(ReportLength()), 0), 0);
        EXPECT_EQ(Calls("SendConnectToSoft"), lostAt ? 2 : 0);
        keepPrinted = false;
    }
    g_bSoftStarted = false;
}

// Read errors, then the device says it has gone: the touch it held comes up
// once; the loop reads the device no more, starts nothing and announces
// nothing, and pauses once per pass until the stop. A line when the errors
// begin and one when the device has gone.
TEST_P(BoardRig, AGoneDeviceIsReadNoMoreAndTheLoopPausesUntilTheStop)
{
    Start();
    clock.ClearSleeps();   // the start's own
    g_bSoftStarted = true;
    keepPrinted = true;
    const char* workType = ClassRow()->workType;
    Feed(Row().down(0, 5000, 6000), -1);
    Feed(Row().down(0, 5000, 6000), -1);
    std::vector<int> pauses;   // the errors' own, besides a miss's millisecond
    for (int ms : clock.Sleeps())
        if (ms > 1)
            pauses.push_back(ms);
    EXPECT_EQ(pauses, (std::vector<int>{CReadSorter::FIRST_PAUSE_MS, 2 * CReadSorter::FIRST_PAUSE_MS}));
    Feed(Row().down(0, 5000, 6000));
    EXPECT_EQ(mouse->log(), (Log{"move 500,600", "down"})) << "errors are no loss";
    Feed(Row().down(0, 5000, 6000), -1);
    dev->scriptGone();
    Feed(Row().down(0, 5000, 6000), -1);   // a read not made
    EXPECT_EQ(Leftover(), "");
    EXPECT_EQ(Count("up"), 1);
    clock.ClearSleeps();
    const int read = dev->reads();
    const size_t writes = dev->writes().size();
    const Log log = mouse->log();
    for (int i = 0; i < 5; ++i)
        Feed(Row().down(0, 7000, 6000));
    EXPECT_EQ(dev->reads(), read) << "no read once the device is gone";
    EXPECT_EQ(dev->writes().size(), writes);
    EXPECT_EQ(clock.Sleeps(), (std::vector<int>(5, CKVBoardWorkBase::GONE_PAUSE_MS)));
    EXPECT_EQ(mouse->log(), log);
    EXPECT_EQ(Calls("SendConnectToSoft"), 0);
    EXPECT_TRUE(g_bSoftStarted.load());
    const std::string head = std::string("**KVLog**") + workType + ": ";
    EXPECT_EQ(Lines(printed, head + "device reads fail, reading again after pauses\n"), 2u) << printed;
    EXPECT_EQ(Lines(printed, head + "the device is gone, waiting for the stop\n"), 1u) << printed;
    EXPECT_EQ(Lines(printed, "TIME_LIMIT"), 0u) << printed;
    g_bSoftStarted = false;
}

// A board made and never started has no device: its reads, writes and start
// fail, and a pass of its loop does nothing.
TEST_P(BoardRig, WithoutADeviceItsTransfersFailAndAPassDoesNothing)
{
    EnterFolder(th::BoardConfigText(ClassRow()->workType, th::BoardSettings()));
    std::unique_ptr<CKVBoardWorkBase> bare(Make(Row().boardType, Row().classRow));
    ASSERT_NE(bare, nullptr);
    std::vector<unsigned char> buffer(static_cast<size_t>(ReportLength()), 0);
    EXPECT_EQ(bare->Read(buffer.data(), ReportLength()), -1);
    EXPECT_EQ(bare->Write(buffer.data(), ReportLength()), -1);
    EXPECT_EQ(bare->SendStart(), -1);
    bare->ReadStep();
    EXPECT_TRUE(rec.calls().empty());
}
}
