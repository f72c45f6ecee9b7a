// The side-key pictures that the build drew: every file there, each state
// in its frame colour, each action a picture of its own.
#include "SideKeyLayout.h"
#include "SidekeyArt.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

namespace
{
using SidekeyArt::Rgb;

// Reads four bytes little-endian starting at at; the uint8_t casts stop a signed char from
// sign-extending before the shifts, and the caller must ensure at + 3 is in range.
std::uint32_t Le32(const std::string& b, size_t at)
{
    return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(b[at + 2])) << 16 | std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}

// Pixel (x, y) of a bottom-up 24-bit BMP.
Rgb BmpPixel(const std::string& b, int x, int y)
{
    // BMP header offsets 10, 18 and 22 hold the start of the pixel data, the width and the height.
    const std::uint32_t off = Le32(b, 10), w = Le32(b, 18), h = Le32(b, 22);
    // Rows are padded to a multiple of four bytes: width 35 gives 105 bytes, rounded up to 108.
    const size_t row = (w * 3 + 3) / 4 * 4;
    // Rows are stored bottom-up, so y = 0 is row h - 1 in the file; each pixel is stored as B, G,
    // R, which the return reverses.
    const size_t at = off + (h - 1 - static_cast<size_t>(y)) * row + static_cast<size_t>(x) * 3;
    return {std::uint8_t(b[at + 2]), std::uint8_t(b[at + 1]), std::uint8_t(b[at])};
}

TEST(SidekeyArt, TheBuildDrewEveryIconIn35By35)
{
    std::set<std::string> pictures;
    // 14 keys times states 1..3 gives the 42 files counted below.
    for (int key = 0; key < 14; ++key)
        for (int state = 1; state <= 3; ++state)
        {
            const std::string path = std::string(TH_SIDEKEY_RES) + "/sidekey_res/" + SideKeyLayout::ImageWord(key) +
                                     std::to_string(state) + ".bmp";
            const std::string b = th::ReadFile(path);
            ASSERT_GT(b.size(), 54u) << path;
            EXPECT_EQ(b.substr(0, 2), "BM") << path;
            EXPECT_EQ(Le32(b, 18), 35u) << path;
            EXPECT_EQ(Le32(b, 22), 35u) << path;
            EXPECT_EQ(BmpPixel(b, 0, 0), SidekeyArt::StateFrame(state)) << path;
            EXPECT_EQ(BmpPixel(b, 34, 34), SidekeyArt::StateFrame(state)) << path;
            // The key is everything after the 54-byte header, so a set of 42 means no two files
            // share pixel data.
            pictures.insert(b.substr(54));
        }
    EXPECT_EQ(pictures.size(), 42u) << "every action and state looks different";
    const std::string ico = th::ReadFile(std::string(TH_SIDEKEY_RES) + "/Sidekey.ico");
    ASSERT_GT(ico.size(), 22u);
    // An ICO header starts with a reserved zero word and type 1, written here as an explicit
    // four-byte string because of the embedded zeros.
    EXPECT_EQ(ico.substr(0, 4), std::string("\0\0\1\0", 4));
}

TEST(SidekeyArt, StatesAreTellableApartAndPensDrawInTheirColour)
{
    EXPECT_FALSE(SidekeyArt::StateFrame(1) == SidekeyArt::StateFrame(2));
    EXPECT_FALSE(SidekeyArt::StateFrame(2) == SidekeyArt::StateFrame(3));
    EXPECT_FALSE(SidekeyArt::StateFrame(1) == SidekeyArt::StateFrame(3));
    const Rgb red{220, 30, 30}, blue{30, 60, 220}, green{30, 170, 50};
    const struct
    {
        int key;
        Rgb ink;
    } pens[] = {{6, red}, {7, blue}, {8, green}};
    for (const auto& p : pens)
    {
        const SidekeyArt::Image img = SidekeyArt::DrawIcon(p.key, 1);
        int n = 0;
        for (const Rgb& c : img.px)
            n += c == p.ink;
        EXPECT_GT(n, 50) << SideKeyLayout::ImageWord(p.key);
        // No other pen's colour in it.
        for (const auto& q : pens)
        {
            if (q.key == p.key)
                continue;
            for (const Rgb& c : img.px)
            {
                // ASSERT stops at the first foreign pixel instead of reporting each one.
                ASSERT_FALSE(c == q.ink) << SideKeyLayout::ImageWord(p.key);
            }
        }
    }
}
}
