// After the install, a user who is not root but belongs to the settings
// group runs the programs from the installed folders: touchhub opens the
// board and saves its settings, each tool saves what it sets, and the file
// keeps the mode and group the install gave it. Runs as root in the test's
// own namespaces (th_isolate), where /usr/share/Morvane is private.
#include "AlignerFixture.h"
#include "ConfigXML.h"
#include "DesktopSession.h"
#include "PentunerView.h"
#include "ToolService.h"

#include <gtest/gtest.h>

#include <umockdev.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
constexpr gid_t kGroup = 4242;   // stands in for the group the install creates
constexpr uid_t kUser = 65534;
const std::string kRoot = TH_INSTALL_ROOT;
const std::string kConfig = kRoot + "/NUK/Config/config.xml";

int Shell(const std::string& command)
{
    return std::system(command.c_str());
}

std::string CurrentRun()
{
    CConfigXML cfg;
    char text[64] = {};
    if (!cfg.Load(kConfig.c_str()) || !cfg.GetAttribute("Global", "CurrentRun", "TYPE", text, sizeof(text)))
        return "?";
    return text;
}

int SavedInt(const char* section, const char* key, const char* attr)
{
    CConfigXML cfg;
    int value = -1;
    if (cfg.Load(kConfig.c_str()))
        cfg.GetInt(section, key, attr, value, -1);
    return value;
}

// The real user id of process pid, -1 when it is gone.
long RealUid(pid_t pid)
{
    const std::string status = th::ReadFile("/proc/" + std::to_string(pid) + "/status");
    const auto at = status.find("\nUid:");
    return at == std::string::npos ? -1 : std::strtol(status.c_str() + at + 5, nullptr, 10);
}

// The shipped settings, installed, used as a desktop user uses them: the
// service and the tools run as that user from the installed folders.
class InstalledForAUser : public tools::ServiceTest
{
protected:
    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "needs root to stage the install and act as another user";
        CConfigXML::SetLoadPause(0);
        ServiceTest::SetUp();
    }
    void TearDown() override
    {
        ServiceTest::TearDown();
        m_cwd.reset();
        if (!m_laidOut)
            return;
        // The next test of this program installs afresh.
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(kRoot, ec))
            fs::remove_all(e.path(), ec);
    }

    // The install, staged, then put in place as it stands (the tests' port
    // and tuning do not apply); the group is given as the install does it
    // for the real group.
    void LayOut(const std::string&) override
    {
        ASSERT_TRUE(std::getenv("TH_ISOLATED") && fs::exists(kRoot) && fs::is_empty(kRoot))
            << kRoot << " must be the test's private, empty folder (th_isolate)";
        m_laidOut = true;
        ASSERT_EQ(Shell("DESTDIR=" + m_stage.path() + " cmake --install " + th::BinaryDir() + " >/dev/null"), 0);
        ASSERT_EQ(Shell("cp -a " + m_stage.path() + kRoot + "/. " + kRoot), 0);
        const std::string config = kRoot + "/NUK/Config";
        ASSERT_EQ(chown(config.c_str(), 0, kGroup), 0);
        ASSERT_EQ(chown(kConfig.c_str(), 0, kGroup), 0);
        struct stat st{};
        ASSERT_EQ(stat(config.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 02775u);
        ASSERT_EQ(stat(kConfig.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0664u);
        ASSERT_TRUE(fs::is_symlink(kRoot + "/NUC/Config"));
        // Started from a folder of the user's own: each program changes into its installed one.
        ASSERT_EQ(chmod(m_elsewhere.path().c_str(), 0777), 0);
        ASSERT_EQ(chown(m_home.path().c_str(), kUser, kUser), 0);
        m_cwd = std::make_unique<th::ScopedCwd>(m_elsewhere.path());
    }
    // The board's node opened to the group as the udev rule does; the
    // service as the user.
    void StartService() override
    {
        const std::string bed = umockdev_testbed_get_root_dir(m_board->testbed());
        ASSERT_EQ(Shell("chmod -R a+rX " + bed + " && find " + bed + " -type s -exec chmod a+rw {} +"), 0);
        const fs::path node = fs::canonical(bed + "/dev/hidraw0");
        ASSERT_EQ(chown(node.c_str(), 0, kGroup), 0);
        ASSERT_EQ(chmod(node.c_str(), 0660), 0);
        m_service = std::make_unique<e2e::Process>(AsUser(kRoot + "/NUK/touchhub"));
    }
    // The installed copy of the tool built at program, as the user.
    std::vector<std::string> ToolCommand(const std::string& program) override
    {
        const std::string name = fs::path(program).filename();
        return AsUser(kRoot + (name == "aligner" ? "/NUC/" : "/NUK/") + name);
    }
    std::vector<std::string> AsUser(const std::string& program) const
    {
        return {"/usr/bin/setpriv", "--reuid=" + std::to_string(kUser), "--regid=" + std::to_string(kUser),
                "--groups=" + std::to_string(kGroup), "--", "/usr/bin/env", "HOME=" + m_home.path(), program};
    }

    // A save by the user: the file keeps its mode and group, nothing is
    // left beside it, and nothing is written where the programs were started.
    void ExpectSavedAsInstalled()
    {
        struct stat st{};
        ASSERT_EQ(stat(kConfig.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0664u);
        EXPECT_EQ(st.st_gid, kGroup);
        EXPECT_EQ(st.st_uid, kUser) << "saved by the user";
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(fs::path(kConfig).parent_path()))
            names.insert(e.path().filename());
        EXPECT_EQ(names, (std::set<std::string>{"config.xml", "config.xml.lock"}));
        EXPECT_TRUE(fs::is_empty(m_elsewhere.path())) << "nothing written outside the installed folder";
        EXPECT_TRUE(fs::is_empty(m_home.path())) << "nothing written in the user's home";
    }

    bool m_laidOut = false;
    th::TempDir m_stage;
    th::TempDir m_elsewhere;
    th::TempDir m_home;
    std::unique_ptr<th::ScopedCwd> m_cwd;
};

TEST_F(InstalledForAUser, ServiceRunsAsAGroupMemberInTheInstalledFolder)
{
    const std::string rule = m_stage.path() + TH_UDEV_RULES_DIR + "/70-morvane.rules";
    EXPECT_EQ(th::ReadFile(rule), th::ReadFile(th::SourceDir() + "/udev/70-morvane.rules"));
    EXPECT_EQ(RealUid(m_service->pid()), static_cast<long>(kUser));
    EXPECT_EQ(m_service->Count("Permission denied"), 0) << m_service->Tail();
    EXPECT_EQ(CurrentRun(), "KVBoardWorkNUK");
    ExpectSavedAsInstalled();

    EXPECT_EQ(m_service->Terminate(), 0) << m_service->Tail();
    m_service.reset();
    // Its end clears the running board in the same file.
    EXPECT_EQ(CurrentRun(), "");
    ExpectSavedAsInstalled();
}

TEST_F(InstalledForAUser, QuickbarSavesTheSideKeySwitch)
{
    ASSERT_EQ(SavedInt("KVBoardWorkNUK", "Flag", "Enable_Soft_Sidekey"), 0);
    e2e::Process& tool = StartTool(QUICKBAR_PROGRAM);
    const XID dialog = m_x->WaitFor(tool.pid(), "Soft shortcut setup");
    ASSERT_TRUE(dialog && m_x->Focus(dialog)) << tool.Output();
    EXPECT_EQ(RealUid(tool.pid()), static_cast<long>(kUser));
    // The check box has the focus at start; Tab goes to OK.
    m_x->Key("space");
    m_x->Key("Tab");
    m_x->Key("space");
    EXPECT_EQ(tool.WaitExit(), 0) << tool.Output();
    EXPECT_EQ(SavedInt("KVBoardWorkNUK", "Flag", "Enable_Soft_Sidekey"), 1) << tool.Output();
    ExpectSavedAsInstalled();
}

TEST_F(InstalledForAUser, PentunerSavesTheThresholds)
{
    using namespace pentuner_view;
    ASSERT_EQ(SavedInt("KVBoardWorkNUK", "DriverSet", "VALUE1_T"), 31);
    e2e::Process& tool = StartTool(PENTUNER_PROGRAM);
    const XID window = m_x->WaitFor(tool.pid(), kTitle);
    ASSERT_NE(window, 0UL) << tool.Output();
    EXPECT_EQ(RealUid(tool.pid()), static_cast<long>(kUser));
    ASSERT_TRUE(m_x->Focus(window));
    const Layout l = FindLayout(*m_x, window);
    ASSERT_TRUE(l.ok) << tool.Output();
    std::pair<int, int> thumbs;
    // As shipped the size test is off and the slider greyed: the check box
    // turns it on.
    ASSERT_EQ(SavedInt("KVBoardWorkNUK", "DriverSet", "GESTURE_T"), 0);
    Click(*m_x, l.dx + 100, l.dy + 20);
    ASSERT_TRUE(WaitThumbs(*m_x, l, {101, 223}, &thumbs)) << thumbs.first << "," << thumbs.second << tool.Output();   // 31, 93

    // The left thumb from 31 to 60, then OK.
    EXPECT_TRUE(DragThumb(*m_x, l, 106, 159, {154, 223}, &thumbs)) << thumbs.first << "," << thumbs.second;
    const auto ok = ButtonAt(l, OK);
    Click(*m_x, ok.first, ok.second);
    EXPECT_EQ(tool.WaitExit(), 0) << tool.Output();
    EXPECT_EQ(SavedInt("KVBoardWorkNUK", "DriverSet", "VALUE1_T"), 60) << tool.Output();
    EXPECT_EQ(SavedInt("KVBoardWorkNUK", "DriverSet", "VALUE2_T"), 93);
    EXPECT_EQ(SavedInt("KVBoardWorkNUK", "DriverSet", "GESTURE_T"), 1);
    ExpectSavedAsInstalled();
}

// The installed catalogs lie where wx looks from each installed folder: the
// tools read Chinese on a Chinese desktop and English on an English one.
TEST_F(InstalledForAUser, ToolsSpeakTheDesktopsLanguage)
{
    struct Case
    {
        const char* lang;
        const char* quickbar;   // its dialog (NUK)
        const char* about;      // aligner's about box (NUC)
    };
    for (const Case& c : {Case{"zh_CN.UTF-8", "软快捷设置程序", "关于我们"},
                          Case{"en_US.UTF-8", "Soft shortcut setup", "About aligner"}})
    {
        tools::DesktopSession session(c.lang);
        e2e::Process& quickbar = StartTool(QUICKBAR_PROGRAM);
        EXPECT_NE(m_x->WaitFor(quickbar.pid(), c.quickbar), 0UL) << c.lang << quickbar.Output();
        quickbar.Terminate();

        e2e::Process& aligner = StartTool(ALIGNER_PROGRAM);
        const XID dialog = m_x->WaitFor(aligner.pid(), aligner_test::kDialogTitle, 0, aligner_test::kLongWaitMs);
        ASSERT_TRUE(dialog && m_x->Focus(dialog)) << c.lang << aligner.Output();
        // OK has the focus; About stands before it.
        m_x->Key("Tab", {"Shift_L"});
        m_x->Key("Return");
        EXPECT_NE(m_x->WaitFor(aligner.pid(), c.about), 0UL) << c.lang << aligner.Output();
        aligner.Terminate();
    }
}

// The calibration tool stores nothing itself: the service, asked by it,
// stores the four points, and both run as the user.
TEST_F(InstalledForAUser, AlignerCalibrationIsSaved)
{
    using namespace aligner_test;
    e2e::Process& tool = StartTool(ALIGNER_PROGRAM);
    const XID dialog = m_x->WaitFor(tool.pid(), kDialogTitle, 0, kLongWaitMs);
    ASSERT_TRUE(dialog && m_x->Focus(dialog)) << tool.Output();
    EXPECT_EQ(RealUid(tool.pid()), static_cast<long>(kUser));
    ChooseMode(*m_x, 0);
    ASSERT_NE(m_x->WaitFor(tool.pid(), "", m_x->Width(), kLongWaitMs), 0UL) << tool.Output();
    std::string seen;
    ASSERT_TRUE(WaitShown(*m_x, 4, "rGGG", &seen)) << seen << tool.Output();

    const std::vector<PointI> raw = {{2100, 1600}, {2100, 30100}, {30100, 1600}, {30100, 30100}};
    const char* after[] = {"grGG", "ggrG", "gggr"};
    for (size_t k = 0; k < raw.size(); ++k)
    {
        for (int i = 0; i < 30; ++i)
            Write(e2e::Down(raw[k].x, raw[k].y));
        Write(e2e::Up(raw[k].x, raw[k].y));
        if (k + 1 < raw.size())
        {
            ASSERT_TRUE(WaitShown(*m_x, 4, after[k], &seen)) << "after point " << k << ": " << seen << m_service->Tail();
        }
    }
    EXPECT_EQ(tool.WaitExit(kLongWaitMs), 0) << tool.Output();
    ASSERT_TRUE(m_service->WaitFor("....return true", 1, kLongWaitMs)) << m_service->Tail();

    CConfigXML cfg;
    ASSERT_TRUE(cfg.Load(kConfig.c_str()));
    PointD dots[4];
    ASSERT_TRUE(cfg.GetDoublePairs("KVBoardWorkNUK", "coordinate", "dot", 4, dots));
    cfg.Close();
    for (size_t k = 0; k < raw.size(); ++k)
    {
        EXPECT_DOUBLE_EQ(dots[k].x, raw[k].x) << k;
        EXPECT_DOUBLE_EQ(dots[k].y, raw[k].y) << k;
    }
    ExpectSavedAsInstalled();
}
}
