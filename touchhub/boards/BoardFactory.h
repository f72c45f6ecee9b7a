#pragma once

#include "BoardRowParts.h"

class CKVBoardWorkBase;

// How the base read loop runs for a board: what it prints and sends at its
// start, how it counts reads that bring no report, what makes a report and
// what it does around one.
struct BoardLoopRow
{
    const char* entryLine = nullptr;   // printed at the loop's start; a %d takes the miss limit
    bool entryTagged = false;          // the line carries the log's tag
    bool entryAfterStart = false;      // printed after the start command (before it otherwise)
    bool startAtBegin = true;          // the start command opens the loop
    bool countsMisses = false;         // reads without a report are counted, the board reported lost and back
    bool startAfterMisses = false;     // past the miss limit each miss repeats the start command
    bool timeLimitLine = false;        // "TIME_LIMIT" when the board is reported lost
    bool headCheckOnReturn = false;    // a board back after a loss gets HEAD_CHECK before it is announced
    bool ownMissLimit = false;         // the limit of this board's device, not the one kept for the process
    int acceptLen = 0;                 // the read count that makes a report; 0: the report length
    int shortLen = 0;                  // a read of this count is a (short) report too; 0: none
    int hexLineEnds = 0;               // each report is dumped as hex with this many line ends; 0: no dump
    int pauseUs = 0;                   // a pause after each pass that read, for devices that do not block
    bool checksReports = true;         // a report passes CheckReport before ParseReport (a camera's records come whole)
};

// The usual loop of the serial boards (and of a base without a row).
constexpr BoardLoopRow UsualLoop()
{
    BoardLoopRow r;
    r.entryLine = "WorkBase::Entry()>>%d";
    r.entryTagged = true;
    r.countsMisses = true;
    r.startAfterMisses = true;
    r.timeLimitLine = true;
    return r;
}

// How a board's report tells what its contacts hold (the touch rule: each
// output the report speaks of that none of its contacts holds is ended).
enum ReportShape
{
    REPORTS_WHOLE,     // every report tells every contact: what it does not hold is up
    REPORTS_PER_PEN,   // a report tells of its own pen only (serial pen boards)
};

// Which of the pointer control's paths the board's local pointer takes.
enum PointerPath
{
    POINTER_PLAIN,      // MouseEvent
    POINTER_SMOOTHED,   // MouseEventSmoothed
    POINTER_FILTERED,   // MouseEventFiltered
};

// One row of the board table: everything a BoardType's board is besides
// its code. The class that decodes it (create is null while the class is not
// built: the factory then returns no object), the work type (configuration
// section, and the work-type row of the helpers below boards), its reports,
// its read loop, its touches and the section its family reads.
struct BoardClassRow
{
    int boardType;
    const char* className;
    const char* workType;
    bool ownReadLoop = false;       // the class has a read loop of its own: its reports go by state, not by kind
    CKVBoardWorkBase* (*create)(const BoardClassRow& row) = nullptr;
    unsigned commands = 0;          // the WorkCommand codes the class takes (RowCommands.h)

    // Reports
    int reportLen = 0;                   // bytes of a report the loop reads
    unsigned char startHead[10] = {};    // first bytes of the raw start report; the rest are 0
    int startHeadLen = 0;                // 0: the board uses the device's start query
    int contactSlots = 1;                // contact records one report carries
    double sizeFactor = 0.0;             // measured size x factor meets VALUE1_T / VALUE2_T
    ReportShape reports = REPORTS_WHOLE;
    PointerPath pointer = POINTER_PLAIN;

    BoardLoopRow loop = UsualLoop();

    // Touches (the HID frames)
    PenSlotsRow pens = {0, PointerRule::FIRST_ONLY};   // multi-touch pens; 0 slots: none
    SizeGate touchGate = SIZE_GATE_ALWAYS;   // who hears the single-touch size class
    bool ssupOnLift = false;                 // the lifted pointer contact of a multi-touch report sends "ssup"
    bool returnLine = true;                  // "....return true" when a calibration completes

    NukFamilyRow nuk = {};
    GanFamilyRow gan = {};
};

// Every row, in BoardType order.
const BoardClassRow* BoardClassTable(int& count);
// The row of a BoardType, or null when no class decodes it.
const BoardClassRow* FindBoardClass(int boardType);
