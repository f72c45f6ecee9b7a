// The OM/OMML report decoder straight from the fuzzer's bytes: one input is a
// sequence of 8-byte reports (a short tail is tried as a report too), each
// decoded with both packings.
#include "OmDecoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::size_t at = 0;
    do
    {
        const std::size_t left = size - at;
        const int length = left >= OM_REPORT_LEN ? OM_REPORT_LEN : static_cast<int>(left);
        for (OmPacking packing : {OM_PACKING_OMML, OM_PACKING_OM})
        {
            OmReport r;
            if (!DecodeOmReport(data + at, length, packing, r))
                continue;
            const double top = packing == OM_PACKING_OMML ? 16384 : 4095;
            const double bottom = packing == OM_PACKING_OMML ? 1 : 0;
            if (r.rawX < bottom || r.rawX > top || r.rawY < bottom || r.rawY > top)
                std::abort();
            if (r.kind < 0 || r.kind > 10 || (packing == OM_PACKING_OM && (r.kind == 1 || r.kind == 3)))
                std::abort();
        }
        at += static_cast<std::size_t>(length);
    } while (at < size);
    return 0;
}
