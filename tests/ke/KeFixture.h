#pragma once

// A KE camera board driven one record at a time through its loop step: a
// scripted camera device that records the search regions it is given, the
// recording services and pointer, and the real camera conversion over a
// 9-point calibration of raw = (100 + 1.5 sx, 100 + 2 sy).
#include "BoardDoubles.h"
#include "CameraPenRecord.h"
#include "FakeDevice.h"
#include "KVBoardWorkKE.h"
#include "KVClock.h"
#include "KVGlobals.h"
#include "RecordingServices.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ke
{
using Log = std::vector<std::string>;

inline double RawX(double sx) { return 100 + 1.5 * sx; }
inline double RawY(double sy) { return 100 + 2 * sy; }

// Soft side keys on the frame, off the screen: zones 0..13 at screen x -20,
// 14..27 at x 1940, y 50 + 70 i. Key size 43, so a key takes 15 x 20 pixels each way.
inline std::string KeConfigText(const th::BoardSettings& s)
{
    std::string text = th::BoardConfigText("KVBoardWorkKE", s);
    auto replace = [&](const std::string& element, const std::string& with) {
        const size_t at = text.find("<" + element + " ");
        const size_t end = text.find("/>", at) + 2;
        text.replace(at, end - at, with);
    };
    std::string coordinate = "<coordinate dotNum=\"9\"";
    const int xs[3] = {76, 960, 1843}, ys[3] = {43, 540, 1036};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            coordinate += " dot" + std::to_string(i * 3 + j) + "=\"(" + std::to_string(RawX(xs[i])) + "," +
                          std::to_string(RawY(ys[j])) + ")\"";
    replace("coordinate", coordinate + " />");
    std::string keys = "<HOTKEY";
    for (int i = 0; i < 28; ++i)
        keys += " key" + std::to_string(i) + "=\"(" + std::to_string(i < 14 ? -20 : 1940) + ".000000," +
                std::to_string(50 + 70 * (i % 14)) + ".000000)\"";
    replace("HOTKEY", keys + " />");
    return text;
}

// The camera device as the board sees it: records, and the regions set.
class FakeCamera : public th::FakeDevice
{
public:
    void SetRegion(int right, int left, int top, int bottom) override
    {
        std::lock_guard<std::mutex> lock(m_regionMutex);
        m_regions.push_back({right, left, top, bottom});
    }
    std::vector<std::array<int, 4>> regions() const
    {
        std::lock_guard<std::mutex> lock(m_regionMutex);
        return m_regions;
    }

private:
    mutable std::mutex m_regionMutex;
    std::vector<std::array<int, 4>> m_regions;
};

inline std::vector<unsigned char> Bytes(const CameraPenRecord& r)
{
    std::vector<unsigned char> b(sizeof(r));
    std::memcpy(b.data(), &r, sizeof(r));
    return b;
}

// Stands in for the clock; runs a hook on every pause.
class HookClock : public KVClock::Source
{
public:
    HookClock() { KVClock::SetSource(this); }
    ~HookClock() override { KVClock::SetSource(nullptr); }
    void SleepMs(int ms) override
    {
        now += static_cast<std::uint64_t>(ms);
        if (onSleep)
            onSleep(ms);
    }
    std::uint64_t NowMs() override { return now; }
    std::uint64_t now = 1000000;
    std::function<void(int)> onSleep;
};

class KeBoard : public ::testing::Test
{
protected:
    void Start(th::BoardSettings s = th::BoardSettings())
    {
        m_folder = std::make_unique<th::ConfigFolder>(KeConfigText(s));
        board = std::make_unique<CKVBoardWorkKE>();
        dev = new FakeCamera;
        ASSERT_TRUE(board->Init(dev));
        delete board->m_pMouse;
        board->m_pMouse = mouse = new th::RecordingMouse("KVBoardWorkKE");
        board->BeginKeLoop();
        rec.clear();
    }
    void TearDown() override
    {
        board.reset();
        g_bSoftStarted = false;
        g_bInBoardFrame = false;
    }

    void Feed(const CameraPenRecord& r, int result = 24)
    {
        dev->script(Bytes(r), result);
        board->KeStep();
    }
    // "move" at the conversion of a raw point, as the pointer logs it.
    std::string MoveAt(double rx, double ry) const
    {
        const PointI p = board->m_pConversion->Convert(rx, ry);
        return "move " + std::to_string(p.x) + "," + std::to_string(p.y);
    }
    std::vector<std::string> Dual() const
    {
        std::vector<std::string> out;
        for (const auto& c : rec.callsOf("SendDualPointer"))
            out.push_back(std::to_string(c.args[0]) + " " + std::to_string(c.args[1]) + "," + std::to_string(c.args[2]));
        return out;
    }
    std::string DualAt(int cmd, double rx, double ry) const
    {
        const PointI p = board->m_pConversion->Convert(rx, ry);
        return std::to_string(cmd) + " " + std::to_string(p.x) + "," + std::to_string(p.y);
    }

    th::RecordingServices rec;
    std::unique_ptr<th::ConfigFolder> m_folder;
    std::unique_ptr<CKVBoardWorkKE> board;   // destroyed first: its teardown writes the file
    FakeCamera* dev = nullptr;
    th::RecordingMouse* mouse = nullptr;
};

inline CameraPenRecord Pens(int x1, int y1, int s1, int x2 = 0, int y2 = 0, int s2 = 0)
{
    return CameraPenRecord{x1, y1, s1, x2, y2, s2};
}
inline CameraPenRecord Pen1(double sx, double sy, int s = CAM_PEN_DOWN)
{
    return Pens(int(RawX(sx)), int(RawY(sy)), s);
}
inline CameraPenRecord Empty() { return CameraPenRecord{}; }
}
