#pragma once

// The camera benchmarks' frames: 320 x 240 RGB over a dark background, two
// pens moving across and a hand resting at the lower edge.
#include "ProcessImage.h"

#include <cstring>
#include <vector>

struct CameraScene
{
    std::vector<unsigned char> background = std::vector<unsigned char>(CProcessImage::IMAGE_BYTES, 20);
    std::vector<std::vector<unsigned char>> frames;
    // Per frame, one byte a pixel: 1 where the search's lit test holds.
    std::vector<std::vector<unsigned char>> masks;

    static void Rect(std::vector<unsigned char>& f, int x0, int y0, int w, int h, int v)
    {
        for (int y = y0; y < y0 + h; ++y)
            std::memset(&f[(y * CProcessImage::WIDTH + x0) * 3], v, static_cast<size_t>(w) * 3);
    }
    CameraScene()
    {
        for (int i = 0; i < 64; ++i)
        {
            std::vector<unsigned char> f = background;
            Rect(f, 40 + i * 3, 40 + i, 11, 12, 220);
            Rect(f, 260 - i * 3, 60 + i, 10, 11, 210);
            Rect(f, 120, 170, 70, 60, 180);
            masks.push_back(LitMask(f));
            frames.push_back(std::move(f));
        }
    }
    std::vector<unsigned char> LitMask(const std::vector<unsigned char>& f) const
    {
        const CamSettings set;
        std::vector<unsigned char> mask(CProcessImage::WIDTH * CProcessImage::HEIGHT);
        for (size_t i = 0; i < mask.size(); ++i)
        {
            const int a = f[i * 3] + f[i * 3 + 1] + f[i * 3 + 2];
            const int b = background[i * 3] + background[i * 3 + 1] + background[i * 3 + 2];
            mask[i] = a > set.NewV && a - b > set.BkUpV;
        }
        return mask;
    }
    static const CameraScene& Get()
    {
        static const CameraScene scene;
        return scene;
    }
};
