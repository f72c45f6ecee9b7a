/*
 * Decodes NUMOW or NUC reports into a BoardFrame and runs NUK's modes, with a multi-touch dual
 * full mode. OnMultiTouch gathers the down contacts as tracker points, possibly across several
 * reports of one frame. It then tracks them, may decide a size class, and hands them to the pen
 * slots, whose sink calls PointerMove, PointerLift and PenRecord. The common pointer path can hold
 * points back until a size decision is made. m_bNewTouch is set on release and forgetting, and
 * cleared once a size is sent, so each touch gets one decision.
 */
#include "KVBoardWorkMultiTouch.h"

#include "BoardFactory.h"
#include "BoardServices.h"
#include "Contact.h"
#include "Conversion.h"
#include "KVLog.h"
#include "MouseCtrlBase.h"
#include "NucDecoder.h"

#include <algorithm>
#include <cmath>

CKVBoardWorkMultiTouch::CKVBoardWorkMultiTouch(const BoardClassRow& row)
    : CKVBoardWorkNUK(row), m_pens(row.pens, Touch(TOUCH_POINTER), &SlotTouch(0)), m_row(row.nuk)
{
    BoardServices().GetScreenSize(m_iScreenW, m_iScreenH);
    m_vecPoints.reserve(2 * MAX_FRAME_CONTACTS);
}

CKVBoardWorkMultiTouch::~CKVBoardWorkMultiTouch() = default;

bool CKVBoardWorkMultiTouch::Init(CDeviceBase* device)
{
    // The screen may have changed since the object was made.
    BoardServices().GetScreenSize(m_iScreenW, m_iScreenH);
    return CKVBoardWorkNUK::Init(device);
}

bool CKVBoardWorkMultiTouch::CheckReport() { return true; }

bool CKVBoardWorkMultiTouch::ParseReport()
{
    const int length = Loop().acceptLen;
    // A read of exactly NUMOW_REPORT_LEN is decoded as NUMOW; every other length is decoded as
    // NUC.
    const bool ok = length == NUMOW_REPORT_LEN ? DecodeNumowReport(m_pData, length, m_frame)
                                               : DecodeNucReport(m_pData, length, m_frame);
    if (!ok)
        return false;
    // The dual modes read their contacts at the record positions (on NUMOW
    // not where its short report keeps its contact), the side-key test too.
    if ((m_bDualFull.load() || m_bDualSplit.load()) && !Calibrating(m_state.load()))
        TakeContacts(m_frame.slots[0], m_frame.slots[1]);
    else
        TakeContacts(m_frame);
    return true;
}

bool CKVBoardWorkMultiTouch::AnyContactDown() const
{
    // With a nonzero commonDown, contact 1 matching that status also counts as down.
    return m_frame.AnyDown() || (m_row.commonDown != 0 && m_iStatus1 == m_row.commonDown);
}

int CKVBoardWorkMultiTouch::LoadConfig()
{
    // When the driver settings cannot be read and the row has a nonzero fallback, the fallbacks
    // are used and gestures are turned off.
    if (!ReadDriverSet() && (m_row.fallback1 || m_row.fallback2))
    {
        m_iValue1 = m_row.fallback1;
        m_iValue2 = m_row.fallback2;
        m_bGesture = 0;
    }
    const int v1 = m_iValue1.load();
    const int v2 = m_iValue2.load();
    const int gesture = m_bGesture.load();
    if (m_row.configLine == NukFamilyRow::LINE_ARROWS)
        KVLog::Tarvoquen("VALUE1>>%d VALUE2>>%d m_bGesture>>%d", v1, v2, gesture);
    else if (m_row.configLine == NukFamilyRow::LINE_EQUALS)
        KVLog::Line("VALUE1=%d VALUE2=%d m_bGesture=%d", v1, v2, gesture);
    return 1;
}

void CKVBoardWorkMultiTouch::OnCommon()
{
    // Rows with commonDown 0 keep NUK's common mode.
    if (m_row.commonDown == 0)
    {
        CKVBoardWorkNUK::OnCommon();
        return;
    }
    if (m_iStatus1 == m_row.commonDown)
    {
        m_dRawX = m_iX1;
        m_dRawY = m_iY1;
        OnTouchT();
    }
    else
        OnReleaseT();
}

void CKVBoardWorkMultiTouch::OnDualSplit()
{
    // The split mode reads its two contacts at the record positions; on
    // NUMOW they are not where its short report keeps its contact.
    TakeContacts(m_frame.slots[0], m_frame.slots[1]);
    CKVBoardWorkNUK::OnDualSplit();
}

void CKVBoardWorkMultiTouch::ReleaseTakenTouch(int user, int contact)
{
    if (!m_bDualFull.load())
    {
        CKVBoardWorkNUK::ReleaseTakenTouch(user, contact);
        return;
    }
    // The tracker follows the contacts here: the report goes on without the
    // one the key takes, so that its touch (the pointer's or a pen's) ends
    // and the others go on. The latches stay, so the key still fires once.
    const int latch1 = m_bKeyLatch1;
    const int latch2 = m_bKeyLatch2;
    m_frame.slots[contact].status = CONTACT_UP;
    OnMultiTouch();
    m_bKeyLatch1 = latch1;
    m_bKeyLatch2 = latch2;
}

void CKVBoardWorkMultiTouch::OnTouchT()
{
    const PointI p = ConvertRaw(m_dRawX, m_dRawY);
    m_iScreenX = p.x;
    m_iScreenY = p.y;
    // A point off the open screen moves nothing; the touch goes on.
    Hold(TOUCH_POINTER);
    // The bounds are strict: with a width of 1920, x=0 and x=1920 are both held back.
    if (m_row.touchOpenBounds && !(p.x > 0 && p.x < m_iScreenW && p.y > 0 && p.y < m_iScreenH))
        return;
    if (!SizeRecognitionOn(m_bSizeTest.load(), m_bGesture.load()))
    {
        PointerEvent(p.x, p.y, CMouseCtrlBase::ACTION_TOUCH);
        return;
    }
    HeldPoint out[3];
    int count = 0;
    // The hold-back returns up to three points to send now; HOLD_DECIDE marks the moment to
    // classify.
    if (m_holdBack.Add(p.x, p.y, out, count) == CHoldBack::HOLD_DECIDE)
    {
        DecideTouchSize();
        m_bNewTouch = false;
    }
    for (int i = 0; i < count; ++i)
        PointerEvent(out[i].x, out[i].y, CMouseCtrlBase::ACTION_TOUCH);
}

void CKVBoardWorkMultiTouch::DecideTouchSize()
{
    const Contact& c1 = m_frame.contacts[0];
    // E.g. width 30 and height 20 sum to 50, and 25 is scaled.
    const int sum = m_row.touchSizeContact2 ? ContactSizeSum(m_frame) : c1.width + c1.height;
    const int size = ScaleSize(sum / 2, m_row.touchPreScale);
    const bool test = m_bSizeTest.load();
    if (test && m_row.printTestSize)
        KVLog::Line("%d", size);
    // In test mode the size is divided by testDivisor before reporting.
    ReportSize(test ? size / m_row.testDivisor : size, test, m_bGesture.load(), m_iValue1.load(), m_iValue2.load(),
               SizeRule{Row()->sizeFactor, Row()->touchGate});
}

void CKVBoardWorkMultiTouch::OnReleaseT()
{
    CKVBoardWorkNUK::OnReleaseT();
    // The next touch is then classified again.
    m_bNewTouch = true;
}

void CKVBoardWorkMultiTouch::DecideSize(int size)
{
    const bool test = m_bSizeTest.load();
    const int gesture = m_bGesture.load();
    if (!m_bNewTouch || !SizeRecognitionOn(test, gesture))
        return;
    if (test)
        ReportSize(size, true, gesture, 0, 0, SizeRule{});
    else
    {
        SizeClass c = SIZE_MOUSE;
        // Pen is tested first. E.g. penFactor 2, size 10, m_iValue1 30: 20 < 30, so pen, even if
        // the eraser test would also pass.
        if (size * m_row.penFactor < m_iValue1.load())
            c = SIZE_PEN;
        else if (size * m_row.eraserFactor > m_iValue2.load())
            c = SIZE_ERASER;
        KVLog::Line("%s", c == SIZE_PEN ? "****pen****" : c == SIZE_ERASER ? "earh" : "****mouse****");
        SendSizeClass(c, SIZE_GATE_ALWAYS);
    }
    m_bNewTouch = false;
}

void CKVBoardWorkMultiTouch::AddSlots(int n)
{
    // The conversion, the screen and the bounds are the report's; the raw
    // and screen point left behind are the last down contact's, written once
    // (the conversion reads none of them).
    CConversionBase* const conversion = m_pConversion;
    const int w = m_iScreenW;
    const int h = m_iScreenH;
    const bool closed = m_row.closedBounds;
    const Contact* last = nullptr;
    PointI lastPoint{};
    for (int k = 0; k < n; ++k)
    {
        const Contact& c = m_frame.slots[k];
        if (c.status != CONTACT_DOWN)
            continue;
        const PointI p = conversion ? conversion->Convert(c.x, c.y) : PointI{};
        last = &c;
        lastPoint = p;
        // Closed bounds accept 0..w; open bounds accept 1..w-1. Off-screen contacts are not
        // tracked but can still be the last point.
        const bool inside = closed ? p.x >= 0 && p.x <= w && p.y >= 0 && p.y <= h
                                   : p.x >= 1 && p.x < w && p.y >= 1 && p.y < h;
        if (inside)
            m_vecPoints.push_back(MakeTrackPoint(p.x, p.y));
    }
    if (!last)
        return;
    m_dRawX = last->x;
    m_dRawY = last->y;
    m_iScreenX = lastPoint.x;
    m_iScreenY = lastPoint.y;
}

bool CKVBoardWorkMultiTouch::CollectSlots(int& size)
{
    const Contact& c1 = m_frame.slots[0];
    // Size is half of contact 1's width plus height.
    size = (c1.width + c1.height) / 2;
    int n = 0;
    switch (m_row.slotSource)
    {
    case NukFamilyRow::FIXED:
        n = Row()->contactSlots;
        break;
    case NukFamilyRow::CONTACT_COUNT:
        n = m_iContactCount.load();
        break;
    case NukFamilyRow::FRAME_COUNT:
    {
        const int count = m_frame.frameCount;
        const int perReport = BoardFrame::MAX_SLOTS;
        if (count > MAX_FRAME_CONTACTS)
        {
            // More than a frame can hold: the board's count cannot be trusted.
            m_iChunksLeft = -1;
            m_vecPoints.clear();
            return false;
        }
        if (count <= perReport)
        {
            m_iChunksLeft = -1;
            n = count;
            break;
        }
        // E.g. MAX_SLOTS P and count 2P+1 span 3 reports. The first two add P points each and
        // return false. The third adds 1 point, restores the first report's size and returns true.
        const int reports = (count + perReport - 1) / perReport;
        if (m_iChunksLeft == -1)
        {
            m_vecPoints.clear();
            m_iChunksLeft = reports;
            m_iFrameSize = size;
        }
        --m_iChunksLeft;
        if (m_iChunksLeft > 0)
        {
            AddSlots(perReport);
            return false;
        }
        m_iChunksLeft = -1;
        size = m_iFrameSize;
        n = count - perReport * (reports - 1);
        AddSlots(n);
        return true;
    }
    }
    m_vecPoints.clear();
    // n is clamped into [0, slotCount].
    AddSlots(std::clamp(n, 0, m_frame.slotCount));
    return true;
}

void CKVBoardWorkMultiTouch::OnMultiTouch()
{
    bool down = true;
    if (m_row.multiSize && m_frame.slots[0].status == CONTACT_UP)
    {
        m_bKeyLatch1 = 0;
        m_bNewTouch = true;
        down = false;
    }
    if (m_row.slotSource == NukFamilyRow::CONTACT_COUNT)
        m_pens.SetSlotsInUse(m_iContactCount.load() - 1);
    int size = 0;
    // An early return keeps a partial frame's points for the next report; the clear below runs
    // only after a full frame.
    if (!CollectSlots(size))
    {
        // A frame to be continued, or dropped: no statement of the contacts.
        ReportSaysNothing();
        return;
    }
    m_tracker.Track(m_vecPoints);
    if (m_row.multiSize && down)
        DecideSize(size);
    if (!m_vecPoints.empty())
    {
        struct Sink
        {
            CKVBoardWorkMultiTouch& b;
            void PointerMove(int x, int y) { b.PointerMove(x, y); }
            void PointerLift(int x, int y) { b.PointerLift(x, y); }
            void PenRecord(int slot, int record, int x, int y) { b.PenRecord(slot, record, x, y); }
        } sink{*this};
        m_pens.Dispatch(m_vecPoints, sink);
    }
    m_vecPoints.clear();
}

void CKVBoardWorkMultiTouch::ForgetTouches()
{
    CKVBoardWorkNUK::ForgetTouches();
    m_bNewTouch = true;
}

void CKVBoardWorkMultiTouch::ForgetPens()
{
    CKVBoardWorkNUK::ForgetPens();
    m_tracker.Reset();
    m_pens.Reset();
    // Dropping the chunk count keeps a partial frame from being continued.
    m_iChunksLeft = -1;
    m_vecPoints.clear();
}

void CKVBoardWorkMultiTouch::ForgetTouch(TouchUser user)
{
    CKVBoardWorkNUK::ForgetTouch(user);
    if (user != TOUCH_POINTER)
        return;
    // Only the pointer's touch restarts size recognition.
    m_bNewTouch = true;
}

void CKVBoardWorkMultiTouch::PointerMove(int x, int y)
{
    // The last position is recorded so a later release lands there.
    m_iScreenX = x;
    m_iScreenY = y;
    PointerEvent(x, y, CMouseCtrlBase::ACTION_TOUCH);
}

void CKVBoardWorkMultiTouch::PointerLift(int x, int y)
{
    m_iScreenX = x;
    m_iScreenY = y;
    OnReleaseT();
    // With ssupOnLift set, each lift also sends the 4-byte "ssup".
    if (Row()->ssupOnLift)
        BoardServices().OnSend("ssup", 4);
}

void CKVBoardWorkMultiTouch::PenRecord(int slot, int record, int x, int y)
{
    SendPenRecord(slot, record, x, y);
}
