#pragma once

#include <cstddef>

// Size classes and tool numbers of the test area.
enum SizeTool
{
    kToolNone = -1,
    kToolPen = 0,
    kToolMouse = 1,
    kToolEraser = 2,
};

// A touch stands at five times its size value on the 0..160 scale: pen below
// low, eraser at or above high, mouse between; negative values are no class.
int ToolOfSize(int value, int low, int high);

// The service's size report: the number's text in 4 bytes, NUL-padded when
// shorter and unterminated when it has 4 characters. Read like strtol with
// base 10, never past the 4th byte nor past size; no digits give 0.
int ParseSizePayload(const void* data, std::size_t size);
