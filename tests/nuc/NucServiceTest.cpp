// The real service with an emulated NUC or NUMOW board named on its command
// line (umockdev hidraw read through hidapi), under X, with the whiteboard
// application's UDP end and its dual link: each board's loop starts, and in
// the dual full mode the first contact drives the X pointer while the others
// reach the dual link as pens, lifts included.
#include "ContactRecord.h"
#include "ServiceFixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sstream>
#include <unistd.h>

using namespace e2e;

namespace
{
struct Served
{
    const char* name;
    int type;
    int pid;   // of vendor 1D2C
    const char* entry;   // the board loop's first line
    const char* section;
};

const Served kNuc = {"nuc", 12, 0x1106, "**Tarvoquen**KVBoardWorkNUC::Entry()", "KVBoardWorkNUC"};
const Served kNumow = {"numow", 27, 0x0A0C, "**Tarvoquen**KVBoardWorkNUMOW::Entry()",
                       "KVBoardWorkNUMOW"};

// A contact as the boards carry it in their records: status 7 touching.
struct Slot
{
    int status;
    int x;
    int y;
};

// NUC: 64 bytes, contact records at bytes 1, 11, ... (status, id, x, y, width, height).
Bytes NucReport(std::initializer_list<Slot> slots)
{
    Bytes r(64, 0);
    r[0] = 0x01;
    int k = 0;
    for (const Slot& s : slots)
    {
        th::PutContact(r, th::ContactAt(k), s.status, k + 1, s.x, s.y, 30, 30);
        ++k;
    }
    r[61] = static_cast<unsigned char>(slots.size());
    return r;
}

// NUMOW: its 7-byte report, read by the dual full mode at the record's
// positions (status byte 1, x bytes 3-4, y bytes 5-6).
Bytes NumowDualReport(const Slot& s)
{
    Bytes r(7, 0);
    r[0] = 0x01;
    r[1] = static_cast<unsigned char>(s.status);
    r[2] = 1;
    th::PutLe16(r, 3, s.x);
    th::PutLe16(r, 5, s.y);
    return r;
}

// Where the tracker puts a contact carried from `before` to `now`: 0.7 of
// the new point and 0.3 of the previous one, cut toward zero.
PointI Smooth(PointI now, PointI before)
{
    const double a = 0.7;
    return {static_cast<int>(a * now.x + (1 - a) * before.x), static_cast<int>(a * now.y + (1 - a) * before.y)};
}

std::string Show(const std::vector<DualPeer::Record>& records)
{
    std::ostringstream out;
    for (const DualPeer::Record& r : records)
        out << "[" << r[0] << " " << r[1] << " " << r[2] << " " << r[3] << "," << r[4] << "] ";
    return out.str();
}

class NucService : public ServiceTest
{
protected:
    void Begin(const Served& served)
    {
        if (!Prepare())
            return;
        // The pointer goes where the board puts it, so that it can be
        // compared with the conversion and the tracker's smoothing.
        ASSERT_NO_FATAL_FAILURE(EnterFolder(Unsmoothed(ServiceSettings(), served.section)));
        ASSERT_NO_FATAL_FAILURE(PlugHid(0x1D2C, served.pid));
        ASSERT_NO_FATAL_FAILURE(Serve({TH_BOARD_SERVICE_PROGRAM, "--board", BoardArg(0x1D2C, served.pid, KIND_HID, served.type)}));
        ASSERT_TRUE(m_service->WaitFor(served.entry)) << m_service->Tail();
    }

    // The whiteboard application asks for the dual full mode; the board
    // holds the mode before the link is made.
    void StartDualFull()
    {
        ASSERT_TRUE(m_udp.WaitFor("#KV@IsStart", 1, 30000)) << m_service->Tail();
        ASSERT_GT(m_dual.port(), 0);
        m_udp.Send("#KV@StartDual@" + std::to_string(m_dual.port()));
        ASSERT_TRUE(m_dual.WaitConnections(1)) << m_service->Tail();
    }

    // The X pointer reaches p with button 1 as given.
    void PointerAt(PointI p, bool down, const char* what)
    {
        PointerProbe::State seen;
        ASSERT_TRUE(m_x.WaitAt(p, down, &seen, 20000))
            << what << ": want " << p.x << "," << p.y << (down ? " down" : " up") << ", saw " << seen.x << ","
            << seen.y << (seen.button1 ? " down" : " up") << "\n" << m_service->Tail();
    }
    // The dual link has brought exactly these pen records: (slot, 0 down / 1 move / 2 up, x, y).
    void PensSent(const std::vector<DualPeer::Record>& want)
    {
        ASSERT_TRUE(m_dual.WaitRecords(static_cast<int>(want.size()))) << Show(m_dual.RecordList()) << m_service->Tail();
        EXPECT_EQ(m_dual.RecordList(), want) << "got " << Show(m_dual.RecordList()) << "\nwant " << Show(want);
    }
    static DualPeer::Record Pen(int slot, int record, PointI p) { return {-1, slot, record, p.x, p.y}; }

    DualPeer m_dual;
};

TEST_F(NucService, NucLoopStarts)
{
    Begin(kNuc);
}

TEST_F(NucService, NumowLoopStarts)
{
    Begin(kNumow);
}

// Six contact slots (product 1106): three contacts land together; the first
// drives the pointer, the others take pen slots 1 and 2. Pen 2 lifts, then
// the pointer's contact ("ssup" follows); the next new contact takes the
// pointer while pen 1 draws on; the last report lifts both.
TEST_F(NucService, NucDualFullStroke)
{
    Begin(kNuc);
    if (IsSkipped() || HasFatalFailure())
        return;
    StartDualFull();
    if (HasFatalFailure())
        return;
    Mapping map(m_x.Width(), m_x.Height(), kNuc.section);
    m_x.Warp(3, 3);
    // Far apart, and a step of a few pixels a report: each contact stays in its own window.
    auto a = [&](int i) { return map.Convert(8000 + 600 * i, 8000 + 300 * i); };
    auto b = [&](int i) { return map.Convert(16000 + 600 * i, 16000 + 300 * i); };
    auto c = [&](int i) { return map.Convert(24000 + 600 * i, 24000 + 300 * i); };
    auto d = [&](int i) { return map.Convert(8000 + 600 * i, 26000 + 300 * i); };
    auto slotA = [](int i) { return Slot{7, 8000 + 600 * i, 8000 + 300 * i}; };
    auto slotB = [](int i) { return Slot{7, 16000 + 600 * i, 16000 + 300 * i}; };
    auto slotC = [](int i) { return Slot{7, 24000 + 600 * i, 24000 + 300 * i}; };
    auto slotD = [](int i) { return Slot{7, 8000 + 600 * i, 26000 + 300 * i}; };
    const Slot none{0, 0, 0};
    std::vector<DualPeer::Record> pens;

    Write(NucReport({slotA(0), slotB(0), slotC(0)}));
    PointerAt(a(0), true, "three contacts land");
    pens.push_back(Pen(1, 0, b(0)));
    pens.push_back(Pen(2, 0, c(0)));
    PensSent(pens);

    Write(NucReport({slotA(1), slotB(1), slotC(1)}));
    PointerAt(Smooth(a(1), a(0)), true, "all three move");
    pens.push_back(Pen(1, 1, Smooth(b(1), b(0))));
    pens.push_back(Pen(2, 1, Smooth(c(1), c(0))));
    PensSent(pens);

    Write(NucReport({slotA(2), slotB(2), none}));
    PointerAt(Smooth(a(2), a(1)), true, "pen 2 lifts");
    pens.push_back(Pen(1, 1, Smooth(b(2), b(1))));
    pens.push_back(Pen(2, 2, Smooth(c(1), c(0))));
    PensSent(pens);

    Write(NucReport({none, slotB(3)}));
    PointerAt(Smooth(a(2), a(1)), false, "the pointer's contact lifts");
    pens.push_back(Pen(1, 1, Smooth(b(3), b(2))));
    PensSent(pens);
    EXPECT_TRUE(m_udp.WaitFor("ssup")) << m_service->Tail();

    Write(NucReport({slotD(0), slotB(4)}));
    PointerAt(d(0), true, "a new contact takes the pointer");
    pens.push_back(Pen(1, 1, Smooth(b(4), b(3))));
    PensSent(pens);

    Write(NucReport({slotD(1), slotB(5)}));
    PointerAt(Smooth(d(1), d(0)), true, "the new pointer moves");
    pens.push_back(Pen(1, 1, Smooth(b(5), b(4))));
    PensSent(pens);

    Write(NucReport({}));
    PointerAt(Smooth(d(1), d(0)), false, "everything lifts");
    pens.push_back(Pen(1, 2, Smooth(b(5), b(4))));
    PensSent(pens);
    EXPECT_TRUE(m_udp.WaitFor("ssup", 2)) << m_service->Tail();
    EXPECT_EQ(m_udp.Count("ssup"), 2);
}

// NUMOW's reports hold one contact, so its second pen is a contact that lands
// beyond the first one's reach in the same report as the first one lifts:
// the pointer lets go, the new contact draws as pen 1 and lifts on the dual
// link; the next touch drives the pointer again.
TEST_F(NucService, NumowDualFullHandsOnToAPen)
{
    Begin(kNumow);
    if (IsSkipped() || HasFatalFailure())
        return;
    StartDualFull();
    if (HasFatalFailure())
        return;
    Mapping map(m_x.Width(), m_x.Height(), kNumow.section);
    m_x.Warp(3, 3);
    auto a = [&](int i) { return map.Convert(8000 + 600 * i, 8000 + 300 * i); };
    auto j = [&](int i) { return map.Convert(20000 + 600 * i, 20000 + 300 * i); };
    auto slotA = [](int i) { return Slot{7, 8000 + 600 * i, 8000 + 300 * i}; };
    auto slotJ = [](int i) { return Slot{7, 20000 + 600 * i, 20000 + 300 * i}; };
    const Slot up{0, 0, 0};
    // A stream of bytes: each 7-byte report is written once the one before is handled.
    Write(NumowDualReport(slotA(0)));
    PointerAt(a(0), true, "the first contact");
    Write(NumowDualReport(slotA(1)));
    PointerAt(Smooth(a(1), a(0)), true, "moves");
    Write(NumowDualReport(slotA(2)));
    PointerAt(Smooth(a(2), a(1)), true, "moves");
    EXPECT_EQ(m_dual.Records(), 0) << "the pointer's contact is no pen";

    Write(NumowDualReport(slotJ(0)));
    PensSent({Pen(1, 0, j(0))});
    PointerAt(Smooth(a(2), a(1)), false, "the first contact is gone");
    Write(NumowDualReport(slotJ(1)));
    PensSent({Pen(1, 0, j(0)), Pen(1, 1, Smooth(j(1), j(0)))});
    Write(NumowDualReport(up));
    PensSent({Pen(1, 0, j(0)), Pen(1, 1, Smooth(j(1), j(0))), Pen(1, 2, Smooth(j(1), j(0)))});
    EXPECT_FALSE(m_x.Query().button1) << "a pen of the dual link never presses the local button";

    Write(NumowDualReport(slotA(0)));
    PointerAt(a(0), true, "the next touch drives the pointer");
    Write(NumowDualReport(up));
    PointerAt(a(0), false, "and lifts");
    EXPECT_EQ(m_dual.Records(), 3);
}
}
