#include "KVLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
void Write(const char* tag, const char* format, va_list args)
{
    // Most lines fit the stack buffer: one format, one write, no allocation.
    char small[512];
    const std::size_t tagLen = std::strlen(tag);
    std::memcpy(small, tag, tagLen);
    va_list again;
    va_copy(again, args);
    const std::size_t room = sizeof(small) - tagLen;
    const int n = std::vsnprintf(small + tagLen, room, format, args);
    if (n < 0)
    {
        small[tagLen] = '\n';
        std::fwrite(small, 1, tagLen + 1, stdout);
    }
    else if (static_cast<std::size_t>(n) + 1 < room)
    {
        small[tagLen + static_cast<std::size_t>(n)] = '\n';
        std::fwrite(small, 1, tagLen + static_cast<std::size_t>(n) + 1, stdout);
    }
    else
    {
        std::string line(tag);
        std::string big(static_cast<std::size_t>(n) + 1, '\0');
        std::vsnprintf(big.data(), big.size(), format, again);
        big.resize(static_cast<std::size_t>(n));
        line += big;
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
    va_end(again);
}
}

namespace KVLog
{
void Line(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Write("", format, args);
    va_end(args);
}

void Tagged(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Write("**KVLog**", format, args);
    va_end(args);
}

void Tarvoquen(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Write("**Tarvoquen**", format, args);
    va_end(args);
}

void Bytes(const unsigned char* data, int length)
{
    static const char kHex[] = "0123456789ABCDEF";
    char small[3 * 64 + 1];
    std::string big;
    const std::size_t count = data && length > 0 ? static_cast<std::size_t>(length) : 0;
    char* out = small;
    if (3 * count + 1 > sizeof(small))
    {
        big.resize(3 * count + 1);
        out = big.data();
    }
    for (std::size_t i = 0; i < count; ++i)
    {
        out[3 * i] = kHex[data[i] >> 4];
        out[3 * i + 1] = kHex[data[i] & 0x0F];
        out[3 * i + 2] = ' ';
    }
    out[3 * count] = '\n';
    std::fwrite(out, 1, 3 * count + 1, stdout);
}
}
