#pragma once

#include "SidekeyProcess.h"

#include "ConfigXML.h"
#include "HookClock.h"
#include "KVGlobals.h"
#include "RecordingServices.h"
#include "TestSupport.h"

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

namespace sidekeytest
{
using th::HookClock;


// Zones as a side-key calibration stores them: left column x = leftX, y from
// 200 to 1500; right column x = rightX, y from 210 to 1510 (spacing 100).
inline std::string ZoneAttrs(double leftX = 100, double rightX = 3000)
{
    std::string out;
    for (int i = 0; i < 28; ++i)
    {
        const double x = i < 14 ? leftX : rightX;
        const double y = i < 14 ? 200 + 100 * i : 210 + 100 * (i - 14);
        char attr[80];
        std::snprintf(attr, sizeof(attr), " key%d=\"(%lf,%lf)\"", i, x, y);
        out += attr;
    }
    return out;
}

inline std::string SidekeyXml(const std::string& section, int enable, const std::string& zones = ZoneAttrs())
{
    return "<?xml version=\"1.0\" ?>\n<Config>\n  <" + section + ">\n"
           "    <Constants SIDEKEY_POINT_SIZE=\"7\" />\n"
           "    <Flag Enable_Soft_Sidekey=\"" + std::to_string(enable) + "\" />\n"
           "    <HOTKEY" + zones + " />\n"
           "  </" + section + ">\n</Config>\n";
}

// Services recorder with the driven clock and a right-click counter.
class SidekeyTest
{
protected:
    SidekeyTest()
    {
        CConfigXML::SetLoadPause(0);
        g_bInBoardFrame = false;
    }
    ~SidekeyTest()
    {
        g_bInBoardFrame = false;
    }

    // The recorded calls as short tags, in order: "w:<bytes>" for a word,
    // "post:<kind>", "stop:<timer>", "click".
    std::vector<std::string> Log() const
    {
        std::vector<std::string> out;
        for (const auto& c : rec.calls())
        {
            if (c.what == "OnSend")
                out.push_back("w:" + c.text);
            else if (c.what == "PostCommand")
                out.push_back("post:" + std::to_string(c.args.at(0)));
            else if (c.what == "StopTimer")
                out.push_back("stop:" + std::to_string(c.args.at(0)));
        }
        // Clicks go in where they happened among the calls.
        for (auto it = m_clicks.rbegin(); it != m_clicks.rend(); ++it)
        {
            size_t tagsBefore = 0;
            const auto calls = rec.calls();
            for (size_t i = 0; i < *it && i < calls.size(); ++i)
                tagsBefore += calls[i].what == "OnSend" || calls[i].what == "PostCommand" || calls[i].what == "StopTimer";
            out.insert(out.begin() + static_cast<long>(tagsBefore), "click");
        }
        return out;
    }

    // The main thread's timer handler, once the window has run out.
    void EndWindow(CSidekeyProcess& p)
    {
        clock.Pass(CSidekeyProcess::WINDOW_MS);
        p.RunPendingKey();
    }

    void WireClick(CSidekeyProcess& p)
    {
        p.SetRightClick([this] { m_clicks.push_back(rec.calls().size()); });
    }

    HookClock clock{100000};
    th::RecordingServices rec;

private:
    std::vector<size_t> m_clicks;   // number of recorded calls before each click
};
}
