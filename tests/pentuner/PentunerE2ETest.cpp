// The settings tool with the real service and the emulated NUK board: the
// dialog turns the size test on, touches of a known size show their class,
// OK stores new thresholds, and the service sorts the next stroke by them.
#include "PentunerView.h"
#include "ToolService.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace pentuner_view;

class PentunerService : public tools::ServiceTest
{
protected:
    std::string Tune(std::string xml) override
    {
        for (const auto& [attr, value] : std::vector<std::pair<const char*, const char*>>{
                 {"GESTURE_T", "1"}, {"VALUE1_T", "31"}, {"VALUE2_T", "93"}})
            xml = e2e::SetAttribute(xml, "KVBoardWorkNUK", "DriverSet", attr, value);
        // The pointer rests where the touch is, unsmoothed.
        xml = e2e::SetAttribute(xml, "KVBoardWorkNUK", "Constants", "RC1", "1.0");
        return e2e::SetAttribute(xml, "KVBoardWorkNUK", "Constants", "RC2", "0");
    }
    // A short touch at screen point (x, y) whose measured size is value:
    // width and height of 10 x value give (2 x 10 x value / 2) / 10.
    void Touch(int x, int y, int value)
    {
        const int rx = x * 32767 / m_x->Width(), ry = y * 32767 / m_x->Height();
        for (int i = 0; i < 5; ++i)
            Write(e2e::Down(rx + i, ry, 10 * value, 10 * value));
        const int released = m_service->Count("OnReleaseT");
        Write(e2e::Up(rx + 4, ry));
        // The service's release has reached the X pointer before the test
        // takes the pointer over again.
        ASSERT_TRUE(m_service->WaitFor("OnReleaseT", released + 1)) << m_service->Tail();
        e2e::PointerProbe probe;
        ASSERT_TRUE(Until([&] { return !probe.Query().button1; }));
    }
    int SizeWords()
    {
        int n = 0;
        for (const char* w : {"pend", "moue", "earh"})
            n += m_udp.Count(w);
        return n;
    }
};

TEST_F(PentunerService, SizeTestShowsTheClassAndOKSortsTheNextStrokeByTheNewThresholds)
{
    e2e::Process& tool = StartTool(PENTUNER_PROGRAM);
    const XID window = m_x->WaitFor(tool.pid(), kTitle);
    ASSERT_NE(window, 0UL) << tool.Output();
    ASSERT_TRUE(m_x->Focus(window));
    const Layout l = FindLayout(*m_x, window);
    ASSERT_TRUE(l.ok) << tool.Output();
    std::pair<int, int> thumbs;
    ASSERT_TRUE(WaitThumbs(*m_x, l, {101, 223}, &thumbs)) << thumbs.first << "," << thumbs.second;   // 31, 93

    // The test area's middle, where the pointer stays for the touches.
    const int cx = l.ax + l.aw / 2, cy = l.ay + l.ah / 2;
    MoveTo(*m_x, cx, cy);
    const int words = SizeWords();

    // Size 3 (15 < 31): the pen; size 10 (50): the mouse. The size test
    // sends no size word to the application.
    std::string cursor;
    ASSERT_NO_FATAL_FAILURE(Touch(cx, cy, 3));
    ASSERT_TRUE(tool.WaitFor("data:3\n")) << tool.Output() << m_service->Tail();
    EXPECT_TRUE(WaitCursor("pen", &cursor)) << cursor;
    ASSERT_NO_FATAL_FAILURE(Touch(cx, cy, 10));
    ASSERT_TRUE(tool.WaitFor("data:10\n")) << tool.Output() << m_service->Tail();
    EXPECT_TRUE(WaitCursor("mouse", &cursor)) << cursor;

    // The left thumb from 31 to 60, then OK.
    EXPECT_TRUE(DragThumb(*m_x, l, 106, 159, {154, 223}, &thumbs)) << thumbs.first << "," << thumbs.second;
    const auto ok = ButtonAt(l, OK);
    Click(*m_x, ok.first, ok.second);
    EXPECT_EQ(tool.WaitExit(), 0) << tool.Output();
    EXPECT_TRUE(m_service->WaitFor("**KVLog**VALUE1>>60 VALUE2>>93 m_bGesture>>1")) << m_service->Tail();
    EXPECT_EQ(SizeWords(), words) << "size words during the size test";

    // Size 10 is a pen under 60/93 (it was a mouse under 31/93).
    const int pens = m_udp.Count("pend");
    ASSERT_NO_FATAL_FAILURE(Touch(cx, cy, 10));
    EXPECT_TRUE(m_udp.WaitFor("pend", pens + 1)) << m_service->Tail();
    EXPECT_EQ(m_udp.Count("moue"), 0);
}
}
