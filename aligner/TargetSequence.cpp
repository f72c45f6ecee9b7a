/*
 * Tracks the calibration's progress: the count, the target centres from CalibGrid and the index of
 * the target to touch, which Finish advances.
 */
#include "TargetSequence.h"

#include "CalibGrid.h"

namespace
{
bool HasLayout(int n) { return n == 4 || n == 9 || n == 12 || n == 20 || n == 25; }
}

CTargetSequence::CTargetSequence(int count) : m_iCount(count) {}

void CTargetSequence::ComputeTargets(int w, int h)
{
    // At most kMaxTargets centres: a count of 30 fills all 25 slots and no more.
    for (int k = 0; k < m_iCount && k < kMaxTargets; ++k)
        m_ptTargets[k] = CalibGrid::TargetOf(m_iCount, k, w, h);
}

int CTargetSequence::Shown() const { return HasLayout(m_iCount) ? m_iCount : 1; }

PointD CTargetSequence::Target(int k) const { return k >= 0 && k < kMaxTargets ? m_ptTargets[k] : PointD{}; }

// With kImageSize 30, a centre x of 100.7 gives 85.7, cut to 85.
int CTargetSequence::CornerX(int k) const { return static_cast<int>(Target(k).x - kImageSize / 2); }

int CTargetSequence::CornerY(int k) const { return static_cast<int>(Target(k).y - kImageSize / 2); }

CTargetSequence::Look CTargetSequence::LookOf(int k) const
{
    if (k < 0 || k >= kMaxTargets)
        return kNoTarget;
    if (k < m_iCurrent)
        return kGreen;
    if (k == m_iCurrent)
        return kRed;
    // Without a known layout only the targets reached so far are shown.
    return k < m_iCount && HasLayout(m_iCount) ? kGrey : kNoTarget;
}

CTargetSequence::Step CTargetSequence::Finish()
{
    Step s;
    // The last point ends without advancing: with count 1 the first Finish already ends, and
    // current stays on the red target.
    if (m_iCurrent + 1 >= m_iCount)
    {
        s.end = true;
        return s;
    }
    s.done = m_iCurrent;
    s.next = m_iCurrent + 1;
    ++m_iCurrent;
    return s;
}
