/*
 * Table-driven checks of the CConfigXML accessors. Each EdgeCase writes its text into a fresh
 * th::ConfigFolder, starts counting opens of kPath, and runs its check. Further tables cover the
 * "(x,y)" point text read by QueryDoublePairAttribute and the documents a reload reuses. Other
 * tests time the pause between failed load attempts, check that a load for reading neither takes
 * nor waits for the config lock, and confirm that large files are read whole. Tests that need fast
 * failures set the load pause to 0 and restore it to 20, the default, afterwards.
 */
#include "ConfigLock.h"
#include "ConfigXML.h"
#include "OpenCounter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>

#include <fcntl.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace
{
// The path passed to every Load here, the same one whose opens th::CountOpensOf tracks.
constexpr const char* kPath = "Config/config.xml";

// Root of an unusual name, two sections "S" (the second one must stay out of
// reach) and every text form the readers meet.
constexpr const char* kDoc =
    "<anyroot>\n"
    "    <Global>\n"
    "        <port num=\"4869\" />\n"
    "        <CurrentRun TYPE=\"KVBoardWorkNUK\" />\n"
    "    </Global>\n"
    "    <S>\n"
    "        <k a=\"7\" bad=\"x12\" />\n"
    "    </S>\n"
    "    <S>\n"
    "        <only2 a=\"1\" />\n"
    "    </S>\n"
    "</anyroot>\n";

// The root and section are never closed, so every parse of this text fails.
constexpr const char* kBroken = "<anyroot>\n    <S>\n        <k a=\"7\" />\n";

// One edge case: its test name, the file text, and the check run against the prepared folder.
struct EdgeCase
{
    const char* name;
    const char* xml;  // nullptr: there is no file
    std::function<void(const th::ConfigFolder&)> check;
};

// A file that is missing or malformed costs fifteen opens. Any well-formed file costs one.
const EdgeCase kEdgeCases[] = {
    {"MissingFileFifteenAttemptsThenDefaults", nullptr,
     [](const th::ConfigFolder& folder) {
         CConfigXML cfg;
         EXPECT_FALSE(cfg.Load(kPath));
         EXPECT_EQ(th::OpenCountOf(), 15);
         int port = 1;
         // With no document loaded, GetInt returns false and writes the default into the caller's
         // value.
         EXPECT_FALSE(cfg.GetInt("Global", "port", "num", port, 4869));
         EXPECT_EQ(port, 4869);
         EXPECT_EQ(cfg.FindElement("Global", "port"), nullptr);
         EXPECT_FALSE(cfg.SetInt("Global", "port", "num", 1));
         EXPECT_FALSE(cfg.Save());
         // A failed Save creates no file where none existed.
         EXPECT_FALSE(th::FileExists(folder.configPath()));
     }},
    {"ReadingLoadOfAMissingFileFifteenAttemptsAndNoLockFile", nullptr,
     [](const th::ConfigFolder& folder) {
         CConfigXML cfg;
         EXPECT_FALSE(cfg.LoadForReading(kPath));
         EXPECT_EQ(th::OpenCountOf(), 15);
         int port = 1;
         EXPECT_FALSE(cfg.GetInt("Global", "port", "num", port, 4869));
         EXPECT_EQ(port, 4869);
         EXPECT_FALSE(cfg.Save());
         cfg.Close();
         // A load for reading leaves nothing in the folder, not even a lock file.
         EXPECT_TRUE(fs::is_empty(folder.path() + "/Config"));
     }},
    {"ReadingLoadOfAMalformedFileFifteenAttempts", kBroken,
     [](const th::ConfigFolder& folder) {
         CConfigXML cfg;
         EXPECT_FALSE(cfg.LoadForReading(kPath));
         EXPECT_EQ(th::OpenCountOf(), 15);
         EXPECT_EQ(cfg.FindElement("S", "k"), nullptr);
         // Fifteen failed reads leave the broken file byte for byte as it was.
         EXPECT_EQ(folder.read(), kBroken);
     }},
    {"ReadingLoadOneAttempt", kDoc,
     [](const th::ConfigFolder&) {
         CConfigXML cfg;
         ASSERT_TRUE(cfg.LoadForReading(kPath));
         EXPECT_EQ(th::OpenCountOf(), 1);
         // A load for reading never permits a save.
         EXPECT_FALSE(cfg.MaySave());
         int port = 0;
         EXPECT_TRUE(cfg.GetInt("Global", "port", "num", port, 1));
         EXPECT_EQ(port, 4869);
     }},
    {"MalformedFileFifteenAttempts", kBroken,
     [](const th::ConfigFolder& folder) {
         CConfigXML cfg;
         EXPECT_FALSE(cfg.Load(kPath));
         EXPECT_EQ(th::OpenCountOf(), 15);
         EXPECT_EQ(cfg.FindElement("S", "k"), nullptr);
         EXPECT_FALSE(cfg.MaySave());
         EXPECT_FALSE(cfg.Save());
         EXPECT_EQ(folder.read(), kBroken);
     }},
    {"AnyRootNameOneAttempt", kDoc,
     [](const th::ConfigFolder&) {
         CConfigXML cfg;
         ASSERT_TRUE(cfg.Load(kPath));
         EXPECT_EQ(th::OpenCountOf(), 1);
         int port = 0;
         EXPECT_TRUE(cfg.GetInt("Global", "port", "num", port, 1));
         EXPECT_EQ(port, 4869);
     }},
    {"OnlyFirstSectionOfANameIsSearched", kDoc,
     [](const th::ConfigFolder&) {
         CConfigXML cfg;
         ASSERT_TRUE(cfg.Load(kPath));
         // Lookups stop at the first section named "S". Keys in the second one are neither
         // readable nor writable.
         EXPECT_EQ(cfg.FindElement("S", "only2"), nullptr);
         int v = 5;
         EXPECT_FALSE(cfg.GetInt("S", "only2", "a", v, 9));
         EXPECT_EQ(v, 9);
         EXPECT_FALSE(cfg.SetInt("S", "only2", "a", 2));
         EXPECT_NE(cfg.FindElement("S", "k"), nullptr);
     }},
    {"EmptyNamesFindNothing", kDoc,
     [](const th::ConfigFolder&) {
         CConfigXML cfg;
         ASSERT_TRUE(cfg.Load(kPath));
         EXPECT_EQ(cfg.FindElement("", "k"), nullptr);
         EXPECT_EQ(cfg.FindElement("S", ""), nullptr);
     }},
    {"GetIntMissingOrNonNumericAttributeKeepsValue", kDoc,
     [](const th::ConfigFolder&) {
         CConfigXML cfg;
         ASSERT_TRUE(cfg.Load(kPath));
         int v = -3;
         // GetInt returns true once the element is found. A missing or non-numeric attribute
         // leaves v unchanged, and the default 9 is not used here.
         EXPECT_TRUE(cfg.GetInt("S", "k", "missing", v, 9));
         EXPECT_EQ(v, -3);
         EXPECT_TRUE(cfg.GetInt("S", "k", "bad", v, 9));
         EXPECT_EQ(v, -3);
         EXPECT_TRUE(cfg.GetInt("S", "k", "a", v, 9));
         EXPECT_EQ(v, 7);
     }},
    {"GetAttributeMissingLeavesBuffer", kDoc,
     [](const th::ConfigFolder&) {
         CConfigXML cfg;
         ASSERT_TRUE(cfg.Load(kPath));
         char buf[8] = "keep";
         EXPECT_FALSE(cfg.GetAttribute("S", "k", "missing", buf, sizeof(buf)));
         EXPECT_FALSE(cfg.GetAttribute("S", "nokey", "a", buf, sizeof(buf)));
         EXPECT_STREQ(buf, "keep");
     }},
    {"GetAttributeCutToSizeMinusOne", kDoc,
     [](const th::ConfigFolder&) {
         CConfigXML cfg;
         ASSERT_TRUE(cfg.Load(kPath));
         char buf[12];
         std::memset(buf, '#', sizeof(buf));
         // A size of 6 holds five characters and a terminator, so "KVBoardWorkNUK" becomes "KVBoa"
         // and buf[6] keeps its '#'.
         EXPECT_TRUE(cfg.GetAttribute("Global", "CurrentRun", "TYPE", buf, 6));
         EXPECT_STREQ(buf, "KVBoa");
         EXPECT_EQ(buf[6], '#');
     }},
    {"GetAttributeSizeZeroWritesNothing", kDoc,
     [](const th::ConfigFolder&) {
         CConfigXML cfg;
         ASSERT_TRUE(cfg.Load(kPath));
         char buf[4] = {'#', '#', '#', '#'};
         // With size 0 there is no room even for the terminator, so nothing is written and the
         // call fails.
         EXPECT_FALSE(cfg.GetAttribute("Global", "CurrentRun", "TYPE", buf, 0));
         EXPECT_EQ(std::string(buf, 4), "####");
     }},
    {"SetAttributeAppendsOrReplaces", kDoc,
     [](const th::ConfigFolder&) {
         CConfigXML cfg;
         ASSERT_TRUE(cfg.Load(kPath));
         // A new attribute goes last, while a replaced one keeps its place, so "a" stays first.
         EXPECT_TRUE(cfg.SetAttribute("S", "k", "new", "v"));
         EXPECT_TRUE(cfg.SetAttribute("S", "k", "a", "8"));
         const TiXmlElement* k = cfg.FindElement("S", "k");
         ASSERT_NE(k, nullptr);
         EXPECT_STREQ(k->FirstAttribute()->Name(), "a");
         EXPECT_STREQ(k->FirstAttribute()->Value(), "8");
         EXPECT_STREQ(k->LastAttribute()->Name(), "new");
         EXPECT_FALSE(cfg.SetAttribute("S", "nokey", "a", "1"));
     }},
    {"SetDoublePairsWritesSixDecimalsAndReadsBackExactly", kDoc,
     [](const th::ConfigFolder&) {
         {
             CConfigXML cfg;
             ASSERT_TRUE(cfg.Load(kPath));
             const PointD pts[2] = {{1000, 500}, {12.5, -3}};
             // The points are stored as attributes named by prefix and index, here dot0 and dot1.
             // On a missing key nothing is written.
             EXPECT_TRUE(cfg.SetDoublePairs("S", "k", "dot", 2, pts));
             EXPECT_FALSE(cfg.SetDoublePairs("S", "nokey", "dot", 2, pts));
             EXPECT_TRUE(cfg.Save());
         }
         CConfigXML cfg;
         ASSERT_TRUE(cfg.Load(kPath));
         char text[64] = "";
         EXPECT_TRUE(cfg.GetAttribute("S", "k", "dot0", text, sizeof(text)));
         EXPECT_STREQ(text, "(1000.000000,500.000000)");
         PointD back[3] = {{-1, -1}, {-1, -1}, {-7, -7}};
         // Asking for three points when only two are stored still succeeds, and back[2] keeps its
         // earlier value.
         EXPECT_TRUE(cfg.GetDoublePairs("S", "k", "dot", 3, back));
         EXPECT_EQ(back[0].x, 1000.0);
         EXPECT_EQ(back[0].y, 500.0);
         EXPECT_EQ(back[1].x, 12.5);
         EXPECT_EQ(back[1].y, -3.0);
         EXPECT_EQ(back[2].x, -7.0);  // no dot2: left as it was
         EXPECT_EQ(back[2].y, -7.0);
     }},
    {"SetIntOnMissingKeyLeavesFileByteIdentical", "",  // "" = the shipped file
     [](const th::ConfigFolder& folder) {
         const std::string before = folder.read();
         CConfigXML cfg;
         ASSERT_TRUE(cfg.Load(kPath));
         EXPECT_FALSE(cfg.SetInt("KVBoardWorkNUK", "NoSuchKey", "VALUE1_T", 1));
         EXPECT_FALSE(cfg.SetInt("NoSuchSection", "DriverSet", "VALUE1_T", 1));
         // A save with nothing changed still succeeds and rewrites identical bytes.
         EXPECT_TRUE(cfg.Save());
         cfg.Close();
         EXPECT_EQ(folder.read(), before);
     }},
    {"NeverLoadedCloseAndSaveAreHarmless", kDoc,
     [](const th::ConfigFolder& folder) {
         CConfigXML cfg;
         cfg.Close();
         EXPECT_FALSE(cfg.Save());
         int v = 0;
         EXPECT_FALSE(cfg.GetInt("Global", "port", "num", v, 4869));
         EXPECT_EQ(v, 4869);
         cfg.Close();
         EXPECT_EQ(folder.read(), kDoc);
         // A close or save without a load leaves only config.xml in the folder.
         EXPECT_EQ(std::distance(fs::directory_iterator(folder.path() + "/Config"), fs::directory_iterator()), 1);
     }},
};

// GoogleTest prints the parameter through this, so failures name the case.
void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }

class ConfigEdgeCase : public ::testing::TestWithParam<EdgeCase>
{
protected:
    // With no pause, the fifteen failed attempts of a missing or malformed file take no time.
    void SetUp() override { CConfigXML::SetLoadPause(0); }
    void TearDown() override { CConfigXML::SetLoadPause(20); }
};

TEST_P(ConfigEdgeCase, Holds)
{
    const EdgeCase& c = GetParam();
    const char* xml = c.xml;
    // nullptr writes empty text and then removes the file; "" copies the shipped file; any other
    // text is written as given.
    const std::string text = !xml ? std::string() : (*xml ? std::string(xml) : th::ReadFile(th::ShippedConfigPath()));
    th::ConfigFolder folder(text);
    if (!xml)
        fs::remove(folder.configPath());
    // Counting starts after the folder is prepared, so only the check's own opens are counted.
    th::CountOpensOf(kPath);
    c.check(folder);
}

// Each instance takes its test name from the case's name field.
INSTANTIATE_TEST_SUITE_P(Accessor, ConfigEdgeCase, ::testing::ValuesIn(kEdgeCases),
                         [](const ::testing::TestParamInfo<EdgeCase>& i) { return std::string(i.param.name); });

// Point texts as the calibration readers meet them; (-1, -1) is what the
// caller's point held before the read.
struct PairText
{
    const char* name;
    const char* text;  // nullptr: the attribute is missing
    int code;
    double x, y;
};

// Only what parses is written. "(12.5)" sets x but leaves y at -1; text without parentheses or
// empty text sets nothing.
const PairText kPairTexts[] = {
    {"Both", "(12.5,3)", TIXML_SUCCESS, 12.5, 3},
    {"OnlyX", "(12.5)", TIXML_WRONG_TYPE, 12.5, -1},
    {"NoParentheses", "12.5,3", TIXML_WRONG_TYPE, -1, -1},
    {"AsWritten", "(1000.000000,500.000000)", TIXML_SUCCESS, 1000, 500},
    {"Empty", "", TIXML_WRONG_TYPE, -1, -1},
    {"Missing", nullptr, TIXML_NO_ATTRIBUTE, -1, -1},
};

void PrintTo(const PairText& c, std::ostream* os) { *os << c.name; }

class ConfigPairText : public ::testing::TestWithParam<PairText>
{
};

TEST_P(ConfigPairText, Reads)
{
    const PairText& c = GetParam();
    // An in-memory element is enough here; no file is involved.
    TiXmlElement e("k");
    if (c.text)
        e.SetAttribute("p", c.text);
    double x = -1, y = -1;
    EXPECT_EQ(QueryDoublePairAttribute(&e, "p", &x, &y), c.code);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
}

INSTANTIATE_TEST_SUITE_P(Accessor, ConfigPairText, ::testing::ValuesIn(kPairTexts),
                         [](const ::testing::TestParamInfo<PairText>& i) { return std::string(i.param.name); });

// "%lf" prints every integer digit, which is over 300 characters for 1e300. The text must match
// snprintf's full length and end in ')', so nothing is cut.
TEST(ConfigPairFormat, HugeValuesAreWrittenWholeAndReadBack)
{
    for (const double v : {1e300, DBL_MAX, -DBL_MAX})
    {
        SCOPED_TRACE(v);
        TiXmlElement e("k");
        SetDoublePairAttribute(&e, "p", v, -v);
        const std::string text = e.Attribute("p");
        const int expected = std::snprintf(nullptr, 0, "(%lf,%lf)", v, -v);
        EXPECT_EQ(text.size(), static_cast<size_t>(expected));
        EXPECT_GT(text.size(), 300u);
        EXPECT_EQ(text.back(), ')');
        double x = 0, y = 0;
        EXPECT_EQ(QueryDoublePairAttribute(&e, "p", &x, &y), TIXML_SUCCESS);
        EXPECT_EQ(x, v);
        EXPECT_EQ(y, -v);
    }
}

// Setting dot0 again replaces its value in place. It stays second, after dotNum, and "after" stays
// last.
TEST(ConfigPairFormat, SetReplacesInPlaceKeepingAttributeOrder)
{
    TiXmlElement e("k");
    e.SetAttribute("dotNum", 4);
    SetDoublePairAttribute(&e, "dot0", 1, 2);
    e.SetAttribute("after", "x");
    SetDoublePairAttribute(&e, "dot0", 3, 4);
    EXPECT_STREQ(e.Attribute("dot0"), "(3.000000,4.000000)");
    EXPECT_STREQ(e.FirstAttribute()->Next()->Name(), "dot0");
    EXPECT_STREQ(e.LastAttribute()->Name(), "after");
}

// The pause follows every failed attempt, the last one included; the
// attempts themselves are counted in the table above.
TEST(ConfigLoadPause, FollowsEveryFailedAttempt)
{
    // 20 is the pause a process starts with.
    EXPECT_EQ(CConfigXML::LoadPause(), 20);
    th::ConfigFolder folder("");
    fs::remove(folder.configPath());
    CConfigXML::SetLoadPause(4);
    const auto start = std::chrono::steady_clock::now();
    CConfigXML cfg;
    EXPECT_FALSE(cfg.Load(kPath));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    CConfigXML::SetLoadPause(20);
    // Fifteen failed attempts, each followed by a 4 ms pause including the last, take at least 60
    // ms.
    EXPECT_GE(elapsed, std::chrono::milliseconds(15 * 4));
}

// A load of bytes read before reuses that document; whatever an earlier user
// did to its copy, or to the file, a later load reads the file as it is.
struct Reload
{
    // Fields: the case name; an action on the first load; the file text between the loads; the
    // value of S/k a expected on the second load; and whether the rewrite keeps the file's
    // identity and time.
    const char* name;
    std::function<void(CConfigXML&)> first;   // on the first load, before its close
    std::string rewrite;                      // the file between the loads; empty: as it was
    int expected;                             // S/k a on the second load
    bool inPlace = false;                     // rewritten in the same file, its time put back
};

// kDoc with one byte changed: the same size.
std::string OneByteOff()
{
    std::string text = kDoc;
    text[text.find("a=\"7\"") + 3] = '8';
    return text;
}

const Reload kReloads[] = {
    {"UnchangedFileReadsTheSame", [](CConfigXML&) {}, "", 7},
    {"SetterWithoutSaveLeavesNoTrace", [](CConfigXML& c) { c.SetInt("S", "k", "a", 9); }, "", 7},
    {"ChangeThroughFindElementLeavesNoTrace", [](CConfigXML& c) { c.FindElement("S", "k")->SetAttribute("a", 9); },
     "", 7},
    {"FileChangedInOneByteIsReadAgain", [](CConfigXML&) {}, OneByteOff(), 8},
    {"SavedChangeIsRead",
     [](CConfigXML& c) {
         c.SetInt("S", "k", "a", 5);
         c.Save();
     },
     "", 5},
    // Same file, size and time: only its bytes tell.
    {"InPlaceChangeUnderTheOldTimeIsReadAgain", [](CConfigXML&) {}, OneByteOff(), 8, true},
};

// The same bytes written over the file itself, and its times put back.
void RewriteInPlace(const std::string& path, const std::string& text)
{
    // "r+" overwrites without truncating, and utimensat puts the old access and change times back.
    // The asserts confirm the same inode and size, so only the bytes differ.
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    FILE* f = std::fopen(path.c_str(), "r+");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), f), text.size());
    ASSERT_EQ(std::fclose(f), 0);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    struct stat after;
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    ASSERT_EQ(after.st_ino, st.st_ino);
    ASSERT_EQ(after.st_size, st.st_size);
}

// Loads with the lock and loads for reading alike.
enum class LoadKind { LOCKED, READING };

// Chooses the locking Load or LoadForReading, so each reload case runs both ways.
bool LoadAs(CConfigXML& c, LoadKind kind) { return kind == LoadKind::LOCKED ? c.Load(kPath) : c.LoadForReading(kPath); }

void PrintTo(const Reload& c, std::ostream* os) { *os << c.name; }

class ConfigReload : public ::testing::TestWithParam<std::tuple<Reload, LoadKind>>
{
};

TEST_P(ConfigReload, ReadsTheFileAsItIs)
{
    const Reload& c = std::get<0>(GetParam());
    const LoadKind kind = std::get<1>(GetParam());
    th::ConfigFolder folder(kDoc);
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);   // the second round starts from a kept document
        // Each round first restores kDoc, undoing any save or rewrite left by the earlier round.
        folder.write(kDoc);
        {
            CConfigXML cfg;
            ASSERT_TRUE(cfg.Load(kPath));
            // The first object is destroyed at the end of this block, before the file is
            // rewritten.
            c.first(cfg);
        }
        if (c.inPlace)
            RewriteInPlace(folder.configPath(), c.rewrite);
        else if (!c.rewrite.empty())
            folder.write(c.rewrite);
        CConfigXML cfg;
        ASSERT_TRUE(LoadAs(cfg, kind));
        int a = 0;
        EXPECT_TRUE(cfg.GetInt("S", "k", "a", a, -1));
        EXPECT_EQ(a, c.expected);
        // A second user at the same time parses its own copy.
        CConfigXML other;
        ASSERT_TRUE(LoadAs(other, kind));
        int b = 0;
        other.GetInt("S", "k", "a", b, -1);
        EXPECT_EQ(b, c.expected);
        // Two objects loaded at once each hold their own document.
        EXPECT_NE(other.m_pDoc, cfg.m_pDoc);
    }
}

INSTANTIATE_TEST_SUITE_P(Accessor, ConfigReload,
                         ::testing::Combine(::testing::ValuesIn(kReloads),
                                            ::testing::Values(LoadKind::LOCKED, LoadKind::READING)),
                         [](const auto& i) {
                             // Reading-load instances get the suffix "ForReading".
                             return std::string(std::get<0>(i.param).name) +
                                    (std::get<1>(i.param) == LoadKind::LOCKED ? "" : "ForReading");
                         });

// A load for reading neither waits for the lock another use holds nor holds
// it itself; it cannot save, and a later locked load of the same object can.
TEST(ConfigReadingLoad, TakesNoLockAndCannotSave)
{
    th::ConfigFolder folder(kDoc);
    // Standard output is captured so the test can show that no lock message was printed.
    testing::internal::CaptureStdout();
    // A non-negative handle means this test holds the lock while the reader loads.
    const int held = LockConfig(kPath);
    ASSERT_GE(held, 0);
    CConfigXML reader;
    ASSERT_TRUE(reader.LoadForReading(kPath));
    int a = 0;
    EXPECT_TRUE(reader.GetInt("S", "k", "a", a, -1));
    EXPECT_EQ(a, 7);
    UnlockConfig(held);
    // Free while the reader is open.
    const int again = LockConfig(kPath);
    EXPECT_GE(again, 0);
    UnlockConfig(again);
    // The setter succeeds on the reader's own copy, but Save refuses and the file is untouched.
    EXPECT_TRUE(reader.SetInt("S", "k", "a", 9));
    EXPECT_FALSE(reader.Save());
    EXPECT_EQ(folder.read(), kDoc);
    reader.Close();
    // After Close, a locking Load of the same object allows a save.
    ASSERT_TRUE(reader.Load(kPath));
    EXPECT_TRUE(reader.SetInt("S", "k", "a", 9));
    EXPECT_TRUE(reader.Save());
    reader.Close();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("config lock"), std::string::npos) << out;
    CConfigXML check;
    ASSERT_TRUE(check.LoadForReading(kPath));
    check.GetInt("S", "k", "a", a, -1);
    EXPECT_EQ(a, 9);
}

// Files of any size are read whole: around the first read's size and the
// chunk size after it.
TEST(ConfigReadingLoad, ReadsLargeFilesWhole)
{
    // Pads of 0, 8191, 8192 and 100000 characters.
    for (const std::size_t pad : {std::size_t(0), std::size_t(8191), std::size_t(8192), std::size_t(100000)})
    {
        SCOPED_TRACE(pad);
        std::string text = kDoc;
        // Section T comes after the padding comment, so it is found only if the file was read to
        // its end.
        text.insert(text.rfind("</anyroot>"), "<!--" + std::string(pad, 'x') + "-->\n    <T><k a=\"3\" /></T>\n");
        th::ConfigFolder folder(text);
        for (const LoadKind kind : {LoadKind::LOCKED, LoadKind::READING})
        {
            CConfigXML cfg;
            ASSERT_TRUE(LoadAs(cfg, kind));
            int a = 0;
            EXPECT_TRUE(cfg.GetInt("T", "k", "a", a, -1));
            EXPECT_EQ(a, 3);
        }
    }
}
}
