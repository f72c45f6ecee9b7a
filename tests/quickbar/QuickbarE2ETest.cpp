// The side-key tool with the real service: touchhub runs the emulated NUK
// board (umockdev hidraw through the real hidapi), quickbar is driven
// through X, and the emulated board touches the keys the window marks.
#include "SidekeyArt.h"
#include "SideKeyLayout.h"
#include "ToolService.h"

#include "ConfigXML.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using e2e::Process;

namespace
{
using Clock = std::chrono::steady_clock;

std::uint32_t Packed(const SidekeyArt::Rgb& c) { return (unsigned(c.r) << 16) | (unsigned(c.g) << 8) | c.b; }

struct Raw
{
    int x;
    int y;
};

// Where the printed key of icon i sits in board units: the board's 0..32767
// range laid over the screen.
Raw RawOf(int icon, int w, int h)
{
    SideKeyLayout::Centre c[SideKeyLayout::kIcons];
    SideKeyLayout::Centres(w, h, c);
    return {static_cast<int>(c[icon].x * 32767 / w), static_cast<int>(c[icon].y * 32767 / h)};
}

class QuickbarService : public tools::ServiceTest
{
protected:
    std::string Tune(std::string xml) override
    {
        xml = e2e::SetAttribute(xml, "KVBoardWorkNUK", "Flag", "Enable_Soft_Sidekey", "0");
        return e2e::SetAttribute(xml, "KVBoardWorkNUK", "Constants", "ORIENT_RECV_DATA_SIZE", "20");
    }
    // One touch held long enough for the collector (8 skipped, 20 averaged), then the lift.
    void Touch(Raw p)
    {
        for (int i = 0; i < 30; ++i)
            Write(e2e::Down(p.x, p.y));
        Write(e2e::Up(p.x, p.y));
    }
    // The icon that the matching window marks as the one to touch, once it
    // is another than previous; -1 when none.
    int MarkedIcon(int previous = -1, int ms = 10000)
    {
        SideKeyLayout::Centre c[SideKeyLayout::kIcons];
        SideKeyLayout::Centres(m_x->Width(), m_x->Height(), c);
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        do
        {
            const tools::Screen::Image img = m_x->Grab(0, 0, m_x->Width(), m_x->Height());
            for (int i = 0; i < SideKeyLayout::kIcons; ++i)
            {
                const SideKeyLayout::Corner k = SideKeyLayout::IconCorner(c[i]);
                if (i != previous && img.At(k.x, k.y) == Packed(SidekeyArt::StateFrame(SideKeyLayout::CURRENT)))
                    return i;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        } while (Clock::now() < end);
        return -1;
    }
    // The settings dialog, the box checked, Set: the matching window.
    bool OpenMatching(Process& tool)
    {
        const XID dialog = m_x->WaitFor(tool.pid(), "Soft shortcut setup");
        if (!dialog || !m_x->Focus(dialog))
            return false;
        m_x->Key("space");
        for (int i = 0; i < 3; ++i)
            m_x->Key("Tab");
        m_x->Key("space");
        return tool.WaitFor("Onset\n") && MarkedIcon() == 0;
    }
};

TEST_F(QuickbarService, FourTouchesAtTheMarkedKeysCalibrateTheSideKeys)
{
    Process& tool = StartTool(QUICKBAR_PROGRAM);
    ASSERT_TRUE(OpenMatching(tool)) << tool.Output() << m_service->Tail();

    std::vector<int> order;
    for (int k = 0; k < 4; ++k)
    {
        const int icon = MarkedIcon(order.empty() ? -1 : order.back());
        ASSERT_GE(icon, 0) << "step " << k << "\n" << tool.Output();
        order.push_back(icon);
        Touch(RawOf(icon, m_x->Width(), m_x->Height()));
        ASSERT_TRUE(tool.WaitFor("Onadvise", k + 1)) << "step " << k << "\n" << tool.Output() << m_service->Tail();
    }
    EXPECT_EQ(order, (std::vector<int>{0, 13, 14, 27}));
    EXPECT_EQ(tool.WaitExit(), 0) << tool.Output();
    EXPECT_EQ(tool.Count("wx assertion failed"), 0) << tool.Output();

    // The service stored 28 zones between the four touched keys.
    PointD zones[SideKeyLayout::kIcons];
    {
        CConfigXML cfg;
        ASSERT_TRUE(cfg.Load("Config/config.xml"));
        ASSERT_TRUE(cfg.GetDoublePairs("KVBoardWorkNUK", "HOTKEY", "key", SideKeyLayout::kIcons, zones));
        int enable = -1;
        cfg.GetInt("KVBoardWorkNUK", "Flag", "Enable_Soft_Sidekey", enable, -1);
        EXPECT_EQ(enable, 1);
    }
    for (int icon : {0, 13, 14, 27})
    {
        const Raw r = RawOf(icon, m_x->Width(), m_x->Height());
        EXPECT_DOUBLE_EQ(zones[icon].x, r.x) << icon;
        EXPECT_DOUBLE_EQ(zones[icon].y, r.y) << icon;
    }
    for (int i = 1; i < 13; ++i)
    {
        EXPECT_NEAR(zones[i].y - zones[i - 1].y, (zones[13].y - zones[0].y) / 13, 1e-6) << i;
        EXPECT_NEAR(zones[14 + i].y - zones[13 + i].y, (zones[27].y - zones[14].y) / 13, 1e-6) << i;
    }

    // A touch on zone 1 is the save key now; its word goes out once its
    // double-press window has ended.
    const int before = m_udp.Count("save");
    Write(e2e::Down(static_cast<int>(zones[1].x), static_cast<int>(zones[1].y)));
    Write(e2e::Up(static_cast<int>(zones[1].x), static_cast<int>(zones[1].y)));
    EXPECT_TRUE(m_udp.WaitFor("save", before + 1)) << m_service->Tail();
    // And zone 16 on the right edge is the previous-page key.
    Write(e2e::Down(static_cast<int>(zones[16].x), static_cast<int>(zones[16].y)));
    Write(e2e::Up(static_cast<int>(zones[16].x), static_cast<int>(zones[16].y)));
    EXPECT_TRUE(m_udp.WaitFor("prev")) << m_service->Tail();
}

TEST_F(QuickbarService, StartingTheCalibrationToolEndsTheMatchingWithoutSaving)
{
    Process& tool = StartTool(QUICKBAR_PROGRAM);
    ASSERT_TRUE(OpenMatching(tool)) << tool.Output() << m_service->Tail();
    Touch(RawOf(0, m_x->Width(), m_x->Height()));
    ASSERT_TRUE(tool.WaitFor("Onadvise")) << tool.Output() << m_service->Tail();
    const std::string before = th::ReadFile("Config/config.xml");

    Process& aligner = StartTool(ALIGNER_PROGRAM);
    ASSERT_TRUE(tool.WaitFor("oNDisconnect()")) << tool.Output() << aligner.Output();
    EXPECT_EQ(tool.WaitExit(), 0) << tool.Output();
    EXPECT_EQ(tool.Count("wx assertion failed"), 0) << tool.Output();
    EXPECT_EQ(th::ReadFile("Config/config.xml"), before);
    // The calibration tool has taken over the conversation.
    EXPECT_TRUE(aligner.WaitFor("workType:KVBoardWorkNUK")) << aligner.Output();
    EXPECT_TRUE(aligner.Running());
}
}
