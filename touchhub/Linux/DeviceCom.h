#pragma once

#include "DeviceBase.h"

struct cp210x_device;

// A board behind the serial bridge.
class CDeviceCom : public CDeviceBase
{
public:
    explicit CDeviceCom(const DeviceInfo& info);

    bool Open() override;
    bool Init() override;
    void Close() override;
    int Read(unsigned char* buffer, int length) override;
    int Write(const unsigned char* data, int length) override;

    cp210x_device* m_hCom = nullptr;
};
