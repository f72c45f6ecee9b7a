#pragma once

#include "BoardFrame.h"
#include "BoardServices.h"
#include "FaDecoder.h"
#include "KVBoardWorkBase.h"
#include "PointD.h"
#include "PointI.h"

#include <atomic>
#include <cstdint>

// The FAL serial pen board (BoardType 4): two pens told apart by the head,
// the board's own split mode, and touches without release reports that a
// watchdog on the release timer ends.
class CKVBoardWorkFAL : public CKVBoardWorkBase
{
public:
    enum { BOARD_TYPE = FAL_BOARD_TYPE };
    // The release timer's time; a timer end sooner than that after the last
    // timed touch was queued before that touch re-armed it.
    enum { WATCHDOG_MS = CBoardServices::RELEASE_TIMER_MS };
    static const unsigned char SPLIT_ON[FA_REPORT_LEN];
    static const unsigned char SPLIT_OFF[FA_REPORT_LEN];

    CKVBoardWorkFAL();
    explicit CKVBoardWorkFAL(const BoardClassRow& row);
    ~CKVBoardWorkFAL() override;

    bool Init(CDeviceBase* device) override;
    int ReportKind() override;
    bool ParseReport() override;
    int LoadConfig() override;
    void OnOrient() override;
    void OnCommon() override;
    void OnDualSplit() override;
    void OnReleaseT() override;
    bool SideKeyHit(int x, int y, int user) override;
    bool OnCommand(int code, int value) override;
    void ForgetTouches() override;
    void ForgetTouch(TouchUser user) override;
    // The head's pen: 1 for 0xAA, 2 for 0xEE.
    int ReportPen() const override { return Pen(); }
    void HandleSizeReport();
    bool CheckSideKey();

    int m_iKind = REPORT_OWN_LOOP;
    // Set by the commands; readable from any thread.
    std::atomic<int> m_bGesture{0};
    std::atomic<int> m_iEara{0};
    std::atomic<int> m_iMouse{0};
    std::atomic<bool> m_bSizeTest{false};
    // The current touch is ended by the watchdog; release reports are ignored.
    bool m_bTimedRelease = false;
    // The last report, decoded once by ParseReport.
    BoardFrame m_frame;

protected:
    int Pen() const { return m_frame.contacts[0].id; }
    PointI ConvertRaw(double x, double y);
    // A pen lifts: the side-key latches its own touch set are cleared.
    void ClearLatchesOf(int pen);
    // A timed touch of pen at raw: release reports are ignored and the
    // watchdog, from now, stands for its lift.
    void ArmWatchdog(PointD raw, int pen);
    void Route() override;
    void OnSilence() override;

    // Latches (bit 0 user 1, bit 1 user 2) each pen's touch has set; index = pen.
    int m_iPenLatches[3] = {0, 0, 0};
    // The pen's last touch was timed (0x62): the board's silence lifts it; index = pen.
    bool m_bPenTimed[3] = {false, false, false};
    // The pen's last touch was taken by a side key; index = pen.
    bool m_bPenOnKey[3] = {false, false, false};
    // The watchdog: armed by a timed touch, at that clock time, at that point.
    bool m_bWatchdogArmed = false;
    std::uint64_t m_uArmedAt = 0;
    PointD m_ptTimedRaw;
    int m_iTimedPen = 1;
    // The raw point of the split mode's last pointer touch.
    PointD m_ptPointerRaw;
    PointI m_ptPen2;   // screen point of pen 2's last touch on the dual link
};
