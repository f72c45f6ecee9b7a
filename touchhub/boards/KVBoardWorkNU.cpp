#include "KVBoardWorkNU.h"

#include "BoardFactory.h"
#include "BoardServices.h"
#include "ConfigPath.h"
#include "ConfigXML.h"
#include "Conversion.h"
#include "KVLog.h"
#include "MouseCtrlBase.h"
#include "OrientProcess.h"
#include "SizeClassifier.h"
#include "WorkCommand.h"

#include <cstdio>
#include <cstring>

namespace
{
// Report kinds of the frame; anything else has no slot (the key map is empty).
constexpr int kKindOther = 10;

struct AutoWindow
{
    int min, max;
};
// Diameters that count towards the average, per SIZE_AUTO mode 0 to 3.
constexpr AutoWindow kAutoWindows[] = {{0, 0}, {0, 10}, {3, 20}, {10, 80}};

SizeRule NuSizeRule()
{
    SizeRule r = RowSizeRule(*FindBoardClass(NU_BOARD_TYPE));
    r.penAtValue1 = true;   // a scaled size equal to VALUE1_T is still a pen
    return r;
}
}

std::atomic<int> CKVBoardWorkNU::s_iB2Count{0};

CKVBoardWorkNU::CKVBoardWorkNU() : CKVBoardWorkNU(*FindBoardClass(BOARD_TYPE)) {}

CKVBoardWorkNU::CKVBoardWorkNU(const BoardClassRow& row) : CKVBoardWorkBase(&row) { m_mapKeyCode.clear(); }

CKVBoardWorkNU::~CKVBoardWorkNU() = default;

bool CKVBoardWorkNU::Init(CDeviceBase* device)
{
    if (!CKVBoardWorkBase::Init(device))
        return false;
    LoadConfig();
    const bool ok = DataHeadCheck();
    DropQueuedReport();   // no touch before the board runs
    return ok;
}

bool CKVBoardWorkNU::CheckReport() { return NuCheckByte(m_pData, m_iLen); }

int CKVBoardWorkNU::ReportKind()
{
    const int status = m_frame.contacts[0].status;
    if ((status & 0xF0) == 0xB0)
        return REPORT_TOUCH_T;
    if (status == NU_STATUS_RELEASE)
        return REPORT_RELEASE_T;
    return kKindOther;
}

bool CKVBoardWorkNU::ParseReport()
{
    ParseNuReport(m_pData, m_frame);
    m_dRawX = m_frame.contacts[0].x;
    m_dRawY = m_frame.contacts[0].y;
    m_iDiameter = NuDiameter(m_frame.contacts[0]);
    return true;
}

int CKVBoardWorkNU::SendStart()
{
    unsigned char command[NU_REPORT_LEN];
    BuildNuCommand(command, OP_START);
    return Write(command, NU_REPORT_LEN);
}

bool CKVBoardWorkNU::DataHeadCheck() { return NuHeadCheck::Run(*this, m_bGesture.load() == 1); }

int CKVBoardWorkNU::LoadConfig()
{
    int v1 = 0, v2 = 0, gesture = 0;
    CConfigXML config;
    if (config.LoadForReading(kConfigPath))
    {
        const wxScopedCharBuffer section = m_strWorkType.utf8_str();
        config.GetInt(section, "DriverSet", "VALUE1_T", v1, 0);
        config.GetInt(section, "DriverSet", "VALUE2_T", v2, 0);
        config.GetInt(section, "DriverSet", "GESTURE_T", gesture, 0);
    }
    config.Close();
    m_iValue1 = v1;
    m_iValue2 = v2;
    m_bGesture = gesture;
    NuHeadCheck::WriteCommand(*this, gesture == 1 ? OP_GESTURE_ON : OP_GESTURE_OFF);
    KVLog::Line("*****VALUE1=%d VALUE2=%d m_bGesture=%d", v1, v2, gesture);
    return 1;
}

void CKVBoardWorkNU::Pointer(int action) { PointerEvent(m_iScreenX, m_iScreenY, action); }

void CKVBoardWorkNU::OnTouchT()
{
    const int state = m_state.load();
    const int status = m_frame.contacts[0].status;
    if (state == STATE_NORMAL)
    {
        const PointI p = m_pConversion ? m_pConversion->Convert(m_dRawX, m_dRawY) : PointI{};
        m_iScreenX = p.x;
        m_iScreenY = p.y;
        if (status == 0xB1)
        {
            OnReportB1();
            m_bMoving = false;
        }
        else if (status == 0xB2)
            OnReportB2();
        else
        {
            OnReportBx();
            m_bMoving = false;
        }
    }
    else if (Calibrating(state) && status == 0xB1)
    {
        if (m_pOrient && m_pOrient->AddSample(static_cast<int>(m_dRawX), static_cast<int>(m_dRawY)))
        {
            CompleteCalibration(state);
            // The rest of this touch, its release included, is dropped: the
            // next touch starts fresh as after a release.
            m_bKeyLatch1 = 0;
            m_bMoving = false;
            m_bFirstReport = true;
            m_iAutoCount = 0;
            return;
        }
    }
    m_bFirstReport = false;
}

void CKVBoardWorkNU::OnReportB1()
{
    // The key takes the touch: this report holds nothing, so a button
    // still down from before is let go.
    if (SideKeyHit(static_cast<int>(m_dRawX), static_cast<int>(m_dRawY), 1))
        return;
    if (m_iAutoMode.load() != 0)
    {
        const int count = m_iAutoCount.load();
        if (count >= AUTO_SAMPLES)
        {
            int sum = 0;
            for (int d : m_iAutoSamples)
                sum += d;
            char text[16];
            std::snprintf(text, sizeof(text), "%i", sum / AUTO_SAMPLES);
            BoardServices().SendToClient(text);
            m_iAutoMode = 0;
            m_iAutoCount = 0;
        }
        else if (m_iAutoMin.load() <= m_iDiameter && m_iDiameter <= m_iAutoMax.load())
        {
            m_iAutoSamples[count] = m_iDiameter;
            m_iAutoCount = count + 1;
        }
    }
    else if (m_bFirstReport)
        ReportSize(m_iDiameter, m_bSizeTest.load(), m_bGesture.load(), m_iValue1.load(), m_iValue2.load(),
                   NuSizeRule());
    Pointer(CMouseCtrlBase::ACTION_TOUCH);
}

void CKVBoardWorkNU::OnReportB2()
{
    if (m_bMoving)
    {
        s_iB2Count = 0;
        Pointer(CMouseCtrlBase::ACTION_TOUCH);
        return;
    }
    // The first 0xB2 after a standing touch is dropped; the touch goes on.
    if (++s_iB2Count >= 2)
    {
        m_bMoving = true;
        Pointer(CMouseCtrlBase::ACTION_TOUCH);
    }
    else
        Hold(TOUCH_POINTER);
}

void CKVBoardWorkNU::OnReportBx() { Pointer(CMouseCtrlBase::ACTION_TOUCH); }

void CKVBoardWorkNU::ForgetTouches()
{
    m_bMoving = false;
    m_bFirstReport = true;
    m_iAutoCount = 0;
}

void CKVBoardWorkNU::ForgetTouch(TouchUser user)
{
    if (user == TOUCH_POINTER)
        ForgetTouches();
}

void CKVBoardWorkNU::OnReleaseT()
{
    if (m_pOrient)
        m_pOrient->ResetTouch();
    m_bKeyLatch1 = 0;
    Pointer(CMouseCtrlBase::ACTION_RELEASE);
    m_bMoving = false;
    m_bFirstReport = true;
    // Averaging samples come from one touch.
    m_iAutoCount = 0;
}

void CKVBoardWorkNU::ArmAveraging(int mode)
{
    m_iAutoMin = kAutoWindows[mode].min;
    m_iAutoMax = kAutoWindows[mode].max;
    m_iAutoCount = 0;
    m_iAutoMode = mode;
}

bool CKVBoardWorkNU::OnCommand(int code, int value)
{
    switch (code)
    {
    case RELOAD_DRIVERSET:
        LoadConfig();
        return true;
    case SIZE_TEST:
        if (value != 0 && value != 1)
            return false;
        m_bSizeTest = value == 1;
        return true;
    case SIZE_AUTO:
        if (value < 0 || value > 3)
            return false;
        ArmAveraging(value);
        return true;
    case HEAD_CHECK:
    {
        const bool ok = DataHeadCheck();
        // Only the frame's return routes what the exchange saw of a touch
        // (after the report that came back); a touch asked for from outside
        // goes on with the frame's next reports.
        if (m_bConnected)
            DropQueuedReport();
        return ok;
    }
    default:
        return CKVBoardWorkBase::OnCommand(code, value);
    }
}
