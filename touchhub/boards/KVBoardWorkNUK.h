#pragma once

#include "BoardFrame.h"
#include "BoardRowParts.h"
#include "HoldBack.h"
#include "KVBoardWorkBase.h"
#include "NukDecoder.h"
#include "PointD.h"
#include "PointI.h"

#include <atomic>

// The NUK touch frame (BoardTypes 10 and 11): two contacts and the pen-tray
// keys per 64-byte HID report.
class CKVBoardWorkNUK : public CKVBoardWorkBase
{
public:
    enum { BOARD_TYPE = NUK_BOARD_TYPE };

    CKVBoardWorkNUK();
    // Also the boards built on this one (NUMOW, the NUC family).
    explicit CKVBoardWorkNUK(const BoardClassRow& row);
    ~CKVBoardWorkNUK() override;

    bool Init(CDeviceBase* device) override;
    bool CheckReport() override;
    int ReportKind() override;
    bool ParseReport() override;
    int LoadConfig() override;
    void OnOrient() override;
    void OnCommon() override;
    void OnDualFull() override;
    void OnDualSplit() override;
    void OnTouchT() override;
    void OnTouchS() override;
    void OnReleaseT() override;
    void OnReleaseS() override;
    bool OnCommand(int code, int value) override;
    void ForgetTouches() override;
    void ForgetPens() override;
    void ForgetTouch(TouchUser user) override;

    // True when the report was used by a soft side key.
    bool HandleSideKeys();

    // Set by the commands; readable from any thread.
    std::atomic<int> m_bKeyPen{0};
    std::atomic<int> m_bGesture{0};
    std::atomic<bool> m_bSizeTest{false};
    std::atomic<int> m_iValue1{0};
    std::atomic<int> m_iValue2{0};
    // m_iTouchCount and the two held points of a new touch.
    CHoldBack m_holdBack;
    PointD m_ptRaw2;
    PointI m_ptScreen2;
    std::atomic<int> m_iSplitMid{-1};
    int m_iPenIdA = 0;
    int m_iPenIdB = 0;
    // The last report, parsed once by ParseReport; the routing reads only this.
    BoardFrame m_frame;

protected:
    // Pen-tray codes, the calibration's tail and the soft side keys come
    // before the report's mode.
    void Route() override;

    // Where the boards of this design differ.
    const NukFamilyRow& Nuk() const;

    // Reads VALUE1_T, VALUE2_T and GESTURE_T (0 when missing); false, with
    // all three 0, when the file cannot be loaded.
    bool ReadDriverSet();
    // A contact of this report is down (ends a calibration's tail).
    virtual bool AnyContactDown() const { return m_frame.AnyDown(); }

    bool HandlePenTray();
    void DecideSize();
    PointI ConvertRaw(double x, double y);
    // A side key takes the report: the touch of contact (0 or 1 of the
    // report) ends, so its button does not stay down while the key fires.
    // The side-key latches are kept.
    virtual void ReleaseTakenTouch(int user, int contact);
    // The latch of a common-mode contact 2 on a key zone.
    int m_iContact2Latch = 0;
    int ReadKeyPen(int current);
};
