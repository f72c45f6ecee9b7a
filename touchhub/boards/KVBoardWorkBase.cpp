#include "KVBoardWorkBase.h"

#include "BoardFactory.h"
#include "BoardFrame.h"
#include "BoardServices.h"
#include "ConfigPath.h"
#include "ConfigXML.h"
#include "Conversion.h"
#include "DeviceBase.h"
#include "KVClock.h"
#include "KVGlobals.h"
#include "KVLog.h"
#include "MouseCtrlBase.h"
#include "OrientProcess.h"
#include "ReportChecks.h"
#include "ReportFraming.h"
#include "RowCommands.h"
#include "RowStart.h"
#include "SidekeyProcess.h"
#include "WorkCommand.h"
#include "WorkTypeTraits.h"

#include <algorithm>
#include <climits>
#include <cstring>

// The calibration state is handed to the board's completion step as the collector's mode.
static_assert(int(CKVBoardWorkBase::STATE_SCREEN_CALIBRATION) == int(COrientProcess::MODE_SCREEN));
static_assert(int(CKVBoardWorkBase::STATE_SIDEKEY_CALIBRATION) == int(COrientProcess::MODE_SIDEKEY));

std::atomic<int> CKVBoardWorkBase::s_iMissLimit{0};

namespace
{
constexpr BoardLoopRow s_usualLoop = UsualLoop();
}

CKVBoardWorkBase::CKVBoardWorkBase() : wxThread(wxTHREAD_JOINABLE), m_pLoop(&s_usualLoop) {}

CKVBoardWorkBase::CKVBoardWorkBase(const BoardClassRow* row)
    : wxThread(wxTHREAD_JOINABLE), m_pRow(row), m_pLoop(row ? &row->loop : &s_usualLoop)
{
    if (!row)
        return;
    m_strWorkType = row->workType;
    m_iLen = row->reportLen;
}

CKVBoardWorkBase::~CKVBoardWorkBase() { Teardown(); }

bool CKVBoardWorkBase::TestDestroy() { return m_bStopRequested.load() || wxThread::TestDestroy(); }

wxThread::ExitCode CKVBoardWorkBase::Entry()
{
    BeginLoop();
    while (!TestDestroy())
        ReadStep();
    EndLoop();
    return 0;
}

void CKVBoardWorkBase::EndLoop()
{
    // What was posted last (a stop of the dual mode) still runs, then the
    // touches end before the board goes.
    RunPosted();
    EndTouches();
}

void CKVBoardWorkBase::EndTouches()
{
    if (m_pMouse)
        m_pMouse->CancelPointer();
    EndPens();
    for (TouchPair& t : m_touch)
        t = TouchPair{};   // the latches with them
    m_iTouchesInUse = TOUCH_USERS;
    if (m_pOrient)
        m_pOrient->ResetTouch();
    ForgetTouches();
}

void CKVBoardWorkBase::EndPens()
{
    if (m_pMouse)
        m_pMouse->CancelPen2();
    for (int slot = 0; slot < MAX_SLOT_PENS; ++slot)
        if (SlotTouch(slot).down)
            SendPenRecord(slot, 2, SlotTouch(slot).x, SlotTouch(slot).y);
    Touch(TOUCH_PEN2) = TouchPair{};
    for (int slot = 0; slot < MAX_SLOT_PENS; ++slot)
        SlotTouch(slot) = TouchPair{};
    m_iTouchesInUse = TOUCH_USERS;
    ForgetPens();
}

bool CKVBoardWorkBase::Pressed(int touch) const
{
    if (touch == TOUCH_POINTER)
        return m_pMouse && m_pMouse->m_bPressed;
    if (touch == TOUCH_PEN2)
        return m_pMouse && m_pMouse->m_bPressed2;
    return m_touch[touch].down;
}

void CKVBoardWorkBase::NextReport()
{
    // An idle touch's Next changes nothing.
    for (int i = 0; i < m_iTouchesInUse; ++i)
        m_touch[i].Next();
    m_iReportPen = m_pRow && m_pRow->reports == REPORTS_PER_PEN ? ReportPen() : 0;
    m_iSpokenPen = m_iReportPen;
}

void CKVBoardWorkBase::EndUnheldTouches()
{
    // An idle touch (not held, not was, not down, unsaid) is left as it is.
    for (int i = 0; i < m_iTouchesInUse; ++i)
    {
        TouchPair& t = m_touch[i];
        // Held or let go by this report, the usual case: nothing to end.
        if (t.said == TouchPair::HELD || t.said == TouchPair::LET_GO)
            continue;
        const bool spoken = m_iSpokenPen == SPEAKS_OF_ALL || (m_iSpokenPen > 0 && t.pen == m_iSpokenPen);
        if (t.said != TouchPair::UNSAID || !spoken)
        {
            if (t.said == TouchPair::UNSAID || t.said == TouchPair::LEFT)
                t.is = t.was;
            continue;
        }
        t.is = false;
        if (!t.was && !Pressed(i))
            continue;
        // No contact of this report holds it: it ends here, on its own link,
        // and the contact it followed with it.
        t.contact = TouchPair::NO_CONTACT;
        if (i == TOUCH_POINTER)
        {
            if (m_pMouse)
                m_pMouse->CancelPointer();
            ForgetTouch(TOUCH_POINTER);
        }
        else if (i == TOUCH_PEN2)
        {
            if (m_pMouse)
                m_pMouse->CancelPen2();
            ForgetTouch(TOUCH_PEN2);
        }
        else
        {
            if (t.down)
                SendPenRecord(i - TOUCH_USERS, 2, t.x, t.y);
            t.is = false;
        }
    }
}

void CKVBoardWorkBase::PointerEvent(int x, int y, int action)
{
    if (action == CMouseCtrlBase::ACTION_TOUCH)
        Touch(TOUCH_POINTER).Held(m_iReportPen);
    else if (action == CMouseCtrlBase::ACTION_RELEASE)
        Touch(TOUCH_POINTER).LetGo();
    if (!m_pMouse)
        return;
    switch (m_pRow ? m_pRow->pointer : POINTER_PLAIN)
    {
    case POINTER_SMOOTHED: m_pMouse->MouseEventSmoothed(x, y, action); break;
    case POINTER_FILTERED: m_pMouse->MouseEventFiltered(x, y, action); break;
    default: m_pMouse->MouseEvent(x, y, action); break;
    }
}

void CKVBoardWorkBase::Pen2Event(int x, int y, int action)
{
    if (action == CMouseCtrlBase::ACTION_TOUCH)
        Touch(TOUCH_PEN2).Held(m_iReportPen);
    else if (action == CMouseCtrlBase::ACTION_RELEASE)
        Touch(TOUCH_PEN2).LetGo();
    if (m_pMouse)
        m_pMouse->DualMouseEvent(x, y, action);
}

namespace
{
// A device without a time-out would divide by zero: count it as the usual 500 ms.
int ReadTimeoutOf(const CDeviceBase* device)
{
    return device && device->m_iReadTimeout > 0 ? device->m_iReadTimeout : 500;
}

int MissLimitOf(const CDeviceBase* device) { return 2000 / ReadTimeoutOf(device) - 1; }

void EntryLine(const BoardLoopRow& loop, int limit)
{
    if (loop.entryTagged)
        KVLog::Tagged(loop.entryLine, limit);
    else
        KVLog::Line(loop.entryLine, limit);
}
}

int CKVBoardWorkBase::KeepMissLimit(const CDeviceBase* device)
{
    if (s_iMissLimit.load() == 0)
    {
        const int limit = MissLimitOf(device);
        int expected = 0;
        s_iMissLimit.compare_exchange_strong(expected, limit);
    }
    return s_iMissLimit.load();
}

void CKVBoardWorkBase::BeginLoop()
{
    const BoardLoopRow& loop = Loop();
    // Only a loop that uses the process's limit fixes it (the first one to
    // ask does): counting with it, or printing it.
    const bool printsLimit = loop.entryLine && std::strstr(loop.entryLine, "%d");
    const int limit = (loop.countsMisses && !loop.ownMissLimit) || printsLimit ? KeepMissLimit(m_pDev) : 0;
    m_iOwnMissLimit = MissLimitOf(m_pDev);
    if (loop.entryLine && !loop.entryAfterStart)
        EntryLine(loop, limit);
    if (loop.startAtBegin)
        SendStart();
    if (loop.entryLine && loop.entryAfterStart)
        EntryLine(loop, limit);
    m_bLoopHardKeys = m_pDev && m_pDev->m_bHardKeys;
    m_iMisses = 0;
    m_bConnected = true;
    OnLoopBegin();
}

void CKVBoardWorkBase::ReadStep()
{
    RunPosted();
    if (!m_pData || WaitingForStop())
        return;
    const BoardLoopRow& loop = Loop();
    std::memset(m_pData, 0, static_cast<size_t>(m_iLen));
    const int n = Read(m_pData, m_iLen);
    const int accepted = loop.shortLen > 0 && n == loop.shortLen ? n : loop.acceptLen > 0 ? loop.acceptLen : m_iLen;
    const ReadOutcome got = SortRead(n, accepted);
    m_iReportLen = got == ReadOutcome::REPORT ? n : 0;
    if (got == ReadOutcome::NOTHING)
    {
        if (loop.countsMisses)
            CountMiss(loop);
        else
            CountSilence(loop);
        OnSilence();
    }
    else if (got == ReadOutcome::DROPPED)
        SignOfLife(loop);
    else if (got == ReadOutcome::REPORT)
    {
        SignOfLife(loop);
        if (loop.hexLineEnds > 0)
        {
            KVLog::Bytes(m_pData, loop.acceptLen > 0 ? loop.acceptLen : m_iLen);
            for (int i = 1; i < loop.hexLineEnds; ++i)
                KVLog::Line("%s", "");
        }
        HandleReport();
        // A report the board read itself meanwhile (an exchange at its
        // return) comes after the one that brought it back.
        while (m_bReportQueued)
        {
            m_bReportQueued = false;
            std::memcpy(m_pData, m_queuedReport.data(), m_queuedReport.size());
            HandleReport();
        }
    }
    if (loop.pauseUs > 0)
        KVClock::PauseUs(loop.pauseUs);
}

void CKVBoardWorkBase::SignOfLife(const BoardLoopRow& loop)
{
    if (!m_bConnected)
    {
        if (loop.headCheckOnReturn)
            OnCommand(HEAD_CHECK, 0);
        BoardServices().SendConnectToSoft(true);
        m_bConnected = true;
    }
    m_iMisses = 0;
    m_iSilentReads = 0;
    m_bSilenceEnded = false;
}

void CKVBoardWorkBase::CountMiss(const BoardLoopRow& loop)
{
    KVClock::SleepMs(1);
    if (m_iMisses < INT_MAX)
        ++m_iMisses;
    const int limit = loop.ownMissLimit ? m_iOwnMissLimit : s_iMissLimit.load();
    if (m_iMisses > limit && loop.startAfterMisses)
        SendStart();
    if (m_iMisses == 3 * limit)
    {
        BoardServices().SendConnectToSoft(false);
        if (loop.timeLimitLine)
            KVLog::Line("TIME_LIMIT");
        g_bSoftStarted = false;
        m_bConnected = false;
        // No lift will come from a board that is gone.
        EndTouches();
    }
}

void CKVBoardWorkBase::CountSilence(const BoardLoopRow& loop)
{
    if (m_iSilentReads < INT_MAX)
        ++m_iSilentReads;
    if (m_iSilentReads == 1)
        m_uSilentSinceMs = KVClock::NowMs();
    if (m_bSilenceEnded)
        return;
    // The point where a counting row reports its board lost: three times
    // the limit of reads that each wait out the device's time-out, or, on a
    // device whose reads do not wait (the camera), that long by the clock.
    const int lostAt = 3 * std::max(1, MissLimitOf(m_pDev));
    const bool lost = loop.pauseUs > 0
                          ? KVClock::NowMs() - m_uSilentSinceMs >=
                                static_cast<std::uint64_t>(lostAt) * static_cast<std::uint64_t>(ReadTimeoutOf(m_pDev))
                          : m_iSilentReads >= lostAt;
    if (!lost)
        return;
    m_bSilenceEnded = true;
    EndTouches();
}

bool CKVBoardWorkBase::Decode()
{
    // A report is checked once, where its bytes are framed: by a serial
    // device that finds reports in its stream by their check, else here.
    const bool checked = !Loop().checksReports || (m_pDev && m_pDev->CheckedReportLength() == m_iLen);
    return (checked || CheckReport()) && ParseReport();
}

void CKVBoardWorkBase::HandleReport()
{
    if (!Decode())
        return;
    NextReport();
    Route();
    EndUnheldTouches();
}

void CKVBoardWorkBase::QueueReport(const unsigned char* bytes, int length)
{
    if (!bytes || length <= 0 || m_iLen <= 0)
        return;
    m_queuedReport.assign(static_cast<size_t>(m_iLen), 0);
    std::memcpy(m_queuedReport.data(), bytes, static_cast<size_t>(std::min(length, m_iLen)));
    m_bReportQueued = true;
}

void CKVBoardWorkBase::Route()
{
    // The classes of their own read loop go by state.
    if (m_pRow && m_pRow->ownReadLoop)
    {
        DispatchByState();
        return;
    }
    const int kind = ReportKind();
    const bool touch = kind == REPORT_TOUCH_T || kind == REPORT_TOUCH_S;
    const bool release = kind == REPORT_RELEASE_T || kind == REPORT_RELEASE_S;
    // Keys, sizes and codes tell nothing of the touches.
    if (!touch && !release)
        ReportSaysNothing();
    // Keys are not part of the touch that ended a calibration.
    if (!((touch || release) && DropCalibrationTail(touch)))
        Dispatch(kind);
}

ReadOutcome CKVBoardWorkBase::SortRead(int result, int accepted)
{
    m_reads.CapPauses(ReadTimeoutOf(m_pDev));
    const ReadOutcome got = m_reads.Sort(result, accepted, m_pDev && m_pDev->m_bGone, m_pDev && m_pDev->m_bDropped);
    m_reads.Settle(m_strWorkType);
    if (got == ReadOutcome::GONE)
    {
        KVLog::Tagged("%s: the device is gone, waiting for the stop",
                      static_cast<const char*>(m_strWorkType.utf8_str()));
        // No report will lift what is down now.
        EndTouches();
    }
    return got;
}

bool CKVBoardWorkBase::WaitingForStop()
{
    if (!m_reads.Gone())
        return false;
    KVClock::SleepMs(GONE_PAUSE_MS);
    return true;
}

void CKVBoardWorkBase::Dispatch(int kind)
{
    switch (kind)
    {
    case REPORT_TOUCH_T: OnTouchT(); break;
    case REPORT_TOUCH_S: OnTouchS(); break;
    case REPORT_RELEASE_T: OnReleaseT(); break;
    case REPORT_RELEASE_S: OnReleaseS(); break;
    case REPORT_FRONT_KEY: OnFrontKey(); break;
    case REPORT_BACK_KEY: OnBackKey(); break;
    case REPORT_SIZE: OnSizeReport(); break;
    case REPORT_KIND7: OnReportKind7(); break;
    case REPORT_KIND8: OnReportKind8(); break;
    case REPORT_KIND9: OnReportKind9(); break;
    default:
        if (m_bLoopHardKeys)
            OnKeyCode();
        break;
    }
}

void CKVBoardWorkBase::DispatchByState()
{
    const int state = m_state.load();
    if (Calibrating(state))
        OnOrient();
    else if (state == STATE_NORMAL)
    {
        if (m_bDualFull.load())
            OnDualFull();
        else if (m_bDualSplit.load())
            OnDualSplit();
        else
            OnCommon();
    }
}

void CKVBoardWorkBase::CompleteCalibration(int mode, bool announce)
{
    if (announce)
        KVLog::Line("....return true");
    KVClock::SleepMs(1000);
    const PointI p = m_pConversion ? m_pConversion->Convert(m_dRawX, m_dRawY) : PointI{};
    m_iScreenX = p.x;
    m_iScreenY = p.y;
    if (m_pMouse)
        m_pMouse->MouseEvent(p.x, p.y, CMouseCtrlBase::ACTION_MOVE);
    KVClock::SleepMs(2000);
    if (mode == COrientProcess::MODE_SCREEN)
    {
        if (m_pConversion)
            m_pConversion->Update();
    }
    else if (mode == COrientProcess::MODE_SIDEKEY && m_pSidekey)
    {
        m_pSidekey->Load();
        m_pSidekey->ComputeKeySize();
    }
    EndTouches();
    m_state = STATE_NORMAL;
    // The collector needs fewer reports than a finger stays down: the rest
    // of this touch has queued up during the pauses.
    m_bCalibrationTail = true;
}

bool CKVBoardWorkBase::DropCalibrationTail(bool contactDown)
{
    if (!m_bCalibrationTail)
        return false;
    if (!contactDown)
        m_bCalibrationTail = false;
    // Not input: it tells nothing of the touches either.
    ReportSaysNothing();
    return true;
}

bool CKVBoardWorkBase::StartDual(bool full, int port)
{
    // A new link in place of a running session's: its pens come up first,
    // over the link they were drawn on.
    const bool running = m_bDualFull || m_bDualSplit;
    if (running)
        EndPens();
    if (!BoardServices().CreateDualSock(port))
    {
        // The old link went with the attempt: a running session ends with it.
        KVLog::Tagged("the dual link to port %d could not be made: %s", port,
                      running ? "the dual mode ends" : "the mode stays as it was");
        if (running)
        {
            m_bDualSplit = false;
            m_bDualFull = false;
            BoardServices().DestroyDualSock();
        }
        return false;
    }
    (full ? m_bDualFull : m_bDualSplit) = true;
    return true;
}

void CKVBoardWorkBase::StopDual()
{
    m_bDualSplit = false;
    m_bDualFull = false;
    // Over the link they were drawn on, so the next session starts with presses.
    EndPens();
    BoardServices().DestroyDualSock();
}

void CKVBoardWorkBase::SetContactCount(int) {}

bool CKVBoardWorkBase::Init(CDeviceBase* device)
{
    m_pDev = device;
    if (m_pDev)
        m_pDev->SetReportCheck(static_cast<ReportCheck>(TraitsOfWorkType(m_strWorkType).serialCheck));
    SaveDevicePath();
    KVLog::Line("---------------------m_strWorkType: %s", static_cast<const char*>(m_strWorkType.utf8_str()));

    m_pConversion = CreateConversion(m_strWorkType, "coordinate");
    if (m_pConversion)
        m_pConversion->Refresh();
    m_pMouse = CreateMouseCtrl(m_strWorkType);
    if (m_pMouse)
        m_pMouse->LoadConfig();
    m_pOrient = new COrientProcess(m_strWorkType);
    bool hardKeys = m_pDev && m_pDev->m_bHardKeys;
    m_pSidekey = new CSidekeyProcess(hardKeys, m_strWorkType);
    m_pSidekey->Load();
    // The deferred back key ends with the side-key window, on the work thread.
    m_pSidekey->SetRightClick([this] {
        if (m_pMouse)
            m_pMouse->MouseEvent(0, 0, CMouseCtrlBase::ACTION_RIGHT_CLICK);
    });

    CConfigXML config;
    config.Load(kConfigPath);
    config.SetAttribute("Global", "CurrentRun", "TYPE", m_strWorkType.utf8_str());
    config.SetInt(m_strWorkType.utf8_str(), "Flag", "Is_Had_Hand", hardKeys ? 1 : 0);
    config.Save();
    config.Close();

    delete[] m_pData;
    m_pData = new unsigned char[static_cast<size_t>(m_iLen > 0 ? m_iLen : 0)]();
    return true;
}

void CKVBoardWorkBase::SaveDevicePath()
{
    if (!m_pDev || m_pDev->m_info.pDevPath.empty())
        return;
    CConfigXML config;
    config.Load(kConfigPath);
    config.SetAttribute("Global", "Device", "path", m_pDev->m_info.pDevPath.c_str());
    config.Save();
    config.Close();
}

void CKVBoardWorkBase::Teardown()
{
    CConfigXML config;
    config.Load(kConfigPath);
    config.SetAttribute("Global", "CurrentRun", "TYPE", "");
    config.Save();
    config.Close();

    if (m_pDev)
    {
        m_pDev->Close();
        delete m_pDev;
        m_pDev = nullptr;
    }
    delete m_pMouse;
    m_pMouse = nullptr;
    delete m_pConversion;
    m_pConversion = nullptr;
    delete m_pOrient;
    m_pOrient = nullptr;
    delete m_pSidekey;
    m_pSidekey = nullptr;
    delete[] m_pData;
    m_pData = nullptr;
}

bool CKVBoardWorkBase::CheckReport() { return HeadXor8Passes(m_pData, m_iLen); }

int CKVBoardWorkBase::ReportKind() { return REPORT_NONE; }

bool CKVBoardWorkBase::ParseReport() { return false; }

void CKVBoardWorkBase::TakeContacts(const BoardFrame& frame)
{
    TakeContacts(frame.contacts[0], frame.contacts[1]);
}

void CKVBoardWorkBase::TakeContacts(const Contact& c1, const Contact& c2)
{
    m_iStatus1 = c1.status;
    m_iX1 = c1.x;
    m_iY1 = c1.y;
    m_iStatus2 = c2.status;
    m_iX2 = c2.x;
    m_iY2 = c2.y;
}

int CKVBoardWorkBase::Read(unsigned char* buffer, int length)
{
    if (!m_pDev)
        return -1;
    return m_timers.Read(*this, *m_pDev, m_bRawReports, buffer, length);
}

int CKVBoardWorkBase::Write(const unsigned char* buffer, int length)
{
    if (m_bRawReports)
        return m_pDev ? m_pDev->WriteRaw(buffer, length) : -1;
    if (!m_pDev)
    {
        KVLog::Line("m_pDev = NULL");
        return -1;
    }
    return m_pDev->Write(buffer, length);
}

int CKVBoardWorkBase::SendStart()
{
    if (m_bRawReports && m_pRow)
        return WriteRowStart(m_pDev, *m_pRow, m_iLen);
    return m_pDev ? m_pDev->SendQuery() : -1;
}

int CKVBoardWorkBase::LoadConfig() { return 0; }
int CKVBoardWorkBase::LoadPenKeys() { return 0; }
void CKVBoardWorkBase::OnOrient() {}
void CKVBoardWorkBase::OnCommon() {}
void CKVBoardWorkBase::OnDualFull() {}
void CKVBoardWorkBase::OnDualSplit() {}
void CKVBoardWorkBase::OnTouchT() {}
void CKVBoardWorkBase::OnTouchS() {}
void CKVBoardWorkBase::OnReleaseT() {}
void CKVBoardWorkBase::OnReleaseS() {}
void CKVBoardWorkBase::OnFrontKey() {}
void CKVBoardWorkBase::OnBackKey() {}
void CKVBoardWorkBase::OnSizeReport() {}
void CKVBoardWorkBase::OnReportKind7() {}
void CKVBoardWorkBase::OnReportKind9() {}
void CKVBoardWorkBase::OnReportKind8() {}

bool CKVBoardWorkBase::SideKeyHit(int x, int y, int user)
{
    if (!m_pSidekey)
        return false;
    int zone = m_pSidekey->HitTest(x, y);
    if (zone < 0)
        return false;
    if (user == 1 || user == 2)
        PressKeyOnce(zone, user);
    return true;
}

bool CKVBoardWorkBase::PressKeyOnce(int zone, int user) { return PressKeyOnce(zone, user, KeyLatch(user)); }

bool CKVBoardWorkBase::PressKeyOnce(int zone, int user, int& latch)
{
    if (latch || !m_pSidekey)
        return false;
    m_pSidekey->PressKey(zone, user);
    latch = 1;
    return true;
}

void CKVBoardWorkBase::ZoneKeyReport(int zone, int user, bool lifted, bool touched)
{
    ZoneKeyReport(zone, user, lifted, touched, KeyLatch(user));
}

void CKVBoardWorkBase::ZoneKeyReport(int zone, int user, bool lifted, bool touched, int& latch)
{
    if (lifted)
        latch = 0;
    else if (touched)
        PressKeyOnce(zone, user, latch);
}

void CKVBoardWorkBase::ReleaseForKey(bool pointer, bool pen2)
{
    const int latch1 = m_bKeyLatch1;
    const int latch2 = m_bKeyLatch2;
    if (pointer)
        OnReleaseT();
    if (pen2)
        OnReleaseS();
    m_bKeyLatch1 = latch1;
    m_bKeyLatch2 = latch2;
}

bool CKVBoardWorkBase::OnCommand(int code, int value)
{
    switch (code)
    {
    case END_ORIENT:
        // Nothing is down: while calibrating, touches only feed the collector.
        if (value == 0)
            m_state = STATE_NORMAL;
        return true;
    // The collector is reset before the state lets the work thread feed it:
    // a touch in between must not finish the last tool's collection.
    case START_ORIENT:
        if (m_pOrient)
            m_pOrient->Start(value, COrientProcess::MODE_SCREEN);
        m_state = STATE_SCREEN_CALIBRATION;
        // A touch of the desktop does not go on as a calibration sample.
        EndTouches();
        return true;
    case START_KEY_ORIENT:
        if (m_pOrient)
            m_pOrient->Start(value, COrientProcess::MODE_SIDEKEY);
        m_state = STATE_SIDEKEY_CALIBRATION;
        EndTouches();
        return true;
    case RELOAD_SIDEKEY:
        if (m_pSidekey)
            m_pSidekey->ReloadEnable();
        return true;
    default:
        return false;
    }
}

bool CKVBoardWorkBase::Command(int code, int value)
{
    std::lock_guard<std::mutex> lock(m_commandMutex);
    if (!RowAccepts(m_pRow, code, value, m_bSizeTestAsked))
        return false;
    if (code == SIZE_TEST)
        m_bSizeTestAsked = value == 1;
    PostToWork([this, code, value] { OnCommand(code, value); });
    return true;
}

CKVBoardWorkBase* CKVBoardWorkBase::CreateWorkThread(int boardType)
{
    KVLog::Line("CreateWorkThread");
    const BoardClassRow* row = FindBoardClass(boardType);
    return row && row->create ? row->create(*row) : nullptr;
}

void CKVBoardWorkBase::ReloadConversion()
{
    CConversionBase* fresh = CreateConversion(m_strWorkType, "coordinate");
    delete m_pConversion;
    m_pConversion = fresh;
    if (m_pConversion)
        m_pConversion->Refresh();
}

bool CKVBoardWorkBase::IsSameDevice(const DeviceInfo& info) const
{
    return m_pDev && m_pDev->IsSamePath(info);
}

void CKVBoardWorkBase::OnKeyCode()
{
    if (!m_pData || m_iLen < 3 || !m_pSidekey)
        return;
    auto it = m_mapKeyCode.find(m_pData[2]);
    if (it != m_mapKeyCode.end())
        m_pSidekey->StartSoftKey(it->second);
}

void CKVBoardWorkBase::OnTimerEvent(int which)
{
    if (which == CBoardServices::TIMER_RELEASE)
        OnReleaseT();
    else if (which == CBoardServices::TIMER_SIDEKEY && m_pSidekey)
        m_pSidekey->RunPendingKey();
}

void CKVBoardWorkBase::QueueTimerEvent(int which)
{
    PostToWork([this, which] { OnTimerEvent(which); });
}

void CKVBoardWorkBase::PostToWork(std::function<void()> fn)
{
    std::lock_guard<std::mutex> lock(m_postMutex);
    m_posted.push_back(std::move(fn));
    m_bPosted.store(true, std::memory_order_release);
}

void CKVBoardWorkBase::RunPosted()
{
    // A post that comes just after this look runs at the next pass, as one
    // that came just after the lock would.
    if (!m_bPosted.load(std::memory_order_acquire))
        return;
    std::vector<std::function<void()>> posted;
    {
        std::lock_guard<std::mutex> lock(m_postMutex);
        if (m_posted.empty())
            return;
        posted.swap(m_posted);
        m_bPosted.store(false, std::memory_order_relaxed);
    }
    for (const auto& fn : posted)
        fn();
    posted.clear();
    // The storage back for the next posts, unless some came meanwhile: a
    // post then allocates nothing.
    std::lock_guard<std::mutex> lock(m_postMutex);
    if (m_posted.empty())
        m_posted.swap(posted);
}
