#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The pictures of the side-key tool, drawn pixel by pixel (no toolkit, so
// that the build needs no display).
namespace SidekeyArt
{
constexpr int kActions = 14;
constexpr int kIconSize = 35;

struct Rgb
{
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

struct Image
{
    int w = 0;
    int h = 0;
    std::vector<Rgb> px;   // rows top to bottom
    Rgb At(int x, int y) const { return px[static_cast<size_t>(y * w + x)]; }
};

// Frame colour of each state (1 pending, 2 current, 3 done): the outer
// two pixels of every icon.
Rgb StateFrame(int state);
Rgb StateBackground(int state);
// The colour a pen icon draws its pen in (keys 5 to 8), black otherwise.
Rgb InkOf(int key);


Image DrawIcon(int key, int state);
Image DrawAppIcon();               // 32 x 32

bool WriteBmp(const std::string& path, const Image& img);
bool WriteIco(const std::string& path, const Image& img);
}
