/*
 * Builds the texts the service sends and takes apart those it receives, with no I/O and no shared
 * state. BuildCommand joins "#", "KV", "@" and a word, and adds the board type's style name to
 * Connect and DisConnect. Parse checks the KV marker, matches words that carry an argument by
 * prefix and all others by the whole remaining text, and reads numbers with strtol clamped to int.
 */
#include "KVBoardMessage.h"

#include "BoardList.h"

#include <climits>
#include <cstdlib>

namespace KVBoardMessage
{
namespace
{
// A word's position is its Received index, so the order must follow that enum from Start (0) to
// NotInBoardFrm (10).
const char* const kReceived[] = {
    "Start", "Close", "StartDualSplit", "StartDual", "ShutDownDual", "WorkRect",
    "Earea", "Mouse", "Pen",            "InBoardFrm", "NotInBoardFrm",
};

// Parse checks only 'K' and 'V' at positions 1 and 2, and skips positions 0 and 3 without looking
// at them.
constexpr std::size_t kPrefix = 4;   // "#", "KV", "@"

// Example: a long of 3000000000 becomes INT_MAX where long is 64 bits wide.
int ClampToInt(long v)
{
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

// One base-10 number as the C library reads it (leading blanks, a sign).
// Out-of-range values stick at the int limits instead of wrapping.
bool ReadInt(const char*& p, int& out)
{
    char* end = nullptr;
    long v = std::strtol(p, &end, 10);
    if (end == p)
        return false;
    out = ClampToInt(v);
    p = end;
    return true;
}

// The number at pos, 0 when there are no digits there.
int NumberAt(const std::string& text, std::size_t pos)
{
    if (pos >= text.size())
        return 0;
    const char* p = text.c_str() + pos;
    int v = 0;
    return ReadInt(p, v) ? v : 0;
}

// "%d,%d,%d,%d": stops at the first field that does not read; the rest stay 0.
void ReadRect(const std::string& arg, Parsed& m)
{
    // Example: "10,20,x,5" sets x=10 and y=20 and stops at "x", so w and h keep their 0.
    int* fields[] = {&m.x, &m.y, &m.w, &m.h};
    const char* p = arg.c_str();
    for (int i = 0; i < 4; ++i)
    {
        if (i > 0)
        {
            if (*p != ',')
                return;
            ++p;
        }
        if (!ReadInt(p, *fields[i]))
            return;
    }
}

bool StartsWith(std::string_view s, std::string_view prefix)
{
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}
}

const char* StyleName(int boardType)
{
    const BoardTypeFacts* facts = FindBoardType(boardType);
    return facts ? facts->style : nullptr;
}

// Example: SENT_CONNECT with a style whose StyleName is null gives "#KV@Connect" with no suffix.
// SENT_ISSTART never gets a suffix.
std::string BuildCommand(int index, int style)
{
    const char* word = nullptr;
    switch (index)
    {
    case SENT_DISCONNECT: word = "DisConnect"; break;
    case SENT_CONNECT: word = "Connect"; break;
    case SENT_ISSTART: word = "IsStart"; break;
    default: return std::string();
    }
    std::string text = "#";
    text += "KV";
    text += "@";
    text += word;
    if (index == SENT_DISCONNECT || index == SENT_CONNECT)
    {
        if (const char* name = StyleName(style))
        {
            text += "@";
            text += name;
        }
    }
    return text;
}

// "StartDualSplit" is tested before "StartDual" because it begins with it. Each argument offset is
// the prefix, plus the word's length, plus one for its "@". For "#KV@StartDual@5000" the port is
// read at 4 + 9 + 1 = 14. A text too short for that offset gives port 0.
Parsed Parse(std::string_view view)
{
    Parsed m;
    // Own copy with a terminating NUL for the C number conversions.
    const std::string text(view);
    if (text.size() < 3 || text[1] != 'K' || text[2] != 'V')
        return m;
    const std::string_view word = text.size() > kPrefix ? std::string_view(text).substr(kPrefix) : std::string_view();

    if (StartsWith(word, "StartDualSplit"))
    {
        m.index = RECV_START_DUAL_SPLIT;
        m.port = NumberAt(text, kPrefix + 14 + 1);
        return m;
    }
    if (StartsWith(word, "StartDual"))
    {
        m.index = RECV_START_DUAL;
        m.port = NumberAt(text, kPrefix + 9 + 1);
        return m;
    }
    if (StartsWith(word, "ShutDownDual"))
    {
        m.index = RECV_SHUTDOWN_DUAL;
        return m;
    }
    if (StartsWith(word, "WorkRect"))
    {
        m.index = RECV_WORK_RECT;
        const std::size_t at = kPrefix + 8 + 1;
        if (at < text.size())
            m.argument = text.substr(at);
        ReadRect(m.argument, m);
        // Wide enough for any pair of ints.
        m.mid = ClampToInt(static_cast<long>(m.x) + m.w / 2);
        return m;
    }
    for (int i = 0; i < static_cast<int>(sizeof(kReceived) / sizeof(kReceived[0])); ++i)
    {
        if (word == kReceived[i])
        {
            m.index = i;
            return m;
        }
    }
    return m;
}
}
