#pragma once

#include "FakeDevice.h"
#include "RecordingServices.h"
#include "KVBoardWorkBase.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace spine
{
// Settings file with the keys the work base and its helpers touch. Side-key
// zones: zone i at raw (100, 1000 * i), tolerance 225 x 300.
std::string ConfigXml();

// A valid 8-byte report (head 0xEE, XOR in byte 7); byte 1 selects the kind
// of TestBoard, byte 2 is the key code.
std::vector<unsigned char> Report(unsigned char kind, unsigned char key = 0);

// Scripts misses that carry one byte: FakeDevice copies from an empty
// answer's null data, which the UB checker stops on.
void ScriptMiss(th::FakeDevice& dev, int result, int count = 1);

// A board whose report kind is byte 1 and which records what the base calls.
class TestBoard : public CKVBoardWorkBase
{
public:
    explicit TestBoard(const char* workType = "KVBoardWorkOMML");

    bool CheckReport() override;
    int ReportKind() override;
    bool ParseReport() override;
    bool OnCommand(int code, int value) override;
    void OnTouchT() override { Record("OnTouchT"); }
    void OnTouchS() override { Record("OnTouchS"); }
    void OnReleaseT() override { Record("OnReleaseT"); }
    void OnReleaseS() override { Record("OnReleaseS"); }
    void OnFrontKey() override { Record("OnFrontKey"); }
    void OnBackKey() override { Record("OnBackKey"); }
    void OnSizeReport() override { Record("OnSizeReport"); }
    void OnReportKind7() override { Record("OnReportKind7"); }
    void OnReportKind8() override { Record("OnReportKind8"); }
    void OnReportKind9() override { Record("OnReportKind9"); }
    void OnOrient() override { Record("OnOrient"); }
    void OnCommon() override { Record("OnCommon"); }
    void OnDualFull() override { Record("OnDualFull"); }
    void OnDualSplit() override { Record("OnDualSplit"); }

    std::vector<std::string> Events() const;
    void Clear();
    void Record(const std::string& what);

    bool parseOk = true;
    std::atomic<int> reports{0};

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_events;
};

// The recorder, also writing the connect announcements into a board's
// events so that their order against the board's calls shows.
class OrderedServices : public th::RecordingServices
{
public:
    void SendConnectToSoft(bool on) override
    {
        if (board)
            board->Record(on ? "Connect(1)" : "Connect(0)");
        th::RecordingServices::SendConnectToSoft(on);
    }
    TestBoard* board = nullptr;
};

// A fake device that counts its closes in a counter that outlives it.
class CountingDevice : public th::FakeDevice
{
public:
    explicit CountingDevice(std::atomic<int>& closes) : m_closes(closes) {}
    void Close() override
    {
        ++m_closes;
        th::FakeDevice::Close();
    }

private:
    std::atomic<int>& m_closes;
};
}
