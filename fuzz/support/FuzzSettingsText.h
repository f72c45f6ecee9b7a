#pragma once

// Settings texts as the config and conversion fuzzers take them: what the
// accessor can meet in a file, up to a length that still says something new.
#include <cstddef>
#include <cstdint>

namespace fuzzsupport
{
// Longer texts only repeat what shorter ones reach (the sections of the
// settings file are alike), at many times the cost per input.
constexpr std::size_t kMaxSettingsText = 2048;

// What the fuzzers parse: texts within the bound. Deep texts, whose parse
// would cost their length times their depth, are the accessor's to refuse
// before it parses them; the fuzzers run that refusal too.
inline bool WorthParsing(const uint8_t*, std::size_t size) { return size <= kMaxSettingsText; }
}
