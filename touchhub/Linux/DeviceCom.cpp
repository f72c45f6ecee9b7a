#include "DeviceCom.h"

#include "Cp210x.h"

#include <chrono>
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
    m_bDropped = 0;
    if (m_hCom && m_bOpened)
    {
        const int got = m_framing.Length() > 0 && length == m_framing.Length() && buffer
                            ? ReadFramed(buffer, length)
                            : cp210x_read_timeout(m_hCom, buffer, length, m_iReadTimeout);
        if (got < 0 && cp210x_hung_up(m_hCom))
            m_bGone = 1;
        return got;
    }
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

void CDeviceCom::SetReportCheck(ReportCheck check) { m_framing = CReportFraming(check); }

int CDeviceCom::ReadFramed(unsigned char* buffer, int length)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(m_iReadTimeout);
    // A board that answers with bytes the check drops (a query's answer, a
    // report with a wrong check byte) is still there.
    const int skippedBefore = m_framing.Skipped();
    auto nothing = [&] {
        m_bDropped = m_framing.Skipped() > skippedBefore;
        return 0;
    };
    for (;;)
    {
        if (m_framing.Take(buffer))
        {
            if (const int skipped = m_framing.TakeSkipped())
            {
                std::printf("[Server]com: %d bytes skipped before this report\n", skipped);
                std::fflush(stdout);
            }
            return length;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return nothing();
        // Only what completes the next candidate: the rest stays in the line.
        unsigned char piece[32];
        const int got = cp210x_read_timeout(m_hCom, piece, m_framing.Missing(), static_cast<int>(left));
        if (got < 0)
            return got;
        if (got == 0)
            return nothing();
        m_framing.Push(piece, got);
    }
}
