#pragma once

// Settings-file texts holding a stored calibration, for the conversion tests.
#include "PointD.h"

#include <cstdio>
#include <string>
#include <vector>

namespace th
{
inline std::string Pair(double x, double y)
{
    char text[80];
    std::snprintf(text, sizeof(text), "(%lf,%lf)", x, y);
    return text;
}

// A settings file whose board section holds the given coordinate attributes.
inline std::string ConfigXml(const std::string& type, const std::string& attributes)
{
    return "<?xml version=\"1.0\" ?>\n<Config>\n  <Global><port num=\"4869\" /></Global>\n  <" + type +
           ">\n    <coordinate " + attributes + " />\n  </" + type + ">\n</Config>\n";
}

inline std::string Calibration(int dotNum, const std::vector<PointD>& points)
{
    std::string a = "dotNum=\"" + std::to_string(dotNum) + "\"";
    for (size_t k = 0; k < points.size(); ++k)
        a += " dot" + std::to_string(k) + "=\"" + Pair(points[k].x, points[k].y) + "\"";
    return a;
}
}
