#include "HidFraming.h"

#include <cstring>

namespace HidFraming
{
int Unframe(const unsigned char* frame, int got, unsigned char* out, int length)
{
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
    switch (boardType)
    {
    case 0: case 1: case 30: case 31: case 32:
        header[0] = 0x02;
        header[1] = 0x08;
        break;
    case 6: case 7:
        header[0] = 0x02;
        header[1] = 0x10;
        break;
    default:
        header[0] = 0x00;
        header[1] = 0x00;
        break;
    }
}
}
