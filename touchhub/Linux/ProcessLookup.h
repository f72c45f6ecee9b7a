#pragma once

#include <string>

// Finding a running program by name through /proc.

// Process id of a running process whose program name (the last part of the
// first word of its command line) is name; -1 when none runs, -2 when /proc
// cannot be read.
int FindProcessByName(const std::string& name, bool caseSensitive);
// FindProcessByName with case-sensitive comparison.
int GetPidByName(const std::string& name);
// The whiteboard application ("KVWBSW") runs.
bool IsWhiteboardRunning();

// FindProcessByName over another folder laid out like /proc.
int FindProcessInFolder(const std::string& folder, const std::string& name, bool caseSensitive);
