#include "DeviceBase.h"
#include "DeviceCom.h"
#include "DeviceHid.h"

CDeviceBase* CreateDevice(const DeviceInfo& info)
{
    switch (info.kind)
    {
    case KIND_HID:
        return new CDeviceHid(info);
    case KIND_COM:
        return new CDeviceCom(info);
    default:
        // KIND_CAM has no device class in this build yet.
        return nullptr;
    }
}
