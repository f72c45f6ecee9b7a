/*
 * Holds the one table that maps each BoardType to its row: the creator of the class that decodes
 * it, the command codes it takes, its report layout, its read-loop settings and, for the NUK and
 * GAN designs, its family section. The constexpr builders below start from UsualLoop or from a
 * default-constructed row and change only a few fields, so a row lists only where its board
 * differs. FindBoardClass returns a type's row and BoardClassTable the whole array. A board is
 * made by calling the row's create with that same row.
 */
#include "BoardFactory.h"

#include "KVBoardWorkBase.h"
#include "KVBoardWorkKE.h"
#include "KVBoardWorkFA.h"
#include "KVBoardWorkFAL.h"
#include "KVBoardWorkGanFamily.h"
#include "KVBoardWorkNU.h"
#include "KVBoardWorkNUK.h"
#include "KVBoardWorkOMML.h"
#include "KVBoardWorkWY.h"
#include "KVBoardWorkNUC.h"
#include "KVBoardWorkNUMOW.h"
#include "GanDecoder.h"
#include "NucDecoder.h"
#include "NukDecoder.h"
#include "RowCommands.h"

#include <iterator>

namespace
{
// Each board class turns its rows on by naming its creator here; the
// object is made for its row.
template <class T>
CKVBoardWorkBase* New(const BoardClassRow& row)
{
    // The row reaches the constructor by reference; because it lives in the static s_rows array,
    // it stays valid for the program's whole run if the class keeps it.
    return new T(row);
}

// The read loops besides the usual one.
constexpr BoardLoopRow NuLoop()
{
    // This is the usual serial loop with one change: a board that comes back after a loss gets
    // HEAD_CHECK before it is announced.
    BoardLoopRow r = UsualLoop();
    r.headCheckOnReturn = true;
    return r;
}
// The pen board's reads wait for the next sample: no start, no misses.
constexpr BoardLoopRow WyLoop()
{
    // The usual entry line and its tag are kept, but the start command and all of the miss
    // handling are turned off.
    BoardLoopRow r = UsualLoop();
    r.startAtBegin = false;
    r.countsMisses = false;
    r.startAfterMisses = false;
    r.timeLimitLine = false;
    return r;
}
constexpr BoardLoopRow FalLoop()
{
    // This starts from a default row, not from UsualLoop, so it prints no entry line and no
    // TIME_LIMIT line. Misses are counted against the device's own limit.
    BoardLoopRow r;
    r.startAtBegin = false;
    r.countsMisses = true;
    r.startAfterMisses = true;
    r.ownMissLimit = true;
    return r;
}
// Every other field keeps its default: the start command opens the loop and misses are not
// counted. With acceptLen 0, a report is a read of the row's reportLen. For example, HidLoop("nucb
// entry", true, NUC_REPORT_LEN, 1) prints after the start command, accepts a read of
// NUC_REPORT_LEN bytes and dumps each report as hex with one line end.
constexpr BoardLoopRow HidLoop(const char* entry, bool afterStart, int acceptLen = 0, int hexLineEnds = 0)
{
    BoardLoopRow r;
    r.entryLine = entry;
    r.entryAfterStart = afterStart;
    r.acceptLen = acceptLen;
    r.hexLineEnds = hexLineEnds;
    return r;
}
constexpr BoardLoopRow GanLoop()
{
    // This counts misses and repeats the start command past the limit, as the usual loop does, but
    // prints neither an entry line nor TIME_LIMIT.
    BoardLoopRow r;
    r.countsMisses = true;
    r.startAfterMisses = true;
    return r;
}
constexpr BoardLoopRow GancwzLoop()
{
    // This is the same loop as GANC's row, type 22, plus a short key report of
    // GANCWZ_KEY_REPORT_LEN bytes, which is accepted as a report too.
    BoardLoopRow r = HidLoop("ggg:%d", false, 0, 2);
    r.shortLen = GANCWZ_KEY_REPORT_LEN;
    return r;
}
// The camera's records come without a blocking read.
constexpr BoardLoopRow KeLoop()
{
    // There is no start command at the beginning and no miss counting. There is a 100 µs pause
    // after each pass that read, and records go to ParseReport without CheckReport.
    BoardLoopRow r;
    r.startAtBegin = false;
    r.pauseUs = 100;
    r.checksReports = false;
    return r;
}

// The multi-touch boards of the NUK design: what NUC16, NUCB and NUCF
// share; each row below changes a few fields.
constexpr NukFamilyRow WideNuc()
{
    // The NUC16 row, type 15, uses this as it stands. Nuc, Nucf and Nucb start from it, so any
    // change here reaches all four rows.
    NukFamilyRow r;
    r.sideKeyContact2 = false;
    r.releaseLines = false;
    r.touchSizeContact2 = true;
    r.slotSource = NukFamilyRow::FRAME_COUNT;
    r.closedBounds = true;
    r.multiSize = true;
    r.penFactor = 8.0;
    r.eraserFactor = 8.0;
    return r;
}
constexpr NukFamilyRow Nuc()
{
    // This undoes much of the wide design: the slot count comes from the contact count, touches
    // must fall inside the open bounds, and contact 2's size is ignored. Only this builder sets
    // the fallback thresholds; every other family row keeps 0.
    NukFamilyRow r = WideNuc();
    r.penTray = false;
    r.commonDown = 7;
    r.touchOpenBounds = true;
    r.touchSizeContact2 = false;
    r.slotSource = NukFamilyRow::CONTACT_COUNT;
    r.closedBounds = false;
    r.fallback1 = 31;
    r.fallback2 = 93;
    r.configLine = NukFamilyRow::LINE_ARROWS;
    return r;
}
constexpr NukFamilyRow Nucf()
{
    // With FIXED slots, each report is read as the row's contactSlots records, which is 6 for type
    // 13.
    NukFamilyRow r = WideNuc();
    r.slotSource = NukFamilyRow::FIXED;
    r.configLine = NukFamilyRow::LINE_EQUALS;
    return r;
}
constexpr NukFamilyRow Nucb()
{
    // The size is (sum / 2) × 0.1, truncated. A sum of 200 gives 100, then 10. The size test then
    // sends 10 / 5 = 2. The pen test compares 10 × 0.07 = 0.7 with VALUE1_T.
    NukFamilyRow r = WideNuc();
    r.touchPreScale = 0.1;
    r.testDivisor = 5;
    r.printTestSize = true;
    r.penFactor = 0.07;
    r.eraserFactor = 0.1;
    r.configLine = NukFamilyRow::LINE_EQUALS;
    return r;
}
constexpr NukFamilyRow Numow()
{
    // This starts from defaults, not from WideNuc. The pen tray stays on, the slots are FIXED (4
    // per report for type 27), the once-per-touch size decision is off and both factors are 0. In
    // common mode, a lone contact 1 with status 1 touches.
    NukFamilyRow r;
    r.sideKeyContact2 = false;
    r.releaseLines = false;
    r.commonDown = 1;
    r.touchSizeContact2 = true;
    r.closedBounds = true;
    r.configLine = NukFamilyRow::LINE_ARROWS;
    return r;
}

constexpr GanFamilyRow Gan()
{
    // A report's byte 0 must be 0x01. The size divisor stays at its default of 10 and the
    // multi-touch factor at 0.1.
    GanFamilyRow r;
    r.reportId = 0x01;
    r.downStatus = CONTACT_DOWN;
    r.touchBounds = true;
    return r;
}
constexpr GanFamilyRow GanB()
{
    // With divisor 1, a contact of width 30 and height 50 gives a single-touch size of 40 rather
    // than 4. The multi-touch size is 40 × 1.5 = 60.
    GanFamilyRow r = Gan();
    r.reportId = 0x0B;
    r.touchSizeDivisor = 1;
    r.multiFactor = 1.5;
    r.sideKeysFirst = true;
    r.idLines = true;
    return r;
}
constexpr GanFamilyRow GanC()
{
    // The bounds check moves from single touches to multi-touch contacts, and two down contacts
    // drive the pointer at their midpoint.
    GanFamilyRow r = Gan();
    r.commonRule = GAN_COMMON_MIDPOINT;
    r.touchBounds = false;
    r.multiBounds = true;
    r.sideKeysFirst = true;
    r.traceLines = true;
    r.commonLine = true;
    return r;
}
constexpr GanFamilyRow GanCwz()
{
    // This is built from defaults, not from Gan(): a down contact has status 1, and only contact 1
    // down with contact 2 up moves the pointer.
    GanFamilyRow r;
    r.reportId = 0x0A;
    r.downStatus = 1;
    r.commonRule = GAN_COMMON_LONE;
    r.traceLines = true;
    r.liftLine = true;
    return r;
}

// When no rule is given, only the first pen drives the pointer; the NUC row and the NUMOW row pass
// FIRST_FREE instead.
constexpr PenSlotsRow Pens(int slots, PointerRule rule = PointerRule::FIRST_ONLY) { return PenSlotsRow{slots, rule}; }

// The rows run in ascending BoardType. Types 3, 5, 6, 8, 9, 19 and 24 have no row, so
// FindBoardClass returns null for them. Fields a row omits take the header defaults, such as
// POINTER_PLAIN and UsualLoop(). Types that share a class, such as 10 and 11 or 17 and 18, still
// get separate rows. The designated initializers must stay in the struct's declaration order.
const BoardClassRow s_rows[] = {
    {.boardType = 0, .className = "CKVBoardWorkOM", .workType = "KVBoardWorkOMML", .create = New<CKVBoardWorkOM>, .commands = COMMANDS_OM,
     .reportLen = 8, .reports = REPORTS_PER_PEN},
    {.boardType = 1, .className = "CKVBoardWorkOMML", .workType = "KVBoardWorkOMML",
     .create = New<CKVBoardWorkOMML>, .commands = COMMANDS_OM, .reportLen = 8, .reports = REPORTS_PER_PEN},
    {.boardType = 2, .className = "CKVBoardWorkFA", .workType = "KVBoardWorkFA", .create = New<CKVBoardWorkFA>, .commands = COMMANDS_FA,
     .reportLen = 8, .sizeFactor = 1.0, .reports = REPORTS_PER_PEN},
    {.boardType = 4, .className = "CKVBoardWorkFAL", .workType = "KVBoardWorkFAL", .ownReadLoop = true,
     .create = New<CKVBoardWorkFAL>, .commands = COMMANDS_FAL, .reportLen = 8, .sizeFactor = 1.0,
     .reports = REPORTS_PER_PEN, .pointer = POINTER_SMOOTHED, .loop = FalLoop()},
    {.boardType = 7, .className = "CKVBoardWorkNU", .workType = "KVBoardWorkNU", .create = New<CKVBoardWorkNU>, .commands = COMMANDS_NU,
     .reportLen = 16, .startHead = {0xEE, 0xCC, 0xF0}, .startHeadLen = 3, .sizeFactor = 5.0, .reports = REPORTS_PER_PEN,
     .pointer = POINTER_FILTERED, .loop = NuLoop()},
    {.boardType = 10, .className = "CKVBoardWorkNUK", .workType = "KVBoardWorkNUK", .ownReadLoop = true,
     .create = New<CKVBoardWorkNUK>, .commands = COMMANDS_HID_DUAL, .reportLen = 64, .startHead = {0x06, 0x01, 0x01, 0x1F}, .startHeadLen = 4,
     .contactSlots = 2, .sizeFactor = 5.0, .loop = HidLoop("nuk entry", true, NUK_REPORT_LEN)},
    {.boardType = 11, .className = "CKVBoardWorkNUK", .workType = "KVBoardWorkNUK", .ownReadLoop = true,
     .create = New<CKVBoardWorkNUK>, .commands = COMMANDS_HID_DUAL, .reportLen = 64, .startHead = {0x06, 0x01, 0x01, 0x1F}, .startHeadLen = 4,
     .contactSlots = 2, .sizeFactor = 5.0, .loop = HidLoop("nuk entry", true, NUK_REPORT_LEN)},
    {.boardType = 12, .className = "CKVBoardWorkNUC", .workType = "KVBoardWorkNUC", .ownReadLoop = true,
     .create = New<CKVBoardWorkNUC>, .commands = COMMANDS_HID_DUAL, .reportLen = 64, .startHead = {0x06, 0x01, 0x01, 0x1F}, .startHeadLen = 4,
     .contactSlots = 6, .sizeFactor = 10.0,
     .loop = HidLoop("**Tarvoquen**KVBoardWorkNUC::Entry()", true, NUC_REPORT_LEN),
     .pens = Pens(5, PointerRule::FIRST_FREE), .touchGate = SIZE_GATE_SOFT_STARTED, .ssupOnLift = true,
     .returnLine = false, .nuk = Nuc()},
    {.boardType = 13, .className = "CKVBoardWorkNUCF", .workType = "KVBoardWorkNUC", .ownReadLoop = true,
     .create = New<CKVBoardWorkNUCF>, .commands = COMMANDS_HID_DUAL, .reportLen = 64, .startHead = {0x07, 0x01, 0x01, 0x1F}, .startHeadLen = 4,
     .contactSlots = 6, .sizeFactor = 8.0, .loop = HidLoop(nullptr, true, NUC_REPORT_LEN), .pens = Pens(5),
     .ssupOnLift = true, .nuk = Nucf()},
    {.boardType = 14, .className = "CKVBoardWorkNUCB", .workType = "KVBoardWorkNUC", .ownReadLoop = true,
     .create = New<CKVBoardWorkNUCB>, .commands = COMMANDS_HID_DUAL, .reportLen = 64, .startHead = {0x05, 0x0B, 0x01, 0x1F}, .startHeadLen = 4,
     .contactSlots = 6, .sizeFactor = 1.0, .loop = HidLoop("nucb entry", true, NUC_REPORT_LEN, 1),
     .pens = Pens(15), .ssupOnLift = true, .nuk = Nucb()},
    {.boardType = 15, .className = "CKVBoardWorkNUC16", .workType = "KVBoardWorkNUC", .ownReadLoop = true,
     .create = New<CKVBoardWorkNUC16>, .commands = COMMANDS_HID_DUAL, .reportLen = 64, .startHead = {0x06, 0x01, 0x01, 0x1F}, .startHeadLen = 4,
     .contactSlots = 6, .sizeFactor = 8.0, .loop = HidLoop(nullptr, true, NUC_REPORT_LEN), .pens = Pens(15),
     .ssupOnLift = true, .nuk = WideNuc()},
    {.boardType = 16, .className = "CKVBoardWorkWY", .workType = "KVBoardWorkWY", .create = New<CKVBoardWorkWY>, .commands = COMMANDS_WY,
     .reportLen = 8, .reports = REPORTS_PER_PEN, .loop = WyLoop()},
    {.boardType = 17, .className = "CKVBoardWorkKE", .workType = "KVBoardWorkKE", .ownReadLoop = true,
     .create = New<CKVBoardWorkKE>, .commands = COMMANDS_KE, .reportLen = 24, .contactSlots = 2, .loop = KeLoop()},
    {.boardType = 18, .className = "CKVBoardWorkKE", .workType = "KVBoardWorkKE", .ownReadLoop = true,
     .create = New<CKVBoardWorkKE>, .commands = COMMANDS_KE, .reportLen = 24, .contactSlots = 2, .loop = KeLoop()},
    {.boardType = 20, .className = "CKVBoardWorkGAN", .workType = "KVBoardWorkGAN", .ownReadLoop = true,
     .create = New<CKVBoardWorkGAN>, .commands = COMMANDS_HID_DUAL, .reportLen = 64, .startHead = {0x02, 0x01, 0x01, 0x00}, .startHeadLen = 4,
     .contactSlots = 2, .sizeFactor = 1.0, .loop = GanLoop(), .touchGate = SIZE_GATE_SOFT_STARTED, .gan = Gan()},
    {.boardType = 21, .className = "CKVBoardWorkGANB", .workType = "KVBoardWorkGAN", .ownReadLoop = true,
     .create = New<CKVBoardWorkGANB>, .commands = COMMANDS_HID_DUAL, .reportLen = 64, .startHead = {0x05, 0x01, 0x01, 0x1F}, .startHeadLen = 4,
     .contactSlots = 2, .sizeFactor = 1.0, .loop = HidLoop("GAN B Entry", false, 0, 1), .pens = Pens(1),
     .touchGate = SIZE_GATE_SOFT_STARTED, .returnLine = false, .gan = GanB()},
    {.boardType = 22, .className = "CKVBoardWorkGANC", .workType = "KVBoardWorkGANC", .ownReadLoop = true,
     .create = New<CKVBoardWorkGANC>, .commands = COMMANDS_HID_DUAL, .reportLen = 64, .startHead = {0x02, 0x01, 0x01, 0x00}, .startHeadLen = 4,
     .contactSlots = 4, .sizeFactor = 1.0, .loop = HidLoop("ggg:%d", false, 0, 2), .pens = Pens(3), .ssupOnLift = true,
     .returnLine = false, .gan = GanC()},
    {.boardType = 23, .className = "CKVBoardWorkGANCWZ", .workType = "KVBoardWorkGANC", .ownReadLoop = true,
     .create = New<CKVBoardWorkGANCWZ>, .commands = COMMANDS_HID_DUAL, .reportLen = 64,
     .startHead = {0x09, 0x53, 0x73, 0x01, 0xCC, 0x03, 0x00, 0x00, 0x00, 0x20}, .startHeadLen = 10,
     .contactSlots = 5, .sizeFactor = 1.0, .loop = GancwzLoop(), .pens = Pens(9), .ssupOnLift = true,
     .returnLine = false, .gan = GanCwz()},
    {.boardType = 25, .className = "CKVBoardWorkOMML", .workType = "KVBoardWorkOMML",
     .create = New<CKVBoardWorkOMML>, .commands = COMMANDS_OM, .reportLen = 8, .reports = REPORTS_PER_PEN},
    {.boardType = 26, .className = "CKVBoardWorkOMML", .workType = "KVBoardWorkOMML",
     .create = New<CKVBoardWorkOMML>, .commands = COMMANDS_OM, .reportLen = 8, .reports = REPORTS_PER_PEN},
    {.boardType = 27, .className = "CKVBoardWorkNUMOW", .workType = "KVBoardWorkNUMOW", .ownReadLoop = true,
     .create = New<CKVBoardWorkNUMOW>, .commands = COMMANDS_HID_DUAL, .reportLen = 64, .startHead = {0x06, 0x01, 0x01, 0x1F}, .startHeadLen = 4,
     .contactSlots = 4, .sizeFactor = 8.0,
     .loop = HidLoop("**Tarvoquen**KVBoardWorkNUMOW::Entry()", false, NUMOW_REPORT_LEN),
     .pens = Pens(3, PointerRule::FIRST_FREE), .returnLine = false, .nuk = Numow()},
};
}

const BoardClassRow* BoardClassTable(int& count)
{
    // std::size counts the array's elements, 21 rows here; the cast makes the count an int.
    count = static_cast<int>(std::size(s_rows));
    return s_rows;
}

const BoardClassRow* FindBoardClass(int boardType)
{
    // This is a linear scan in which the first matching row wins, so a duplicated boardType would
    // hide any later row with that type.
    for (const BoardClassRow& row : s_rows)
        if (row.boardType == boardType)
            return &row;
    // An unknown type, for example 3, ends here, and callers must check for null before they call
    // create.
    return nullptr;
}
