/*
 * Drives the WY pen board: Init reads the speed-first flag and runs the base Init, then loads the
 * pen-key words; each report is checked, classified and parsed into axes A and B before the touch,
 * release and key handlers act on it. ParseReport leaves raw coordinates in m_dRawX and m_dRawY,
 * and ConvertRaw maps them to screen pixels only when a handler needs them. The previous B lives
 * in s_dPrevB, shared by every WY board of the process, so the jump filter compares against
 * whichever board parsed last. The key handlers set m_bKeyLatch1, which only a release clears, so
 * one touch fires at most one pen key.
 */
#include "KVBoardWorkWY.h"

#include "BoardFactory.h"
#include "BoardServices.h"
#include "ConfigPath.h"
#include "ConfigXML.h"
#include "Conversion.h"
#include "DeviceBase.h"
#include "KVGlobals.h"
#include "MouseCtrlBase.h"
#include "OrientProcess.h"
#include "PenKeys.h"
#include "SidekeyProcess.h"
#include "WorkCommand.h"

// Until a parsed report or SetPreviousB sets it, the jump filter's previous B is 0.
std::atomic<double> CKVBoardWorkWY::s_dPrevB{0.0};

CKVBoardWorkWY::CKVBoardWorkWY() : CKVBoardWorkWY(*FindBoardClass(BOARD_TYPE)) {}

CKVBoardWorkWY::CKVBoardWorkWY(const BoardClassRow& row) : CKVBoardWorkBase(&row) {}

CKVBoardWorkWY::~CKVBoardWorkWY() = default;

bool CKVBoardWorkWY::Init(CDeviceBase* device)
{
    CConfigXML config;
    config.LoadForReading(kConfigPath);
    int speedFirst = 0;
    // A missing Is_SpeedFirst counts as 0 (off); SET_SPEED_FIRST in OnCommand can change it later.
    config.GetInt(m_strWorkType.utf8_str(), "Flag", "Is_SpeedFirst", speedFirst, 0);
    config.Close();
    m_bSpeedFirst = speedFirst != 0;
    if (!CKVBoardWorkBase::Init(device))
        return false;
    // LoadPenKeyWords always returns true, so Init's result rests on the base Init.
    return LoadPenKeys() != 0;
}

bool CKVBoardWorkWY::CheckReport() { return WyReportPasses(m_pData, m_iLen); }

int CKVBoardWorkWY::ReportKind() { return WyReportKind(m_frame.code); }

bool CKVBoardWorkWY::ParseReport()
{
    ParseWyReport(m_pData, m_frame);
    const double a = m_frame.axisA;
    const double b = m_frame.axisB;
    m_dValueA = a;
    m_dValueB = b;
    // A release needs no point: the pen lifts where it was last seen, so
    // neither the jump filter nor a missing angle may drop it.
    if (m_frame.code == WY_RELEASE)
        return true;
    // The swap happens before the filter, so a report the filter drops still becomes the previous
    // B for the next one.
    const double prevB = s_dPrevB.exchange(b);
    if (!WyPassesJumpFilter(a, b, prevB, m_frame.jumpQ, m_bSpeedFirst.load()))
        return false;
    // (0, 0) has no angle: nothing to place.
    return WyRawPoint(a, b, m_dRawX, m_dRawY);
}

int CKVBoardWorkWY::Read(unsigned char* buffer, int length)
{
    return m_pDev ? m_pDev->ReadRaw(buffer, length) : -1;
}

int CKVBoardWorkWY::LoadPenKeys() { return LoadPenKeyWords(m_strWorkType, m_strFront, m_strBack, m_pSidekey) ? 1 : 0; }

void CKVBoardWorkWY::ConvertRaw()
{
    const PointI p = m_pConversion ? m_pConversion->Convert(m_dRawX, m_dRawY) : PointI{};
    m_iScreenX = p.x;
    m_iScreenY = p.y;
}

void CKVBoardWorkWY::OnTouchT()
{
    ConvertRaw();
    const int state = m_state.load();
    if (state == STATE_NORMAL)
    {
        // The smoothing weights follow B: k goes to RC1 and 1 - k to RC2, so the two always sum to
        // 1.
        const float k = WySmoothingWeight(m_dValueB);
        if (m_pMouse)
        {
            m_pMouse->m_fRC1 = k;
            m_pMouse->m_fRC2 = 1.0f - k;
        }
        // The key takes the pen: this report holds nothing, so the button
        // is let go.
        if (SideKeyHit(static_cast<int>(m_dRawX), static_cast<int>(m_dRawY), 1))
            return;
        PointerEvent(m_iScreenX, m_iScreenY, CMouseCtrlBase::ACTION_TOUCH);
    }
    else if (Calibrating(state))
    {
        // Calibration samples raw coordinates, not screen ones; when AddSample reports enough
        // samples, calibration completes for this state.
        if (m_pOrient && m_pOrient->AddSample(static_cast<int>(m_dRawX), static_cast<int>(m_dRawY)))
            CompleteCalibration(state);
    }
}

void CKVBoardWorkWY::OnReleaseT()
{
    if (m_pOrient)
        m_pOrient->ResetTouch();
    // Clearing the latch lets the next touch fire a pen key again.
    m_bKeyLatch1 = 0;
    PointerEvent(m_iScreenX, m_iScreenY, CMouseCtrlBase::ACTION_RELEASE);
}

bool CKVBoardWorkWY::BeginPenKey()
{
    if (m_bKeyLatch1)
        return false;
    // FrontKeyClick requires this flag to be cleared before it asks, so an answer from an earlier
    // key cannot block this click.
    g_bInBoardFrame = false;
    ConvertRaw();
    if (m_pMouse)
        m_pMouse->MouseEvent(m_iScreenX, m_iScreenY, CMouseCtrlBase::ACTION_MOVE);
    return true;
}

void CKVBoardWorkWY::OnFrontKey()
{
    if (!BeginPenKey())
        return;
    const auto word = PenKeyBytes(m_strFront);
    // PenKeyBytes cuts or pads the word, so exactly four bytes go out.
    BoardServices().OnSend(word.data(), static_cast<int>(word.size()));
    FrontKeyClick(m_pMouse, m_iScreenX, m_iScreenY);
    m_bKeyLatch1 = 1;
}

void CKVBoardWorkWY::OnBackKey()
{
    if (!BeginPenKey())
        return;
    // The answer is not consulted here; the back key always goes on to start the soft-key action.
    AskBoardFrame();
    if (m_pSidekey)
        m_pSidekey->StartSoftKey(CSidekeyProcess::BackAction());
    m_bKeyLatch1 = 1;
}

bool CKVBoardWorkWY::OnCommand(int code, int value)
{
    switch (code)
    {
    case RELOAD_PENSET:
        LoadPenKeys();
        return true;
    case SET_SPEED_FIRST:
        // Values other than 0 and 1 leave the setting alone, but the command still counts as
        // handled.
        if (value == 0 || value == 1)
            m_bSpeedFirst = value == 1;
        return true;
    default:
        return CKVBoardWorkBase::OnCommand(code, value);
    }
}
