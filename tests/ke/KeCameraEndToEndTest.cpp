// The camera board end to end in one process, wired as the service wires it:
// a camera arrives at the hot-plug notifier, which opens the camera device
// (its image thread over the fake camera) and has the application start the
// KE work thread with the camera conversion and the X pointer control. The
// whiteboard application's ends of the UDP and dual links are real sockets.
// Only the camera itself is a fake: no real one exists here.
#include "AppHarness.h"
#include "Conversion.h"
#include "DeviceCam.h"
#include "E2EHarness.h"
#include "FakeCameraSys.h"
#include "KVBoardNotifyBase.h"
#include "KeConfig.h"
#include "MouseCtrlBase.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using app::App;
using app::PumpUntil;

namespace
{
const int kVid = 0x1B3F;
const int kPid = 0x2002;
const int kBoardType = 17;
// Frames of the image thread's start-up (exposure, background) before it
// looks for pens, with the settings below.
const int kStartFrames = 23;

// A pen spot, 11 x 13 camera pixels from its top-left corner (x, y). Its
// centre of light is (x + 5, y + 6): raw (10 x + 50, 10 y + 60).
struct Spot
{
    int x, y;
    double rawX() const { return 10.0 * x + 50; }
    double rawY() const { return 10.0 * y + 60; }
};

// A dark YUYV frame with the pens' spots lit.
std::vector<unsigned char> Frame(const std::vector<Spot>& spots)
{
    std::vector<unsigned char> f = th::FakeCameraSys::Uniform(320, 240, 5, 128, 5, 128);
    for (const Spot& s : spots)
        for (int row = s.y; row < s.y + 13; ++row)
            for (int col = s.x; col < s.x + 11; ++col)
                f[static_cast<size_t>(row * 320 + col) * 2] = 200;
    return f;
}

std::string CameraConfig()
{
    std::string text = ke::KeConfigText(th::BoardSettings());
    // A short start-up: pens are looked for from the 24th frame on.
    text.insert(text.find("  </KVBoardWorkKE>"), "    <CAMERSET ExpCount=\"22\" />\n");
    return text;
}

DeviceInfo CameraInfo(const std::string& path)
{
    DeviceInfo info;
    info.vid = kVid;
    info.pid = kPid;
    info.kind = KIND_CAM;
    info.type = kBoardType;
    info.pDevPath = path;
    return info;
}

class KeCamera : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_udp.ok());
        ASSERT_TRUE(m_probe.ok());
        ASSERT_GT(m_dual.port(), 0);
        CDeviceCam::UseSystem(&m_camera);
        App().RefreshScreenSize();
        // What the board converts with, built from the same file for the same screen.
        m_conv.reset(CreateConversion("KVBoardWorkKE", "coordinate"));
        ASSERT_NE(m_conv, nullptr);
        m_conv->Refresh();
        ASSERT_EQ(m_conv->GetScreenW(), m_probe.Width());

        // The camera sees the dark board from the start.
        m_camera.SetScene(Frame({}));
        m_notify.reset(CreateBoardNotify(App()));
        m_notify->AddSupportedDevice(kVid, kPid, KIND_CAM, kBoardType, 0);
        DeviceInfo info = CameraInfo(m_camera.path);
        ASSERT_TRUE(m_notify->OnDeviceArrived(info));
        // The board announces itself on the link it opened.
        ASSERT_TRUE(PumpUntil([&] { return m_udp.Count("#KV@IsStart") > 0; })) << Datagrams();
        // The background is learnt from the dark board before any pen comes.
        ASSERT_TRUE(PumpUntil([&] { return m_camera.IoctlCalls(VIDIOC_DQBUF) > kStartFrames; }));
    }
    void TearDown() override
    {
        if (m_notify)
        {
            DeviceInfo info = CameraInfo(m_camera.path);
            m_notify->OnDeviceRemoved(info);
            m_notify.reset();
        }
        CDeviceCam::UseSystem(nullptr);
    }

    PointI Screen(const Spot& s) { return m_conv->Convert(s.rawX(), s.rawY()); }
    bool PointerAt(PointI p, bool button1)
    {
        return PumpUntil([&] {
            const e2e::PointerProbe::State s = m_probe.Query();
            return s.x == p.x && s.y == p.y && s.button1 == button1;
        });
    }
    std::string Pointer()
    {
        const e2e::PointerProbe::State s = m_probe.Query();
        return "pointer at " + std::to_string(s.x) + "," + std::to_string(s.y) + (s.button1 ? " pressed" : " up");
    }
    std::string Datagrams()
    {
        std::string all;
        for (const std::string& d : m_udp.Datagrams())
            all += "[" + d + "] ";
        return all;
    }
    // Dual-link records with the given command.
    std::vector<std::vector<int>> DualRecords(int cmd)
    {
        std::vector<std::vector<int>> out;
        for (const auto& r : m_dual.RecordList())
            if (r[2] == cmd)
                out.push_back({r[3], r[4]});
        return out;
    }

    th::ConfigFolder m_folder{CameraConfig()};
    th::FakeCameraSys m_camera;
    e2e::UdpPeer m_udp;
    e2e::DualPeer m_dual;
    e2e::PointerProbe m_probe;
    std::unique_ptr<CConversionBase> m_conv;
    std::unique_ptr<CKVBoardNotifyBase> m_notify;
};

// Split mode, two pens: pen 1 on the left half draws with the X pointer,
// pen 2 on the right half goes to the second user over the dual link.
// Then a blink of pen 1 (lit 4, dark 4, lit 4, dark 8, lit 4 frames) is
// the front key: its word goes to the whiteboard application.
TEST_F(KeCamera, PenOneDrivesThePointerAndABlinkSendsTheFrontWord)
{
    m_udp.Send("#KV@StartDualSplit@" + std::to_string(m_dual.port()));
    ASSERT_TRUE(PumpUntil([&] { return m_dual.Connections() == 1; })) << Datagrams();

    const Spot pen2{220, 150};
    const PointI second = Screen(pen2);
    ASSERT_GT(second.x, m_probe.Width() / 2 + 9);
    std::vector<Spot> stroke;
    for (int k = 0; k < 6; ++k)
        stroke.push_back({40 + 6 * k, 40 + 3 * k});
    for (const Spot& pen1 : stroke)
    {
        ASSERT_LT(Screen(pen1).x, m_probe.Width() / 2 - 9);
        m_camera.SetScene(Frame({pen1, pen2}));
        ASSERT_TRUE(PointerAt(Screen(pen1), true)) << "pen 1 at " << pen1.x << "," << pen1.y << ": " << Pointer();
    }
    ASSERT_TRUE(PumpUntil([&] { return !DualRecords(CMouseCtrlBase::DUAL_DOWN).empty(); }));

    // Both pens leave the board: the pointer's button goes up where pen 1
    // was, and pen 2 is let go on its link.
    m_camera.SetScene(Frame({}));
    ASSERT_TRUE(PointerAt(Screen(stroke.back()), false)) << Pointer();
    ASSERT_TRUE(PumpUntil([&] { return !DualRecords(CMouseCtrlBase::DUAL_UP).empty(); }));
    m_udp.Send("#KV@ShutDownDual");
    ASSERT_TRUE(PumpUntil([&] { return m_dual.WaitAllClosed(1, 0); }));
    EXPECT_EQ(DualRecords(CMouseCtrlBase::DUAL_DOWN), (std::vector<std::vector<int>>{{second.x, second.y}}));
    EXPECT_EQ(DualRecords(CMouseCtrlBase::DUAL_UP), (std::vector<std::vector<int>>{{second.x, second.y}}));
    // Pen 1 never reached the second user.
    for (const auto& r : m_dual.RecordList())
        EXPECT_EQ((std::vector<int>{r[3], r[4]}), (std::vector<int>{second.x, second.y}));
    EXPECT_EQ(m_udp.Count("elfc"), 0);

    const Spot key{100, 100};
    std::vector<std::vector<unsigned char>> blink;
    for (int run : {4, -4, 4, -8, 4})
        for (int i = 0; i < (run < 0 ? -run : run); ++i)
            blink.push_back(run > 0 ? Frame({key}) : Frame({}));
    m_camera.QueueFrames(blink);
    ASSERT_TRUE(PumpUntil([&] { return m_udp.Count("elfc") > 0; })) << Datagrams();
    // The pen's last touch was on the key's spot, and it has been lifted.
    ASSERT_TRUE(PointerAt(Screen(key), false)) << Pointer();
    EXPECT_EQ(m_udp.Count("elfc"), 1) << Datagrams();
    EXPECT_EQ(m_camera.Violations(), std::vector<std::string>{});
}
}
