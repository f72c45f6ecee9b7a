// The calibration tool as a person uses it: the real program in a second
// process on the suite's X display, keys through XTest, the screen read
// back, and a recording server on the IPC port.
#include "AlignerFixture.h"

#include <filesystem>

namespace
{
using namespace aligner_test;

// ---- Start-up ------------------------------------------------------------

struct ModeCase
{
    // The board type written to Global/CurrentRun TYPE.
    const char* type;
    int initial;                  // started by OK alone
    std::vector<int> column;      // the modes offered, top to bottom
};

// Each instance starts the tool against one board type.
class AlignerModes : public Aligner, public ::testing::WithParamInterface<ModeCase>
{
};

TEST_P(AlignerModes, TheDialogOffersTheModesOfTheBoardType)
{
    const ModeCase& c = GetParam();
    // A mode index of -1 presses Return alone, so OK starts the dialog's preselected mode.
    EXPECT_EQ(StartedCount(c.type, -1), c.initial);
    std::vector<int> seen;
    for (int k = 0; k < 4; ++k)
    {
        const int n = StartedCount(c.type, k);
        // ChooseMode moves Up three times and then Down k times, so past the last option the
        // selection stays on it and the count repeats. For NUK, k = 0..3 gives 4, 9, 20, 20: the
        // second 20 ends the loop with {4, 9, 20}.
        if (!seen.empty() && n == seen.back())
            break;   // past the last mode
        seen.push_back(n);
    }
    EXPECT_EQ(seen, c.column);
}

// Each instance is named after its type string.
INSTANTIATE_TEST_SUITE_P(Types, AlignerModes,
                         ::testing::Values(ModeCase{"KVBoardWorkKE", 9, {9, 20}},
                                           ModeCase{"KVBoardWorkFAL", 4, {4, 12}},
                                           ModeCase{"KVBoardWorkWY", 9, {4, 9}},
                                           ModeCase{"KVBoardWorkNUK", 9, {4, 9, 20}},
                                           // exact and case-sensitive
                                           ModeCase{"KVBoardWorkKEX", 9, {4, 9, 20}},
                                           ModeCase{"kvboardworkke", 9, {4, 9, 20}}),
                         [](const auto& info) { return std::string(info.param.type); });

struct FailCase
{
    const char* name;
    // Builds the settings file for the fake server's port; some cases ignore the port.
    std::string (*xml)(int serverPort);
    const char* console;          // what the console shows
    bool connects;                // whether the server saw a connection
};

// Points the tool at port 1 instead of the fake server, so the connection fails.
std::string NoServer(int) { return Config("KVBoardWorkNUK", 1); }
std::string PortWithoutNum(int)
{
    std::string xml = Config("KVBoardWorkNUK", 1);
    // Keeps the port element but drops its num attribute; the console then reports port 0.
    const size_t at = xml.find("<port num=\"1\" />");
    return xml.replace(at, std::string("<port num=\"1\" />").size(), "<port />");
}
std::string EmptyType(int port) { return Config("", port); }
// Unlike EmptyType, the TYPE attribute is missing altogether; both cases print an empty work type.
std::string MissingType(int port)
{
    std::string xml = Config("", port);
    const size_t at = xml.find("<CurrentRun TYPE=\"\" />");
    return xml.replace(at, std::string("<CurrentRun TYPE=\"\" />").size(), "<CurrentRun />");
}

class AlignerStartFails : public Aligner, public ::testing::WithParamInterface<FailCase>
{
};

// Every failing start shows a "Warning" box in English, prints its console line, and ends once the
// box is dismissed with Return, without ever showing the mode dialog.
TEST_P(AlignerStartFails, TheNoHardwareBoxAndTheEnd)
{
    const FailCase& c = GetParam();
    FakeServer server;
    tools::ToolFolder folder(c.xml(server.port()));
    e2e::Process& tool = Start();
    // The box reads in English: the catalog was loaded.
    const unsigned long box = m_x.WaitFor(tool.pid(), "Warning", 0, kLongWaitMs);
    ASSERT_NE(box, 0UL) << tool.Output();
    EXPECT_TRUE(tool.WaitFor(c.console, 1, kLongWaitMs)) << tool.Output();
    ASSERT_TRUE(m_x.Focus(box));
    m_x.Key("Return");
    // Only checks that the tool ended within the wait, whatever its exit status.
    EXPECT_NE(tool.WaitExit(kLongWaitMs), -1) << tool.Output();
    EXPECT_EQ(m_x.Find(tool.pid(), kDialogTitle), 0UL);
    // A failing case must not connect.
    EXPECT_EQ(server.Count("connect Orient"), c.connects ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, AlignerStartFails,
                         ::testing::Values(FailCase{"NoServer", NoServer, "port 1Failed to make connection to server\n", false},
                                           FailCase{"PortWithoutNum", PortWithoutNum,
                                                    "port 0Failed to make connection to server\n", false},
                                           // Decided before connecting: a running tool keeps its conversation.
                                           FailCase{"EmptyType", EmptyType, "workType:\n", false},
                                           FailCase{"MissingType", MissingType, "workType:\n", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Aligner, ALongWorkTypeIsCutTo29Characters)
{
    FakeServer server;
    // 30 characters, one more than the tool keeps.
    const std::string type = "KVBoardWorkNUK0123456789ABCDEF";
    ASSERT_EQ(type.size(), 30u);
    tools::ToolFolder folder(Config(type, server.port()));
    e2e::Process& tool = Start();
    ASSERT_NE(Dialog(tool), 0UL);
    // The printed work type is the first 29 characters, and the tool still connects.
    EXPECT_TRUE(tool.WaitFor("workType:" + type.substr(0, 29) + "\n", 1, kLongWaitMs)) << tool.Output();
    EXPECT_TRUE(server.WaitFor("connect Orient"));
}

TEST_F(Aligner, ASecondCopySaysSoAndDoesNotConnect)
{
    FakeServer server;
    tools::ToolFolder folder(Config("KVBoardWorkNUK", server.port()));
    e2e::Process& first = Start();
    ASSERT_NE(Dialog(first), 0UL);
    // The second copy is started while the first shows its dialog.
    e2e::Process& second = Start();
    // The box of the second copy (its title: WordsAndKeys).
    const unsigned long box = m_x.WaitFor(second.pid(), "", 100, kLongWaitMs);
    ASSERT_NE(box, 0UL) << second.Output();
    ASSERT_TRUE(m_x.Focus(box));
    m_x.Key("Return");
    EXPECT_NE(second.WaitExit(kLongWaitMs), -1) << second.Output();
    // The second copy never prints a port line, and the server still sees a single connection, the
    // first copy's.
    EXPECT_EQ(second.Count("port "), 0) << second.Output();
    EXPECT_EQ(server.Count("connect Orient"), 1);
    EXPECT_TRUE(first.Running());
}

TEST_F(Aligner, CtrlAltIShowsTheAboutLineAndOtherChordsDoNot)
{
    FakeServer server;
    tools::ToolFolder folder(Config("KVBoardWorkNUK", server.port()));
    e2e::Process& tool = Start();
    const unsigned long dialog = Dialog(tool);
    ASSERT_NE(dialog, 0UL);
    m_x.Key("i", {"Control_L"});
    m_x.Key("i", {"Control_L", "Alt_L", "Shift_L"});
    m_x.Key("i", {"Control_L", "Alt_L"});
    const unsigned long box = m_x.WaitFor(tool.pid(), "", 100, kLongWaitMs, {dialog});
    ASSERT_NE(box, 0UL) << tool.Output();
    ASSERT_TRUE(m_x.Focus(box));
    m_x.Key("Return");
    ASSERT_TRUE(m_x.WaitGone(box));
    // Had one of the other chords shown the box, the next would follow now.
    EXPECT_EQ(m_x.WaitFor(tool.pid(), "", 100, 1500, {dialog}), 0UL);
    EXPECT_TRUE(tool.Running());
    // Dismissing the box with Return must not also press the dialog's OK.
    EXPECT_EQ(server.Count("start 9"), 0);
}

TEST_F(Aligner, CtrlAltIInTheTargetWindowShowsTheAboutBoxAndTheTargetsStay)
{
    FakeServer server;
    tools::ToolFolder folder(Config("KVBoardWorkNUK", server.port()));
    e2e::Process& tool = Start();
    const unsigned long win = FourTargets(tool, server);
    ASSERT_NE(win, 0UL);
    ASSERT_TRUE(m_x.Focus(win));
    std::string seen;
    // The target window shows its first state before the chord is sent.
    ASSERT_TRUE(WaitShown(4, "rGGG", &seen)) << seen;
    m_x.Key("i", {"Control_L", "Alt_L"});
    const unsigned long box = m_x.WaitFor(tool.pid(), "", 100, kLongWaitMs, {win});
    ASSERT_NE(box, 0UL) << tool.Output();
    ASSERT_TRUE(m_x.Focus(box));
    m_x.Key("Return");
    ASSERT_TRUE(m_x.WaitGone(box));
    EXPECT_TRUE(tool.Running());
    // The targets are unchanged after the about box, and the server saw nothing beyond the
    // connection and the four-point start.
    EXPECT_EQ(Shown(4), "rGGG");
    EXPECT_EQ(server.Lines(), (std::vector<std::string>{"connect Orient", "start 4"}));
}

TEST_F(Aligner, CancelSendsNothingAndEnds)
{
    FakeServer server;
    tools::ToolFolder folder(Config("KVBoardWorkNUK", server.port()));
    e2e::Process& tool = Start();
    ASSERT_NE(Dialog(tool), 0UL);
    // Focus starts on OK; one Tab moves it to Cancel.
    m_x.Key("Tab");   // OK -> Cancel
    m_x.Key("Return");
    EXPECT_EQ(tool.WaitExit(kLongWaitMs), 0) << tool.Output();
    EXPECT_TRUE(server.WaitFor("gone"));
    // Cancel ends the tool with status 0 before any mode starts.
    EXPECT_EQ(server.Count("start 9") + server.Count("start 4") + server.Count("start 20"), 0);
}

// ---- The target window ------------------------------------------------------

TEST_F(Aligner, FourPointsRedGreyThenGreenAndTheFourthAdviseEnds)
{
    // Each "fin" advise from the server moves to the next target, and the fourth one ends the
    // tool.
    FakeServer server;
    tools::ToolFolder folder(Config("KVBoardWorkNUK", server.port()));
    e2e::Process& tool = Start();
    ASSERT_NE(FourTargets(tool, server), 0UL);
    // The pixel positions below hold only on a 1920 x 1080 screen.
    ASSERT_EQ(m_x.Width(), 1920);
    ASSERT_EQ(m_x.Height(), 1080);
    std::string seen;
    ASSERT_TRUE(WaitShown(4, "rGGG", &seen)) << seen;
    // The first image corner of each target, as the service's grid puts them.
    EXPECT_EQ(TargetAt(61, 28), 'r');
    EXPECT_EQ(TargetAt(61, 1021), 'G');
    EXPECT_EQ(TargetAt(1828, 28), 'G');
    EXPECT_EQ(TargetAt(1828, 1021), 'G');
    // One pixel off is not where the picture is.
    EXPECT_EQ(TargetAt(62, 28), '?');

    for (const char* want : {"grGG", "ggrG", "gggr"})
    {
        ASSERT_TRUE(server.Advise("fin"));
        EXPECT_TRUE(WaitShown(4, want, &seen)) << "want " << want << " saw " << seen;
    }
    // The fourth advise completes the four points: the tool exits with status 0 and disconnects.
    ASSERT_TRUE(server.Advise("fin"));
    EXPECT_EQ(tool.WaitExit(kLongWaitMs), 0) << tool.Output();
    EXPECT_EQ(tool.Count("in OrientPanel ChangeImage"), 4);
    EXPECT_TRUE(server.WaitFor("gone"));
    EXPECT_EQ(server.Lines(), (std::vector<std::string>{"connect Orient", "start 4", "disconnect", "gone"}));
}

TEST_F(Aligner, NinePointsWalkDownTheLeftColumnFirst)
{
    FakeServer server;
    tools::ToolFolder folder(Config("KVBoardWorkNUK", server.port()));
    e2e::Process& tool = Start();
    ASSERT_NE(Dialog(tool), 0UL);
    // Return alone starts the NUK board's preselected mode, nine points.
    m_x.Key("Return");
    ASSERT_TRUE(server.WaitFor("start 9"));
    ASSERT_NE(Targets(tool), 0UL);
    std::string seen;
    EXPECT_TRUE(WaitShown(9, "rGGGGGGGG", &seen)) << seen;
    // The red mark moves one place along grid order with each advise.
    for (const char* want : {"grGGGGGGG", "ggrGGGGGG", "gggrGGGGG"})
    {
        ASSERT_TRUE(server.Advise("fin"));
        EXPECT_TRUE(WaitShown(9, want, &seen)) << "want " << want << " saw " << seen;
    }
}

TEST_F(Aligner, TwentyPointsOnFiveColumnsAndFourRows)
{
    FakeServer server;
    tools::ToolFolder folder(Config("KVBoardWorkNUK", server.port()));
    e2e::Process& tool = Start();
    ASSERT_NE(Dialog(tool), 0UL);
    // The third mode of the NUK column is the twenty-point one.
    ChooseMode(2);
    ASSERT_TRUE(server.WaitFor("start 20"));
    ASSERT_NE(Targets(tool), 0UL);
    std::string seen;
    EXPECT_TRUE(WaitShown(20, "r" + std::string(19, 'G'), &seen)) << seen;
}

TEST_F(Aligner, EscEndsBeforeAnyAdviseAndOtherKeysDoNothing)
{
    FakeServer server;
    tools::ToolFolder folder(Config("KVBoardWorkNUK", server.port()));
    e2e::Process& tool = Start();
    const unsigned long win = FourTargets(tool, server);
    ASSERT_NE(win, 0UL);
    ASSERT_TRUE(m_x.Focus(win));
    std::string seen;
    ASSERT_TRUE(WaitShown(4, "rGGG", &seen)) << seen;
    // None of these keys may end the tool or change the targets.
    for (const char* key : {"a", "q", "Left", "Down", "Return", "space", "F1"})
        m_x.Key(key);
    // Keys are handled in order: after Escape's effect the others were seen.
    EXPECT_TRUE(tool.Running());
    EXPECT_EQ(Shown(4), "rGGG");
    // Escape ends the tool before any advise, with status 0 and a clean disconnect.
    m_x.Key("Escape");
    EXPECT_EQ(tool.WaitExit(kLongWaitMs), 0) << tool.Output();
    EXPECT_TRUE(server.WaitFor("gone"));
    EXPECT_EQ(server.Lines(), (std::vector<std::string>{"connect Orient", "start 4", "disconnect", "gone"}));
}

TEST_F(Aligner, MissingPicturesLeaveTheirPlacesEmptyWithoutABox)
{
    FakeServer server;
    tools::ToolFolder folder(Config("KVBoardWorkNUK", server.port()));
    // Without the pictures folder the targets draw nothing, yet the tool shows no box and still
    // needs four advises to end.
    std::filesystem::remove(folder.path() + "/Res");
    e2e::Process& tool = Start();
    ASSERT_NE(FourTargets(tool, server), 0UL);
    EXPECT_EQ(Shown(4), "----");
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(server.Advise("fin"));
    EXPECT_EQ(tool.WaitExit(kLongWaitMs), 0) << tool.Output();
    EXPECT_EQ(tool.Count("in OrientPanel ChangeImage"), 4);
}

// ---- The end of the conversation --------------------------------------------

TEST_F(Aligner, ASecondClientEndsTheToolInTheDialogAndInTheTargets)
{
    // Runs once in the mode dialog and once with the four targets shown.
    for (bool started : {false, true})
    {
        FakeServer server;
        tools::ToolFolder folder(Config("KVBoardWorkNUK", server.port()));
        e2e::Process& tool = Start();
        ASSERT_NE(Dialog(tool), 0UL);
        if (started)
        {
            ChooseMode(0);
            ASSERT_TRUE(server.WaitFor("start 4"));
            ASSERT_NE(Targets(tool), 0UL);
        }
        // Another tool connects: the server drops the calibration tool's conversation.
        e2e::Process other({CLIENT_PROBE, std::to_string(server.port()), "SideKey"});
        EXPECT_EQ(tool.WaitExit(kLongWaitMs), 0) << tool.Output();
        EXPECT_TRUE(server.WaitFor("dropped"));
        EXPECT_EQ(other.WaitExit(kLongWaitMs), 0);
        // Advises after the end find nobody.
        EXPECT_FALSE(server.Advise("fin") && tool.Running());
    }
}

TEST_F(Aligner, AnAdviseBeforeTheStartAnswerDoesNotHangTheTool)
{
    FakeServer::Options o;
    // The server sends an advise before it answers the start request.
    o.adviseBeforeAnswer = true;
    FakeServer server(o);
    tools::ToolFolder folder(Config("KVBoardWorkNUK", server.port()));
    e2e::Process& tool = Start();
    ASSERT_NE(FourTargets(tool, server), 0UL);
    // The advise that came first is counted once the window is there.
    std::string seen;
    // The early advise takes effect as soon as the window exists, so the first target is already
    // green.
    EXPECT_TRUE(WaitShown(4, "grGG", &seen)) << seen;
    ASSERT_TRUE(server.Advise("fin"));
    EXPECT_TRUE(WaitShown(4, "ggrG", &seen)) << seen;
}
}
