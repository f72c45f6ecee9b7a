/*
 * Loads the shipped settings file through the accessor and checks it against the layout table and
 * the value ranges the programs rely on. Each test gets a fresh settings folder and a loaded
 * accessor, with the load pause set to 0 in SetUp and restored to 20 afterwards. The checks cover
 * elements and attributes from kLayout, unique section and key names, the Global start values,
 * board constants, the calibration and hotkey geometry, thresholds and pen settings, the camera
 * defaults, and a byte-identical save.
 */
#include "ConfigXML.h"
#include "SettingsLayout.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

// No program ever creates an element, so every value that some program reads
// or writes must already have its key element in the shipped file.
namespace
{
constexpr const char* kPath = "Config/config.xml";

using namespace th;

class ShippedConfig : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CConfigXML::SetLoadPause(0);
        ASSERT_TRUE(m_cfg.Load(kPath));
    }
    void TearDown() override { CConfigXML::SetLoadPause(20); }

    int Int(const std::string& section, const char* key, const char* attr)
    {
        // The sentinel is both the start value and the default, so a missing attribute fails the
        // EXPECT and then shows as -12345 in the range checks.
        int v = -12345;
        EXPECT_TRUE(m_cfg.GetInt(section.c_str(), key, attr, v, -12345)) << section << "/" << key << "/" << attr;
        return v;
    }
    double Decimal(const std::string& section, const char* key, const char* attr)
    {
        // The text is read and converted with strtod; an empty or unread buffer gives 0.0, which
        // fails the positive checks.
        char buf[20] = "";
        EXPECT_TRUE(m_cfg.GetAttribute(section.c_str(), key, attr, buf, sizeof(buf)));
        return std::strtod(buf, nullptr);
    }
    std::vector<PointD> Points(const std::string& section, const char* key, const char* prefix, int n)
    {
        // Fills n points from the attributes prefix0 to prefix(n-1).
        std::vector<PointD> p(n);
        EXPECT_TRUE(m_cfg.GetDoublePairs(section.c_str(), key, prefix, n, p.data()));
        return p;
    }

    // Declared before m_cfg, so the folder is built first and destroyed last, outliving the
    // accessor that uses it.
    th::ConfigFolder m_folder;
    CConfigXML m_cfg;
};

TEST_F(ShippedConfig, HoldsEveryElementAndAttributeTheProgramsUse)
{
    for (const LayoutRow& r : kLayout)
        for (const std::string& s : *r.sections)
        {
            SCOPED_TRACE(s + "/" + r.key + "/" + r.attr);
            const TiXmlElement* e = m_cfg.FindElement(s.c_str(), r.key);
            ASSERT_NE(e, nullptr);
            // A row with points 0 names one plain attribute; otherwise it names attr0, attr1 and
            // so on, each of which must parse as a pair.
            if (r.points == 0)
            {
                EXPECT_NE(e->Attribute(r.attr), nullptr);
                continue;
            }
            for (int i = 0; i < r.points; ++i)
            {
                const std::string name = r.attr + std::to_string(i);
                double x, y;
                EXPECT_EQ(QueryDoublePairAttribute(e, name.c_str(), &x, &y), TIXML_SUCCESS) << name;
            }
        }
}

// The first-found rule would silently hide a second section or key element
// of the same name.
TEST_F(ShippedConfig, NamesEachSectionAndKeyOnce)
{
    // The first element is the root, and its child elements are the sections.
    const TiXmlElement* root = m_cfg.m_pDoc->FirstChildElement();
    ASSERT_NE(root, nullptr);
    std::set<std::string> sections;
    for (const TiXmlElement* s = root->FirstChildElement(); s; s = s->NextSiblingElement())
    {
        EXPECT_TRUE(sections.insert(s->Value()).second) << s->Value();
        std::set<std::string> keys;
        for (const TiXmlElement* k = s->FirstChildElement(); k; k = k->NextSiblingElement())
            EXPECT_TRUE(keys.insert(k->Value()).second) << s->Value() << "/" << k->Value();
    }
    // One section per board, plus Global.
    EXPECT_EQ(sections.size(), kBoards.size() + 1);
}

TEST_F(ShippedConfig, GlobalValuesAreTheStartState)
{
    EXPECT_EQ(Int("Global", "port", "num"), 4869);
    // Starts as "x", so a buffer that is never written cannot pass the check for "".
    char buf[32] = "x";
    EXPECT_TRUE(m_cfg.GetAttribute("Global", "CurrentRun", "TYPE", buf, sizeof(buf)));
    EXPECT_STREQ(buf, "");
    EXPECT_TRUE(m_cfg.GetAttribute("Global", "Device", "path", buf, sizeof(buf)));
    EXPECT_STREQ(buf, "");
}

// Values whose 0 would break a reader: no long press and no still radius,
// pointer smoothing to the origin, a division by zero in the sample average,
// an empty calibration grid, zero-sized side keys.
TEST_F(ShippedConfig, BoardValuesWorkOnARealBoard)
{
    for (const std::string& s : kBoards)
    {
        SCOPED_TRACE(s);
        EXPECT_GT(Int(s, "Constants", "LIMIT_COUNT"), 0);
        EXPECT_GT(Int(s, "Constants", "LIMIT_MOVE"), 0);
        const double rc1 = Decimal(s, "Constants", "RC1");
        const double rc2 = Decimal(s, "Constants", "RC2");
        EXPECT_GT(rc1, 0.0);
        EXPECT_GT(rc2, 0.0);
        // Both are positive and sum to 1, for example 0.3 and 0.7.
        EXPECT_DOUBLE_EQ(rc1 + rc2, 1.0);
        const int recv = Int(s, "Constants", "ORIENT_RECV_DATA_SIZE");
        EXPECT_GE(recv, 3);
        EXPECT_LE(recv, 200);
        const int flags[] = {Int(s, "Flag", "Is_Had_Hand"), Int(s, "Flag", "Enable_Soft_Sidekey")};
        for (const int f : flags)
            EXPECT_TRUE(f == 0 || f == 1);

        // Four points in target order: down each column, columns left to right.
        ASSERT_EQ(Int(s, "coordinate", "dotNum"), 4);
        const auto d = Points(s, "coordinate", "dot", 4);
        // Points 0 and 1 form the left column and 2 and 3 the right one: each lower point has a
        // larger y, and each right point a larger x.
        EXPECT_LT(d[0].x, d[2].x);
        EXPECT_LT(d[1].x, d[3].x);
        EXPECT_LT(d[0].y, d[1].y);
        EXPECT_LT(d[2].y, d[3].y);

        // Zones 0-13 down the left edge, 14-27 down the right edge; the key
        // size the side-key processor derives from them is positive.
        const auto z = Points(s, "HOTKEY", "key", 28);
        for (int i = 0; i < 14; ++i)
        {
            // Left zones lie left of point 0 and right zones right of point 2; within each edge, y
            // grows from zone to zone.
            EXPECT_LT(z[i].x, d[0].x) << i;
            EXPECT_GT(z[14 + i].x, d[2].x) << i;
            if (i > 0)
            {
                EXPECT_GT(z[i].y, z[i - 1].y) << i;
                EXPECT_GT(z[14 + i].y, z[13 + i].y) << i;
            }
        }
        const double spacing = (z[2].y - z[1].y) + (z[6].y - z[5].y) + (z[13].y - z[12].y) + (z[17].y - z[16].y) +
                               (z[25].y - z[24].y) + (z[27].y - z[26].y);
        // The sum of six gaps, times 5/48, truncated. For example, six gaps of 48 give 288, so
        // keySize is 30 and 30 * 9 / 25 = 10. keySize must be at least 3 for this to pass.
        const int keySize = static_cast<int>(spacing * 5 / 48);
        EXPECT_GT(keySize * 9 / 25, 0);
        EXPECT_EQ(Int(s, "Constants", "SIDEKEY_POINT_SIZE"), keySize);
    }
}

TEST_F(ShippedConfig, ThresholdsAndPenKeysAreInRange)
{
    for (const std::string& s : kSizeBoards)
    {
        SCOPED_TRACE(s);
        const int v1 = Int(s, "DriverSet", "VALUE1_T");
        const int v2 = Int(s, "DriverSet", "VALUE2_T");
        EXPECT_GT(v1, 0);
        EXPECT_LT(v1, v2);
        EXPECT_LE(v2, 160);
        const int gesture = Int(s, "DriverSet", "GESTURE_T");
        EXPECT_TRUE(gesture == 0 || gesture == 1);
    }
    // On this board, the OLD_ thresholds must equal the current ones.
    EXPECT_EQ(Int("KVBoardWorkNUK", "DriverSet", "OLD_VALUE1_T"), Int("KVBoardWorkNUK", "DriverSet", "VALUE1_T"));
    EXPECT_EQ(Int("KVBoardWorkNUK", "DriverSet", "OLD_VALUE2_T"), Int("KVBoardWorkNUK", "DriverSet", "VALUE2_T"));
    for (const std::string& s : kPenTrayBoards)
        EXPECT_EQ(Int(s, "Flag", "bKeyPen"), 0) << s;
    for (const std::string& s : kPenKeyBoards)
    {
        SCOPED_TRACE(s);
        EXPECT_EQ(Int(s, "OMPANSET", "Is_Default"), 1);
        const int front = Int(s, "OMPANSET", "FRONT");
        const int back = Int(s, "OMPANSET", "BACK");
        EXPECT_TRUE(front >= 0 && front <= 10);
        EXPECT_TRUE(back >= 0 && back <= 10);
    }
}

TEST_F(ShippedConfig, CameraSettingsAreTheCameraDefaults)
{
    const std::pair<const char*, int> defaults[] = {
        {"BkUpV", 150},     {"NewV", 400},  {"SqrV", 8},      {"SqrLtV", 500},    {"SqrPenVMax", 400}, {"SqrPenVMin", 3},
        {"SqrPenHWV", 5},   {"BkUdV", 40},  {"BkAreaV", 30},  {"ptNum", 2},       {"KeyMax", 38},      {"Exposure", -7},
        {"Bright", 60},     {"Contrast", 85}, {"Gain", 100},  {"ExpCount", 80},
    };
    // Each pair gives an attribute name and its expected value in the CAMERSET element.
    for (const auto& [attr, value] : defaults)
        EXPECT_EQ(Int("KVBoardWorkKE", "CAMERSET", attr), value) << attr;
}

// The file is kept in the layout TinyXML writes, so a save by any program
// changes only the values it sets.
TEST_F(ShippedConfig, SavesBackByteIdentical)
{
    const std::string before = m_folder.read();
    // Nothing was changed, so the save must write back exactly the bytes that were read.
    EXPECT_TRUE(m_cfg.Save());
    EXPECT_EQ(m_folder.read(), before);
}
}
