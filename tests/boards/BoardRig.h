#pragma once

// One test rig for every board: a board adds a row (how its reports look)
// and the shared behaviours run once for each row. The board is made by the
// factory from the row's BoardType (or from the row's own class row, for a
// board that only the tests build), gets a scripted device, the recording
// services, a recording pointer and a raw / 10 conversion, and is driven one
// loop pass at a time on the test clock.
#include "BoardBench.h"
#include "HookClock.h"
#include "NoLoadPause.h"
#include "TouchLedger.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace rig
{
using Bytes = std::vector<unsigned char>;

struct BoardRow
{
    const char* name;   // test name suffix
    int boardType;      // what the factory is asked for
    // A report with contact n (0 is the first) down at raw (x, y); a move is
    // another down. up: the same contact lifted there.
    Bytes (*down)(int n, int x, int y);
    Bytes (*up)(int n, int x, int y);
    // A recorded stroke of one contact (down, moves, up) under tests/data/
    // (nullptr: none recorded).
    const char* strokeFile;
    bool dualModes;     // the board has the dual full and split modes
    // The row's reports carry raw / rawDivisor (boards of fewer bits); the
    // rig's conversion scales back, so the expected screen points hold.
    int rawDivisor = 1;
    // A soft side key that a stroke runs onto lets go of the button at once
    // (boards whose release reports the key zone would eat).
    bool keyTakesTouch = true;
    // A down report fires a soft side key (boards whose down status differs
    // from the side-key test's only let go of the touch there).
    bool downFiresKey = true;
    // Common-mode touches off the screen are ignored (the side-key zones lie
    // below the rig's screen).
    bool onScreenOnly = false;
    // Scripts what the board reads while it starts (a start-up exchange);
    // its pauses then take no time.
    void (*prepare)(th::FakeDevice& dev) = nullptr;
    // The dual modes' reports, for boards whose dual modes read their
    // contacts elsewhere in the report (nullptr: down and up).
    Bytes (*dualDown)(int n, int x, int y) = nullptr;
    Bytes (*dualUp)(int n, int x, int y) = nullptr;
    // The rig's soft side-key zones are where the row's touches can hit
    // them (not for rows of fewer bits, nor boards that test keys on the
    // screen point).
    bool zonesInReach = true;
    // The release report also moves the pointer to its own point, after the
    // button comes up.
    bool moveAfterUp = false;
    // Reports of strokeFile that make the stroke (0: all); a recording may go
    // on with reports of other kinds.
    int strokeReports = 0;
    // A report that holds the pen of the dual link down at raw (x, y) in the
    // dual mode the command began (empty: no pen of the link in that mode);
    // nullptr: contact 1 alone in the full mode, contact 0 in the split mode.
    Bytes (*linkDown)(int command, int x, int y) = nullptr;
    // The read without a report at which the board is announced lost; the
    // start is sent again with each from the third of that on. 0: never.
    int lostAt = 0;
    // "TIME_LIMIT" is printed with the announcement.
    bool timeLimitLine = false;
    // The class row of a board that only the tests build; the factory's row
    // of boardType when null.
    const BoardClassRow* classRow = nullptr;
};

inline std::ostream& operator<<(std::ostream& out, const BoardRow& row) { return out << row.name; }

using th::ReadSequence;

class BoardRig : public ::testing::TestWithParam<BoardRow>, protected th::BoardBench
{
protected:
    void Start(const th::BoardSettings& s = th::BoardSettings());
    void StartWithSideKeys();   // the soft side keys on
    void TearDown() override;

    const BoardRow& Row() const { return GetParam(); }
    const BoardClassRow* ClassRow() const;
    int ReportLength() const;   // bytes of one of the row's reports
    void Stroke(int n, std::initializer_list<std::pair<int, int>> points);
    // As Stroke, with the reports of the dual modes.
    void DualStroke(int n, std::initializer_list<std::pair<int, int>> points);
    Bytes DualDown(int n, int x, int y) const { return (Row().dualDown ? Row().dualDown : Row().down)(n, x, y); }
    Bytes DualUp(int n, int x, int y) const { return (Row().dualUp ? Row().dualUp : Row().up)(n, x, y); }

    int Count(const std::string& what) const;
    // What is still down on the pointer and the dual link, and what came up
    // twice (empty: nothing); LinkLeftover the same of the dual link alone.
    std::string Leftover() const { return Ledger(true).Problems(); }
    std::string LinkLeftover() const { return Ledger(false).Problems(); }
    th::TouchLedger Ledger(bool withButton) const;
    // The device goes: its next read fails as an unplugged node's does.
    void Unplug();
    // The ways a touch ends other than by its lift.
    enum Ending { DEVICE_GONE, STOP, DUAL_MODE_ENDS, DUAL_SESSION_REPLACED, CALIBRATION_STARTS };
    // False when the board refuses the command that would end them.
    bool End(Ending how);
    // One loop pass without a report (what was posted runs).
    void Idle() { Feed(Bytes(static_cast<size_t>(ReportLength()), 0), 0); }
    // Presses and lifts of each output that had any, as "name downs/ups"
    // (the button, pen 2, the slot pens of the link).
    std::vector<std::string> PressesByOutput() const;
    // Something pressed: the button, pen 2 or a slot pen.
    bool AnyPress() const;
    // Reads without a report up to the one at which the board counts as
    // lost (three times its miss limit).
    int ReadsToLost() const;
    // The row's report of the link's pen (see BoardRow::linkDown).
    Bytes LinkDown(int command, int x, int y) const;
    // The records of the dual link in order: "pen 2 <cmd> x,y" and
    // "slot <n> <record> x,y".
    std::vector<std::string> LinkRecords() const;
    int Calls(const std::string& what) const { return static_cast<int>(rec.callsOf(what).size()); }
    // The screen's point of the row's raw (x, y), as the pointer logs it.
    static std::string At(int x, int y) { return std::to_string(x / 10) + "," + std::to_string(y / 10); }

    th::HookClock clock;   // pauses take no time
    std::unique_ptr<CKVBoardWorkBase> board;   // destroyed first: its teardown writes the file
    th::FakeDevice* dev = nullptr;
    th::NoLoadPause m_noPause;   // a board's start reads the settings many times
};
}
