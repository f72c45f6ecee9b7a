#pragma once

#include "PointI.h"

#include <wx/string.h>

class CConfigXML;

// What a board's reports do with the pointer: the gesture logic of a touch
// board on top of six primitive pointer operations.
class CMouseCtrlBase
{
public:
    // The action codes the board classes pass.
    enum { ACTION_RELEASE = 0, ACTION_TOUCH = 1, ACTION_RIGHT_CLICK = 2, ACTION_LEFT_CLICK = 3, ACTION_MOVE = 4 };
    // Commands of the second pointer on the dual link.
    enum { DUAL_DOWN = 0, DUAL_MOVE = 1, DUAL_UP = 2, DUAL_DOUBLE_TAP = 3 };

    explicit CMouseCtrlBase(const wxString& workType);
    virtual ~CMouseCtrlBase();

    CMouseCtrlBase(const CMouseCtrlBase&) = delete;
    CMouseCtrlBase& operator=(const CMouseCtrlBase&) = delete;

    virtual void LeftDown() = 0;
    virtual void RightDown() = 0;
    virtual void LeftUp() = 0;
    virtual void RightUp() = 0;
    virtual void LeftDownAlt() = 0;
    virtual void MoveTo(int x, int y) = 0;

    // Reads LIMIT_COUNT, LIMIT_MOVE, RC1 and RC2 of the work type.
    void LoadConfig();
    // The same from settings already loaded (or that failed to load).
    void LoadConfigFrom(CConfigXML& config);

    void MouseEvent(int x, int y, int action);
    void MouseEventSmoothed(int x, int y, int action);
    void MouseEventFiltered(int x, int y, int action);
    void DualMouseEvent(int x, int y, int action);
    // The touches were cut off, not lifted (device gone, stop, no contact
    // holds them any more): the button and pen 2 are let go where they are,
    // without a click, a tap or a long press, and the next touch starts
    // afresh.
    void CancelPointer();
    void CancelPen2();

    // Jitter filter
    int m_iPassCount = 0;
    int m_iReportCount = 0;
    int m_iPhase = 0;
    PointI m_ptAnchor;
    PointI m_ptFirst;
    int m_bStillMode = 0;
    // Three-tap smoother
    int m_iStage = 0;
    PointI m_ptHist1;
    PointI m_ptHist2;

    wxString m_strWorkType;
    PointI m_ptLast;
    PointI m_ptDown;
    int m_iLimitCount = 0;
    int m_iLimitMove = 0;
    float m_fRC1 = 0.0f;
    float m_fRC2 = 0.0f;
    bool m_bPressed = false;
    bool m_bLongPress = false;
    int m_iStillCount = 0;

    PointI m_ptLast2;
    PointI m_ptDown2;
    bool m_bPressed2 = false;
    bool m_bLongPress2 = false;
    int m_iStillCount2 = 0;
    bool m_bTap2 = false;
    bool m_bArmed2 = false;
    PointI m_ptLastTap2;
    long long m_llLastRelease = 0;

    // Two-stage smoother of MouseEventSmoothed
    bool m_bSmooth1 = false;
    PointI m_ptSmooth1;
    bool m_bSmooth2 = false;
    PointI m_ptSmooth2;

protected:
    void FilterJitter(int x, int y);
    void SmoothThreeTap(int x, int y);
    void RightClick();
    bool IsStill(int x, int y, const PointI& from) const;
    // Counts a report of a pressed touch; zeroLimitClicks: a limit of 0 still clicks.
    void CountStillReport(int x, int y, bool zeroLimitClicks);
    PointI SmoothRC(int x, int y, const PointI& last) const;
    PointI SmoothTwoStage(int x, int y);
    static long long NowMs();
};

// The pointer control of this platform, owned by the caller.
CMouseCtrlBase* CreateMouseCtrl(const wxString& workType);
