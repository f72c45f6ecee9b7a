// Random reports through the loop step of the NUMOW and NUC boards (both
// families: the first byte picks one of BoardTypes 12 to 15 and 27), with
// commands between them. Then chunks of 1 control byte and 64 report bytes.
// Each input begins in the dual full mode (mostly the multi-touch routine).
#include "BoardFactory.h"
#include "FuzzBoardSupport.h"
#include "KVBoardWorkMultiTouch.h"
#include "NucDecoder.h"

#include <wx/init.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace
{
using namespace fuzzboard;

const int kTypes[] = {12, 13, 14, 15, 27};

struct Boards
{
    NoWaitClock clock;
    CKVBoardWorkMultiTouch* boards[5] = {};
    ChunkDevice* devs[5] = {};
};

// One board per BoardType for the whole run; no settings file: every board
// runs on its fallback values.
Boards& TheBoards()
{
    static Boards* s_rig = [] {
        static wxInitializer wx;
        auto* rig = new Boards;
        EnterFolder(rig->clock, "");
        Services();
        for (int i = 0; i < 5; ++i)
        {
            rig->boards[i] = dynamic_cast<CKVBoardWorkMultiTouch*>(CKVBoardWorkBase::CreateWorkThread(kTypes[i]));
            if (!rig->boards[i])
                std::abort();
            rig->boards[i]->Init(rig->devs[i] = new ChunkDevice(th::FakeDevice::DefaultInfo()));
            delete rig->boards[i]->m_pMouse;
            rig->boards[i]->m_pMouse = new SilentMouse(kTypes[i] == 27 ? "KVBoardWorkNUMOW" : "KVBoardWorkNUC");
        }
        return rig;
    }();
    return *s_rig;
}
}

// One report: a control byte and 64 report bytes.
constexpr size_t CHUNK = 65;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    return fuzzboard::BoundReports(argc, argv, CHUNK);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    Boards& rig = TheBoards();
    const int i = data[0] % 5;
    CKVBoardWorkMultiTouch& board = *rig.boards[i];
    board.m_bDualFull = true;   // mostly the multi-touch routine
    board.m_bDualSplit = false;
    const int accepted = board.Loop().acceptLen;
    for (size_t at = 1; at < size; at += CHUNK)
    {
        const unsigned char control = data[at];
        unsigned char report[64] = {};
        std::memcpy(report, data + at + 1, std::min<size_t>(64, size - at - 1));
        // Pick 6 sets the contact count; the calibration's start is pick 10.
        const int pick = control >> 4;
        const int value = report[20] | (report[21] << 8);
        if (pick == 6)
            board.SetContactCount(static_cast<int8_t>(report[22]));
        else
            UsualCommand(board, pick == 10 ? 6 : pick, control, value);
        // Control bits 2 and 3 both set: another read count than the board's.
        const int result = (control & 0x0C) == 0x0C ? static_cast<int>(control & 0x3F) - 1 : accepted;
        if (result == NUMOW_REPORT_LEN)
            std::fill(std::begin(report) + NUMOW_REPORT_LEN, std::end(report), 0);
        rig.devs[i]->Set(report, 64, result);
        board.ReadStep();
    }
    // The board's own all-up report: no contact down.
    const unsigned char up[64] = {};
    rig.devs[i]->Set(up, 64, accepted);
    board.ReadStep();
    CheckReportsEndTouches();
    board.RunPosted();
    CheckTouchesEnd(board);
    board.m_bSizeTest = false;
    board.m_iSplitMid = -1;
    ResetBase(board, static_cast<SilentMouse*>(board.m_pMouse), board.m_strWorkType);
    return 0;
}
