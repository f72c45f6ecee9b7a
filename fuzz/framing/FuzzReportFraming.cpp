// The serial report framing over any byte stream: byte 0 picks the check
// (even: head and XOR of 8 bytes, odd: XOR of 16 bytes) and, in its high
// bits, the size of the pieces the line delivers; the rest is the stream.
// Every report taken passes its check, and no byte is made up or lost:
// bytes pushed = reports taken x length + bytes skipped + bytes held.
#include "ReportFraming.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const ReportCheck check = (data[0] & 1) ? ReportCheck::XOR16 : ReportCheck::HEAD_XOR8;
    const int piece = ((data[0] >> 1) % 24) + 1;
    CReportFraming framing(check);
    const int length = framing.Length();
    long pushed = 0, taken = 0, skipped = 0;
    std::size_t at = 1;
    while (at < size)
    {
        int n = static_cast<int>(size - at);
        if (n > piece)
            n = piece;
        const int missing = framing.Missing();
        const int took = framing.Push(data + at, n);
        if (took < 0 || took > n || took > missing || (took == 0 && missing > 0))
            std::abort();
        at += static_cast<std::size_t>(took);
        pushed += took;
        unsigned char report[16];
        while (framing.Take(report))
        {
            if (!CReportFraming::Passes(check, report))
                std::abort();
            ++taken;
        }
        // What the device reads as dropped before it takes it.
        const int seen = framing.Skipped();
        const int dropped = framing.TakeSkipped();
        if (seen != dropped || framing.Skipped() != 0)
            std::abort();
        skipped += dropped;
        if (framing.Pending() >= length)
            std::abort();
    }
    if (pushed != taken * length + skipped + framing.Pending())
        std::abort();
    return 0;
}
