#include "KVLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// Lines are built on the stack when they fit: the boards print per report,
// and a heap string per line is most of what a line costs.
constexpr size_t kText = 256;
constexpr size_t kTag = 32;

void Write(const char* tag, const char* format, va_list args)
{
    char line[kTag + kText + 1];
    const size_t tagLen = std::strlen(tag);
    va_list again;
    va_copy(again, args);
    char* const small = line + kTag;
    const int n = std::vsnprintf(small, kText, format, args);
    if (tagLen <= kTag && (n < 0 || static_cast<size_t>(n) < kText))
    {
        // Up to the first NUL, as a C string would append.
        const size_t textLen = n < 0 ? 0 : std::strlen(small);
        char* const start = small - tagLen;
        std::memcpy(start, tag, tagLen);
        small[textLen] = '\n';
        std::fwrite(start, 1, tagLen + textLen + 1, stdout);
        va_end(again);
        return;
    }
    std::string out(tag);
    if (n >= 0 && static_cast<size_t>(n) < kText)
        out += small;
    else if (n >= 0)
    {
        std::string big(static_cast<size_t>(n) + 1, '\0');
        std::vsnprintf(big.data(), big.size(), format, again);
        big.resize(static_cast<size_t>(n));
        out += big;
    }
    va_end(again);
    out += '\n';
    std::fwrite(out.data(), 1, out.size(), stdout);
}

// "%02X " of each byte, and the line end.
void HexLine(const unsigned char* data, int length, char* out)
{
    static const char digits[] = "0123456789ABCDEF";
    for (int i = 0; i < length; ++i)
    {
        out[3 * i] = digits[data[i] >> 4];
        out[3 * i + 1] = digits[data[i] & 0x0F];
        out[3 * i + 2] = ' ';
    }
    out[3 * length] = '\n';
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
    if (!data || length < 0)
        length = 0;
    constexpr int kStack = 128;   // longer than any report
    if (length <= kStack)
    {
        char line[3 * kStack + 1];
        HexLine(data, length, line);
        std::fwrite(line, 1, static_cast<size_t>(3 * length + 1), stdout);
        return;
    }
    std::string line(static_cast<size_t>(3 * length + 1), '\0');
    HexLine(data, length, line.data());
    std::fwrite(line.data(), 1, line.size(), stdout);
}
}
