// Random camera pen records through the KE board's loop step, with commands
// between them, against the recording services and the real camera
// conversion. Input: chunks of 1 control byte and 24 record bytes.
#include "CameraPenRecord.h"
#include "ConfigXML.h"
#include "FakeDevice.h"
#include "FuzzBoardSupport.h"
#include "KVBoardWorkKE.h"
#include "KVClock.h"
#include "KVGlobals.h"
#include "Conversion.h"
#include "MouseCtrlBase.h"
#include "OrientProcess.h"
#include "SidekeyProcess.h"
#include "RecordingServices.h"
#include "WorkCommand.h"

#include <wx/init.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
using fuzzboard::NoWaitClock;

// Checks every pointer position it is given; never touches a display.
class CheckingMouse : public CMouseCtrlBase
{
public:
    CheckingMouse() : CMouseCtrlBase("KVBoardWorkKE") {}
    void LeftDown() override {}
    void RightDown() override {}
    void LeftUp() override {}
    void RightUp() override {}
    void LeftDownAlt() override {}
    void MoveTo(int x, int y) override
    {
        // Only points on the screen move the pointer.
        if (x < 0 || x > 1920 || y < 0 || y > 1080)
            std::abort();
    }
};

std::string ConfigText()
{
    std::string keys, dots;
    for (int i = 0; i < 28; ++i)
        keys += " key" + std::to_string(i) + "=\"(" + (i < 14 ? "-20" : "1940") + ".0," +
                std::to_string(50 + 70 * (i % 14)) + ".0)\"";
    const int xs[3] = {214, 1540, 2864}, ys[3] = {186, 1180, 2172};
    for (int k = 0; k < 9; ++k)
        dots += " dot" + std::to_string(k) + "=\"(" + std::to_string(xs[k / 3]) + ".0," + std::to_string(ys[k % 3]) + ".0)\"";
    return "<?xml version=\"1.0\" ?>\n<Config>\n"
           "<Global><port num=\"4869\" /><CurrentRun TYPE=\"\" /><Device path=\"\" /></Global>\n"
           "<KVBoardWorkKE>\n"
           "<Flag Is_Had_Hand=\"0\" Enable_Soft_Sidekey=\"1\" />\n"
           "<Constants LIMIT_COUNT=\"120\" LIMIT_MOVE=\"3\" RC1=\"0.4\" RC2=\"0.6\" ORIENT_RECV_DATA_SIZE=\"3\" SIDEKEY_POINT_SIZE=\"100\" />\n"
           "<coordinate dotNum=\"9\"" + dots + " />\n"
           "<HOTKEY" + keys + " />\n"
           "<OMPANSET Is_Default=\"0\" FRONT=\"3\" BACK=\"6\" />\n"
           "</KVBoardWorkKE>\n</Config>\n";
}

void WriteConfig()
{
    static const std::string text = ConfigText();
    FILE* f = std::fopen("Config/config.xml", "w");
    if (!f)
        std::abort();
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
    CConfigXML::SetLoadPause(0);
    static char dir[] = "/tmp/fuzz_ke_XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0)
        std::abort();
    std::atexit([] {
        std::string base = dir;
        std::remove((base + "/Config/config.xml").c_str());
        rmdir((base + "/Config").c_str());
        rmdir(dir);
    });
    mkdir((std::string(dir) + "/Config").c_str(), 0700);
    WriteConfig();
    if (!std::freopen("/dev/null", "w", stdout))   // the board's console lines
        std::abort();
}

void Command(CKVBoardWorkKE& board, unsigned char control, int value)
{
    switch (control >> 4)
    {
    case 1: board.OnCommand(START_DUAL, value); break;
    case 2: board.OnCommand(START_DUAL_SPLIT, value); break;
    case 3: board.OnCommand(STOP_DUAL, 0); break;
    case 4: board.OnCommand(SET_SPLIT_MID, static_cast<int16_t>(value)); break;
    case 5: board.OnCommand(START_ORIENT, value % 32); break;
    case 6: board.OnCommand(START_KEY_ORIENT, 4); break;
    case 7: board.OnCommand(END_ORIENT, control & 1); break;
    case 8: board.OnCommand(RELOAD_PENSET, 0); break;
    case 9: board.OnTimerEvent(CBoardServices::TIMER_SIDEKEY); break;
    case 10: g_bSoftStarted = !g_bSoftStarted; break;
    default: break;
    }
}

// One board for the whole run (its start-up writes the settings file); each
// input begins from the same state.
CKVBoardWorkKE* Board()
{
    static th::RecordingServices s_services;
    static CKVBoardWorkKE* s_board = [] {
        auto* board = new CKVBoardWorkKE;
        if (!board->Init(new th::FakeDevice))
            std::abort();
        delete board->m_pMouse;
        board->m_pMouse = new CheckingMouse;
        board->BeginKeLoop();
        return board;
    }();
    return s_board;
}

void Reset(CKVBoardWorkKE& board)
{
    board.m_state = 0;
    board.m_bDualFull = false;
    board.m_bDualSplit = false;
    board.m_iSplitMid = -1;
    board.m_dRawX = board.m_dRawY = 0;
    board.m_ptRaw2 = PointD{};
    delete board.m_pOrient;
    board.m_pOrient = new COrientProcess("KVBoardWorkKE");
    board.OnReleaseT();
    board.OnReleaseS();
    board.m_iScreenX = board.m_iScreenY = 0;
    board.m_ptScreen2 = PointI{};
    g_bSoftStarted = false;
    static_cast<th::RecordingServices&>(BoardServices()).clear();
}

// Statuses the image thread gives, chosen by two bits; otherwise any value.
int32_t Status(int32_t raw, unsigned bits)
{
    static const int32_t kStatus[4] = {CAM_PEN_NONE, CAM_PEN_DOWN, CAM_PEN_LIFTED, CAM_PEN_FRONT_KEY};
    return bits == 3 && (raw & 1) ? CAM_PEN_BACK_KEY : (bits == 3 && (raw & 2) ? raw : kStatus[bits]);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetUpOnce();
    CKVBoardWorkKE& board = *Board();
    Reset(board);
    auto* dev = static_cast<th::FakeDevice*>(board.m_pDev);
    for (size_t at = 0; at < size; at += 25)
    {
        const unsigned char control = data[at];
        std::vector<unsigned char> bytes(data + at + 1, data + std::min(size, at + 25));
        bytes.resize(sizeof(CameraPenRecord), 0);
        CameraPenRecord r;
        std::memcpy(&r, bytes.data(), sizeof(r));
        // Mostly coordinates inside the camera frame, so that cells are reached.
        if (control & 0x01)
        {
            r.x1 = static_cast<int32_t>(static_cast<uint32_t>(r.x1) % 3300);
            r.y1 = static_cast<int32_t>(static_cast<uint32_t>(r.y1) % 2500);
            r.x2 = static_cast<int32_t>(static_cast<uint32_t>(r.x2) % 3300);
            r.y2 = static_cast<int32_t>(static_cast<uint32_t>(r.y2) % 2500);
        }
        r.s1 = Status(r.s1, (control >> 1) & 3);
        r.s2 = Status(r.s2, (control >> 3) & 3);
        std::memcpy(bytes.data(), &r, sizeof(r));
        Command(board, control, r.x1 & 0xFFFF);
        // Bits 5 to 7 all set: a short read or an error instead of a record.
        const int result = (control & 0xE0) == 0xE0 ? static_cast<int>(control & 0x1F) - 1 : 24;
        dev->script(bytes, result);
        board.KeStep();
    }
    // A finished calibration saved into the file: put the file and what was read from it back.
    if (!static_cast<th::RecordingServices&>(BoardServices()).callsOf("ReloadConversion").empty() ||
        board.m_pConversion->m_DotNum != 9)
    {
        WriteConfig();
        board.m_pSidekey->Load();
        board.m_pConversion->Update();
    }
    return 0;
}
