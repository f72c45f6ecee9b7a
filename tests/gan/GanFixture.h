#pragma once

// A GAN-family board made by the factory from its BoardType, driven one loop
// pass at a time with a scripted device, the recording services, a pointer
// control that records its primitives, a raw / 10 conversion and a clock
// that never waits; what each pass prints is kept.
#include "BoardBench.h"
#include "BoardFactory.h"
#include "ContactRecord.h"
#include "HookClock.h"
#include "KVBoardWorkGanFamily.h"
#include "KVGlobals.h"
#include "SidekeyProcess.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gan
{
using Bytes = std::vector<unsigned char>;
using Log = std::vector<std::string>;
using th::BoardSettings;

// One report as the board sends it: 64 bytes (or 16 for a GANCWZ key report).
struct Report
{
    Bytes bytes;
    explicit Report(int id, size_t length = 64) : bytes(length, 0) { bytes[0] = static_cast<unsigned char>(id); }
    // Contact record n (0 is the first) at byte 1 + 10 n.
    Report& c(int n, int status, int x, int y, int w = 0, int h = 0, int id = -1)
    {
        th::PutContact(bytes, th::ContactAt(n), status, id < 0 ? n + 1 : id, x, y, w, h);
        return *this;
    }
    Report& byte(size_t at, int value)
    {
        bytes.at(at) = static_cast<unsigned char>(value);
        return *this;
    }
};

// The report id and down status of each class.
inline int IdOf(int type) { return type == 21 ? 0x0B : type == 23 ? 0x0A : 0x01; }
inline int DownOf(int type) { return type == 23 ? 1 : 7; }
// Contact 1 down (the class's down status) at raw (x, y); on GANCWZ a frame of one.
inline Report Down(int type, int x, int y, int w = 0, int h = 0)
{
    Report r = Report(IdOf(type)).c(0, DownOf(type), x, y, w, h);
    if (type == 23)
        r.byte(53, 1);
    return r;
}
inline Report Up(int type, int x = 0, int y = 0)
{
    Report r = Report(IdOf(type)).c(0, 0, x, y);
    if (type == 23)
        r.byte(53, 1);
    return r;
}

class GanTest : public ::testing::Test, protected th::BoardBench
{
protected:
    void TearDown() override
    {
        board.reset();
        g_bSoftStarted = false;
    }

    void Start(int type, const BoardSettings& s = BoardSettings(), th::FakeDevice* device = nullptr)
    {
        m_type = type;
        keepPrinted = true;
        printed.clear();
        th::BoardStart how;
        how.device = device ? device : new th::FakeDevice;
        StartBoard(board, type, th::BoardConfigText(type <= 21 ? "KVBoardWorkGAN" : "KVBoardWorkGANC", s), how);
        dev = Device();
        lastPrinted = startOutput;
    }

    using BoardBench::Feed;
    void Feed(const Report& r) { Feed(r.bytes, static_cast<int>(r.bytes.size())); }
    void Feed(const std::vector<Report>& reports)
    {
        for (const Report& r : reports)
            Feed(r);
    }
    void Miss() { Feed(Bytes(64, 0), 0); }

    Report Dn(int x, int y, int w = 0, int h = 0) const { return Down(m_type, x, y, w, h); }
    Report Lift(int x = 0, int y = 0) const { return Up(m_type, x, y); }
    Report Two(int x1, int y1, int x2, int y2, int s1 = 7, int s2 = 7) const
    {
        return Report(IdOf(m_type)).c(0, s1, x1, y1).c(1, s2, x2, y2);
    }

    int Calls(const std::string& what) const { return static_cast<int>(rec.callsOf(what).size()); }
    int Posts(int kind) const
    {
        int n = 0;
        for (const auto& c : rec.callsOf("PostCommand"))
            n += c.args.at(0) == kind;
        return n;
    }
    std::string Last() const
    {
        const Log log = mouse->log();
        return log.empty() ? "(none)" : log.back();
    }
    std::string LastPen() const
    {
        const auto v = Pens();
        return v.empty() ? "(none)" : v.back();
    }
    std::string LastDual() const
    {
        const auto v = Dual();
        return v.empty() ? "(none)" : v.back();
    }
    // The pending side-key word fired as its window ends.
    std::vector<std::string> FireKey()
    {
        rec.clear();
        board->m_pSidekey->RunPendingKey();
        return Words();
    }

    // Side-key presses printed since the last call, as their words.
    std::vector<std::string> Presses()
    {
        std::vector<std::string> v;
        const std::string tag = ">>>StartSoftKey:";
        for (size_t at = printed.find(tag); at != std::string::npos; at = printed.find(tag, at + 1))
            v.push_back(printed.substr(at + tag.size(), printed.find('\n', at) - at - tag.size()));
        printed.clear();
        return v;
    }

    th::HookClock clock{100000};
    std::unique_ptr<CKVBoardWorkGanFamily> board;   // destroyed first: its teardown writes the file
    th::FakeDevice* dev = nullptr;
    int m_type = 20;
};
}
