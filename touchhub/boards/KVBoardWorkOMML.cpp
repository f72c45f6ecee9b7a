/*
 * Drives the OM-family pen boards. The packing chosen at construction decides how ParseOmReport
 * and OmReportKind read each report. The hard side-key codes map to command words in m_mapKeyCode.
 * Touches are checked against the soft key zones first, then converted to screen points and sent
 * as pointer events; during calibration they feed the orientation samples instead. In dual modes a
 * second pen has its own touch, release and key latch, and outside them its reports fall back to
 * the pointer's handlers.
 */
#include "KVBoardWorkOMML.h"

#include "BoardFactory.h"
#include "BoardServices.h"
#include "Conversion.h"
#include "KVGlobals.h"
#include "KVLog.h"
#include "MouseCtrlBase.h"
#include "OrientProcess.h"
#include "PenKeys.h"
#include "SidekeyProcess.h"
#include "WorkCommand.h"

namespace
{
// Hard side-key codes: both columns give the same 14 words.
struct KeyCodeRow
{
    unsigned char codeF;
    unsigned char codeD;
    const char* word;
};
// Each word is reached from two codes, one per column; for example, 0xFA and 0xDA both give
// "anew".
const KeyCodeRow kKeyCodes[] = {
    {0xFA, 0xDA, "anew"}, {0xFB, 0xDB, "save"}, {0xFC, 0xDC, "prev"},   {0xFD, 0xDD, "next"},
    {0xFE, 0xDE, "mous"}, {0xFF, 0xDF, "bpen"}, {0xF2, 0xD2, "rpen"},   {0xF3, 0xD3, "lpen"},
    {0xF4, 0xD4, "gpen"}, {0xF5, 0xD5, "eare"}, {0xF6, 0xD6, "cust"},   {0xF7, 0xD7, "cusp"},
    {0xF8, 0xD8, "orient"}, {0xF9, 0xD9, "board"},
};
// In dual full mode zones from this one up belong to pen 2, and lower zones to pen 1.
constexpr int kFirstPen2Zone = 14;
}

CKVBoardWorkOMML::CKVBoardWorkOMML() : CKVBoardWorkOMML(*FindBoardClass(BOARD_TYPE)) {}

CKVBoardWorkOMML::CKVBoardWorkOMML(const BoardClassRow& row, OmPacking packing)
    : CKVBoardWorkBase(&row), m_packing(packing)
{
    // The screen size is read once here, and the edge test in OnTouchT keeps using it.
    BoardServices().GetScreenSize(m_iScreenWidth, m_iScreenHeight);
    m_mapKeyCode.clear();
    // Fills 28 entries, two codes for each of the 14 words.
    for (const KeyCodeRow& row : kKeyCodes)
    {
        m_mapKeyCode[row.codeF] = row.word;
        m_mapKeyCode[row.codeD] = row.word;
    }
}

CKVBoardWorkOMML::~CKVBoardWorkOMML() { BoardServices().DestroyDualSock(); }

bool CKVBoardWorkOMML::Init(CDeviceBase* device)
{
    // Pen keys load only after the base Init succeeds; a failed load makes Init fail.
    if (!CKVBoardWorkBase::Init(device))
        return false;
    return LoadPenKeys() != 0;
}

int CKVBoardWorkOMML::ReportKind() { return OmReportKind(m_packing, m_frame); }

bool CKVBoardWorkOMML::ParseReport()
{
    ParseOmReport(m_pData, m_packing, m_frame);
    m_dRawX = m_frame.contacts[0].x;
    m_dRawY = m_frame.contacts[0].y;
    return true;
}

int CKVBoardWorkOMML::LoadPenKeys() { return LoadPenKeyWords(m_strWorkType, m_strFront, m_strBack, m_pSidekey) ? 1 : 0; }

PointI CKVBoardWorkOMML::ConvertRaw()
{
    return m_pConversion ? m_pConversion->Convert(m_dRawX, m_dRawY) : PointI{};
}

void CKVBoardWorkOMML::OnTouchT()
{
    const int state = m_state.load();
    if (state == STATE_NORMAL)
    {
        // Key zones are tested on the raw coordinates, before conversion.
        if (SideKeyHit(static_cast<int>(m_dRawX), static_cast<int>(m_dRawY), 1))
            return;
        const PointI p = ConvertRaw();
        m_iScreenX = p.x;
        m_iScreenY = p.y;
        // The screen's edges are where a lost pen lands: they move nothing,
        // and the touch goes on.
        Hold(TOUCH_POINTER);
        // The bounds are strict. For example, with a width of 1920, x 0 or 1920 moves nothing,
        // while 1919 is sent.
        if (p.x > 0 && p.x < m_iScreenWidth && p.y > 0 && p.y < m_iScreenHeight)
            PointerEvent(p.x, p.y, CMouseCtrlBase::ACTION_TOUCH);
    }
    else if (Calibrating(state))
    {
        // Calibration samples are not held and send no pointer event.
        if (m_pOrient && m_pOrient->AddSample(static_cast<int>(m_dRawX), static_cast<int>(m_dRawY)))
            CompleteCalibration(state);
    }
}

void CKVBoardWorkOMML::OnTouchS()
{
    // Outside the dual modes a second pen's report drives the pointer.
    if (!DualMode())
    {
        OnTouchT();
        return;
    }
    const PointI p = ConvertRaw();
    // Stored before the key test, so OnReleaseS lifts where the pen last was, even over a key.
    m_ptScreen2 = p;
    if (SideKeyHit(static_cast<int>(m_dRawX), static_cast<int>(m_dRawY), 2))
        return;
    Pen2Event(p.x, p.y, CMouseCtrlBase::ACTION_TOUCH);
}

void CKVBoardWorkOMML::OnReleaseT()
{
    if (m_pOrient)
        m_pOrient->ResetTouch();
    m_bKeyLatch1 = 0;
    PointerEvent(m_iScreenX, m_iScreenY, CMouseCtrlBase::ACTION_RELEASE);
    // The OM board lifts where its release report says.
    if (m_packing == OM_PACKING_OM && m_pData && m_pData[2] == OM_RELEASE && m_state.load() == STATE_NORMAL)
    {
        const PointI p = ConvertRaw();
        m_iScreenX = p.x;
        m_iScreenY = p.y;
        if (m_pMouse)
            m_pMouse->MouseEvent(p.x, p.y, CMouseCtrlBase::ACTION_MOVE);
    }
}

void CKVBoardWorkOMML::OnReleaseS()
{
    // Outside the dual modes a second pen's release releases the pointer.
    if (!DualMode())
    {
        OnReleaseT();
        return;
    }
    m_bKeyLatch2 = 0;
    m_ptScreen2 = ConvertRaw();
    Pen2Event(m_ptScreen2.x, m_ptScreen2.y, CMouseCtrlBase::ACTION_RELEASE);
}

void CKVBoardWorkOMML::OnFrontKey()
{
    // Fires only for contact id 1 and only once per press; OnReleaseT clears the latch.
    if (m_frame.contacts[0].id != 1 || m_bKeyLatch1)
        return;
    g_bInBoardFrame = false;
    const PointI p = ConvertRaw();
    m_iScreenX = p.x;
    m_iScreenY = p.y;
    if (m_pSidekey)
        m_pSidekey->StartSoftKey(CSidekeyProcess::FrontAction());
    FrontKeyClick(m_pMouse, p.x, p.y);
    m_bKeyLatch1 = 1;
}

void CKVBoardWorkOMML::OnBackKey()
{
    // Shares latch 1 with the front key, so only one of the two fires per press.
    if (m_frame.contacts[0].id != 1 || m_bKeyLatch1)
        return;
    g_bInBoardFrame = false;
    AskBoardFrame();
    if (m_pSidekey)
        m_pSidekey->StartSoftKey(CSidekeyProcess::BackAction());
    m_bKeyLatch1 = 1;
}

bool CKVBoardWorkOMML::SideKeyHit(int x, int y, int user)
{
    if (!m_pSidekey)
        return false;
    const int zone = m_pSidekey->HitTest(x, y);
    if (zone < 0)
        return false;
    // The key takes the pen: its report holds nothing, so a button the pen
    // holds down is let go.
    // In dual full mode each pen has its own zones; a zone of the other pen
    // does nothing. Otherwise every zone is user 1's, but in a dual mode the
    // latch is the pen's that pressed it: only that pen's release clears it.
    if (!m_bDualFull.load())
    {
        int& latch = KeyLatch(user);
        if (!latch && m_pSidekey)
        {
            m_pSidekey->PressKey(zone, 1);
            latch = 1;
        }
    }
    else if (zone >= kFirstPen2Zone ? user == 2 : user == 1)
        PressKeyOnce(zone, user);
    return true;
}

bool CKVBoardWorkOMML::OnCommand(int code, int value)
{
    switch (code)
    {
    case RELOAD_PENSET:
        // The load result is ignored, so this always reports success.
        LoadPenKeys();
        return true;
    case START_DUAL:
        KVLog::Line("type == START_DUAL");
        return StartDual(true, value);
    case START_DUAL_SPLIT:
        return StartDual(false, value);
    case STOP_DUAL:
        StopDual();
        return true;
    default:
        return CKVBoardWorkBase::OnCommand(code, value);
    }
}

CKVBoardWorkOM::CKVBoardWorkOM() : CKVBoardWorkOM(*FindBoardClass(BOARD_TYPE)) {}

// CKVBoardWorkOM is the OM packing of the same handling.
CKVBoardWorkOM::CKVBoardWorkOM(const BoardClassRow& row) : CKVBoardWorkOMML(row, OM_PACKING_OM) {}

CKVBoardWorkOM::~CKVBoardWorkOM() = default;
