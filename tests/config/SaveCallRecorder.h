#pragma once

// Records the C library calls that make a file durable (write, fsync,
// fdatasync, rename, renameat) on paths inside one folder, in the order they are
// made, as "write <path>", "fsync <path>", "rename <from> <to>". Every call
// goes on to the real function.
#include <string>
#include <vector>

namespace th
{
void RecordSaveCallsIn(const std::string& folder);   // starts afresh
std::vector<std::string> StopRecordingSaveCalls();
}
