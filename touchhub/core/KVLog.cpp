#include "KVLog.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace
{
void Write(const char* tag, const char* format, va_list args)
{
    char small[256];
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(small, sizeof(small), format, args);
    std::string line(tag);
    if (n >= 0 && static_cast<size_t>(n) < sizeof(small))
        line += small;
    else if (n >= 0)
    {
        std::string big(static_cast<size_t>(n) + 1, '\0');
        std::vsnprintf(big.data(), big.size(), format, again);
        big.resize(static_cast<size_t>(n));
        line += big;
    }
    va_end(again);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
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
    std::string line;
    char hex[4];
    for (int i = 0; data && i < length; ++i)
    {
        std::snprintf(hex, sizeof(hex), "%02X ", data[i]);
        line += hex;
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
}
}
