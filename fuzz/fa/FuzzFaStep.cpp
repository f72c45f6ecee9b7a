// Random reports through the FA or FAL board's loop step (FA_FUZZ_TYPE), with
// commands and timer ends between them, against the recording services.
// Input: chunks of 1 control byte and 8 report bytes.
#include "Conversion.h"
#include "FakeDevice.h"
#include "FuzzBoardSupport.h"
#include "KVBoardWorkFA.h"
#include "KVBoardWorkFAL.h"
#include "OrientProcess.h"
#include "RecordingServices.h"
#include "SidekeyProcess.h"
#include "WorkCommand.h"

#include <wx/init.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
fuzzboard::NoWaitClock s_clock;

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
           "<Constants LIMIT_COUNT=\"120\" LIMIT_MOVE=\"3\" RC1=\"0.4\" RC2=\"0.6\" ORIENT_RECV_DATA_SIZE=\"3\" SIDEKEY_POINT_SIZE=\"1375\" />\n"
           "<coordinate dotNum=\"4\" dot0=\"(100.0,50.0)\" dot1=\"(100.0,4000.0)\" dot2=\"(4000.0,50.0)\" dot3=\"(4000.0,4000.0)\" />\n"
           "<HOTKEY" + keys + " />\n"
           "<DriverSet VALUE1_T=\"40\" VALUE2_T=\"90\" GESTURE_T=\"1\" OLD_VALUE1_T=\"31\" OLD_VALUE2_T=\"93\" />\n"
           "</" + w + ">\n</Config>\n";
}

void SetUpOnce()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    static wxInitializer wx;
    fuzzboard::EnterFolder(s_clock, ConfigText());
}

void Command(CKVBoardWorkBase& board, unsigned char control, const unsigned char* report)
{
    const int value = report[3] | (report[4] << 8);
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
    case 9: board.QueueTimerEvent(CBoardServices::TIMER_SIDEKEY); break;
    case 10: board.QueueTimerEvent(CBoardServices::TIMER_RELEASE); break;
    case 11: s_clock.Advance(value % 300); break;
    default: break;
    }
}

th::FakeDevice* NewDevice()
{
    auto* dev = new th::FakeDevice;
    dev->m_bHardKeys = 1;
    return dev;
}

// One board for the whole run (its start-up writes the settings file); each
// input begins from the same state.
CKVBoardWorkBase* Board()
{
    static th::RecordingServices s_services;
    static CKVBoardWorkBase* s_board = [] {
        CKVBoardWorkBase* board = CKVBoardWorkBase::CreateWorkThread(FA_FUZZ_TYPE);
        if (!board || !board->Init(NewDevice()))
            std::abort();
        board->BeginLoop();
        return board;
    }();
    return s_board;
}

void Reset(CKVBoardWorkBase& board)
{
    // Ends what an input left behind: a split mode, a calibration, a touch.
    board.OnCommand(STOP_DUAL, 0);
    board.OnCommand(SIZE_TEST, 0);
    static_cast<th::FakeDevice*>(board.m_pDev)->scriptMiss(0, 1);
    board.ReadStep();
    // A fresh device: the queries an input made are not kept for the whole run.
    CDeviceBase* used = board.m_pDev;
    board.m_pDev = NewDevice();
    delete used;
    board.m_state = 0;
    board.m_bKeyLatch1 = board.m_bKeyLatch2 = 0;
    board.m_dRawX = board.m_dRawY = 0;
    board.m_iScreenX = board.m_iScreenY = 0;
    delete board.m_pMouse;
    board.m_pMouse = new fuzzboard::SilentMouse(WorkType());
    delete board.m_pOrient;
    board.m_pOrient = new COrientProcess(WorkType());
    static_cast<th::RecordingServices&>(BoardServices()).clear();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetUpOnce();
    CKVBoardWorkBase& board = *Board();
    Reset(board);
    auto* dev = static_cast<th::FakeDevice*>(board.m_pDev);
    for (size_t at = 0; at < size; at += 9)
    {
        const unsigned char control = data[at];
        std::vector<unsigned char> report(data + at + 1, data + std::min(size, at + 9));
        report.resize(8, 0);
        if (control & 0x02)
        {
            // Mostly valid reports, so the routing is reached.
            report[0] = control & 0x01 ? 0xEE : 0xAA;
            report[7] = 0;
            for (int i = 0; i < 7; ++i)
                report[7] ^= report[static_cast<size_t>(i)];
        }
        Command(board, control, report.data());
        // Control bits 2 and 3 both set: a time-out or a short read instead of 8 bytes.
        const int result = (control & 0x0C) == 0x0C ? static_cast<int>(control & 0x03) : 8;
        dev->script(report, result);
        board.ReadStep();
    }
    // A finished calibration saved into the file: put the file and what was read from it back.
    if (!static_cast<th::RecordingServices&>(BoardServices()).callsOf("ReloadConversion").empty())
    {
        fuzzboard::WriteConfig(ConfigText());
        board.m_pSidekey->Load();
        if (board.m_pConversion)
            board.m_pConversion->Update();
    }
    return 0;
}
