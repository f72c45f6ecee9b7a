// Random camera pen records through the KE board's loop step, with commands
// between them, against the real camera conversion. Input: chunks of 1
// control byte and 24 record bytes.
#include "CameraPenRecord.h"
#include "Conversion.h"
#include "FuzzBoardSupport.h"
#include "KVBoardWorkKE.h"
#include "KVGlobals.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
using namespace fuzzboard;

// Checks every pointer position it is given; never touches a display.
class CheckingMouse : public CMouseCtrlBase
{
public:
    CheckingMouse() : CMouseCtrlBase(WorkType()) {}
    void LeftDown() override { fuzzboard::Ledger().ButtonDown(); }
    void RightDown() override {}
    void LeftUp() override { fuzzboard::Ledger().ButtonUp(); }
    void RightUp() override {}
    void LeftDownAlt() override { fuzzboard::Ledger().ButtonDown(); }
    void MoveTo(int x, int y) override
    {
        // Only points on the screen move the pointer.
        if (x < 0 || x > 1920 || y < 0 || y > 1080)
            std::abort();
    }

private:
    // Made once: the reset of every input remakes the pointer control.
    static const wxString& WorkType()
    {
        static const wxString s_type("KVBoardWorkKE");
        return s_type;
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
           "<Constants LIMIT_COUNT=\"" + std::to_string(LIMIT_COUNT) + "\" LIMIT_MOVE=\"3\" RC1=\"0.4\" RC2=\"0.6\" ORIENT_RECV_DATA_SIZE=\"3\" SIDEKEY_POINT_SIZE=\"100\" />\n"
           "<coordinate dotNum=\"9\"" + dots + " />\n"
           "<HOTKEY" + keys + " />\n"
           "<OMPANSET Is_Default=\"0\" FRONT=\"3\" BACK=\"6\" />\n"
           "</KVBoardWorkKE>\n</Config>\n";
}

using KeRig = Rig<CKVBoardWorkKE, CheckingMouse>;

// Back to the state every input begins from.
void Reset(KeRig& rig)
{
    CKVBoardWorkKE& board = *rig.board;
    board.RunPosted();
    CheckTouchesEnd(board);
    board.m_iSplitMid = -1;
    board.m_ptRaw2 = PointD{};
    board.OnReleaseT();
    board.OnReleaseS();
    board.m_ptScreen2 = PointI{};
    g_bSoftStarted = false;
    ResetBase(board, rig.mouse);
}

KeRig& TheRig()
{
    static KeRig* s_rig = [] {
        auto* rig = MakeRig<CKVBoardWorkKE>(ConfigText(), [] { return new CKVBoardWorkKE; }, new CheckingMouse);
        rig->board->BeginLoop();
        Reset(*rig);
        return rig;
    }();
    return *s_rig;
}

// This board's picks of the control byte's high nibble: the usual ones
// from 2 on (the side keys' reload too), then its own.
enum { RELOAD_PENS = 10, SOFT_STARTED = 11 };
const int kPicks[16] = {0, 2, 3, 4, 5, 6, 7, 8, RELOAD_PENS, 9, SOFT_STARTED, 12, 0, 0, 0, 0};

void Command(CKVBoardWorkKE& board, unsigned char control, int value)
{
    const int pick = kPicks[control >> 4];
    if (pick == RELOAD_PENS)
        fuzzboard::Command(board, RELOAD_PENSET, 0);
    else if (pick == SOFT_STARTED)
        g_bSoftStarted = !g_bSoftStarted;
    else
        UsualCommand(board, pick, control, value);
}

// Statuses the image thread gives, chosen by two bits; otherwise any value.
int32_t Status(int32_t raw, unsigned bits)
{
    static const int32_t kStatus[4] = {CAM_PEN_NONE, CAM_PEN_DOWN, CAM_PEN_LIFTED, CAM_PEN_FRONT_KEY};
    return bits == 3 && (raw & 1) ? CAM_PEN_BACK_KEY : (bits == 3 && (raw & 2) ? raw : kStatus[bits]);
}
}

// One report: a control byte and a 24-byte record.
constexpr size_t CHUNK = 25;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    return fuzzboard::BoundReports(argc, argv, CHUNK);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    KeRig& rig = TheRig();
    CKVBoardWorkKE& board = *rig.board;
    for (size_t at = 0; at < size; at += CHUNK)
    {
        const unsigned char control = data[at];
        unsigned char bytes[sizeof(CameraPenRecord)] = {};
        std::memcpy(bytes, data + at + 1, std::min(sizeof(bytes), size - at - 1));
        CameraPenRecord r;
        std::memcpy(&r, bytes, sizeof(r));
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
        std::memcpy(bytes, &r, sizeof(r));
        Command(board, control, r.x1 & 0xFFFF);
        // Bits 5 to 7 all set: a short read or an error instead of a record.
        const int result = (control & 0xE0) == 0xE0 ? static_cast<int>(control & 0x1F) - 1 : 24;
        rig.dev->Set(bytes, sizeof(bytes), result);
        board.ReadStep();
    }
    // The board's own all-up record: both pens lifted.
    CameraPenRecord up{};
    up.s1 = up.s2 = CAM_PEN_LIFTED;
    rig.dev->Set(reinterpret_cast<const unsigned char*>(&up), sizeof(up), sizeof(up));
    board.ReadStep();
    CheckReportsEndTouches();
    // Also when a calibration of another point count was taken.
    static const std::string s_config = ConfigText();
    RestoreSettings(board, s_config, board.m_pConversion->m_DotNum != 9);
    Reset(rig);
    return 0;
}
