// The FA family's report decoder straight from the fuzzer's bytes: 8-byte
// reports back to back, each read both ways (a short tail is tried too).
#include "FaDecoder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::size_t at = 0;
    do
    {
        const std::size_t left = size - at;
        const int length = left >= FA_REPORT_LEN ? FA_REPORT_LEN : static_cast<int>(left);
        for (FaSizeField field : {FA_SIZE_BYTE4, FA_SIZE_BYTES45})
        {
            BoardFrame frame;
            if (DecodeFaReport(data + at, length, field, frame))
            {
                volatile int sink = FaReportKind(frame, field == FA_SIZE_BYTES45) + frame.size + frame.AnyDown();
                (void)sink;
            }
        }
        at += static_cast<std::size_t>(length);
    } while (at < size);
    return 0;
}
