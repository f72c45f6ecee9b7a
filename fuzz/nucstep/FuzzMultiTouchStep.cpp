// Random reports through the loop step of the NUMOW and NUC boards (both
// families: the first byte picks one of BoardTypes 12 to 15 and 27), with
// commands between them, against the recording services. Then chunks of 1
// control byte and 64 report bytes.
#include "FakeDevice.h"
#include "FuzzBoardSupport.h"
#include "KVBoardWorkMultiTouch.h"
#include "KVClock.h"
#include "MouseCtrlBase.h"
#include "NucDecoder.h"
#include "RecordingServices.h"
#include "WorkCommand.h"

#include <wx/init.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
using fuzzboard::NoWaitClock;
using fuzzboard::SilentMouse;

const int kTypes[] = {12, 13, 14, 15, 27};

void SetUpOnce()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    static wxInitializer wx;
    static NoWaitClock clock;
    KVClock::SetSource(&clock);
    // No settings file: every board runs on its fallback values.
    static char dir[] = "/tmp/fuzz_nuc_XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0)
        std::abort();
    std::atexit([] { rmdir(dir); });
    std::freopen("/dev/null", "w", stdout);
}

// One board per BoardType for the whole run.
CKVBoardWorkMultiTouch* Board(int type)
{
    static th::RecordingServices s_services;
    static std::unique_ptr<CKVBoardWorkMultiTouch> s_boards[5];
    const int i = static_cast<int>(std::find(std::begin(kTypes), std::end(kTypes), type) - std::begin(kTypes));
    if (!s_boards[i])
    {
        s_boards[i].reset(dynamic_cast<CKVBoardWorkMultiTouch*>(CKVBoardWorkBase::CreateWorkThread(type)));
        if (!s_boards[i])
            std::abort();
        s_boards[i]->Init(new th::FakeDevice);
        delete s_boards[i]->m_pMouse;
        s_boards[i]->m_pMouse = new SilentMouse(type == 27 ? "KVBoardWorkNUMOW" : "KVBoardWorkNUC");
    }
    return s_boards[i].get();
}

void Command(CKVBoardWorkMultiTouch& board, unsigned char control, const unsigned char* report)
{
    const int value = report[20] | (report[21] << 8);
    switch (control >> 4)
    {
    case 1: board.OnCommand(SIZE_TEST, control & 1); break;
    case 2: board.OnCommand(START_DUAL, value); break;
    case 3: board.OnCommand(START_DUAL_SPLIT, value); break;
    case 4: board.OnCommand(STOP_DUAL, 0); break;
    case 5: board.OnCommand(SET_SPLIT_MID, static_cast<int16_t>(value)); break;
    case 6: board.SetContactCount(static_cast<int8_t>(report[22])); break;
    default: break;
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    SetUpOnce();
    const int type = kTypes[data[0] % 5];
    CKVBoardWorkMultiTouch& board = *Board(type);
    board.m_bDualFull = true;   // mostly the multi-touch routine
    board.m_bDualSplit = false;
    auto* dev = static_cast<th::FakeDevice*>(board.m_pDev);
    const int accepted = board.Variant().acceptLen;
    for (size_t at = 1; at < size; at += 65)
    {
        const unsigned char control = data[at];
        std::vector<unsigned char> report(data + at + 1, data + std::min(size, at + 65));
        report.resize(64, 0);
        Command(board, control, report.data());
        // Control bits 2 and 3 both set: another read count than the board's.
        const int result = (control & 0x0C) == 0x0C ? static_cast<int>(control & 0x3F) - 1 : accepted;
        if (result == NUMOW_REPORT_LEN)
            std::fill(report.begin() + NUMOW_REPORT_LEN, report.end(), 0);
        dev->script(report, result);
        board.ReadStep();
    }
    static_cast<th::RecordingServices&>(BoardServices()).clear();
    return 0;
}
