#pragma once

// Holding back the first two screen points of a new touch until its size is
// decided on the third report, then replaying them in order.
struct HeldPoint
{
    int x = 0;
    int y = 0;
};

class CHoldBack
{
public:
    enum Step
    {
        HOLD_KEEP = 0,     // point held, no pointer event yet
        HOLD_DECIDE = 1,   // third report: decide the size, then issue the replay
        HOLD_PASS = 2,     // later reports: issue the point at once
    };

    // Feeds the screen point of one counted report. The points to issue now,
    // in order, are written to out (3 on HOLD_DECIDE, 1 on HOLD_PASS, 0 on
    // HOLD_KEEP); count receives how many.
    Step Add(int x, int y, HeldPoint out[3], int& count);
    // End of the touch.
    void Reset();

    int m_iTouchCount = 0;   // counted reports of this touch, held at 4 from then on
    HeldPoint m_ptHeld1;
    HeldPoint m_ptHeld2;
};
