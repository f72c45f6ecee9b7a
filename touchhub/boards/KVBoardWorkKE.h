#pragma once

#include "CameraPenRecord.h"
#include "KVBoardWorkBase.h"
#include "PointD.h"
#include "PointI.h"
#include "tracker/PointTracker.h"

#include <atomic>
#include <vector>

// The camera board (BoardTypes 17 and 18): the camera device's image thread
// turns up to two pens into 24-byte pen records; this thread reads them and
// runs calibration, pen keys, soft side keys and the three pointer modes.
// It keeps the camera's search region on the calibrated area.
class CKVBoardWorkKE : public CKVBoardWorkBase
{
public:
    enum { BOARD_TYPE = 17, FULL_FRAME_W = 320, FULL_FRAME_H = 240 };

    CKVBoardWorkKE();
    explicit CKVBoardWorkKE(const BoardClassRow& row);
    ~CKVBoardWorkKE() override;

    int ReportKind() override;
    // The record as the camera's thread wrote it (its row's loop checks none).
    bool ParseReport() override;
    int LoadPenKeys() override;
    void OnOrient() override;
    void OnCommon() override;
    void OnDualFull() override;
    void OnDualSplit() override;
    void OnTouchT() override;
    void OnTouchS() override;
    void OnReleaseT() override;
    void OnReleaseS() override;
    void OnFrontKey() override;
    void OnBackKey() override;
    bool OnCommand(int code, int value) override;

    // True when a pen on a soft side key took the record.
    bool SideKeyTest();
    void ForgetTouches() override;
    void ForgetPens() override;

    PointTracker m_tracker;
    std::vector<TrackPoint> m_vecPoints;
    PointD m_ptRaw2;
    PointI m_ptScreen2;
    std::atomic<int> m_iSplitMid{-1};   // written by commands, read by the loop
    // The tracker ids of pen A (the pointer) and pen B (pen 2): the ids their
    // touches follow, so a touch the base ends takes its id with it.
    int& m_iPenIdA = m_touch[TOUCH_POINTER].contact;
    int& m_iPenIdB = m_touch[TOUCH_PEN2].contact;
    CameraPenRecord m_rec;
    wxString m_strFront;
    wxString m_strBack;

protected:
    // The loop starts with the camera's region and the side-key sizes.
    void OnLoopBegin() override;
    void Route() override;
    // The camera searches the region of the calibrated area.
    void ApplyRegion();
    void SetDeviceRegion(int right, int left, int top, int bottom);
    // Work thread: a calibration start or end with its camera region (the
    // conversion and the side-key sizes belong to this thread).
    void RunOrientCommand(int code, int value);
    PointI ConvertRaw(double x, double y);
};
