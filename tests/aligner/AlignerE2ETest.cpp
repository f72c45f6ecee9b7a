// The calibration tool against the real service: touchhub with an emulated
// NUK board, aligner in the same working folder, OK pressed through X, the
// touches fed by the board at the four targets the tool shows.
#include "AlignerFixture.h"
#include "UmockBoard.h"

#include "ConfigXML.h"
#include "TestSupport.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

namespace
{
using namespace aligner_test;
using e2e::Down;
using e2e::Up;
namespace fs = std::filesystem;

// The install root the programs run from. LayOutInstall fills it only when it is an existing,
// empty folder and TH_ISOLATED is set, and TearDown empties it again but leaves the folder itself.
const char* const kRoot = TH_INSTALL_ROOT;

// Adds the real service to the Aligner fixture. It brings an emulated HID board whose reports the
// test writes, a UDP peer that watches what the service sends, and a pointer probe that reads
// where the service moves the pointer.
class AlignerWithService : public Aligner
{
protected:
    void SetUp() override
    {
        // The base fixture runs first; when it skipped the test, nothing of the service is set up.
        Aligner::SetUp();
        if (IsSkipped())
            return;
        // The emulated board is created through the umockdev preload, so without it the test is
        // skipped rather than failed.
        if (!th::UmockdevPreloaded())
            GTEST_SKIP() << "needs the umockdev preload";
        std::signal(SIGHUP, SIG_IGN);
        ASSERT_TRUE(m_udp.ok()) << "UDP port 10000 is taken";
        // The service gets an unused TCP port, and the work type is left empty in the settings.
        const int port = e2e::FreeTcpPort();
        std::string xml = Config("", port);
        // Board settings are written into the KVBoardWorkNUK section of the shipped file before it
        // is laid out, so the service reads them at its start.
        xml = e2e::SetAttribute(xml, "KVBoardWorkNUK", "DriverSet", "GESTURE_T", "1");
        xml = e2e::SetAttribute(xml, "KVBoardWorkNUK", "DriverSet", "VALUE1_T", "31");
        xml = e2e::SetAttribute(xml, "KVBoardWorkNUK", "DriverSet", "VALUE2_T", "93");
        xml = e2e::SetAttribute(xml, "KVBoardWorkNUK", "Constants", "RC1", "1.0");
        xml = e2e::SetAttribute(xml, "KVBoardWorkNUK", "Constants", "RC2", "0.000001");
        xml = e2e::SetAttribute(xml, "KVBoardWorkNUK", "Constants", "ORIENT_RECV_DATA_SIZE", "20");
        // On failure LayOutInstall has already reported why, so the assert only stops SetUp.
        ASSERT_TRUE(LayOutInstall(xml));
        m_board = std::make_unique<th::UmockBoard>();
        // The board is added with the given vendor and product ids; an empty result means it could
        // not be created.
        ASSERT_FALSE(m_board->AddHidBoard(0x3F2A, 0x1103).empty());
        // m_ptm is the board side of /dev/hidraw0; each report written to it reaches the service
        // as input from the board.
        m_ptm = m_board->DevFd("/dev/hidraw0");
        ASSERT_GE(m_ptm, 0);
        // An English desktop: the service finds the catalog in its LANG folder.
        ::setenv("LANG", "en_US.UTF-8", 1);
        ::unsetenv("LC_ALL");
        ::unsetenv("LANGUAGE");
        // Each program enters its own folder, as installed.
        m_service = std::make_unique<e2e::Process>(std::vector<std::string>{TH_TOUCHHUB_PROGRAM});
        // The service has found the board once it prints "nuk entry" one time; on timeout the
        // service's last output is shown.
        ASSERT_TRUE(m_service->WaitFor("nuk entry", 1, kLongWaitMs)) << m_service->Tail();
    }

    // The installed layout in the test's private install folder: the
    // service's NUK with the settings file, the tool's NUC whose Config is
    // the service's, pictures and catalogs of this build tree.
    bool LayOutInstall(const std::string& xml)
    {
        std::error_code ec;
        // This guard keeps TearDown's removal confined to a folder made for this test. With the
        // error code overload, a failing is_empty returns false, which also counts as not empty.
        if (!std::getenv("TH_ISOLATED") || !fs::is_directory(kRoot) || !fs::is_empty(kRoot, ec))
        {
            ADD_FAILURE() << kRoot << " must be the test's private, empty folder (th_isolate)";
            return false;
        }
        // Set only after the guard passes, so TearDown never empties a folder this test did not
        // lay out.
        m_laidOut = true;
        const std::string nuk = kRoot + std::string("/NUK"), nuc = kRoot + std::string("/NUC");
        fs::create_directories(nuk + "/Config");
        fs::create_directories(nuc);
        std::ofstream(nuk + "/Config/config.xml") << xml;
        // NUC/Config is a relative link to NUK/Config, so the tool and the service read and write
        // one config.xml.
        fs::create_directory_symlink("../NUK/Config", nuc + "/Config");
        fs::create_directory_symlink(tools::BinaryDir() + "/tools/LANG", nuk + "/LANG");
        fs::create_directory_symlink(tools::BinaryDir() + "/tools/LANG", nuc + "/LANG");
        // Only the tool's folder gets Res, the target pictures; both programs get LANG, the
        // catalogs.
        fs::create_directory_symlink(tools::BinaryDir() + "/tools/Res", nuc + "/Res");
        // The test reads the stored settings from where the tool reads them.
        fs::current_path(nuc);
        // The filesystem calls above throw on failure instead of returning, so reaching here means
        // the layout exists.
        return true;
    }
    void TearDown() override
    {
        Aligner::TearDown();
        if (m_service)
        {
            // The service must end with status 0 when terminated. It is ended before the emulated
            // board is destroyed.
            EXPECT_EQ(m_service->Terminate(), 0) << m_service->Tail();
        }
        m_service.reset();
        m_board.reset();
        if (m_laidOut)
        {
            std::error_code ec;
            // The working folder is inside kRoot (NUC), so the test leaves it before removing
            // kRoot's contents.
            fs::current_path("/", ec);
            // Removes each entry but not kRoot itself; errors are collected in ec and ignored.
            for (const auto& e : fs::directory_iterator(kRoot, ec))
                fs::remove_all(e.path(), ec);
        }
    }

    void Write(const e2e::Bytes& report)
    {
        // A short write fails the test, because a partial report would not be a touch.
        ASSERT_EQ(::write(m_ptm, report.data(), report.size()), static_cast<ssize_t>(report.size()));
    }

    // The centre of the red target, from the screen.
    bool RedCentre(int n, PointI& out)
    {
        // Looks through the n targets in grid order for the one whose 30 x 30 square reads 'r'.
        // The corner is the centre minus 15, the same square TargetAt and Shown inspect.
        for (int k = 0; k < n; ++k)
        {
            const PointD c = CalibGrid::TargetOf(n, k, m_x.Width(), m_x.Height());
            const int x = static_cast<int>(c.x - 15), y = static_cast<int>(c.y - 15);
            if (TargetAt(x, y) == 'r')
            {
                // The corner plus 15 is the truncated centre. For example, a centre at (76.5,
                // 43.2) gives the corner (61, 28) and returns (76, 43).
                out = {x + 15, y + 15};
                return true;
            }
        }
        return false;
    }

    e2e::UdpPeer m_udp;
    e2e::PointerProbe m_pointer;
    bool m_laidOut = false;
    std::unique_ptr<th::UmockBoard> m_board;
    int m_ptm = -1;
    std::unique_ptr<e2e::Process> m_service;
};

TEST_F(AlignerWithService, FourPointCalibrationFromTheToolThenAStrokeOnTheNewMapping)
{
    // The catalog was found in the service's LANG folder; the test goes on even if this line is
    // missing.
    EXPECT_TRUE(m_service->WaitFor("Successfully set the Program language", 1, kLongWaitMs)) << m_service->Tail();
    // The service announces its start over UDP before the tool is started, so the tool finds it
    // running.
    ASSERT_TRUE(m_udp.WaitFor("#KV@IsStart", 1, kLongWaitMs)) << m_service->Tail();

    e2e::Process& tool = Start();
    ASSERT_NE(Dialog(tool), 0UL);
    // The first mode of the NUK column starts four points, which is what the targets below expect.
    ChooseMode(0);
    ASSERT_NE(Targets(tool), 0UL);
    std::string seen;
    ASSERT_TRUE(WaitShown(4, "rGGG", &seen)) << seen << tool.Output();

    // Raw board coordinates touched at the four targets, in grid order.
    const std::vector<PointI> raw = {{2000, 1500}, {2000, 30000}, {30000, 1500}, {30000, 30000}};
    // The colours expected after each of the first three touches: the current target turns green
    // and the next one red.
    const char* after[] = {"grGG", "ggrG", "gggr"};
    std::vector<PointI> centres;
    for (size_t k = 0; k < raw.size(); ++k)
    {
        PointI c;
        // The red target's centre is recorded before it is touched, because afterwards another
        // target is red.
        ASSERT_TRUE(RedCentre(4, c)) << "point " << k;
        centres.push_back(c);
        // Thirty reports held at one point, then a release, make up one touch.
        for (int i = 0; i < 30; ++i)
            Write(Down(raw[k].x, raw[k].y));
        Write(Up(raw[k].x, raw[k].y));
        // After the fourth touch the tool ends instead of redrawing, so there is nothing left to
        // wait for.
        if (k + 1 < raw.size())
        {
            EXPECT_TRUE(WaitShown(4, after[k], &seen)) << "after point " << k << ": " << seen << m_service->Tail();
        }
    }
    EXPECT_EQ(tool.WaitExit(kLongWaitMs), 0) << tool.Output();
    // One picture change per point: four for the four points.
    EXPECT_EQ(tool.Count("in OrientPanel ChangeImage"), 4);
    ASSERT_TRUE(m_service->WaitFor("....return true", 1, kLongWaitMs)) << m_service->Tail();

    // The stored calibration maps each touch onto the centre the tool showed.
    CConfigXML cfg;
    // The relative path resolves through NUC/Config, the file the service saved.
    ASSERT_TRUE(cfg.Load("Config/config.xml"));
    int n = 0;
    cfg.GetInt("KVBoardWorkNUK", "coordinate", "dotNum", n, 0);
    PointD dots[4];
    ASSERT_TRUE(cfg.GetDoublePairs("KVBoardWorkNUK", "coordinate", "dot", 4, dots));
    cfg.Close();
    // dotNum defaults to 0 when absent, so 4 shows that the service wrote the calibration.
    EXPECT_EQ(n, 4);
    for (size_t k = 0; k < raw.size(); ++k)
    {
        EXPECT_DOUBLE_EQ(dots[k].x, raw[k].x) << k;
        EXPECT_DOUBLE_EQ(dots[k].y, raw[k].y) << k;
    }
    // Mapping is built for this screen's size and must send each raw touch onto the centre the
    // tool drew.
    e2e::Mapping map(m_x.Width(), m_x.Height());
    for (size_t k = 0; k < raw.size(); ++k)
    {
        const PointI p = map.Convert(raw[k].x, raw[k].y);
        EXPECT_EQ(p.x, centres[k].x) << k;
        EXPECT_EQ(p.y, centres[k].y) << k;
    }

    // A stroke lands on the new mapping.
    m_pointer.Warp(3, 3);
    const std::vector<PointI> stroke = {{8000, 8000}, {9000, 8500}, {10000, 9000}, {11000, 9500}, {12000, 10000}};
    for (size_t i = 0; i < stroke.size(); ++i)
    {
        Write(Down(stroke[i].x, stroke[i].y));
        // Only the third and later reports of the stroke are checked against the mapped position.
        if (i < 2)
            continue;
        const PointI want = map.Convert(stroke[i].x, stroke[i].y);
        e2e::PointerProbe::State s;
        EXPECT_TRUE(m_pointer.WaitAt(want, true, &s, kLongWaitMs)) << i << ": want " << want.x << "," << want.y << " saw " << s.x
                                                      << "," << s.y;
    }
    // The release ends the stroke.
    Write(Up(stroke.back().x, stroke.back().y));
}

TEST_F(AlignerWithService, AnotherToolConnectingEndsTheCalibrationTool)
{
    ASSERT_TRUE(m_udp.WaitFor("#KV@IsStart", 1, kLongWaitMs)) << m_service->Tail();
    e2e::Process& tool = Start();
    ASSERT_NE(Dialog(tool), 0UL);
    ChooseMode(0);
    ASSERT_NE(Targets(tool), 0UL);
    // The probe needs the service's port: read it as the tools do.
    CConfigXML cfg;
    ASSERT_TRUE(cfg.Load("Config/config.xml"));
    int port = 0;
    // The port is read as the tools read it, with 4869 when the file has no port.
    cfg.GetInt("Global", "port", "num", port, 4869);
    cfg.Close();
    // A second client connecting to the service as "SideKey" must make the calibration tool end
    // with status 0, while the service keeps running.
    e2e::Process second({CLIENT_PROBE, std::to_string(port), "SideKey"});
    EXPECT_TRUE(second.WaitFor("connect 1", 1, kLongWaitMs)) << second.Output();
    EXPECT_EQ(tool.WaitExit(kLongWaitMs), 0) << tool.Output();
    EXPECT_TRUE(m_service->Running());
}
}

namespace
{
// The children of this process, by name, with their environments.
std::map<std::string, std::string> ChildEnvironments()
{
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator("/proc"))
    {
        const std::string stat = th::ReadFile(e.path().string() + "/stat");
        // The process name sits between the first '(' and the last ')'; rfind is used because the
        // name itself may contain ')'.
        const size_t open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 4 > stat.size())
            continue;
        // After ") " come the state letter and a space, so close + 4 is where the parent pid
        // starts. For "123 (Xvfb) S 456", close is 9 and the text at 13 is "456".
        const long parent = std::atol(stat.c_str() + close + 4);
        // Children are keyed by name, so a later child with the same name replaces an earlier one.
        if (parent == ::getpid())
            out[stat.substr(open + 1, close - open - 1)] = th::ReadFile(e.path().string() + "/environ");
    }
    return out;
}

// The desktop's own programs run without the test's preload: under it the
// window manager's first spawn hung now and then, and no desktop came.
TEST(DesktopUnderPreload, TheServerAndTheWindowManagerRunWithoutTheTestsPreload)
{
    if (!th::UmockdevPreloaded())
        GTEST_SKIP() << "needs the umockdev preload";
    const auto children = ChildEnvironments();
    for (const char* name : {"Xvfb", "openbox"})
    {
        const auto it = children.find(name);
        ASSERT_NE(it, children.end()) << name << " is not a child of the test";
        // environ separates variables with NUL bytes. A leading NUL lets the search for NUL +
        // "LD_PRELOAD=" also find the first variable.
        const std::string env = std::string(1, '\0') + it->second;
        EXPECT_EQ(env.find(std::string(1, '\0') + "LD_PRELOAD="), std::string::npos) << name;
    }
}
}
