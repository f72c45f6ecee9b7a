#pragma once

class CKVBoardWorkBase;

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
    unsigned commands;              // the WorkCommand codes the class takes (RowCommands.h)
};

// Every row, in BoardType order.
const BoardClassRow* BoardClassTable(int& count);
// The row of a BoardType, or null when no class decodes it.
const BoardClassRow* FindBoardClass(int boardType);
