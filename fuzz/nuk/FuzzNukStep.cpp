// Random reports through the NUK board's loop step, with commands between
// them, against the recording services. Input: chunks of 1 control byte and
// 64 report bytes.
#include "FakeDevice.h"
#include "FuzzBoardSupport.h"
#include "KVBoardWorkNUK.h"
#include "KVClock.h"
#include "Conversion.h"
#include "MouseCtrlBase.h"
#include "OrientProcess.h"
#include "SidekeyProcess.h"
#include "RecordingServices.h"
#include "WorkCommand.h"

#include <wx/init.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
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
           "<Constants LIMIT_COUNT=\"120\" LIMIT_MOVE=\"3\" RC1=\"0.4\" RC2=\"0.6\" ORIENT_RECV_DATA_SIZE=\"3\" SIDEKEY_POINT_SIZE=\"1375\" />\n"
           "<coordinate dotNum=\"4\" dot0=\"(1000.0,500.0)\" dot1=\"(1000.0,32000.0)\" dot2=\"(32000.0,500.0)\" dot3=\"(32000.0,32000.0)\" />\n"
           "<HOTKEY" + keys + " />\n"
           "<DriverSet VALUE1_T=\"40\" VALUE2_T=\"100\" GESTURE_T=\"1\" OLD_VALUE1_T=\"31\" OLD_VALUE2_T=\"93\" />\n"
           "</KVBoardWorkNUK>\n</Config>\n";
}

// A private working folder with the settings file; the collector may save into it.
void SetUpOnce()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    static wxInitializer wx;
    static fuzzboard::NoWaitClock clock;
    fuzzboard::EnterFolder(clock, ConfigText());
}

void Command(CKVBoardWorkNUK& board, unsigned char control, const unsigned char* report)
{
    const int value = report[20] | (report[21] << 8);
    switch (control >> 4)
    {
    case 1: board.OnCommand(SIZE_TEST, control & 1); break;
    case 2: board.OnCommand(START_DUAL, value); break;
    case 3: board.OnCommand(START_DUAL_SPLIT, value); break;
    case 4: board.OnCommand(STOP_DUAL, 0); break;
    case 5: board.OnCommand(SET_SPLIT_MID, static_cast<int16_t>(value)); break;
    case 6: board.OnCommand(START_ORIENT, value % 32); break;
    case 7: board.OnCommand(START_KEY_ORIENT, 4); break;
    case 8: board.OnCommand(END_ORIENT, control & 1); break;
    case 9: board.OnTimerEvent(1); break;
    default: break;
    }
}

// One board for the whole run (its start-up writes the settings file); each
// input begins from the same state.
CKVBoardWorkNUK* Board()
{
    static th::RecordingServices s_services;
    static CKVBoardWorkNUK* s_board = [] {
        auto* board = new CKVBoardWorkNUK;
        if (!board->Init(new th::FakeDevice))
            std::abort();
        return board;
    }();
    return s_board;
}

void Reset(CKVBoardWorkNUK& board)
{
    board.m_state = 0;
    board.m_bDualFull = false;
    board.m_bDualSplit = false;
    board.m_bSizeTest = false;
    board.m_iSplitMid = -1;
    board.m_iPenIdA = 0;
    board.m_iPenIdB = 0;
    board.m_dRawX = board.m_dRawY = 0;
    board.m_ptRaw2 = PointD{};
    delete board.m_pMouse;
    board.m_pMouse = new fuzzboard::SilentMouse("KVBoardWorkNUK");
    delete board.m_pOrient;
    board.m_pOrient = new COrientProcess("KVBoardWorkNUK");
    // Both releases clear the hold-back, the latches and the touches in progress.
    board.OnReleaseT();
    board.OnReleaseS();
    board.m_iScreenX = board.m_iScreenY = 0;
    board.m_ptScreen2 = PointI{};
    static_cast<th::RecordingServices&>(BoardServices()).clear();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetUpOnce();
    CKVBoardWorkNUK& board = *Board();
    Reset(board);
    auto* dev = static_cast<th::FakeDevice*>(board.m_pDev);
    for (size_t at = 0; at < size; at += 65)
    {
        const unsigned char control = data[at];
        std::vector<unsigned char> report(data + at + 1, data + std::min(size, at + 65));
        report.resize(64, 0);
        if (control & 0x02)
            report[0] = 0x05;   // mostly valid reports, so the decoder is reached
        Command(board, control, report.data());
        // Control bits 2 and 3 both set: a short read or an error instead of 64 bytes.
        const int result = (control & 0x0C) == 0x0C ? static_cast<int>(control & 0x3F) - 1 : 64;
        dev->script(report, result);
        board.NukStep();
    }
    // A finished calibration saved into the file: put the file and what was read from it back.
    if (!static_cast<th::RecordingServices&>(BoardServices()).callsOf("ReloadConversion").empty())
    {
        fuzzboard::WriteConfig(ConfigText());
        board.m_pSidekey->Load();
        board.m_pConversion->Update();
    }
    return 0;
}
