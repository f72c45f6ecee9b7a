#pragma once

class CKVBoardWorkBase;

// One row of the board table: a BoardType, the class that decodes it and
// the work type (configuration section) it runs under. create is null while
// the class is not built; the factory then returns no object.
struct BoardClassRow
{
    int boardType;
    const char* className;
    const char* workType;
    bool ownReadLoop;
    CKVBoardWorkBase* (*create)();
};

// Every row, in BoardType order.
const BoardClassRow* BoardClassTable(int& count);
// The row of a BoardType, or null when no class decodes it.
const BoardClassRow* FindBoardClass(int boardType);
