#pragma once

// The calibration tool started as its own process on the suite's X display,
// its windows found, typed into and read back (shared by the tool tests).
#include "E2EHarness.h"
#include "ToolFixture.h"
#include "ToolHarness.h"

#include "CalibGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace aligner_test
{

using tools::FakeServer;
using tools::Screen;

const char* const kDialogTitle = "ZUBoard OM FA Drivers";
// How long a wait for a state of the tool may take: generous, as a
// sanitized build on a loaded machine starts and draws slowly.
constexpr int kLongWaitMs = 60000;

inline std::string Config(const std::string& type, int port)
{
    std::string xml = e2e::ShippedConfig();
    xml = e2e::SetAttribute(xml, "Global", "port", "num", std::to_string(port));
    return e2e::SetAttribute(xml, "Global", "CurrentRun", "TYPE", type);
}

// The tool's windows as a person works them, on any screen.

// Selects the k-th mode of the column (from the top) with the keyboard
// and presses OK: Shift+Tab twice reaches the selected radio button.
inline void ChooseMode(Screen& x, int k)
{
    x.Key("Tab", {"Shift_L"});
    x.Key("Tab", {"Shift_L"});
    for (int i = 0; i < 3; ++i)
        x.Key("Up");
    for (int i = 0; i < k; ++i)
        x.Key("Down");
    x.Key("Tab");
    x.Key("Tab");
    x.Key("Return");
}

// Which target picture covers the 30 x 30 square at corner: 'r', 'g', 'G'
// (grey), '-' nothing, '?' a mixture or a square not fully covered.
inline char TargetAt(Screen& screen, int x, int y)
{
    const Screen::Image img = screen.Grab(x, y, 30, 30);
    if (img.px.empty())
        return '?';
    int red = 0, green = 0, grey = 0, minX = 99, minY = 99, maxX = -1, maxY = -1;
    for (int j = 0; j < 30; ++j)
        for (int i = 0; i < 30; ++i)
        {
            const std::uint32_t p = img.px[static_cast<size_t>(j * 30 + i)];
            int* c = p == 0xDC0000 ? &red : p == 0x00A000 ? &green : p == 0x808080 ? &grey : nullptr;
            if (!c)
                continue;
            ++*c;
            minX = std::min(minX, i), minY = std::min(minY, j), maxX = std::max(maxX, i), maxY = std::max(maxY, j);
        }
    if (red + green + grey == 0)
        return '-';
    // The cross hair spans the picture: it lies exactly on the square.
    if (minX != 0 || minY != 0 || maxX != 29 || maxY != 29)
        return '?';
    if (red && !green && !grey)
        return 'r';
    if (green && !red && !grey)
        return 'g';
    if (grey && !red && !green)
        return 'G';
    return '?';
}

// The colours of all n targets, in grid order, as the screen shows them.
inline std::string Shown(Screen& x, int n)
{
    std::string out;
    for (int k = 0; k < n; ++k)
    {
        const PointD c = CalibGrid::TargetOf(n, k, x.Width(), x.Height());
        out += TargetAt(x, static_cast<int>(c.x - 15), static_cast<int>(c.y - 15));
    }
    return out;
}

inline bool WaitShown(Screen& x, int n, const std::string& want, std::string* seen = nullptr)
{
    std::string got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLongWaitMs);
    while (std::chrono::steady_clock::now() < end)
    {
        got = Shown(x, n);
        if (got == want)
            break;
        usleep(20000);
    }
    if (seen)
        *seen = got;
    return got == want;
}

class Aligner : public tools::ToolTest
{
protected:
    void SetUp() override
    {
        ToolTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(m_x.ok());
    }

    e2e::Process& Start() { return StartTool(ALIGNER_PROGRAM); }

    // The mode dialog of tool, focused as a window manager would.
    unsigned long Dialog(e2e::Process& tool)
    {
        const unsigned long w = m_x.WaitFor(tool.pid(), kDialogTitle, 0, kLongWaitMs);
        EXPECT_NE(w, 0UL) << tool.Output();
        if (w)
        {
            EXPECT_TRUE(m_x.Focus(w));
        }
        return w;
    }

    void ChooseMode(int k) { aligner_test::ChooseMode(m_x, k); }

    // The point count that OK starts after choosing the k-th mode.
    int StartedCount(const std::string& type, int k)
    {
        FakeServer server;
        tools::ToolFolder folder(Config(type, server.port()));
        e2e::Process& tool = Start();
        if (!Dialog(tool))
            return -1;
        if (k >= 0)
            ChooseMode(k);
        else
            m_x.Key("Return");
        int count = -1;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLongWaitMs);
        while (count < 0 && std::chrono::steady_clock::now() < end)
        {
            for (const std::string& line : server.Lines())
                if (line.rfind("start ", 0) == 0)
                    count = std::atoi(line.c_str() + 6);
            if (count < 0)
                usleep(10000);
        }
        tool.Terminate();
        return count;
    }

    // The target window (full screen) of tool.
    unsigned long Targets(e2e::Process& tool)
    {
        const unsigned long w = m_x.WaitFor(tool.pid(), "", m_x.Width(), kLongWaitMs);
        EXPECT_NE(w, 0UL) << tool.Output();
        return w;
    }

    // The 4-point target window of tool, opened from its mode dialog: 0 when
    // a step on the way failed (each failure is reported).
    unsigned long FourTargets(e2e::Process& tool, FakeServer& server)
    {
        if (!Dialog(tool))
            return 0;
        ChooseMode(0);
        const bool started = server.WaitFor("start 4");
        EXPECT_TRUE(started) << tool.Output();
        return started ? Targets(tool) : 0;
    }

    char TargetAt(int x, int y) { return aligner_test::TargetAt(m_x, x, y); }
    std::string Shown(int n) { return aligner_test::Shown(m_x, n); }
    bool WaitShown(int n, const std::string& want, std::string* seen = nullptr)
    {
        return aligner_test::WaitShown(m_x, n, want, seen);
    }

    Screen m_x;
};


}
