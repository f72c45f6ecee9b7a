#pragma once

#include "DeviceBase.h"
#include "ReportFraming.h"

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
    // Reads of the check's length then give whole reports that pass it.
    void SetReportCheck(ReportCheck check) override;
    int CheckedReportLength() const override { return m_framing.Length(); }

    cp210x_device* m_hCom = nullptr;

private:
    int ReadFramed(unsigned char* buffer, int length);

    CReportFraming m_framing{ReportCheck::NONE};
};
