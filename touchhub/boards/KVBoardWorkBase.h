#pragma once

#include "BoardReportKind.h"
#include "BoardServices.h"
#include "BoardTimers.h"
#include "DeviceInfo.h"
#include "ReadOutcome.h"
#include "TouchPair.h"

#include <wx/string.h>
#include <wx/thread.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

class CDeviceBase;
class CMouseCtrlBase;
class CConversionBase;
class COrientProcess;
class CSidekeyProcess;
struct BoardClassRow;
struct BoardFrame;
struct BoardLoopRow;
struct Contact;

// Base of every board decoder: a joinable wxThread that owns the board's
// device and helpers, reads fixed-size reports and dispatches them by kind.
// Whoever ends it (CKVBoardApp) asks it to stop, waits for it to leave Entry
// and then deletes it, so Teardown never races the loop.
class CKVBoardWorkBase : public wxThread
{
public:
    // Values of m_state; a calibration state equals its collector mode.
    enum BoardState
    {
        STATE_NORMAL = 0,
        STATE_SCREEN_CALIBRATION = 1,
        STATE_SIDEKEY_CALIBRATION = 2,
    };
    static bool Calibrating(int state)
    {
        return state == STATE_SCREEN_CALIBRATION || state == STATE_SIDEKEY_CALIBRATION;
    }

    CKVBoardWorkBase();
    // A board class names its row of the board table: work type and report length come from it.
    explicit CKVBoardWorkBase(const BoardClassRow* row);
    ~CKVBoardWorkBase() override;

    CKVBoardWorkBase(const CKVBoardWorkBase&) = delete;
    CKVBoardWorkBase& operator=(const CKVBoardWorkBase&) = delete;

    // Also true once RequestStop was called (Delete would block on a joinable thread).
    bool TestDestroy() override;
    ExitCode Entry() override;

    virtual void SetContactCount(int n);
    virtual bool Init(CDeviceBase* device);
    virtual bool CheckReport();
    virtual int ReportKind();
    virtual bool ParseReport();
    virtual int Read(unsigned char* buffer, int length);
    virtual int Write(const unsigned char* buffer, int length);
    virtual int SendStart();
    virtual int LoadConfig();
    virtual int LoadPenKeys();
    virtual void OnOrient();
    virtual void OnCommon();
    virtual void OnDualFull();
    virtual void OnDualSplit();
    virtual void OnTouchT();
    virtual void OnTouchS();
    virtual void OnReleaseT();
    virtual void OnReleaseS();
    virtual void OnFrontKey();
    virtual void OnBackKey();
    virtual void OnSizeReport();
    virtual void OnReportKind7();
    virtual void OnReportKind9();
    virtual void OnReportKind8();
    virtual bool SideKeyHit(int x, int y, int user);
    // Work thread, between two reads: carries out a command (WorkCommand.h).
    // False when the board does not take it (or, for HEAD_CHECK, when the
    // exchange failed).
    virtual bool OnCommand(int code, int value);
    // Any thread: the answer comes from the row (RowAccepts), and an
    // accepted command is handed to the work thread, to run there in the
    // order the commands came.
    bool Command(int code, int value);

    // New board object for the BoardType, or none (see BoardFactory.h).
    static CKVBoardWorkBase* CreateWorkThread(int boardType);

    void ReloadConversion();
    bool IsSameDevice(const DeviceInfo& info) const;
    void OnKeyCode();
    // Work thread: the end of CBoardServices::TIMER_RELEASE (release
    // watchdog) or TIMER_SIDEKEY (side-key window).
    void OnTimerEvent(int which);
    // Any thread: hands a timer end to the work thread. Board state belongs
    // to the work thread, so timer ends run there, at its next read step.
    void QueueTimerEvent(int which);
    // Any thread: fn runs on the work thread at its next read step, in order.
    void PostToWork(std::function<void()> fn);
    // Work thread (each read loop, once per pass): runs what was posted.
    void RunPosted();
    void SaveDevicePath();
    void Teardown();

    // The read loop of every board, one report at a time: BeginLoop is the
    // part before the loop, ReadStep one pass of it, EndLoop the part after.
    // Entry runs them on the thread; tests drive them directly. What differs
    // between boards is in the row's loop section and the hooks below.
    void BeginLoop();
    void ReadStep();
    void EndLoop();
    // The loop section of the board's row (the usual loop for a base without one).
    const BoardLoopRow& Loop() const { return *m_pLoop; }
    // Work thread: every touch in progress ends, each once: the pointer's
    // button, pen 2 and the slot pens of the dual link are let go, the key
    // latches clear and the board forgets its contacts, so that the next
    // contact starts a new touch. Only where no report will end them: the
    // device gone, the stop, the board lost, a calibration's start and end.
    void EndTouches();
    // Runs the operation of a report kind (the usual routing).
    void Dispatch(int kind);
    // Runs the operation of m_state and the dual flags (boards' own routing).
    void DispatchByState();

    // The end of a calibration whose last sample has just been taken (mode
    // as it was when the sample came): the pauses, the pointer moved to the
    // last point, the new conversion or side-key zones, normal state again.
    // announce: print the "return" line first (not every board does).
    void CompleteCalibration(int mode, bool announce = true);
    // The finger that completed a calibration is still on the board: its
    // further reports, up to and including the one that shows no contact
    // down, are not input. True when this report is one of them.
    bool DropCalibrationTail(bool contactDown);

    // A read sorted: result of the read, accepted the count that makes a
    // report. The first time it finds the device gone it prints one line
    // and ends every touch.
    ReadOutcome SortRead(int result, int accepted);
    // Once the device is gone a loop only waits for its stop: one pause per
    // pass, no reads. True while that is so.
    bool WaitingForStop();
    static constexpr int GONE_PAUSE_MS = 100;

    // A whole report read outside the loop (an exchange with the device):
    // the loop handles it after the report being handled, or, between reads,
    // after the next one. The last one queued counts.
    void QueueReport(const unsigned char* bytes, int length);
    void DropQueuedReport() { m_bReportQueued = false; }

    // Asks the thread to leave its loop at the next TestDestroy.
    void RequestStop() { m_bStopRequested = true; }
    bool StopRequested() const { return m_bStopRequested.load(); }

    // Reads without full reports before the start command is repeated.
    static int MissLimit() { return s_iMissLimit.load(); }
    // The limit from the device's read time-out, computed by the first
    // thread that asks and kept for the process.
    static int KeepMissLimit(const CDeviceBase* device);

    // The board's row in the board table; null for a base without a class.
    const BoardClassRow* Row() const { return m_pRow; }
    // The touch of the local pointer or the second pen.
    TouchPair& Touch(TouchUser user) { return m_touch[user]; }
    // The touch of a slot pen of the dual link (0 .. MAX_SLOT_PENS - 1).
    TouchPair& SlotTouch(int slot) { return m_touch[TOUCH_USERS + slot]; }
    static constexpr int MAX_SLOT_PENS = 16;
    static constexpr int TOUCHES = TOUCH_USERS + MAX_SLOT_PENS;
    // The touches from this index on are idle (never held since the pens
    // last ended), so the touch rule's per-report passes stop here.
    int TouchesInUse() const { return m_iTouchesInUse; }

    CMouseCtrlBase* m_pMouse = nullptr;
    CDeviceBase* m_pDev = nullptr;
    CConversionBase* m_pConversion = nullptr;
    COrientProcess* m_pOrient = nullptr;
    CSidekeyProcess* m_pSidekey = nullptr;
    std::map<unsigned char, wxString> m_mapKeyCode;
    double m_dRawX = 0;
    double m_dRawY = 0;
    int m_iScreenX = 0;
    int m_iScreenY = 0;
    unsigned char* m_pData = nullptr;
    int m_iLen = 8;
    // Every touch the base drives: the pointer, pen 2, then the slot pens.
    // The one place a touch's state lives; its press is the pointer
    // control's (m_bPressed, m_bPressed2) or, for a slot pen, its own.
    TouchPair m_touch[TOUCHES];
    // The key latches of users 1 and 2, kept in their touches.
    int& m_bKeyLatch1 = m_touch[TOUCH_POINTER].keyLatch;
    int& m_bKeyLatch2 = m_touch[TOUCH_PEN2].keyLatch;
    std::atomic<int> m_state{0};
    wxString m_strWorkType;
    std::atomic<bool> m_bDualFull{false};
    std::atomic<bool> m_bDualSplit{false};
    // Status, x and y of contacts 1 and 2 of the last parsed report (the
    // two-contact HID boards).
    int m_iX1 = 0;
    int m_iX2 = 0;
    int m_iY1 = 0;
    int m_iY2 = 0;
    int m_iStatus1 = 0;
    int m_iStatus2 = 0;

protected:
    // Contacts 1 and 2 of a decoded report into the fields above.
    void TakeContacts(const BoardFrame& frame);
    void TakeContacts(const Contact& c1, const Contact& c2);
    // The touch rule, run by the read loop around each decoded report's
    // Route: NextReport begins the report (every touch's was becomes its
    // is, and the report speaks of what the row's shape says); when the
    // routing is done, EndUnheldTouches ends, once and on its own link,
    // every touch the report spoke of that none of its contacts held.
    void NextReport();
    void EndUnheldTouches();
    // The board's outputs, for the current report. A touch or move holds
    // the output, a release lets it go; the pointer takes the row's path.
    void PointerEvent(int x, int y, int action);
    void Pen2Event(int x, int y, int action);
    // A record of a slot pen on the dual link (0 down, 1 move, 2 up).
    // Inline: the multi-touch boards send several a report.
    void SendPenRecord(int slot, int record, int x, int y)
    {
        if (slot >= 0 && slot < MAX_SLOT_PENS)
        {
            TouchPair& t = SlotTouch(slot);
            m_iTouchesInUse = std::max(m_iTouchesInUse, TOUCH_USERS + slot + 1);
            t.down = record != 2;
            t.x = x;
            t.y = y;
            if (record == 2)
                t.LetGo();
            else
                t.Held(m_iReportPen);
        }
        BoardServices().SendDualValues(slot, record, x, y);
    }
    // A contact of this report drives the output without an event (a point
    // held back, or off the screen).
    void Hold(TouchUser user) { Touch(user).Held(m_iReportPen); }
    // This report tells nothing of the output, or of any: it stays as it was.
    void LeaveAlone(TouchUser user) { Touch(user).Leave(); }
    void ReportSaysNothing() { m_iSpokenPen = SPEAKS_OF_NONE; }
    // The pen a report of a REPORTS_PER_PEN board tells of.
    virtual int ReportPen() const { return 1; }
    // The dual modes of the boards with a second pen. A start sets its own
    // flag and opens the link on port; one whose link cannot be made is not
    // taken (false, a line; a running session whose link it replaced ends).
    bool StartDual(bool full, int port);
    // Both flags off, the pens of the link end over it, and the link goes.
    // The local pointer's touch goes on where a contact still holds it.
    void StopDual();
    // Pen 2 and the slot pens end over the link they were drawn on, and the
    // board forgets them (ForgetPens): the link goes or is replaced.
    void EndPens();
    // The board's own state of the touches EndTouches ended (tracked
    // contacts, pen ids, held points, frames in progress).
    virtual void ForgetTouches() {}
    // The board's own state of the link's pens (pen ids, tracked contacts).
    virtual void ForgetPens() {}
    // The board's own state of the touch of the pointer or pen 2 that the
    // base ended because no contact held it any more (held points, a size
    // decision); the contact it followed goes with the touch itself.
    virtual void ForgetTouch(TouchUser) {}
    // Every report the loop reads: Decode (CheckReport, where the row's
    // loop checks and the device did not check it already, then
    // ParseReport: false drops it), then the touch rule around Route.
    bool Decode();
    void HandleReport();
    // Hooks of the read loop. OnLoopBegin: the board's part of BeginLoop,
    // after the start. Route: a decoded report to its handlers (by state on
    // the rows of their own read loop, by ReportKind on the others).
    // OnSilence: a read brought no report (after the miss counting).
    virtual void OnLoopBegin() {}
    virtual void Route();
    virtual void OnSilence() {}
    // A read without a report: counted, the start repeated past the limit,
    // the board reported lost at three times it.
    void CountMiss(const BoardLoopRow& loop);
    // A full report, or bytes that its check dropped: the board is there.
    // Announced back after a loss; the misses start again from 0.
    void SignOfLife(const BoardLoopRow& loop);
    // For a row that never reports its board lost: its touches end at the
    // same point of silence.
    void CountSilence(const BoardLoopRow& loop);
    // The latch of user 2, or else of user 1.
    int& KeyLatch(int user) { return user == 2 ? m_bKeyLatch2 : m_bKeyLatch1; }
    // Presses zone for user unless a key fired during this touch already;
    // true when it pressed.
    bool PressKeyOnce(int zone, int user);
    // The same with the latch of the touch that pressed it, where that is not
    // the latch of the zone's user (a pen on a key of user 1).
    bool PressKeyOnce(int zone, int user, int& latch);
    // A report on zone: its lift ends user's touch (the latch clears), its
    // touch presses once.
    void ZoneKeyReport(int zone, int user, bool lifted, bool touched);
    void ZoneKeyReport(int zone, int user, bool lifted, bool touched, int& latch);
    // A key takes the touches named: their release handlers run, and the
    // latches stay as they were, so that the key still fires once.
    void ReleaseForKey(bool pointer, bool pen2);
    // The press of a touch: the pointer control's button or pen 2, a slot's own.
    bool Pressed(int touch) const;

    const BoardClassRow* m_pRow = nullptr;
    // The HID boards that read and write raw reports: Read and Write are the
    // device's raw transfers (-1 without a device) and SendStart writes the
    // row's start report.
    bool m_bRawReports = false;
    // Read-loop state.
    int m_iMisses = 0;
    int m_iOwnMissLimit = 0;   // the row's ownMissLimit: of this board's device, taken by BeginLoop
    bool m_bConnected = true;
    bool m_bLoopHardKeys = false;
    int m_iReportLen = 0;      // the read count of the report just read
    CReadSorter m_reads;
    // Ends of the timers this board started, by the clock; reads wait no longer.
    CBoardTimers m_timers;
    // What the current report speaks of: every touch, a pen's, or none.
    enum { SPEAKS_OF_ALL = 0, SPEAKS_OF_NONE = -1 };
    int m_iSpokenPen = SPEAKS_OF_ALL;
    int m_iReportPen = 0;      // the pen of the current report (REPORTS_PER_PEN), else 0
    // Silence of a row that never reports its board lost.
    int m_iSilentReads = 0;
    std::uint64_t m_uSilentSinceMs = 0;
    bool m_bSilenceEnded = false;
    // Set by CompleteCalibration, cleared by the tail's release (work thread only).
    bool m_bCalibrationTail = false;
    // A report queued by QueueReport.
    std::vector<unsigned char> m_queuedReport;
    bool m_bReportQueued = false;

private:
    // The row's loop section, or the usual loop for a base without a row;
    // fixed with the row when the board is made.
    const BoardLoopRow* m_pLoop;
    std::atomic<bool> m_bStopRequested{false};
    // A slot pen's touch is held or let go only by SendPenRecord, which
    // raises this past it; EndPens and EndTouches make every slot idle.
    int m_iTouchesInUse = TOUCH_USERS;
    // Answers and posts of Command in one order; the size test as the
    // accepted commands left it.
    std::mutex m_commandMutex;
    bool m_bSizeTestAsked = false;
    std::mutex m_postMutex;
    std::vector<std::function<void()>> m_posted;
    // m_posted is not empty; set and cleared under m_postMutex, read
    // without it, so that a pass with nothing posted takes no lock.
    std::atomic<bool> m_bPosted{false};
    static std::atomic<int> s_iMissLimit;
};
