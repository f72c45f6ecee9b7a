#pragma once

// The moments the X pointer moves, from the X server's own events: a
// MotionNotify selection on the root window delivers each motion with its
// position as the server makes it, and the moment is taken when the event
// arrives (the caller sleeps in poll until then), not by polling the
// pointer. A window that takes the motion itself hides it from the root: on
// a desktop's display, motions over such windows are missed.
#include "PointI.h"

#include <chrono>

typedef struct _XDisplay Display;

namespace bench
{
class CMotionWatch
{
public:
    using Clock = std::chrono::steady_clock;

    CMotionWatch();   // on DISPLAY
    ~CMotionWatch();
    CMotionWatch(const CMotionWatch&) = delete;
    CMotionWatch& operator=(const CMotionWatch&) = delete;
    bool ok() const { return m_display != nullptr; }

    // Forgets the motions that arrived so far.
    void Drain();
    // Waits until a motion to p arrives; its moment, false at the deadline.
    bool WaitFor(PointI p, Clock::time_point deadline, Clock::time_point& at);

private:
    Display* m_display = nullptr;
};
}
