#pragma once

class CDeviceBase;
struct BoardClassRow;

// Writes the raw start report of a board's row: its head, then zeros up to
// length (at most 64). The write's result; -1 without a device.
int WriteRowStart(CDeviceBase* device, const BoardClassRow& row, int length);
