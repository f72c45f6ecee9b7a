/*
 * Classes reported sizes into tools and reads the service's size payload.
 */
#include "SizeRules.h"

#include <cstdlib>
#include <cstring>

int ToolOfSize(int value, int low, int high)
{
    if (value < 0)
        return kToolNone;
    // Example: value 20 scales to 100; with low 80 and high 120, it is the mouse.
    const long scaled = static_cast<long>(value) * 5;
    if (scaled < low)
        return kToolPen;
    if (scaled < high)
        return kToolMouse;
    return kToolEraser;
}

int ParseSizePayload(const void* data, std::size_t size)
{
    // The fifth zero byte terminates a four-character payload for strtol.
    char text[5] = {};
    if (data)
        std::memcpy(text, data, size < 4 ? size : 4);
    return static_cast<int>(std::strtol(text, nullptr, 10));
}
