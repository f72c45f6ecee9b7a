#pragma once

// A NUK board driven one report at a time through its loop step, with a
// scripted device, the recording services, a pointer control that records
// its primitives and a conversion of raw / 10 (the bench's).
#include "BoardBench.h"
#include "ContactRecord.h"
#include "KVBoardWorkNUK.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace nuk
{
using Settings = th::BoardSettings;
using th::RecordingMouse;
using th::ScaledConversion;

// The board's section as shipped, with the values a test sets.
inline std::string ConfigText(const Settings& s) { return th::BoardConfigText("KVBoardWorkNUK", s); }

// One 64-byte input report.
struct Report
{
    std::vector<unsigned char> bytes = std::vector<unsigned char>(64, 0);
    Report() { bytes[0] = 0x05; }
    Report& c1(int status, int id, int x, int y, int w = 0, int h = 0) { return put(1, status, id, x, y, w, h); }
    Report& c2(int status, int id, int x, int y, int w = 0, int h = 0) { return put(11, status, id, x, y, w, h); }
    Report& byte(int at, int value)
    {
        bytes.at(static_cast<size_t>(at)) = static_cast<unsigned char>(value);
        return *this;
    }
    Report& put(int at, int status, int id, int x, int y, int w, int h)
    {
        th::PutContact(bytes, static_cast<size_t>(at), status, id, x, y, w, h);
        return *this;
    }
};

inline Report Down(int x, int y, int w = 0, int h = 0) { return Report().c1(7, 1, x, y, w, h); }
inline Report Up(int x = 0, int y = 0) { return Report().c1(0, 1, x, y); }

class Board : public ::testing::Test, protected th::BoardBench
{
protected:
    // The board on the device (null: a scripted one), its loop not begun.
    void Start(const Settings& s = Settings(), th::FakeDevice* device = nullptr)
    {
        th::BoardStart how;
        how.device = device ? device : new th::FakeDevice;
        how.beginLoop = false;
        StartBoard(board, CKVBoardWorkNUK::BOARD_TYPE, ConfigText(s), how);
        dev = Device();
    }
    void Rewrite(const Settings& s) { m_folder->write(ConfigText(s)); }
    std::string ConfigPath() const { return m_folder->configPath(); }

    using BoardBench::Feed;
    void Feed(const Report& r) { Feed(r.bytes); }
    void Touch(const std::vector<Report>& reports)
    {
        for (const Report& r : reports)
            Feed(r);
    }

    std::unique_ptr<CKVBoardWorkNUK> board;   // destroyed first: its teardown writes the file
    th::FakeDevice* dev = nullptr;
};

using Log = std::vector<std::string>;
}
