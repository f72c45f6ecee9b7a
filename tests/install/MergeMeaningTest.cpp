// A reinstall must not change what the user's file means: over a file that
// lacks a setting of the layout (an attribute, a key element, a section),
// the merge adds it with the value the programs read while it is missing,
// so that the service reads after the merge what it read before; and the
// merge saves whenever it added something, an attribute alone included.
#include "BoardDoubles.h"
#include "ConfigXML.h"
#include "Conversion.h"
#include "DriverSet.h"
#include "OrientProcess.h"
#include "PenKeys.h"
#include "ProcessImage.h"
#include "SettingsLayout.h"
#include "SideKeySettings.h"
#include "SidekeyProcess.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <sys/wait.h>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace
{
constexpr const char* kPath = "Config/config.xml";

std::string Text(double x, double y)
{
    char buf[96];
    std::snprintf(buf, sizeof(buf), "(%.6f,%.6f)", x, y);
    return buf;
}

using Reads = std::map<std::string, std::string>;

// What a board's start reads from its section, through the readers
// themselves: the pointer control, the conversion, the side keys, the
// calibration collector, the size thresholds, the pen keys, the camera; and
// the side-key tool's switches.
Reads WhatIsRead(const std::string& section)
{
    Reads r;
    const wxString workType(section);
    {
        th::RecordingMouse pointer(workType);   // LoadConfig sets every value it reads
        pointer.LoadConfig();
        r["LIMIT_COUNT"] = std::to_string(pointer.m_iLimitCount);
        r["LIMIT_MOVE"] = std::to_string(pointer.m_iLimitMove);
        r["RC"] = Text(pointer.m_fRC1, pointer.m_fRC2);
    }
    {
        CConversion conversion(workType, "coordinate");
        conversion.LoadPoints();
        r["dotNum"] = std::to_string(conversion.m_DotNum);
        for (int i = 0; i < conversion.m_DotNum && i < CConversionBase::MAX_POINTS; ++i)
            r["dot" + std::to_string(i)] = Text(conversion.m_ptRaw[i].x, conversion.m_ptRaw[i].y);
    }
    {
        CSidekeyProcess keys(false, workType);
        keys.Load();
        for (int i = 0; i < CSidekeyProcess::ZONE_COUNT; ++i)
            r["key" + std::to_string(i)] = Text(keys.Zone(i).x, keys.Zone(i).y);
        r["KeySize"] = std::to_string(keys.KeySize());
        r["SideKeysOn"] = std::to_string(keys.IsEnabled());
    }
    {
        COrientProcess orient(workType);
        orient.Start(4, COrientProcess::MODE_SCREEN);
        r["ORIENT_RECV_DATA_SIZE"] = std::to_string(orient.RecvSize());
    }
    {
        const DriverSetValues v = ReadDriverSet(workType, DriverSetValues());
        r["DriverSet"] = std::to_string(v.value1) + "," + std::to_string(v.value2) + "," + std::to_string(v.gesture);
    }
    {
        wxString front, back;
        LoadPenKeyWords(workType, front, back, nullptr, section == "KVBoardWorkKE" ? 1 : 0);
        r["PenKeys"] = std::string(front.utf8_str()) + "," + std::string(back.utf8_str());
    }
    if (section == "KVBoardWorkKE")
    {
        CProcessImage image(nullptr);
        image.LoadConfig();
        const CamSettings& s = image.m_set;
        for (const int v : {s.BkUpV, s.NewV, s.SqrV, s.SqrLtV, s.SqrPenVMax, s.SqrPenVMin, s.SqrPenHWV, s.BkUdV,
                            s.BkAreaV, s.ptNum, s.KeyMax, s.Exposure, s.Bright, s.Contrast, s.Gain, s.ExpCount})
            r["CAMERSET"] += std::to_string(v) + ",";
    }
    {
        const SideKeyFlags::Values v = SideKeyFlags::Read(kPath, section, true);
        r["quickbar"] = std::to_string(v.enable) + "," + std::to_string(v.keyPen);
    }
    return r;
}

// What is left out of the shipped file: an attribute, a key element or a
// whole section.
struct Removal
{
    std::string section;
    std::string key;    // empty: the section
    std::string attr;   // empty: the key element
};

std::ostream& operator<<(std::ostream& os, const Removal& r)
{
    return os << r.section << (r.key.empty() ? "" : "/" + r.key) << (r.attr.empty() ? "" : "/" + r.attr);
}

// Every attribute of the layout (of indexed points the first and the last),
// every key element and every section, each on its own.
std::vector<Removal> EveryRemoval()
{
    std::vector<Removal> all;
    std::map<std::string, std::vector<std::string>> keys;
    for (const th::LayoutRow& row : th::kLayout)
        for (const std::string& section : *row.sections)
        {
            if (row.points == 0)
                all.push_back({section, row.key, row.attr});
            else
                for (const int i : {0, row.points - 1})
                    all.push_back({section, row.key, row.attr + std::to_string(i)});
            auto& known = keys[section];
            if (std::find(known.begin(), known.end(), row.key) == known.end())
                known.push_back(row.key);
        }
    for (const auto& [section, names] : keys)
    {
        for (const std::string& key : names)
            all.push_back({section, key, ""});
        all.push_back({section, "", ""});
    }
    return all;
}

bool Remove(CConfigXML& cfg, const Removal& r)
{
    // A change goes through FindElement, which marks the document changed.
    cfg.FindElement(r.section.c_str(), "Flag");
    TiXmlElement* root = cfg.m_pDoc->RootElement();
    TiXmlElement* section = root ? root->FirstChildElement(r.section.c_str()) : nullptr;
    if (!section)
        return false;
    if (r.key.empty())
        return root->RemoveChild(section);
    TiXmlElement* key = section->FirstChildElement(r.key.c_str());
    if (!key)
        return false;
    if (r.attr.empty())
        return section->RemoveChild(key);
    if (!key->Attribute(r.attr.c_str()))
        return false;
    key->RemoveAttribute(r.attr.c_str());
    return true;
}

// th_config_merge over the folder; its output.
std::string Merge(const th::ConfigFolder& folder, int* status)
{
    const std::string log = folder.path() + "/merge.log";
    const std::string command = std::string(TH_CONFIG_MERGE) + " " + th::ShippedConfigPath() + " " + folder.path() +
                                "/Config >" + log + " 2>&1";
    const int s = std::system(command.c_str());
    *status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    const std::string out = th::ReadFile(log);
    std::remove(log.c_str());
    return out;
}

// A board's section is read by its board's start. Global's port is read
// where the service opens its server and the tools connect (4869 when
// missing for the service, as shipped; a tool reads a missing num as 0 and
// cannot connect, which the service's value mends), its running board and
// device are written by the service: nothing is compared for Global.
std::vector<std::string> ReadSections(const Removal& r)
{
    if (r.section == "Global")
        return {};
    return {r.section};
}

TEST(MergeMeaning, EverySettingAddedIsReadAsItsAbsenceWas)
{
    CConfigXML::SetLoadPause(0);
    th::ConfigFolder folder;
    const std::string shipped = folder.read();
    int checked = 0;
    for (const Removal& r : EveryRemoval())
    {
        SCOPED_TRACE(testing::Message() << "without " << r);
        folder.write(shipped);
        {
            CConfigXML cfg;
            ASSERT_TRUE(cfg.Load(kPath));
            ASSERT_TRUE(Remove(cfg, r));
            ASSERT_TRUE(cfg.Save());
        }
        std::vector<Reads> before;
        for (const std::string& s : ReadSections(r))
            before.push_back(WhatIsRead(s));

        int status = -1;
        const std::string out = Merge(folder, &status);
        ASSERT_EQ(status, 0) << out;
        EXPECT_NE(out.find("kept, 1 settings of this release added"), std::string::npos) << out;

        std::vector<Reads> after;
        for (const std::string& s : ReadSections(r))
            after.push_back(WhatIsRead(s));
        EXPECT_EQ(after, before);
        // Added, so that what a program writes to it is kept.
        CConfigXML cfg;
        ASSERT_TRUE(cfg.LoadForReading(kPath));
        const TiXmlElement* key = r.key.empty() ? nullptr : cfg.FindElement(r.section.c_str(), r.key.c_str());
        if (!r.attr.empty())
        {
            EXPECT_TRUE(key && key->Attribute(r.attr.c_str())) << "not added";
        }
        else if (!r.key.empty())
        {
            EXPECT_NE(key, nullptr) << "not added";
        }
        ++checked;
    }
    EXPECT_GT(checked, 250);
    CConfigXML::SetLoadPause(20);
}
}
