// Random reports through one GAN-family board's loop step (the BoardType is
// TH_GAN_BOARD_TYPE), with commands between them, against the recording
// services. Input: chunks of 1 control byte and 64 report bytes.
#include "FakeDevice.h"
#include "FuzzBoardSupport.h"
#include "KVBoardWorkGanFamily.h"
#include "KVClock.h"
#include "MouseCtrlBase.h"
#include "OrientProcess.h"
#include "RecordingServices.h"
#include "SidekeyProcess.h"
#include "Conversion.h"
#include "BoardDoubles.h"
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
using fuzzboard::NoWaitClock;
using fuzzboard::SilentMouse;

const char* WorkType() { return TH_GAN_BOARD_TYPE <= 21 ? "KVBoardWorkGAN" : "KVBoardWorkGANC"; }

std::string ConfigText()
{
    th::BoardSettings s;
    s.gesture = 1;
    s.softKeys = 1;
    return th::BoardConfigText(WorkType(), s);
}

void WriteConfig()
{
    static const std::string text = ConfigText();
    FILE* f = std::fopen("Config/config.xml", "w");
    if (!f)
        return;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// A private working folder with the settings file; the collector may save into it.
void SetUpOnce()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    static wxInitializer wx;
    static NoWaitClock clock;
    KVClock::SetSource(&clock);
    static char dir[] = "/tmp/fuzz_gan_XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0)
        std::abort();
    std::atexit([] {
        std::string base = dir;
        std::remove((base + "/Config/config.xml").c_str());
        std::remove((base + "/Config/config.xml.lock").c_str());
        rmdir((base + "/Config").c_str());
        rmdir(dir);
    });
    mkdir((std::string(dir) + "/Config").c_str(), 0700);
    WriteConfig();
    std::freopen("/dev/null", "w", stdout);   // the board's console lines
}

void Command(CKVBoardWorkGanFamily& board, unsigned char control, const unsigned char* report)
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
CKVBoardWorkGanFamily* Board()
{
    static th::RecordingServices s_services;
    static CKVBoardWorkGanFamily* s_board = [] {
        auto* board = static_cast<CKVBoardWorkGanFamily*>(CKVBoardWorkBase::CreateWorkThread(TH_GAN_BOARD_TYPE));
        if (!board || !board->Init(new th::FakeDevice))
            std::abort();
        board->BeginLoop();
        return board;
    }();
    return s_board;
}

void Reset(CKVBoardWorkGanFamily& board)
{
    board.m_state = 0;
    board.m_bDualFull = false;
    board.m_bDualSplit = false;
    board.m_bSizeTest = false;
    board.m_dRawX = board.m_dRawY = 0;
    board.m_vecPoints.clear();
    board.m_tracker = PointTracker();
    board.m_pens = PenSlots(board.Traits().pens);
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
    delete board.m_pMouse;
    board.m_pMouse = new SilentMouse(board.m_strWorkType);
    delete board.m_pOrient;
    board.m_pOrient = new COrientProcess(board.m_strWorkType);
    // The release clears the hold-back, the latch and the touch in progress.
    board.OnReleaseT();
    board.m_bKeyLatch2 = 0;
    board.m_iScreenX = board.m_iScreenY = 0;
    static_cast<th::RecordingServices&>(BoardServices()).clear();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetUpOnce();
    CKVBoardWorkGanFamily& board = *Board();
    Reset(board);
    auto* dev = static_cast<th::FakeDevice*>(board.m_pDev);
    const int id = TH_GAN_BOARD_TYPE == 21 ? 0x0B : TH_GAN_BOARD_TYPE == 23 ? 0x0A : 0x01;
    for (size_t at = 0; at < size; at += 65)
    {
        const unsigned char control = data[at];
        std::vector<unsigned char> report(data + at + 1, data + std::min(size, at + 65));
        report.resize(64, 0);
        if (control & 0x02)
            report[0] = static_cast<unsigned char>(id);   // mostly valid reports, so the routing is reached
        Command(board, control, report.data());
        // Bits 2 and 3: a full report, a 16-byte read (a key report on GANCWZ),
        // or a short read or an error.
        int result = 64;
        if ((control & 0x0C) == 0x04)
            result = 16;
        else if ((control & 0x0C) == 0x0C)
            result = static_cast<int>(control & 0x3F) - 1;
        dev->script(report, result);
        board.ReadStep();
    }
    // A finished calibration saved into the file: put the file and what was read from it back.
    bool saved = false;
    for (const auto& c : static_cast<th::RecordingServices&>(BoardServices()).callsOf("SendToClient"))
        saved = saved || c.text == "fin";
    if (saved)
    {
        WriteConfig();
        board.m_pSidekey->Load();
        board.m_pConversion->Update();
    }
    return 0;
}
