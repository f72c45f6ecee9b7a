#pragma once

#include "DeviceBase.h"

struct hid_device_;

// A board behind the HID bridge (hidapi, hidraw backend).
class CDeviceHid : public CDeviceBase
{
public:
    explicit CDeviceHid(const DeviceInfo& info);

    bool Open() override;
    bool Init() override;
    void Close() override;
    int Read(unsigned char* buffer, int length) override;
    int Write(const unsigned char* data, int length) override;
    int ReadRaw(unsigned char* buffer, int length) override;
    int WriteRaw(const unsigned char* data, int length) override;
    int SendFeatureReport(const unsigned char* data, int length) override;

    hid_device_* m_hHid = nullptr;
    unsigned char m_wHeader[2] = {0, 0};

private:
    bool Ready() const { return m_hHid && m_bOpened; }
    // A failed read whose cause is a removal marks the device gone.
    void NoteReadError(int result);
};
