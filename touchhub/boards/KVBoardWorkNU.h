#pragma once

#include "BoardFrame.h"
#include "KVBoardWorkBase.h"
#include "NuDecoder.h"
#include "NuHeadCheck.h"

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
        OP_INIT = NU_OP_INIT,
        OP_GESTURE_ON = NU_OP_GESTURE_ON,
        OP_GESTURE_OFF = NU_OP_GESTURE_OFF,
        OP_ANSWER = NU_OP_ANSWER,
        OP_START = NU_OP_START,
        OP_PARAMETERS = NU_OP_PARAMETERS,
    };
    enum { BOARD_TYPE = NU_BOARD_TYPE, AUTO_SAMPLES = 30 };
    static constexpr int HEAD_CHECK_LIMIT_MS = NuHeadCheck::LIMIT_MS;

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

    // The start-up exchange (NuHeadCheck::Run) with the frame's gesture switch.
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
    // Mode and window of SIZE_AUTO, on the work thread.
    void ArmAveraging(int mode);
    void Pointer(int action);
};
