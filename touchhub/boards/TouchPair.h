#pragma once

// One touch that a board drives, kept from report to report: the local
// pointer (user 1) or the second pen (user 2). A report's routing starts
// with Next(); its touch and release handlers set is. Its key latch is set
// when a side key fired during the touch, so that the key fires once.
struct TouchPair
{
    bool was = false;   // down when the previous report was done
    bool is = false;    // down now
    int keyLatch = 0;
    void Next() { was = is; }
    bool Began() const { return is && !was; }
    bool Ended() const { return was && !is; }
};

enum TouchUser
{
    TOUCH_POINTER = 0,   // user 1: the local pointer
    TOUCH_PEN2 = 1,      // user 2: the second pen over the dual link
    TOUCH_USERS = 2,
};
