#pragma once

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

// One row of the board table: a BoardType, the class that decodes it, the
// work type (configuration section) it runs under, and what tells the class
// apart besides its decoder. create is null while the class is not built;
// the factory then returns no object. What the base loop and the helpers
// know by work type is in WorkTypeTraits (core).
struct BoardClassRow
{
    int boardType;
    const char* className;
    const char* workType;
    bool ownReadLoop;
    CKVBoardWorkBase* (*create)();
    // Filled in when the class is built; 0 until then.
    int reportLen;                  // bytes of a report the loop reads
    unsigned char startHead[10];    // first bytes of the raw start report; the rest are 0
    int startHeadLen;               // 0: the board uses the device's start query
    int contactSlots;               // contact records one report carries
    double sizeFactor;              // measured size x factor meets VALUE1_T / VALUE2_T
    BoardLoopRow loop;
};

// Every row, in BoardType order.
const BoardClassRow* BoardClassTable(int& count);
// The row of a BoardType, or null when no class decodes it.
const BoardClassRow* FindBoardClass(int boardType);
