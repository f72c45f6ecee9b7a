/*
 * Reads the camera's two-pen records and routes each one. A calibration state sends the record to
 * OnOrient, any other non-normal state reports nothing, and pen-key codes fire the front or back
 * key. Otherwise the record passes through the calibration tail, then the soft side keys, then the
 * mode dispatch. The common mode merges both pens into one pointer. The dual full mode follows the
 * pens with the point tracker and binds tracker ids to pen A (the pointer) and pen B (pen 2). The
 * split mode lets RouteCameraSplit assign pens by screen x against a middle. The camera's search
 * region follows the conversion's region, and calibration starts widen it to the full frame.
 */
#include "KVBoardWorkKE.h"

#include "BoardFactory.h"
#include "BoardServices.h"
#include "CameraSplit.h"
#include "Conversion.h"
#include "DeviceBase.h"
#include "KVGlobals.h"
#include "KVLog.h"
#include "MouseCtrlBase.h"
#include "OrientProcess.h"
#include "PenKeys.h"
#include "SidekeyProcess.h"
#include "WorkCommand.h"

#include <cstring>

namespace
{
// Only CAM_PEN_DOWN counts as touching; CAM_PEN_LIFTED and the key codes do not.
bool Down(int status) { return status == CAM_PEN_DOWN; }
}

// Uses the class row registered for BOARD_TYPE.
CKVBoardWorkKE::CKVBoardWorkKE() : CKVBoardWorkKE(*FindBoardClass(BOARD_TYPE)) {}

CKVBoardWorkKE::CKVBoardWorkKE(const BoardClassRow& row) : CKVBoardWorkBase(&row) {}

CKVBoardWorkKE::~CKVBoardWorkKE() { KVLog::Line("$########in CKVBoardWorkKE::~CKVBoardWorkKE()"); }

// The tracker holds every touch of this board, so forgetting touches is forgetting the pens.
void CKVBoardWorkKE::ForgetTouches() { ForgetPens(); }

void CKVBoardWorkKE::ForgetPens()
{
    m_tracker.Reset();
    m_vecPoints.clear();
    // m_iPenIdA and m_iPenIdB are references into m_touch, so these writes also clear the touches'
    // contact ids.
    m_iPenIdA = -1;
    m_iPenIdB = -1;
}

void CKVBoardWorkKE::OnLoopBegin()
{
    ApplyRegion();
    // Key sizes are computed after the region is applied.
    if (m_pSidekey)
        m_pSidekey->ComputeKeySize();
}

bool CKVBoardWorkKE::ParseReport()
{
    // A short read is rejected; bytes past the record are ignored.
    if (m_iLen < static_cast<int>(sizeof(m_rec)))
        return false;
    std::memcpy(&m_rec, m_pData, sizeof(m_rec));
    return true;
}

void CKVBoardWorkKE::Route()
{
    const int state = m_state.load();
    if (Calibrating(state))
    {
        OnOrient();
        return;
    }
    if (state != STATE_NORMAL)
    {
        ReportSaysNothing();
        return;
    }
    // A pen key's record tells nothing of the touches.
    if (m_rec.s1 == CAM_PEN_FRONT_KEY || m_rec.s2 == CAM_PEN_FRONT_KEY || m_rec.s1 == CAM_PEN_BACK_KEY ||
        m_rec.s2 == CAM_PEN_BACK_KEY)
        ReportSaysNothing();
    // Front is tested before back, so a record carrying both codes fires only the front key.
    if (m_rec.s1 == CAM_PEN_FRONT_KEY || m_rec.s2 == CAM_PEN_FRONT_KEY)
    {
        OnFrontKey();
        KVLog::Line("前键....");
        return;
    }
    if (m_rec.s1 == CAM_PEN_BACK_KEY || m_rec.s2 == CAM_PEN_BACK_KEY)
    {
        OnBackKey();
        KVLog::Line("后键....");
        return;
    }
    KVLog::Line("(%d, %d)", m_rec.s1, m_rec.s2);
    // The calibration tail is judged by whether either pen is down.
    if (DropCalibrationTail(Down(m_rec.s1) || Down(m_rec.s2)))
        return;
    // Side keys come before the mode, so a pen on a key zone moves no pointer.
    if (SideKeyTest())
        return;
    DispatchByState();
}

int CKVBoardWorkKE::ReportKind() { return REPORT_OWN_LOOP; }

// Returns 1 when the pen-key words load, 0 otherwise.
int CKVBoardWorkKE::LoadPenKeys()
{
    return LoadPenKeyWords(m_strWorkType, m_strFront, m_strBack, m_pSidekey, 1) ? 1 : 0;
}

void CKVBoardWorkKE::SetDeviceRegion(int right, int left, int top, int bottom)
{
    // With no device, the region change is dropped.
    if (m_pDev)
        m_pDev->SetRegion(right, left, top, bottom);
}

void CKVBoardWorkKE::ApplyRegion()
{
    if (!m_pConversion)
        return;
    int xMax, xMin, yMin, yMax;
    // The conversion's outputs come out as xMax, xMin, yMin, yMax and are passed on as right,
    // left, top, bottom.
    m_pConversion->GetRegion(xMax, xMin, yMin, yMax);
    SetDeviceRegion(xMax, xMin, yMin, yMax);
}

void CKVBoardWorkKE::RunOrientCommand(int code, int value)
{
    // The state, the collector and the camera's region change together: no
    // pass sees a calibration state with the old region.
    CKVBoardWorkBase::OnCommand(code, value);
    // A calibration start opens the full 320x240 frame so the pen is seen anywhere. Another code
    // with value 0 (e.g. END_ORIENT, 0) restores the calibrated region and key sizes. A nonzero
    // value leaves the region as it was.
    if (code == START_ORIENT || code == START_KEY_ORIENT)
        SetDeviceRegion(FULL_FRAME_W, 0, 0, FULL_FRAME_H);
    else if (value == 0)
    {
        ApplyRegion();
        if (m_pSidekey)
            m_pSidekey->ComputeKeySize();
    }
}

PointI CKVBoardWorkKE::ConvertRaw(double x, double y)
{
    // Without a conversion, the origin point is returned.
    return m_pConversion ? m_pConversion->Convert(x, y) : PointI{};
}

bool CKVBoardWorkKE::SideKeyTest()
{
    if (!m_pSidekey)
        return false;
    const struct { int x, y, s; } pens[2] = {{m_rec.x1, m_rec.y1, m_rec.s1}, {m_rec.x2, m_rec.y2, m_rec.s2}};
    // Pens are tried in order: pen 1 hitting a zone wins over pen 2.
    for (const auto& pen : pens)
    {
        if (pen.s != CAM_PEN_DOWN && pen.s != CAM_PEN_LIFTED)
            continue;
        // The keys lie on the frame, off the screen: the point counts
        // whether or not it maps onto the screen.
        PointI p;
        if (m_pConversion)
            m_pConversion->TryConvert(pen.x, pen.y, p);
        const int zone = m_pSidekey->HitTest(p.x, p.y);
        if (zone < 0)
            continue;
        // In the split mode, zones from KEY_COUNT up belong to user 2; every other zone belongs to
        // user 1.
        const int user = m_bDualSplit.load() && zone >= CSidekeyProcess::KEY_COUNT ? 2 : 1;
        // The key takes the touch of its user (in the split mode the right
        // column's key takes pen 2's), which this record does not hold and
        // so ends; it tells nothing of the other.
        LeaveAlone(user == 2 ? TOUCH_POINTER : TOUCH_PEN2);
        // A lifted pen is passed as the key's release, which clears that user's latch.
        ZoneKeyReport(zone, user, pen.s == CAM_PEN_LIFTED, true);
        return true;
    }
    return false;
}

void CKVBoardWorkKE::OnCommon()
{
    const bool down1 = Down(m_rec.s1), down2 = Down(m_rec.s2);
    if (down1 && down2)
    {
        // Widened: the sum of two coordinates must not overflow.
        m_dRawX = static_cast<double>((static_cast<long long>(m_rec.x1) + m_rec.x2) / 2);
        m_dRawY = static_cast<double>((static_cast<long long>(m_rec.y1) + m_rec.y2) / 2);
    }
    else if (down1 || down2)
    {
        m_dRawX = down1 ? m_rec.x1 : m_rec.x2;
        m_dRawY = down1 ? m_rec.y1 : m_rec.y2;
    }
    else
    {
        // No pen down ends the pointer's touch.
        OnReleaseT();
        return;
    }
    OnTouchT();
}

void CKVBoardWorkKE::OnTouchT()
{
    // A point off the screen moves nothing; the touch goes on.
    Hold(TOUCH_POINTER);
    PointI p;
    if (!m_pConversion || !m_pConversion->TryConvert(m_dRawX, m_dRawY, p))
        return;
    // Only a point on the screen becomes the last one: the lift and the
    // front key's click happen where the pen was last seen on it.
    m_iScreenX = p.x;
    m_iScreenY = p.y;
    PointerEvent(p.x, p.y, CMouseCtrlBase::ACTION_TOUCH);
}

void CKVBoardWorkKE::OnTouchS()
{
    // m_ptRaw2 is set by OnDualSplit before this is called.
    Hold(TOUCH_PEN2);
    PointI p;
    if (!m_pConversion || !m_pConversion->TryConvert(m_ptRaw2.x, m_ptRaw2.y, p))
        return;
    m_ptScreen2 = p;
    Pen2Event(p.x, p.y, CMouseCtrlBase::ACTION_TOUCH);
}

void CKVBoardWorkKE::OnReleaseT()
{
    if (m_pOrient)
        m_pOrient->ResetTouch();
    // Clearing latch 1 lets the next front or back key press fire again.
    m_bKeyLatch1 = 0;
    PointerEvent(m_iScreenX, m_iScreenY, CMouseCtrlBase::ACTION_RELEASE);
}

void CKVBoardWorkKE::OnReleaseS()
{
    Pen2Event(m_ptScreen2.x, m_ptScreen2.y, CMouseCtrlBase::ACTION_RELEASE);
    // Clearing latch 2 lets user 2's side key fire on its next press.
    m_bKeyLatch2 = 0;
}

void CKVBoardWorkKE::OnDualFull()
{
    m_vecPoints.clear();
    const struct { int x, y, s; } pens[2] = {{m_rec.x1, m_rec.y1, m_rec.s1}, {m_rec.x2, m_rec.y2, m_rec.s2}};
    for (const auto& pen : pens)
    {
        PointI p;
        // Only pens that are down and convert onto the screen become tracker points.
        if (Down(pen.s) && m_pConversion && m_pConversion->TryConvert(pen.x, pen.y, p))
        {
            TrackPoint t;
            t.Init(p.x, p.y, 1, 0, 0);
            m_vecPoints.push_back(t);
        }
    }
    m_tracker.Track(m_vecPoints);
    for (const TrackPoint& t : m_vecPoints)
    {
        // Points with state 0 are ended. Their pens are released before new ids are bound, so a
        // freed role can take a new id in this same record.
        if (t.m_iState != 0)
            continue;
        if (t.m_iId == m_iPenIdA)
        {
            OnReleaseT();
            m_iPenIdA = -1;
        }
        else if (t.m_iId == m_iPenIdB)
        {
            OnReleaseS();
            m_iPenIdB = -1;
        }
    }
    // Returns the first down id not held by the other pen, so A and B never share an id. E.g.
    // A=-1, B=5, down ids 5 and 7: A becomes 7.
    auto firstDownExcept = [this](int other) {
        for (const TrackPoint& t : m_vecPoints)
            if (t.m_iState == 1 && t.m_iId != other)
                return t.m_iId;
        return -1;
    };
    if (m_iPenIdA == -1)
        m_iPenIdA = firstDownExcept(m_iPenIdB);
    if (m_iPenIdB == -1)
        m_iPenIdB = firstDownExcept(m_iPenIdA);
    KVLog::Tarvoquen("size>> %d", static_cast<int>(m_vecPoints.size()));
    for (const TrackPoint& t : m_vecPoints)
    {
        // The smoothed position is truncated to whole pixels.
        const PointI p{TruncToInt(t.SmoothX()), TruncToInt(t.SmoothY())};
        if (t.m_iId == m_iPenIdA && t.m_iId != -1)
        {
            m_iScreenX = p.x;
            m_iScreenY = p.y;
            // State 1 moves the pen; any other state still present ends it.
            if (t.m_iState == 1)
                PointerEvent(p.x, p.y, CMouseCtrlBase::ACTION_TOUCH);
            else
            {
                OnReleaseT();
                m_iPenIdA = -1;
            }
        }
        else if (t.m_iId == m_iPenIdB && t.m_iId != -1)
        {
            m_ptScreen2 = p;
            if (t.m_iState == 1)
                Pen2Event(p.x, p.y, CMouseCtrlBase::ACTION_TOUCH);
            else
            {
                OnReleaseS();
                m_iPenIdB = -1;
            }
        }
    }
}

void CKVBoardWorkKE::OnDualSplit()
{
    const int width = m_pConversion ? m_pConversion->GetScreenW() : 0;
    // m_iSplitMid is -1 until SET_SPLIT_MID sets it; SplitMiddle then decides the middle from the
    // screen width.
    const int mid = SplitMiddle(m_iSplitMid.load(), width);
    const bool down1 = Down(m_rec.s1), down2 = Down(m_rec.s2);
    const PointD pa = down1 ? PointD{double(m_rec.x1), double(m_rec.y1)} : PointD{};
    const PointD pb = down2 ? PointD{double(m_rec.x2), double(m_rec.y2)} : PointD{};
    // A pen that is not down is passed as the origin, but its down flag is false, so the plan does
    // not place it.
    const SplitPlan plan = RouteCameraSplit(down1, down2, ConvertRaw(pa.x, pa.y).x, ConvertRaw(pb.x, pb.y).x, mid);
    for (int i = 0; i < plan.count; ++i)
    {
        const SplitAction a = plan.actions[i];
        if (a == SPLIT_POINTER_AT_P1 || a == SPLIT_POINTER_AT_P2)
        {
            const PointD& p = a == SPLIT_POINTER_AT_P1 ? pa : pb;
            m_dRawX = p.x;
            m_dRawY = p.y;
            // The raw point is stored so OnTouchT converts it itself and keeps its off-screen
            // rule.
            OnTouchT();
        }
        else if (a == SPLIT_PEN2_AT_P1 || a == SPLIT_PEN2_AT_P2)
        {
            m_ptRaw2 = a == SPLIT_PEN2_AT_P1 ? pa : pb;
            OnTouchS();
        }
        else if (a == SPLIT_POINTER_RELEASE)
            OnReleaseT();
        else
            OnReleaseS();
    }
    // A user the plan does not name is left as it was.
    LeaveAlone(TOUCH_POINTER);
    LeaveAlone(TOUCH_PEN2);
}

void CKVBoardWorkKE::OnOrient()
{
    // Which calibration this is must be known before the waits that end it.
    const int mode = m_state.load();
    int x, y;
    // Pen 1 is preferred when both pens are down.
    if (Down(m_rec.s1))
    {
        KVLog::Line("1");
        x = m_rec.x1;
        y = m_rec.y1;
    }
    else if (Down(m_rec.s2))
    {
        KVLog::Line("2");
        x = m_rec.x2;
        y = m_rec.y2;
    }
    else
    {
        KVLog::Line("0");
        // No pen down ends the calibration touch, so the next press gives a fresh sample.
        if (m_pOrient)
            m_pOrient->ResetTouch();
        return;
    }
    m_dRawX = x;
    m_dRawY = y;
    PointI sample{x, y};
    // Side keys are calibrated where they lie off the screen, so the mapped
    // point counts whether or not it is on the screen.
    if (mode == STATE_SIDEKEY_CALIBRATION && m_pConversion)
        m_pConversion->TryConvert(x, y, sample);
    // AddSample returning true means the calibration is complete.
    if (!m_pOrient || !m_pOrient->AddSample(sample.x, sample.y))
        return;
    CompleteCalibration(mode);
    // The region is applied after completion, so it comes from the new conversion.
    ApplyRegion();
}

void CKVBoardWorkKE::OnFrontKey()
{
    // Latch 1 makes a held key fire once; OnReleaseT clears it. The back key shares this latch.
    if (m_bKeyLatch1)
        return;
    g_bInBoardFrame = false;
    if (m_pSidekey)
        m_pSidekey->StartSoftKey(CSidekeyProcess::FrontAction());
    // The click lands at the last on-screen pointer position.
    FrontKeyClick(m_pMouse, m_iScreenX, m_iScreenY);
    m_bKeyLatch1 = 1;
}

void CKVBoardWorkKE::OnBackKey()
{
    if (m_bKeyLatch1)
        return;
    g_bInBoardFrame = false;
    AskBoardFrame();
    if (m_pSidekey)
        m_pSidekey->StartSoftKey(CSidekeyProcess::BackAction());
    m_bKeyLatch1 = 1;
}

bool CKVBoardWorkKE::OnCommand(int code, int value)
{
    switch (code)
    {
    case END_ORIENT:
    case START_ORIENT:
    case START_KEY_ORIENT:
        RunOrientCommand(code, value);
        return true;
    case RELOAD_PENSET:
        LoadPenKeys();
        return true;
    case START_DUAL:
        return StartDual(true, value);
    case START_DUAL_SPLIT:
        return StartDual(false, value);
    case STOP_DUAL:
        // Resetting the middle makes a later split start again from SplitMiddle's default.
        m_iSplitMid = -1;
        StopDual();
        return true;
    case SET_SPLIT_MID:
        m_iSplitMid = value;
        KVLog::Line("mid = %d", value);
        return true;
    default:
        return CKVBoardWorkBase::OnCommand(code, value);
    }
}
