// Random reports through one GAN-family board's loop step (the BoardType is
// TH_GAN_BOARD_TYPE), with commands between them. Input: chunks of 1 control
// byte and 64 report bytes.
#include "BoardDoubles.h"
#include "BoardFactory.h"
#include "FuzzBoardSupport.h"
#include "GanDecoder.h"
#include "KVBoardWorkGanFamily.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
using namespace fuzzboard;

const char* WorkType() { return TH_GAN_BOARD_TYPE <= 21 ? "KVBoardWorkGAN" : "KVBoardWorkGANC"; }

std::string ConfigText()
{
    th::BoardSettings s;
    s.gesture = 1;
    s.softKeys = 1;
    return th::BoardConfigText(WorkType(), s);
}

using GanRig = Rig<CKVBoardWorkGanFamily>;

// Back to the state every input begins from.
void Reset(GanRig& rig)
{
    CKVBoardWorkGanFamily& board = *rig.board;
    board.RunPosted();
    CheckTouchesEnd(board);
    board.m_bSizeTest = false;
    board.m_vecPoints.clear();
    board.m_tracker = PointTracker();
    board.m_pens.Reset();
    board.m_pens.SetSlotsInUse(board.Row()->pens.slots);
    if (auto* gan = dynamic_cast<CKVBoardWorkGAN*>(&board))
    {
        gan->m_iSplitMid = -1;
        gan->m_iSide1 = 0;
        gan->m_iSide2 = 0;
        gan->m_ptRaw2 = PointD{};
        gan->OnReleaseS();
        gan->m_ptScreen2 = PointI{};
    }
    if (auto* cwz = dynamic_cast<CKVBoardWorkGANCWZ*>(&board))
        cwz->m_iFrameCount = -1;
    // The release clears the hold-back, the latch and the touch in progress.
    board.OnReleaseT();
    ResetBase(board, rig.mouse, board.m_strWorkType);
}

GanRig& TheRig()
{
    static GanRig* s_rig = [] {
        auto* rig = MakeRig<CKVBoardWorkGanFamily>(
            ConfigText(),
            [] { return static_cast<CKVBoardWorkGanFamily*>(CKVBoardWorkBase::CreateWorkThread(TH_GAN_BOARD_TYPE)); },
            new SilentMouse(WorkType()));
        rig->board->BeginLoop();
        Reset(*rig);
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
    GanRig& rig = TheRig();
    CKVBoardWorkGanFamily& board = *rig.board;
    const int id = TH_GAN_BOARD_TYPE == 21 ? 0x0B : TH_GAN_BOARD_TYPE == 23 ? 0x0A : 0x01;
    for (size_t at = 0; at < size; at += CHUNK)
    {
        const unsigned char control = data[at];
        unsigned char report[64] = {};
        std::memcpy(report, data + at + 1, std::min<size_t>(64, size - at - 1));
        if (control & 0x02)
            report[0] = static_cast<unsigned char>(id);   // mostly valid reports, so the routing is reached
        UsualCommand(board, control >> 4, control, report[20] | (report[21] << 8));
        // Bits 2 and 3: a full report, a 16-byte read (a key report on GANCWZ),
        // or a short read.
        int result = 64;
        if ((control & 0x0C) == 0x04)
            result = 16;
        else if ((control & 0x0C) == 0x0C)
            result = static_cast<int>(control & 0x3F) - 1;
        rig.dev->Set(report, 64, result);
        board.ReadStep();
    }
    // The board's own all-up report: no contact down (on GANCWZ a whole
    // frame of one contact, lifted).
    unsigned char up[64] = {static_cast<unsigned char>(id)};
    if (TH_GAN_BOARD_TYPE == 23)
        up[GANCWZ_FRAME_COUNT_AT] = 1;
    rig.dev->Set(up, 64, 64);
    board.ReadStep();
    CheckReportsEndTouches();
    static const std::string s_config = ConfigText();
    RestoreSettings(board, s_config);
    Reset(rig);
    return 0;
}
