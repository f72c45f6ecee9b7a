#pragma once

#include <string>

// Advisory lock between the programs that share a settings file: a write
// lock on "<file>.lock" beside the file, held from a use's Load to its
// Close, so that one program's read-modify-write never drops another's.
// Only those who may write the settings can hold it: the lock needs the file
// open for writing, and the file is made with mode 0660 (a user outside the
// group may still read the settings and blocks nobody).

// LockConfig's answer when a link, FIFO or folder stands where the lock file
// should be: planted, so the use must not read either.
constexpr int kLockRefused = -2;

// The descriptor to pass to UnlockConfig; -1 when no lock could be had (the
// use may read on, but must not save); kLockRefused, with a console line.
int LockConfig(const char* path);
// The same with the folder open: the lock file is name in it, shown as shown
// in the console lines.
int LockConfigAt(int folder, const std::string& name, const std::string& shown);
void UnlockConfig(int fd);

// How long LockConfig waits for another holder (5 s; tests shorten it).
void SetConfigLockWait(int ms);
