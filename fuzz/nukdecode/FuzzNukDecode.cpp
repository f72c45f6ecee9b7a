// The NUK report decoder straight from the fuzzer's bytes: one input is a
// sequence of 64-byte reports (a short tail is tried as a report too).
#include "NukDecoder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::size_t at = 0;
    do
    {
        const std::size_t left = size - at;
        const int length = left >= NUK_REPORT_LEN ? NUK_REPORT_LEN : static_cast<int>(left);
        BoardFrame frame;
        if (DecodeNukReport(data + at, length, frame))
        {
            volatile int sink = ContactSizeSum(frame) + frame.AnyDown() + frame.tray;
            (void)sink;
        }
        at += static_cast<std::size_t>(length);
    } while (at < size);
    return 0;
}
