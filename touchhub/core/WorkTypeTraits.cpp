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

// The row's name (ASCII) against the work type as a C string of its UTF-8
// form would be, up to a NUL; no conversion buffer.
bool IsNamed(const WorkTypeTraits& row, const wxString& workType)
{
    const wchar_t* w = workType.wc_str();
    const std::size_t n = workType.length();
    std::size_t i = 0;
    for (; i < n && w[i] != L'\0'; ++i)
        if (row.workType[i] == '\0' || static_cast<wchar_t>(static_cast<unsigned char>(row.workType[i])) != w[i])
            return false;
    return row.workType[i] == '\0';
}
}

const WorkTypeTraits& TraitsOfWorkType(const wxString& workType)
{
    for (const WorkTypeTraits& row : s_rows)
        if (IsNamed(row, workType))
            return row;
    return s_default;
}

const WorkTypeTraits* WorkTypeTable(int& count)
{
    count = static_cast<int>(std::size(s_rows));
    return s_rows;
}
