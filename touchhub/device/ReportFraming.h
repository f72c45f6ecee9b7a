#pragma once

#include <cstdint>

// How a serial board's report is recognised in its byte stream.
enum class ReportCheck : std::uint8_t
{
    NONE,        // reads pass through as they come
    HEAD_XOR8,   // 8 bytes: head 0xEE or 0xAA, byte 7 the XOR of bytes 0 to 6
    XOR16,       // 16 bytes: byte 15 the XOR of bytes 0 to 14
};

// Finds whole reports in a serial byte stream. Bytes go into a small ring;
// a report is taken only where its check holds, and a failed check drops one
// byte and looks again, so that a stray or lost byte costs the reports it
// touched and no more. Reports that arrive in pieces are joined.
class CReportFraming
{
public:
    explicit CReportFraming(ReportCheck check);

    static int LengthOf(ReportCheck check);
    static bool Passes(ReportCheck check, const unsigned char* report);

    ReportCheck Check() const { return m_check; }
    int Length() const { return m_iLength; }
    // Bytes still needed before the next report can be checked.
    int Missing() const { return m_iLength - m_iCount; }
    int Pending() const { return m_iCount; }

    // Takes at most Missing() bytes of bytes; returns how many it took.
    int Push(const unsigned char* bytes, int n);
    // The next report that passes its check into out (Length() bytes);
    // false when no whole one is held.
    bool Take(unsigned char* out);
    // Bytes dropped since the last call.
    int TakeSkipped();
    // The same, left for TakeSkipped.
    int Skipped() const { return m_iSkipped; }
    void Clear();

private:
    enum { RING = 32 };
    unsigned char At(int i) const { return m_ring[(m_iStart + i) % RING]; }

    ReportCheck m_check;
    int m_iLength;
    unsigned char m_ring[RING] = {};
    int m_iStart = 0;
    int m_iCount = 0;
    int m_iSkipped = 0;
};
