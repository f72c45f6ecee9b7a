/*
 * Builds the device object for a DeviceInfo according to its kind (HID, serial bridge or camera);
 * the result comes from new, and an unknown kind gives nullptr.
 */
#include "DeviceBase.h"
#include "DeviceCam.h"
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
    case KIND_CAM:
        return new CDeviceCam(info);
    default:
        return nullptr;
    }
}
