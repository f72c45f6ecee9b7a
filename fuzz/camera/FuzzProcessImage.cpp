// Random frames through the camera's image processing: the input paints
// rectangles, noise and backgrounds into 320 x 240 frames, moves the search
// region (unchecked values included), runs the per-frame step, and pushes
// raw ring entries that the work thread's side then reads. Every record it
// hands out must carry a known status.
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
    // fuzzer for long frame sequences).
    int steps = 0, searches = 0, merges = 0;
    while (in.more() && steps++ < 64)
    {
        switch (in.byte() % 7)
        {
        case 0:   // a bright or dark rectangle
        {
            const int x = in.byte() * CProcessImage::WIDTH / 256, y = in.byte() * CProcessImage::HEIGHT / 256;
            const int w = in.byte() % 48 + 1, h = in.byte() % 48 + 1, v = in.byte();
            frameRows.Add(y, std::min(y + h, CProcessImage::HEIGHT));
            for (int r = y; r < std::min(y + h, CProcessImage::HEIGHT); ++r)
                std::memset(&frame[(r * CProcessImage::WIDTH + x) * 3], v,
                            static_cast<std::size_t>(std::min(w, CProcessImage::WIDTH - x)) * 3);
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
        case 4:   // noise: the next bytes tiled over the frame
        {
            const std::size_t n = static_cast<std::size_t>(in.byte() % 64 + 1);
            const std::size_t start = in.at;
            const std::size_t got = std::min(n, size - start);
            if (got == 0)
                break;
            // The pattern, then the filled part doubled until the frame is full.
            std::memcpy(frame.data(), data + start, std::min(got, frame.size()));
            for (std::size_t filled = got; filled < frame.size(); filled *= 2)
                std::memcpy(frame.data() + filled, frame.data(), std::min(filled, frame.size() - filled));
            in.at = start + got;
            frameRows.Add(0, CProcessImage::HEIGHT);
            break;
        }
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
