/*
 * Decodes the FA board's reports and turns them into pointer touches, calibration samples and size
 * actions. ParseReport fills m_frame and the raw point from contact 0; ReportKind and the handlers
 * read these, so they rely on a parse of the same report. FaSettings binds to the board's atomic
 * settings, and LoadConfig and OnCommand both use it.
 */
#include "KVBoardWorkFA.h"

#include "BoardFactory.h"
#include "Conversion.h"
#include "DriverSet.h"
#include "KVLog.h"
#include "MouseCtrlBase.h"
#include "OrientProcess.h"
#include "SizeClassifier.h"
#include "WorkCommand.h"

void FaSettings::Load(const wxString& workType) const
{
    const DriverSetValues v = ReadDriverSet(workType);
    eara = v.value1;
    mouse = v.value2;
    gesture = v.gesture;
    KVLog::Tarvoquen("m_iEara>>%d m_iMouse>>%d m_bGesture>>%d", v.value1, v.value2, v.gesture);
}

bool FaSettings::Command(const wxString& workType, int code, int value, bool& handled) const
{
    // handled starts true so that only the default case must clear it; a caller treats false as
    // "not mine" and tries its own handling.
    handled = true;
    switch (code)
    {
    case RELOAD_DRIVERSET:
        Load(workType);
        return true;
    case SIZE_TEST:
        // Any other value is refused with handled still true, so sizeTest stays as it was (value 2
        // returns false).
        if (value != 0 && value != 1)
            return false;
        sizeTest = value == 1;
        return true;
    default:
        handled = false;
        return false;
    }
}

CKVBoardWorkFA::CKVBoardWorkFA() : CKVBoardWorkFA(*FindBoardClass(BOARD_TYPE)) {}

CKVBoardWorkFA::CKVBoardWorkFA(const BoardClassRow& row) : CKVBoardWorkBase(&row)
{
    FillFaKeyCodes(m_mapKeyCode, false);
}

CKVBoardWorkFA::~CKVBoardWorkFA() = default;

bool CKVBoardWorkFA::Init(CDeviceBase* device)
{
    const bool ok = CKVBoardWorkBase::Init(device);
    // Settings load only after a successful base Init; its result is passed on unchanged.
    if (ok)
        LoadConfig();
    return ok;
}

int CKVBoardWorkFA::ReportKind() { return FaReportKind(m_frame, false); }

bool CKVBoardWorkFA::ParseReport()
{
    // A report that fails to decode leaves m_dRawX and m_dRawY at the last good values.
    if (!DecodeFaReport(m_pData, m_iLen, FA_SIZE_BYTE4, m_frame))
        return false;
    m_dRawX = m_frame.contacts[0].x;
    m_dRawY = m_frame.contacts[0].y;
    return true;
}

int CKVBoardWorkFA::LoadConfig()
{
    FaSettings{m_iEara, m_iMouse, m_bGesture, m_bSizeTest}.Load(m_strWorkType);
    return 1;
}

PointI CKVBoardWorkFA::ConvertRaw()
{
    // Without a conversion the point is (0,0), and that is stored too.
    const PointI p = m_pConversion ? m_pConversion->Convert(m_dRawX, m_dRawY) : PointI{};
    // The stored screen point is where OnReleaseT lets the button go.
    m_iScreenX = p.x;
    m_iScreenY = p.y;
    return p;
}

void CKVBoardWorkFA::OnTouchT()
{
    const int state = m_state.load();
    if (state == STATE_NORMAL)
    {
        // A pen on a key keeps its button as it was: its release report,
        // which no zone takes, lets it go.
        if (SideKeyHit(static_cast<int>(m_dRawX), static_cast<int>(m_dRawY), 1))
        {
            LeaveAlone(TOUCH_POINTER);
            return;
        }
        const PointI p = ConvertRaw();
        PointerEvent(p.x, p.y, CMouseCtrlBase::ACTION_TOUCH);
        return;
    }
    // The mode as it was when the sample came: a command may change m_state meanwhile.
    if (Calibrating(state) && m_pOrient &&
        m_pOrient->AddSample(static_cast<int>(m_dRawX), static_cast<int>(m_dRawY)))
        CompleteCalibration(state);
}

void CKVBoardWorkFA::OnReleaseT()
{
    if (m_pOrient)
        m_pOrient->ResetTouch();
    // Clearing latch 1 lets a side key fire again on the next touch.
    m_bKeyLatch1 = 0;
    PointerEvent(m_iScreenX, m_iScreenY, CMouseCtrlBase::ACTION_RELEASE);
}

void CKVBoardWorkFA::OnSizeReport()
{
    // Size reports count only in the normal state, not during calibration.
    if (m_state.load() != STATE_NORMAL)
        return;
    SizeRule rule = RowSizeRule(*Row());
    rule.reversed = true;
    ReportSize(m_frame.size, m_bSizeTest.load(), m_bGesture.load(), m_iEara.load(), m_iMouse.load(), rule);
}

bool CKVBoardWorkFA::OnCommand(int code, int value)
{
    bool handled = false;
    const bool result =
        FaSettings{m_iEara, m_iMouse, m_bGesture, m_bSizeTest}.Command(m_strWorkType, code, value, handled);
    // Codes FaSettings does not take go to the base.
    return handled ? result : CKVBoardWorkBase::OnCommand(code, value);
}
