/*
 * Sets up and inspects FA-family boards in tests. Start makes a fake device for the board type and
 * starts the board with a config whose hotkey element is replaced by 28 soft key zones. Outside,
 * Ups and Queries read back what the recording services, the pointer and the device saw. TearDown
 * destroys the board and clears the soft-start flag for the next test.
 */
#include "FaFixture.h"

#include "BoardFactory.h"
#include "KVGlobals.h"

#include <algorithm>
#include <regex>

namespace fa
{
// Builds key0 to key27 from the zone helpers; key15, for example, is (4000.000000,450.000000). The
// regex only matches a HOTKEY element with no slash before its closing "/>".
std::string ConfigText(const std::string& workType, const th::BoardSettings& s)
{
    std::string keys;
    for (int i = 0; i < 28; ++i)
        keys += " key" + std::to_string(i) + "=\"(" + std::to_string(ZoneX(i)) + ".000000," +
                std::to_string(ZoneY(i)) + ".000000)\"";
    return std::regex_replace(th::BoardConfigText(workType, s), std::regex("<HOTKEY[^/]*/>"),
                              "<HOTKEY" + keys + " />");
}

const char* FaBoard::WorkType() const { return FindBoardClass(m_iType)->workType; }

void FaBoard::Start(int boardType, const th::BoardSettings& s, bool hardKeys)
{
    m_iType = boardType;
    // Cleared before the board starts, so every start sees the flag false.
    g_bSoftStarted = false;
    DeviceInfo info = InfoOf(boardType);
    info.kind = 2;
    dev = new th::FakeDevice(info);
    dev->m_bHardKeys = hardKeys ? 1 : 0;
    th::BoardStart how;
    how.device = dev;
    how.divisor = 1;
    // WorkType looks up m_iType, so m_iType must be set before this call.
    StartBoard(board, boardType, ConfigText(WorkType(), s), how);
}

void FaBoard::TearDown()
{
    // The board is destroyed before the flag is cleared.
    board.reset();
    g_bSoftStarted = false;
}

void FaBoard::EndKeyWindow() { board->OnTimerEvent(CBoardServices::TIMER_SIDEKEY); }

Log FaBoard::Outside() const
{
    Log out;
    for (const auto& c : rec.calls())
    {
        if (c.what == "OnSend")
            out.push_back("send " + c.text);
        else if (c.what == "PostCommand")
            out.push_back("post " + std::to_string(c.args[0]));
        else if (c.what == "SendToClient")
            out.push_back("client " + c.text);
    }
    return out;
}

int FaBoard::Ups() const
{
    const Log log = mouse->log();
    return static_cast<int>(std::count(log.begin(), log.end(), "up"));
}

int FaBoard::Queries() const
{
    int n = 0;
    for (const auto& w : dev->writes())
        n += !w.empty() && w[0] == 0xCE;
    return n;
}
}
