#pragma once

// A multi-touch board (NUMOW or the NUC family) made by the factory from its
// BoardType and driven one report at a time through its loop step, with a
// scripted device, the recording services, a recording pointer and a
// conversion of raw / 10 on a 1920 x 1080 screen.
#include "BoardBench.h"
#include "BoardFactory.h"
#include "ContactRecord.h"
#include "KVBoardWorkMultiTouch.h"
#include "KVGlobals.h"
#include "WorkCommand.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mt
{
using Bytes = std::vector<unsigned char>;
using Log = std::vector<std::string>;

// A 64-byte report of the NUC layout: contact records from byte 1, the
// frame's contact count in byte 61.
struct Report
{
    Bytes bytes = Bytes(64, 0);
    Report& slot(int k, int status, int x, int y, int w = 0, int h = 0)
    {
        th::PutContact(bytes, th::ContactAt(k), status, k + 1, x, y, w, h);
        return *this;
    }
    // k contacts down at raw (1000 + 1000 i, 2000 + 500 i), i from first on.
    Report& many(int k, int first = 0)
    {
        for (int i = 0; i < k; ++i)
            slot(i, 7, 1000 + 1000 * (first + i), 2000 + 500 * (first + i));
        return *this;
    }
    Report& count(int n)
    {
        bytes[61] = static_cast<unsigned char>(n);
        return *this;
    }
    Report& byte(int at, int v)
    {
        bytes.at(static_cast<size_t>(at)) = static_cast<unsigned char>(v);
        return *this;
    }
};

// The NUMOW board's 7-byte report.
inline Bytes Short(int status, int x, int y)
{
    return Bytes{1, static_cast<unsigned char>(status), static_cast<unsigned char>(x & 0xFF),
                 static_cast<unsigned char>(x >> 8), static_cast<unsigned char>(y & 0xFF),
                 static_cast<unsigned char>(y >> 8), 0};
}

class Board : public ::testing::Test, protected th::BoardBench
{
protected:
    void Start(int boardType, const th::BoardSettings& s = th::BoardSettings())
    {
        const BoardClassRow* row = FindBoardClass(boardType);
        ASSERT_NE(row, nullptr);
        StartBoard(board, boardType, th::BoardConfigText(row->workType, s));
        dev = Device();
    }
    void TearDown() override
    {
        board.reset();
        g_bSoftStarted = false;
    }

    using BoardBench::Feed;
    void Feed(const Report& r) { Feed(r.bytes); }

    Log Client() const
    {
        Log out;
        for (const auto& c : rec.callsOf("SendToClient"))
            out.push_back(c.text);
        return out;
    }
    size_t Posts() const { return rec.callsOf("PostCommand").size(); }

    std::unique_ptr<CKVBoardWorkMultiTouch> board;   // destroyed first: its teardown writes the file
    th::FakeDevice* dev = nullptr;
};

// The dual full mode, as the whiteboard application asks for it.
inline void DualFull(CKVBoardWorkMultiTouch& b) { b.OnCommand(START_DUAL, th::DUAL_LINK_PORT); }

// One row of a board's table: settings, commands before the reports, the
// reports, and what the pointer, the application, the dual link and the
// settings tool got.
struct Case
{
    const char* name;
    th::BoardSettings settings;
    std::function<void(CKVBoardWorkMultiTouch&)> setup;
    std::vector<Bytes> reports;
    Log mouse;
    Log words;
    Log pens;
    Log client = {};
    int posts = 0;
};

inline void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

inline th::BoardSettings Gesture(int v1, int v2)
{
    th::BoardSettings s;
    s.gesture = 1;
    s.value1 = v1;
    s.value2 = v2;
    return s;
}

// Runs a table row on the board of boardType.
class Table : public Board, public ::testing::WithParamInterface<Case>
{
protected:
    void Run(int boardType)
    {
        const Case& c = GetParam();
        Start(boardType, c.settings);
        if (c.setup)
            c.setup(*board);
        rec.clear();
        testing::internal::CaptureStdout();
        for (const Bytes& r : c.reports)
            Feed(r);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(mouse->log(), c.mouse);
        EXPECT_EQ(Words(), c.words);
        EXPECT_EQ(Pens(), c.pens);
        EXPECT_EQ(Client(), c.client);
        EXPECT_EQ(Posts(), static_cast<size_t>(c.posts));
    }
};
}
