// Random reports through the FA or FAL board's loop step (FA_FUZZ_TYPE), with
// commands and timer ends between them. Input: chunks of 1 control byte and
// 8 report bytes.
#include "FuzzBoardSupport.h"
#include "KVBoardWorkFA.h"
#include "KVBoardWorkFAL.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
using namespace fuzzboard;

const char* WorkType() { return FA_FUZZ_TYPE == FA_BOARD_TYPE ? "KVBoardWorkFA" : "KVBoardWorkFAL"; }

std::string ConfigText()
{
    std::string keys;
    for (int i = 0; i < 28; ++i)
        keys += " key" + std::to_string(i) + "=\"(" + (i < 14 ? "100" : "4000") + ".0," +
                std::to_string(200 + 250 * (i % 14)) + ".0)\"";
    const std::string w = WorkType();
    return "<?xml version=\"1.0\" ?>\n<Config>\n"
           "<Global><port num=\"4869\" /><CurrentRun TYPE=\"\" /><Device path=\"\" /></Global>\n"
           "<" + w + ">\n"
           "<Flag Is_Had_Hand=\"1\" Enable_Soft_Sidekey=\"1\" bKeyPen=\"0\" />\n"
           "<Constants LIMIT_COUNT=\"" + std::to_string(LIMIT_COUNT) + "\" LIMIT_MOVE=\"3\" RC1=\"0.4\" RC2=\"0.6\" ORIENT_RECV_DATA_SIZE=\"3\" SIDEKEY_POINT_SIZE=\"1375\" />\n"
           "<coordinate dotNum=\"4\" dot0=\"(100.0,50.0)\" dot1=\"(100.0,4000.0)\" dot2=\"(4000.0,50.0)\" dot3=\"(4000.0,4000.0)\" />\n"
           "<HOTKEY" + keys + " />\n"
           "<DriverSet VALUE1_T=\"40\" VALUE2_T=\"90\" GESTURE_T=\"1\" OLD_VALUE1_T=\"31\" OLD_VALUE2_T=\"93\" />\n"
           "</" + w + ">\n</Config>\n";
}

using FaRig = Rig<CKVBoardWorkBase>;

// Back to the state every input begins from.
void Reset(FaRig& rig)
{
    CKVBoardWorkBase& board = *rig.board;
    board.RunPosted();
    CheckTouchesEnd(board);
    // Ends what an input left behind: a split mode, a size test, a touch.
    board.OnCommand(STOP_DUAL, 0);
    board.OnCommand(SIZE_TEST, 0);
    board.ReadStep();   // a time-out: what was posted runs
    ResetBase(board, rig.mouse, board.m_strWorkType);
}

FaRig& TheRig()
{
    static FaRig* s_rig = [] {
        auto* rig = MakeRig<CKVBoardWorkBase>(ConfigText(), [] { return CKVBoardWorkBase::CreateWorkThread(FA_FUZZ_TYPE); },
                                              new SilentMouse(WorkType()), true);
        rig->board->BeginLoop();
        Reset(*rig);
        return rig;
    }();
    return *s_rig;
}

void Command(FaRig& rig, unsigned char control, const unsigned char* report)
{
    const int value = report[3] | (report[4] << 8);
    switch (control >> 4)
    {
    case 9: rig.board->QueueTimerEvent(CBoardServices::TIMER_SIDEKEY); break;
    case 10: rig.board->QueueTimerEvent(CBoardServices::TIMER_RELEASE); break;
    case 11: rig.clock.Pass(value % 300); break;
    default: UsualCommand(*rig.board, control >> 4, control, value); break;
    }
}
}

// One report: a control byte and 8 report bytes.
constexpr size_t CHUNK = 9;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    return fuzzboard::BoundReports(argc, argv, CHUNK);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FaRig& rig = TheRig();
    CKVBoardWorkBase& board = *rig.board;
    for (size_t at = 0; at < size; at += CHUNK)
    {
        const unsigned char control = data[at];
        unsigned char report[8] = {};
        std::memcpy(report, data + at + 1, std::min<size_t>(8, size - at - 1));
        if (control & 0x02)
        {
            // Mostly valid reports, so the routing is reached.
            report[0] = control & 0x01 ? 0xEE : 0xAA;
            report[7] = 0;
            for (int i = 0; i < 7; ++i)
                report[7] ^= report[i];
        }
        Command(rig, control, report);
        // Control bits 2 and 3 both set: a time-out or a short read instead of 8 bytes.
        const int result = (control & 0x0C) == 0x0C ? static_cast<int>(control & 0x03) : 8;
        rig.dev->Set(report, 8, result);
        board.ReadStep();
    }
    // The board's own lifts: a release report of each pen, then silence
    // past the watchdog, which stands for the lift of a timed touch.
    for (unsigned char head : {0xAA, 0xEE})
    {
        unsigned char up[8] = {head, 0x00, 0x61};
        for (int i = 0; i < 7; ++i)
            up[7] ^= up[i];
        rig.dev->Set(up, 8, 8);
        board.ReadStep();
    }
    rig.clock.Pass(CBoardServices::RELEASE_TIMER_MS);
    board.QueueTimerEvent(CBoardServices::TIMER_RELEASE);
    board.ReadStep();
    CheckReportsEndTouches();
    static const std::string s_config = ConfigText();
    RestoreSettings(board, s_config);
    Reset(rig);
    return 0;
}
