// The side-key processor: zone size, hit test, key words and the
// double-press window.
#include "SidekeyFixture.h"

#include <gtest/gtest.h>

#include <ostream>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

using namespace sidekeytest;

namespace
{
// ---- key size and tolerances ----

struct SizeCase
{
    const char* workType;
    // Expected x tolerance for a 62-unit key: 22 is 62 * 9 / 25 truncated, the same ratio the
    // 72-unit case below uses.
    int tolX;
};

// gtest names and prints each case by its board.
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.workType; }

class SidekeySizeTest : public SidekeyTest, public ::testing::TestWithParam<SizeCase>
{
};

TEST_P(SidekeySizeTest, SizeFromSixSpacingsReplacesTheStoredOne)
{
    const SizeCase& c = GetParam();
    th::ConfigFolder folder(SidekeyXml(c.workType, 1));
    CSidekeyProcess p(false, c.workType);
    p.Load();
    // The tolerance in y is 62 * 12 / 25 = 29.76, truncated to 29, and it is the same on every
    // board listed.
    EXPECT_EQ(p.KeySize(), 62);   // trunc(600 * 5 / 48), not the stored 7
    EXPECT_EQ(p.TolX(), c.tolX);
    EXPECT_EQ(p.TolY(), 29);
    EXPECT_TRUE(p.IsEnabled());
    // Zone 27 is the last of the right column: 210 + 100 * 13 = 1510.
    EXPECT_DOUBLE_EQ(p.Zone(27).y, 1510.0);
}

INSTANTIATE_TEST_SUITE_P(WorkTypes, SidekeySizeTest,
    ::testing::Values(SizeCase{"KVBoardWorkNUK", 22}, SizeCase{"KVBoardWorkGAN", 32},
                      SizeCase{"KVBoardWorkGANC", 32}, SizeCase{"KVBoardWorkGANB", 22},
                      SizeCase{"KVBoardWorkNU", 22}),
    [](const auto& info) { return std::string(info.param.workType); });

class SidekeyLoadTest : public SidekeyTest, public ::testing::Test
{
};

TEST_F(SidekeyLoadTest, ComputeKeySizeFollowsTheZonesHeldNow)
{
    th::ConfigFolder folder(SidekeyXml("KVBoardWorkNUK", 1, ZoneAttrs()));
    CSidekeyProcess p(false, "KVBoardWorkNUK");
    p.Load();
    // Only zone 1 and 2 move apart: spacing sum 700 -> trunc(700 * 5 / 48) = 72.
    folder.write(SidekeyXml("KVBoardWorkNUK", 1, " key2=\"(100.000000,500.000000)\""));
    // Only key2 is given, so the second Load moves that one zone from y 400 to 500 and keeps every
    // zone that is not listed.
    p.Load();
    EXPECT_EQ(p.KeySize(), 72);
    // The tolerances follow the new size: 72 * 9 / 25 = 25 and 72 * 12 / 25 = 34.
    EXPECT_EQ(p.TolX(), 72 * 9 / 25);
    EXPECT_EQ(p.TolY(), 72 * 12 / 25);
    // Missing pairs kept their zones.
    EXPECT_DOUBLE_EQ(p.Zone(1).y, 300.0);
    EXPECT_DOUBLE_EQ(p.Zone(20).x, 3000.0);
    // Recomputing from the zones already held gives the same 72, so no file read is needed for it.
    p.ComputeKeySize();
    EXPECT_EQ(p.KeySize(), 72);
}

// Raw y grows upward: the zones are numbered top down with falling y, the
// spacings are negative, and the size is their magnitude.
TEST_F(SidekeyLoadTest, ZonesWithFallingYGiveAPositiveSize)
{
    std::string zones;
    for (int i = 0; i < 28; ++i)
    {
        const double x = i < 14 ? 100 : 3000;
        // The left column runs from 3000 down to 1700 and the right one from 2990 down to 1690, so
        // each spacing is -100.
        const double y = i < 14 ? 3000 - 100 * i : 2990 - 100 * (i - 14);
        char attr[80];
        std::snprintf(attr, sizeof(attr), " key%d=\"(%lf,%lf)\"", i, x, y);
        zones += attr;
    }
    th::ConfigFolder folder(SidekeyXml("KVBoardWorkNUK", 1, zones));
    CSidekeyProcess p(false, "KVBoardWorkNUK");
    p.Load();
    EXPECT_EQ(p.KeySize(), 62);
    EXPECT_EQ(p.TolX(), 22);
    EXPECT_EQ(p.TolY(), 29);
    // Zone 3 sits at 3000 - 300 = 2700; zone 17 is 2990 - 300 = 2690, and x 3010 is 10 off its
    // 3000, inside the 22 tolerance.
    EXPECT_EQ(p.HitTest(100, 2700), 3);
    EXPECT_EQ(p.HitTest(3010, 2690), 17);
}

TEST_F(SidekeyLoadTest, GarbageZonesKeepTheirCentres)
{
    th::ConfigFolder folder(SidekeyXml("KVBoardWorkNUK", 1));
    CSidekeyProcess p(false, "KVBoardWorkNUK");
    p.Load();
    // The nan pair for zone 5 and the inf x for zone 6 are not used: both zones keep the centres
    // from the first load, so the size and the hit test are unchanged.
    folder.write(SidekeyXml("KVBoardWorkNUK", 1, " key5=\"(nan,nan)\" key6=\"(inf,700)\""));
    p.Load();
    EXPECT_DOUBLE_EQ(p.Zone(5).y, 700.0);
    EXPECT_DOUBLE_EQ(p.Zone(6).x, 100.0);
    EXPECT_EQ(p.KeySize(), 62);
    EXPECT_EQ(p.HitTest(100, 700), 5);
}

TEST_F(SidekeyLoadTest, ZonesFarOutsideTheBoardGiveNoKeySize)
{
    th::ConfigFolder folder(SidekeyXml("KVBoardWorkNUK", 1, " key2=\"(0,1e300)\""));
    CSidekeyProcess p(false, "KVBoardWorkNUK");
    p.Load();
    // A spacing of 1e300 yields no usable size: the key size is 0 and no point hits any zone.
    EXPECT_EQ(p.KeySize(), 0);
    EXPECT_EQ(p.HitTest(0, 0), -1);
}

TEST_F(SidekeyLoadTest, NoSettingsFileLeavesSoftKeysOff)
{
    th::TempDir dir;
    th::ScopedCwd cwd(dir.path());
    CSidekeyProcess p(false, "KVBoardWorkNUK");
    p.Load();
    EXPECT_FALSE(p.IsEnabled());
    EXPECT_EQ(p.KeySize(), 0);
    EXPECT_EQ(p.HitTest(0, 0), -1);
    // Hardware and pen-tray words still go out.
    p.SendKeyCommand("bpen", true);
    EXPECT_EQ(rec.sentWords(), std::vector<std::string>({"bpen"}));
}

// ---- hit test ----

struct HitCase
{
    const char* name;
    int x, y;
    int zone;
};

void PrintTo(const HitCase& c, std::ostream* os) { *os << c.name; }

class SidekeyHitTest : public SidekeyTest, public ::testing::TestWithParam<HitCase>
{
};

TEST_P(SidekeyHitTest, StrictTolerancesAroundEachCentre)
{
    const HitCase& c = GetParam();
    // Left column at x = -5 (left of the board's zero); zone 20 also laid on
    // top of zone 5 to see the lower index win.
    std::string zones = ZoneAttrs(-5, 3000);
    // The text replaced must match ZoneAttrs' %lf output exactly, because its length decides how
    // much is cut. Zone 20 is right-column index 6 at y 210 + 600 = 810.
    zones.replace(zones.find(" key20="), std::string(" key20=\"(3000.000000,810.000000)\"").size(),
                  " key20=\"(-5.000000,710.000000)\"");
    th::ConfigFolder folder(SidekeyXml("KVBoardWorkNUK", 1, zones));
    CSidekeyProcess p(false, "KVBoardWorkNUK");
    p.Load();
    ASSERT_EQ(p.TolX(), 22);
    ASSERT_EQ(p.TolY(), 29);
    EXPECT_EQ(p.HitTest(c.x, c.y), c.zone);
}

// The tolerances are strict: offsets 21 in x and 28 in y hit, 22 and 29 miss. Large x values are
// read as the value minus 65535, so 65530 is -5 (the centre), 65509 is -26 (21 off) and 65508 is
// -27 (22 off); 60000 is not read that way. At y 705 both zone 5 (700) and zone 20 (710) fit and 5
// wins; at y 735 only zone 20, 25 off, fits.
INSTANTIATE_TEST_SUITE_P(Points, SidekeyHitTest,
    ::testing::Values(HitCase{"Centre", -5, 700, 5}, HitCase{"WrappedCentre", 65530, 700, 5},
                      HitCase{"Right21", 16, 400, 2}, HitCase{"Right22", 17, 400, -1},
                      HitCase{"WrappedLeft21", 65509, 400, 2}, HitCase{"WrappedLeft22", 65508, 400, -1},
                      HitCase{"Down28", -5, 428, 2}, HitCase{"Down29", -5, 429, -1},
                      HitCase{"Up28", -5, 372, 2}, HitCase{"Up29", -5, 371, -1},
                      HitCase{"NotWrappedAt60000", 60000, 700, -1},
                      HitCase{"RightColumn", 3021, 1310, 25}, HitCase{"RightColumn22", 3022, 1310, -1},
                      HitCase{"OverlapLowerIndex", -5, 705, 5}, HitCase{"OnlyTheUpperZone", -5, 735, 20},
                      HitCase{"Between", 1500, 700, -1}),
    [](const auto& info) { return std::string(info.param.name); });

struct EnableCase
{
    const char* name;
    bool hardKeys;
    int enable;
    bool hits;
};

void PrintTo(const EnableCase& c, std::ostream* os) { *os << c.name; }

class SidekeyEnableTest : public SidekeyTest, public ::testing::TestWithParam<EnableCase>
{
};

TEST_P(SidekeyEnableTest, OffOrHardwareKeysHitNothing)
{
    const EnableCase& c = GetParam();
    th::ConfigFolder folder(SidekeyXml("KVBoardWorkNUK", c.enable));
    CSidekeyProcess p(c.hardKeys, "KVBoardWorkNUK");
    p.Load();
    EXPECT_EQ(p.HitTest(100, 700), c.hits ? 5 : -1);
    // The switch is read again without touching the zones.
    folder.write(SidekeyXml("KVBoardWorkNUK", c.enable ? 0 : 1, ""));
    p.ReloadEnable();
    // Hardware keys rule out a hit either way; otherwise the hit follows the new flag, which is
    // the opposite of c.enable.
    EXPECT_EQ(p.HitTest(100, 700), !c.hardKeys && !c.enable ? 5 : -1);
}

INSTANTIATE_TEST_SUITE_P(Switches, SidekeyEnableTest,
    ::testing::Values(EnableCase{"On", false, 1, true}, EnableCase{"Off", false, 0, false},
                      EnableCase{"HardKeysOn", true, 1, false}, EnableCase{"HardKeysOff", true, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- presses and the window ----

struct KeyCase
{
    const char* name;
    std::vector<std::string> steps;   // "P<zone>:<user>", "K:<action>", "E" (window ends), "T<ms>" (time passes)
    std::vector<std::string> expect;  // Log() after all steps
    // Defaults for the words sent by the front and back actions; the "OtherCommand" cases replace
    // them to show the single word sent with no double form.
    const char* frontCmd = "elfc";
    const char* backCmd = "elbc";
    bool inBoardFrame = false;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class SidekeyKeyTest : public SidekeyTest, public ::testing::TestWithParam<KeyCase>
{
};

TEST_P(SidekeyKeyTest, WordsPostsAndStops)
{
    const KeyCase& c = GetParam();
    th::ConfigFolder folder(SidekeyXml("KVBoardWorkNUK", 1));
    CSidekeyProcess p(false, "KVBoardWorkNUK");
    p.Load();
    p.SetFrontCmd(c.frontCmd);
    p.SetBackCmd(c.backCmd);
    WireClick(p);
    g_bInBoardFrame = c.inBoardFrame;
    for (const std::string& s : c.steps)
    {
        if (s == "E")
            EndWindow(p);
        else if (s[0] == 'T')
            clock.Pass(std::stoi(s.substr(1)));
        else if (s[0] == 'P')
            p.PressKey(std::stoi(s.substr(1)), std::stoi(s.substr(s.find(':') + 1)));
        else
            p.StartSoftKey(s.substr(2));
        // Each step is followed by 1 ms, so "P5:1", "T497", "P5:1" puts the presses 498 ms apart,
        // inside the window, while T499 puts them 500 ms apart, past it.
        clock.Pass(1);
    }
    // A late timer end changes nothing once the window is over.
    EndWindow(p);
    EXPECT_EQ(Log(), c.expect);
    EXPECT_FALSE(p.IsWindowOpen());
}

// Tags are in call order. A double press sends the word's double form and stops the timer. A
// second press that cannot pair stops the timer, fires the pending word and opens a new window.
// Zones 12 and 27 post commands instead of sending a word. The back action's click is left out
// while g_bInBoardFrame is set.
INSTANTIATE_TEST_SUITE_P(Keys, SidekeyKeyTest, ::testing::Values(
    KeyCase{"Zone5Once", {"P5:1"}, {"post:3", "w:bpen"}},
    KeyCase{"Zone5Twice", {"P5:1", "P5:1"}, {"post:3", "w:bped", "stop:1"}},
    KeyCase{"Zone5AgainAfterTheWindow", {"P5:1", "E", "P5:1"}, {"post:3", "w:bpen", "post:3", "w:bpen"}},
    // The clock decides, whether or not the window's end has been handled.
    KeyCase{"Zone5TwiceJustInsideTheWindow", {"P5:1", "T497", "P5:1"}, {"post:3", "w:bped", "stop:1"}},
    KeyCase{"Zone5AgainPastTheWindowItsEndNotHandled", {"P5:1", "T499", "P5:1"},
            {"post:3", "stop:1", "w:bpen", "post:3", "w:bpen"}},
    KeyCase{"Zone19User2", {"P19:2"}, {"post:3", "w:#KV@Stubpen"}},
    KeyCase{"Zone19User2Twice", {"P19:2", "P19:2"}, {"post:3", "w:#KV@Stubped", "stop:1"}},
    KeyCase{"Zone18User2Mouse", {"P18:2"}, {"post:3", "w:#KV@Stumous"}},
    KeyCase{"Zone14User2NoPrefix", {"P14:2"}, {"post:3", "w:anew"}},
    KeyCase{"Zone0Twice", {"P0:1", "P0:1"}, {"post:3", "stop:1", "w:anew", "post:3", "w:anew"}},
    KeyCase{"Zone12", {"P12:1"}, {"post:3", "post:1"}},
    KeyCase{"Zone12Twice", {"P12:1", "P12:1"}, {"post:3", "stop:1", "post:1", "post:3", "post:1"}},
    KeyCase{"Zone13", {"P27:1"}, {"post:3", "post:0"}},
    KeyCase{"OtherKeyFiresPendingAtOnce", {"P5:1", "P6:1"}, {"post:3", "stop:1", "w:bpen", "post:3", "w:rpen"}},
    KeyCase{"BackOnce", {"K:back"}, {"w:elbc", "post:3", "click"}},
    KeyCase{"BackOnceInBoardFrame", {"K:back"}, {"w:elbc", "post:3"}, "elfc", "elbc", true},
    KeyCase{"BackTwice", {"K:back", "K:back"}, {"w:elbc", "post:3", "w:elbd", "stop:1", "post:0"}},
    KeyCase{"BackThenZone5", {"K:back", "P5:1"}, {"w:elbc", "post:3", "stop:1", "click", "post:3", "w:bpen"}},
    KeyCase{"BackOtherCommandOnce", {"K:back"}, {"post:3", "click", "w:ercl"}, "elfc", "ercl"},
    KeyCase{"BackOtherCommandTwice", {"K:back", "K:back"}, {"post:3", "stop:1", "w:ercl", "w:ercl", "post:0"},
            "elfc", "ercl"},
    KeyCase{"FrontOnce", {"K:front"}, {"w:elfc", "post:3"}},
    KeyCase{"FrontTwice", {"K:front", "K:front"}, {"w:elfc", "post:3", "w:elfd", "stop:1"}},
    KeyCase{"FrontOtherCommandTwice", {"K:front", "K:front"}, {"post:3", "stop:1", "w:pgup", "post:3", "w:pgup"},
            "pgup"},
    KeyCase{"PenBoardKeyCode", {"K:save"}, {"post:3", "w:save"}}),
    [](const auto& info) { return std::string(info.param.name); });

class SidekeyWindowTest : public SidekeyTest, public ::testing::Test
{
};

TEST_F(SidekeyWindowTest, NothingFiresBeforeTheWindowEnds)
{
    th::ConfigFolder folder(SidekeyXml("KVBoardWorkNUK", 1));
    CSidekeyProcess p(false, "KVBoardWorkNUK");
    // PressKey takes the zone number directly, so no zones need to be loaded for it.
    p.PressKey(5, 1);
    EXPECT_TRUE(rec.sentWords().empty());
    EXPECT_TRUE(p.IsWindowOpen());
    EXPECT_EQ(p.Pending(), wxString("bpen"));
    EndWindow(p);
    EXPECT_EQ(rec.sentWords(), std::vector<std::string>({"bpen"}));
    // The word goes out as exactly its 4 bytes.
    EXPECT_EQ(rec.callsOf("OnSend").at(0).args.at(0), 4);
}

TEST_F(SidekeyWindowTest, TheReplacedWindowsTimerDoesNotEndTheNewOne)
{
    th::ConfigFolder folder(SidekeyXml("KVBoardWorkNUK", 1));
    CSidekeyProcess p(false, "KVBoardWorkNUK");
    p.PressKey(5, 1);
    clock.Pass(499);
    p.PressKey(6, 1);            // fires "bpen" now
    clock.Pass(1);
    // This end belongs to bpen's window, which the second press already closed, so it neither
    // fires rpen nor closes rpen's window.
    p.RunPendingKey();           // bpen's timer, fired before the main thread saw the stop
    EXPECT_EQ(rec.sentWords(), std::vector<std::string>({"bpen"}));
    EXPECT_TRUE(p.IsWindowOpen());
    p.PressKey(6, 1);            // still a double press of the red pen
    EXPECT_EQ(rec.sentWords(), std::vector<std::string>({"bpen", "rped"}));
}

// The end of a window that the clock closed comes late: it does not end
// the window the next press opened.
TEST_F(SidekeyWindowTest, TheLateEndOfAWindowTheClockClosedIsStale)
{
    th::ConfigFolder folder(SidekeyXml("KVBoardWorkNUK", 1));
    CSidekeyProcess p(false, "KVBoardWorkNUK");
    p.PressKey(5, 1);
    clock.Pass(600);
    p.PressKey(5, 1);   // "bpen" of the first press, now; a new window
    EXPECT_EQ(rec.sentWords(), std::vector<std::string>({"bpen"}));
    // The second press opened a fresh window that runs WINDOW_MS from now.
    EXPECT_EQ(p.WindowDueMs(), KVClock::NowMs() + CSidekeyProcess::WINDOW_MS);
    clock.Pass(100);
    // This timer end is 100 ms late and belongs to the first window; it is ignored, and only the
    // real end of the second window fires the second bpen.
    p.RunPendingKey();   // the first window's timer, handled late
    EXPECT_EQ(rec.sentWords(), std::vector<std::string>({"bpen"}));
    EndWindow(p);
    EXPECT_EQ(rec.sentWords(), std::vector<std::string>({"bpen", "bpen"}));
    // A due time of 0 means that no window is open.
    EXPECT_EQ(p.WindowDueMs(), 0u);
}

TEST_F(SidekeyWindowTest, UserTwoTakesThePrefixOnlyForToolWords)
{
    struct Case
    {
        const char* word;
        bool direct;
        const char* sent;
    } cases[] = {
        {"bpen", false, "#KV@Stubpen"}, {"gped", false, "#KV@Stugped"}, {"eare", false, "#KV@Stueare"},
        {"bpen", true, "bpen"},         {"anew", false, "anew"},        {"cusp", false, "cusp"},
        {"orientation", true, "orie"},  {"ab", true, "ab"},
    };
    th::ConfigFolder folder(SidekeyXml("KVBoardWorkNUK", 1));
    CSidekeyProcess p(false, "KVBoardWorkNUK");
    p.PressKey(19, 2);   // the last soft key was the second user's
    for (const Case& c : cases)
    {
        rec.clear();
        p.SendKeyCommand(c.word, c.direct);
        const auto sends = rec.callsOf("OnSend");
        ASSERT_EQ(sends.size(), 1u) << c.word;
        EXPECT_EQ(sends[0].text, c.sent) << c.word;
        // The length sent is the byte count of the final text, prefix included.
        EXPECT_EQ(sends[0].args.at(0), static_cast<int>(std::string(c.sent).size())) << c.word;
    }
}

TEST_F(SidekeyWindowTest, ZoneOutsideTheTableIsNoKey)
{
    th::ConfigFolder folder(SidekeyXml("KVBoardWorkNUK", 1));
    CSidekeyProcess p(false, "KVBoardWorkNUK");
    testing::internal::CaptureStdout();
    // Out-of-table zones record no call at all; the test checks only the message printed for zone
    // 28.
    p.PressKey(28, 1);
    p.PressKey(-1, 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(rec.calls().empty());
    EXPECT_NE(out.find("side key zone 28 does not exist"), std::string::npos) << out;
}

TEST_F(SidekeyWindowTest, EveryPressIsCountedOnTheConsole)
{
    th::ConfigFolder folder(SidekeyXml("KVBoardWorkNUK", 1));
    CSidekeyProcess p(false, "KVBoardWorkNUK");
    testing::internal::CaptureStdout();
    p.PressKey(12, 1);
    p.StartSoftKey("back");
    const std::string out = testing::internal::GetCapturedStdout();
    std::smatch m;
    // Zone 12's action is "orient". The counter is printed before each action and goes up by one
    // per press; it only has to start at 1 or more.
    ASSERT_TRUE(std::regex_match(out, m, std::regex("([0-9]+)>>>StartSoftKey:orient\n([0-9]+)>>>StartSoftKey:back\n")))
        << out;
    EXPECT_GE(std::stoi(m[1]), 1);
    EXPECT_EQ(std::stoi(m[2]), std::stoi(m[1]) + 1);
}

// Words and actions outside ASCII: a word goes out in the locale's encoding
// (none of its letters when the locale cannot hold it), an action is
// printed in UTF-8; ASCII ones are the same in every locale.
TEST_F(SidekeyWindowTest, WordsOutsideAsciiFollowTheLocale)
{
    struct Case
    {
        const char* locale;
        const char* word;   // UTF-8
        bool direct;
        const char* sent;
    } cases[] = {
        {"C", "pgup", true, "pgup"},           {"C.UTF-8", "pgup", true, "pgup"},
        {"C", "pgdown", true, "pgdo"},         {"C.UTF-8", "pgdown", true, "pgdo"},
        {"C", "bpen", false, "#KV@Stubpen"},   {"C.UTF-8", "bpen", false, "#KV@Stubpen"},
        {"C", "p\xC3\xA9n", true, ""},          {"C.UTF-8", "p\xC3\xA9n", true, "p\xC3\xA9n"},
        {"C", "pag\xC3\xA9", false, ""},        {"C.UTF-8", "pag\xC3\xA9", false, "pag\xC3"},
        {"C", "\xC3\xA9t\xC3\xA9", true, ""},   {"C.UTF-8", "\xC3\xA9t\xC3\xA9", true, "\xC3\xA9t\xC3"},
    };
    th::ConfigFolder folder(SidekeyXml("KVBoardWorkNUK", 1));
    CSidekeyProcess p(false, "KVBoardWorkNUK");
    p.PressKey(19, 2);   // the second user's: tool words take the prefix
    // The locale is put back before the checks, so a failed assertion returns with the suite's own
    // locale.
    const std::string before = std::setlocale(LC_CTYPE, nullptr);
    for (const Case& c : cases)
    {
        ASSERT_NE(std::setlocale(LC_CTYPE, c.locale), nullptr) << c.locale;
        rec.clear();
        p.SendKeyCommand(wxString::FromUTF8(c.word), c.direct);
        testing::internal::CaptureStdout();
        p.StartSoftKey(wxString::FromUTF8(c.word));
        const std::string out = testing::internal::GetCapturedStdout();
        std::setlocale(LC_CTYPE, before.c_str());
        const auto sends = rec.callsOf("OnSend");
        ASSERT_GE(sends.size(), 1u) << c.word;
        EXPECT_EQ(sends[0].text, c.sent) << c.locale << " " << c.word;
        EXPECT_EQ(sends[0].args.at(0), static_cast<int>(std::strlen(c.sent))) << c.locale << " " << c.word;
        EXPECT_NE(out.find(std::string(">>>StartSoftKey:") + c.word + "\n"), std::string::npos) << out;
        // Closing the window opened by StartSoftKey keeps it from pairing with the next case's
        // action.
        EndWindow(p);
    }
}
}
