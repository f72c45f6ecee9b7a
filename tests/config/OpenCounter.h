#pragma once

// Counts how often the C library opens one path for reading (fopen, or open
// or openat for reading), so a test can see each attempt the accessor makes
// on its file (including attempts on a file that does not exist), whether
// by path or by name in its folder. Every call goes on to the real function.
namespace th
{
void CountOpensOf(const char* path);  // starts counting from 0
int OpenCountOf();
}
