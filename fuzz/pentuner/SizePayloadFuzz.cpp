// The size report payload on arbitrary bytes: only the first 4 count.
#include "SizeRules.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size copy, so that a read past size is an ASan report.
    std::vector<uint8_t> copy(data, data + size);
    const int value = ParseSizePayload(copy.data(), copy.size());
    if (value < -999 || value > 9999)
        std::abort();
    if (size > 4 && value != ParseSizePayload(copy.data(), 4))
        std::abort();
    return 0;
}
