#pragma once

// What the board step fuzzers share: a clock whose sleeps cost nothing, a
// pointer control that never reaches a display, services and a device that
// allocate nothing per input, a private working folder with the settings
// file the board reads (and its collector may save into), the commands a
// control byte picks, and the reset that puts a board back to the state
// every input begins from.
//
// An input's allocations are freed before it ends (the reset runs at its
// end), so libFuzzer's leak check has nothing to look again at; and an
// input reads the settings file at most once (a calibration start or a
// reload), the costliest thing a board does.
#include "BoardServices.h"
#include "ConfigXML.h"
#include "DeviceBase.h"
#include "KVBoardWorkBase.h"
#include "KVClock.h"
#include "MouseCtrlBase.h"
#include "OrientProcess.h"
#include "WorkCommand.h"
#include "Conversion.h"
#include "SidekeyProcess.h"
#include "FakeDevice.h"
#include "HookClock.h"
#include "FuzzMaxLen.h"
#include "TouchLedger.h"

#include <wx/init.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <new>
#include <streambuf>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace fuzzboard
{
// Reports an input holds at most: enough for a 4-point calibration (13
// reports a point where the collector skips 8), a long press (the rigs'
// LIMIT_COUNT still reports) or a side-key window. Longer inputs only
// repeat what shorter ones reach, at many times the cost, and runs drifted
// to them for hit counts alone.
constexpr std::size_t MAX_REPORTS = 56;
// Still reports before a long press, in the rigs: the shipped 120 would
// need inputs far beyond the bound above.
constexpr int LIMIT_COUNT = 8;

// For LLVMFuzzerInitialize of a fuzzer whose input is chunks of the given
// size, one report each.
inline int BoundReports(int* argc, char*** argv, std::size_t chunk, std::size_t reports = MAX_REPORTS)
{
    fuzzsupport::DefaultMaxLen(argc, argv, reports * chunk);
    return 0;
}

// The tests' clock, its pauses not noted.
class NoWaitClock : public th::HookClock
{
public:
    NoWaitClock() : th::HookClock(1) { notePauses = false; }
};

// What the pointer controls and the services saw go down and come up.
inline th::TouchLedger& Ledger()
{
    static th::TouchLedger s_ledger;
    return s_ledger;
}

// The rule every board keeps, checked after each input's last reports, the
// board's own all-up reports (or its silence past the watchdog), with
// nothing else ended: nothing is down, no pen went down twice and none came
// up without going down.
inline void CheckReportsEndTouches()
{
    if (!Ledger().Clean())
    {
        std::fprintf(stderr, "touches left after the board's all-up reports: %s\n", Ledger().Problems().c_str());
        std::abort();
    }
}

// The same once more as a stop would end them: once the touches have
// ended, nothing is down and no pen came up twice.
inline void CheckTouchesEnd(CKVBoardWorkBase& board)
{
    // The touch rule's passes skip the touches past those in use: each of
    // them must be idle.
    for (int i = board.TouchesInUse(); i < CKVBoardWorkBase::TOUCHES; ++i)
    {
        const TouchPair& t = board.m_touch[i];
        if (t.was || t.is || t.down || t.said != TouchPair::UNSAID)
        {
            std::fprintf(stderr, "touch %d past the %d in use is not idle\n", i, board.TouchesInUse());
            std::abort();
        }
    }
    board.EndTouches();
    if (!Ledger().Clean())
    {
        std::fprintf(stderr, "touches left after their end: %s\n", Ledger().Problems().c_str());
        std::abort();
    }
}

// Never touches a real display, whatever DISPLAY says.
class SilentMouse : public CMouseCtrlBase
{
public:
    explicit SilentMouse(const wxString& workType) : CMouseCtrlBase(workType)
    {
        m_fRC1 = 0.4f;
        m_fRC2 = 0.6f;
        m_iLimitCount = LIMIT_COUNT;
        m_iLimitMove = 3;
    }
    void LeftDown() override { Ledger().ButtonDown(); }
    void RightDown() override {}
    void LeftUp() override { Ledger().ButtonUp(); }
    void RightUp() override {}
    void LeftDownAlt() override { Ledger().ButtonDown(); }
    void MoveTo(int, int) override {}
};

// Puts an object back to the state it was made in, in its own storage, so
// that a reset per input allocates nothing for it. object's type is T itself.
template <class T, class... Args>
void Remake(T* object, Args&&... args)
{
    object->~T();
    new (object) T(std::forward<Args>(args)...);
}

// A 1920 x 1080 screen and a dual link that opens; counts only what the
// fuzzers look at. Installs itself.
class CountingServices : public CFixedScreenServices
{
public:
    CountingServices() : CFixedScreenServices(1920, 1080) { SetBoardServices(this); }
    ~CountingServices() override { SetBoardServices(nullptr); }
    void PostCommand(int kind) override { ++posts[kind >= 0 && kind < 7 ? kind : 7]; }
    void SendToClient(const wxString& text) override { fins += text == "fin"; }
    bool CreateDualSock(int) override { return true; }
    void SendDualPointer(int cmd, int, int) override { Ledger().Pen2(cmd); }
    void SendDualValues(int slot, int record, int, int) override { Ledger().SlotPen(slot, record); }
    void ReloadConversion() override { ++reloads; }
    void Clear()
    {
        std::fill(std::begin(posts), std::end(posts), 0);
        fins = reloads = 0;
        Ledger().Clear();
    }

    int posts[8] = {};   // by kind; [7]: a kind that does not exist
    int fins = 0;
    int reloads = 0;
};

inline CountingServices& Services()
{
    static CountingServices s_services;
    return s_services;
}

// Answers a read with the bytes the fuzzer set last and its result, once;
// then with time-outs. Writes and feature reports go nowhere.
class ChunkDevice : public CDeviceBase
{
public:
    explicit ChunkDevice(const DeviceInfo& info) : CDeviceBase(info) {}
    void Set(const unsigned char* bytes, int size, int result)
    {
        std::memset(m_bytes, 0, sizeof(m_bytes));
        std::memcpy(m_bytes, bytes, static_cast<std::size_t>(std::clamp(size, 0, int(sizeof(m_bytes)))));
        m_iResult = result;
        m_bSet = true;
    }
    bool Open() override { return true; }
    bool Init() override
    {
        m_bOpened = 1;
        return true;
    }
    void Close() override { m_bOpened = 0; }
    int Read(unsigned char* buffer, int length) override
    {
        if (!m_bSet)
            return 0;
        m_bSet = false;
        if (buffer && length > 0)
            std::memcpy(buffer, m_bytes, static_cast<std::size_t>(std::min(length, int(sizeof(m_bytes)))));
        return m_iResult;
    }
    int ReadRaw(unsigned char* buffer, int length) override { return Read(buffer, length); }
    int Write(const unsigned char*, int length) override { return length; }
    int WriteRaw(const unsigned char* data, int length) override { return Write(data, length); }
    int SendFeatureReport(const unsigned char*, int length) override { return length; }

private:
    unsigned char m_bytes[64] = {};
    int m_iResult = 0;
    bool m_bSet = false;
};

// A stream whose writes go nowhere without a system call: the boards flush
// some console lines, and a write per line to /dev/null costs more than the
// line's own work.
class NullBuf : public std::streambuf
{
protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// The board's console lines, whether by stdio or by iostream, are formatted
// as always and dropped in the process; the descriptor goes to /dev/null too.
inline void SilenceConsole()
{
    if (!std::freopen("/dev/null", "w", stdout))
        std::abort();
    static cookie_io_functions_t s_drop = {nullptr, [](void*, const char*, size_t n) -> ssize_t { return ssize_t(n); },
                                           nullptr, nullptr};
    FILE* sink = fopencookie(nullptr, "w", s_drop);
    if (!sink)
        std::abort();
    stdout = sink;
    static NullBuf s_null;
    std::cout.rdbuf(&s_null);
}

// Writes Config/config.xml in the current folder.
inline bool WriteConfig(const std::string& text)
{
    FILE* f = std::fopen("Config/config.xml", "w");
    if (!f)
        return false;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return true;
}

// Once per process: the clock, a fresh folder (removed at exit) as the
// working folder with the settings text (none when empty: a load then fails
// at once), and the console silenced. The folder is in memory where the
// system has such a place: a finished calibration saves the file and syncs
// it, and on a disk the sync alone took a twentieth of a whole run.
inline void EnterFolder(NoWaitClock& clock, const std::string& config)
{
    KVClock::SetSource(&clock);
    CConfigXML::SetLoadPause(0);
    static char shm[] = "/dev/shm/fuzz_board_XXXXXX", tmp[] = "/tmp/fuzz_board_XXXXXX";
    static char* dir = mkdtemp(shm) ? shm : mkdtemp(tmp);
    if (!dir || chdir(dir) != 0)
        std::abort();
    std::atexit([] {
        std::string base = dir;
        std::remove((base + "/Config/config.xml").c_str());
        std::remove((base + "/Config/config.xml.lock").c_str());
        rmdir((base + "/Config").c_str());
        rmdir(dir);
    });
    if (!config.empty())
    {
        mkdir((std::string(dir) + "/Config").c_str(), 0700);
        if (!WriteConfig(config))
            std::abort();
    }
    SilenceConsole();
}

// What this input has done that costs most.
struct InputCosts
{
    int readsLeft = 1;          // settings reads left to it
    bool calibrated = false;    // a calibration was started
};

inline InputCosts& Costs()
{
    static InputCosts s_costs;
    return s_costs;
}

// Timer ends, beside the WorkCommand codes.
enum
{
    SIDEKEY_TIMER_END = 100,   // the side-key window's timer, at once
    RELEASE_TIMER_END = 101,
};

// One command as the service hands it to the work thread. A command that
// reads the settings file is skipped once this input has read it.
inline void Command(CKVBoardWorkBase& board, int code, int value)
{
    switch (code)
    {
    case START_ORIENT:
    case START_KEY_ORIENT:
    case RELOAD_SIDEKEY:
    case RELOAD_PENSET:
    case RELOAD_DRIVERSET:
        if (Costs().readsLeft <= 0)
            return;
        --Costs().readsLeft;
        Costs().calibrated = Costs().calibrated || code == START_ORIENT || code == START_KEY_ORIENT;
        break;
    case SIDEKEY_TIMER_END:
        board.OnTimerEvent(CBoardServices::TIMER_SIDEKEY);
        return;
    case RELEASE_TIMER_END:
        board.OnTimerEvent(CBoardServices::TIMER_RELEASE);
        return;
    default:
        break;
    }
    board.OnCommand(code, value);
}

// The usual picks of a control byte's high nibble, 1 to 9 and 12 to 14;
// value is taken from the input. False for a pick that is not one of them.
// A board that does not take a command refuses it.
inline bool UsualCommand(CKVBoardWorkBase& board, int pick, unsigned char control, int value)
{
    switch (pick)
    {
    case 1: Command(board, SIZE_TEST, control & 1); break;
    case 2: Command(board, START_DUAL, value); break;
    case 3: Command(board, START_DUAL_SPLIT, value); break;
    case 4: Command(board, STOP_DUAL, 0); break;
    case 5: Command(board, SET_SPLIT_MID, static_cast<int16_t>(value)); break;
    case 6: Command(board, START_ORIENT, value % 32); break;
    case 7: Command(board, START_KEY_ORIENT, 4); break;
    case 8: Command(board, END_ORIENT, control & 1); break;
    case 9: Command(board, SIDEKEY_TIMER_END, 0); break;
    case 12: Command(board, RELOAD_SIDEKEY, 0); break;
    case 13: Command(board, RELOAD_DRIVERSET, 0); break;
    case 14: Command(board, RELOAD_PENSET, 0); break;
    default: return false;
    }
    return true;
}

// The read sorter of a board: once it has taken the device for gone, a
// board reads no more, so each input begins with a device that is there.
struct ReadsOf : CKVBoardWorkBase
{
    static CReadSorter& Of(CKVBoardWorkBase& board) { return board.*(&ReadsOf::m_reads); }
};

// The base's part of the reset: the device there again, no mode, no
// calibration (nor its tail), no touch, a fresh pointer control (made from
// args) and collector (when a calibration started), no calls counted; the
// next input may read the settings again. The board's own part (its
// releases, what the input posted) comes first.
template <class Mouse, class... Args>
void ResetBase(CKVBoardWorkBase& board, Mouse* mouse, Args&&... args)
{
    ReadsOf::Of(board) = CReadSorter{};
    board.m_state = CKVBoardWorkBase::STATE_NORMAL;
    board.m_bDualFull = false;
    board.m_bDualSplit = false;
    board.DropCalibrationTail(false);
    board.m_dRawX = board.m_dRawY = 0;
    board.m_iScreenX = board.m_iScreenY = 0;
    board.m_bKeyLatch1 = board.m_bKeyLatch2 = 0;
    for (TouchPair& t : board.m_touch)
        t = TouchPair{};
    Remake(mouse, std::forward<Args>(args)...);
    if (Costs().calibrated)
        Remake(board.m_pOrient, board.m_strWorkType);
    Services().Clear();
    Costs() = InputCosts{};
}

// One board for the whole run, with its device and pointer control.
template <class Board, class Mouse = SilentMouse>
struct Rig
{
    NoWaitClock clock;
    Board* board = nullptr;
    ChunkDevice* dev = nullptr;
    Mouse* mouse = nullptr;
};

// Once per process: the folder with the settings text, then the board that
// make() gives, bound to a device (with hard keys or not) and the pointer
// control mouse. Its start-up may write the settings file.
template <class Board, class Mouse, class Make>
Rig<Board, Mouse>* MakeRig(const std::string& config, Make make, Mouse* mouse, bool hardKeys = false)
{
    static wxInitializer s_wx;
    auto* rig = new Rig<Board, Mouse>;
    EnterFolder(rig->clock, config);
    Services();
    rig->board = make();
    rig->dev = new ChunkDevice(th::FakeDevice::DefaultInfo());
    rig->dev->m_bHardKeys = hardKeys ? 1 : 0;
    if (!rig->board || !rig->board->Init(rig->dev))
        std::abort();
    delete rig->board->m_pMouse;
    rig->board->m_pMouse = rig->mouse = mouse;
    return rig;
}

// A finished calibration saved into the file (or again is set): the file
// and what the board read from it back as they were.
inline void RestoreSettings(CKVBoardWorkBase& board, const std::string& config, bool again = false)
{
    if (!Services().reloads && !again)
        return;
    WriteConfig(config);
    board.m_pSidekey->Load();
    if (board.m_pConversion)
        board.m_pConversion->Update();
}
}
