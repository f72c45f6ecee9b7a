/*
 * Handles the GAN family of touch boards. A raw report is checked and decoded into m_frame,
 * TakeContacts hands its contacts on, and Route sends the result to calibration, to side keys, to
 * multi-touch tracking in either dual mode, or to single-pointer handling. Multi-touch collects
 * the contacts that are down in m_vecPoints, runs them through the tracker and the pen slots, and
 * sends them out through DispatchTracked. GAN adds a second pen user and the split mode's sides.
 * GANB and GANC use the shared code as their row sets it. GANCWZ also takes key reports, told
 * apart by their length, and frames spread over two reports. The atomics set by OnCommand are read
 * by the touch paths on each report.
 */
#include "KVBoardWorkGanFamily.h"

#include "BoardFactory.h"
#include "BoardServices.h"
#include "ConfigPath.h"
#include "Contact.h"
#include "Conversion.h"
#include "DeviceBase.h"
#include "DriverSet.h"
#include "GanDecoder.h"
#include "GanSplitRouter.h"
#include "KVClock.h"
#include "KVLog.h"
#include "MouseCtrlBase.h"
#include "OrientProcess.h"
#include "SidekeyProcess.h"
#include "SplitRouter.h"
#include "WorkCommand.h"

#include <algorithm>
#include <cstring>

namespace
{
// Trace lines that Route writes when the multi-touch branch or the common branch runs, each gated
// by a row flag.
constexpr const char* kMultiTouchLine = "onfull................";
constexpr const char* kCommonLine = "oncommon................";

// In split mode ZoneKey gives zone 15 to user 2 and zone 13 to user 1. Outside split mode every
// zone goes to user 1.
constexpr int ZONES_PER_USER = 14;   // zones 0-13 are user 1's, 14-27 user 2's
// The key-state values of a GANCWZ key report, compared with m_frame.keyState.
constexpr int KEY_PRESSED = 0xFF;
constexpr int KEY_RELEASED = 0x00;

// The integer mean of width and height, truncated. For example, width 9 and height 4 give 6.
int SizeOf(const Contact& c) { return (c.width + c.height) / 2; }
}

// m_pens gets the row's pen count, the pointer's touch and slot 0's touch. m_gan takes the row's
// GAN switches, which steer most branches below.
CKVBoardWorkGanFamily::CKVBoardWorkGanFamily(const BoardClassRow& row)
    : CKVBoardWorkBase(&row), m_pens(row.pens, Touch(TOUCH_POINTER), &SlotTouch(0)), m_gan(row.gan)
{
    m_bRawReports = true;
    // The screen size is read once here, and OnScreen tests against these values.
    BoardServices().GetScreenSize(m_iScreenW, m_iScreenH);
    m_vecPoints.reserve(PointTracker::MAX_POINTS * 2);
}

CKVBoardWorkGanFamily::~CKVBoardWorkGanFamily() = default;

bool CKVBoardWorkGanFamily::Init(CDeviceBase* device)
{
    if (!LoadConfig())
    {
        m_pDev = device;   // owned from here on: Teardown closes it
        return false;
    }
    // The base Init runs only after the driver set has been loaded.
    if (!CKVBoardWorkBase::Init(device))
        return false;
    // The board must have taken the start report; one that never does is given up.
    for (int attempt = 1; attempt <= INIT_START_ATTEMPTS; ++attempt)
    {
        // The start report counts as taken only when SendStart returns the full length m_iLen.
        if (SendStart() == m_iLen)
            return true;
        // The pause comes only between attempts, so a board that never answers costs one pause
        // fewer than the number of attempts.
        if (attempt < INIT_START_ATTEMPTS)
            KVClock::SleepMs(INIT_START_PAUSE_MS);
    }
    KVLog::Line("%s: the board did not take the start report", Row()->className);
    return false;
}

bool CKVBoardWorkGanFamily::CheckReport() { return GanReportPasses(m_pData, m_iReportLen, m_gan.reportId); }

bool CKVBoardWorkGanFamily::ParseReport()
{
    // The decoder is given the row's number of contact slots. A frame that fails to decode drops
    // the report before TakeContacts.
    if (!ParseGanReport(m_pData, Row()->contactSlots, m_frame))
        return false;
    TakeContacts(m_frame);
    return true;
}

int CKVBoardWorkGanFamily::ReportKind() { return REPORT_OWN_LOOP; }

// The current values go in as the starting values of ReadDriverSet, and its result is written
// back. It returns 1 in every case, so RELOAD_DRIVERSET reports success.
int CKVBoardWorkGanFamily::LoadConfig()
{
    DriverSetValues v;
    v.value1 = m_iValue1.load();
    v.value2 = m_iValue2.load();
    v.gesture = m_bGesture.load();
    v = ReadDriverSet(m_strWorkType, v);
    m_iValue1 = v.value1;
    m_iValue2 = v.value2;
    m_bGesture = v.gesture;
    // The row picks between the plain trace lines and the single compact line.
    if (m_gan.traceLines)
    {
        KVLog::Line("%s", kConfigPath);
        KVLog::Line("%s", static_cast<const char*>(m_strWorkType.utf8_str()));
        KVLog::Line("VALUE1=%d VALUE2=%d m_bGesture=%d", v.value1, v.value2, v.gesture);
    }
    else
        KVLog::Tarvoquen("VALUE1>>%d  VALUE2>>%d  m_bGesture>>%d", v.value1, v.value2, v.gesture);
    return 1;
}

// The order is calibration first, then silence in any other non-normal state, then dropping a
// calibration tail, then side keys if the row puts them first, then multi-touch in either dual
// mode, else the common single pointer.
void CKVBoardWorkGanFamily::Route()
{
    const int state = m_state.load();
    if (Calibrating(state))
    {
        if (m_gan.traceLines)
            KVLog::Line("ONORIENT");
        OnOrient();
        return;
    }
    if (state != STATE_NORMAL)
    {
        ReportSaysNothing();
        return;
    }
    if (DropTail())
        return;
    if (m_gan.sideKeysFirst && HandleSideKeys())
        return;
    if (m_bDualFull.load() || m_bDualSplit.load())
    {
        OnMultiTouch();
        if (m_gan.traceLines)
            KVLog::Line("%s", kMultiTouchLine);
    }
    else
    {
        OnCommon();
        if (m_gan.commonLine)
            KVLog::Line("%s", kCommonLine);
    }
}

// True when any decoded contact has the row's down status. DropTail passes this to
// DropCalibrationTail.
bool CKVBoardWorkGanFamily::AnyDown() const
{
    for (int i = 0; i < m_frame.count; ++i)
        if (m_frame.contacts[i].status == m_gan.downStatus)
            return true;
    return false;
}

bool CKVBoardWorkGanFamily::DropTail() { return DropCalibrationTail(AnyDown()); }

bool CKVBoardWorkGanFamily::OrientUp() const { return m_iStatus1 == CONTACT_UP; }

void CKVBoardWorkGanFamily::OnOrient()
{
    // Which calibration this is must be known before the waits below: the
    // tool exits on its last "fin" and its disconnect clears m_state.
    const int mode = m_state.load();
    const bool trace = m_gan.traceLines;
    if (trace)
        KVLog::Line("x=%d,y=%d,s=%x", m_iX1, m_iY1, static_cast<unsigned>(m_iStatus1));
    // A lift resets the orientation touch, so the next press gives a fresh sample and nothing else
    // happens on the lift.
    if (OrientUp())
    {
        if (trace)
            KVLog::Line("m_is[0] == 0x00...");
        if (m_pOrient)
            m_pOrient->ResetTouch();
        return;
    }
    if (trace)
        KVLog::Line("orient ing...");
    // The raw point is recorded even when no sample is taken.
    m_dRawX = m_iX1;
    m_dRawY = m_iY1;
    if (trace)
        KVLog::Line("x=%d,y=%d", m_iX1, m_iY1);
    // Only when AddSample returns true is the calibration completed, and it uses the mode read on
    // entry.
    if (!Calibrating(mode) || !m_pOrient || !m_pOrient->AddSample(m_iX1, m_iY1))
        return;
    if (trace)
        KVLog::Line("m_state ==%d....return true", m_state.load());
    CompleteCalibration(mode, Row()->returnLine);
}

// With the midpoint rule, both contacts down at (101,200) and (300,400) give raw (200,300) by
// integer halving. With the contact-1 rule, contact 1 down is used whatever contact 2 does. Under
// any other rule, two contacts down fall through to a release.
void CKVBoardWorkGanFamily::OnCommon()
{
    if (DropTail())
        return;
    const int down = m_gan.downStatus;
    const bool one = m_iStatus1 == down && m_iStatus2 == CONTACT_UP;
    const bool two = m_iStatus1 == down && m_iStatus2 == down;
    if (m_gan.commonRule == GAN_COMMON_MIDPOINT && two)
    {
        m_dRawX = (m_iX1 + m_iX2) / 2;
        m_dRawY = (m_iY1 + m_iY2) / 2;
        OnTouchT();
    }
    else if (one || (m_gan.commonRule == GAN_COMMON_CONTACT1 && m_iStatus1 == down))
    {
        m_dRawX = m_iX1;
        m_dRawY = m_iY1;
        OnTouchT();
    }
    else
        OnReleaseT();
}

PointI CKVBoardWorkGanFamily::ConvertRaw(double x, double y)
{
    // Without a conversion every point maps to a default-built PointI.
    return m_pConversion ? m_pConversion->Convert(x, y) : PointI{};
}

bool CKVBoardWorkGanFamily::OnScreen(const PointI& p, bool inclusive) const
{
    // The inclusive test takes the edges, so x = 0 or x = width passes. The exclusive test rejects
    // both.
    if (inclusive)
        return p.x >= 0 && p.x <= m_iScreenW && p.y >= 0 && p.y <= m_iScreenH;
    return p.x > 0 && p.x < m_iScreenW && p.y > 0 && p.y < m_iScreenH;
}

void CKVBoardWorkGanFamily::OnTouchT()
{
    // The side-key test uses the raw point truncated to integers, before any conversion.
    if (KeyTakes(static_cast<int>(m_dRawX), static_cast<int>(m_dRawY), TOUCH_POINTER))
        return;
    const PointI p = ConvertRaw(m_dRawX, m_dRawY);
    m_iScreenX = p.x;
    m_iScreenY = p.y;
    // A point off the screen moves nothing; the touch goes on.
    Hold(TOUCH_POINTER);
    // The bounds test runs only when the row sets touchBounds, and it excludes the edges.
    if (m_gan.touchBounds && !OnScreen(p, false))
        return;
    // Without size recognition each point goes out at once and the hold-back buffer is bypassed.
    if (!SizeRecognitionOn(m_bSizeTest.load(), m_bGesture.load()))
    {
        PointerEvent(p.x, p.y, CMouseCtrlBase::ACTION_TOUCH);
        return;
    }
    HeldPoint out[3];
    int count = 0;
    // The hold-back buffer keeps points until it reaches a decision. On HOLD_DECIDE the size is
    // reported once for the touch. Whatever Add hands back in out, up to three points, is then
    // sent in order.
    if (m_holdBack.Add(p.x, p.y, out, count) == CHoldBack::HOLD_DECIDE)
    {
        // Contact 1 alone is measured, also when two contacts gave the point.
        const int size = SizeOf(m_frame.contacts[0]) / m_gan.touchSizeDivisor;
        // For example, width 10 and height 6 give 8, and with a divisor of 2 the reported size is
        // 4.
        ReportSize(size, m_bSizeTest.load(), m_bGesture.load(), m_iValue1.load(), m_iValue2.load(),
                   SizeRule{1.0, Row()->touchGate});
        m_bNewTouch = false;
    }
    for (int i = 0; i < count; ++i)
        PointerEvent(out[i].x, out[i].y, CMouseCtrlBase::ACTION_TOUCH);
}

// Clearing the pointer latch lets the next touch fire a key again. The release goes out at the
// last screen point. The hold-back reset and m_bNewTouch make the next touch be measured anew.
void CKVBoardWorkGanFamily::OnReleaseT()
{
    if (m_pOrient)
        m_pOrient->ResetTouch();
    m_bKeyLatch1 = 0;
    PointerEvent(m_iScreenX, m_iScreenY, CMouseCtrlBase::ACTION_RELEASE);
    m_holdBack.Reset();
    m_bNewTouch = true;
}

// The user argument is ignored, and every hit is tested as the pointer.
bool CKVBoardWorkGanFamily::SideKeyHit(int x, int y, int) { return KeyTakes(x, y, TOUCH_POINTER); }

void CKVBoardWorkGanFamily::ReleaseTaken(TouchUser caller)
{
    // A key only releases a touch that its caller is holding. The two flags pick the pointer or
    // pen 2.
    if (Touch(caller).is)
        ReleaseForKey(caller == TOUCH_POINTER, caller != TOUCH_POINTER);
}

bool CKVBoardWorkGanFamily::KeyTakes(int x, int y, TouchUser caller)
{
    if (!m_bDualSplit.load())
    {
        // Every point of a touch whose key has fired is swallowed until its
        // release; pen 2 keeps a latch of its own, so that neither the
        // pointer's lift nor its points clear or read it.
        int& latch = KeyLatch(caller == TOUCH_PEN2 ? 2 : 1);
        if (latch)
            return true;
        const int zone = m_pSidekey ? m_pSidekey->HitTest(x, y) : -1;
        if (zone < 0)
            return false;
        ReleaseTaken(caller);
        PressKeyOnce(zone, 1, latch);
        return true;
    }
    // In split mode there is no latch, so each point on a zone reports a press through ZoneKey.
    const int zone = m_pSidekey ? m_pSidekey->HitTest(x, y) : -1;
    if (zone < 0)
        return false;
    ReleaseTaken(caller);
    ZoneKey(zone, false, true);
    return true;
}

void CKVBoardWorkGanFamily::ZoneKey(int zone, bool released, bool pressed)
{
    ZoneKeyReport(zone, m_bDualSplit.load() && zone >= ZONES_PER_USER ? 2 : 1, released, pressed);
}

bool CKVBoardWorkGanFamily::HandleSideKeys()
{
    if (!m_pSidekey)
        return false;
    // Only contact 1's point is tested against the zones.
    const int zone = m_pSidekey->HitTest(m_iX1, m_iY1);
    if (zone < 0)
        return false;
    const int status = m_iStatus1;
    // Also a touch that ends on the zone: its lift never reaches the touch handling.
    if (m_bDualFull.load() || m_bDualSplit.load())
        ReleaseTakenContact();
    else
        ReleaseTaken(TOUCH_POINTER);
    // Contact-up gives a release and the row's down status gives a press. Any other status passes
    // both as false.
    ZoneKey(zone, status == CONTACT_UP, status == m_gan.downStatus);
    return true;
}

void CKVBoardWorkGanFamily::ReleaseTakenContact()
{
    // The tracker follows the contacts here: the report goes on without
    // contact 1, so that its touch (the pointer's or a pen's) ends and the
    // others go on. The latches stay, so the key still fires once.
    const int latch1 = m_bKeyLatch1;
    const int latch2 = m_bKeyLatch2;
    // Both fields are set to up, because OnMultiTouch reads m_iStatus1 and TrackContact reads the
    // frame's status.
    m_frame.contacts[0].status = CONTACT_UP;
    m_iStatus1 = CONTACT_UP;
    OnMultiTouch();
    // The latches are restored because OnMultiTouch clears latch 1 when contact 1 is up.
    m_bKeyLatch1 = latch1;
    m_bKeyLatch2 = latch2;
}

void CKVBoardWorkGanFamily::DecideSize(int v)
{
    // A touch is measured only while m_bNewTouch is set, so once per touch.
    if (!SizeRecognitionOn(m_bSizeTest.load(), m_bGesture.load()) || !m_bNewTouch)
        return;
    // The size is scaled by the row's multiFactor and passed with the always gate.
    const int scaled = ScaleSize(v, m_gan.multiFactor);
    const SizeClass c = ReportSize(scaled, m_bSizeTest.load(), m_bGesture.load(), m_iValue1.load(), m_iValue2.load(),
                                   SizeRule{1.0, SIZE_GATE_ALWAYS});
    if (c == SIZE_PEN)
        KVLog::Line("****pen****");
    else if (c == SIZE_MOUSE)
        KVLog::Line("****mouse****");
    else if (c == SIZE_ERASER)
        KVLog::Line("earh");
    m_bNewTouch = false;
}

void CKVBoardWorkGanFamily::OnMultiTouch()
{
    m_vecPoints.clear();
    // Up or down is judged by contact 1 alone. When it is up, the latch and the new-touch flag are
    // reset for the next touch.
    const bool down = m_iStatus1 != CONTACT_UP;
    if (!down)
    {
        m_bKeyLatch1 = 0;
        m_bNewTouch = true;
    }
    for (int i = 0; i < m_frame.count; ++i)
        TrackContact(m_frame.contacts[i]);
    // The tracker gets the collected points before ChoosePointer and the dispatch read them.
    m_tracker.Track(m_vecPoints);
    if (m_gan.idLines)
        KVLog::Line("mouseid: %d----%d", m_pens.PointerId(), m_pens.PenId(1));
    m_pens.ChoosePointer(m_vecPoints);
    // The size is measured from contact 1 only, and only while it is down.
    if (down)
        DecideSize(SizeOf(m_frame.contacts[0]));
    DispatchTracked();
    // Clearing here makes the next report, and a nested call from ReleaseTakenContact, start
    // empty.
    m_vecPoints.clear();
}

void CKVBoardWorkGanFamily::TrackContact(const Contact& c)
{
    // Contacts without the row's down status add no point. m_iScreenX/Y are left at the last
    // contact converted.
    if (c.status != m_gan.downStatus)
        return;
    m_dRawX = c.x;
    m_dRawY = c.y;
    const PointI p = ConvertRaw(m_dRawX, m_dRawY);
    m_iScreenX = p.x;
    m_iScreenY = p.y;
    // With multiBounds the inclusive test applies, so edge points are kept.
    if (!m_gan.multiBounds || OnScreen(p, true))
        m_vecPoints.push_back(MakeTrackPoint(p.x, p.y));
}

void CKVBoardWorkGanFamily::ForgetTouches()
{
    m_holdBack.Reset();
    m_bNewTouch = true;
    ForgetPens();
}

void CKVBoardWorkGanFamily::ForgetPens()
{
    m_tracker.Reset();
    m_pens.Reset();
    m_vecPoints.clear();
}

// Only the pointer has hold-back state here, so requests for the other users do nothing.
void CKVBoardWorkGanFamily::ForgetTouch(TouchUser user)
{
    if (user != TOUCH_POINTER)
        return;
    m_holdBack.Reset();
    m_bNewTouch = true;
}

// The sink turns the pen slots' callbacks into board events. A pointer lift goes through
// OnReleaseT, so its latch, hold-back and new-touch state reset as for a single touch.
void CKVBoardWorkGanFamily::DispatchTracked()
{
    struct Sink final : PenSlotsSink
    {
        CKVBoardWorkGanFamily& b;
        explicit Sink(CKVBoardWorkGanFamily& board) : b(board) {}
        void PointerMove(int x, int y) override
        {
            b.m_iScreenX = x;
            b.m_iScreenY = y;
            b.PointerEvent(x, y, CMouseCtrlBase::ACTION_TOUCH);
        }
        void PointerLift(int x, int y) override
        {
            b.m_iScreenX = x;
            b.m_iScreenY = y;
            b.OnReleaseT();
            // When the row asks for it, a 4-byte "ssup" message is sent after each pointer lift.
            if (b.Row()->ssupOnLift)
                BoardServices().OnSend("ssup", 4);
            if (b.m_gan.liftLine)
                KVLog::Line("OnReleaseT();----------------------------------------");
        }
        void PenRecord(int slot, int record, int x, int y) override
        {
            b.SendPenRecord(slot, record, x, y);
            if (b.m_gan.idLines)
                KVLog::Line("*******ID: %d  st: %d  x: %d  y: %d", slot, record, x, y);
        }
    } sink(*this);
    m_pens.Dispatch(m_vecPoints, sink);
}

bool CKVBoardWorkGanFamily::OnCommand(int code, int value)
{
    switch (code)
    {
    case RELOAD_DRIVERSET:
        return LoadConfig() != 0;
    // A value of 1 turns the size test on. A value of 0 turns it off only if it is on. Any other
    // value, or 0 while it is off, returns false.
    case SIZE_TEST:
        if (value == 1)
        {
            m_bSizeTest = true;
            return true;
        }
        if (value == 0 && m_bSizeTest.load())
        {
            m_bSizeTest = false;
            return true;
        }
        return false;
    case START_DUAL:
        return StartDual(true, value);
    case START_DUAL_SPLIT:
        return StartDual(false, value);
    case STOP_DUAL:
        StopDual();
        return true;
    // In the family this only logs the value. GAN stores it before forwarding.
    case SET_SPLIT_MID:
        KVLog::Line("mid = %d", value);
        return true;
    default:
        return CKVBoardWorkBase::OnCommand(code, value);
    }
}

// ---- GAN ----

CKVBoardWorkGAN::CKVBoardWorkGAN() : CKVBoardWorkGAN(*FindBoardClass(BOARD_TYPE)) {}

CKVBoardWorkGAN::CKVBoardWorkGAN(const BoardClassRow& row) : CKVBoardWorkGanFamily(row) {}

// Its loop counts misses (row); its reports go by state, with no step in front.
void CKVBoardWorkGAN::Route() { CKVBoardWorkBase::Route(); }

// Contact 1 drives the pointer and contact 2 drives pen 2, each on its own.
void CKVBoardWorkGAN::OnDualFull()
{
    KVLog::Line("OnDualFull");
    if (DropTail())
        return;
    // A contact of neither status tells nothing of its touch.
    if (m_iStatus1 == CONTACT_UP || m_iStatus1 == CONTACT_DOWN)
    {
        m_dRawX = m_iX1;
        m_dRawY = m_iY1;
        if (m_iStatus1 == CONTACT_UP)
            OnReleaseT();
        else
            OnTouchT();
    }
    else
        LeaveAlone(TOUCH_POINTER);
    if (m_iStatus2 == CONTACT_UP || m_iStatus2 == CONTACT_DOWN)
    {
        // The raw point is stored for both cases, but OnReleaseS sends the last converted screen
        // point instead.
        m_ptRaw2 = PointD{double(m_iX2), double(m_iY2)};
        if (m_iStatus2 == CONTACT_UP)
            OnReleaseS();
        else
            OnTouchS();
    }
    else
        LeaveAlone(TOUCH_PEN2);
}

void CKVBoardWorkGAN::OnDualSplit()
{
    KVLog::Line("OnDualSplit");
    if (DropTail())
        return;
    // The middle comes from m_iSplitMid and the conversion's screen width, or 0 when there is no
    // conversion.
    const int mid = SplitMiddle(m_iSplitMid.load(), m_pConversion ? m_pConversion->GetScreenW() : 0);
    const PointD p1{double(m_iX1), double(m_iY1)};
    const PointD p2{double(m_iX2), double(m_iY2)};
    // Screen x is computed only for a contact that is down; otherwise 0 is passed.
    const int x1 = m_iStatus1 == CONTACT_DOWN ? ConvertRaw(p1.x, p1.y).x : 0;
    const int x2 = m_iStatus2 == CONTACT_DOWN ? ConvertRaw(p2.x, p2.y).x : 0;
    const GanSplitPlan plan = RouteGanSplit(m_iStatus1, m_iStatus2, x1, x2, mid, m_iSide1.load(), m_iSide2.load());
    // The midpoint of the two raw contacts: p1 (100,50) and p2 (300,150) give (200,100).
    const PointD m{(p1.x + p2.x) * 0.5, (p1.y + p2.y) * 0.5};
    for (int i = 0; i < plan.count; ++i)
    {
        const GanSplitStep s = plan.steps[i];
        const PointD& at = s == GAN_SPLIT_POINTER_P1 || s == GAN_SPLIT_PEN_P1   ? p1
                           : s == GAN_SPLIT_POINTER_P2 || s == GAN_SPLIT_PEN_P2 ? p2
                                                                                 : m;
        switch (s)
        {
        case GAN_SPLIT_RELEASE_T: OnReleaseT(); break;
        case GAN_SPLIT_RELEASE_S: OnReleaseS(); break;
        case GAN_SPLIT_POINTER_P1:
        case GAN_SPLIT_POINTER_P2:
        case GAN_SPLIT_POINTER_MID:
            m_dRawX = at.x;
            m_dRawY = at.y;
            OnTouchT();
            break;
        case GAN_SPLIT_PEN_P1:
        case GAN_SPLIT_PEN_P2:
        case GAN_SPLIT_PEN_MID:
            m_ptRaw2 = at;
            OnTouchS();
            break;
        }
    }
    // The sides change only when the plan says so, and otherwise keep what earlier reports set.
    if (plan.setsSides)
    {
        m_iSide1 = plan.side1;
        m_iSide2 = plan.side2;
    }
    // A user the plan does not name is left as it was.
    LeaveAlone(TOUCH_POINTER);
    LeaveAlone(TOUCH_PEN2);
}

void CKVBoardWorkGAN::OnTouchS()
{
    // The screen point is updated before the key test, so OnReleaseS has it even when a key takes
    // the point.
    m_ptScreen2 = ConvertRaw(m_ptRaw2.x, m_ptRaw2.y);
    if (KeyTakes(static_cast<int>(m_ptRaw2.x), static_cast<int>(m_ptRaw2.y), TOUCH_PEN2))
        return;
    // A point off the screen moves nothing; the touch goes on.
    Hold(TOUCH_PEN2);
    // Pen 2 is always bounded, inclusively, whatever the row's touchBounds.
    if (!OnScreen(m_ptScreen2, true))
        return;
    Pen2Event(m_ptScreen2.x, m_ptScreen2.y, CMouseCtrlBase::ACTION_TOUCH);
}

void CKVBoardWorkGAN::OnReleaseS()
{
    Pen2Event(m_ptScreen2.x, m_ptScreen2.y, CMouseCtrlBase::ACTION_RELEASE);
    // Clearing pen 2's latch lets its next touch fire a key.
    m_bKeyLatch2 = 0;
}

bool CKVBoardWorkGAN::OnCommand(int code, int value)
{
    switch (code)
    {
    case START_DUAL_SPLIT:
    {
        const bool taken = CKVBoardWorkGanFamily::OnCommand(code, value);
        // Starting or stopping split mode clears both sides, so the first split touch picks them
        // afresh.
        m_iSide1 = GAN_SIDE_NONE;
        m_iSide2 = GAN_SIDE_NONE;
        return taken;
    }
    case STOP_DUAL:
        StopDual();
        m_iSide1 = GAN_SIDE_NONE;
        m_iSide2 = GAN_SIDE_NONE;
        return true;
    case SET_SPLIT_MID:
        // The middle is stored before the family logs it.
        m_iSplitMid = value;
        return CKVBoardWorkGanFamily::OnCommand(code, value);
    default:
        return CKVBoardWorkGanFamily::OnCommand(code, value);
    }
}

// ---- GANB, GANC ----

CKVBoardWorkGANB::CKVBoardWorkGANB() : CKVBoardWorkGANB(*FindBoardClass(BOARD_TYPE)) {}

CKVBoardWorkGANB::CKVBoardWorkGANB(const BoardClassRow& row) : CKVBoardWorkGanFamily(row) {}

CKVBoardWorkGANC::CKVBoardWorkGANC() : CKVBoardWorkGANC(*FindBoardClass(BOARD_TYPE)) {}

CKVBoardWorkGANC::CKVBoardWorkGANC(const BoardClassRow& row) : CKVBoardWorkGanFamily(row) {}

// ---- GANCWZ ----

CKVBoardWorkGANCWZ::CKVBoardWorkGANCWZ() : CKVBoardWorkGANCWZ(*FindBoardClass(BOARD_TYPE)) {}

CKVBoardWorkGANCWZ::CKVBoardWorkGANCWZ(const BoardClassRow& row) : CKVBoardWorkGanFamily(row) {}

bool CKVBoardWorkGANCWZ::CheckReport()
{
    // With the dump, before any check: the previous report's contact.
    if (m_iReportLen == GANCWZ_KEY_REPORT_LEN)
        KVLog::Line("x=%d,y=%d", m_iX1, m_iY1);
    // The shown log runs only for reports of key length.
    return GancwzReportPasses(m_pData, m_iReportLen);
}

// A key report parses one record: its contact 2 reads as up at (0, 0).
bool CKVBoardWorkGANCWZ::ParseReport()
{
    // The decoder's result is not checked, so every report that passed the check is taken.
    ParseGancwzReport(m_pData, m_iReportLen, m_frame);
    TakeContacts(m_frame);
    return true;
}

// A 16-byte read is a key report; the report size, not byte 2, tells a key
// state from a contact id.
bool CKVBoardWorkGANCWZ::OrientUp() const
{
    // Key state 0x00 reads as up and 0xFF as down. A negative state falls back to contact 1's
    // status.
    return m_frame.keyState >= 0 ? m_frame.keyState == KEY_RELEASED : m_iStatus1 == CONTACT_UP;
}

void CKVBoardWorkGANCWZ::Route()
{
    const bool key = m_iReportLen == GANCWZ_KEY_REPORT_LEN;
    const int state = m_state.load();
    // A screen calibration samples touch reports, a side-key calibration key reports.
    if (state == STATE_SCREEN_CALIBRATION || state == STATE_SIDEKEY_CALIBRATION)
    {
        // A key report during a screen calibration, or a touch report during a side-key one, is
        // ignored.
        if (key == (state == STATE_SIDEKEY_CALIBRATION))
        {
            KVLog::Line("ONORIENT");
            OnOrient();
            if (key && m_state.load() == STATE_NORMAL)
            {
                // What remains of the key press that completed it is its
                // tail, and only key reports are: the next screen touch is not.
                DropCalibrationTail(false);
                m_bKeyTail = true;
            }
        }
        return;
    }
    if (state != STATE_NORMAL)
    {
        ReportSaysNothing();
        return;
    }
    if (key)
    {
        // A key report tells nothing of the touches.
        ReportSaysNothing();
        // While in the tail, key reports are swallowed until one shows the release, and that
        // report is swallowed too.
        if (m_bKeyTail)
            m_bKeyTail = m_frame.keyState != KEY_RELEASED;
        else
            HandleKeyReport();
        return;
    }
    if (DropTail())
        return;
    if (m_bDualFull.load() || m_bDualSplit.load())
    {
        OnMultiTouch();
        KVLog::Line("%s", kMultiTouchLine);
    }
    else
        OnCommon();
}

void CKVBoardWorkGANCWZ::ForgetTouches()
{
    CKVBoardWorkGanFamily::ForgetTouches();
    // A pending key tail does not outlive the touches.
    m_bKeyTail = false;
}

void CKVBoardWorkGANCWZ::ForgetPens()
{
    CKVBoardWorkGanFamily::ForgetPens();
    // A frame begun before the touches ended is not continued after.
    m_iFrameCount = -1;
}

bool CKVBoardWorkGANCWZ::HandleKeyReport()
{
    // The zone is found from the key report's contact point. Key states other than press or
    // release pass both flags as false.
    const int zone = m_pSidekey ? m_pSidekey->HitTest(m_iX1, m_iY1) : -1;
    if (zone < 0)
        return false;
    ZoneKey(zone, m_frame.keyState == KEY_RELEASED, m_frame.keyState == KEY_PRESSED);
    return true;
}

void CKVBoardWorkGANCWZ::OnMultiTouch()
{
    // Byte 1: contact 1's status, or contact 6's in a continuation.
    const bool down = m_iStatus1 != CONTACT_UP;
    if (!down)
    {
        m_bKeyLatch1 = 0;
        m_bNewTouch = true;
    }
    // A nonzero count marks a frame's first report, and zero marks a continuation.
    const int announced = m_frame.frameCount;
    int n = 0;
    bool first = false;
    if (announced != 0)
    {
        // Contacts of an earlier first report whose continuation never came are dropped.
        m_vecPoints.clear();
        if (announced > GANCWZ_MAX_FRAME)
        {
            // Not a count the board sends: the frame and its continuation are dropped.
            m_iFrameCount = -1;
            KVLog::Line("frame of %d contacts dropped", announced);
            ReportSaysNothing();
            return;
        }
        m_iFrameCount = announced;
        // If each report holds five records, as the comments here say, then 8 announced tracks 5
        // now and 8 - 5 = 3 from the continuation.
        n = std::min(announced, static_cast<int>(GANCWZ_TOUCH_RECORDS));
        first = true;
    }
    else
    {
        // A continuation with no first report before it, or after a dropped frame, says nothing.
        if (m_iFrameCount < 0)
        {
            ReportSaysNothing();
            return;
        }
        n = std::min(m_iFrameCount - GANCWZ_TOUCH_RECORDS, static_cast<int>(GANCWZ_TOUCH_RECORDS));
    }
    for (int i = 0; i < n; ++i)
        TrackContact(m_frame.contacts[i]);
    // A frame of six or more waits for its continuation: no statement yet.
    const bool decides = first && announced <= GANCWZ_TOUCH_RECORDS;
    // The first report's points stay in m_vecPoints, so its continuation adds to them.
    if (first && !decides)
    {
        ReportSaysNothing();
        return;
    }
    m_tracker.Track(m_vecPoints);
    m_pens.ChoosePointer(m_vecPoints);
    // Only a frame that fits in one report is measured; a continuation never is.
    if (decides && down)
        DecideSize(SizeOf(m_frame.contacts[0]));
    DispatchTracked();
    m_vecPoints.clear();
}
