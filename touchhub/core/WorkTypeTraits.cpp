#include "WorkTypeTraits.h"

#include <cstring>
#include <vector>

namespace
{
// The length of each row's name, counted once.
struct NameLengths
{
    int count = 0;
    const WorkTypeTraits* rows;
    std::vector<std::size_t> of;
    NameLengths() : rows(WorkTypeTable(count))
    {
        for (int r = 0; r < count; ++r)
            of.push_back(std::strlen(rows[r].workType));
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
    for (int r = 0; r < s_lengths.count; ++r)
        if (s_lengths.of[static_cast<std::size_t>(r)] == length && IsNamed(s_lengths.rows[r], w, length))
            return s_lengths.rows[r];
    return UsualWorkType();
}
