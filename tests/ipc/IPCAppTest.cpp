// The application object's IPC side: the server from the settings file, and
// requests that reach the running board and the hot-plug notifier.
#include "IPCHarness.h"
#include "KVBoardApp.h"
#include "KVBoardNotifyBase.h"
#include "SpineSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <wx/socket.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
// Every test reaches the application object through wxGetApp, which the test program's main sets
// up before any test runs.
CKVBoardApp& App() { return wxGetApp(); }

// Builds the settings text with its port element replaced: an empty portText drops the element,
// and any other text goes into num exactly as given, so values such as "70000" or "-1" reach the
// server unparsed.
std::string ConfigWithPortText(const std::string& portText)
{
    std::string xml = spine::ConfigXml();
    const std::string from = "<port num=\"4869\" />";
    const size_t at = xml.find(from);
    xml.replace(at, from.size(), portText.empty() ? std::string() : "<port num=\"" + portText + "\" />");
    return xml;
}

// The notifier without its udev thread: removals reach the application.
class CRecordingNotify : public CKVBoardNotifyBase
{
public:
    // Entry returns at once, so no udev thread watches for devices; Enumerate records the
    // subsystem names instead of scanning, so tests can see which subsystems the application asks
    // to look for again.
    explicit CRecordingNotify(CBoardLifecycle& app) : CKVBoardNotifyBase(app) {}
    void Enumerate(const char* subsystem) override { enumerated.push_back(subsystem); }
    std::vector<std::string> enumerated;

protected:
    // With an empty thread body, only the application's calls reach this notifier.
    int Entry() override { return 0; }
};

// Whatever kind is passed, the application gets a spine::TestBoard, which the tests downcast from
// m_pWork to read its recorded events.
CKVBoardWorkBase* MakeBoard(int) { return new spine::TestBoard; }

class IPCApp : public ::testing::Test
{
protected:
    // The server stops first, then the board thread, then the hooks are cleared so the next
    // RunBoard installs its own. The notifier is detached from the application before it is
    // deleted. The call can be repeated: notify is reset to null and the board is checked for
    // running, so the loop test's own call and the one from gtest do not clash.
    void TearDown() override
    {
        App().StopIPCServer();
        if (App().IsWorkRunning())
            App().DestoryWorkThread(info);
        App().SetWorkHooks(nullptr, nullptr, nullptr);
        if (notify)
        {
            App().m_pNotify = nullptr;
            delete notify;
            notify = nullptr;
        }
        // Lets events queued by the teardown run before the next test begins.
        ipct::Pump(5);
    }
    // Stdout is captured around StartIPCServer so tests can compare its console line, such as
    // "**KVLog**DriverIPCPortNum>> 4869".
    bool Start(const std::string& portText, std::string& console)
    {
        // The old folder goes first: it puts the working folder back when it goes.
        folder.reset();
        folder = std::make_unique<th::ConfigFolder>(ConfigWithPortText(portText));
        ::testing::internal::CaptureStdout();
        const bool ok = App().StartIPCServer();
        console = ::testing::internal::GetCapturedStdout();
        return ok;
    }
    // The info copy kept here is what TearDown passes to DestoryWorkThread. The device counts its
    // closes into the fixture's closes, and the start log is captured only to keep it off the
    // console.
    void RunBoard(int kind = KIND_CAM)
    {
        notify = new CRecordingNotify(App());
        App().m_pNotify = notify;
        App().SetWorkHooks(MakeBoard, nullptr, nullptr);
        auto* dev = new spine::CountingDevice(closes);
        info = th::FakeDevice::DefaultInfo();
        info.pDevPath = "/dev/ipc-camera";
        info.kind = kind;
        dev->m_info = info;
        dev->setIdle(spine::Report(0));
        ::testing::internal::CaptureStdout();
        ASSERT_TRUE(App().CreateWorkThread(11, dev));
        ::testing::internal::GetCapturedStdout();
        ASSERT_TRUE(App().IsWorkRunning());
    }
    // The reply is the client process's answer line: "connect 1" when the connection was made,
    // "connect 0" when it was not.
    std::string Connect(ipct::CClientProcess& c, const std::string& topic)
    {
        return c.Call("connect 127.0.0.1 " + std::to_string(port) + " " + topic, "connect");
    }

    std::unique_ptr<th::ConfigFolder> folder;
    CRecordingNotify* notify = nullptr;
    std::atomic<int> closes{0};
    DeviceInfo info;
    // Each fixture instance picks its own free port, so a test does not rely on a port left over
    // from another test.
    int port = ipct::FreePort();
};
}

TEST_F(IPCApp, ServerListensOnTheConfiguredPortAndServesTools)
{
    std::string console;
    ASSERT_TRUE(Start(std::to_string(port), console));
    EXPECT_EQ(console, "**KVLog**DriverIPCPortNum>> " + std::to_string(port) + "\n");
    ASSERT_NE(App().m_pIPCServer, nullptr);
    bool listening = false;
    // ListensOnLoopbackOnly reports whether the check itself worked; whether the port is listening
    // comes back through listening.
    EXPECT_TRUE(ipct::ListensOnLoopbackOnly(port, listening));

    ipct::CClientProcess client;
    ASSERT_EQ(Connect(client, "Orient"), "connect 1");
    // No board runs: refused.
    EXPECT_EQ(client.Call("start 9", "start"), "start 0");
    App().StopIPCServer();
    EXPECT_EQ(App().m_pIPCServer, nullptr);
    EXPECT_TRUE(client.TakeEvent("disconnected"));
    // Gone although the tool, started while it listened, still runs: the
    // port is not held by programs the service starts.
    EXPECT_TRUE(ipct::PumpUntil([&] { ipct::ListensOnLoopbackOnly(port, listening); return !listening; }, 2000));
    // Advises with no server are nothing.
    App().SendToClient("fin");
}

TEST_F(IPCApp, NoPortKeyMeans4869)
{
    std::string console;
    ASSERT_TRUE(Start("", console));
    EXPECT_EQ(console, "**KVLog**DriverIPCPortNum>> 4869\n");
    bool listening = false;
    EXPECT_TRUE(ipct::ListensOnLoopbackOnly(4869, listening));
}

// A loopback socket listening on the port makes it unavailable. "70000" is above the highest TCP
// port and "-1" is negative, and each of the three must fail with "IPC ERROR" and leave no server
// object.
TEST_F(IPCApp, PortThatCannotBeHadIsAnIPCError)
{
    // Someone else holds the port.
    const int holder = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(holder, 1), 0);

    for (const std::string& text : {std::to_string(port), std::string("70000"), std::string("-1")})
    {
        SCOPED_TRACE(text);
        std::string console;
        // Each Start drops the previous settings folder first, so every pass loads only its own
        // port text.
        EXPECT_FALSE(Start(text, console));
        EXPECT_NE(console.find("IPC ERROR\n"), std::string::npos) << console;
        EXPECT_EQ(App().m_pIPCServer, nullptr);
    }
    ::close(holder);
}

TEST_F(IPCApp, AdviseFromTheApplicationReachesTheTool)
{
    // The board runs before the server starts, so the DriversSet client's advise is served by a
    // running board.
    RunBoard();
    std::string console;
    ASSERT_TRUE(Start(std::to_string(port), console));
    ipct::CClientProcess client;
    ASSERT_EQ(Connect(client, "DriversSet"), "connect 1");
    ASSERT_EQ(client.Call("start data", "start"), "start 1");
    App().SendToClient("42");
    EXPECT_TRUE(client.TakeEvent("advise data 20 34320000"));
}

TEST_F(IPCApp, CameraViewerEndsTheRunningBoardAndItsLeavingLooksForCameras)
{
    RunBoard();
    std::string console;
    ASSERT_TRUE(Start(std::to_string(port), console));
    ipct::CClientProcess viewer;
    ::testing::internal::CaptureStdout();
    // The CAMVIEWER connect ends the camera board within the connect itself; closes equal to 1
    // shows the device was closed exactly once.
    EXPECT_EQ(Connect(viewer, "CAMVIEWER"), "connect 1");
    console = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(console.find("**KVLog**DestoryWorkThread\n"), std::string::npos);
    EXPECT_FALSE(App().IsWorkRunning());
    EXPECT_EQ(closes, 1);

    EXPECT_EQ(viewer.Call("disconnect", "closed"), "closed");
    // Only the viewer's leaving asks for the rescan, so the test waits for it and then expects
    // only video4linux to have been enumerated.
    ASSERT_TRUE(ipct::PumpUntil([&] { return !notify->enumerated.empty(); }, 5000));
    EXPECT_EQ(notify->enumerated, std::vector<std::string>{"video4linux"});
}

// Only a camera is released: a HID or serial board would stay off after the
// viewer, as only cameras are looked for again.
TEST_F(IPCApp, CameraViewerLeavesABoardThatIsNoCameraRunning)
{
    for (const int kind : {int(KIND_HID), int(KIND_COM)})
    {
        SCOPED_TRACE(kind);
        // The counter is reset and TearDown runs at the end of each pass, so the next kind starts
        // with no board, server or notifier.
        closes = 0;
        RunBoard(kind);
        // Kept to check that the same board object is still running after the viewer connects.
        auto* board = static_cast<spine::TestBoard*>(App().m_pWork);
        std::string console;
        ASSERT_TRUE(Start(std::to_string(port), console));
        ipct::CClientProcess viewer;
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(Connect(viewer, "CAMVIEWER"), "connect 1");
        console = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(console.find("DestoryWorkThread"), std::string::npos) << console;
        EXPECT_TRUE(App().IsWorkRunning());
        EXPECT_EQ(App().m_pWork, board);

        // Its leaving ends what a tool may have started, as for any tool.
        board->Clear();
        EXPECT_EQ(viewer.Call("disconnect", "closed"), "closed");
        std::vector<std::string> commands;
        // The list is rebuilt on each poll because Events returns everything recorded since Clear.
        ASSERT_TRUE(ipct::PumpUntil([&] {
            commands.clear();
            for (const std::string& e : board->Events())
                if (e.rfind("OnCommand", 0) == 0)
                    commands.push_back(e);
            return commands.size() >= 2;
        }, 5000));
        EXPECT_EQ(commands, (std::vector<std::string>{"OnCommand 0", "OnCommand 6"}));
        EXPECT_TRUE(notify->enumerated.empty());
        EXPECT_TRUE(App().IsWorkRunning());
        EXPECT_EQ(closes, 0);
        TearDown();
    }
}

// aligner mid-calibration is replaced by another tool: the board leaves
// calibration mode, as when aligner itself goes, so the next touches are
// not taken as calibration points.
TEST_F(IPCApp, ReplacedToolLeavesNoCalibrationRunning)
{
    RunBoard();
    std::string console;
    ASSERT_TRUE(Start(std::to_string(port), console));
    auto* board = static_cast<spine::TestBoard*>(App().m_pWork);
    ipct::CClientProcess aligner, other;
    ASSERT_EQ(Connect(aligner, "Orient"), "connect 1");
    // The aligner's start must be accepted before the replacement can show that calibration is
    // left.
    ASSERT_EQ(aligner.Call("start 9", "start"), "start 1");
    // The board carries commands out on its work thread, between two reads.
    ipct::PumpUntil([&] { return board->m_state.load() == 1; }, 5000);
    EXPECT_EQ(board->m_state.load(), 1);
    board->Clear();

    // A second connection replaces the first, which is why the aligner client must see
    // "disconnected".
    ASSERT_EQ(Connect(other, "DriversSet"), "connect 1");
    EXPECT_TRUE(aligner.TakeEvent("disconnected"));
    std::vector<std::string> commands;
    auto received = [&] {
        commands.clear();
        for (const std::string& e : board->Events())
            if (e.rfind("OnCommand", 0) == 0)
                commands.push_back(e);
        return commands.size() >= 2;
    };
    ipct::PumpUntil(received, 5000);
    EXPECT_EQ(board->m_state.load(), 0);
    EXPECT_EQ(commands, (std::vector<std::string>{"OnCommand 0", "OnCommand 6"}));
}
