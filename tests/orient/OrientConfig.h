#pragma once

#include <cstdio>
#include <string>

namespace orienttest
{
// A settings file with one board section. recvSize < 0 leaves the constant
// out; the two bool switches leave the calibration elements out.
inline std::string ConfigXml(const std::string& section, int recvSize, bool withCoordinate = true,
                             bool withHotkey = true)
{
    std::string xml = "<?xml version=\"1.0\" ?>\n<Config>\n  <" + section + ">\n";
    if (recvSize >= 0)
        xml += "    <Constants ORIENT_RECV_DATA_SIZE=\"" + std::to_string(recvSize) + "\" />\n";
    else
        xml += "    <Constants />\n";
    if (withCoordinate)
    {
        // A stored 20-point calibration: dots above a new count stay as they are.
        xml += "    <coordinate dotNum=\"20\"";
        for (int i = 0; i < 20; ++i)
        {
            char dot[64];
            std::snprintf(dot, sizeof(dot), " dot%d=\"(%d.000000,%d.000000)\"", i, 1000 + i, 2000 + i);
            xml += dot;
        }
        xml += " />\n";
    }
    if (withHotkey)
        xml += "    <HOTKEY key0=\"(1.000000,1.000000)\" />\n";
    xml += "  </" + section + ">\n</Config>\n";
    return xml;
}
}
