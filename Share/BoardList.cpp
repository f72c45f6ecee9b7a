/*
 * Two static tables with their lookups: work-type traits found by exact name, and board-type facts
 * found by number. Each lookup scans its table in order, so the first matching row wins. A name
 * that matches nothing yields the shared default row, while an unknown board number yields null.
 * The rows use designated initializers, which must keep the struct's member order; any member left
 * out keeps its default from the header.
 */
#include "BoardList.h"

#include <cstring>
#include <iterator>

namespace
{
// The fallback row, with every trait at its header default. FindWorkType returns this same object,
// so a caller can tell a miss by comparing its address with UsualWorkType().
const WorkTypeTraits s_usual = {.workType = ""};

const WorkTypeTraits s_workTypes[] = {
    {.workType = "KVBoardWorkGAN", .sideKeyTolX = 13},
    {.workType = "KVBoardWorkGANC", .sideKeyTolX = 13},
    {.workType = "KVBoardWorkOMML", .serialCheck = 1},
    {.workType = "KVBoardWorkNU", .calibrationSkip = 12, .wrapsRawX = false, .serialCheck = 2},
    {.workType = "KVBoardWorkNUL"},
    {.workType = "KVBoardWorkNUMOW"},
    {.workType = "KVBoardWorkNUC"},
    {.workType = "KVBoardWorkNUK", .penTrayChoice = true, .sizeSettings = true},
    {.workType = "KVBoardWorkKE", .cameraGrid = true, .calibrationPoints = {9, 20}},
    {.workType = "KVBoardWorkFA", .serialCheck = 1},
    {.workType = "KVBoardWorkFAL", .serialCheck = 1, .calibrationPoints = {4, 12}, .firstCalibration = 4},
    {.workType = "KVBoardWorkWY", .calibrationPoints = {4, 9}, .sideKeyAdvises = 14},
};

// Listed in ascending boardType order with 29 absent, so FindBoardType(29) gives null; rows 30 to
// 32 leave style null.
const BoardTypeFacts s_boardTypes[] = {
    {.boardType = 0, .style = "StyleOM", .hidHeader = {0x02, 0x08}},
    {.boardType = 1, .style = "StyleOML", .hidHeader = {0x02, 0x08}},
    {.boardType = 2, .style = "StyleFA"},
    {.boardType = 3, .style = "StyleFAJ"},
    {.boardType = 4, .style = "StyleFAL"},
    {.boardType = 5, .style = "StyleFALJ"},
    {.boardType = 6, .style = "StyleNU", .hidHeader = {0x02, 0x10}},
    {.boardType = 7, .style = "StyleNUJ", .hidHeader = {0x02, 0x10}},
    {.boardType = 8, .style = "StyleNUL"},
    {.boardType = 9, .style = "StyleNULJ"},
    {.boardType = 10, .style = "StyleNUKJ", .arrivalLine = true},
    {.boardType = 11, .style = "StyleNUKLJ", .arrivalLine = true},
    {.boardType = 12, .style = "StyleNUC", .arrivalLine = true, .products = {{0x1104, 4}, {0x1106, 6}}},
    {.boardType = 13, .style = "StyleNUC", .arrivalLine = true},
    {.boardType = 14, .style = "StyleNUC", .arrivalLine = true},
    {.boardType = 15, .style = "StyleNUC", .arrivalLine = true},
    {.boardType = 16, .style = "StyleWY"},
    {.boardType = 17, .style = "StyleKE"},
    {.boardType = 18, .style = "StyleKESA"},
    {.boardType = 19, .style = "StyleKESE"},
    {.boardType = 20, .style = "StyleGAN", .arrivalLine = true},
    {.boardType = 21, .style = "StyleGAN", .arrivalLine = true},
    {.boardType = 22, .style = "StyleGANC", .arrivalLine = true},
    {.boardType = 23, .style = "StyleGANC", .arrivalLine = true},
    {.boardType = 24, .style = "StyleZA"},
    {.boardType = 25, .style = "StyleOMM"},
    {.boardType = 26, .style = "StyleOMML"},
    {.boardType = 27, .style = "StyleNUMOW", .arrivalLine = true},
    {.boardType = 28, .style = "StylePenHolder", .arrivalLine = true},
    // The pen-board families, until the model query names the board.
    {.boardType = 30, .hidHeader = {0x02, 0x08}},
    {.boardType = 31, .hidHeader = {0x02, 0x08}},
    {.boardType = 32, .hidHeader = {0x02, 0x08}},
};
}

const WorkTypeTraits* WorkTypeTable(int& count)
{
    count = static_cast<int>(std::size(s_workTypes));
    return s_workTypes;
}

const WorkTypeTraits& FindWorkType(const char* workType)
{
    // A null name skips the scan; an empty or unknown one scans every row without a match and
    // falls through to the default row.
    if (workType)
        for (const WorkTypeTraits& row : s_workTypes)
            if (std::strcmp(row.workType, workType) == 0)
                return row;
    return s_usual;
}

const WorkTypeTraits& UsualWorkType() { return s_usual; }

const BoardTypeFacts* BoardTypeTable(int& count)
{
    count = static_cast<int>(std::size(s_boardTypes));
    return s_boardTypes;
}

const BoardTypeFacts* FindBoardType(int boardType)
{
    // A linear search rather than an index, because the numbers have a gap and need not equal
    // array positions.
    for (const BoardTypeFacts& row : s_boardTypes)
        if (row.boardType == boardType)
            return &row;
    return nullptr;
}

int ProductContactCount(int boardType, int pid)
{
    if (const BoardTypeFacts* facts = FindBoardType(boardType))
        for (const ProductContacts& p : facts->products)
            if (p.contacts > 0 && p.pid == pid)
                return p.contacts;
    return 0;
}
