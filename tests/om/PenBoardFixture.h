#pragma once

// A serial pen board made by the factory, driven one pass of the base loop
// at a time with a scripted device, the recording services, a recording
// pointer and a raw / 10 conversion on a 1920 x 1080 screen.
#include "BoardBench.h"
#include "HookClock.h"
#include "KVClock.h"
#include "KVGlobals.h"
#include "OmReports.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace om
{
using Log = std::vector<std::string>;

struct PenSettings
{
    th::BoardSettings board;
    std::string penSet = "Is_Default=\"0\" FRONT=\"1\" BACK=\"2\"";   // attributes of OMPANSET; empty: no element
    int speedFirst = -1;                                              // Is_SpeedFirst; -1: not in the file
};

// The board's section as the rig writes it, with the second column of side-key
// zones moved within the pen boards' reach (raw x 16000) and OMPANSET.
inline std::string PenConfigText(const std::string& workType, const PenSettings& s)
{
    std::string text = th::BoardConfigText(workType, s.board);
    for (size_t at; (at = text.find("32467.000000")) != std::string::npos;)
        text.replace(at, 12, "16000.000000");
    if (!s.penSet.empty())
        text.replace(text.find("  </" + workType + ">"), 0, "    <OMPANSET " + s.penSet + " />\n");
    if (s.speedFirst >= 0)
        text.replace(text.find("Is_Had_Hand"), 0, "Is_SpeedFirst=\"" + std::to_string(s.speedFirst) + "\" ");
    return text;
}

using th::HookClock;

class PenBoard : public ::testing::Test, protected th::BoardBench
{
protected:
    void Start(int boardType, const PenSettings& s = PenSettings(), bool hardKeys = false)
    {
        g_bSoftStarted = false;
        g_bInBoardFrame = false;
        dev = new th::FakeDevice(InfoOf(boardType));
        dev->m_bHardKeys = hardKeys ? 1 : 0;
        th::BoardStart how;
        how.device = dev;
        StartBoard(board, boardType, PenConfigText(boardType == 16 ? "KVBoardWorkWY" : "KVBoardWorkOMML", s), how);
    }
    void TearDown() override
    {
        board.reset();
        m_folder.reset();
        g_bSoftStarted = false;
        g_bInBoardFrame = false;
    }
    // A pass with nothing from the device: runs what was posted to the work thread.
    void Pass() { Feed(Bytes(8, 0), 0); }

    HookClock clock{1000};
    std::unique_ptr<CKVBoardWorkBase> board;   // destroyed first: its teardown writes the file
    th::FakeDevice* dev = nullptr;
};
}
