// Random frames through the camera's image processing: the input paints
// rectangles of one value or of noise into 320 x 240 frames and learns
// backgrounds from them, moves the search region (unchecked values
// included), runs the per-frame step, and pushes raw ring entries that the
// work thread's side then reads. Every record it hands out must carry a
// known status.
#include "CameraFuzz.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using camfuzz::Drain;
using camfuzz::Reader;

namespace
{
constexpr int MAX_SIDE = 48;      // pixels, of a painted rectangle
constexpr int MAX_PATTERN = 64;   // bytes of noise

// The rows [first, end) of an image that may not be black.
struct Rows
{
    int first = 0, end = CProcessImage::HEIGHT;

    void Add(int a, int b)
    {
        if (a >= b)
            return;
        if (first >= end)
            first = a, end = b;
        else
            first = std::min(first, a), end = std::max(end, b);
    }
    void Add(const Rows& r) { Add(r.first, r.end); }
    void Clear(std::vector<unsigned char>& image)
    {
        constexpr std::size_t ROW = CProcessImage::WIDTH * 3;
        if (first < end)
            std::memset(image.data() + first * ROW, 0, (end - first) * ROW);
        first = end = 0;
    }
};

// Fills a rectangle with a pattern that runs on from row to row: each row is
// a window into one line of the pattern repeated (memcpy, not a loop: the
// loop is traced byte by byte here).
void Tile(std::vector<unsigned char>& frame, int x, int y, int w, int h, const std::uint8_t* pattern, std::size_t n)
{
    const std::size_t rowBytes = static_cast<std::size_t>(w) * 3;
    static unsigned char line[MAX_SIDE * 3 + MAX_PATTERN];
    std::memcpy(line, pattern, n);
    for (std::size_t filled = n; filled < rowBytes + n; filled *= 2)
        std::memcpy(line + filled, line, std::min(filled, rowBytes + n - filled));
    for (int r = 0; r < h; ++r)
        std::memcpy(&frame[((y + r) * CProcessImage::WIDTH + x) * 3], line + r * rowBytes % n, rowBytes);
}
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CProcessImage& proc = camfuzz::Fresh();
    static std::vector<unsigned char> frame(CProcessImage::IMAGE_BYTES), background(CProcessImage::IMAGE_BYTES);
    // Both start black; only the rows the last input painted are cleared
    // (memset, not a loop: the loop is traced byte by byte here).
    static Rows frameRows, backgroundRows;
    frameRows.Clear(frame);
    backgroundRows.Clear(background);
    Reader in{data, size};
    // Whole-frame steps cost most of an input; a few per input reach all
    // that one frame after another reaches (the ring side has its own
    // fuzzer for long frame sequences). Noise comes in rectangles too: a
    // frame full of it made one search cost as much as thirty black ones,
    // and runs drifted to such inputs for hit counts alone.
    int steps = 0, searches = 0, merges = 0;
    while (in.more() && steps++ < 64)
    {
        const int op = in.byte() % 7;
        switch (op)
        {
        case 0:   // a bright or dark rectangle
        case 4:   // noise: a rectangle tiled with the next bytes
        {
            const int x = in.byte() * CProcessImage::WIDTH / 256, y = in.byte() * CProcessImage::HEIGHT / 256;
            const int w = std::min(in.byte() % MAX_SIDE + 1, CProcessImage::WIDTH - x);
            const int h = std::min(in.byte() % MAX_SIDE + 1, CProcessImage::HEIGHT - y);
            if (op == 0)
            {
                const int v = in.byte();
                for (int r = y; r < y + h; ++r)
                    std::memset(&frame[(r * CProcessImage::WIDTH + x) * 3], v, static_cast<std::size_t>(w) * 3);
            }
            else
            {
                const std::size_t n = std::min<std::size_t>(in.byte() % MAX_PATTERN + 1, size - in.at);
                if (n == 0)
                    break;
                Tile(frame, x, y, w, h, data + in.at, n);
                in.at += n;
            }
            frameRows.Add(y, y + h);
            break;
        }
        case 1:
            if (searches++ < 4)
                proc.DetectPens(frame.data(), background.data());
            break;
        case 2:   // a raw ring entry: any bytes, or one of the markers
            proc.PushResult(camfuzz::RingEntry(proc, in));
            break;
        case 3:
            Drain(proc, in.byte() % 8 + 1);
            break;
        case 5:   // the region, unchecked values included
        {
            const int right = in.byte() * 2 - 100, left = in.byte() - 40;
            const int top = in.byte() - 40, bottom = in.byte() + 40;
            proc.SetRegion(right, left, top, bottom);
            break;
        }
        case 6:
            if (merges++ < 2)
            {
                proc.MergeBackground(background.data(), frame.data());
                // A black row of the frame leaves the background's row as it
                // is, unless black pixels count as bright.
                if (proc.m_set.BkUpV < 0)
                    backgroundRows.Add(0, CProcessImage::HEIGHT);
                else
                    backgroundRows.Add(frameRows);
            }
            break;
        }
    }
    Drain(proc, CProcessImage::RING);
    return 0;
}
