#pragma once

// What the board step fuzzers share: a clock whose sleeps cost nothing, a
// pointer control that never reaches a display, and a private working folder
// with the settings file the board reads (and its collector may save into).
#include "KVClock.h"
#include "MouseCtrlBase.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fuzzboard
{
class NoWaitClock : public KVClock::Source
{
public:
    void SleepMs(int ms) override { m_now += static_cast<std::uint64_t>(ms > 0 ? ms : 0); }
    std::uint64_t NowMs() override { return m_now; }
    void Advance(int ms) { m_now += static_cast<std::uint64_t>(ms > 0 ? ms : 0); }

private:
    std::uint64_t m_now = 1;
};

// Never touches a real display, whatever DISPLAY says.
class SilentMouse : public CMouseCtrlBase
{
public:
    explicit SilentMouse(const wxString& workType) : CMouseCtrlBase(workType)
    {
        m_fRC1 = 0.4f;
        m_fRC2 = 0.6f;
        m_iLimitCount = 120;
        m_iLimitMove = 3;
    }
    void LeftDown() override {}
    void RightDown() override {}
    void LeftUp() override {}
    void RightUp() override {}
    void LeftDownAlt() override {}
    void MoveTo(int, int) override {}
};

// Writes Config/config.xml in the current folder.
inline bool WriteConfig(const std::string& text)
{
    FILE* f = std::fopen("Config/config.xml", "w");
    if (!f)
        return false;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return true;
}

// Once per process: the clock, a fresh folder under /tmp (removed at exit)
// as the working folder with the settings text, and the console silenced.
inline void EnterFolder(NoWaitClock& clock, const std::string& config)
{
    KVClock::SetSource(&clock);
    static char dir[] = "/tmp/fuzz_board_XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0)
        std::abort();
    std::atexit([] {
        std::string base = dir;
        std::remove((base + "/Config/config.xml").c_str());
        rmdir((base + "/Config").c_str());
        rmdir(dir);
    });
    mkdir((std::string(dir) + "/Config").c_str(), 0700);
    if (!WriteConfig(config))
        std::abort();
    std::freopen("/dev/null", "w", stdout);   // the board's console lines
}
}
