#pragma once

// What one device read gave the loop: a full report, nothing this time (a
// time-out or a short read), or the device is gone (errors, again and again).
enum class ReadOutcome
{
    REPORT,
    NOTHING,
    GONE,
};

// Sorts the read results of one loop. A single error counts as nothing, so
// that one bad transfer does not give the board up; a few in a row mean the
// device has left (an unplugged HID node fails every read at once).
class CReadSorter
{
public:
    static constexpr int ERRORS_BEFORE_GONE = 3;

    ReadOutcome Sort(int result, int length)
    {
        if (m_bGone)
            return ReadOutcome::GONE;
        if (result >= 0)
        {
            m_iErrors = 0;
            return result == length ? ReadOutcome::REPORT : ReadOutcome::NOTHING;
        }
        if (++m_iErrors < ERRORS_BEFORE_GONE)
            return ReadOutcome::NOTHING;
        m_bGone = true;
        return ReadOutcome::GONE;
    }
    bool Gone() const { return m_bGone; }

private:
    int m_iErrors = 0;
    bool m_bGone = false;
};
