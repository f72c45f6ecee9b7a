#pragma once

#include <string>
#include <sys/types.h>

// Finding a running program by name through /proc.

// Process id of a running process of this process's user (its real and
// effective user) whose program name (the last part of the first word of its
// command line) is name; -1 when none runs, -2 when /proc cannot be read.
// Another user's process of that name does not count.
int FindProcessByName(const std::string& name, bool caseSensitive);
// FindProcessByName with case-sensitive comparison.
int GetPidByName(const std::string& name);
// The whiteboard application ("KVWBSW") runs.
bool IsWhiteboardRunning();

// FindProcessByName over another folder laid out like /proc, for the
// processes of owner (the "Uid:" line of each entry's status file).
int FindProcessInFolder(const std::string& folder, const std::string& name, bool caseSensitive, uid_t owner);
