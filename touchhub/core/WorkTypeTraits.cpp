#include "WorkTypeTraits.h"

#include <cstring>
#include <iterator>

namespace
{
// workType, sendsStart, countsMisses, headCheckOnReturn, cameraGrid, sideKeyTolX, calibrationSkip[, wrapsRawX]
const WorkTypeTraits s_default = {"", true, true, false, false, 9, 8};

const WorkTypeTraits s_rows[] = {
    {"KVBoardWorkGAN", true, true, false, false, 13, 8},
    {"KVBoardWorkGANC", true, true, false, false, 13, 8},
    {"KVBoardWorkOMML", true, true, false, false, 9, 8},
    {"KVBoardWorkNU", true, true, true, false, 9, 12, false},
    {"KVBoardWorkNUL", true, true, true, false, 9, 8},
    {"KVBoardWorkNUMOW", true, true, false, false, 9, 8},
    {"KVBoardWorkNUC", true, true, false, false, 9, 8},
    {"KVBoardWorkNUK", true, true, false, false, 9, 8},
    {"KVBoardWorkKE", true, true, false, true, 9, 8},
    {"KVBoardWorkFA", true, true, false, false, 9, 8},
    {"KVBoardWorkFAL", true, true, false, false, 9, 8},
    {"KVBoardWorkWY", false, false, false, false, 9, 8},
};
}

const WorkTypeTraits& TraitsOfWorkType(const wxString& workType)
{
    const wxScopedCharBuffer name = workType.utf8_str();
    for (const WorkTypeTraits& row : s_rows)
        if (std::strcmp(row.workType, name.data()) == 0)
            return row;
    return s_default;
}

const WorkTypeTraits* WorkTypeTable(int& count)
{
    count = static_cast<int>(std::size(s_rows));
    return s_rows;
}
