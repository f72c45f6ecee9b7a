#pragma once

// Advisory lock between the programs that share a settings file: an
// exclusive flock on "<file>.lock" beside the file (links resolved), held
// from a use's Load to its Close, so that one program's read-modify-write
// never drops another's. Returns the descriptor to pass to UnlockConfig, or
// -1 when no lock could be had (the use then goes on unlocked).
int LockConfig(const char* path);
void UnlockConfig(int fd);
