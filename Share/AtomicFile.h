#pragma once

#include <cstddef>

// Replaces the file at path with data: written to a temporary file in the
// same folder, flushed to disk, then renamed over the original. Symbolic
// links (of the file or of a folder on the way) are followed to their target.
// On failure the original is left as it was and false is returned.
bool WriteFileAtomically(const char* path, const char* data, std::size_t size);
