// The service from a plugged board to the X pointer: touchhub runs as its own
// process under X with an emulated NUK board (umockdev hidraw, read through
// the real hidapi), a UDP peer as the whiteboard application, and a tool on
// the IPC channel for the calibration.
#include "ServiceFixture.h"

#include "ConfigXML.h"
#include "MouseCtrlBase.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <thread>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

using namespace e2e;

namespace
{
struct Raw
{
    int x;
    int y;
};

class EndToEnd : public ServiceTest
{
protected:
    void SetUp() override
    {
        if (!Prepare())
            return;
        m_port = FreeTcpPort();
        ASSERT_GT(m_port, 0);

        // Size recognition on; the pointer follows the points unsmoothed so
        // that it can be compared with the conversion.
        std::string xml = Unsmoothed(ServiceSettings(m_port), "KVBoardWorkNUK");
        xml = SetAttribute(xml, "KVBoardWorkNUK", "DriverSet", "GESTURE_T", "1");
        xml = SetAttribute(xml, "KVBoardWorkNUK", "DriverSet", "VALUE1_T", "31");
        xml = SetAttribute(xml, "KVBoardWorkNUK", "DriverSet", "VALUE2_T", "93");
        xml = SetAttribute(xml, "KVBoardWorkNUK", "Constants", "ORIENT_RECV_DATA_SIZE", "20");
        ASSERT_NO_FATAL_FAILURE(EnterFolder(xml));
        ASSERT_NO_FATAL_FAILURE(PlugHid(0x3F2A, 0x1103));
        ASSERT_NO_FATAL_FAILURE(Serve({TH_TOUCHHUB_PROGRAM}));
        ASSERT_TRUE(m_service->WaitFor("nuk entry")) << m_service->Tail();
    }

    // A recognised stroke: the first two points are held back; from the
    // third report on the pointer is at each converted point, button 1 down;
    // after the lift it is up at the last point.
    void Stroke(const std::vector<Raw>& points, Mapping& map)
    {
        for (size_t i = 0; i < points.size(); ++i)
        {
            Write(Down(points[i].x, points[i].y));
            if (i < 2)
                continue;
            const PointI want = map.Convert(points[i].x, points[i].y);
            PointerProbe::State seen;
            ASSERT_TRUE(m_x.WaitAt(want, true, &seen))
                << "point " << i << ": want " << want.x << "," << want.y << " down, saw " << seen.x << ","
                << seen.y << (seen.button1 ? " down" : " up") << "\n" << m_service->Tail();
        }
        const PointI last = map.Convert(points.back().x, points.back().y);
        Write(Up(points.back().x, points.back().y));
        PointerProbe::State seen;
        ASSERT_TRUE(m_x.WaitAt(last, false, &seen))
            << "after the lift: saw " << seen.x << "," << seen.y << (seen.button1 ? " down" : " up");
    }

    // A stroke whose finger stays on the board: the pointer ends at the last
    // point with button 1 down.
    PointI PressWithoutLift(const std::vector<Raw>& points, Mapping& map)
    {
        for (const Raw& p : points)
            Write(Down(p.x, p.y));
        const PointI last = map.Convert(points.back().x, points.back().y);
        PointerProbe::State seen;
        EXPECT_TRUE(m_x.WaitAt(last, true, &seen))
            << "saw " << seen.x << "," << seen.y << (seen.button1 ? " down" : " up") << "\n" << m_service->Tail();
        return last;
    }

    int m_port = 0;
};

TEST_F(EndToEnd, StrokeThenCalibrationThenStrokeOnTheNewMapping)
{
    // The start report reached the board through hidapi.
    Bytes start(64, 0);
    start[0] = 0x06;
    start[1] = 0x01;
    start[2] = 0x01;
    start[3] = 0x1F;
    EXPECT_EQ(th::ReadExactly(m_ptm, 64, 5000), start);

    ASSERT_TRUE(m_udp.WaitFor("#KV@Connect@StyleNUKLJ")) << m_service->Tail();
    ASSERT_TRUE(m_udp.WaitFor("#KV@IsStart"));

    Mapping before(m_x.Width(), m_x.Height());
    m_x.Warp(3, 3);
    // Width and height 30: (60 / 2) / 10 = 3, x 5 = 15 < 31: a pen.
    const std::vector<Raw> stroke = {{8000, 8000}, {9000, 8500}, {10000, 9000}, {11000, 9500},
                                     {12000, 10000}, {13000, 10500}, {14000, 11000}};
    Stroke(stroke, before);
    EXPECT_TRUE(m_udp.WaitFor("pend")) << "size word of the stroke";
    EXPECT_EQ(m_udp.Count("moue") + m_udp.Count("earh"), 0);

    // A 4-point calibration from a tool on topic "Orient", in grid order.
    const std::vector<Raw> dots = {{2000, 1500}, {2000, 30000}, {30000, 1500}, {30000, 30000}};
    Process tool({E2E_ORIENT_CLIENT, std::to_string(m_port), "Orient", "4", "4", "60000"});
    ASSERT_TRUE(tool.WaitFor("start 1")) << tool.Output() << m_service->Tail();
    for (size_t k = 0; k < dots.size(); ++k)
    {
        // 8 skipped, 20 averaged, one that finishes the point, one spare; then
        // the lift. The last finger stays 80 reports longer, as a person's does.
        const int reports = k + 1 < dots.size() ? 30 : 110;
        for (int i = 0; i < reports; ++i)
            Write(Down(dots[k].x - 3 * (i / 30) * i, dots[k].y - 2 * (i / 30) * i));
        Write(Up(dots[k].x, dots[k].y));
        if (k + 1 == dots.size())
            Write(TrayKey(0x0A));   // handled once everything before it was
        ASSERT_TRUE(tool.WaitFor("advise fin", static_cast<int>(k) + 1)) << "point " << k << "\n" << tool.Output()
                                                                         << m_service->Tail();
    }
    // Through the pauses and the queued rest of the last touch, up to the tray
    // key behind it, the button is never pressed.
    int samples = 0;
    PointerProbe::State pressed;
    while (m_udp.Count("bpen") == 0 && m_service->Running())
    {
        const PointerProbe::State s = m_x.Query();
        ++samples;
        if (s.button1 && !pressed.button1)
            pressed = s;
    }
    EXPECT_FALSE(pressed.button1) << "pressed at " << pressed.x << "," << pressed.y << "\n" << m_service->Tail();
    EXPECT_GT(samples, 100);
    // The tool leaves on its last "fin", as the calibration tool does.
    EXPECT_EQ(tool.WaitExit(), 0) << tool.Output();
    EXPECT_EQ(tool.Count("advise fin"), 4);
    ASSERT_TRUE(m_service->WaitFor("....return true")) << m_service->Tail();
    EXPECT_FALSE(m_x.Query().button1);

    {
        CConfigXML cfg;
        ASSERT_TRUE(cfg.Load("Config/config.xml"));
        int n = 0;
        cfg.GetInt("KVBoardWorkNUK", "coordinate", "dotNum", n, 0);
        PointD got[4];
        ASSERT_TRUE(cfg.GetDoublePairs("KVBoardWorkNUK", "coordinate", "dot", 4, got));
        cfg.Close();
        EXPECT_EQ(n, 4);
        for (size_t k = 0; k < dots.size(); ++k)
        {
            EXPECT_DOUBLE_EQ(got[k].x, dots[k].x) << k;
            EXPECT_DOUBLE_EQ(got[k].y, dots[k].y) << k;
        }
    }

    // The next stroke lands on the new mapping (the service handles it once
    // the calibration's pauses are over).
    Mapping after(m_x.Width(), m_x.Height());
    for (const Raw& p : stroke)
    {
        const PointI a = before.Convert(p.x, p.y);
        const PointI b = after.Convert(p.x, p.y);
        ASSERT_FALSE(a.x == b.x && a.y == b.y) << "the calibration must change where " << p.x << "," << p.y << " lands";
    }
    Stroke(stroke, after);
    EXPECT_TRUE(m_udp.WaitFor("pend", 2));
}

TEST_F(EndToEnd, RepeatedStartDualWhileTheSecondPenSends)
{
    ASSERT_TRUE(m_udp.WaitFor("#KV@IsStart")) << m_service->Tail();
    DualPeer dual;
    ASSERT_GT(dual.port(), 0);
    const std::string startDual = "#KV@StartDual@" + std::to_string(dual.port());
    m_udp.Send(startDual);
    ASSERT_TRUE(m_service->WaitFor("hehe1")) << m_service->Tail();

    // Two pens drawing while the whiteboard application repeats its request:
    // every request replaces the link the work thread is sending through.
    const int rounds = 40;
    for (int i = 0; i < rounds; ++i)
    {
        Write(NukReport({7, 1, 3000 + 100 * i, 8000, 30, 30}, {7, 2, 25000 - 100 * i, 9000, 30, 30}));
        m_udp.Send(startDual);
        usleep(2000);
    }
    Write(NukReport({0, 1, 6900, 8000}, {0, 2, 21100, 9000}));
    ASSERT_TRUE(m_service->WaitFor("hehe1", rounds + 1)) << m_service->Tail();
    ASSERT_TRUE(dual.WaitRecords(2)) << m_service->Tail();
    EXPECT_TRUE(dual.AllPointerRecords());
    EXPECT_GE(dual.Connections(), 2);

    m_udp.Send("#KV@ShutDownDual");
    ASSERT_TRUE(m_service->WaitFor("OnRecv>>#KV@ShutDownDual")) << m_service->Tail();
    // The line comes before the request is handled; the closed links show
    // that the work thread has left the dual mode.
    const int made = rounds + 1 - m_service->Count("DualSock connect to port");
    ASSERT_TRUE(dual.WaitAllClosed(made)) << m_service->Tail();
    EXPECT_TRUE(m_service->Running()) << m_service->Tail();

    // Common mode again: the service still drives the pointer.
    Mapping map(m_x.Width(), m_x.Height());
    Stroke({{8000, 8000}, {9000, 8500}, {10000, 9000}, {11000, 9500}}, map);
}

// A stroke begun in the common mode goes on into the dual mode that the
// whiteboard application starts with its datagram: the same contact still
// drives the pointer, a second finger is the application's pen, and the
// lift of both ends each once: button 1 up, the pen's records down to up in
// order over the link.
TEST_F(EndToEnd, AStrokeGoesOnIntoTheDualModeAndItsLiftEndsBothPens)
{
    ASSERT_TRUE(m_udp.WaitFor("#KV@IsStart")) << m_service->Tail();
    DualPeer dual;
    ASSERT_GT(dual.port(), 0);
    Mapping map(m_x.Width(), m_x.Height());
    PressWithoutLift({{8000, 8000}, {9000, 8500}, {10000, 9000}}, map);

    m_udp.Send("#KV@StartDual@" + std::to_string(dual.port()));
    ASSERT_TRUE(dual.WaitConnections(1)) << m_service->Tail();
    // The work thread reads the next report once the mode is on.
    const std::vector<Raw> pointer = {{11000, 9500}, {12000, 10000}, {13000, 10500}};
    const std::vector<Raw> pen = {{24000, 9000}, {25000, 9500}, {26000, 10000}};
    for (size_t i = 0; i < pointer.size(); ++i)
        Write(NukReport({7, 1, pointer[i].x, pointer[i].y, 30, 30}, {7, 2, pen[i].x, pen[i].y, 30, 30}));
    const PointI last = map.Convert(pointer.back().x, pointer.back().y);
    PointerProbe::State seen;
    ASSERT_TRUE(m_x.WaitAt(last, true, &seen)) << "saw " << seen.x << "," << seen.y << "\n" << m_service->Tail();
    Write(NukReport({0, 1, pointer.back().x, pointer.back().y}, {0, 2, pen.back().x, pen.back().y}));
    EXPECT_TRUE(m_x.WaitAt(last, false, &seen)) << "saw " << seen.x << "," << seen.y
                                                << (seen.button1 ? " down" : " up") << "\n" << m_service->Tail();

    // The pen: to its first point, down, along its points, up at the last.
    std::vector<DualPeer::Record> want;
    auto record = [&](int cmd, const Raw& r) {
        const PointI p = map.Convert(r.x, r.y);
        want.push_back({-1, -1, cmd, p.x, p.y});
    };
    record(CMouseCtrlBase::DUAL_MOVE, pen[0]);
    record(CMouseCtrlBase::DUAL_DOWN, pen[0]);
    for (size_t i = 1; i < pen.size(); ++i)
        record(CMouseCtrlBase::DUAL_MOVE, pen[i]);
    record(CMouseCtrlBase::DUAL_UP, pen.back());
    ASSERT_TRUE(dual.WaitRecords(static_cast<int>(want.size()))) << m_service->Tail();
    EXPECT_EQ(dual.RecordList(), want);
    EXPECT_TRUE(m_service->Running());
}

// An unplugged board whose removal the hot-plug thread has not seen: every
// read fails at once. The loop gives the board up once and then sleeps.
TEST_F(EndToEnd, UnpluggedBoardLeavesTheLoopIdle)
{
    ASSERT_TRUE(m_udp.WaitFor("#KV@IsStart")) << m_service->Tail();
    Mapping map(m_x.Width(), m_x.Height());
    Stroke({{8000, 8000}, {9000, 8500}, {10000, 9000}}, map);

    ASSERT_TRUE(th::HangUp(m_ptm));   // the node hangs up under the reader
    ASSERT_TRUE(m_service->WaitFor("the device is gone, waiting for the stop")) << m_service->Tail();
    const long before = m_service->CpuTicks();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const long used = m_service->CpuTicks() - before;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double share = static_cast<double>(used) / static_cast<double>(sysconf(_SC_CLK_TCK)) / seconds;
    std::printf("touchhub CPU after the unplug: %ld ticks in %.2f s (%.1f%% of a core)\n", used, seconds,
                100.0 * share);
    EXPECT_LT(share, 0.25) << "a spinning loop takes a whole core";
    EXPECT_EQ(m_service->Count("the device is gone"), 1);
    EXPECT_TRUE(m_service->Running());
}

// The board goes in the middle of a stroke (its node hangs up under the
// reader): button 1 comes up while the service runs on, not when it ends.
TEST_F(EndToEnd, UnplugDuringAStrokeReleasesTheButton)
{
    ASSERT_TRUE(m_udp.WaitFor("#KV@IsStart")) << m_service->Tail();
    Mapping map(m_x.Width(), m_x.Height());
    const PointI last = PressWithoutLift({{8000, 8000}, {9000, 8500}, {10000, 9000}}, map);

    ASSERT_TRUE(th::HangUp(m_ptm));
    ASSERT_TRUE(m_service->WaitFor("the device is gone")) << m_service->Tail();
    PointerProbe::State seen;
    EXPECT_TRUE(m_x.WaitAt(last, false, &seen)) << "saw " << seen.x << "," << seen.y
                                                << (seen.button1 ? " down" : " up") << "\n" << m_service->Tail();
    EXPECT_TRUE(m_service->Running());
}

// The service is asked to end (SIGTERM, as at logout) in the middle of a
// stroke: button 1 is up once it has ended.
TEST_F(EndToEnd, TerminateDuringAStrokeReleasesTheButton)
{
    ASSERT_TRUE(m_udp.WaitFor("#KV@IsStart")) << m_service->Tail();
    Mapping map(m_x.Width(), m_x.Height());
    PressWithoutLift({{8000, 8000}, {9000, 8500}, {10000, 9000}}, map);
    EXPECT_EQ(m_service->Terminate(), 0) << m_service->Tail();
    const std::string tail = m_service->Tail();
    m_service.reset();
    EXPECT_FALSE(m_x.Query().button1) << tail;
}
}

namespace
{
// A camera viewer comes and goes while a HID board runs: the board is not
// the viewer's camera, so it stays on and the next stroke moves the pointer.
TEST_F(EndToEnd, CameraViewerLeavesTheTouchBoardRunning)
{
    ASSERT_TRUE(m_udp.WaitFor("#KV@IsStart")) << m_service->Tail();
    Mapping map(m_x.Width(), m_x.Height());
    m_x.Warp(3, 3);
    Stroke({{8000, 8000}, {9000, 8500}, {10000, 9000}, {11000, 9500}}, map);

    Process viewer({E2E_ORIENT_CLIENT, std::to_string(m_port), "CAMVIEWER", "x", "0", "20000"});
    ASSERT_TRUE(viewer.WaitFor("connect 1")) << viewer.Output() << m_service->Tail();
    EXPECT_EQ(viewer.WaitExit(), 0) << viewer.Output();
    EXPECT_EQ(m_service->Count("DestoryWorkThread"), 0) << m_service->Tail();
    {
        CConfigXML cfg;
        ASSERT_TRUE(cfg.LoadForReading("Config/config.xml"));
        char type[64] = {};
        EXPECT_TRUE(cfg.GetAttribute("Global", "CurrentRun", "TYPE", type, sizeof(type)));
        EXPECT_STREQ(type, "KVBoardWorkNUK");
    }

    m_x.Warp(3, 3);
    Stroke({{20000, 12000}, {21000, 12500}, {22000, 13000}, {23000, 13500}}, map);
}
}
