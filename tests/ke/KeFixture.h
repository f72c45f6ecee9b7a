#pragma once

// A KE camera board driven one record at a time through its loop step: a
// scripted camera device that records the search regions it is given, the
// recording services and pointer, and the real camera conversion over a
// 9-point calibration of raw = (100 + 1.5 sx, 100 + 2 sy).
#include "BoardBench.h"
#include "CameraPenRecord.h"
#include "HookClock.h"
#include "KeConfig.h"
#include "OrientProcess.h"
#include "KVBoardWorkKE.h"
#include "KVClock.h"
#include "KVGlobals.h"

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

using th::HookClock;

inline CameraPenRecord Pens(int x1, int y1, int s1, int x2 = 0, int y2 = 0, int s2 = 0)
{
    return CameraPenRecord{x1, y1, s1, x2, y2, s2};
}
inline CameraPenRecord Empty() { return CameraPenRecord{}; }

class KeBoard : public ::testing::Test, protected th::BoardBench
{
protected:
    void Start(th::BoardSettings s = th::BoardSettings())
    {
        dev = new FakeCamera;
        th::BoardStart how;
        how.device = dev;
        how.divisor = 0;   // the camera's own conversion stays: the tests calibrate it
        StartBoard(board, CKVBoardWorkKE::BOARD_TYPE, KeConfigText(s), how);
    }
    // The camera's records, not the bench's slot pens (this board has none).
    static CameraPenRecord Pens(int x1, int y1, int s1, int x2 = 0, int y2 = 0, int s2 = 0)
    {
        return ke::Pens(x1, y1, s1, x2, y2, s2);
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
        board->ReadStep();
    }
    // One touch per target of a running 4-point calibration, each long
    // enough for its point and lifted: a smaller area than the fixture's.
    void FeedFourPointCalibration()
    {
        const CameraPenRecord points[4] = {Pens(800, 600, 1), Pens(800, 1800, 1), Pens(2400, 600, 1),
                                           Pens(2400, 1800, 1)};
        const int perPoint = board->m_pOrient->SkipCount() + board->m_pOrient->RecvSize();
        for (const CameraPenRecord& p : points)
        {
            for (int i = 0; i <= perPoint; ++i)
                Feed(p);
            Feed(Empty());
        }
    }
    // "move" at the conversion of a raw point, as the pointer logs it.
    std::string MoveAt(double rx, double ry) const
    {
        const PointI p = board->m_pConversion->Convert(rx, ry);
        return "move " + std::to_string(p.x) + "," + std::to_string(p.y);
    }
    std::string DualAt(int cmd, double rx, double ry) const
    {
        const PointI p = board->m_pConversion->Convert(rx, ry);
        return std::to_string(cmd) + " " + std::to_string(p.x) + "," + std::to_string(p.y);
    }

    std::unique_ptr<CKVBoardWorkKE> board;   // destroyed first: its teardown writes the file
    FakeCamera* dev = nullptr;
};

inline CameraPenRecord Pen1(double sx, double sy, int s = CAM_PEN_DOWN)
{
    return Pens(int(RawX(sx)), int(RawY(sy)), s);
}
}
