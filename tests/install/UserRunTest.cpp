// After the install, a user who is not root but belongs to the settings
// group starts touchhub: it works in the installed folder, opens the board
// and saves its settings, and the file keeps the mode and group the install
// gave it. Runs as root in the test's own namespaces (isolate.sh), where
// /usr/share/Morvane is private.
#include "ConfigXML.h"
#include "E2EHarness.h"
#include "TestSupport.h"
#include "UmockBoard.h"

#include <gtest/gtest.h>

#include <umockdev.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
constexpr gid_t kGroup = 4242;   // stands in for the group the install creates
constexpr uid_t kUser = 65534;

int Shell(const std::string& command)
{
    return std::system(command.c_str());
}

std::string CurrentRun(const std::string& path)
{
    CConfigXML cfg;
    char text[64] = {};
    if (!cfg.Load(path.c_str()) || !cfg.GetAttribute("Global", "CurrentRun", "TYPE", text, sizeof(text)))
        return "?";
    return text;
}

TEST(InstallUser, ServiceRunsAsAGroupMemberInTheInstalledFolder)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to stage the install and act as another user";
    if (!th::UmockdevPreloaded())
        GTEST_SKIP() << "needs the umockdev preload";
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display";
    const std::string root = TH_INSTALL_ROOT;
    ASSERT_TRUE(fs::exists(root) && fs::is_empty(root)) << root << " must be the test's private, empty folder";
    std::signal(SIGHUP, SIG_IGN);
    CConfigXML::SetLoadPause(0);

    // The install, staged, then put in place; the group is given as the
    // install does it for the real group.
    th::TempDir stage;
    ASSERT_EQ(Shell("DESTDIR=" + stage.path() + " cmake --install " + th::BinaryDir() + " >/dev/null"), 0);
    const std::string rule = stage.path() + TH_UDEV_RULES_DIR + "/70-morvane.rules";
    EXPECT_EQ(th::ReadFile(rule), th::ReadFile(th::SourceDir() + "/udev/70-morvane.rules"));
    ASSERT_EQ(Shell("cp -a " + stage.path() + root + "/. " + root), 0);
    const std::string config = root + "/NUK/Config";
    ASSERT_EQ(chown(config.c_str(), 0, kGroup), 0);
    ASSERT_EQ(chown((config + "/config.xml").c_str(), 0, kGroup), 0);
    struct stat st{};
    ASSERT_EQ(stat(config.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 02775u);
    ASSERT_EQ(stat((config + "/config.xml").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
    ASSERT_TRUE(fs::is_symlink(root + "/NUC/Config"));

    // The board; its node opened to the group as the udev rule does.
    th::UmockBoard board;
    ASSERT_FALSE(board.AddHidBoard(0x3F2A, 0x1103).empty());
    const int ptm = board.DevFd("/dev/hidraw0");
    ASSERT_GE(ptm, 0);
    const std::string bed = umockdev_testbed_get_root_dir(board.testbed());
    ASSERT_EQ(Shell("chmod -R a+rX " + bed + " && find " + bed + " -type s -exec chmod a+rw {} +"), 0);
    const fs::path node = fs::canonical(bed + "/dev/hidraw0");
    ASSERT_EQ(chown(node.c_str(), 0, kGroup), 0);
    ASSERT_EQ(chmod(node.c_str(), 0660), 0);

    // Started from a folder of its own: the service changes into the installed one.
    th::TempDir elsewhere;
    th::TempDir home;
    ASSERT_EQ(chmod(elsewhere.path().c_str(), 0755), 0);
    ASSERT_EQ(chown(home.path().c_str(), kUser, kUser), 0);
    th::ScopedCwd cwd(elsewhere.path());
    e2e::Process service({"/usr/bin/setpriv", "--reuid=" + std::to_string(kUser), "--regid=" + std::to_string(kUser),
                          "--groups=" + std::to_string(kGroup), "--", "/usr/bin/env", "HOME=" + home.path(),
                          root + "/NUK/touchhub"});
    ASSERT_GT(service.pid(), 0);
    ASSERT_TRUE(service.WaitFor("nuk entry")) << service.Tail();
    EXPECT_EQ(service.Count("Permission denied"), 0) << service.Tail();
    EXPECT_EQ(CurrentRun(config + "/config.xml"), "KVBoardWorkNUK");
    EXPECT_TRUE(fs::is_empty(elsewhere.path())) << "nothing written outside the installed folder";

    ASSERT_EQ(stat((config + "/config.xml").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
    EXPECT_EQ(st.st_gid, kGroup);
    EXPECT_EQ(st.st_uid, kUser) << "saved by the user";

    EXPECT_EQ(service.Terminate(), 0) << service.Tail();
    // Its end clears the running board in the same file.
    EXPECT_EQ(CurrentRun(config + "/config.xml"), "");
    ASSERT_EQ(stat((config + "/config.xml").c_str(), &st), 0);
    EXPECT_EQ(st.st_gid, kGroup);
}
}
