#pragma once

#include "PointD.h"

// The target window's progression through the points, without any window:
// where the targets of an n-point calibration stand (the service's grid, in
// the order it averages them), which one is to be touched, and what each
// finished point that the service advises does.
class CTargetSequence
{
public:
    static constexpr int kMaxTargets = 25;
    static constexpr int kImageSize = 30;

    enum Look
    {
        kNoTarget,   // nothing is shown there
        kGrey,       // still to come
        kRed,        // the one to touch
        kGreen,      // done
    };

    explicit CTargetSequence(int count);

    // The centres for a screen of w x h pixels, not rounded.
    void ComputeTargets(int w, int h);

    int Count() const { return m_iCount; }
    int Current() const { return m_iCurrent; }
    // Targets shown at the start: every point of a known layout (4, 9, 12,
    // 20 or 25 points), otherwise only the first.
    int Shown() const;
    PointD Target(int k) const;
    // Top-left corner of target k's image, cut toward zero.
    int CornerX(int k) const;
    int CornerY(int k) const;
    Look LookOf(int k) const;

    // One finished point: the current target turns green and the next one
    // red, or after the last point the tool ends (its target stays red).
    struct Step
    {
        bool end = false;
        int done = -1;
        int next = -1;
    };
    Step Finish();

private:
    PointD m_ptTargets[kMaxTargets];
    int m_iCount = 0;
    int m_iCurrent = 0;
};
