#pragma once

// The tools' single-instance locks live in /tmp for every copy on the
// machine: a test waits while a live process of another tree holds one.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/types.h>
#include <thread>

namespace qb
{
inline pid_t LockHolder(const std::string& lock)
{
    std::ifstream in(lock);
    long pid = 0;
    in >> pid;
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == 0 ? static_cast<pid_t>(pid) : 0;
}

// The holder still there after the wait (0 when the lock is free).
inline pid_t WaitLockFree(const std::string& lock, int seconds = 120)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (LockHolder(lock) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return LockHolder(lock);
}
}
