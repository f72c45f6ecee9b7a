/*
 * Rebuilds checked reports from a serial byte stream. Push adds bytes to a 32-byte ring, never
 * more than one report still needs. Take checks the oldest Length() bytes: it hands them out if
 * the check passes, and otherwise drops one byte, counts it as skipped and tries again.
 */
#include "ReportFraming.h"

#include "ReportChecks.h"

#include <algorithm>

CReportFraming::CReportFraming(ReportCheck check) : m_check(check), m_iLength(LengthOf(check)) {}

int CReportFraming::LengthOf(ReportCheck check)
{
    switch (check)
    {
    case ReportCheck::HEAD_XOR8: return 8;
    case ReportCheck::XOR16: return 16;
    // NONE has length 0, so Missing() is 0, Push takes nothing and Take always returns false.
    case ReportCheck::NONE: break;
    }
    return 0;
}

bool CReportFraming::Passes(ReportCheck check, const unsigned char* report)
{
    switch (check)
    {
    case ReportCheck::HEAD_XOR8: return HeadXor8Passes(report, 8);
    case ReportCheck::XOR16: return Xor16Passes(report, 16);
    case ReportCheck::NONE: break;
    }
    return false;
}

int CReportFraming::Push(const unsigned char* bytes, int n)
{
    if (!bytes || n <= 0)
        return 0;
    // Capping at Missing() keeps m_iCount at or below m_iLength (16 at most), so the 32-byte ring
    // cannot overflow.
    const int take = std::min(n, Missing());
    for (int i = 0; i < take; ++i)
        m_ring[(m_iStart + m_iCount + i) % RING] = bytes[i];
    m_iCount += take;
    return take;
}

bool CReportFraming::Take(unsigned char* out)
{
    if (m_iLength == 0)
        return false;
    while (m_iCount >= m_iLength)
    {
        unsigned char candidate[RING];
        for (int i = 0; i < m_iLength; ++i)
            candidate[i] = At(i);
        if (Passes(m_check, candidate))
        {
            std::copy(candidate, candidate + m_iLength, out);
            m_iStart = (m_iStart + m_iLength) % RING;
            m_iCount -= m_iLength;
            return true;
        }
        // Only one byte is dropped. After one stray byte before a valid 16-byte report, the next
        // pass starts on the report's head once the caller pushes the missing byte.
        m_iStart = (m_iStart + 1) % RING;
        --m_iCount;
        ++m_iSkipped;
    }
    return false;
}

int CReportFraming::TakeSkipped()
{
    const int n = m_iSkipped;
    m_iSkipped = 0;
    return n;
}

void CReportFraming::Clear()
{
    m_iStart = 0;
    m_iCount = 0;
    m_iSkipped = 0;
}
