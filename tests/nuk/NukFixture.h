#pragma once

// A NUK board driven one report at a time through its loop step, with a
// scripted device, the recording services, a pointer control that records
// its primitives and a conversion of raw / 10.
#include "Conversion.h"
#include "FakeDevice.h"
#include "KVBoardWorkNUK.h"
#include "MouseCtrlBase.h"
#include "RecordingServices.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace nuk
{
struct Settings
{
    int gesture = 0;
    int value1 = 40;
    int value2 = 100;
    int keyPen = 0;
    int softKeys = 0;
    int recvSize = 3;
};

// The board's section as shipped, with the values a test sets.
inline std::string ConfigText(const Settings& s)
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
           "  <KVBoardWorkNUK>\n"
           "    <Flag Is_Had_Hand=\"0\" Enable_Soft_Sidekey=\"" + std::to_string(s.softKeys) +
           "\" bKeyPen=\"" + std::to_string(s.keyPen) + "\" />\n"
           "    <Constants LIMIT_COUNT=\"0\" LIMIT_MOVE=\"3\" RC1=\"1.0\" RC2=\"0.0\" ORIENT_RECV_DATA_SIZE=\"" +
           std::to_string(s.recvSize) + "\" SIDEKEY_POINT_SIZE=\"1375\" />\n"
           "    <coordinate dotNum=\"4\" dot0=\"(1000.000000,500.000000)\" dot1=\"(1000.000000,32000.000000)\" "
           "dot2=\"(32000.000000,500.000000)\" dot3=\"(32000.000000,32000.000000)\" />\n"
           "    <HOTKEY" + keys + " />\n"
           "    <DriverSet VALUE1_T=\"" + std::to_string(s.value1) + "\" VALUE2_T=\"" + std::to_string(s.value2) +
           "\" GESTURE_T=\"" + std::to_string(s.gesture) + "\" OLD_VALUE1_T=\"31\" OLD_VALUE2_T=\"93\" />\n"
           "  </KVBoardWorkNUK>\n</Config>\n";
}

// Pointer primitives as text: "move x,y", "down", "up", "rdown", "rup".
class RecordingMouse : public CMouseCtrlBase
{
public:
    RecordingMouse() : CMouseCtrlBase("KVBoardWorkNUK")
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

// Screen = raw / 10 on a 1920 x 1080 screen; counts reloads.
class ScaledConversion : public CConversionBase
{
public:
    ScaledConversion() : CConversionBase("KVBoardWorkNUK", "coordinate")
    {
        m_iScreenW = 1920;
        m_iScreenH = 1080;
    }
    PointI Convert(double rx, double ry) override { return PointI{static_cast<int>(rx / 10), static_cast<int>(ry / 10)}; }
    void Update() override { ++updates; }
    int updates = 0;
};

// One 64-byte input report.
struct Report
{
    std::vector<unsigned char> bytes = std::vector<unsigned char>(64, 0);
    Report() { bytes[0] = 0x05; }
    Report& c1(int status, int id, int x, int y, int w = 0, int h = 0) { return put(1, status, id, x, y, w, h); }
    Report& c2(int status, int id, int x, int y, int w = 0, int h = 0) { return put(11, status, id, x, y, w, h); }
    Report& byte(int at, int value)
    {
        bytes.at(static_cast<size_t>(at)) = static_cast<unsigned char>(value);
        return *this;
    }
    Report& put(int at, int status, int id, int x, int y, int w, int h)
    {
        const int v[4] = {x, y, w, h};
        bytes[static_cast<size_t>(at)] = static_cast<unsigned char>(status);
        bytes[static_cast<size_t>(at + 1)] = static_cast<unsigned char>(id);
        for (int i = 0; i < 4; ++i)
        {
            bytes[static_cast<size_t>(at + 2 + 2 * i)] = static_cast<unsigned char>(v[i] & 0xFF);
            bytes[static_cast<size_t>(at + 3 + 2 * i)] = static_cast<unsigned char>((v[i] >> 8) & 0xFF);
        }
        return *this;
    }
};

inline Report Down(int x, int y, int w = 0, int h = 0) { return Report().c1(7, 1, x, y, w, h); }
inline Report Up(int x = 0, int y = 0) { return Report().c1(0, 1, x, y); }

class Board : public ::testing::Test
{
protected:
    void Start(const Settings& s = Settings())
    {
        m_folder = std::make_unique<th::ConfigFolder>(ConfigText(s));
        board = std::make_unique<CKVBoardWorkNUK>();
        dev = new th::FakeDevice;
        ASSERT_TRUE(board->Init(dev));
        delete board->m_pMouse;
        board->m_pMouse = mouse = new RecordingMouse;
        delete board->m_pConversion;
        board->m_pConversion = conv = new ScaledConversion;
        rec.clear();
    }
    void Rewrite(const Settings& s) { m_folder->write(ConfigText(s)); }
    std::string ConfigPath() const { return m_folder->configPath(); }

    void Feed(const Report& r) { Feed(r.bytes, static_cast<int>(r.bytes.size())); }
    void Feed(const std::vector<unsigned char>& bytes, int result)
    {
        dev->script(bytes, result);
        board->NukStep();
    }
    void Touch(const std::vector<Report>& reports)
    {
        for (const Report& r : reports)
            Feed(r);
    }

    std::vector<std::string> Words() const { return rec.sentWords(); }
    // Dual-link pointer records as "cmd x,y".
    std::vector<std::string> Dual() const
    {
        std::vector<std::string> out;
        for (const auto& c : rec.callsOf("SendDualPointer"))
            out.push_back(std::to_string(c.args[0]) + " " + std::to_string(c.args[1]) + "," + std::to_string(c.args[2]));
        return out;
    }

    std::unique_ptr<th::ConfigFolder> m_folder;
    th::RecordingServices rec;
    std::unique_ptr<CKVBoardWorkNUK> board;   // destroyed first: its teardown writes the file
    th::FakeDevice* dev = nullptr;
    RecordingMouse* mouse = nullptr;
    ScaledConversion* conv = nullptr;
};

using Log = std::vector<std::string>;
}
