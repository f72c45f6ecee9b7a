/*
 * Logs when a run of read errors begins or ends and sleeps for the pause the last Sort chose.
 */
#include "ReadOutcome.h"

#include "KVClock.h"
#include "KVLog.h"

void CReadSorter::SettleChange(const wxString& workType) const
{
    if (m_bStarted)
        KVLog::Tagged("%s: device reads fail, reading again after pauses",
                      static_cast<const char*>(workType.utf8_str()));
    if (m_iEndedAfter > 0)
        KVLog::Tagged("%s: device reads work again after %d failed", static_cast<const char*>(workType.utf8_str()),
                      m_iEndedAfter);
    if (m_iPauseMs > 0)
        KVClock::SleepMs(m_iPauseMs);
}
