#include "WorkTypeTraits.h"

#include <cstring>
#include <iterator>

namespace
{
// workType, cameraGrid, sideKeyTolX, calibrationSkip[, wrapsRawX[, serialCheck]]
const WorkTypeTraits s_default = {"", false, 9, 8};

const WorkTypeTraits s_rows[] = {
    {"KVBoardWorkGAN", false, 13, 8},
    {"KVBoardWorkGANC", false, 13, 8},
    {"KVBoardWorkOMML", false, 9, 8, true, 1},
    {"KVBoardWorkNU", false, 9, 12, false, 2},
    {"KVBoardWorkNUL", false, 9, 8},
    {"KVBoardWorkNUMOW", false, 9, 8},
    {"KVBoardWorkNUC", false, 9, 8},
    {"KVBoardWorkNUK", false, 9, 8},
    {"KVBoardWorkKE", true, 9, 8},
    {"KVBoardWorkFA", false, 9, 8, true, 1},
    {"KVBoardWorkFAL", false, 9, 8, true, 1},
    {"KVBoardWorkWY", false, 9, 8},
};

// The length of each row's name, counted once.
struct NameLengths
{
    std::size_t of[std::size(s_rows)];
    NameLengths()
    {
        for (std::size_t r = 0; r < std::size(s_rows); ++r)
            of[r] = std::strlen(s_rows[r].workType);
    }
};

// The row's name (ASCII, `length` long) against the first `length` wide
// characters of a work type; from the end, since the names share their start.
bool IsNamed(const WorkTypeTraits& row, const wchar_t* w, std::size_t length)
{
    for (std::size_t i = length; i-- > 0;)
        if (static_cast<wchar_t>(static_cast<unsigned char>(row.workType[i])) != w[i])
            return false;
    return true;
}
}

// The work type as a C string of its UTF-8 form would be, up to a NUL,
// against the rows; no conversion buffer.
const WorkTypeTraits& TraitsOfWorkType(const wxString& workType)
{
    static const NameLengths s_lengths;
    const wchar_t* w = workType.wc_str();
    const std::size_t n = workType.length();
    std::size_t length = 0;
    while (length < n && w[length] != L'\0')
        ++length;
    for (std::size_t r = 0; r < std::size(s_rows); ++r)
        if (s_lengths.of[r] == length && IsNamed(s_rows[r], w, length))
            return s_rows[r];
    return s_default;
}

const WorkTypeTraits* WorkTypeTable(int& count)
{
    count = static_cast<int>(std::size(s_rows));
    return s_rows;
}
