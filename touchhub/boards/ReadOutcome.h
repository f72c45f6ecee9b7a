#pragma once

#include <wx/string.h>

// What one device read gave the loop: a full report, bytes that failed the
// report check and were dropped (no report, but the board is there), nothing
// this time (a time-out, a short read or a failed read), or the device is gone.
enum class ReadOutcome
{
    REPORT,
    DROPPED,
    NOTHING,
    GONE,
};

// Sorts the read results of one loop. Gone is told by the device, not by a
// count: it was removed or its node hung up. Other errors (a USB reset, a
// hub's hiccup, EIO for a moment) are misses, read again after a pause that
// grows while they last, so that a board still there is never given up and
// a failing node does not spin. The pause grows no longer than a read that
// times out lasts: an error costs what silence costs, the loss is announced
// when silence would announce it, and the board is read again in time.
class CReadSorter
{
public:
    static constexpr int FIRST_PAUSE_MS = 100;
    static constexpr int LONGEST_PAUSE_MS = 2000;

    // The device's read time-out: no pause is longer.
    void CapPauses(int readTimeoutMs)
    {
        m_iLongestPauseMs = readTimeoutMs < 1 ? 1 : readTimeoutMs < LONGEST_PAUSE_MS ? readTimeoutMs : LONGEST_PAUSE_MS;
    }

    // deviceGone: the device says it has been removed or hung up.
    // dropped: the read's bytes failed the report check.
    ReadOutcome Sort(int result, int length, bool deviceGone = false, bool dropped = false)
    {
        m_iPauseMs = 0;
        m_bStarted = false;
        m_iEndedAfter = 0;
        if (m_bGone)
            return ReadOutcome::GONE;
        if (result >= 0)
        {
            m_iEndedAfter = m_iErrors;
            m_iErrors = 0;
            if (result == length)
                return ReadOutcome::REPORT;
            return dropped ? ReadOutcome::DROPPED : ReadOutcome::NOTHING;
        }
        if (deviceGone)
        {
            m_bGone = true;
            return ReadOutcome::GONE;
        }
        m_bStarted = m_iErrors == 0;
        ++m_iErrors;
        m_iPauseMs = FIRST_PAUSE_MS;
        for (int i = 1; i < m_iErrors && m_iPauseMs < m_iLongestPauseMs; ++i)
            m_iPauseMs *= 2;
        if (m_iPauseMs > m_iLongestPauseMs)
            m_iPauseMs = m_iLongestPauseMs;
        return ReadOutcome::NOTHING;
    }
    bool Gone() const { return m_bGone; }
    // Of the last Sort: the pause before the next read (0: none), whether a
    // run of errors began, and how many errors a working read ended (0: none).
    int PauseMs() const { return m_iPauseMs; }
    bool ErrorsBegan() const { return m_bStarted; }
    int ErrorsEnded() const { return m_iEndedAfter; }

    // After Sort: a console line when errors begin and when reads work
    // again, and the pause (KVClock) before the next read.
    void Settle(const wxString& workType) const
    {
        // A working read after working reads, the usual case: nothing.
        if (m_bStarted || m_iEndedAfter > 0 || m_iPauseMs > 0)
            SettleChange(workType);
    }

private:
    void SettleChange(const wxString& workType) const;

    int m_iErrors = 0;
    int m_iPauseMs = 0;
    int m_iLongestPauseMs = LONGEST_PAUSE_MS;
    bool m_bStarted = false;
    int m_iEndedAfter = 0;
    bool m_bGone = false;
};
