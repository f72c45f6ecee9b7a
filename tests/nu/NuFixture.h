#pragma once

// The infrared frame driven one report at a time through the base loop's
// step, with a scripted device that answers the start-up exchange, the
// recording services, a recording pointer, a raw / 10 conversion and a
// clock that never waits.
#include "BoardBench.h"
#include "HookClock.h"
#include "KVBoardWorkNU.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nu
{
using Bytes = std::vector<unsigned char>;
using Log = std::vector<std::string>;
using Settings = th::BoardSettings;

using th::HookClock;

inline void Seal(Bytes& f)
{
    unsigned char x = 0;
    for (int i = 0; i < 15; ++i)
        x ^= f[static_cast<size_t>(i)];
    f[15] = x;
}

// A frame with its edges and weights; byte 15 checks it.
inline Bytes Frame(int status, int x1, int wx1, int x2, int wx2, int y1, int wy1, int y2, int wy2)
{
    Bytes f(16, 0);
    f[0] = 0x5A;
    f[1] = 0x01;
    f[2] = static_cast<unsigned char>(status);
    const int v[8] = {x1, wx1, x2, wx2, y1, wy1, y2, wy2};
    for (int axis = 0; axis < 2; ++axis)
        for (int edge = 0; edge < 2; ++edge)
        {
            const size_t at = 3 + 6 * static_cast<size_t>(axis) + 3 * static_cast<size_t>(edge);
            const int pos = v[4 * axis + 2 * edge];
            f[at] = static_cast<unsigned char>((pos >> 8) & 0xFF);
            f[at + 1] = static_cast<unsigned char>(pos & 0xFF);
            f[at + 2] = static_cast<unsigned char>(v[4 * axis + 2 * edge + 1]);
        }
    Seal(f);
    return f;
}

// A touch whose raw point is exactly (rawX, rawY): one-unit-wide edges
// weighted to the fraction byte.
inline Bytes At(int status, int rawX, int rawY)
{
    const int fx = rawX & 0xFF, fy = rawY & 0xFF;
    return Frame(status, rawX >> 8, fx, (rawX >> 8) + 1, 255 - fx, rawY >> 8, fy, (rawY >> 8) + 1, 255 - fy);
}

// A touch whose box is diameter wide and 0 high (so its size is diameter).
inline Bytes Sized(int status, int diameter, int x1 = 100, int y1 = 60)
{
    return Frame(status, x1, 128, x1 + diameter, 128, y1, 0, y1, 0);
}

inline Bytes Release() { return Frame(0xAA, 0, 0, 0, 0, 0, 0, 0, 0); }

// A start-up frame: status, then bytes 3 to 5.
inline Bytes Exchange(int status, int b3 = 0, int b4 = 0, int b5 = 0)
{
    Bytes f(16, 0);
    f[2] = static_cast<unsigned char>(status);
    f[3] = static_cast<unsigned char>(b3);
    f[4] = static_cast<unsigned char>(b4);
    f[5] = static_cast<unsigned char>(b5);
    Seal(f);
    return f;
}
inline Bytes Query() { return Exchange(0xF8, 0x35); }
inline Bytes Done() { return Exchange(0xF8, 0x3B); }

// A command to the frame as it must be written.
inline Bytes Command(int opcode, int b3 = 0, int b4 = 0)
{
    Bytes c(16, 0);
    c[0] = 0xEE;
    c[1] = 0xCC;
    c[2] = static_cast<unsigned char>(opcode);
    c[3] = static_cast<unsigned char>(b3);
    c[4] = static_cast<unsigned char>(b4);
    Seal(c);
    return c;
}

// The shortest exchange a frame can give: nothing stale, a query, done.
inline void ScriptShortExchange(th::FakeDevice& dev)
{
    dev.scriptMiss(0);
    dev.script(Query());
    dev.script(Done());
}

inline DeviceInfo FrameInfo(int kind = KIND_HID)
{
    DeviceInfo info = th::FakeDevice::DefaultInfo();
    info.type = 7;
    info.kind = kind;
    return info;
}

class Board : public ::testing::Test, protected th::BoardBench
{
protected:
    // The board made, given its device and started (Init and the loop's
    // start), with the short exchange unless the test scripts its own.
    void Start(const Settings& s = Settings(), int kind = KIND_HID, th::FakeDevice* device = nullptr)
    {
        board.reset();
        CKVBoardWorkNU::s_iB2Count = 0;
        dev = device ? device : new th::FakeDevice(FrameInfo(kind));
        if (!device)
            ScriptShortExchange(*dev);
        th::BoardStart how;
        how.device = dev;
        StartBoard(board, CKVBoardWorkNU::BOARD_TYPE, th::BoardConfigText("KVBoardWorkNU", s), how);
        writesAtStart = dev->writes().size();
    }
    using BoardBench::Feed;
    void Feed(const std::vector<Bytes>& frames)
    {
        for (const Bytes& f : frames)
            Feed(f);
    }
    // Writes since the board was started.
    std::vector<Bytes> NewWrites() const
    {
        const auto all = dev->writes();
        return std::vector<Bytes>(all.begin() + static_cast<long>(writesAtStart), all.end());
    }

    HookClock clock;
    std::unique_ptr<CKVBoardWorkNU> board;   // destroyed first: its teardown writes the file
    th::FakeDevice* dev = nullptr;
    size_t writesAtStart = 0;
};
}
