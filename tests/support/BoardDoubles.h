#pragma once

// What every board test puts around a board: its configuration section as
// shipped, a pointer control that records its primitives and a conversion
// of raw / 10 on a 1920 x 1080 screen.
#include "Conversion.h"
#include "MouseCtrlBase.h"

#include <mutex>
#include <string>
#include <vector>

namespace th
{
struct BoardSettings
{
    int gesture = 0;
    int value1 = 40;
    int value2 = 100;
    int keyPen = 0;
    int softKeys = 0;
    int recvSize = 3;
};

// A config file with Global and the work type's section. Soft side-key zones
// 0 to 13 lie on raw x 300, 14 to 27 on x 32467, at raw y 1900 + 2200 i.
inline std::string BoardConfigText(const std::string& workType, const BoardSettings& s)
{
    std::string keys;
    for (int i = 0; i < 28; ++i)
    {
        const int x = i < 14 ? 300 : 32467;
        const int y = 1900 + 2200 * (i % 14);
        keys += " key" + std::to_string(i) + "=\"(" + std::to_string(x) + ".000000," + std::to_string(y) + ".000000)\"";
    }
    return "<?xml version=\"1.0\" ?>\n<Config>\n"
           "  <Global><port num=\"4869\" /><CurrentRun TYPE=\"\" /><Device path=\"\" /></Global>\n"
           "  <" + workType + ">\n"
           "    <Flag Is_Had_Hand=\"0\" Enable_Soft_Sidekey=\"" + std::to_string(s.softKeys) +
           "\" bKeyPen=\"" + std::to_string(s.keyPen) + "\" />\n"
           "    <Constants LIMIT_COUNT=\"0\" LIMIT_MOVE=\"3\" RC1=\"1.0\" RC2=\"0.0\" ORIENT_RECV_DATA_SIZE=\"" +
           std::to_string(s.recvSize) + "\" SIDEKEY_POINT_SIZE=\"1375\" />\n"
           "    <coordinate dotNum=\"4\" dot0=\"(1000.000000,500.000000)\" dot1=\"(1000.000000,32000.000000)\" "
           "dot2=\"(32000.000000,500.000000)\" dot3=\"(32000.000000,32000.000000)\" />\n"
           "    <HOTKEY" + keys + " />\n"
           "    <DriverSet VALUE1_T=\"" + std::to_string(s.value1) + "\" VALUE2_T=\"" + std::to_string(s.value2) +
           "\" GESTURE_T=\"" + std::to_string(s.gesture) + "\" OLD_VALUE1_T=\"31\" OLD_VALUE2_T=\"93\" />\n"
           "  </" + workType + ">\n</Config>\n";
}

// Pointer primitives as text: "move x,y", "down", "up", "rdown", "rup".
class RecordingMouse : public CMouseCtrlBase
{
public:
    explicit RecordingMouse(const wxString& workType = "KVBoardWorkNUK") : CMouseCtrlBase(workType)
    {
        // Unsmoothed and without long presses, so that every point shows.
        m_fRC1 = 1.0f;
        m_fRC2 = 0.0f;
        m_iLimitCount = 0;
        m_iLimitMove = 3;
    }
    void LeftDown() override { add("down"); }
    void RightDown() override { add("rdown"); }
    void LeftUp() override { add("up"); }
    void RightUp() override { add("rup"); }
    void LeftDownAlt() override { add("down"); }
    void MoveTo(int x, int y) override { add("move " + std::to_string(x) + "," + std::to_string(y)); }

    std::vector<std::string> log() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_log;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_log.clear();
    }

private:
    void add(std::string s)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_log.push_back(std::move(s));
    }
    mutable std::mutex m_mutex;
    std::vector<std::string> m_log;
};

// Screen = raw / 10 (or the divisor given) on a 1920 x 1080 screen; counts reloads.
class ScaledConversion : public CConversionBase
{
public:
    explicit ScaledConversion(const wxString& workType = "KVBoardWorkNUK", double divisor = 10)
        : CConversionBase(workType, "coordinate"), m_dDivisor(divisor)
    {
        m_iScreenW = 1920;
        m_iScreenH = 1080;
    }
    PointI Convert(double rx, double ry) override
    {
        return PointI{static_cast<int>(rx / m_dDivisor), static_cast<int>(ry / m_dDivisor)};
    }
    void Update() override { ++updates; }
    int updates = 0;
    double m_dDivisor;
};
}
