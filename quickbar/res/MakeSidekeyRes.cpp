// Draws the side-key tool's images: the 42 icons of the matching window
// (14 actions x pending/current/done, 35 x 35, 24-bit BMP) and the dialog
// icon Sidekey.ico. Run at build time: MakeSidekeyRes OUTPUT_RES_FOLDER
#include "SidekeyArt.h"
#include "SideKeyLayout.h"

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s RES_FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path res = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(res / "sidekey_res", ec);
    if (ec)
    {
        std::fprintf(stderr, "cannot create %s: %s\n", (res / "sidekey_res").c_str(), ec.message().c_str());
        return 1;
    }
    for (int key = 0; key < SidekeyArt::kActions; ++key)
        for (int state = 1; state <= 3; ++state)
        {
            const std::string name =
                std::string(SideKeyLayout::ImageWord(key)) + std::to_string(state) + ".bmp";
            const std::filesystem::path file = res / "sidekey_res" / name;
            if (!SidekeyArt::WriteBmp(file.string(), SidekeyArt::DrawIcon(key, state)))
            {
                std::fprintf(stderr, "cannot write %s\n", file.c_str());
                return 1;
            }
        }
    const std::filesystem::path ico = res / "Sidekey.ico";
    if (!SidekeyArt::WriteIco(ico.string(), SidekeyArt::DrawAppIcon()))
    {
        std::fprintf(stderr, "cannot write %s\n", ico.c_str());
        return 1;
    }
    return 0;
}
