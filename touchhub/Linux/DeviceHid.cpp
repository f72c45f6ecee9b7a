/*
 * Drives a board through hidapi. Open finds the device by vendor and product id, and Init marks it
 * opened and picks the two-byte write header for its board type; only after both do Read and Write
 * work. Read and Write frame their data through HidFraming, while the raw calls and feature
 * reports send bytes as given. Each failed read goes through NoteReadError, which sets m_bGone
 * when the cause is a removal.
 */
#include "DeviceHid.h"

#include "HidFraming.h"

#include <hidapi.h>
#include <wx/log.h>

#include <cstdio>
#include <cwchar>

CDeviceHid::CDeviceHid(const DeviceInfo& info) : CDeviceBase(info) {}

bool CDeviceHid::Open()
{
    // The null serial number lets hidapi open the first device with this vendor and product id.
    m_hHid = hid_open(static_cast<unsigned short>(m_info.vid), static_cast<unsigned short>(m_info.pid), nullptr);
    if (!m_hHid)
        wxLogError("open hid device failed!");
    std::printf("**Tarvoquen**Open CDeviceHid>>%d\n", m_hHid ? 1 : 0);
    std::fflush(stdout);
    return m_hHid != nullptr;
}

bool CDeviceHid::Init()
{
    m_bOpened = 1;
    HidFraming::HeaderFor(m_info.type, m_wHeader);
    return true;
}

void CDeviceHid::Close()
{
    m_bOpened = 0;
    if (m_hHid)
    {
        hid_close(m_hHid);
        m_hHid = nullptr;
        std::printf("[Server]close hid successfully!\n");
        std::fflush(stdout);
    }
}

int CDeviceHid::Read(unsigned char* buffer, int length)
{
    // The local frame holds at most 48 data bytes: refuse more rather than overrun it.
    if (!Ready() || !buffer || length < 0 || length > HidFraming::MAX_DATA)
        return -1;
    unsigned char frame[HidFraming::BUFFER_SIZE] = {};
    // The read asks for two bytes more than the caller, room for the header: length 10 reads up to
    // 12 bytes, and only a full 12 gives data.
    const int got = hid_read_timeout(m_hHid, frame, static_cast<size_t>(length + 2), m_iReadTimeout);
    NoteReadError(got);
    return HidFraming::Unframe(frame, got, buffer, length);
}

int CDeviceHid::Write(const unsigned char* data, int length)
{
    if (!Ready())
        return -1;
    unsigned char frame[HidFraming::BUFFER_SIZE] = {};
    const int total = HidFraming::Frame(m_wHeader, data, length, frame);
    if (total < 0)
        return -1;
    // The caller sees data bytes, not header bytes: a 12-byte frame written reports 10.
    return hid_write(m_hHid, frame, static_cast<size_t>(total)) - 2;
}

int CDeviceHid::ReadRaw(unsigned char* buffer, int length)
{
    if (!Ready() || !buffer || length < 0)
        return -1;
    const int got = hid_read_timeout(m_hHid, buffer, static_cast<size_t>(length), m_iReadTimeout);
    NoteReadError(got);
    return got;
}

int CDeviceHid::WriteRaw(const unsigned char* data, int length)
{
    if (!Ready() || !data || length < 0)
        return -1;
    const int ret = hid_write(m_hHid, data, static_cast<size_t>(length));
    std::printf("write ret=%d\n", ret);
    return ret;
}

int CDeviceHid::SendFeatureReport(const unsigned char* data, int length)
{
    if (!Ready() || !data || length < 0)
        return -1;
    const int ret = hid_send_feature_report(m_hHid, data, static_cast<size_t>(length));
    std::printf("sendfeature ret=%d\n", ret);
    return ret;
}

void CDeviceHid::NoteReadError(int result)
{
    // A non-negative result is a read that succeeded or timed out, so it needs no check.
    if (result >= 0 || !m_hHid)
        return;
    // The library says why: a hang-up of the node (the board was unplugged)
    // or ENODEV, against errors of a device that is still there.
    const wchar_t* why = hid_error(m_hHid);
    if (why && (std::wcsstr(why, L"disconnected") || std::wcsstr(why, L"No such device")))
        m_bGone = 1;
}
