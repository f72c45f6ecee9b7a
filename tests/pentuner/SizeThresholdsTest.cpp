// The size settings dialog's state without a window: what it reads from a
// real settings file, what the thumbs do under the person's drags, the
// classes of the size reports, and what OK writes back.
#include "ConfigLock.h"
#include "ConfigXML.h"
#include "DriverSetSave.h"
#include "SizeRules.h"
#include "SizeThresholds.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace
{
// The settings file that every read and save in this file names, relative to the working
// directory. Open writes it through m_folder first, and m_folder.read() shows what a save left in
// it.
constexpr const char* kPath = "Config/config.xml";
// The section the dialog reads and writes. A section named KVBoardWorkNU, one letter shorter, is
// not matched, as a case below shows.
constexpr const char* kNuk = "KVBoardWorkNUK";
// The slider's size in the tool; the zone words as wide as in RulesTest.
constexpr int kW = 400, kH = 80, kWordW = 24;
using T = CSizeThresholds;

// Wraps one element in a section under a Config root. Passing another section name builds a
// board's file that the dialog must ignore.
std::string Doc(const std::string& driverSet, const std::string& section = kNuk)
{
    return "<Config>\n    <" + section + ">\n        " + driverSet + "\n    </" + section + ">\n</Config>\n";
}

// A DriverSet with the two thresholds, the OLD_ pair that RestoreDefaults brings back, and
// GESTURE_T. In the cases below, 1 and 2 read as recognition on and 0 as off.
std::string Values(int low, int high, int oldLow = 0, int oldHigh = 0, int gesture = 1)
{
    return "<DriverSet VALUE1_T=\"" + std::to_string(low) + "\" VALUE2_T=\"" + std::to_string(high) +
           "\" OLD_VALUE1_T=\"" + std::to_string(oldLow) + "\" OLD_VALUE2_T=\"" + std::to_string(oldHigh) +
           "\" GESTURE_T=\"" + std::to_string(gesture) + "\" />";
}

// Reads one DriverSet attribute back from the file on disk, so a check sees what Commit wrote and
// not the dialog's state.
int Attribute(const char* attr)
{
    CConfigXML config;
    // -999 is both the start value and GetInt's default here, so a missing attribute cannot pass
    // for a written 0.
    int v = -999;
    config.LoadForReading(kPath);
    config.GetInt(kNuk, "DriverSet", attr, v, -999);
    config.Close();
    return v;
}

// The fixture's Open builds each dialog state from a freshly written file, the same way for every
// case.
class SizeThresholdsFile : public testing::Test
{
protected:
    // A file that is not there is looked for again after a pause.
    void SetUp() override { CConfigXML::SetLoadPause(0); }
    // The load pause is process-wide, so it is set to 20 again for whatever runs after this
    // fixture.
    void TearDown() override { CConfigXML::SetLoadPause(20); }

    // The state as the panel and then its slider make it.
    T Open(const std::string& xml)
    {
        // The file is written before any read, and each call replaces the previous case's text.
        m_folder.write(xml);
        T t;
        // The panel is read first, then the slider. The slider places the thumbs on a 400 by 80
        // slider, whose track is 290 pixels long and ends at x 345.
        t.ReadPanel(kPath, kNuk);
        t.ReadSlider(kPath, kNuk, kW, kH);
        // All three zone words are 24 wide, so MiddleX follows the same arithmetic as MiddleLabelX
        // in RulesTest.
        t.SetWordWidths(kWordW, kWordW, kWordW);
        return t;
    }
    th::ConfigFolder m_folder;
};

TEST_F(SizeThresholdsFile, WhatTheCreationReads)
{
    // leftX and rightX are where LeftXOf and RightXOf put the two values on the 290-pixel track,
    // e.g. low 50 at 135 and high 120 at 272. oldLow and oldHigh are what RestoreDefaults must
    // yield.
    const struct
    {
        const char* name;
        std::string xml;
        int low, high, oldLow, oldHigh;
        bool recognition;
        int leftX, rightX;
    } cases[] = {
        {"every value", Doc(Values(40, 100, 30, 90, 1)), 40, 100, 30, 90, true, 117, 236},
        {"GESTURE_T 2 is on", Doc(Values(50, 120, 0, 0, 2)), 50, 120, 0, 0, true, 135, 272},
        {"switched off", Doc(Values(50, 120, 50, 120, 0)), 50, 120, 50, 120, false, 135, 272},
        {"missing attributes read 0", Doc("<DriverSet VALUE2_T=\"160\" />"), 0, 160, 0, 0, false, 45, 345},
        {"no DriverSet element", Doc("<Other VALUE1_T=\"40\" />"), 0, 0, 0, 0, false, 45, 55},
        {"another board's section", Doc(Values(40, 100, 30, 90), "KVBoardWorkNU"), 0, 0, 0, 0, false, 45, 55},
        {"outside the scale, placed unclamped", Doc(Values(-20, 200)), -20, 200, 0, 0, true, 9, 417},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Low and High are what the thumbs show, while TestLow and TestHigh are the thresholds
        // ToolOf classes with. Right after opening, both pairs hold the file's values.
        T t = Open(c.xml);
        EXPECT_EQ(t.Low(), c.low);
        EXPECT_EQ(t.High(), c.high);
        EXPECT_EQ(t.TestLow(), c.low);
        EXPECT_EQ(t.TestHigh(), c.high);
        EXPECT_EQ(t.Recognition(), c.recognition);
        EXPECT_EQ(t.ThumbX(T::kLeftThumb), c.leftX);
        EXPECT_EQ(t.ThumbX(T::kRightThumb), c.rightX);
        // Opening starts no drag.
        EXPECT_FALSE(t.Dragging(T::kLeftThumb));
        EXPECT_FALSE(t.Dragging(T::kRightThumb));
        // RestoreDefaults puts the OLD_ values into Low and High. Where the element or section is
        // missing, those read 0 as well.
        t.RestoreDefaults();
        EXPECT_EQ(t.Low(), c.oldLow);
        EXPECT_EQ(t.High(), c.oldHigh);
    }
}

// A missing file, given up on at once thanks to the zero load pause, gives all zeros and
// recognition off. Both thumbs then sit at value 0, the left one at 45 and the right one at 55,
// ten pixels apart.
TEST_F(SizeThresholdsFile, NoFileReadsZero)
{
    T t;
    t.ReadPanel("Config/no-such.xml", kNuk);
    t.ReadSlider("Config/no-such.xml", kNuk, kW, kH);
    EXPECT_EQ(t.TestLow(), 0);
    EXPECT_EQ(t.TestHigh(), 0);
    EXPECT_FALSE(t.Recognition());
    EXPECT_EQ(t.ThumbX(T::kLeftThumb), 45);
    EXPECT_EQ(t.ThumbX(T::kRightThumb), 55);
    // thumbY comes from the 400 by 80 size even without a file.
    EXPECT_EQ(t.Geometry().thumbY, 30);
}

// What the person does with the thumbs, and where they stand after it.
struct Act
{
    // Kinds of step. Only kPress needs a thumb; the others take just x.
    enum Kind
    {
        kPress,     // left button down on thumb at x inside it
        kOnSlider,  // motion over the slider's window, slider x
        kOnThumb,   // motion over the dragged thumb, thumb x
        kRelease,
        kRestore,
    } kind;
    // Used only by kPress; every other helper leaves it as kNoThumb.
    T::Thumb thumb = T::kNoThumb;
    int x = 0;
};
Act Press(T::Thumb t, int grab) { return {Act::kPress, t, grab}; }
Act OnSlider(int x) { return {Act::kOnSlider, T::kNoThumb, x}; }
Act OnThumb(int x) { return {Act::kOnThumb, T::kNoThumb, x}; }
Act Release() { return {Act::kRelease}; }
Act Restore() { return {Act::kRestore}; }

// Each case opens with its values and runs its acts in order. It then checks the last move's
// return and where both thumbs and values ended.
TEST_F(SizeThresholdsFile, TheThumbsUnderDrags)
{
    const struct
    {
        const char* name;
        int low, high, oldLow, oldHigh;
        std::vector<Act> acts;
        T::Thumb lastMoved;
        // lastMoved is the return of the last MoveOnSlider or MoveOnThumb call. It is kNoThumb if
        // no move was made or the last one moved nothing.
        int leftX, low2, rightX, high2;
    } cases[] = {
        {"press on the left thumb and back: the value from its place", 50, 120, 0, 0,
         {Press(T::kLeftThumb, 4), OnThumb(4)}, T::kLeftThumb, 135, 49, 272, 120},
        {"the same over the slider's window", 50, 120, 0, 0,
         {Press(T::kLeftThumb, 4), OnSlider(139)}, T::kLeftThumb, 135, 49, 272, 120},
        {"0, 80 and 160 survive such a drag", 0, 160, 0, 0,
         {Press(T::kLeftThumb, 2), OnThumb(2), Release(), Press(T::kRightThumb, 5), OnThumb(5)}, T::kRightThumb,
         45, 0, 345, 160},
        {"80 on both", 80, 80, 0, 0,
         {Press(T::kLeftThumb, 0), OnThumb(0), Release(), Press(T::kRightThumb, 0), OnThumb(0)}, T::kRightThumb,
         190, 80, 200, 80},
        {"the left thumb onto the right one stops touching it", 50, 120, 0, 0,
         {Press(T::kLeftThumb, 0), OnSlider(300)}, T::kLeftThumb, 262, 119, 272, 120},
        {"the right thumb onto the left one: never below the low value", 50, 120, 0, 0,
         {Press(T::kRightThumb, 0), OnSlider(100)}, T::kRightThumb, 135, 50, 145, 50},
        {"beyond the ends", 50, 120, 0, 0,
         {Press(T::kLeftThumb, 0), OnSlider(-50), Release(), Press(T::kRightThumb, 0), OnSlider(900)},
         T::kRightThumb, 45, 0, 345, 160},
        {"a motion without a press moves nothing", 50, 120, 0, 0, {OnSlider(200), OnThumb(3)}, T::kNoThumb,
         135, 50, 272, 120},
        {"after the release nothing follows", 50, 120, 0, 0,
         {Press(T::kLeftThumb, 0), OnSlider(100), Release(), OnSlider(200), OnThumb(7)}, T::kNoThumb, 100, 30,
         272, 120},
        {"nor after the right thumb's", 50, 120, 0, 0,
         {Press(T::kRightThumb, 0), OnSlider(200), Release(), OnThumb(9), OnSlider(300)}, T::kNoThumb, 135, 50,
         200, 80},
        {"the grab offset is kept along the drag", 50, 120, 0, 0,
         {Press(T::kRightThumb, 6), OnSlider(206), OnThumb(6), OnThumb(-44)}, T::kRightThumb, 135, 50, 150, 52},
        {"restore defaults keeps the drag going", 50, 120, 30, 100,
         {Press(T::kLeftThumb, 0), Restore(), OnSlider(120)}, T::kLeftThumb, 120, 41, 236, 100},
        {"restore defaults after drags", 50, 120, 30, 100,
         {Press(T::kLeftThumb, 0), OnSlider(60), Release(), Press(T::kRightThumb, 0), OnSlider(300), Release(),
          Restore()},
         T::kRightThumb, 99, 30, 236, 100},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        T t = Open(Doc(Values(c.low, c.high, c.oldLow, c.oldHigh)));
        // Starts at kNoThumb, so a case with no move expects kNoThumb.
        T::Thumb moved = T::kNoThumb;
        for (const Act& a : c.acts)
            switch (a.kind)
            {
            case Act::kPress: t.Press(a.thumb, a.x); break;
            // The slider x minus the grab offset becomes the thumb's new x. For example,
            // Press(kLeftThumb, 4) then OnSlider(139) puts the left edge back at 135, where the
            // value is recomputed as 49 rather than kept at 50.
            case Act::kOnSlider: moved = t.MoveOnSlider(a.x); break;
            // A thumb x is relative to the thumb. With a grab offset of 6 and the right thumb at
            // 200, OnThumb(6) leaves it at 200, and OnThumb(-44) moves it to 200 - 44 - 6 = 150,
            // value 52.
            case Act::kOnThumb: moved = t.MoveOnThumb(a.x); break;
            case Act::kRelease: t.Release(); break;
            // RestoreDefaults during a drag moves the thumbs but does not end the drag: the next
            // move still goes to the pressed thumb, e.g. the left one to 120, value 41.
            case Act::kRestore: t.RestoreDefaults(); break;
            }
        EXPECT_EQ(moved, c.lastMoved);
        EXPECT_EQ(t.ThumbX(T::kLeftThumb), c.leftX);
        EXPECT_EQ(t.Low(), c.low2);
        EXPECT_EQ(t.ThumbX(T::kRightThumb), c.rightX);
        EXPECT_EQ(t.High(), c.high2);
        // A thumb is 10 pixels wide, so this is the no-overlap rule that every drag must keep.
        EXPECT_LE(t.ThumbX(T::kLeftThumb) + 10, t.ThumbX(T::kRightThumb)) << "the thumbs never overlap";
    }
}

TEST_F(SizeThresholdsFile, OnlyThePressedThumbDrags)
{
    T t = Open(Doc(Values(50, 120)));
    t.Press(T::kLeftThumb, 3);
    EXPECT_TRUE(t.Dragging(T::kLeftThumb));
    // The other thumb ignores the pointer passing over it.
    EXPECT_FALSE(t.Dragging(T::kRightThumb));
    EXPECT_FALSE(t.Dragging(T::kNoThumb));
    // After a press on no thumb and a release, neither thumb drags, so a later motion moves
    // nothing.
    t.Press(T::kNoThumb, 3);
    t.Release();
    EXPECT_FALSE(t.Dragging(T::kLeftThumb));
    EXPECT_EQ(t.MoveOnSlider(100), T::kNoThumb);
}

// The mouse word follows the middle between the thumbs but never onto the
// pen word at the track start or the eraser word at its end.
TEST_F(SizeThresholdsFile, TheMouseWordKeepsClearOfTheEnds)
{
    // start is MiddleX right after opening, centred between the thumbs without the end test. For 0
    // and 0 that is (45 + 55) / 2 - 12 = 38, even though MiddleLabelX refuses that place.
    const struct
    {
        const char* name;
        int low, high;
        int start;
        T::Thumb thumb;
        std::vector<std::pair<int, int>> moves;   // slider x, the word's x after it
    } cases[] = {
        {"from the start, centred without the test", 0, 0, 38, T::kRightThumb, {{60, 38}, {120, 70}, {60, 70}, {114, 70}, {116, 68}}},
        {"towards the end", 160, 160, 328, T::kLeftThumb, {{300, 328}, {280, 300}, {310, 300}, {200, 260}}},
        {"between", 50, 120, 191, T::kRightThumb, {{145, 128}, {345, 228}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        T t = Open(Doc(Values(c.low, c.high)));
        EXPECT_EQ(t.MiddleX(), c.start);
        t.Press(c.thumb, 0);
        for (const auto& [x, word] : c.moves)
        {
            // Where the tested place is refused, the word keeps its last x. With the right thumb
            // at 114, (45 + 114) / 2 - 12 = 67 is too near the pen word, so 70 stays. At 116 the
            // result is 68, which is accepted.
            t.MoveOnSlider(x);
            EXPECT_EQ(t.MiddleX(), word) << "at " << x;
        }
    }
}

// ToolOf classes a report against TestLow and TestHigh. With 40 and 100, a value is the mouse once
// five times it reaches 40 (8 gives 40) and the eraser once it reaches 100 (20 gives 100). -1 is
// no tool.
TEST_F(SizeThresholdsFile, SizeReportsAreClassedUnderTheTestThresholdsUntilApply)
{
    T t = Open(Doc(Values(40, 100, 30, 90)));
    struct Case
    {
        int value, tool;
    };
    const auto check = [&](std::initializer_list<Case> cases, const char* when)
    {
        for (const Case& c : cases)
            EXPECT_EQ(t.ToolOf(c.value), c.tool) << when << ", value " << c.value;
    };
    check({{7, kToolPen}, {8, kToolMouse}, {19, kToolMouse}, {20, kToolEraser}, {-1, kToolNone}}, "from the file");
    // Dragged to 60 and 130: the reports keep the old classes.
    t.Press(T::kLeftThumb, 0);
    // Slider x 154 puts the left value at 60, and 291 puts the right one at 130, as the ASSERTs
    // check.
    t.MoveOnSlider(154);
    t.Release();
    t.Press(T::kRightThumb, 0);
    t.MoveOnSlider(291);
    t.Release();
    ASSERT_EQ(t.Low(), 60);
    ASSERT_EQ(t.High(), 130);
    // Before Apply the thresholds 40 and 100 still class: 10 gives 50, the mouse, and 22 gives
    // 110, the eraser.
    check({{10, kToolMouse}, {22, kToolEraser}}, "dragged, before Apply");
    // Apply copies Low and High into the test thresholds. Now 10 gives 50, under 60, the pen, and
    // 26 gives 130, the eraser.
    t.Apply();
    check({{10, kToolPen}, {12, kToolMouse}, {22, kToolMouse}, {26, kToolEraser}}, "after Apply");
    // RestoreDefaults brings back 30 and 90, but only into Low and High until the next Apply.
    t.RestoreDefaults();
    check({{10, kToolPen}, {22, kToolMouse}}, "restored, before Apply");
    t.Apply();
    // With 30 and 90, 5 gives 25, the pen, 6 gives 30, the mouse, and 18 gives 90, the eraser.
    check({{5, kToolPen}, {6, kToolMouse}, {18, kToolEraser}}, "restored and applied");
    // The switch changes no class.
    t.SetRecognition(false);
    check({{5, kToolPen}, {18, kToolEraser}}, "switched off");
}

// Each case opens a save, lets the dialog set its thresholds and switch, commits, and reads the
// file back. GESTURE_T is written as 1 or 0 whatever it held, a crossed pair saves the high value
// no lower than the low one, and the OLD_ attributes stay as they were.
TEST_F(SizeThresholdsFile, WhatOKWrites)
{
    const struct
    {
        const char* name;
        int low, high, gesture;
        bool switchTo;
        int value1, value2, gestureSaved;
    } cases[] = {
        {"the values and the switch off", 50, 120, 1, false, 50, 120, 0},
        {"GESTURE_T 2 goes back as 1", 40, 100, 2, true, 40, 100, 1},
        {"crossed values from the file: the high one never below", 120, 50, 0, true, 120, 120, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        T t = Open(Doc(Values(c.low, c.high, 11, 22, c.gesture)));
        t.SetRecognition(c.switchTo);
        CDriverSetSave save(kPath, kNuk);
        // Possible reports, before anything is set, whether the save can go through; with no lock
        // held it must.
        ASSERT_TRUE(save.Possible());
        t.SaveThresholds(save);
        t.SaveRecognition(save);
        ASSERT_TRUE(save.Commit());
        EXPECT_EQ(Attribute("VALUE1_T"), c.value1);
        EXPECT_EQ(Attribute("VALUE2_T"), c.value2);
        EXPECT_EQ(Attribute("GESTURE_T"), c.gestureSaved);
        EXPECT_EQ(Attribute("OLD_VALUE1_T"), 11);
        EXPECT_EQ(Attribute("OLD_VALUE2_T"), 22);
    }
}

// The right thumb dragged onto the left one at value 50 is saved as 50, so VALUE2_T does not fall
// below VALUE1_T.
TEST_F(SizeThresholdsFile, DraggedValuesAreWhatOKWrites)
{
    T t = Open(Doc(Values(50, 120)));
    t.Press(T::kRightThumb, 0);
    t.MoveOnSlider(100);   // onto the left thumb
    t.Release();
    CDriverSetSave save(kPath, kNuk);
    t.SaveThresholds(save);
    t.SaveRecognition(save);
    ASSERT_TRUE(save.Commit());
    EXPECT_EQ(Attribute("VALUE1_T"), 50);
    EXPECT_EQ(Attribute("VALUE2_T"), 50);
    EXPECT_EQ(Attribute("GESTURE_T"), 1);
}

TEST_F(SizeThresholdsFile, WithoutItsElementTheFileStaysAsItWas)
{
    const std::string xml = Doc("<Other VALUE1_T=\"40\" />");
    T t = Open(xml);
    CDriverSetSave save(kPath, kNuk);
    EXPECT_TRUE(save.Possible());
    t.SaveThresholds(save);
    t.SaveRecognition(save);
    EXPECT_TRUE(save.Commit());
    // With no DriverSet element nothing is set, yet the commit succeeds and the file comes back
    // byte for byte as written.
    EXPECT_EQ(m_folder.read(), xml);
}

// Another program holds the settings too long: the save is known to be
// refused before anything is set, and nothing is written.
TEST_F(SizeThresholdsFile, AHeldLockRefusesTheSave)
{
    const std::string xml = Doc(Values(50, 120));
    T t = Open(xml);
    t.SetRecognition(false);
    // A lock wait of 0 makes the save give up at once while this test holds the lock.
    SetConfigLockWait(0);
    const int held = LockConfig(kPath);
    // A value of at least 0 means the lock is held; the same value is passed to UnlockConfig
    // below.
    ASSERT_GE(held, 0);
    // Whatever the refused save prints goes to captured stdout and is dropped.
    testing::internal::CaptureStdout();
    {
        // The save lives in this block so it is gone before the lock is released.
        CDriverSetSave save(kPath, kNuk);
        EXPECT_FALSE(save.Possible());
        t.SaveThresholds(save);
        t.SaveRecognition(save);
        // Commit fails, as Possible foretold, and the file keeps the text Open wrote.
        EXPECT_FALSE(save.Commit());
    }
    testing::internal::GetCapturedStdout();
    UnlockConfig(held);
    // Later tests in the process get a lock wait of 5000 again.
    SetConfigLockWait(5000);
    EXPECT_EQ(m_folder.read(), xml);
}
}
