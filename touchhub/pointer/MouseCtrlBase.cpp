/*
 * Turns a board's per-report touch actions into calls on the six pointer primitives a platform
 * class supplies. Three entry points drive the first pointer and share its press, still-count and
 * long-press state. MouseEvent smooths by the RC1/RC2 weights, MouseEventSmoothed by a fixed
 * two-stage filter, and MouseEventFiltered by a jitter filter that slows a touch held still; the
 * last two hand the actions they don't handle to MouseEvent. DualMouseEvent drives a second
 * pointer through the board services, keeping its own tap state but sharing the settings and the
 * last release time. LoadConfig or LoadConfigFrom belongs before the first report: until then
 * LIMIT_MOVE and both weights are 0, and SmoothRC then gives (0, 0).
 */
#include "MouseCtrlBase.h"

#include "BoardServices.h"
#include "ConfigPath.h"
#include "ConfigXML.h"
#include "KVClock.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{

constexpr int kDefaultLimitCount = 120;
constexpr int kDefaultLimitMove = 3;
constexpr float kDefaultRC1 = 0.4f;
constexpr float kDefaultRC2 = 0.6f;
constexpr double kWeightSumTolerance = 0.001;

// Gap between the button events of a right click.
void ClickGap() { KVClock::PauseUs(500); }

// Subtracts in 64 bits, so the difference of two extreme ints cannot overflow before llabs takes
// it.
long long Diff(int a, int b) { return static_cast<long long>(a) - b; }

// A smoothing weight from its text; false when it is no usable number.
bool ParseWeight(const char* text, float& out)
{
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    // end == text means no number was read. Text after a number is ignored, so "0.4x" gives 0.4. A
    // value past the float range is refused because the float cast would make it infinite.
    if (end == text || !std::isfinite(v) || std::fabs(v) > FLT_MAX)
        return false;
    out = static_cast<float>(v);
    return true;
}
}

CMouseCtrlBase::CMouseCtrlBase(const wxString& workType) : m_strWorkType(workType) {}

CMouseCtrlBase::~CMouseCtrlBase() = default;

long long CMouseCtrlBase::NowMs() { return static_cast<long long>(KVClock::NowMs()); }

void CMouseCtrlBase::LoadConfig()
{
    CConfigXML config;
    config.LoadForReading(kConfigPath);
    LoadConfigFrom(config);
    config.Close();
}

void CMouseCtrlBase::LoadConfigFrom(CConfigXML& config)
{
    m_iLimitCount = 0;
    m_iLimitMove = 0;
    m_fRC1 = 0.0f;
    m_fRC2 = 0.0f;

    // Settings that failed to load give all four defaults, not only the weights.
    if (!config.m_bLoaded)
    {
        m_iLimitCount = kDefaultLimitCount;
        m_iLimitMove = kDefaultLimitMove;
        m_fRC1 = kDefaultRC1;
        m_fRC2 = kDefaultRC2;
        return;
    }
    const wxScopedCharBuffer workType = m_strWorkType.utf8_str();
    config.GetInt(workType.data(), "Constants", "LIMIT_COUNT", m_iLimitCount, 0);
    config.GetInt(workType.data(), "Constants", "LIMIT_MOVE", m_iLimitMove, 0);
    // A weight of 0 is valid (no smoothing, or no new point); a missing or
    // unparsable weight takes its default, and a pair that is no pair of
    // weights takes both.
    bool rc1 = false;
    bool rc2 = false;
    char text[20];
    std::memset(text, 0, sizeof(text));
    if (config.GetAttribute(workType.data(), "Constants", "RC1", text, sizeof(text)))
        rc1 = ParseWeight(text, m_fRC1);
    // Cleared again: a missing RC2 must not take RC1's text.
    std::memset(text, 0, sizeof(text));
    if (config.GetAttribute(workType.data(), "Constants", "RC2", text, sizeof(text)))
        rc2 = ParseWeight(text, m_fRC2);

    if (!rc1)
    {
        std::printf("**KVLog**RC1 missing or unusable: %g used\n", kDefaultRC1);
        m_fRC1 = kDefaultRC1;
    }
    if (!rc2)
    {
        std::printf("**KVLog**RC2 missing or unusable: %g used\n", kDefaultRC2);
        m_fRC2 = kDefaultRC2;
    }
    // Each smoothed step keeps RC1 + RC2 of the position: any other sum
    // pulls the pointer toward (0, 0) or away from it, step after step.
    const double sum = static_cast<double>(m_fRC1) + m_fRC2;
    // Example: RC1 0.3 and RC2 0.6 add up to 0.9, so both go back to 0.4 and 0.6, while 0.4 and
    // 0.6005 pass. A negative weight is replaced even when the pair adds up to 1, as 1.5 and -0.5
    // do.
    if (m_fRC1 < 0.0f || m_fRC2 < 0.0f || std::fabs(sum - 1.0) > kWeightSumTolerance)
    {
        std::printf("**KVLog**RC1 %g and RC2 %g are not two weights adding up to 1: %g and %g used\n",
                    static_cast<double>(m_fRC1), static_cast<double>(m_fRC2), static_cast<double>(kDefaultRC1),
                    static_cast<double>(kDefaultRC2));
        m_fRC1 = kDefaultRC1;
        m_fRC2 = kDefaultRC2;
    }
}

bool CMouseCtrlBase::IsStill(int x, int y, const PointI& from) const
{
    // The test is strict: a LIMIT_MOVE of 3 takes offsets of up to 2 in both axes as still, and a
    // limit of 0 or below makes no report still.
    return std::llabs(Diff(x, from.x)) < m_iLimitMove && std::llabs(Diff(y, from.y)) < m_iLimitMove;
}

PointI CMouseCtrlBase::SmoothRC(int x, int y, const PointI& last) const
{
    const double w1 = m_fRC1, w2 = m_fRC2;
    // Example with the defaults: x = 100 and last.x = 50 give 0.4 * 100 + 0.6 * 50 = 70, so each
    // report moves the pointer 40 % of the way toward the touch.
    return {TruncToInt(w1 * x + w2 * last.x), TruncToInt(w1 * y + w2 * last.y)};
}

void CMouseCtrlBase::RightClick()
{
    // The left button held by the touch goes up first, so the right click is not made while it is
    // down.
    LeftUp();
    ClickGap();
    RightDown();
    ClickGap();
    RightUp();
}

void CMouseCtrlBase::MouseEvent(int x, int y, int action)
{
    switch (action)
    {
    case ACTION_RELEASE:
        // The button goes up only if a touch pressed it. The release time is also the start of
        // DualMouseEvent's double-tap window.
        m_iStillCount = 0;
        if (m_bPressed)
        {
            LeftUp();
            m_bPressed = false;
            m_llLastRelease = NowMs();
        }
        m_bPressed = false;
        m_bLongPress = false;
        break;
    case ACTION_TOUCH:
        if (!m_bPressed)
        {
            // The first report of a touch is not smoothed: it moves, presses, and becomes both the
            // down point for still counting and the start of the smoothing history.
            m_ptDown = m_ptLast = {x, y};
            MoveTo(x, y);
            LeftDown();
            m_bPressed = true;
            break;
        }
        CountStillReport(x, y, false);
        // Later reports are smoothed from the previous output, not from the previous raw report.
        m_ptLast = SmoothRC(x, y, m_ptLast);
        MoveTo(m_ptLast.x, m_ptLast.y);
        break;
    case ACTION_RIGHT_CLICK:
        RightClick();
        break;
    case ACTION_LEFT_CLICK:
        LeftDown();
        LeftUp();
        break;
    case ACTION_MOVE:
        MoveTo(x, y);
        break;
    default:
        break;
    }
}

PointI CMouseCtrlBase::SmoothTwoStage(int x, int y)
{
    if (!m_bSmooth1)
    {
        m_bSmooth1 = true;
        m_ptSmooth1 = {x, y};
        return {x, y};
    }
    // Two stages run in a row: the first keeps 80 % of its previous output, and the second
    // averages the first stage with its own previous output. Example: with both stages at 100, a
    // new x of 200 gives p1 = 40 + 80 = 120 and p2 = 110.
    const PointI p1 = {TruncToInt(0.2 * x + 0.8 * m_ptSmooth1.x), TruncToInt(0.2 * y + 0.8 * m_ptSmooth1.y)};
    m_ptSmooth1 = p1;
    if (!m_bSmooth2)
    {
        m_bSmooth2 = true;
        m_ptSmooth2 = p1;
        return p1;
    }
    const PointI p2 = {TruncToInt(0.5 * p1.x + 0.5 * m_ptSmooth2.x), TruncToInt(0.5 * p1.y + 0.5 * m_ptSmooth2.y)};
    m_ptSmooth2 = p2;
    return p2;
}

void CMouseCtrlBase::MouseEventSmoothed(int x, int y, int action)
{
    switch (action)
    {
    case ACTION_RELEASE:
        m_iStillCount = 0;
        if (m_bPressed)
        {
            m_bPressed = false;
            LeftUp();
            // Both stages are cleared, so the next touch's first smoothed report starts them again
            // from its own point.
            m_bSmooth1 = false;
            m_bSmooth2 = false;
            m_llLastRelease = NowMs();
        }
        m_bLongPress = false;
        break;
    case ACTION_TOUCH:
    {
        if (!m_bPressed)
        {
            m_ptDown = {x, y};
            MoveTo(x, y);
            LeftDown();
            m_bPressed = true;
            break;
        }
        // No test for a limit of 0 here: then the first still report is a long press.
        CountStillReport(x, y, true);
        const PointI p = SmoothTwoStage(x, y);
        MoveTo(p.x, p.y);
        break;
    }
    default:
        MouseEvent(x, y, action);
        break;
    }
}

void CMouseCtrlBase::SmoothThreeTap(int x, int y)
{
    PointI out;
    switch (m_iStage)
    {
    // Stage 0 passes the point through and stage 1 averages it with that first point. From stage 2
    // on, the output is half the new point plus a quarter of each history point, and the history
    // then shifts, with the output as the newer point. Example: history 100 and 100 with a new 200
    // gives 150.
    case 0:
        out = {x, y};
        m_ptHist2 = out;
        m_iStage = 1;
        break;
    case 1:
        out = {TruncToInt(0.5 * x + 0.5 * m_ptHist2.x), TruncToInt(0.5 * y + 0.5 * m_ptHist2.y)};
        m_ptHist1 = {x, y};
        m_iStage = 2;
        break;
    default:
        out = {TruncToInt(0.5 * x + 0.25 * m_ptHist1.x + 0.25 * m_ptHist2.x),
               TruncToInt(0.5 * y + 0.25 * m_ptHist1.y + 0.25 * m_ptHist2.y)};
        m_ptHist2 = m_ptHist1;
        m_ptHist1 = out;
        break;
    }
    MoveTo(out.x, out.y);
}

void CMouseCtrlBase::FilterJitter(int x, int y)
{
    // In still mode the pointer moves once every four reports: phase 0 records the point, phases 1
    // and 2 drop their reports, and phase 3 moves to the per-axis larger of the recorded and
    // current points through the three-tap smoother.
    auto stillStep = [&] {
        switch (m_iPhase)
        {
        case 0:
            m_ptFirst = {x, y};
            m_iPhase = 1;
            break;
        case 1:
        case 2:
            ++m_iPhase;
            break;
        default:
        {
            // The larger of the two values, in halves as integer divisions.
            auto larger = [](int a, int b) {
                const long long s = static_cast<long long>(a) + b;
                return static_cast<int>(s / 2 + std::llabs(Diff(a, b)) / 2);
            };
            m_iPhase = 0;
            SmoothThreeTap(larger(m_ptFirst.x, x), larger(m_ptFirst.y, y));
            break;
        }
        }
    };

    // The first report of a touch moves straight to its point, bypassing the three-tap smoother.
    if (m_iPassCount == 0)
    {
        m_iPassCount = 1;
        MoveTo(x, y);
    }
    else if (m_iReportCount == 10)
    {
        // Each tenth report is compared with the anchor taken nine reports earlier. A move of more
        // than 19 pixels in either axis leaves still mode, anything less enters it, and the mode
        // holds until the next check.
        m_iReportCount = 0;
        if (std::llabs(Diff(x, m_ptAnchor.x)) > 19 || std::llabs(Diff(y, m_ptAnchor.y)) > 19)
        {
            m_bStillMode = 0;
            // Leaving still mode drops any half-counted still cycle, so a later still mode starts
            // by recording a fresh point.
            m_iPhase = 0;
            SmoothThreeTap(x, y);
        }
        else
        {
            m_bStillMode = 1;
            stillStep();
        }
    }
    else
    {
        // The report right after each check becomes the next anchor; for a new touch that is its
        // second report.
        if (m_iReportCount == 1)
            m_ptAnchor = {x, y};
        if (!m_bStillMode)
        {
            m_iPhase = 0;
            SmoothThreeTap(x, y);
        }
        else
        {
            stillStep();
        }
    }
    ++m_iReportCount;
}

void CMouseCtrlBase::MouseEventFiltered(int x, int y, int action)
{
    switch (action)
    {
    case ACTION_RELEASE:
        // The button goes up through MouseEvent first. The filter and the three-tap smoother are
        // then cleared, so the next touch starts again at its first pass.
        MouseEvent(x, y, action);
        m_iStage = 0;
        m_iPassCount = 0;
        m_iPhase = 0;
        m_iReportCount = 0;
        // The next touch is filtered afresh, not in the still mode this one ended in.
        m_bStillMode = 0;
        break;
    case ACTION_TOUCH:
        if (!m_bPressed)
        {
            MouseEvent(x, y, action);
            break;
        }
        // Still counting sees the raw report, before the filter changes it.
        CountStillReport(x, y, false);
        FilterJitter(x, y);
        break;
    default:
        MouseEvent(x, y, action);
        break;
    }
}

void CMouseCtrlBase::DualMouseEvent(int x, int y, int action)
{
    CBoardServices& app = BoardServices();
    switch (action)
    {
    case ACTION_TOUCH:
        if (!m_bPressed2)
        {
            // The first report moves pen 2 and then presses it at the point, and becomes the down
            // point for the tap tests.
            m_ptDown2 = m_ptLast2 = {x, y};
            app.SendDualPointer(DUAL_MOVE, x, y);
            app.SendDualPointer(DUAL_DOWN, x, y);
            m_bPressed2 = true;
            break;
        }
        // Every report decides the tap again, so only the last report before the release counts. A
        // tap needs that report within LIMIT_MOVE of the down point and a still count of at most
        // 20.
        m_bTap2 = true;
        if (IsStill(x, y, m_ptDown2))
        {
            if (m_iStillCount2 < INT_MAX)
                ++m_iStillCount2;
        }
        else
        {
            m_bTap2 = false;
        }
        if (m_iStillCount2 > 20)
            m_bTap2 = false;
        // A long press of pen 2 is only flagged, with no click sent. Its count restarts, and a
        // LIMIT_COUNT of 0 never flags one.
        if (m_iLimitCount > 0 && m_iStillCount2 > m_iLimitCount && !m_bLongPress2)
        {
            m_bLongPress2 = true;
            m_iStillCount2 = 0;
        }
        m_ptLast2 = SmoothRC(x, y, m_ptLast2);
        app.SendDualPointer(DUAL_MOVE, m_ptLast2.x, m_ptLast2.y);
        break;
    case ACTION_RELEASE:
    {
        if (!m_bPressed2)
            break;
        m_bPressed2 = false;
        m_bLongPress2 = false;
        m_iStillCount2 = 0;
        app.SendDualPointer(DUAL_UP, m_ptLast2.x, m_ptLast2.y);
        if (!m_bTap2)
            break;
        const long long now = NowMs();
        // A tap is a double tap when it comes within 500 ms of the last release, an earlier tap
        // has armed the pair, and both taps went down within 4 * LIMIT_MOVE of each other (12
        // pixels with a limit of 3). m_llLastRelease is also written by the first pointer's
        // releases.
        if (now - m_llLastRelease >= 500 || !m_bArmed2)
        {
            std::printf("single click\n");
        }
        else
        {
            const long long near = 4LL * m_iLimitMove;
            if (std::llabs(Diff(m_ptLastTap2.x, m_ptDown2.x)) < near && std::llabs(Diff(m_ptLastTap2.y, m_ptDown2.y)) < near)
                app.SendDualPointer(DUAL_DOUBLE_TAP, x, y);
        }
        // Every tap, double or not, becomes the first tap of the next pair.
        m_bArmed2 = true;
        m_llLastRelease = now;
        m_ptLastTap2 = m_ptDown2;
        m_bTap2 = false;
        break;
    }
    case ACTION_MOVE:
        app.SendDualPointer(DUAL_MOVE, x, y);
        break;
    default:
        break;
    }
}

void CMouseCtrlBase::CancelPointer()
{
    // The button goes up without any click. The release time is written only when a button was
    // down, and every smoother and filter state is cleared as a filtered release clears it.
    if (m_bPressed)
    {
        LeftUp();
        m_llLastRelease = NowMs();
    }
    m_bPressed = false;
    m_bLongPress = false;
    m_iStillCount = 0;
    m_bSmooth1 = false;
    m_bSmooth2 = false;
    m_iStage = 0;
    m_iPassCount = 0;
    m_iPhase = 0;
    m_iReportCount = 0;
    m_bStillMode = 0;
}

void CMouseCtrlBase::CancelPen2()
{
    if (m_bPressed2)
        BoardServices().SendDualPointer(DUAL_UP, m_ptLast2.x, m_ptLast2.y);
    // Pen 2's press, long-press and tap state are cleared, while the double-tap pair (m_bArmed2,
    // m_ptLastTap2) is kept.
    m_bPressed2 = false;
    m_bLongPress2 = false;
    m_iStillCount2 = 0;
    m_bTap2 = false;
}

void CMouseCtrlBase::CountStillReport(int x, int y, bool zeroLimitClicks)
{
    // Stillness is measured from the touch's down point, not from the last report. Still reports
    // need not be consecutive, because a report that moved leaves the count as it is. Example:
    // with LIMIT_COUNT 120, the 121st still report of a touch gives the right click.
    if (IsStill(x, y, m_ptDown) && m_iStillCount < INT_MAX)
        ++m_iStillCount;
    // Past the limit a still touch becomes a right click, once per touch.
    if ((zeroLimitClicks || m_iLimitCount > 0) && m_iStillCount > m_iLimitCount && !m_bLongPress)
    {
        m_bLongPress = true;
        m_iStillCount = 0;
        RightClick();
    }
}
