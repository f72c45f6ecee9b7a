/*
 * Default device behaviour: raw reads, writes and feature reports fail with -1, model detection
 * succeeds and SetRegion does nothing. SendQuery writes its 8-byte query through the virtual
 * Write.
 */
#include "DeviceBase.h"

#include <cstdio>

CDeviceBase::CDeviceBase(const DeviceInfo& info) : m_info(info) {}

CDeviceBase::~CDeviceBase() = default;

int CDeviceBase::ReadRaw(unsigned char*, int) { return -1; }

int CDeviceBase::WriteRaw(const unsigned char*, int)
{
    std::printf("base.........\n");
    return -1;
}

int CDeviceBase::SendFeatureReport(const unsigned char*, int) { return -1; }

int CDeviceBase::SendQuery()
{
    static const unsigned char query[8] = {0xCE, 0, 0, 0, 0, 0, 0, 0};
    return Write(query, sizeof(query));
}

bool CDeviceBase::IsSamePath(const DeviceInfo& info) const
{
    // An empty path never matches, not even another empty one.
    return !m_info.pDevPath.empty() && m_info.pDevPath == info.pDevPath;
}

bool CDeviceBase::DetectModel() { return true; }

void CDeviceBase::SetRegion(int, int, int, int) {}
