/*
 * Wraps and unwraps the two-byte header of HID bridge reports, and looks up the header for each
 * board type in the board list.
 */
#include "HidFraming.h"

#include "BoardList.h"

#include <cstring>

namespace HidFraming
{
int Unframe(const unsigned char* frame, int got, unsigned char* out, int length)
{
    // Example with length 10: a got of 12 copies frame bytes 2 to 11 and returns 10, while a got
    // of 11 or -1 is returned as is and out is left untouched.
    if (got <= length + 1)
        return got;
    std::memcpy(out, frame + 2, static_cast<size_t>(length));
    return length;
}

int Frame(const unsigned char header[2], const unsigned char* data, int length, unsigned char* frame)
{
    if (length < 0 || length > MAX_DATA || (length > 0 && !data))
        return -1;
    frame[0] = header[0];
    frame[1] = header[1];
    if (length > 0)
        std::memcpy(frame + 2, data, static_cast<size_t>(length));
    return length + 2;
}

void HeaderFor(int boardType, unsigned char header[2])
{
    const BoardTypeFacts* facts = FindBoardType(boardType);
    header[0] = facts ? facts->hidHeader[0] : 0x00;
    header[1] = facts ? facts->hidHeader[1] : 0x00;
}
}
