#pragma once

// The KE settings of the tests: a 9-point calibration of
// raw = (100 + 1.5 sx, 100 + 2 sy) for a 1920 x 1080 screen, and soft side
// keys on the frame, off the screen.
#include "BoardDoubles.h"

#include <string>

namespace ke
{
inline double RawX(double sx) { return 100 + 1.5 * sx; }
inline double RawY(double sy) { return 100 + 2 * sy; }

// Soft side keys on the frame, off the screen: zones 0..13 at screen x -20,
// 14..27 at x 1940, y 50 + 70 i. Key size 43, so a key takes 15 x 20 pixels each way.
inline std::string KeConfigText(const th::BoardSettings& s)
{
    std::string text = th::BoardConfigText("KVBoardWorkKE", s);
    auto replace = [&](const std::string& element, const std::string& with) {
        const size_t at = text.find("<" + element + " ");
        const size_t end = text.find("/>", at) + 2;
        text.replace(at, end - at, with);
    };
    std::string coordinate = "<coordinate dotNum=\"9\"";
    const int xs[3] = {76, 960, 1843}, ys[3] = {43, 540, 1036};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            coordinate += " dot" + std::to_string(i * 3 + j) + "=\"(" + std::to_string(RawX(xs[i])) + "," +
                          std::to_string(RawY(ys[j])) + ")\"";
    replace("coordinate", coordinate + " />");
    std::string keys = "<HOTKEY";
    for (int i = 0; i < 28; ++i)
        keys += " key" + std::to_string(i) + "=\"(" + std::to_string(i < 14 ? -20 : 1940) + ".000000," +
                std::to_string(50 + 70 * (i % 14)) + ".000000)\"";
    replace("HOTKEY", keys + " />");
    return text;
}
}
