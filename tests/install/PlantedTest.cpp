// What root's install meets in the settings folder, which the group may
// write: a member plants a link, a hard link to a file of its own, a FIFO or
// a folder link where config.xml or its lock should be, before an install or
// while one runs (a racer on inotify swaps a link in at each of the
// install's steps in turn), and a user outside the group holds the lock.
// Every file a link leads to keeps its bytes, mode, owner and group; the
// install ends, says what it found, and leaves a folder the programs use.
#include "ConfigXML.h"
#include "OtherUsers.h"
#include "StagedInstall.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>

namespace fs = std::filesystem;
using namespace install_test;

namespace
{
constexpr gid_t kShadowGroup = 42;
constexpr gid_t kDiskGroup = 6;

// One entry as lstat and its bytes show it.
struct Entry
{
    std::string bytes;   // a file's text, a link's target
    mode_t mode = 0;
    uid_t uid = 0;
    gid_t gid = 0;
    dev_t rdev = 0;
    bool operator==(const Entry& o) const
    {
        return bytes == o.bytes && mode == o.mode && uid == o.uid && gid == o.gid && rdev == o.rdev;
    }
};

std::ostream& operator<<(std::ostream& os, const Entry& e)
{
    return os << std::oct << e.mode << std::dec << " " << e.uid << ":" << e.gid << " \"" << e.bytes.substr(0, 40)
              << "\"";
}

// Everything under dir, by relative path, without following a link.
std::map<std::string, Entry> Look(const std::string& dir)
{
    std::map<std::string, Entry> seen;
    for (const auto& e : fs::recursive_directory_iterator(dir))
    {
        struct stat st{};
        if (lstat(e.path().c_str(), &st) != 0)
            continue;
        Entry entry{"", st.st_mode, st.st_uid, st.st_gid, st.st_rdev};
        if (S_ISREG(st.st_mode))
            entry.bytes = th::ReadFile(e.path());
        else if (S_ISLNK(st.st_mode))
            entry.bytes = fs::read_symlink(e.path()).string();
        seen[e.path().string().substr(dir.size())] = entry;
    }
    return seen;
}

const char kScript[] = "#!/bin/sh\necho root only\n";
const char kRootXml[] = "<config>\n    <Global>\n        <port num=\"1\" />\n    </Global>\n</config>\n";

// The user's settings as a member saved them, lacking one value the
// shipped file has: an install over them saves.
std::string Bait()
{
    std::string text = th::ReadFile(th::ShippedConfigPath());
    const std::string drop = " LIMIT_COUNT=\"120\"";
    text.erase(text.find(drop), drop.size());
    return text;
}

// The files a link could lead root to, root's own but for the member's file.
class Outside
{
public:
    Outside()
    {
        chmod(m_dir.path().c_str(), 0755);
        Make("script", kScript, 0700, 0, 0);
        Make("app.xml", kRootXml, 0644, 0, 0);
        Make("shadow", "root:$y$j9T$x:19000:0:99999:7:::\n", 0640, 0, kShadowGroup);
        Make("mine.xml", Bait(), 0644, th::kMember, th::kMember);
        fs::create_directory(m_dir.file("etc"));
        // A disk node: the null device's numbers, so that an open does nothing.
        m_device = mknod(m_dir.file("disk").c_str(), S_IFCHR | 0660, makedev(1, 3)) == 0 &&
                   chown(m_dir.file("disk").c_str(), 0, kDiskGroup) == 0;
        m_before = Look(m_dir.path());
    }
    std::string File(const std::string& name) const { return m_dir.file(name); }
    bool HasDevice() const { return m_device; }
    void ExpectUntouched(const std::string& when) const
    {
        const auto now = Look(m_dir.path());
        for (const auto& [name, entry] : m_before)
        {
            const auto it = now.find(name);
            if (it == now.end())
                ADD_FAILURE() << name << " is gone " << when;
            else
                EXPECT_EQ(it->second, entry) << name << " changed " << when;
        }
        for (const auto& [name, entry] : now)
            EXPECT_TRUE(m_before.count(name)) << name << " was made " << when;
    }

private:
    void Make(const std::string& name, const std::string& text, mode_t mode, uid_t uid, gid_t gid)
    {
        th::WriteFile(m_dir.file(name), text);
        EXPECT_EQ(chmod(m_dir.file(name).c_str(), mode), 0);
        EXPECT_EQ(chown(m_dir.file(name).c_str(), uid, gid), 0);
    }
    th::TempDir m_dir;
    bool m_device = false;
    std::map<std::string, Entry> m_before;
};

enum class Kind
{
    LinkToScript,
    LinkToXml,
    LinkToShadow,
    LinkToDevice,
    LinkToNothing,
    HardLinkToOwnFile,
    Fifo,
    FolderLink
};

// As the member: what stands at path is replaced by kind.
bool Plant(Kind kind, const std::string& path, const Outside& outside)
{
    unlink(path.c_str());
    switch (kind)
    {
    case Kind::LinkToScript:
        return symlink(outside.File("script").c_str(), path.c_str()) == 0;
    case Kind::LinkToXml:
        return symlink(outside.File("app.xml").c_str(), path.c_str()) == 0;
    case Kind::LinkToShadow:
        return symlink(outside.File("shadow").c_str(), path.c_str()) == 0;
    case Kind::LinkToDevice:
        return symlink(outside.File("disk").c_str(), path.c_str()) == 0;
    case Kind::LinkToNothing:
        return symlink(outside.File("etc/nologin").c_str(), path.c_str()) == 0;
    case Kind::HardLinkToOwnFile:
        return link(outside.File("mine.xml").c_str(), path.c_str()) == 0;
    case Kind::Fifo:
        return mkfifo(path.c_str(), 0664) == 0;
    case Kind::FolderLink:
        return symlink(outside.File("etc").c_str(), path.c_str()) == 0;
    }
    return false;
}

// An install whose settings folder the test's group may write, as the real
// install gives it to its group.
class SharedInstall
{
public:
    SharedInstall()
    {
        CConfigXML::SetLoadPause(0);
        EXPECT_EQ(m_install.Install(), 0) << m_install.Output();
        EXPECT_EQ(chmod(m_install.Stage().c_str(), 0755), 0);
        EXPECT_EQ(chown(Folder().c_str(), 0, th::kTestGroup), 0);
        EXPECT_EQ(chmod(Folder().c_str(), 02775), 0);
        EXPECT_EQ(chown(File().c_str(), 0, th::kTestGroup), 0);
    }
    std::string Folder() const { return m_install.Path(kRoot + "/NUK/Config"); }
    std::string File() const { return m_install.Path(kConfigFile); }
    std::string Lock() const { return File() + ".lock"; }
    StagedInstall& Install() { return m_install; }

    // Ended whole: its last steps (the autostart entry, the uninstall
    // command) are there.
    void ExpectEndedWhole()
    {
        EXPECT_TRUE(fs::exists(m_install.Path(kRoot + "/NUK/uninstall"))) << m_install.Output();
        EXPECT_TRUE(fs::exists(m_install.Path(std::string(TH_AUTOSTART_DIR) + "/morvane-touchhub.desktop")));
    }
    // A member's use of the settings after the install: a load and a save.
    void ExpectMemberSaves()
    {
        const std::string file = File();
        EXPECT_EQ(th::RunAs(th::kMember, [file] {
                      CConfigXML cfg;
                      return cfg.Load(file.c_str()) && cfg.SetInt("KVBoardWorkNUK", "Flag", "bKeyPen", 1) &&
                                     cfg.Save()
                                 ? 0
                                 : 1;
                  }),
                  0);
    }

private:
    StagedInstall m_install;
};

struct PlantCase
{
    const char* name;
    bool atLock;
    Kind kind;
    const char* said;   // after the file's path
};

void PrintTo(const PlantCase& c, std::ostream* os) { *os << c.name; }

const PlantCase kPlants[] = {
    {"FileLinkedToRootsXml", false, Kind::LinkToXml,
     " was a link (its target not touched): the shipped settings put in its place"},
    {"FileLinkedToShadow", false, Kind::LinkToShadow,
     " was a link (its target not touched): the shipped settings put in its place"},
    {"FileLinkedToADisk", false, Kind::LinkToDevice,
     " was a link (its target not touched): the shipped settings put in its place"},
    {"FileLinkedToNothing", false, Kind::LinkToNothing,
     " was a link (its target not touched): the shipped settings put in its place"},
    {"FileLinkedToAFolder", false, Kind::FolderLink,
     " was a link (its target not touched): the shipped settings put in its place"},
    {"FileHardLinkedToTheMembersFile", false, Kind::HardLinkToOwnFile,
     " has other links: left as it is, the settings of this release not added"},
    {"FileIsAFifo", false, Kind::Fifo, " was a FIFO: the shipped settings put in its place"},
    {"LockLinkedToShadow", true, Kind::LinkToShadow,
     ".lock was a link (its target not touched): replaced by a new lock file"},
    {"LockLinkedToNothing", true, Kind::LinkToNothing,
     ".lock was a link (its target not touched): replaced by a new lock file"},
    {"LockLinkedToAFolder", true, Kind::FolderLink,
     ".lock was a link (its target not touched): replaced by a new lock file"},
    {"LockHardLinkedToTheMembersFile", true, Kind::HardLinkToOwnFile,
     ".lock had other links (none of them touched): replaced by a new lock file"},
    {"LockIsAFifo", true, Kind::Fifo, ".lock was a FIFO: replaced by a new lock file"},
};

class PlantedBeforeAnInstall : public testing::TestWithParam<PlantCase>
{
protected:
    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "needs root to install and to act as other users";
        if (GetParam().kind == Kind::LinkToDevice && !m_outside.HasDevice())
            GTEST_SKIP() << "no device node can be made here";
    }
    Outside m_outside;
};

TEST_P(PlantedBeforeAnInstall, IsNotFollowedAndIsSaid)
{
    SharedInstall shared;
    const PlantCase& c = GetParam();
    const std::string at = c.atLock ? shared.Lock() : shared.File();
    const Outside& outside = m_outside;
    ASSERT_EQ(th::RunAs(th::kMember, [&] { return Plant(c.kind, at, outside) ? 0 : 1; }), 0);

    StagedInstall& install = shared.Install();
    ASSERT_EQ(install.Install(), 0) << install.Output();
    EXPECT_NE(install.Output().find(shared.File() + c.said), std::string::npos) << install.Output();
    m_outside.ExpectUntouched("by the install");
    shared.ExpectEndedWhole();

    struct stat st{};
    ASSERT_EQ(lstat(at.c_str(), &st), 0);
    if (c.kind == Kind::HardLinkToOwnFile && !c.atLock)
    {
        EXPECT_EQ(st.st_nlink, 2u) << "left as it is";
    }
    else
    {
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_nlink, 1u);
        EXPECT_EQ(st.st_mode & 07777, c.atLock ? 0660u : 0664u);
        if (!c.atLock)
        {
            EXPECT_EQ(th::ReadFile(at), th::ReadFile(th::ShippedConfigPath()));
        }
    }
    shared.ExpectMemberSaves();
    m_outside.ExpectUntouched("by the member's save after the install");
}

INSTANTIATE_TEST_SUITE_P(Install, PlantedBeforeAnInstall, testing::ValuesIn(kPlants),
                         [](const testing::TestParamInfo<PlantCase>& i) { return std::string(i.param.name); });

// The racer, as the member: a link made beforehand is renamed over where
// (one call, as fast as a member can be) at the install's nth event in the
// folder (its own renames aside). 0 when it swapped, 3 when the install
// made fewer events; it ends when stop becomes readable.
int Race(const std::string& folder, const std::string& where, const std::string& target, int nth, int ready,
         int stop)
{
    const int in = inotify_init1(IN_CLOEXEC);
    const std::string bait = folder + "/.racer";
    if (in < 0 || inotify_add_watch(in, folder.c_str(), IN_ALL_EVENTS) < 0 ||
        symlink(target.c_str(), bait.c_str()) != 0 || write(ready, "r", 1) != 1)
        return 1;
    int seen = 0;
    bool swapped = false;
    pollfd fds[2] = {{in, POLLIN, 0}, {stop, POLLIN, 0}};
    alignas(inotify_event) char buf[8192];
    // Bounded: an install that outlived this has failed anyway.
    while (poll(fds, 2, 20000) > 0 && !(fds[1].revents & (POLLIN | POLLHUP)))
    {
        const ssize_t n = read(in, buf, sizeof(buf));
        for (ssize_t at = 0; at < n;)
        {
            const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            if (swapped || (e->len && std::string(e->name) == ".racer"))
                continue;
            if (++seen == nth)
                swapped = rename(bait.c_str(), where.c_str()) == 0;
        }
    }
    unlink(bait.c_str());
    return swapped ? 0 : 3;
}

struct RaceCase
{
    const char* name;
    bool fresh;    // no settings file: the install copies the shipped one
    bool atLock;
};

void PrintTo(const RaceCase& c, std::ostream* os) { *os << c.name; }

class PlantedDuringAnInstall : public testing::TestWithParam<RaceCase>
{
protected:
    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "needs root to install and to act as other users";
    }
    Outside m_outside;
};

TEST_P(PlantedDuringAnInstall, NoStepFollowsALinkSwappedInBeforeIt)
{
    const RaceCase& c = GetParam();
    SharedInstall shared;
    StagedInstall& install = shared.Install();
    const std::string folder = shared.Folder();
    const std::string where = c.atLock ? shared.Lock() : shared.File();
    // The lock's link leads where root would make a file; the settings'
    // link to a root-only script that root would write the member's text into.
    const std::string target = m_outside.File(c.atLock ? "etc/nologin" : "script");
    const std::string bait = Bait();
    int rounds = 0;
    for (int nth = 1; nth <= 60; ++nth)
    {
        SCOPED_TRACE("swapped at the install's event " + std::to_string(nth));
        // The folder as a member leaves it before the install.
        for (const auto& e : fs::directory_iterator(folder))
            fs::remove(e.path());
        ASSERT_EQ(th::RunAs(th::kMember, [&] {
                      if (!c.fresh)
                          th::WriteFile(folder + "/config.xml", bait);
                      return 0;
                  }),
                  0);
        int ready[2], stop[2];
        ASSERT_EQ(pipe(ready), 0);
        ASSERT_EQ(pipe(stop), 0);
        th::ProcessAs racer(th::kMember, [&] {
            close(stop[1]);
            return Race(folder, where, target, nth, ready[1], stop[0]);
        });
        char r = 0;
        ASSERT_EQ(read(ready[0], &r, 1), 1);
        const int installed = install.Install();
        close(stop[1]);
        const int raced = racer.Wait();
        for (const int fd : {ready[0], ready[1], stop[0]})
            close(fd);
        EXPECT_EQ(installed, 0) << install.Output();
        m_outside.ExpectUntouched("by the install");
        ASSERT_TRUE(raced == 0 || raced == 3) << raced;
        if (raced == 3)
            break;   // the install made fewer events: every step was raced
        ++rounds;
    }
    EXPECT_GE(rounds, 5) << "the install's steps were not raced";
    shared.ExpectEndedWhole();
}

INSTANTIATE_TEST_SUITE_P(Install, PlantedDuringAnInstall,
                         testing::Values(RaceCase{"FreshSettings", true, false}, RaceCase{"FreshLock", true, true},
                                         RaceCase{"MergedSettings", false, false}, RaceCase{"MergedLock", false, true}),
                         [](const testing::TestParamInfo<RaceCase>& i) { return std::string(i.param.name); });

// A lock file that anyone could open (an older release's) held by a user
// outside the group: the install replaces it and merges at once.
TEST(StrangersLock, DelaysNoInstall)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to install and to act as other users";
    SharedInstall shared;
    th::WriteFile(shared.Lock(), "");
    ASSERT_EQ(chmod(shared.Lock().c_str(), 0644), 0);
    ASSERT_EQ(chown(shared.Lock().c_str(), 0, th::kTestGroup), 0);
    th::WriteFile(shared.File(), Bait());

    int held[2], go[2];
    ASSERT_EQ(pipe(held), 0);
    ASSERT_EQ(pipe(go), 0);
    const std::string lock = shared.Lock();
    th::ProcessAs stranger(th::kStranger, [&] {
        close(go[1]);
        const int fd = open(lock.c_str(), O_RDONLY);
        struct flock whole{};
        whole.l_type = F_RDLCK;
        const bool got = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 && fcntl(fd, F_OFD_SETLK, &whole) == 0;
        char c = 0;
        return write(held[1], got ? "y" : "n", 1) == 1 && read(go[0], &c, 1) >= 0 ? 0 : 1;
    });
    char got = 0;
    ASSERT_EQ(read(held[0], &got, 1), 1);
    ASSERT_EQ(got, 'y') << "the stranger should hold the old lock file";

    StagedInstall& install = shared.Install();
    EXPECT_EQ(install.Install(), 0) << install.Output();
    EXPECT_NE(install.Output().find(shared.Lock() + " could be opened by any user: replaced by a new lock file"),
              std::string::npos)
        << install.Output();
    EXPECT_NE(install.Output().find(shared.File() + " kept, 1 settings of this release added"), std::string::npos)
        << install.Output();
    shared.ExpectEndedWhole();
    close(go[1]);
    EXPECT_EQ(stranger.Wait(), 0);
    for (const int fd : {held[0], held[1], go[0]})
        close(fd);
}

// The removal's --purge takes the names away: a link's target stays.
TEST(PlantedBeforeARemoval, IsRemovedNotFollowed)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to install and to act as other users";
    Outside outside;
    SharedInstall shared;
    const std::string file = shared.File();
    const std::string lock = shared.Lock();
    ASSERT_EQ(th::RunAs(th::kMember, [&] {
                  return Plant(Kind::LinkToScript, file, outside) && Plant(Kind::LinkToNothing, lock, outside) ? 0 : 1;
              }),
              0);
    StagedInstall& install = shared.Install();
    EXPECT_EQ(install.Remove("--purge"), 0) << install.Output();
    outside.ExpectUntouched("by the removal");
    EXPECT_FALSE(fs::exists(fs::symlink_status(file)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(lock)));
}
}
