#pragma once

// A NUK board driven one report at a time through its loop step, with a
// scripted device, the recording services, a pointer control that records
// its primitives and a conversion of raw / 10.
#include "BoardDoubles.h"
#include "FakeDevice.h"
#include "KVBoardWorkNUK.h"
#include "RecordingServices.h"
#include "TestSupport.h"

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
        const int v[4] = {x, y, w, h};
        bytes[static_cast<size_t>(at)] = static_cast<unsigned char>(status);
        bytes[static_cast<size_t>(at + 1)] = static_cast<unsigned char>(id);
        for (int i = 0; i < 4; ++i)
        {
            bytes[static_cast<size_t>(at + 2 + 2 * i)] = static_cast<unsigned char>(v[i] & 0xFF);
            bytes[static_cast<size_t>(at + 3 + 2 * i)] = static_cast<unsigned char>((v[i] >> 8) & 0xFF);
        }
        return *this;
    }
};

inline Report Down(int x, int y, int w = 0, int h = 0) { return Report().c1(7, 1, x, y, w, h); }
inline Report Up(int x = 0, int y = 0) { return Report().c1(0, 1, x, y); }

class Board : public ::testing::Test
{
protected:
    void Start(const Settings& s = Settings())
    {
        m_folder = std::make_unique<th::ConfigFolder>(ConfigText(s));
        board = std::make_unique<CKVBoardWorkNUK>();
        dev = new th::FakeDevice;
        ASSERT_TRUE(board->Init(dev));
        delete board->m_pMouse;
        board->m_pMouse = mouse = new RecordingMouse;
        delete board->m_pConversion;
        board->m_pConversion = conv = new ScaledConversion;
        rec.clear();
    }
    void Rewrite(const Settings& s) { m_folder->write(ConfigText(s)); }
    std::string ConfigPath() const { return m_folder->configPath(); }

    void Feed(const Report& r) { Feed(r.bytes, static_cast<int>(r.bytes.size())); }
    void Feed(const std::vector<unsigned char>& bytes, int result)
    {
        dev->script(bytes, result);
        board->ReadStep();
    }
    void Touch(const std::vector<Report>& reports)
    {
        for (const Report& r : reports)
            Feed(r);
    }

    std::vector<std::string> Words() const { return rec.sentWords(); }
    // Dual-link pointer records as "cmd x,y".
    std::vector<std::string> Dual() const
    {
        std::vector<std::string> out;
        for (const auto& c : rec.callsOf("SendDualPointer"))
            out.push_back(std::to_string(c.args[0]) + " " + std::to_string(c.args[1]) + "," + std::to_string(c.args[2]));
        return out;
    }

    std::unique_ptr<th::ConfigFolder> m_folder;
    th::RecordingServices rec;
    std::unique_ptr<CKVBoardWorkNUK> board;   // destroyed first: its teardown writes the file
    th::FakeDevice* dev = nullptr;
    RecordingMouse* mouse = nullptr;
    ScaledConversion* conv = nullptr;
};

using Log = std::vector<std::string>;
}
