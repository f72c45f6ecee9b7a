/*
 * Builds the fixtures the spine tests share: a settings file text, valid 8-byte reports, scripted
 * misses, and a TestBoard that passes each call on to the work base while recording, in order, the
 * virtual calls it sees. RowOfWorkType gives each board a class row copied from the board class
 * table, or a row of its own when no class matches, with the report length forced to 8 so that a
 * board of any work type accepts the reports Report builds. The event log is guarded by a mutex
 * because the board's loop thread records into it while the test thread reads or clears it.
 */
#include "SpineSupport.h"

#include "BoardFactory.h"
#include "RowCommands.h"

#include <cstdio>
#include <cstring>
#include <list>

namespace spine
{
std::string ConfigXml()
{
    std::string zones;
    // Twenty-eight zones, key0 to key27, each at x 100 and y 1000 * i; zone 5 therefore sits at
    // (100, 5000), which the side-key tests hit.
    for (int i = 0; i < 28; ++i)
        zones += " key" + std::to_string(i) + "=\"(100.000000," + std::to_string(1000 * i) + ".000000)\"";
    // The same board text goes into all three work-type sections, so whichever section a board
    // reads finds the flags and zones.
    std::string board = "<Flag Is_Had_Hand=\"5\" Enable_Soft_Sidekey=\"1\" />"
                        "<Constants SIDEKEY_POINT_SIZE=\"0\" />"
                        "<HOTKEY" + zones + " />";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<Config>\n"
           "<Global><CurrentRun TYPE=\"old\" /><Device path=\"old\" /><port num=\"4869\" /></Global>\n"
           "<KVBoardWorkOMML>" + board + "</KVBoardWorkOMML>\n"
           "<KVBoardWorkNU>" + board + "</KVBoardWorkNU>\n"
           "<KVBoardWorkWY>" + board + "</KVBoardWorkWY>\n"
           "</Config>\n";
}

std::vector<unsigned char> Report(unsigned char kind, unsigned char key)
{
    // Byte 7 starts at zero and ends as the XOR of bytes 0 to 6.
    std::vector<unsigned char> r = {0xEE, kind, key, 0x10, 0x20, 0x30, 0x40, 0};
    for (int i = 0; i < 7; ++i)
        r[7] ^= r[i];
    return r;
}

void ScriptMiss(th::FakeDevice& dev, int result, int count)
{
    for (int i = 0; i < count; ++i)
        dev.script({0}, result);
}

namespace
{
// The row of the first board class of the work type, with this board's
// 8-byte reports, so that the loop runs as that board's, and the commands
// every board takes plus the size test, whose end a tool's leaving sends.
// A work type without a class gets the usual loop.
const BoardClassRow* RowOfWorkType(const char* workType)
{
    // std::list keeps element addresses fixed on push_back, so the pointer each earlier board
    // holds stays valid while the static list grows by one row per board made.
    static std::list<BoardClassRow> s_rows;
    int count = 0;
    const BoardClassRow* table = BoardClassTable(count);
    const BoardClassRow* found = nullptr;
    // The first row whose work type matches wins; the loop stops once found is set.
    for (int i = 0; i < count && !found; ++i)
        if (std::strcmp(table[i].workType, workType) == 0)
            found = &table[i];
    BoardClassRow row{};
    if (found)
        row = *found;
    else
    {
        row.boardType = -1;
        row.className = "TestBoard";
        row.workType = "";
    }
    // Forced to 8 whatever length the matched class had.
    row.reportLen = 8;
    row.commands = COMMANDS_BASE | CommandBit(SIZE_TEST);
    s_rows.push_back(row);
    return &s_rows.back();
}
}

// The row must exist before the base constructor runs, so it is built in the initializer list; the
// work type string is stored only afterwards.
TestBoard::TestBoard(const char* workType) : CKVBoardWorkBase(RowOfWorkType(workType)) { m_strWorkType = workType; }

bool TestBoard::CheckReport()
{
    // Recorded before the base check runs, so "Check" shows even when the check fails.
    Record("Check");
    return CKVBoardWorkBase::CheckReport();
}

int TestBoard::ReportKind() { return m_pData[1]; }

bool TestBoard::ParseReport()
{
    // Counted whether or not parseOk lets the parse succeed; the counter is atomic because the
    // loop thread increments it while a test thread polls it.
    ++reports;
    return parseOk;
}

bool TestBoard::OnCommand(int code, int value)
{
    Record("OnCommand " + std::to_string(code));
    return CKVBoardWorkBase::OnCommand(code, value);
}

void TestBoard::Record(const std::string& what)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_events.push_back(what);
}

std::vector<std::string> TestBoard::Events() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_events;
}

void TestBoard::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_events.clear();
}
}
