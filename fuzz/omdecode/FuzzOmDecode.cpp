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
            BoardFrame f;
            if (!DecodeOmReport(data + at, length, packing, f))
                continue;
            const Contact& c = f.contacts[0];
            const int top = packing == OM_PACKING_OMML ? 16384 : 4095;
            const int bottom = packing == OM_PACKING_OMML ? 1 : 0;
            if (c.x < bottom || c.x > top || c.y < bottom || c.y > top || (c.id != 1 && c.id != 2))
                std::abort();
            const int kind = OmReportKind(packing, f);
            if (kind < 0 || kind > 10 || (packing == OM_PACKING_OM && (kind == 1 || kind == 3)))
                std::abort();
            // A contact counts exactly in a touch or release, down only in a touch.
            if (f.count != (kind <= 3 ? 1 : 0) || (c.status == CONTACT_DOWN) != (kind <= 1))
                std::abort();
        }
        at += static_cast<std::size_t>(length);
    } while (at < size);
    return 0;
}
