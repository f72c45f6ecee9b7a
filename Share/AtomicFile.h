#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>

// Replaces the file at path with data: written to a temporary file in the
// same folder, flushed to disk, then renamed over the original, whose mode,
// owner and group it keeps. Links of the folder are followed; a link, FIFO
// or folder where the file should be is not: false, with *what saying what
// stands there. On failure the original is left as it was and false is
// returned with errno set.
bool WriteFileAtomically(const char* path, const char* data, std::size_t size, const char** what = nullptr);

// The same in a folder already open: name becomes a new file with data,
// mode, owner uid and group gid ((uid_t)-1 / (gid_t)-1: the writer's; an
// owner it may not give away falls back to the group alone). Whatever stood
// at name (a link included) is replaced, never followed or changed.
bool ReplaceFileAt(int folder, const std::string& name, const char* data, std::size_t size, mode_t mode, uid_t uid,
                   gid_t gid);
