// The FAL board end to end: the real service program (with the board named
// on its command line) under X, the board behind an emulated USB-serial
// bridge whose tty is a pty, the whiteboard application's UDP and dual-link
// ends, and the X pointer read back.
#include "FaReports.h"
#include "ServiceFixture.h"

#include "BoardServices.h"
#include "Conversion.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

using namespace e2e;

namespace
{
constexpr int kVid = 0x1D2C;
constexpr int kPid = 0x0F4A;

class FalEndToEnd : public ServiceTest
{
protected:
    void SetUp() override
    {
        if (!Prepare())
            return;
        ASSERT_GT(m_dual.port(), 0);
        ASSERT_NO_FATAL_FAILURE(EnterFolder(ServiceSettings()));
        ASSERT_NO_FATAL_FAILURE(PlugSerial(kVid, kPid));

        ASSERT_NO_FATAL_FAILURE(Serve({TH_BOARD_SERVICE_PROGRAM, "--board", BoardArg(kVid, kPid, KIND_COM, 4, 115200)}));
        ASSERT_TRUE(m_service->WaitFor("m_strWorkType: KVBoardWorkFAL")) << m_service->Tail();
        // The UDP link opens before the board is published to it: a command
        // is for the board once the board is announced.
        ASSERT_TRUE(m_udp.WaitForPrefix("#KV@Connect")) << m_service->Tail();
    }
    // Reads the board's end until the command comes. A silent board gets a
    // start query at every read that times out, so on a slow machine many
    // may come before it: the bound is in time, not in queries.
    bool CommandArrives(unsigned char head)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < end)
        {
            const std::vector<unsigned char> got = th::ReadExactly(m_ptm, 8, 2000);
            if (got.size() == 8 && got[0] == head && got[7] == head)
                return true;
        }
        return false;
    }
    // Where the service puts a raw point: the file's calibration on this screen.
    PointI Screen(int x, int y)
    {
        CFixedScreenServices screen(m_x.Width(), m_x.Height());
        SetBoardServices(&screen);
        CConversionBase* conv = CreateConversion("KVBoardWorkFAL", "coordinate");
        conv->Refresh();
        const PointI p = conv->Convert(x, y);
        delete conv;
        SetBoardServices(nullptr);
        return p;
    }

    DualPeer m_dual;
};

// In the split mode the board tells pen 1 from pen 2 by the head: pen 1
// moves the X pointer, pen 2 goes to the whiteboard application's dual link.
TEST_F(FalEndToEnd, TwoPensInSplitMode)
{
    m_udp.Send("#KV@StartDualSplit@" + std::to_string(m_dual.port()));
    ASSERT_TRUE(m_service->WaitFor("OnRecv>>#KV@StartDualSplit")) << m_service->Tail();
    ASSERT_TRUE(CommandArrives(0xDE)) << "split on\n" << m_service->Tail();

    const PointI p1 = Screen(1500, 1200);
    Write(fa::At(fa::PEN1, fa::TOUCH, 1500, 1200));
    PointerProbe::State seen;
    ASSERT_TRUE(m_x.WaitAt(p1, true, &seen))
        << "want " << p1.x << "," << p1.y << " saw " << seen.x << "," << seen.y << "\n" << m_service->Tail();

    Write(fa::At(fa::PEN2, fa::TOUCH, 3000, 2500));
    Write(fa::At(fa::PEN2, fa::TOUCH, 3050, 2550));
    ASSERT_TRUE(m_dual.WaitRecords(2)) << m_service->Tail();
    EXPECT_TRUE(m_dual.AllPointerRecords());
    seen = m_x.Query();
    EXPECT_EQ(seen.x, p1.x) << "pen 2 leaves the X pointer alone";
    EXPECT_EQ(seen.y, p1.y);
    EXPECT_TRUE(seen.button1);

    Write(fa::At(fa::PEN1, fa::RELEASE, 1500, 1200));
    ASSERT_TRUE(m_x.WaitAt(p1, false, &seen)) << m_service->Tail();
    const int records = m_dual.Records();
    Write(fa::At(fa::PEN2, fa::RELEASE, 3050, 2550));
    ASSERT_TRUE(m_dual.WaitRecords(records + 1)) << m_service->Tail();

    m_udp.Send("#KV@ShutDownDual");
    ASSERT_TRUE(CommandArrives(0xDF)) << "split off\n" << m_service->Tail();
    ASSERT_TRUE(m_dual.WaitAllClosed(1)) << m_service->Tail();
}
}
