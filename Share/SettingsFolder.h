#pragma once

#include <cstddef>
#include <string>
#include <sys/stat.h>

// The settings folder is writable by a group: whatever stands in it may have
// been planted by another member. Its files are reached through a descriptor
// of the folder, by name, never through a link and never waiting on a FIFO.

// Opens the folder of path for the *at calls (links on the way are
// followed: NUC/Config is a link of ours) and gives the file's name in
// base. -1 with errno when there is no such folder.
int OpenFolderOf(const char* path, std::string& base);

// What stands there when it is no regular file ("a link", "a FIFO",
// "a folder", ...), or null.
const char* NotAPlainFile(const struct stat& st);

// Opens name in folder with flags (O_CREAT is dropped) when it is a regular
// file, with its status in *st. -1 otherwise: errno set, and *what says what
// stands there instead (null when nothing does, or it could not be looked
// at).
int OpenPlainFileAt(int folder, const char* name, int flags, struct stat* st, const char** what);

// Creates a file of its own beside base ("<base>.XXXXXX", mode 0600) for a
// replace by rename; its name in name. -1 with errno on failure.
int CreateTemporaryAt(int folder, const std::string& base, std::string& name);

// Reads the whole of fd into out, with spare bytes of room behind it; a file
// larger than max ends one byte beyond max, so that it shows as larger.
// False on a read error.
bool ReadAllFrom(int fd, std::string& out, std::size_t max, std::size_t spare = 0);
