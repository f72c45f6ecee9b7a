#pragma once

#include <string>

// Transport kinds of a supported device.
enum DeviceKind
{
    KIND_HID = 1,
    KIND_COM = 2,
    KIND_CAM = 3,
};

// One supported device: an entry of the device table (empty path) or a
// device that arrived (path filled). The path is an owned string.
struct DeviceInfo
{
    int pid = 0;
    int vid = 0;
    int kind = 0;
    int baud = 0;
    std::string pDevPath;
    int type = 0;       // BoardType
    int reserved = 0;
    int contacts = 0;   // contact slots per report where the product says; 0 not said
};
