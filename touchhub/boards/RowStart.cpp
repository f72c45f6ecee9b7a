/*
 * Writes a row's start head as one raw report, padded with zeros and clamped to 64 bytes.
 */
#include "RowStart.h"

#include "BoardFactory.h"
#include "DeviceBase.h"

#include <algorithm>
#include <cstring>

int WriteRowStart(CDeviceBase* device, const BoardClassRow& row, int length)
{
    if (!device)
        return -1;
    unsigned char start[64] = {};
    const int n = std::clamp(length, 0, static_cast<int>(sizeof(start)));
    // A head longer than n is cut to n bytes.
    std::memcpy(start, row.startHead, static_cast<size_t>(std::clamp(row.startHeadLen, 0, n)));
    return device->WriteRaw(start, n);
}
