// The NUC and NUMOW report decoders straight from the fuzzer's bytes: the
// first byte picks the decoder, the rest is a sequence of reports.
#include "NucDecoder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const bool numow = data[0] & 1;
    const std::size_t len = numow ? NUMOW_REPORT_LEN : NUC_REPORT_LEN;
    for (std::size_t at = 1; at < size; at += len)
    {
        const std::size_t left = size - at;
        const int length = static_cast<int>(left >= len ? len : left);
        BoardFrame frame;
        const bool ok = numow ? DecodeNumowReport(data + at, length, frame) : DecodeNucReport(data + at, length, frame);
        if (ok)
        {
            volatile int sink = ContactSizeSum(frame) + frame.AnyDown() + frame.tray + frame.frameCount;
            for (int k = 0; k < frame.slotCount; ++k)
                sink = sink + frame.slots[k].x;
            (void)sink;
        }
    }
    return 0;
}
