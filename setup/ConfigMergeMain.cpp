// th_config_merge [--group NAME] SHIPPED FOLDER: run by the install, as
// root, for the settings folder FOLDER (NUK/Config). Without a settings
// file there the shipped one is put in (mode 0664, group NAME); over a
// user's file every value the user holds stays, and what the shipped file
// has beyond them is added as the programs read it while it was missing.
// The folder is writable by a group, so whatever stands in it may have been
// planted by a member: each file is reached through the folder's descriptor
// by name and never followed. A link or FIFO where config.xml or its lock
// should be is replaced (no program reads the settings through it), a
// folder or a file with other links is left as it is; each is said.
// Exit status: 0 done, 2 the settings left as they are or something
// replaced (a line says which), 1 anything else.
#include "AtomicFile.h"
#include "ConfigLock.h"
#include "ConfigMerge.h"
#include "ConfigXML.h"
#include "SettingsFolder.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
constexpr const char kFile[] = "config.xml";
constexpr const char kLock[] = "config.xml.lock";
constexpr std::size_t kMaxText = 1024 * 1024;
constexpr gid_t kNoGroup = static_cast<gid_t>(-1);
constexpr uid_t kNoOwner = static_cast<uid_t>(-1);

void Say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// What needs a look: beside the install's warnings, which a quiet install
// still shows.
void Warn(const std::string& line)
{
    std::fprintf(stderr, "%s\n", line.c_str());
}

// The lock file as the programs need it: a regular file of one link that
// only the group may open. Anything else is replaced by a new one (a link's
// target is never touched; a stranger may hold a lock on an older file that
// anyone could open); a folder cannot be, and stays.
enum class LockFile
{
    Usable,
    Folder,   // no program can lock, so none saves: the merge needs no lock
    Broken
};

LockFile PrepareLock(int folder, const std::string& shown, gid_t gid)
{
    struct stat st;
    if (fstatat(folder, kLock, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? LockFile::Usable : LockFile::Broken;   // taking the lock makes it
    const char* what = NotAPlainFile(st);
    if (what && S_ISDIR(st.st_mode))
    {
        Warn(shown + " is a folder: left as it is; no program reads the settings until it is removed");
        return LockFile::Folder;
    }
    std::string why;
    if (what)
        why = std::string("was ") + what + (S_ISLNK(st.st_mode) ? " (its target not touched)" : "");
    else if (st.st_nlink != 1)
        why = "had other links (none of them touched)";
    else if (st.st_mode & 0007)
        why = "could be opened by any user";
    else if (gid != kNoGroup && st.st_gid != gid)
        why = "was not the group's";
    if (why.empty())
        return LockFile::Usable;
    if (!ReplaceFileAt(folder, kLock, "", 0, 0660, kNoOwner, gid))
    {
        Warn(shown + " " + why + " and could not be replaced (" + std::strerror(errno) + ")");
        return LockFile::Broken;
    }
    Warn(shown + " " + why + ": replaced by a new lock file");
    return LockFile::Usable;
}

int InstallShipped(int folder, const std::string& shown, const std::string& text, gid_t gid)
{
    if (!ReplaceFileAt(folder, kFile, text.data(), text.size(), 0664, kNoOwner, gid))
    {
        std::fprintf(stderr, "th_config_merge: cannot write %s (%s)\n", shown.c_str(), std::strerror(errno));
        return 1;
    }
    return 0;
}

// The user's file, merged through its descriptor: read, brought up to the
// shipped file, put back by a rename in the folder with its mode, owner and
// group.
int Merge(int folder, const std::string& shown, const CConfigXML& shipped, bool locked)
{
    struct stat st;
    const char* what = nullptr;
    const int fd = OpenPlainFileAt(folder, kFile, O_RDONLY, &st, &what);
    if (fd < 0)
    {
        Warn(shown + (what ? std::string(" became ") + what : std::string(" could not be opened")) +
            " while the install looked at it: left as it is");
        return 2;
    }
    std::string text;
    const bool read = ReadAllFrom(fd, text, kMaxText);
    close(fd);
    if (st.st_nlink != 1)
    {
        Warn(shown + " has other links: left as it is, the settings of this release not added");
        return 2;
    }
    if (!locked)
    {
        Warn(shown + " left as it is (its lock was not had), the settings of this release not added");
        return 2;
    }
    CConfigXML installed;
    if (!read || !installed.LoadText(text.data(), text.size()) || !installed.m_pDoc->RootElement())
    {
        Warn(shown + " cannot be read: left as it is, the settings of this release not added");
        return 2;
    }
    const int added = AddMissingSettings(*installed.m_pDoc->RootElement(), *shipped.m_pDoc->RootElement());
    if (added == 0)
    {
        Say(shown + " kept as it is");
        return 0;
    }
    // No set-id bits: root writes this file, for its owner.
    if (!PrintSettings(*installed.m_pDoc, text) ||
        !ReplaceFileAt(folder, kFile, text.data(), text.size(), st.st_mode & 0777, st.st_uid, st.st_gid))
    {
        std::fprintf(stderr, "th_config_merge: cannot save %s: left as it was\n", shown.c_str());
        return 1;
    }
    Say(shown + " kept, " + std::to_string(added) + " settings of this release added");
    return 0;
}

bool ReadShipped(const char* path, std::string& text)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    const bool ok = fd >= 0 && ReadAllFrom(fd, text, kMaxText);
    if (fd >= 0)
        close(fd);
    return ok;
}
}

int main(int argc, char** argv)
{
    int first = 1;
    gid_t gid = kNoGroup;
    if (argc > 2 && std::strcmp(argv[1], "--group") == 0)
    {
        const struct group* g = getgrnam(argv[2]);
        if (!g)
        {
            std::fprintf(stderr, "th_config_merge: no group %s\n", argv[2]);
            return 1;
        }
        gid = g->gr_gid;
        first = 3;
    }
    if (argc - first != 2)
    {
        std::fprintf(stderr, "usage: th_config_merge [--group NAME] SHIPPED FOLDER\n");
        return 1;
    }
    const std::string folderPath = argv[first + 1];
    std::string shippedText;
    CConfigXML shipped;
    if (!ReadShipped(argv[first], shippedText) || !shipped.LoadText(shippedText.data(), shippedText.size()) ||
        !shipped.m_pDoc->RootElement())
    {
        std::fprintf(stderr, "th_config_merge: cannot read the shipped settings %s\n", argv[first]);
        return 1;
    }
    const int folder = open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
    {
        std::fprintf(stderr, "th_config_merge: cannot open %s (%s)\n", folderPath.c_str(), std::strerror(errno));
        return 1;
    }
    const std::string shown = folderPath + "/" + kFile;

    const LockFile lockFile = PrepareLock(folder, shown + ".lock", gid);
    int status = 0;
    struct stat st;
    if (fstatat(folder, kFile, &st, AT_SYMLINK_NOFOLLOW) != 0)
    {
        status = errno == ENOENT ? InstallShipped(folder, shown, shippedText, gid) : 1;
        if (status == 0)
            Say("installed the shipped settings as " + shown);
    }
    else if (const char* what = NotAPlainFile(st))
    {
        if (S_ISDIR(st.st_mode))
        {
            Warn(shown + " is a folder: left as it is; the programs use their defaults until it is removed");
            status = 2;
        }
        else
        {
            // Nothing reads settings through it: the shipped file takes its name.
            status = InstallShipped(folder, shown, shippedText, gid);
            if (status == 0)
            {
                Warn(shown + " was " + what + (S_ISLNK(st.st_mode) ? " (its target not touched)" : "") +
                    ": the shipped settings put in its place");
                status = 2;
            }
        }
    }
    else if (st.st_nlink != 1)
    {
        Warn(shown + " has other links: left as it is, the settings of this release not added");
        status = 2;
    }
    else
    {
        // Held while the user's file is read and replaced, as a program holds
        // it for its change. (No program saves a file that is missing or that
        // it refuses: the other branches need none.)
        const int lock = lockFile == LockFile::Usable ? LockConfigAt(folder, kLock, shown + ".lock") : -1;
        status = Merge(folder, shown, shipped, lock >= 0 || lockFile == LockFile::Folder);
        UnlockConfig(lock);
    }
    close(folder);
    return status;
}
