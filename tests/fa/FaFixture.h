#pragma once

// An FA or FAL board driven one loop pass at a time: the factory's object, a
// scripted device, the recording services, a recording pointer, screen =
// raw, soft side-key zones inside the 12-bit range and a clock that moves
// only when told.
#include "BoardBench.h"
#include "FaReports.h"
#include "HookClock.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace fa
{
using Log = std::vector<std::string>;

// Zone i: x 100 (0 to 13) or 4000 (14 to 27), y 200 + 250 (i mod 14).
inline int ZoneX(int zone) { return zone < 14 ? 100 : 4000; }
inline int ZoneY(int zone) { return 200 + 250 * (zone % 14); }

std::string ConfigText(const std::string& workType, const th::BoardSettings& s);

class FaBoard : public ::testing::Test, protected th::BoardBench
{
protected:
    void TearDown() override;
    void Start(int boardType, const th::BoardSettings& s = th::BoardSettings(), bool hardKeys = false);
    const char* WorkType() const;

    void Miss(int result = 0) { Feed(Bytes(8, 0), result); }
    // The side-key window ends: the pending key fires.
    void EndKeyWindow();

    // Words sent to the whiteboard application and posted commands, in order:
    // "send earh", "post 0", ...
    Log Outside() const;
    int Queries() const;   // start queries written to the device
    int Ups() const;       // button releases of the pointer

    int m_iType = 0;
    th::HookClock clock{100000};
    std::unique_ptr<CKVBoardWorkBase> board;
    th::FakeDevice* dev = nullptr;
};
}
