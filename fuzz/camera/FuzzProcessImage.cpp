// Random frames through the camera's image processing: the input paints
// rectangles, noise and backgrounds into 320 x 240 frames, moves the search
// region (unchecked values included), runs the per-frame step, and pushes
// raw ring entries that the work thread's side then reads. Every record it
// hands out must carry a known status.
#include "ProcessImage.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
void Check(bool ok, const char* what)
{
    if (!ok)
    {
        std::fprintf(stderr, "camera: %s\n", what);
        std::abort();
    }
}

bool KnownStatus(int s) { return s == 0 || s == 1 || s == 2 || s == 8 || s == 9; }

void Drain(CProcessImage& proc, int max)
{
    CameraPenRecord r;
    for (int i = 0; i < max && proc.ReadPenRecord(&r); ++i)
        Check(KnownStatus(r.s1) && KnownStatus(r.s2), "unknown status");
}

struct Reader
{
    const std::uint8_t* data;
    std::size_t size, at = 0;
    bool more() const { return at < size; }
    int byte() { return at < size ? data[at++] : 0; }
};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto owned = std::make_unique<CProcessImage>(nullptr);
    CProcessImage& proc = *owned;
    static std::vector<unsigned char> frame(CProcessImage::IMAGE_BYTES), background(CProcessImage::IMAGE_BYTES);
    std::fill(frame.begin(), frame.end(), 0);
    std::fill(background.begin(), background.end(), 0);
    Reader in{data, size};
    int steps = 0, searches = 0;
    while (in.more() && steps++ < 64)
    {
        switch (in.byte() % 7)
        {
        case 0:   // a bright or dark rectangle
        {
            const int x = in.byte() * CProcessImage::WIDTH / 256, y = in.byte() * CProcessImage::HEIGHT / 256;
            const int w = in.byte() % 48 + 1, h = in.byte() % 48 + 1, v = in.byte();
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
        {
            CamResult r;
            const int kind = in.byte() % 4;
            if (kind == 0)
                r = proc.FrontMarker();
            else if (kind == 1)
                r = proc.BackMarker();
            else if (kind == 2)
                r = proc.ReleaseMarker();
            else
            {
                unsigned char bytes[sizeof(CamResult)];
                for (unsigned char& b : bytes)
                    b = static_cast<unsigned char>(in.byte());
                std::memcpy(static_cast<void*>(&r), bytes, sizeof(r));
            }
            proc.PushResult(r);
            break;
        }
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
            for (std::size_t i = 0; i < frame.size(); i += got)
                std::memcpy(&frame[i], data + start, std::min(got, frame.size() - i));
            in.at = start + got;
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
            proc.MergeBackground(background.data(), frame.data());
            break;
        }
    }
    Drain(proc, CProcessImage::RING);
    return 0;
}
