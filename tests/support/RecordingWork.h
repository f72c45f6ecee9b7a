/*
 * Takes the running work thread's place as command sink while it lives. Commands are recorded only
 * while running is true, and the answer is then the configured result. RunningBoardType reports
 * boardType only while running, otherwise -1.
 */
#pragma once

#include "WorkCommandSink.h"

#include <mutex>
#include <utility>
#include <vector>

namespace th
{
// Stands in for the running work thread: records the commands it receives.
class RecordingWork : public CWorkCommandSink
{
public:
    RecordingWork() { SetWorkCommandSink(this); }
    ~RecordingWork() override { SetWorkCommandSink(nullptr); }

    bool IsWorkRunning() override { return running; }
    bool SendWorkCommand(int code, int value) override
    {
        // A stopped work thread refuses the command and does not record it.
        if (!running)
            return false;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_commands.emplace_back(code, value);
        return result;
    }
    int RunningBoardType() override { return running ? boardType : -1; }

    std::vector<std::pair<int, int>> commands() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_commands;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_commands.clear();
    }

    bool running = true;
    bool result = true;
    int boardType = 11;

private:
    mutable std::mutex m_mutex;
    std::vector<std::pair<int, int>> m_commands;
};
}
