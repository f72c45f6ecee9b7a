#pragma once

// The handler of the made-up pen board (PlainPenDecoder.h): one pen, its
// touch and its release, soft side keys and the calibrations, on the base's
// read loop. Everything else it is, is its row.
#include "BoardFactory.h"
#include "Conversion.h"
#include "KVBoardWorkBase.h"
#include "MouseCtrlBase.h"
#include "OrientProcess.h"
#include "PlainPenDecoder.h"
#include "PointI.h"

class CPlainPenWork : public CKVBoardWorkBase
{
public:
    explicit CPlainPenWork(const BoardClassRow& row) : CKVBoardWorkBase(&row) {}

    bool CheckReport() override { return plainpen::ReportPasses(m_pData, m_iLen); }
    bool ParseReport() override
    {
        if (!plainpen::ParseReport(m_pData, m_iLen, m_frame))
            return false;
        m_dRawX = m_frame.contacts[0].x;
        m_dRawY = m_frame.contacts[0].y;
        return true;
    }
    int ReportKind() override
    {
        return m_frame.contacts[0].status == CONTACT_DOWN ? REPORT_TOUCH_T : REPORT_RELEASE_T;
    }
    void OnTouchT() override
    {
        const int state = m_state.load();
        if (Calibrating(state))
        {
            if (m_pOrient && m_pOrient->AddSample(static_cast<int>(m_dRawX), static_cast<int>(m_dRawY)))
                CompleteCalibration(state);
            return;
        }
        // A key takes the pen: nothing holds the pointer, so the touch rule lets it go.
        if (state != STATE_NORMAL || SideKeyHit(static_cast<int>(m_dRawX), static_cast<int>(m_dRawY), 1))
            return;
        const PointI p = m_pConversion ? m_pConversion->Convert(m_dRawX, m_dRawY) : PointI{};
        m_iScreenX = p.x;
        m_iScreenY = p.y;
        PointerEvent(p.x, p.y, CMouseCtrlBase::ACTION_TOUCH);
    }
    void OnReleaseT() override
    {
        if (m_pOrient)
            m_pOrient->ResetTouch();
        m_bKeyLatch1 = 0;
        PointerEvent(m_iScreenX, m_iScreenY, CMouseCtrlBase::ACTION_RELEASE);
    }

    BoardFrame m_frame;
};
