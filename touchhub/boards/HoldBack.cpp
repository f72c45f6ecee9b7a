#include "HoldBack.h"

CHoldBack::Step CHoldBack::Add(int x, int y, HeldPoint out[3], int& count)
{
    // The count only has to tell 1, 2, 3 and "later" apart; it stops at 4 so
    // that a touch held for days cannot wrap it.
    if (m_iTouchCount < 4)
        ++m_iTouchCount;
    const HeldPoint p{x, y};
    switch (m_iTouchCount)
    {
    case 1:
        m_ptHeld1 = p;
        count = 0;
        return HOLD_KEEP;
    case 2:
        m_ptHeld2 = p;
        count = 0;
        return HOLD_KEEP;
    case 3:
        out[0] = m_ptHeld1;
        out[1] = m_ptHeld2;
        out[2] = p;
        count = 3;
        return HOLD_DECIDE;
    default:
        out[0] = p;
        count = 1;
        return HOLD_PASS;
    }
}

void CHoldBack::Reset() { m_iTouchCount = 0; }
