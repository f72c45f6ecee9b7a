#include "MissingValues.h"

#include <cctype>
#include <cstring>

namespace
{
struct Row
{
    const char* key;
    const char* attr;     // or the prefix of indexed points ("dot" for dot0, dot1, ...)
    bool indexed;
    const char* value;
    const char* section;  // only there; null: every board section
};

constexpr const char kNoPoint[] = "(0.000000,0.000000)";

// The readers' presets and defaults, as each board's start reads them; the
// first row that matches holds.
const Row kRows[] = {
    {"Constants", "LIMIT_COUNT", false, "0", nullptr},
    {"Constants", "LIMIT_MOVE", false, "0", nullptr},
    {"Constants", "ORIENT_RECV_DATA_SIZE", false, "0", nullptr},   // read as 0, then replaced by 20
    {"Constants", "SIDEKEY_POINT_SIZE", false, "0", nullptr},      // read as 0, then computed from the zones
    {"coordinate", "dotNum", false, "0", nullptr},                 // 0: the default calibration
    {"coordinate", "dot", true, kNoPoint, nullptr},
    {"HOTKEY", "key", true, kNoPoint, nullptr},
    {"DriverSet", "VALUE1_T", false, "0", nullptr},
    {"DriverSet", "VALUE2_T", false, "0", nullptr},
    {"DriverSet", "OLD_VALUE1_T", false, "0", nullptr},
    {"DriverSet", "OLD_VALUE2_T", false, "0", nullptr},
    // The camera board's pens send their default words unless told otherwise.
    {"OMPANSET", "Is_Default", false, "1", "KVBoardWorkKE"},
    {"OMPANSET", "Is_Default", false, "0", nullptr},
};

bool Matches(const Row& row, const char* attr)
{
    if (!row.indexed)
        return std::strcmp(row.attr, attr) == 0;
    const std::size_t n = std::strlen(row.attr);
    if (std::strncmp(row.attr, attr, n) != 0 || !attr[n])
        return false;
    for (const char* p = attr + n; *p; ++p)
        if (!std::isdigit(static_cast<unsigned char>(*p)))
            return false;
    return true;
}
}

const char* ValueReadWhenMissing(const char* section, const char* key, const char* attr)
{
    if (!section || !key || !attr || std::strncmp(section, "KVBoardWork", 11) != 0)
        return nullptr;
    for (const Row& row : kRows)
        if (std::strcmp(row.key, key) == 0 && (!row.section || std::strcmp(row.section, section) == 0) &&
            Matches(row, attr))
            return row.value;
    return nullptr;
}
