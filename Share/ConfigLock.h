#pragma once

// Advisory lock between the programs that share a settings file: an
// exclusive flock on "<file>.lock" beside the file (links resolved), held
// from a use's Load to its Close, so that one program's read-modify-write
// never drops another's. Returns the descriptor to pass to UnlockConfig, or
// -1 when no lock could be had: the use may read on, but must not save.
int LockConfig(const char* path);
void UnlockConfig(int fd);

// How long LockConfig waits for another holder (5 s; tests shorten it).
void SetConfigLockWait(int ms);
