// The frame's start-up exchange: what is written for each answer of the
// frame, its repeat through the read loop, and its bounds.
#include "NuFixture.h"

#include "WorkCommand.h"

#include <algorithm>

using namespace nu;

namespace
{
std::vector<Bytes> WithOpcode(const std::vector<Bytes>& writes, int opcode)
{
    std::vector<Bytes> out;
    for (const Bytes& w : writes)
        if (w.size() == 16 && w[2] == opcode)
            out.push_back(w);
    return out;
}

// A device whose writes of one opcode fail.
class RefusingDevice : public th::FakeDevice
{
public:
    RefusingDevice(const DeviceInfo& info, int opcode, int result) : th::FakeDevice(info), m_opcode(opcode), m_result(result) {}
    int Write(const unsigned char* data, int length) override
    {
        th::FakeDevice::Write(data, length);
        return length == 16 && data[2] == m_opcode ? m_result : length;
    }

private:
    int m_opcode;
    int m_result;
};

class HeadCheck : public Board
{
protected:
    // A started board, then the exchange again with these answers.
    bool Run(const std::vector<Bytes>& answers)
    {
        dev->scriptMiss(0);   // nothing stale
        for (const Bytes& a : answers)
            dev->script(a);
        const size_t before = dev->writes().size();
        testing::internal::CaptureStdout();
        const bool ok = board->OnCommand(HEAD_CHECK, 0);
        output = testing::internal::GetCapturedStdout();
        const auto all = dev->writes();
        written.assign(all.begin() + static_cast<long>(before), all.end());
        return ok;
    }
    std::vector<Bytes> written;
    std::string output;
};

// The whole exchange on the HID bridge: launcher, init, start until
// answered, the answer, the parameters, the switch, launcher again.
TEST_F(HeadCheck, HidExchangeInOrder)
{
    Settings s;
    s.gesture = 1;
    Start(s);
    ASSERT_TRUE(Run({Query(), Exchange(0xD0, 0x5B, 20), Exchange(0xD0, 0x57, 0, 0), Done()}));
    EXPECT_EQ(written, (std::vector<Bytes>{Command(0x40), Command(0xF0), Command(0xEB), Command(0xF5, 13, 7),
                                           Command(0xAB)}));
    const auto posts = rec.callsOf("PostCommand");
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].args[0], 4);
    EXPECT_EQ(posts[1].args[0], 4);
    EXPECT_NE(output.find("DataHeadCheck():....1"), std::string::npos) << output;
    EXPECT_NE(output.find("00 00 F8 35 "), std::string::npos) << "each frame printed";
}

// The serial bridge gets no init command.
TEST_F(HeadCheck, SerialBridgeSkipsTheInitCommand)
{
    Start(Settings(), KIND_COM);
    ASSERT_TRUE(Run({Query(), Exchange(0xCF)}));
    EXPECT_EQ(written, (std::vector<Bytes>{Command(0xF0), Command(0xEB)}));
}

struct ModelCase
{
    const char* name;
    std::vector<Bytes> frames;   // between the answer and the end
    std::vector<Bytes> params;   // parameter commands written
};

class HeadCheckModel : public HeadCheck, public ::testing::WithParamInterface<ModelCase>
{
};

TEST_P(HeadCheckModel, ParameterCommands)
{
    const ModelCase& c = GetParam();
    Start();
    std::vector<Bytes> answers{Query()};
    answers.insert(answers.end(), c.frames.begin(), c.frames.end());
    answers.push_back(Done());
    ASSERT_TRUE(Run(answers));
    EXPECT_EQ(WithOpcode(written, 0xF5), c.params);
}

Bytes Model(int m) { return Exchange(0xD0, 0x5B, m); }
Bytes Want(int t4, int t5) { return Exchange(0xD0, 0x57, t4, t5); }

INSTANTIATE_TEST_SUITE_P(Models, HeadCheckModel,
    ::testing::Values(
        ModelCase{"m20_fresh", {Model(20), Want(0, 0)}, {Command(0xF5, 13, 7)}},
        ModelCase{"m20_second_row", {Model(20), Want(12, 0)}, {Command(0xF5, 140, 8)}},
        ModelCase{"m20_both_set", {Model(20), Want(13, 20)}, {Command(0xF5, 141, 135)}},
        ModelCase{"m19", {Model(19), Want(77, 1)}, {Command(0xF5, 12, 7)}},
        ModelCase{"m15_nothing", {Model(15), Want(0, 0)}, {}},
        ModelCase{"no_model_yet", {Want(0, 0)}, {}},
        ModelCase{"repeat_after_a_miss", {Model(13), Want(0, 0), Want(3, 3)},
                  {Command(0xF5, 8, 5), Command(0xF5, 8, 5)}},
        ModelCase{"bad_check_ignored", {Model(20), [] { Bytes b = Want(0, 0); b[15] ^= 1; return b; }()}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A repeated query without a restart in between is answered once; a 0xC0
// makes the start go out again and the next query is answered again.
TEST_F(HeadCheck, OneAnswerPerQueryUntilARestart)
{
    Start(Settings(), KIND_COM);
    ASSERT_TRUE(Run({Query(), Query(), Exchange(0xC0), Query(), Done()}));
    EXPECT_EQ(written, (std::vector<Bytes>{Command(0xF0), Command(0xEB), Command(0xF0), Command(0xEB)}));
}

// Three empty reads after the answer: the line, then the start again.
TEST_F(HeadCheck, ThreeEmptyReadsSendTheStartAgain)
{
    Start(Settings(), KIND_COM);
    dev->scriptMiss(0);
    dev->script(Query());
    dev->scriptMiss(0, 3);
    dev->script(Done());
    testing::internal::CaptureStdout();
    const size_t before = dev->writes().size();
    ASSERT_TRUE(board->OnCommand(HEAD_CHECK, 0));
    const std::string out = testing::internal::GetCapturedStdout();
    const auto all = dev->writes();
    const std::vector<Bytes> w(all.begin() + static_cast<long>(before), all.end());
    EXPECT_EQ(w, (std::vector<Bytes>{Command(0xF0), Command(0xEB), Command(0xF0)}));
    EXPECT_NE(out.find("ggggggggg..."), std::string::npos) << out;
}

// Before the answer the start goes out on every pass.
TEST_F(HeadCheck, StartOnEveryPassUntilAnswered)
{
    Start(Settings(), KIND_COM);
    ASSERT_TRUE(Run({Exchange(0x11), Exchange(0xD0, 0x5B, 20), Query(), Done()}));
    EXPECT_EQ(written, (std::vector<Bytes>{Command(0xF0), Command(0xF0), Command(0xF0), Command(0xEB)}));
}

// Stale frames are read away before the exchange begins.
TEST_F(HeadCheck, StaleFramesAreDrained)
{
    Start(Settings(), KIND_COM);
    dev->script(Done());   // stale: must not end the exchange
    dev->script(Exchange(0xCF));
    ASSERT_TRUE(Run({Query(), Done()}));
    EXPECT_EQ(written, (std::vector<Bytes>{Command(0xF0), Command(0xEB)}));
}

// A start command written short ends the exchange as done.
TEST_F(HeadCheck, ShortStartWriteEndsItAsDone)
{
    auto* refusing = new RefusingDevice(FrameInfo(KIND_COM), 0xF0, 5);
    ScriptShortExchange(*refusing);
    Start(Settings(), KIND_COM, refusing);   // Init is true
    EXPECT_EQ(startOutput.find("DataHeadCheck:"), std::string::npos) << startOutput;
    EXPECT_TRUE(WithOpcode(dev->writes(), 0xEB).empty()) << "the loop ended before the query was read";
}

// ---- bounds -------------------------------------------------------------

struct BoundCase
{
    const char* name;
    int kind;
    std::function<void(th::FakeDevice&)> script;
    std::function<th::FakeDevice*(HookClock&)> device;   // null: a plain fake
    const char* line;
};

// Frames that arrive without pause: each read takes the time of one frame.
class ChattyDevice : public th::FakeDevice
{
public:
    ChattyDevice(const DeviceInfo& info, HookClock& clock) : th::FakeDevice(info), m_clock(clock) {}
    int Read(unsigned char* buffer, int length) override
    {
        m_clock.now += 10;
        return th::FakeDevice::Read(buffer, length);
    }

private:
    HookClock& m_clock;
};

class HeadCheckBound : public ::testing::TestWithParam<BoundCase>
{
};

// A frame that goes silent, keeps chattering, fails its reads or refuses
// the init command: Init fails, within the limit, and runs the launcher
// only at the start.
TEST_P(HeadCheckBound, InitFailsWithinTheLimit)
{
    const BoundCase& c = GetParam();
    HookClock clock;
    th::ConfigFolder folder(th::BoardConfigText("KVBoardWorkNU", Settings()));
    th::RecordingServices rec;
    auto board = std::make_unique<CKVBoardWorkNU>();
    th::FakeDevice* dev = c.device ? c.device(clock) : new th::FakeDevice(FrameInfo(c.kind));
    c.script(*dev);
    const std::uint64_t t0 = clock.now.load();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(board->Init(dev));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_LE(clock.now.load() - t0, static_cast<std::uint64_t>(CKVBoardWorkNU::HEAD_CHECK_LIMIT_MS + 2));
    EXPECT_EQ(rec.callsOf("PostCommand").size(), 1u);
    EXPECT_NE(out.find(c.line), std::string::npos) << out.substr(out.size() > 2000 ? out.size() - 2000 : 0);
}

INSTANTIATE_TEST_SUITE_P(Frames, HeadCheckBound,
    ::testing::Values(
        BoundCase{"silent_after_the_query", KIND_COM,
                  [](th::FakeDevice& d) { d.scriptMiss(0); d.script(Query()); }, nullptr, "no answer in time"},
        BoundCase{"silent_from_the_start", KIND_HID, [](th::FakeDevice&) {}, nullptr, "no answer in time"},
        BoundCase{"never_stops_talking", KIND_COM, [](th::FakeDevice& d) { d.setIdle(Exchange(0x11)); },
                  [](HookClock& c) { return static_cast<th::FakeDevice*>(new ChattyDevice(FrameInfo(KIND_COM), c)); },
                  "no end of the start-up frames in time"},
        BoundCase{"endless_queries", KIND_COM,
                  [](th::FakeDevice& d) { d.scriptMiss(0); for (int i = 0; i < 3; ++i) d.script(Query()); d.setIdle(Exchange(0xC0)); },
                  nullptr, "no answer in time"},
        BoundCase{"unplugged_mid_exchange", KIND_HID,
                  [](th::FakeDevice& d) { d.scriptMiss(0); d.script(Query()); d.scriptGone(); }, nullptr,
                  "the device is gone"},
        BoundCase{"unplugged_while_draining", KIND_COM, [](th::FakeDevice& d) { d.scriptGone(); }, nullptr,
                  "the device is gone"},
        BoundCase{"start_write_fails", KIND_COM, [](th::FakeDevice& d) { d.scriptMiss(0); },
                  [](HookClock&) { return static_cast<th::FakeDevice*>(new RefusingDevice(FrameInfo(KIND_COM), 0xF0, -1)); },
                  "start command failed"},
        BoundCase{"hid_init_refused", KIND_HID, [](th::FakeDevice& d) { d.scriptMiss(0); },
                  [](HookClock&) { return static_cast<th::FakeDevice*>(new RefusingDevice(FrameInfo(KIND_HID), 0x40, 10)); },
                  "init command not written"}),
    [](const auto& info) { return std::string(info.param.name); });

// A stop request (the service ending the board) ends the exchange at once.
TEST_F(Board, StopRequestEndsTheExchange)
{
    Start(Settings(), KIND_COM);
    int passes = 0;
    clock.onSleep = [&](int ms) {
        if (ms == 1 && ++passes == 5)
            board->RequestStop();
    };
    dev->scriptMiss(0);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(board->OnCommand(HEAD_CHECK, 0));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("DataHeadCheck: stopped"), std::string::npos) << out;
    EXPECT_EQ(passes, 5);
}

// ---- the repeat through the read loop -------------------------------------

// After the board is declared lost, its first frame back runs the exchange
// on the work thread before the board is announced again.
TEST_F(Board, FrameBackAfterASilenceRunsTheExchangeFirst)
{
    Start(Settings(), KIND_COM);
    const int limit = CKVBoardWorkBase::MissLimit();
    ASSERT_EQ(limit, 3);
    for (int i = 0; i < 3 * limit; ++i)
        Feed(Bytes(16, 0), 0);
    ASSERT_EQ(rec.callsOf("SendConnectToSoft").size(), 1u);
    EXPECT_EQ(rec.callsOf("SendConnectToSoft")[0].args[0], 0);
    rec.clear();
    const size_t before = dev->writes().size();
    dev->script(At(0xB1, 5000, 6000));   // the first frame back
    dev->scriptMiss(0);                  // the exchange's drain
    dev->script(Query());
    dev->script(Done());
    testing::internal::CaptureStdout();
    board->ReadStep();
    testing::internal::GetCapturedStdout();
    const auto calls = rec.calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].what, "PostCommand");
    EXPECT_EQ(calls[1].what, "PostCommand");
    EXPECT_EQ(calls[2].what, "SendConnectToSoft");
    EXPECT_EQ(calls[2].args[0], 1);
    const auto all = dev->writes();
    EXPECT_EQ(std::vector<Bytes>(all.begin() + static_cast<long>(before), all.end()),
              (std::vector<Bytes>{Command(0xF0), Command(0xEB)}));
    EXPECT_EQ(mouse->log(), (Log{"move 500,600", "down"})) << "the frame that came back is still a touch";
}
}

// A lift that comes while the exchange runs after the frame's return is not
// lost with the exchange's frames: the touch that came back ends, and the
// next touch presses.
TEST_F(Board, ALiftDuringTheReturnsExchangeEndsTheTouch)
{
    Start(Settings(), KIND_COM);
    for (int i = 0; i < 3 * CKVBoardWorkBase::MissLimit(); ++i)
        Feed(Bytes(16, 0), 0);
    dev->script(At(0xB1, 5000, 6000));   // the first frame back
    dev->scriptMiss(0);                  // the exchange's drain
    dev->script(Query());
    dev->script(At(0xB2, 5100, 6000));
    dev->script(Release());
    dev->script(Done());
    testing::internal::CaptureStdout();
    board->ReadStep();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(mouse->log(), (Log{"move 500,600", "down", "up"}));
    mouse->clear();
    Feed(At(0xB1, 8000, 8000));
    EXPECT_EQ(mouse->log(), (Log{"move 800,800", "down"}));
}

// A frame back that fails its check byte is no report: the exchange's last
// touch frame stands in its place, so a touch the exchange saw begins and
// is not routed later, after some other report.
TEST_F(Board, AFrameBackThatIsNoReportLeavesTheExchangesTouchInItsPlace)
{
    Start(Settings(), KIND_COM);
    for (int i = 0; i < 3 * CKVBoardWorkBase::MissLimit(); ++i)
        Feed(Bytes(16, 0), 0);
    Bytes broken = At(0xB1, 5000, 6000);
    broken[15] ^= 0xFF;
    dev->script(broken);                 // the first frame back
    dev->scriptMiss(0);                  // the exchange's drain
    dev->script(Query());
    dev->script(At(0xB1, 6000, 6000));
    dev->script(Done());
    testing::internal::CaptureStdout();
    board->ReadStep();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(mouse->log(), (Log{"move 600,600", "down"}));
    Feed(Release());
    EXPECT_EQ(mouse->log(), (Log{"move 600,600", "down", "up"}));
}
