#pragma once

#include "DeviceInfo.h"

#include <cstdint>

enum class ReportCheck : std::uint8_t;

// One board transport (HID bridge, serial bridge, camera). The work thread
// owns it once Init has bound it; nothing above this class sees a handle.
class CDeviceBase
{
public:
    explicit CDeviceBase(const DeviceInfo& info);
    virtual ~CDeviceBase();

    CDeviceBase(const CDeviceBase&) = delete;
    CDeviceBase& operator=(const CDeviceBase&) = delete;

    virtual bool Open() = 0;
    virtual bool Init() = 0;
    virtual void Close() = 0;
    virtual int Read(unsigned char* buffer, int length) = 0;
    virtual int Write(const unsigned char* data, int length) = 0;
    virtual int ReadRaw(unsigned char* buffer, int length);
    virtual int WriteRaw(const unsigned char* data, int length);
    virtual int SendFeatureReport(const unsigned char* data, int length);
    virtual int SendQuery();
    virtual bool IsSamePath(const DeviceInfo& info) const;
    virtual bool DetectModel();
    virtual void SetRegion(int right, int left, int top, int bottom);
    // The work thread names its reports' check once it owns the device; a
    // byte-stream transport then finds whole reports itself. Others ignore it.
    virtual void SetReportCheck(ReportCheck check);
    // Reads of this length give only reports that passed that check, so the
    // board takes them without checking again; 0: none.
    virtual int CheckedReportLength() const;

    unsigned char m_bHardKeys = 0;
    unsigned char m_bOpened = 0;
    // A read found the device removed or its node hung up (not a passing error).
    unsigned char m_bGone = 0;
    // The last read brought bytes, but they failed the report check and were
    // dropped: no report, though the board is there.
    unsigned char m_bDropped = 0;
    DeviceInfo m_info;
    int m_iReadTimeout = 500;

    // Queries DetectModel sends before it gives a controller up.
    static constexpr int DETECT_MAX_QUERIES = 20;
};

// kind 1 -> CDeviceHid, 2 -> CDeviceCom, 3 -> CDeviceCam; anything else null.
CDeviceBase* CreateDevice(const DeviceInfo& info);
