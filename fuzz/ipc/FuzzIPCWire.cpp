// Bytes a client may send to the IPC server, cut into reads of any size.
#include "IPCWire.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks how the rest arrives: 1 to 16 bytes per read.
    const std::size_t step = (data[0] & 0x0F) + 1;
    ++data;
    --size;

    IPCWire::CReader reader;
    for (std::size_t i = 0; i < size; i += step)
    {
        const std::size_t n = step < size - i ? step : size - i;
        reader.Feed(data + i, n);
        IPCWire::Message m;
        IPCWire::CReader::Result r;
        while ((r = reader.Next(m)) == IPCWire::CReader::MESSAGE)
        {
            if (m.text.size() > IPCWire::kMaxString || m.data.size() > IPCWire::kMaxData)
                std::abort();
            (void)IPCWire::ItemNumber(m.text.c_str());
            unsigned char payload[4];
            IPCWire::AdvisePayload(m.text.c_str(), payload);
            if (payload[3] != 0)
                std::abort();
            const std::string advise = IPCWire::EncodeAdvise(m.text, IPCWire::kFormatPrivate, payload, 4);
            if (advise.size() != 1 + 4 + m.text.size() + 1 + 4 + 4)
                std::abort();
        }
        if (r == IPCWire::CReader::FAULT)
            break;
    }
    return 0;
}
