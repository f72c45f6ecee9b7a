#pragma once

#include "BoardFrame.h"
#include "KVBoardWorkBase.h"
#include "NuDecoder.h"

#include <atomic>

// The infrared touch frame (BoardType 7): 16-byte frames through the HID or
// the serial bridge, one pointer, the size of a touch from its touch box.
// Runs the base read loop; the frame needs its start-up exchange
// (DataHeadCheck) before it reports, and again after a silence.
class CKVBoardWorkNU : public CKVBoardWorkBase
{
public:
    // Opcodes (byte 2) of the commands to the frame.
    enum : unsigned char
    {
        OP_INIT = 0x40,
        OP_GESTURE_ON = 0xAB,
        OP_GESTURE_OFF = 0xAC,
        OP_ANSWER = 0xEB,
        OP_START = 0xF0,
        OP_PARAMETERS = 0xF5,
    };
    enum { BOARD_TYPE = NU_BOARD_TYPE, AUTO_SAMPLES = 30 };
    // The whole exchange, pauses included, ends within this (clock seam).
    static constexpr int HEAD_CHECK_LIMIT_MS = 5000;

    CKVBoardWorkNU();
    explicit CKVBoardWorkNU(const BoardClassRow& row);
    ~CKVBoardWorkNU() override;

    bool Init(CDeviceBase* device) override;
    bool CheckReport() override;
    int ReportKind() override;
    bool ParseReport() override;
    int SendStart() override;
    int LoadConfig() override;
    void OnTouchT() override;
    void OnReleaseT() override;
    bool OnCommand(int code, int value) override;
    void ForgetTouches() override;
    void ForgetTouch(TouchUser user) override;

    // The start-up exchange; false when the frame cannot be set up (HID init
    // refused, device gone, stop requested, or no end within the limit).
    bool DataHeadCheck();

    void OnReportB1();
    void OnReportB2();
    void OnReportBx();

    // Thresholds and switch: read on the work thread (and by Init before it runs).
    std::atomic<int> m_iValue1{0};
    std::atomic<int> m_iValue2{0};
    std::atomic<int> m_bGesture{0};
    // Set by SIZE_TEST, read on the next touch.
    std::atomic<bool> m_bSizeTest{false};
    // Work thread only from here on.
    bool m_bFirstReport = true;
    bool m_bMoving = false;
    // Size averaging (SIZE_AUTO): set on the work thread, readable anywhere.
    std::atomic<int> m_iAutoMode{0};
    std::atomic<int> m_iAutoCount{0};
    std::atomic<int> m_iAutoMax{0};
    std::atomic<int> m_iAutoMin{0};
    int m_iAutoSamples[AUTO_SAMPLES] = {};
    int m_iDiameter = 0;
    // The last frame, decoded once by ParseReport.
    BoardFrame m_frame;

    // 0xB2 reports seen while not moving, across touches (process-wide).
    static std::atomic<int> s_iB2Count;

protected:
    // A 16-byte command: EE CC opcode b3 b4, zeros, XOR check byte.
    static void BuildCommand(unsigned char* out, unsigned char opcode, unsigned char b3 = 0, unsigned char b4 = 0);
    // Writes one command, at most three attempts; true when one wrote 16 bytes.
    bool WriteCommand(unsigned char opcode, int attempts = 3);
    // Mode and window of SIZE_AUTO, on the work thread.
    void ArmAveraging(int mode);
    // The last touch or release frame the exchange read (it drops them):
    // when the frame comes back, the touch as it last saw it follows the
    // report that came back (QueueReport), so a lift in the exchange is not lost.
    void KeepTouchFrame(const unsigned char* frame);
    void Pointer(int action);
};
