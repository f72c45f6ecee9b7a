// The OMML board end to end: the real service (with the board named on its
// command line) under X reads the board through the real serial layer from
// an emulated USB-serial bridge, whose tty umockdev backs with a pty; a UDP
// peer stands in for the whiteboard application.
#include "OmReports.h"
#include "ServiceFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace e2e;

namespace
{
constexpr int kVid = 0x1D2C, kPid = 0x0B0C;
const char* const kSection = "KVBoardWorkOMML";

class OmmlEndToEnd : public ServiceTest
{
protected:
    void SetUp() override
    {
        if (!Prepare())
            return;
        std::string xml = Unsmoothed(ServiceSettings(), kSection);
        xml = SetAttribute(xml, kSection, "OMPANSET", "Is_Default", "0");
        xml = SetAttribute(xml, kSection, "OMPANSET", "FRONT", "3");   // "next"
        ASSERT_NO_FATAL_FAILURE(EnterFolder(xml));
        ASSERT_NO_FATAL_FAILURE(PlugSerial(kVid, kPid));
        // A pty master reads nothing but errors while no one holds the line open.
        m_line = ::open("/dev/ttyUSB0", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(m_line, 0);
        // Type 31: the model query decides OMML and the hardware keys.
        ASSERT_NO_FATAL_FAILURE(Serve({TH_BOARD_SERVICE_PROGRAM, "--board", BoardArg(kVid, kPid, KIND_COM, 31, 19200)}));
        const Bytes query = th::ReadExactly(m_ptm, 8, 20000);
        ASSERT_EQ(query.size(), 8u) << m_service->Output();
        ASSERT_EQ(query[0], 0xCE);
        Write({0xE5, 0xED, 0, 0, 0, 0, 0, 0});   // OMML class, hardware keys
        ASSERT_TRUE(m_service->WaitFor("m_strWorkType: KVBoardWorkOMML")) << m_service->Tail();
        ASSERT_TRUE(m_service->WaitFor("WorkBase::Entry()>>")) << m_service->Tail();
        // The loop's start command.
        const Bytes start = th::ReadExactly(m_ptm, 8, 20000);
        ASSERT_EQ(start.size(), 8u);
        EXPECT_EQ(start[0], 0xCE);
    }
    void TearDown() override
    {
        StopService();
        if (m_line >= 0)
            ::close(m_line);
        ServiceTest::TearDown();
    }

    int m_line = -1;
};

TEST_F(OmmlEndToEnd, StrokeFrontKeyAndHardKey)
{
    Mapping map(m_x.Width(), m_x.Height(), kSection);
    const int points[][2] = {{4000, 5000}, {4300, 5200}, {4600, 5400}, {4900, 5600}};
    for (const auto& p : points)
    {
        Write(om::Omml(0xEE, 0x81, p[0], p[1]));
        const PointI want = map.Convert(p[0], p[1]);
        PointerProbe::State seen;
        ASSERT_TRUE(m_x.WaitAt(want, true, &seen))
            << "want " << want.x << "," << want.y << " down, saw " << seen.x << "," << seen.y
            << (seen.button1 ? " down" : " up") << "\n" << m_service->Tail();
    }
    const PointI last = map.Convert(4900, 5600);
    Write(om::Omml(0xEE, 0x83, 0, 0));
    ASSERT_TRUE(m_x.WaitAt(last, false)) << m_service->Tail();

    // The front key: its word once the key window ends.
    Write(om::Omml(0xEE, 0x85, 8000, 8000));
    EXPECT_TRUE(m_udp.WaitFor("next")) << m_service->Tail();
    Write(om::Omml(0xEE, 0x83, 8000, 8000));

    // A hard side-key code: its action's word.
    Write(om::Frame(0xEE, 0xFA, 0, 0, 0, 0));
    EXPECT_TRUE(m_udp.WaitFor("anew")) << m_service->Tail();
    // A report with a wrong check byte is dropped.
    Bytes bad = om::Omml(0xEE, 0x81, 6000, 6000);
    bad[7] ^= 0x01;
    Write(bad);
    Write(om::Omml(0xEE, 0x81, 7000, 7000));
    EXPECT_TRUE(m_x.WaitAt(map.Convert(7000, 7000), true)) << m_service->Tail();
    Write(om::Omml(0xEE, 0x83, 0, 0));
    EXPECT_TRUE(m_x.WaitAt(map.Convert(7000, 7000), false));
}

// The board's line hangs up: the loop stops reading and sleeps until the stop.
TEST_F(OmmlEndToEnd, HungUpLineLeavesTheLoopIdle)
{
    ASSERT_TRUE(th::HangUp(m_ptm));   // the tty hangs up under the reader
    ASSERT_TRUE(m_service->WaitFor("KVBoardWorkOMML: the device is gone, waiting for the stop")) << m_service->Tail();
    const long before = m_service->CpuTicks();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const long used = m_service->CpuTicks() - before;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double share = static_cast<double>(used) / static_cast<double>(sysconf(_SC_CLK_TCK)) / seconds;
    EXPECT_LT(share, 0.25) << used << " ticks in " << seconds << " s: a spinning loop takes a whole core";
    EXPECT_EQ(m_service->Count("the device is gone"), 1);
    EXPECT_TRUE(m_service->Running());
}
}
