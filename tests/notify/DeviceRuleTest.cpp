// The udev rule installed with the programs opens exactly the devices of the
// service's table to the desktop user: the node each kind of device is read
// through, matched by its USB ids.
#include "KVBoardNotifyBase.h"
#include "RecordingLifecycle.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>

namespace
{
using Device = std::tuple<std::string, int, int>;   // subsystem, vid, pid

class TableOnly : public CKVBoardNotifyBase
{
public:
    using CKVBoardNotifyBase::CKVBoardNotifyBase;

protected:
    int Entry() override { return 0; }
};

const char* NodeSubsystem(int kind)
{
    switch (kind)
    {
    case KIND_HID: return "hidraw";
    case KIND_COM: return "tty";
    case KIND_CAM: return "video4linux";
    default: return "?";
    }
}

std::string Key(const std::string& line, const std::string& key)
{
    const std::regex re(key + "\\s*(==|=|\\+=)\\s*\"([^\"]*)\"");
    std::smatch m;
    return std::regex_search(line, m, re) ? m[2].str() : std::string();
}

TEST(DeviceRule, NamesExactlyTheDevicesOfTheTable)
{
    th::RecordingLifecycle app;
    TableOnly notify(app);
    ASSERT_TRUE(notify.RegisterDevices());
    std::set<Device> table;
    for (const DeviceInfo& d : notify.m_arrDevInfo)
        table.insert({NodeSubsystem(d.kind), d.vid, d.pid});
    ASSERT_FALSE(table.empty());

    const std::string text = th::ReadFile(th::SourceDir() + "/udev/70-morvane.rules");
    ASSERT_FALSE(text.empty());
    std::set<Device> rule;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        SCOPED_TRACE(line);
        const std::string vid = Key(line, "ATTRS\\{idVendor\\}");
        const std::string pid = Key(line, "ATTRS\\{idProduct\\}");
        // udev compares the texts of sysfs: four lower-case hexadecimal digits.
        const std::regex id("[0-9a-f]{4}");
        ASSERT_TRUE(std::regex_match(vid, id)) << vid;
        ASSERT_TRUE(std::regex_match(pid, id)) << pid;
        EXPECT_EQ(Key(line, "GROUP"), "morvane");
        EXPECT_EQ(Key(line, "MODE"), "0660");
        EXPECT_EQ(Key(line, "TAG"), "uaccess");
        const bool added = rule.insert({Key(line, "SUBSYSTEM"), std::stoi(vid, nullptr, 16), std::stoi(pid, nullptr, 16)}).second;
        EXPECT_TRUE(added) << "named twice";
    }
    EXPECT_EQ(rule, table);
}
}
