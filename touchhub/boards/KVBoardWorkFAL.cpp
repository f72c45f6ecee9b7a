#include "KVBoardWorkFAL.h"

#include "BoardFactory.h"
#include "BoardServices.h"
#include "Conversion.h"
#include "DeviceBase.h"
#include "KVBoardWorkFA.h"
#include "KVClock.h"
#include "KVGlobals.h"
#include "KVLog.h"
#include "MouseCtrlBase.h"
#include "OrientProcess.h"
#include "SidekeyProcess.h"
#include "SizeClassifier.h"
#include "WorkCommand.h"

const unsigned char CKVBoardWorkFAL::SPLIT_ON[FA_REPORT_LEN] = {0xDE, 0, 0, 0, 0, 0, 0, 0xDE};
const unsigned char CKVBoardWorkFAL::SPLIT_OFF[FA_REPORT_LEN] = {0xDF, 0, 0, 0, 0, 0, 0, 0xDF};

namespace
{
bool IsTouchKind(int kind)
{
    return kind == REPORT_TOUCH_T || kind == REPORT_TOUCH_S || kind == REPORT_KIND8 || kind == REPORT_KIND9;
}
bool IsReleaseKind(int kind) { return kind == REPORT_RELEASE_T || kind == REPORT_RELEASE_S; }
}

CKVBoardWorkFAL::CKVBoardWorkFAL() : CKVBoardWorkFAL(*FindBoardClass(BOARD_TYPE)) {}

CKVBoardWorkFAL::CKVBoardWorkFAL(const BoardClassRow& row) : CKVBoardWorkBase(&row)
{
    FillFaKeyCodes(m_mapKeyCode, true);
}

CKVBoardWorkFAL::~CKVBoardWorkFAL() { BoardServices().DestroyDualSock(); }

bool CKVBoardWorkFAL::Init(CDeviceBase* device)
{
    const bool ok = CKVBoardWorkBase::Init(device);
    if (ok)
        LoadConfig();
    return ok;
}

void CKVBoardWorkFAL::OnSilence()
{
    // A pen that sends no release report has lifted once the board is
    // silent: the touch of a calibration target ends, and so does the
    // rest of the touch that completed one.
    if (Calibrating(m_state.load()) && m_pOrient)
        m_pOrient->ResetTouch();
    m_bCalibrationTail = false;
    // So does a timed touch that a side key took (no watchdog ends it).
    // In the split mode, where no watchdog runs, the silence is the lift of
    // a timed touch.
    const bool split = m_bDualSplit.load();
    for (int pen = 1; pen <= 2; ++pen)
        if (m_bPenTimed[pen])
        {
            ClearLatchesOf(pen);
            m_bPenTimed[pen] = false;
            if (split && pen == 1 && Touch(TOUCH_POINTER).is)
            {
                const PointI p = ConvertRaw(m_ptPointerRaw.x, m_ptPointerRaw.y);
                PointerEvent(p.x, p.y, CMouseCtrlBase::ACTION_RELEASE);
            }
            else if (split && pen == 2 && Touch(TOUCH_PEN2).is)
                Pen2Event(m_ptPen2.x, m_ptPen2.y, CMouseCtrlBase::ACTION_RELEASE);
        }
}

void CKVBoardWorkFAL::Route()
{
    m_iKind = ReportKind();
    if (IsTouchKind(m_iKind))
        m_bPenTimed[Pen() == 2 ? 2 : 1] = m_iKind == REPORT_KIND8 || m_iKind == REPORT_KIND9;
    const int kind = m_iKind;
    // Sizes and key codes tell nothing of the touches; nor does a release
    // of a timed touch, which its watchdog ends.
    if ((!IsTouchKind(kind) && !IsReleaseKind(kind)) ||
        (IsReleaseKind(kind) && m_bTimedRelease && !m_bDualSplit.load()))
        ReportSaysNothing();
    if (m_state.load() != STATE_NORMAL)
    {
        OnOrient();
        return;
    }
    // The rest of the touch that completed a calibration is not input; any
    // other code ends it.
    if (IsTouchKind(kind) || IsReleaseKind(kind))
    {
        if (DropCalibrationTail(IsTouchKind(kind)))
            return;
    }
    else
    {
        m_bCalibrationTail = false;
    }
    if (kind == REPORT_OWN_LOOP && m_bLoopHardKeys)
        OnKeyCode();
    else if (kind == REPORT_SIZE || kind == REPORT_KIND7)
        HandleSizeReport();
    else if (!CheckSideKey())
    {
        if (m_bDualSplit.load())
            OnDualSplit();
        else
            OnCommon();
    }
}

int CKVBoardWorkFAL::ReportKind() { return FaReportKind(m_frame, true); }

bool CKVBoardWorkFAL::ParseReport()
{
    if (!DecodeFaReport(m_pData, m_iLen, FA_SIZE_BYTES45, m_frame))
        return false;
    m_dRawX = m_frame.contacts[0].x;
    m_dRawY = m_frame.contacts[0].y;
    return true;
}

int CKVBoardWorkFAL::LoadConfig()
{
    FaSettings{m_iEara, m_iMouse, m_bGesture, m_bSizeTest}.Load(m_strWorkType);
    return 1;
}

PointI CKVBoardWorkFAL::ConvertRaw(double x, double y)
{
    const PointI p = m_pConversion ? m_pConversion->Convert(x, y) : PointI{};
    m_iScreenX = p.x;
    m_iScreenY = p.y;
    return p;
}

void CKVBoardWorkFAL::ClearLatchesOf(int pen)
{
    int& set = m_iPenLatches[pen == 2 ? 2 : 1];
    if (set & 1)
        m_bKeyLatch1 = 0;
    if (set & 2)
        m_bKeyLatch2 = 0;
    set = 0;
}

void CKVBoardWorkFAL::OnOrient()
{
    const int kind = m_iKind;
    const int mode = m_state.load();
    if (IsTouchKind(kind))
    {
        if (Calibrating(mode) && m_pOrient &&
            m_pOrient->AddSample(static_cast<int>(m_dRawX), static_cast<int>(m_dRawY)))
            CompleteCalibration(mode);
    }
    else if (IsReleaseKind(kind) && m_pOrient)
    {
        m_pOrient->ResetTouch();
    }
}

bool CKVBoardWorkFAL::CheckSideKey()
{
    if (m_state.load() != STATE_NORMAL || !IsTouchKind(m_iKind))
        return false;
    const bool hit = SideKeyHit(static_cast<int>(m_dRawX), static_cast<int>(m_dRawY), Pen());
    m_bPenOnKey[Pen() == 2 ? 2 : 1] = hit;
    // A pen on a key keeps its button as it was: its release report, which
    // no zone takes, lets it go.
    if (hit)
        ReportSaysNothing();
    return hit;
}

bool CKVBoardWorkFAL::SideKeyHit(int x, int y, int user)
{
    if (!m_pSidekey)
        return false;
    const int pen = user == 2 ? 2 : 1;
    if (!m_bDualSplit.load())
    {
        // Every touch counts as user 1.
        const int before = m_bKeyLatch1;
        const bool hit = CKVBoardWorkBase::SideKeyHit(x, y, 1);
        if (!before && m_bKeyLatch1)
            m_iPenLatches[pen] |= 1;
        return hit;
    }
    const int zone = m_pSidekey->HitTest(x, y);
    if (zone < 0)
        return false;
    // The zone's column decides the user, whichever pen touched it; the
    // latch is this pen's to clear.
    const int keyUser = zone >= CSidekeyProcess::KEY_COUNT ? 2 : 1;
    if (PressKeyOnce(zone, keyUser))
        m_iPenLatches[pen] |= keyUser;
    return true;
}

void CKVBoardWorkFAL::OnCommon()
{
    CBoardServices& services = BoardServices();
    switch (m_iKind)
    {
    case REPORT_KIND8:
    case REPORT_KIND9:
    {
        const PointI p = ConvertRaw(m_dRawX, m_dRawY);
        PointerEvent(p.x, p.y, CMouseCtrlBase::ACTION_TOUCH);
        ArmWatchdog(PointD{m_dRawX, m_dRawY}, Pen());
        break;
    }
    case REPORT_RELEASE_T:
    case REPORT_RELEASE_S:
    {
        if (m_bTimedRelease)
            break;
        const PointI p = ConvertRaw(m_dRawX, m_dRawY);
        PointerEvent(p.x, p.y, CMouseCtrlBase::ACTION_RELEASE);
        ClearLatchesOf(Pen());
        break;
    }
    case REPORT_TOUCH_T:
    case REPORT_TOUCH_S:
    {
        m_bTimedRelease = false;
        const PointI p = ConvertRaw(m_dRawX, m_dRawY);
        PointerEvent(p.x, p.y, CMouseCtrlBase::ACTION_TOUCH);
        if (m_bWatchdogArmed)
        {
            m_bWatchdogArmed = false;
            services.StopTimer(CBoardServices::TIMER_RELEASE);
        }
        break;
    }
    default:
        break;
    }
}

void CKVBoardWorkFAL::ArmWatchdog(PointD raw, int pen)
{
    m_bTimedRelease = true;
    m_ptTimedRaw = raw;
    m_iTimedPen = pen;
    m_uArmedAt = KVClock::NowMs();
    m_bWatchdogArmed = true;
    m_timers.Arm(CBoardServices::TIMER_RELEASE, m_uArmedAt + WATCHDOG_MS);
    // Both carried out on the main thread, in this order.
    CBoardServices& services = BoardServices();
    services.StopTimer(CBoardServices::TIMER_RELEASE);
    services.PostCommand(CBoardServices::CMD_START_RELEASE_TIMER);
}

void CKVBoardWorkFAL::OnReleaseT()
{
    // Runs on the work thread (the application hands timer ends over), so
    // it never meets the report routing on the pointer control.
    if (!m_bWatchdogArmed)
        return;
    if (KVClock::NowMs() - m_uArmedAt < WATCHDOG_MS)
        return;
    m_bWatchdogArmed = false;
    PointI p = ConvertRaw(m_ptTimedRaw.x, m_ptTimedRaw.y);
    PointerEvent(p.x, p.y, CMouseCtrlBase::ACTION_RELEASE);
    // A pen that went on onto a key still touches it: its latch waits for
    // the board's silence.
    if (!m_bPenOnKey[m_iTimedPen == 2 ? 2 : 1])
        ClearLatchesOf(m_iTimedPen);
    p = ConvertRaw(m_ptTimedRaw.x, m_ptTimedRaw.y);
    PointerEvent(p.x, p.y, CMouseCtrlBase::ACTION_MOVE);
}

void CKVBoardWorkFAL::OnDualSplit()
{
    const int kind = m_iKind;
    // A 0x51 touch has release reports: the touch is not the watchdog's,
    // also when the split mode ends under it.
    if (kind == REPORT_TOUCH_T || kind == REPORT_TOUCH_S)
        m_bTimedRelease = false;
    switch (kind)
    {
    case REPORT_TOUCH_T:
    case REPORT_KIND8:
    {
        const PointI p = ConvertRaw(m_dRawX, m_dRawY);
        PointerEvent(p.x, p.y, CMouseCtrlBase::ACTION_TOUCH);
        m_ptPointerRaw = PointD{m_dRawX, m_dRawY};
        break;
    }
    case REPORT_TOUCH_S:
    case REPORT_KIND9:
    {
        const PointI p = ConvertRaw(m_dRawX, m_dRawY);
        Pen2Event(p.x, p.y, CMouseCtrlBase::ACTION_TOUCH);
        m_ptPen2 = p;
        break;
    }
    case REPORT_RELEASE_T:
    {
        ClearLatchesOf(1);
        const PointI p = ConvertRaw(m_dRawX, m_dRawY);
        PointerEvent(p.x, p.y, CMouseCtrlBase::ACTION_RELEASE);
        break;
    }
    case REPORT_RELEASE_S:
    {
        ClearLatchesOf(2);
        const PointI p = ConvertRaw(m_dRawX, m_dRawY);
        Pen2Event(p.x, p.y, CMouseCtrlBase::ACTION_RELEASE);
        break;
    }
    default:
        break;
    }
}

void CKVBoardWorkFAL::HandleSizeReport()
{
    SizeRule rule = RowSizeRule(*Row());
    rule.reversed = true;
    rule.gate = SIZE_GATE_WORD_ONLY;
    const SizeClass c =
        ReportSize(m_frame.size, m_bSizeTest.load(), m_bGesture.load(), m_iEara.load(), m_iMouse.load(), rule);
    if (c == SIZE_ERASER && !g_bSoftStarted.load())
    {
        BoardServices().PostCommand(CBoardServices::CMD_START_WHITEBOARD);
        KVClock::SleepMs(1000);
    }
}

void CKVBoardWorkFAL::ForgetTouch(TouchUser user)
{
    // The touch the watchdog would end has ended.
    if (user == TOUCH_POINTER)
    {
        m_bTimedRelease = false;
        m_bWatchdogArmed = false;
    }
}

void CKVBoardWorkFAL::ForgetTouches()
{
    m_bTimedRelease = false;
    m_bWatchdogArmed = false;
    for (int& latches : m_iPenLatches)
        latches = 0;
    for (bool& timed : m_bPenTimed)
        timed = false;
    for (bool& onKey : m_bPenOnKey)
        onKey = false;
}

bool CKVBoardWorkFAL::OnCommand(int code, int value)
{
    bool handled = false;
    const bool result =
        FaSettings{m_iEara, m_iMouse, m_bGesture, m_bSizeTest}.Command(m_strWorkType, code, value, handled);
    if (handled)
        return result;
    switch (code)
    {
    case START_DUAL_SPLIT:
    {
        const bool running = m_bDualSplit.load();
        if (!StartDual(false, value))
        {
            // The board leaves its split mode with the session whose link went.
            if (running)
                Write(SPLIT_OFF, FA_REPORT_LEN);
            return false;
        }
        Write(SPLIT_ON, FA_REPORT_LEN);
        return true;
    }
    case STOP_DUAL:
        // Pen 2 is lifted over the link it was drawn on.
        EndPens();
        BoardServices().DestroyDualSock();
        Write(SPLIT_OFF, FA_REPORT_LEN);
        m_bDualSplit = false;
        // A timed touch of the pointer goes on as the common mode's do: the
        // watchdog stands for its lift.
        if (Touch(TOUCH_POINTER).is && m_bPenTimed[1])
            ArmWatchdog(m_ptPointerRaw, 1);
        return true;
    case SET_SPLIT_MID:
        KVLog::Line("mid = %d", value);
        return true;
    default:
        return CKVBoardWorkBase::OnCommand(code, value);
    }
}
