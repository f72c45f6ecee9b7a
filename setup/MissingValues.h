#pragma once

// What the programs read for a setting that the user's file lacks, where
// that is not the shipped file's value: a setting added by a reinstall
// must mean what its absence meant (a missing LIMIT_COUNT reads 0, which
// never makes a long press a right click; the shipped 120 would). Null
// where the shipped value is what is read.
const char* ValueReadWhenMissing(const char* section, const char* key, const char* attr);
