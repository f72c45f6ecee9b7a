#pragma once

// The camera benchmarks' scenes, 320 x 240 RGB over a dark background, each
// a run of frames on which the camera's rule (a lit pixel joins the first
// box within SqrV of it) and 8-connected components of the mask grown by
// SqrV must give the same boxes:
// - sparse: two pens moving across and a hand at the lower edge, every blob
//   more than SqrV from the others;
// - close: groups of spots in a row or a column, SqrV or less apart, that
//   the rule joins into one box each, and the two pens;
// - noise: single lit pixels more than SqrV apart and from the pens, and
//   the two pens.
// Nothing is nearer than SqrV to the image's edge, where the grown mask
// would be cut.
#include "ProcessImage.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct BlobScene
{
    std::string name;
    std::vector<unsigned char> background = std::vector<unsigned char>(CProcessImage::IMAGE_BYTES, 20);
    std::vector<std::vector<unsigned char>> frames;
    // Per frame, one byte a pixel: 1 where the search's lit test holds.
    std::vector<std::vector<unsigned char>> masks;

    static void Rect(std::vector<unsigned char>& f, int x0, int y0, int w, int h, int v)
    {
        for (int y = y0; y < y0 + h; ++y)
            std::memset(&f[(y * CProcessImage::WIDTH + x0) * 3], v, static_cast<size_t>(w) * 3);
    }
    void Add(std::vector<unsigned char> f)
    {
        const CamSettings set;
        std::vector<unsigned char> mask(CProcessImage::WIDTH * CProcessImage::HEIGHT);
        for (size_t i = 0; i < mask.size(); ++i)
        {
            const int a = f[i * 3] + f[i * 3 + 1] + f[i * 3 + 2];
            const int b = background[i * 3] + background[i * 3 + 1] + background[i * 3 + 2];
            mask[i] = a > set.NewV && a - b > set.BkUpV;
        }
        masks.push_back(std::move(mask));
        frames.push_back(std::move(f));
    }
    // The two pens of frame i.
    void Pens(std::vector<unsigned char>& f, int i) const
    {
        Rect(f, 40 + i * 3, 40 + i, 11, 12, 220);
        Rect(f, 260 - i * 3, 60 + i, 10, 11, 210);
    }

    static BlobScene Sparse()
    {
        BlobScene s;
        s.name = "sparse";
        for (int i = 0; i < 64; ++i)
        {
            std::vector<unsigned char> f = s.background;
            s.Pens(f, i);
            Rect(f, 120, 170, 70, 60, 180);
            s.Add(std::move(f));
        }
        return s;
    }

    static BlobScene Close()
    {
        BlobScene s;
        s.name = "close";
        for (int i = 0; i < 64; ++i)
        {
            std::vector<unsigned char> f = s.background;
            const int gap = 1 + i % 8;   // 1 to 8 pixels: always joined
            // Three spots in a row, the same rows each.
            for (int k = 0; k < 3; ++k)
                Rect(f, 20 + k * (6 + gap), 150, 6, 7, 220);
            // Two spots in a column, the same columns each.
            Rect(f, 120, 140, 8, 5, 220);
            Rect(f, 120, 145 + gap, 8, 5, 220);
            // A row of four touching small lights.
            for (int k = 0; k < 4; ++k)
                Rect(f, 200 + k * (3 + gap), 190, 3, 3, 230);
            // The two pens pass above them.
            s.Pens(f, i % 32);
            s.Add(std::move(f));
        }
        return s;
    }

    static BlobScene Noise()
    {
        BlobScene s;
        s.name = "noise";
        std::uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return seed >> 8;
        };
        const int sq = CamSettings().SqrV;
        for (int i = 0; i < 64; ++i)
        {
            std::vector<unsigned char> f = s.background;
            s.Pens(f, i);
            std::vector<unsigned char> pens = f;
            // A grid of cells 2 SqrV + 4 wide, one pixel at most in each
            // (a margin of 2 on every side keeps neighbours more than SqrV apart).
            const int cell = 2 * sq + 4;
            for (int cy = sq + 1; cy + cell < CProcessImage::HEIGHT - sq; cy += cell)
                for (int cx = sq + 1; cx + cell < CProcessImage::WIDTH - sq; cx += cell)
                {
                    if (next() % 3)
                        continue;
                    const int x = cx + 2 + static_cast<int>(next() % (cell - 4));
                    const int y = cy + 2 + static_cast<int>(next() % (cell - 4));
                    bool nearPen = false;
                    for (int py = y - sq - 1; py <= y + sq + 1 && !nearPen; ++py)
                        for (int px = x - sq - 1; px <= x + sq + 1 && !nearPen; ++px)
                            nearPen = pens[(py * CProcessImage::WIDTH + px) * 3] > 100;
                    if (!nearPen)
                        Rect(f, x, y, 1, 1, 255);
                }
            s.Add(std::move(f));
        }
        return s;
    }

    // The camera benchmark's frames.
    static const BlobScene& SparseScene() { return All().front(); }
    static const std::vector<BlobScene>& All()
    {
        static const std::vector<BlobScene> all{Sparse(), Close(), Noise()};
        return all;
    }
};
