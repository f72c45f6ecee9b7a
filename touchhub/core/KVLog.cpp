/*
 * Formats console lines into a stack buffer when they fit, or else into a heap string, and writes
 * each line with its tag in a single fwrite call. Line, Tagged and Tarvoquen differ only in the
 * tag they hand to Write. Bytes turns a report into hex text from a table built once, four bytes
 * per store.
 */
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
    // The tag goes first, and the message is formatted right after it into what is left of the 512
    // bytes.
    const std::size_t tagLen = std::strlen(tag);
    std::memcpy(small, tag, tagLen);
    va_list again;
    // vsnprintf uses up args, so a copy is kept for the second formatting pass that a long line
    // needs.
    va_copy(again, args);
    const std::size_t room = sizeof(small) - tagLen;
    const int n = std::vsnprintf(small + tagLen, room, format, args);
    // A formatting error still prints the tag alone on its own line.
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
        // Too long for the stack: format again from the copy into a string of n + 1 bytes for the
        // NUL, then drop the NUL before appending the newline.
        std::string line(tag);
        std::string big(static_cast<std::size_t>(n) + 1, '\0');
        std::vsnprintf(big.data(), big.size(), format, again);
        big.resize(static_cast<std::size_t>(n));
        line += big;
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
    // The copy is ended on every path, whether or not it was used.
    va_end(again);
}
}

namespace KVLog
{
// Each entry point owns its va_list and passes it to Write, which reads it once and keeps a copy
// for the long path.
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
    // "%02X " of every byte value, looked up instead of formatted, with a
    // fourth byte that the next one (or the line's end) writes over: four
    // bytes are one store, three a call.
    static const struct HexTable
    {
        char text[256][4];
        HexTable()
        {
            static const char digits[] = "0123456789ABCDEF";
            for (int b = 0; b < 256; ++b)
            {
                text[b][0] = digits[b >> 4];
                text[b][1] = digits[b & 0x0F];
                text[b][2] = ' ';
                text[b][3] = '\n';
            }
        }
    } s_hex;
    char small[3 * 64 + 1];
    std::string big;
    // Null data or a length of zero or less prints just an empty line.
    const std::size_t count = data && length > 0 ? static_cast<std::size_t>(length) : 0;
    char* out = small;
    // Three characters per byte plus one newline: up to 64 bytes (193 characters) use the stack,
    // while 65 bytes need 196 and move to a string.
    if (3 * count + 1 > sizeof(small))
    {
        big.resize(3 * count + 1);
        out = big.data();
    }
    // Eight at a time: a report is 8 to 64 bytes, and this runs per report.
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8)
    {
        char* o = out + 3 * i;
        std::memcpy(o, s_hex.text[data[i]], 4);
        std::memcpy(o + 3, s_hex.text[data[i + 1]], 4);
        std::memcpy(o + 6, s_hex.text[data[i + 2]], 4);
        std::memcpy(o + 9, s_hex.text[data[i + 3]], 4);
        std::memcpy(o + 12, s_hex.text[data[i + 4]], 4);
        std::memcpy(o + 15, s_hex.text[data[i + 5]], 4);
        std::memcpy(o + 18, s_hex.text[data[i + 6]], 4);
        std::memcpy(o + 21, s_hex.text[data[i + 7]], 4);
    }
    // The bytes after the last full group of eight, for example 3 of a 19-byte report.
    for (; i < count; ++i)
        std::memcpy(out + 3 * i, s_hex.text[data[i]], 4);
    // The last table copy already left a newline here; storing it again is what ends an empty
    // report's line, where no copy ran.
    out[3 * count] = '\n';
    std::fwrite(out, 1, 3 * count + 1, stdout);
}
}
