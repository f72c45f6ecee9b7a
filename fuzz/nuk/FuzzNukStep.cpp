// Random reports through the NUK board's loop step, with commands between
// them. Input: chunks of 1 control byte and 64 report bytes.
#include "FuzzBoardSupport.h"
#include "KVBoardWorkNUK.h"
#include "NukDecoder.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
using namespace fuzzboard;

std::string ConfigText()
{
    std::string keys;
    for (int i = 0; i < 28; ++i)
        keys += " key" + std::to_string(i) + "=\"(" + (i < 14 ? "300" : "32467") + ".0," +
                std::to_string(1900 + 2200 * (i % 14)) + ".0)\"";
    return "<?xml version=\"1.0\" ?>\n<Config>\n"
           "<Global><port num=\"4869\" /><CurrentRun TYPE=\"\" /><Device path=\"\" /></Global>\n"
           "<KVBoardWorkNUK>\n"
           "<Flag Is_Had_Hand=\"0\" Enable_Soft_Sidekey=\"1\" bKeyPen=\"1\" />\n"
           "<Constants LIMIT_COUNT=\"" + std::to_string(fuzzboard::LIMIT_COUNT) + "\" LIMIT_MOVE=\"3\" RC1=\"0.4\" RC2=\"0.6\" ORIENT_RECV_DATA_SIZE=\"3\" SIDEKEY_POINT_SIZE=\"1375\" />\n"
           "<coordinate dotNum=\"4\" dot0=\"(1000.0,500.0)\" dot1=\"(1000.0,32000.0)\" dot2=\"(32000.0,500.0)\" dot3=\"(32000.0,32000.0)\" />\n"
           "<HOTKEY" + keys + " />\n"
           "<DriverSet VALUE1_T=\"40\" VALUE2_T=\"100\" GESTURE_T=\"1\" OLD_VALUE1_T=\"31\" OLD_VALUE2_T=\"93\" />\n"
           "</KVBoardWorkNUK>\n</Config>\n";
}

using NukRig = Rig<CKVBoardWorkNUK>;

// Back to the state every input begins from.
void Reset(NukRig& rig)
{
    CKVBoardWorkNUK& board = *rig.board;
    board.RunPosted();
    CheckTouchesEnd(board);
    // Both releases clear the hold-back, the latches and the touches in progress.
    board.OnReleaseT();
    board.OnReleaseS();
    board.m_bSizeTest = false;
    board.m_iSplitMid = -1;
    board.m_iPenIdA = board.m_iPenIdB = 0;
    board.m_ptRaw2 = PointD{};
    board.m_ptScreen2 = PointI{};
    ResetBase(board, rig.mouse, board.m_strWorkType);
}

NukRig& TheRig()
{
    static NukRig* s_rig = [] {
        auto* rig = MakeRig<CKVBoardWorkNUK>(ConfigText(), [] { return new CKVBoardWorkNUK; },
                                             new SilentMouse("KVBoardWorkNUK"));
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
    NukRig& rig = TheRig();
    CKVBoardWorkNUK& board = *rig.board;
    for (size_t at = 0; at < size; at += CHUNK)
    {
        const unsigned char control = data[at];
        unsigned char report[64] = {};
        std::memcpy(report, data + at + 1, std::min<size_t>(64, size - at - 1));
        if (control & 0x02)
            report[0] = 0x05;   // mostly valid reports, so the decoder is reached
        UsualCommand(board, control >> 4, control, report[20] | (report[21] << 8));
        // Control bits 2 and 3 both set: a short read instead of 64 bytes.
        const int result = (control & 0x0C) == 0x0C ? static_cast<int>(control & 0x3F) - 1 : 64;
        rig.dev->Set(report, 64, result);
        board.ReadStep();
    }
    // The board's own all-up report: no contact down.
    const unsigned char up[64] = {NUK_REPORT_ID};
    rig.dev->Set(up, 64, 64);
    board.ReadStep();
    CheckReportsEndTouches();
    static const std::string s_config = ConfigText();
    RestoreSettings(board, s_config);
    Reset(rig);
    return 0;
}
