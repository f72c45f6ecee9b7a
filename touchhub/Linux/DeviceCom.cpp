#include "DeviceCom.h"

#include "Cp210x.h"

#include <cstdio>

namespace
{
// Keeps the speed and other bits; clears CRTSCTS, CLOCAL, PARODD, PARENB,
// CREAD, CSTOPB and the character size; then CLOCAL, CREAD and CS8: 8N1.
constexpr unsigned int kFlagsKeep = 0x7FFFF40Fu;
constexpr unsigned int kFlagsSet = 0x8B0u;
}

CDeviceCom::CDeviceCom(const DeviceInfo& info) : CDeviceBase(info) {}

bool CDeviceCom::Open()
{
    m_hCom = cp210x_open(m_info.vid, m_info.pid, 0);
    return m_hCom != nullptr;
}

bool CDeviceCom::Init()
{
    cp210x_set_IFC(m_hCom, 1);
    unsigned int flags = 0;
    cp210x_get_termios(m_hCom, &flags);
    flags = (flags & kFlagsKeep) | kFlagsSet;
    // A speed outside the bridge's table leaves the line at its old speed:
    // reports would come garbled, so the device is not set up.
    if (cp210x_set_termios(m_hCom, flags, m_info.baud) != 0)
    {
        std::printf("[Server]com speed %d cannot be set: com not initialised\n", m_info.baud);
        std::fflush(stdout);
        return false;
    }
    m_bOpened = 1;
    return true;
}

void CDeviceCom::Close()
{
    m_bOpened = 0;
    if (m_hCom)
    {
        cp210x_close(m_hCom);
        m_hCom = nullptr;
        std::printf("[Server].........com closed!\n");
        std::fflush(stdout);
    }
}

int CDeviceCom::Read(unsigned char* buffer, int length)
{
    if (m_hCom && m_bOpened)
        return cp210x_read(m_hCom, buffer, length);
    std::printf("[Server]can not read:com not open or init\n");
    std::fflush(stdout);
    return -2;
}

int CDeviceCom::Write(const unsigned char* data, int length)
{
    if (m_hCom && m_bOpened)
        return cp210x_write(m_hCom, data, length);
    std::printf("[Server]can not write:com not open or init\n");
    std::fflush(stdout);
    return -1;
}
