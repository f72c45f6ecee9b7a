// The GAN and GANCWZ boards end to end: the service program serving a board
// named on its command line, an emulated HID board through hidapi, the X
// pointer read back and the whiteboard application's UDP end.
#include "ContactRecord.h"
#include "ServiceFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <thread>
#include <unistd.h>

using namespace e2e;

namespace
{
struct BoardCase
{
    int type;
    const char* section;
    const char* style;
    int reportId;
    int down;   // status of a down contact
};

const BoardCase kGan = {20, "KVBoardWorkGAN", "StyleGAN", 0x01, 7};
const BoardCase kGancwz = {23, "KVBoardWorkGANC", "StyleGANC", 0x0A, 1};

class GanEndToEnd : public ServiceTest
{
protected:
    void Begin(const BoardCase& board)
    {
        m_case = board;
        if (!Prepare())
            return;
        // Unsmoothed, so that the pointer can be compared with the conversion; soft keys on.
        std::string xml = Unsmoothed(ServiceSettings(), board.section);
        xml = SetAttribute(xml, board.section, "Flag", "Enable_Soft_Sidekey", "1");
        ASSERT_NO_FATAL_FAILURE(EnterFolder(xml));
        ASSERT_NO_FATAL_FAILURE(PlugHid(0x1D2C, 0x0A20));
        ASSERT_NO_FATAL_FAILURE(Serve({TH_BOARD_SERVICE_PROGRAM, "--board", BoardArg(0x1D2C, 0x0A20, KIND_HID, board.type)}));
        ASSERT_TRUE(m_udp.WaitFor(std::string("#KV@Connect@") + board.style, 1, 30000)) << m_service->Tail();
    }

    Bytes Touch(int status, int x, int y) const
    {
        Bytes r(64, 0);
        r[0] = static_cast<unsigned char>(m_case.reportId);
        th::PutContact(r, th::ContactAt(0), status, 1, x, y);
        if (m_case.type == 23)
            r[53] = 1;
        return r;
    }
    // Down, moves and the lift: button 1 follows, the pointer is at each point.
    void Stroke(const std::vector<std::pair<int, int>>& points)
    {
        Mapping map(m_x.Width(), m_x.Height());
        for (const auto& p : points)
        {
            Write(Touch(m_case.down, p.first, p.second));
            const PointI want = map.Convert(p.first, p.second);
            PointerProbe::State seen;
            ASSERT_TRUE(m_x.WaitAt(want, true, &seen, 20000))
                << "want " << want.x << "," << want.y << " down, saw " << seen.x << "," << seen.y
                << (seen.button1 ? " down" : " up") << "\n" << m_service->Tail();
        }
        const PointI last = map.Convert(points.back().first, points.back().second);
        Write(Touch(0, points.back().first, points.back().second));
        PointerProbe::State seen;
        ASSERT_TRUE(m_x.WaitAt(last, false, &seen, 20000)) << "after the lift: saw " << seen.x << "," << seen.y;
    }
    bool WaitForPrefix(const std::string& prefix, int times, int ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end)
        {
            int n = 0;
            for (const std::string& d : m_udp.Datagrams())
                n += d.rfind(prefix, 0) == 0;
            if (n >= times)
                return true;
            m_udp.WaitFor("\x01never", 1, 50);   // a short wait for the next datagram
        }
        return false;
    }

    BoardCase m_case{};
};

TEST_F(GanEndToEnd, GanStrokeSideKeyAndSilence)
{
    Begin(kGan);
    if (IsSkipped() || HasFatalFailure())
        return;
    Bytes start(64, 0);
    start[0] = 0x02;
    start[1] = 0x01;
    start[2] = 0x01;
    EXPECT_EQ(th::ReadExactly(m_ptm, 64, 5000), start) << "the start report reached the board";
    m_x.Warp(3, 3);
    Stroke({{8000, 9000}, {9000, 9500}, {10000, 10000}, {11000, 10500}});
    // Zone 5 of the shipped keys: its word once its window ends.
    Write(Touch(7, 300, 12900));
    Write(Touch(0, 300, 12900));
    EXPECT_TRUE(m_udp.WaitFor("bpen", 1, 20000)) << m_service->Tail();
    // Silent past the miss limit: withdrawn once; back with the next report.
    EXPECT_TRUE(WaitForPrefix("#KV@DisConnect", 1, 30000)) << m_service->Tail();
    EXPECT_EQ(m_udp.Count(std::string("#KV@Connect@") + kGan.style), 1);
    Write(Touch(0, 8000, 9000));
    EXPECT_TRUE(m_udp.WaitFor(std::string("#KV@Connect@") + kGan.style, 2, 20000)) << m_service->Tail();
    Stroke({{8000, 9000}, {12000, 9000}});
}

TEST_F(GanEndToEnd, GancwzStrokeAndKeyReport)
{
    Begin(kGancwz);
    if (IsSkipped() || HasFatalFailure())
        return;
    const Bytes head = {0x09, 0x53, 0x73, 0x01, 0xCC, 0x03, 0x00, 0x00, 0x00, 0x20};
    Bytes start(64, 0);
    std::copy(head.begin(), head.end(), start.begin());
    EXPECT_EQ(th::ReadExactly(m_ptm, 64, 5000), start) << "the start report reached the board";
    m_x.Warp(3, 3);
    Stroke({{8000, 9000}, {9000, 9500}, {10000, 10000}});
    // A 16-byte key report, pressed on zone 5, then released.
    Bytes key(16, 0);
    key[0] = 0x12;
    key[2] = 0xFF;
    key[3] = 300 & 0xFF;
    key[4] = 300 >> 8;
    key[5] = 12900 & 0xFF;
    key[6] = 12900 >> 8;
    Write(key);
    EXPECT_TRUE(m_udp.WaitFor("bpen", 1, 20000)) << m_service->Tail();
    key[2] = 0x00;
    Write(key);
    ASSERT_TRUE(m_service->WaitFor("12 00 00 2C 01")) << m_service->Tail();
    PointerProbe::State seen = m_x.Query();
    EXPECT_FALSE(seen.button1) << "a key report is no touch";
    Stroke({{12000, 9000}, {13000, 9000}});
}
}
