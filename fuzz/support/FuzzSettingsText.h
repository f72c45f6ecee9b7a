#pragma once

// Settings texts as the config and conversion fuzzers take them: what the
// accessor can meet in a file, without the shapes that only cost time.
#include <cstddef>
#include <cstdint>

namespace fuzzsupport
{
// Longer texts only repeat what shorter ones reach (the sections of the
// settings file are alike), at many times the cost per input.
constexpr std::size_t kMaxSettingsText = 2048;

// The accessor reads the root, its sections and their keys; what is nested
// below is only stepped over, by TinyXML. TinyXML's parse and teardown walk
// from each node up to the document, so a deep text costs its length times
// its depth, and runs drift to such texts once they fill the bound (to
// depths past 100 within 20 minutes). Sixteen levels leave room for
// elements below a key, and for texts whose tags never close: the seed of a
// multi-byte character cut at the end opens nine.
constexpr int kMaxSettingsDepth = 16;

// Nesting of elements as their tags open and close them. Tags inside
// comments and quoted values count too, so this is an estimate; it only
// has to tell a deep text from the settings file. Its loop is not traced:
// its branches say nothing of the code under test.
__attribute__((no_sanitize("coverage"))) inline bool NestedDeeperThan(const uint8_t* text, std::size_t size, int depth)
{
    int open = 0;
    for (std::size_t i = 0; i + 1 < size; ++i)
    {
        const uint8_t next = text[i + 1];
        if (text[i] == '<')
        {
            // An element's name starts with a letter, '_' or a byte of a
            // multi-byte character.
            const bool element = next == '_' || next >= 0x80 || (next | 0x20) - 'a' < 26u;
            if (element && ++open > depth)
                return true;
            if (next == '/' && open > 0)
                --open;
        }
        else if (text[i] == '/' && next == '>' && open > 0)
            --open;
    }
    return false;
}

// What the fuzzers parse: texts within both bounds.
inline bool WorthParsing(const uint8_t* text, std::size_t size)
{
    return size <= kMaxSettingsText && !NestedDeeperThan(text, size, kMaxSettingsDepth);
}
}
