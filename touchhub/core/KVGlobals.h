#pragma once

#include <atomic>

// Process-wide flags shared between the main thread and the work thread.
extern std::atomic<bool> g_bSoftStarted;   // the whiteboard application has been started
extern std::atomic<bool> g_bInBoardFrame;  // the whiteboard application is in its board frame
extern std::atomic<int> g_nDualPort;       // port announced for the dual link, -1 when none
