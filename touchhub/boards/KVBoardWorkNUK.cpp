/*
 * Drives the NUK two-contact frame and the boards built on it. Each HID report is decoded once
 * into m_frame and handed to TakeContacts; Route then passes it through calibration, the pen tray,
 * the calibration tail and the side keys. Whatever none of these consume goes on by state to
 * OnCommon, OnDualFull or OnDualSplit. Those map the contacts onto the pointer
 * (OnTouchT/OnReleaseT) and pen 2 (OnTouchS/OnReleaseS). The pen ids, the hold-back of a new touch
 * and the side-key latches carry over between reports, and the Forget methods clear them.
 */
#include "KVBoardWorkNUK.h"

#include "BoardFactory.h"
#include "BoardServices.h"
#include "ConfigPath.h"
#include "ConfigXML.h"
#include "Contact.h"
#include "Conversion.h"
#include "DriverSet.h"
#include "KVClock.h"
#include "KVLog.h"
#include "MouseCtrlBase.h"
#include "NukDecoder.h"
#include "OrientProcess.h"
#include "PenTrayWords.h"
#include "SidekeyProcess.h"
#include "SizeClassifier.h"
#include "SplitRouter.h"
#include "WorkCommand.h"

#include <cstring>

// Builds from the class row registered for BOARD_TYPE.
CKVBoardWorkNUK::CKVBoardWorkNUK() : CKVBoardWorkNUK(*FindBoardClass(BOARD_TYPE)) {}

CKVBoardWorkNUK::CKVBoardWorkNUK(const BoardClassRow& row) : CKVBoardWorkBase(&row) { m_bRawReports = true; }

// Row() must be non-null here. The penTray, sideKeyContact2, releaseLines and returnLine switches
// used below come from this row.
const NukFamilyRow& CKVBoardWorkNUK::Nuk() const { return Row()->nuk; }

CKVBoardWorkNUK::~CKVBoardWorkNUK() = default;

void CKVBoardWorkNUK::Route()
{
    // Calibration comes first and returns, so pen-tray codes and key zones cannot fire while
    // samples are being taken.
    if (Calibrating(m_state.load()))
    {
        OnOrient();
        return;
    }
    // Only rows that set penTray look at tray codes; a tray code takes the whole report.
    if (Nuk().penTray && HandlePenTray())
        return;
    // AnyContactDown is virtual, so boards built on this one decide what ends the tail.
    if (DropCalibrationTail(AnyContactDown()))
        return;
    // HandleSideKeys can return false after marking contact 2 up, so dispatch still runs for
    // contact 1 alone.
    if (HandleSideKeys())
        return;
    DispatchByState();
}

bool CKVBoardWorkNUK::Init(CDeviceBase* device)
{
    // With this class's LoadConfig, which always returns 1, the base Init always runs. A subclass
    // LoadConfig that returns 0 leaves the device stored but not initialised, and Init returns
    // false.
    bool ok = false;
    if (LoadConfig())
        ok = CKVBoardWorkBase::Init(device);
    else
        m_pDev = device;   // owned from here on: Teardown closes it
    // bKeyPen is read whether or not Init succeeded.
    m_bKeyPen = ReadKeyPen(m_bKeyPen.load());
    return ok;
}

// The current value is the starting point for GetInt, whose default is 0. When the file cannot be
// loaded the result is 0, not current.
int CKVBoardWorkNUK::ReadKeyPen(int current)
{
    int value = current;
    CConfigXML config;
    if (config.LoadForReading(kConfigPath))
        config.GetInt(m_strWorkType.utf8_str(), "Flag", "bKeyPen", value, 0);
    else
        value = 0;
    config.Close();
    return value;
}

bool CKVBoardWorkNUK::ReadDriverSet()
{
    // The current values are passed in as the start, and the results are written back whatever the
    // load outcome.
    DriverSetValues start;
    start.value1 = m_iValue1.load();
    start.value2 = m_iValue2.load();
    start.gesture = m_bGesture.load();
    const DriverSetValues v = ::ReadDriverSet(m_strWorkType, start);
    m_iValue1 = v.value1;
    m_iValue2 = v.value2;
    m_bGesture = v.gesture;
    return v.loaded;
}

int CKVBoardWorkNUK::LoadConfig()
{
    // The load result is ignored: this always returns 1, so RELOAD_DRIVERSET always reports
    // success.
    ReadDriverSet();
    KVLog::Tagged("VALUE1>>%d VALUE2>>%d m_bGesture>>%d", m_iValue1.load(), m_iValue2.load(), m_bGesture.load());
    return 1;
}

// Every report gets this one kind, whatever its content.
int CKVBoardWorkNUK::ReportKind() { return REPORT_OWN_LOOP; }

bool CKVBoardWorkNUK::CheckReport() { return NukReportPasses(m_pData, m_iLen); }

// Always returns true, so CheckReport is the only filter on a report.
bool CKVBoardWorkNUK::ParseReport()
{
    ParseNukReport(m_pData, m_frame);
    TakeContacts(m_frame);
    return true;
}

bool CKVBoardWorkNUK::HandlePenTray()
{
    // A zero tray field, or one with no word for the current bKeyPen, lets the report go on to the
    // contacts.
    if (!m_frame.tray)
        return false;
    const char* word = PenTrayWord(m_frame.tray, m_bKeyPen.load());
    if (!word)
        return false;
    if (m_pSidekey)
        m_pSidekey->SendKeyCommand(word, true);
    // A key of the tray, not a statement of the contacts.
    ReportSaysNothing();
    return true;
}

// Contact 1 is tested first. Contact 2 is tested only when the row sets sideKeyContact2 and
// contact 1 hits no zone.
bool CKVBoardWorkNUK::HandleSideKeys()
{
    if (!m_pSidekey)
        return false;
    // Contact 2's own latch is cleared once contact 2 is no longer down, so its key can fire again
    // on the next press.
    if (m_iStatus2 != CONTACT_DOWN)
        m_iContact2Latch = 0;
    int zone = m_pSidekey->HitTest(m_iX1, m_iY1);
    int status = m_iStatus1;
    int contact = 0;
    if (zone < 0 && Nuk().sideKeyContact2)
    {
        zone = m_pSidekey->HitTest(m_iX2, m_iY2);
        status = m_iStatus2;
        contact = 1;
    }
    if (zone < 0)
        return false;
    // User 2 only in dual split mode for zones 14 and up. For example, zone 15 is user 2 in split
    // mode and user 1 in common or dual full mode.
    const int user = m_bDualSplit.load() && zone >= 14 ? 2 : 1;
    if (contact == 1 && !m_bDualFull.load() && !m_bDualSplit.load())
    {
        // The key takes contact 2 only: contact 1's touch goes on alone, and
        // contact 2 keeps a latch of its own, which contact 1's lift leaves.
        ZoneKeyReport(zone, user, status == CONTACT_UP, status == CONTACT_DOWN, m_iContact2Latch);
        // Contact 2 is marked up in both the copy and the frame so the dispatch that follows
        // ignores it.
        m_iStatus2 = CONTACT_UP;
        m_frame.contacts[1].status = CONTACT_UP;
        return false;
    }
    // The touch the key's contact drove is ended before the key fires, and the report is then
    // consumed.
    ReleaseTakenTouch(user, contact);
    ZoneKeyReport(zone, user, status == CONTACT_UP, status == CONTACT_DOWN);
    return true;
}

void CKVBoardWorkNUK::ReleaseTakenTouch(int user, int contact)
{
    // The report holds nothing: the touch the key's contact drove ends. It
    // tells nothing of the other's, which stays as it was.
    if (m_bDualFull.load())
    {
        // Pens follow contact ids in this mode.
        const int contactId = m_frame.contacts[contact].id;
        // Pens are matched by contact id, not by report order. For example, if the id equals
        // m_iPenIdB while pen 2 is down, the pointer is left alone and pen 2 ends.
        const bool pen2 = contactId == m_iPenIdB && Touch(TOUCH_PEN2).is;
        const bool pointer = !pen2 && contactId == m_iPenIdA && Touch(TOUCH_POINTER).is;
        // Only the user matched here is neither held nor left alone, so that user's touch ends.
        if (!pointer)
            LeaveAlone(TOUCH_POINTER);
        if (!pen2)
            LeaveAlone(TOUCH_PEN2);
    }
    else if (m_bDualSplit.load())
        LeaveAlone(user == 1 ? TOUCH_PEN2 : TOUCH_POINTER);
}

// Also forgets the pen ids, so the next dual full report takes its pens in report order.
void CKVBoardWorkNUK::ForgetTouches()
{
    m_holdBack.Reset();
    m_iContact2Latch = 0;
    ForgetPens();
}

void CKVBoardWorkNUK::ForgetPens()
{
    m_iPenIdA = 0;
    m_iPenIdB = 0;
}

// Only the pointer has a hold-back; the pen ids and latches are kept.
void CKVBoardWorkNUK::ForgetTouch(TouchUser user)
{
    if (user == TOUCH_POINTER)
        m_holdBack.Reset();
}

PointI CKVBoardWorkNUK::ConvertRaw(double x, double y)
{
    // With no conversion every point maps to (0,0).
    return m_pConversion ? m_pConversion->Convert(x, y) : PointI{};
}

void CKVBoardWorkNUK::OnCommon()
{
    // Contact 1 alone gives its own point; both down gives their midpoint (for example, x 100 and
    // 300 give 200). Any other pair, including contact 1 up while contact 2 is down, is a release.
    if (m_iStatus1 == CONTACT_DOWN && m_iStatus2 == CONTACT_UP)
    {
        m_dRawX = m_iX1;
        m_dRawY = m_iY1;
        OnTouchT();
    }
    else if (m_iStatus1 == CONTACT_DOWN && m_iStatus2 == CONTACT_DOWN)
    {
        m_dRawX = (m_iX1 + m_iX2) / 2;
        m_dRawY = (m_iY1 + m_iY2) / 2;
        OnTouchT();
    }
    else
        OnReleaseT();
}

void CKVBoardWorkNUK::OnTouchT()
{
    const PointI p = ConvertRaw(m_dRawX, m_dRawY);
    m_iScreenX = p.x;
    m_iScreenY = p.y;
    // Also while its first points are held back.
    Hold(TOUCH_POINTER);
    // The dual modes, and size recognition being off, skip the hold-back and send each point at
    // once.
    if (m_bDualSplit.load() || m_bDualFull.load() || !SizeRecognitionOn(m_bSizeTest.load(), m_bGesture.load()))
    {
        PointerEvent(p.x, p.y, CMouseCtrlBase::ACTION_TOUCH);
        return;
    }
    HeldPoint out[3];
    int count = 0;
    // The size is decided before the released points are sent, so the size report comes before
    // their pointer events. Add hands back at most 3 points.
    if (m_holdBack.Add(p.x, p.y, out, count) == CHoldBack::HOLD_DECIDE)
        DecideSize();
    for (int i = 0; i < count; ++i)
        PointerEvent(out[i].x, out[i].y, CMouseCtrlBase::ACTION_TOUCH);
}

void CKVBoardWorkNUK::DecideSize()
{
    // Half the contacts' size sum divided by 10. For example, a sum of 440 gives 220, then 22.
    const int iPressVal = (ContactSizeSum(m_frame) / 2) / 10;
    KVLog::Line("iPressVal:%d", iPressVal);
    ReportSize(iPressVal, m_bSizeTest.load(), m_bGesture.load(), m_iValue1.load(), m_iValue2.load(), RowSizeRule(*Row()));
}

void CKVBoardWorkNUK::OnTouchS()
{
    // The screen point is kept so OnReleaseS lifts pen 2 where it last was.
    m_ptScreen2 = ConvertRaw(m_ptRaw2.x, m_ptRaw2.y);
    Pen2Event(m_ptScreen2.x, m_ptScreen2.y, CMouseCtrlBase::ACTION_TOUCH);
}

void CKVBoardWorkNUK::OnReleaseT()
{
    if (Nuk().releaseLines)
        KVLog::Line("OnReleaseT");
    if (m_pOrient)
        m_pOrient->ResetTouch();
    m_bKeyLatch1 = 0;
    PointerEvent(m_iScreenX, m_iScreenY, CMouseCtrlBase::ACTION_RELEASE);
    // Resetting the hold-back makes the next touch start its hold and size decision over.
    m_holdBack.Reset();
}

void CKVBoardWorkNUK::OnReleaseS()
{
    if (Nuk().releaseLines)
        KVLog::Line("OnReleaseS");
    // Lifts at the last point OnTouchS stored; this report's coordinates are not used.
    Pen2Event(m_ptScreen2.x, m_ptScreen2.y, CMouseCtrlBase::ACTION_RELEASE);
    m_bKeyLatch2 = 0;
}

void CKVBoardWorkNUK::OnDualFull()
{
    const Contact& c1 = m_frame.contacts[0];
    const Contact& c2 = m_frame.contacts[1];
    const int a = m_iPenIdA;
    const int b = m_iPenIdB;
    const bool known = c1.id == a || c1.id == b || c2.id == a || c2.id == b;
    bool swap = false;
    // With no known id, or no pens yet, the report order stands. For example, with a=5 and b=7, a
    // report of ids 7 then 5 swaps, so pen A reads contact 2.
    if (!known || (a == 0 && b == 0))
        swap = false;
    else if (c1.id == b || c2.id == a)
        swap = true;
    else if (c1.id == a)
        swap = false;
    else
        OnReleaseT();   // contact 1 is new while contact 2 keeps pen B: pen A's old touch ends
    const Contact& penA = swap ? c2 : c1;
    const Contact& penB = swap ? c1 : c2;
    // Both up clears the ids; otherwise this report's pairing is kept for the next one.
    if (c1.status == CONTACT_UP && c2.status == CONTACT_UP)
    {
        m_iPenIdA = 0;
        m_iPenIdB = 0;
    }
    else
    {
        m_iPenIdA = penA.id;
        m_iPenIdB = penB.id;
    }
    // A pen down at a zero coordinate still holds its touch; one of
    // neither status tells nothing of it.
    if (penA.status == CONTACT_DOWN)
    {
        // A zero coordinate keeps the touch held without moving it.
        if (penA.x != 0 && penA.y != 0)
        {
            m_dRawX = penA.x;
            m_dRawY = penA.y;
            OnTouchT();
        }
        else
            Hold(TOUCH_POINTER);
    }
    else if (penA.status == CONTACT_UP)
        OnReleaseT();
    else
        LeaveAlone(TOUCH_POINTER);
    if (penB.status == CONTACT_DOWN)
    {
        if (penB.x != 0 && penB.y != 0)
        {
            m_ptRaw2.x = penB.x;
            m_ptRaw2.y = penB.y;
            OnTouchS();
        }
        else
            Hold(TOUCH_PEN2);
    }
    else if (penB.status == CONTACT_UP)
        OnReleaseS();
    else
        LeaveAlone(TOUCH_PEN2);
}

void CKVBoardWorkNUK::OnDualSplit()
{
    // With no conversion the width is 0, and SplitMiddle gets that with the stored middle.
    const int width = m_pConversion ? m_pConversion->GetScreenW() : 0;
    const int mid = SplitMiddle(m_iSplitMid.load(), width);
    // A contact that is not down counts as (0,0). Only the converted x of each point is used, to
    // choose a side.
    const PointD p1 = m_iStatus1 == CONTACT_DOWN ? PointD{double(m_iX1), double(m_iY1)} : PointD{};
    const PointD p2 = m_iStatus2 == CONTACT_DOWN ? PointD{double(m_iX2), double(m_iY2)} : PointD{};
    const int x1 = ConvertRaw(p1.x, p1.y).x;
    const int x2 = ConvertRaw(p2.x, p2.y).x;
    const SplitPlan plan = RouteSplit(m_iStatus1, m_iStatus2, x1, x2, mid);
    for (int i = 0; i < plan.count; ++i)
    {
        switch (plan.actions[i])
        {
        case SPLIT_POINTER_AT_P1:
        case SPLIT_POINTER_AT_P2:
        {
            const PointD& p = plan.actions[i] == SPLIT_POINTER_AT_P1 ? p1 : p2;
            m_dRawX = p.x;
            m_dRawY = p.y;
            OnTouchT();
            break;
        }
        case SPLIT_PEN2_AT_P1:
        case SPLIT_PEN2_AT_P2:
            m_ptRaw2 = plan.actions[i] == SPLIT_PEN2_AT_P1 ? p1 : p2;
            OnTouchS();
            break;
        case SPLIT_POINTER_RELEASE:
            OnReleaseT();
            break;
        case SPLIT_PEN2_RELEASE:
            OnReleaseS();
            break;
        }
    }
    // A user the plan does not name is left as it was.
    LeaveAlone(TOUCH_POINTER);
    LeaveAlone(TOUCH_PEN2);
}

void CKVBoardWorkNUK::OnOrient()
{
    // Which calibration this is must be known before the waits below: the
    // tool exits on its last "fin" and its disconnect clears m_state.
    const int mode = m_state.load();
    if (m_iStatus1 == CONTACT_UP)
    {
        if (m_pOrient)
            m_pOrient->ResetTouch();
        return;
    }
    m_dRawX = m_iX1;
    m_dRawY = m_iY1;
    if (!m_pOrient || !m_pOrient->AddSample(m_iX1, m_iY1))
        return;
    // Uses the mode read on entry, since m_state may already be cleared by the time the sample
    // completes.
    CompleteCalibration(mode, Row()->returnLine);
}

bool CKVBoardWorkNUK::OnCommand(int code, int value)
{
    switch (code)
    {
    case RELOAD_SIDEKEY:
        KVLog::Line("before bKeyPen=%d", m_bKeyPen.load());
        if (m_pSidekey)
            m_pSidekey->ReloadEnable();
        m_bKeyPen = ReadKeyPen(m_bKeyPen.load());
        KVLog::Line("bKeyPen=%d", m_bKeyPen.load());
        return true;
    case RELOAD_DRIVERSET:
        return LoadConfig() != 0;
    case SIZE_TEST:
        // Turning on is always accepted; turning off is accepted only while the test is on, so a
        // second 0 returns false.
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
        // START_DUAL and START_DUAL_SPLIT differ only in StartDual's first argument.
        return StartDual(true, value);
    case START_DUAL_SPLIT:
        return StartDual(false, value);
    case STOP_DUAL:
        StopDual();
        return true;
    case SET_SPLIT_MID:
        // Stored unchecked; it is read by the next OnDualSplit through SplitMiddle.
        m_iSplitMid = value;
        KVLog::Line("mid = %d", value);
        return true;
    default:
        return CKVBoardWorkBase::OnCommand(code, value);
    }
}
