// Random frames through the infrared frame's loop step, with commands
// between them, against the recording services. Input: chunks of a control
// byte and 16 frame bytes (see NuFuzzSupport.h); control bits 3-7 also pick
// a command sent before the read.
#include "NuFuzzSupport.h"

#include "BoardDoubles.h"
#include "Conversion.h"
#include "KVBoardWorkNU.h"
#include "SidekeyProcess.h"

namespace
{
DeviceInfo Info()
{
    DeviceInfo info;
    info.vid = 0x3F2A;
    info.pid = 0x1107;
    info.kind = KIND_COM;
    info.type = 7;
    return info;
}

const unsigned char kStartUp[] = {
    0x06, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,         // time-out: nothing stale
    0x01, 0, 0, 0xF8, 0x35, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   // query
    0x01, 0, 0, 0xCF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,      // done
};

void Reset(CKVBoardWorkNU& board);

CKVBoardWorkNU* Board()
{
    static CKVBoardWorkNU* s_board = [] {
        auto* board = new CKVBoardWorkNU;
        auto* dev = new nufuzz::FuzzDevice(Info());
        dev->Feed(kStartUp, sizeof(kStartUp), false);
        if (!board->Init(dev))
            std::abort();
        delete board->m_pConversion;
        board->m_pConversion = new th::ScaledConversion("KVBoardWorkNU");
        delete board->m_pMouse;
        board->m_pMouse = new nufuzz::SilentMouse;
        Reset(*board);
        return board;
    }();
    return s_board;
}

void Command(CKVBoardWorkNU& board, unsigned char control)
{
    switch (control >> 3)
    {
    case 1: board.OnCommand(SIZE_TEST, (control >> 1) & 1); break;
    case 2: board.OnCommand(SIZE_AUTO, (control >> 1) & 3); break;
    case 3: board.OnCommand(SIZE_AUTO, 0); break;
    case 4: fuzzboard::Command(board, START_ORIENT, 4); break;
    case 5: fuzzboard::Command(board, START_KEY_ORIENT, 4); break;
    case 6: board.OnCommand(END_ORIENT, 0); break;
    case 7: fuzzboard::Command(board, RELOAD_DRIVERSET, 0); break;
    case 8: board.OnTimerEvent(0); break;
    case 9: board.OnTimerEvent(1); break;
    case 10: fuzzboard::Command(board, RELOAD_SIDEKEY, 0); break;
    case 11: board.OnCommand(HEAD_CHECK, 0); break;
    default: break;
    }
}

// Back to the state every input begins from.
void Reset(CKVBoardWorkNU& board)
{
    auto* dev = static_cast<nufuzz::FuzzDevice*>(board.m_pDev);
    dev->Feed(nullptr, 0, false);
    board.RunPosted();
    fuzzboard::CheckTouchesEnd(board);
    board.m_bSizeTest = false;
    board.OnCommand(SIZE_AUTO, 0);
    board.RunPosted();
    CKVBoardWorkNU::s_iB2Count = 0;
    board.OnReleaseT();
    fuzzboard::ResetBase(board, static_cast<nufuzz::SilentMouse*>(board.m_pMouse));
    board.BeginLoop();   // misses counted afresh
}
}

// One report: a control byte and 16 frame bytes.
constexpr size_t CHUNK = 17;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Its collector skips 12 reports of each calibration point.
    return fuzzboard::BoundReports(argc, argv, CHUNK, fuzzboard::MAX_REPORTS + 16);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    nufuzz::SetUpOnce(1);
    CKVBoardWorkNU& board = *Board();
    auto* dev = static_cast<nufuzz::FuzzDevice*>(board.m_pDev);
    dev->Feed(data, size, false);
    // Each pass takes a chunk, unless a start-up exchange (a frame back after
    // a silence) took the following ones.
    for (int passes = 0; !dev->Exhausted() && passes < 4096; ++passes)
    {
        const int control = dev->PeekControl();
        if (control >= 0)
            Command(board, static_cast<unsigned char>(control));
        board.ReadStep();
    }
    // The board's own all-up report: a release frame (sealed, read whole).
    static const unsigned char kRelease[17] = {0x01, 0x5A, 0x01, 0xAA, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x5A ^ 0x01 ^ 0xAA};
    dev->Feed(kRelease, sizeof(kRelease), false);
    for (int passes = 0; !dev->Exhausted() && passes < 16; ++passes)
        board.ReadStep();
    fuzzboard::CheckReportsEndTouches();
    // A finished calibration saved into the file: put the file and what was read from it back.
    if (fuzzboard::Services().reloads)
    {
        fuzzboard::WriteConfig(nufuzz::ConfigText(1));
        board.m_pSidekey->Load();
        board.m_pConversion->Update();
    }
    Reset(board);
    return 0;
}
