#pragma once

#include "BoardFrame.h"
#include "BoardRowParts.h"
#include "HoldBack.h"
#include "KVBoardWorkBase.h"
#include "PenSlots.h"
#include "PointD.h"
#include "PointI.h"
#include "SizeClassifier.h"
#include "tracker/PointTracker.h"

#include <atomic>
#include <vector>

// The GAN-family HID frames (GAN, GANB, GANC, GANCWZ): raw HID reads and
// writes of 64-byte reports, a start report, a single-touch mode with the
// held-back size decision, and either the GAN board's dual modes or the
// multi-touch routine over the contact tracker.
class CKVBoardWorkGanFamily : public CKVBoardWorkBase
{
public:
    enum
    {
        INIT_START_ATTEMPTS = 5,
        INIT_START_PAUSE_MS = 100,
    };

    explicit CKVBoardWorkGanFamily(const BoardClassRow& row);
    ~CKVBoardWorkGanFamily() override;

    bool Init(CDeviceBase* device) override;
    bool CheckReport() override;
    int ReportKind() override;
    bool ParseReport() override;
    int LoadConfig() override;
    void OnOrient() override;
    void OnCommon() override;
    void OnTouchT() override;
    void OnReleaseT() override;
    bool SideKeyHit(int x, int y, int user) override;
    bool OnCommand(int code, int value) override;
    void ForgetTouches() override;
    void ForgetPens() override;
    void ForgetTouch(TouchUser user) override;

    // True when the report was used by a soft side key (contact 1 on a zone).
    bool HandleSideKeys();
    // Both dual modes of the multi-touch boards.
    virtual void OnMultiTouch();
    // One size class per touch of contact 1 in the multi-touch routine.
    void DecideSize(int v);

    const BoardFrame& Frame() const { return m_frame; }

    // Set by the commands; readable from any thread.
    std::atomic<int> m_bGesture{0};
    std::atomic<bool> m_bSizeTest{false};
    std::atomic<int> m_iValue1{0};
    std::atomic<int> m_iValue2{0};
    CHoldBack m_holdBack;   // m_iTouchCount and the two held points
    int m_iScreenW = 0;
    int m_iScreenH = 0;
    bool m_bNewTouch = true;
    std::vector<TrackPoint> m_vecPoints;
    PointTracker m_tracker;
    PenSlots m_pens;

protected:
    // The family's routing (GANB, GANC, GANCWZ): a calibration first, the
    // calibration's tail, the side keys where they come first, then the mode.
    void Route() override;
    // Drops the rest of the touch that ended a calibration.
    bool DropTail();
    bool AnyDown() const;
    // Whether a calibration report shows its touch lifted.
    virtual bool OrientUp() const;
    // A side key takes the report that caller's touch would have moved: the
    // touch is let go first, so no button stays down.
    bool KeyTakes(int x, int y, TouchUser caller);
    void ReleaseTaken(TouchUser caller);
    // The same for contact 1 in the multi-touch routine.
    void ReleaseTakenContact();
    // A down contact of this report into the tracker's input, as a screen point.
    void TrackContact(const Contact& c);
    // The multi-touch routine's output for the tracked points.
    void DispatchTracked();
    PointI ConvertRaw(double x, double y);
    bool OnScreen(const PointI& p, bool inclusive) const;
    // A zone's key for contact 1's key state: released clears the user's
    // latch, pressed fires the key once per touch.
    void ZoneKey(int zone, bool released, bool pressed);

    const GanFamilyRow& m_gan;
    BoardFrame m_frame;
};

// CKVBoardWorkGAN (BoardType 20): two contacts, the common mode and the dual
// full and split modes; its loop counts missing reports.
class CKVBoardWorkGAN : public CKVBoardWorkGanFamily
{
public:
    enum { BOARD_TYPE = 20 };
    CKVBoardWorkGAN();
    explicit CKVBoardWorkGAN(const BoardClassRow& row);
    void OnDualFull() override;
    void OnDualSplit() override;
    void OnTouchS() override;
    void OnReleaseS() override;
    bool OnCommand(int code, int value) override;

    PointD m_ptRaw2;
    PointI m_ptScreen2;
    std::atomic<int> m_iSide1{0};
    std::atomic<int> m_iSide2{0};
    std::atomic<int> m_iSplitMid{-1};

protected:
    // The base's routing by state.
    void Route() override;
};

// CKVBoardWorkGANB (BoardType 21): two contacts; one dual pen.
class CKVBoardWorkGANB : public CKVBoardWorkGanFamily
{
public:
    enum { BOARD_TYPE = 21 };
    CKVBoardWorkGANB();
    explicit CKVBoardWorkGANB(const BoardClassRow& row);
};

// CKVBoardWorkGANC (BoardType 22): four contacts; three dual pens.
class CKVBoardWorkGANC : public CKVBoardWorkGanFamily
{
public:
    enum { BOARD_TYPE = 22 };
    CKVBoardWorkGANC();
    explicit CKVBoardWorkGANC(const BoardClassRow& row);
};

// CKVBoardWorkGANCWZ (BoardType 23): frames of up to ten contacts over one or
// two touch reports, and 16-byte key reports; nine dual pens.
class CKVBoardWorkGANCWZ : public CKVBoardWorkGanFamily
{
public:
    enum { BOARD_TYPE = 23 };
    CKVBoardWorkGANCWZ();
    explicit CKVBoardWorkGANCWZ(const BoardClassRow& row);
    // Its two report sizes: a 16-byte read is a key report.
    bool CheckReport() override;
    bool ParseReport() override;
    void OnMultiTouch() override;
    // Key reports: true when the report hit a key zone.
    bool HandleKeyReport();
    void ForgetTouches() override;
    void ForgetPens() override;

    // Contacts of the frame last announced; -1 until one is.
    int m_iFrameCount = -1;

protected:
    bool OrientUp() const override;
    void Route() override;

private:
    // Key reports of the press that completed a side-key calibration are
    // dropped up to and including its release.
    bool m_bKeyTail = false;
};
