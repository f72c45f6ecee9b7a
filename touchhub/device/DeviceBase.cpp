/*
 * Gives every transport its shared defaults: raw and feature calls that answer -1, a fixed 8-byte
 * query sent through the subclass's Write, and a path match. DetectModel asks a controller of type
 * 30 to 32 what it is, then rewrites m_info.type and m_bHardKeys from the answer. It depends on
 * the subclass's Read and Write, and KVBoardNotifyBase calls it only after Open and Init succeed.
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
    std::printf("devInfo.pDevPath:%s\n", info.pDevPath.c_str());
    std::fflush(stdout);
    // An empty own path never matches, not even another empty path.
    return !m_info.pDevPath.empty() && m_info.pDevPath == info.pDevPath;
}

namespace
{
// Byte 0 of the answer: the model class.
int ModelClass(unsigned char code)
{
    switch (code)
    {
    case 0xE5: case 0xE6: case 0xE8: case 0xE9: case 0xEA: case 0xEC:
        return 0;
    case 0xC8:
        return 2;
    default:
        return -1;
    }
}

// Byte 1 of the answer: whether the board has hardware keys.
int HardKeys(unsigned char code)
{
    switch (code)
    {
    case 0xEF: case 0xDD: case 0xDA: case 0x5F: case 0xAF:
        return 0;
    case 0xED: case 0xCE: case 0xCC: case 0xCA: case 0x55: case 0xA5:
        return 1;
    default:
        return -1;
    }
}
}

bool CDeviceBase::DetectModel()
{
    int& type = m_info.type;
    // Other types are not queried: they count as detected, with no hardware keys.
    if (type < 30 || type > 32)
    {
        m_bHardKeys = 0;
        return true;
    }
    for (int query = 0; query < DETECT_MAX_QUERIES; ++query)
    {
        SendQuery();
        unsigned char answer[8] = {};
        const int got = Read(answer, sizeof(answer));
        if (got < 0)
        {
            std::printf("quit\n");
            std::fflush(stdout);
            return false;
        }
        // A short answer, or an unknown byte 0 or byte 1, uses up one query and the loop asks
        // again.
        if (got != 8)
            continue;
        const int modelClass = ModelClass(answer[0]);
        if (modelClass < 0)
            continue;
        // Class 0 turns 30 into 0 and 31 into 1; class 2 turns 30 into 2 and 31 into 4; type 32 is
        // left as it is here. The new type stays even when byte 1 then sends the loop round again,
        // so later answers no longer remap it.
        if (modelClass == 0 && (type == 30 || type == 31))
            type = type == 30 ? 0 : 1;
        else if (modelClass == 2 && (type == 30 || type == 31))
            type = type == 30 ? 2 : 4;
        const int keys = HardKeys(answer[1]);
        if (keys < 0)
            continue;
        m_bHardKeys = static_cast<unsigned char>(keys);
        if (type == 32)
        {
            if (answer[1] == 0x55 || answer[1] == 0x5F)
                type = 25;
            else if (answer[1] == 0xA5 || answer[1] == 0xAF)
                type = 26;
        }
        return true;
    }
    // A controller that never gives a known answer is treated as failed.
    std::printf("quit\n");
    std::fflush(stdout);
    return false;
}

void CDeviceBase::SetRegion(int, int, int, int) {}
void CDeviceBase::SetReportCheck(ReportCheck) {}
int CDeviceBase::CheckedReportLength() const { return 0; }
