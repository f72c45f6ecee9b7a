/*
 * Storage of the shared flags: both false and no dual port at start.
 */
#include "KVGlobals.h"

std::atomic<bool> g_bSoftStarted{false};
std::atomic<bool> g_bInBoardFrame{false};
std::atomic<int> g_nDualPort{-1};
