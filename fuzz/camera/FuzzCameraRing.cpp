// The camera's work after the pixel search, over long frame sequences: the
// boxes a frame gave (from the input) are sorted into pens and large
// objects, each frame's result goes through the blink-code and release
// logic into the ring, raw ring entries are pushed beside them, and the
// work thread's side reads records out. Runs of frames are cheap here, so
// an input reaches the key codes and the still-object restart that need
// dozens of frames. Every record handed out must carry a known status.
#include "CameraFuzz.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using camfuzz::Drain;
using camfuzz::Reader;

namespace
{
// A fixed frame with a brightness slope, so that centroids differ from the
// windows' centres.
const std::vector<unsigned char>& Frame()
{
    static const std::vector<unsigned char> frame = [] {
        std::vector<unsigned char> f(CProcessImage::IMAGE_BYTES);
        for (int i = 0; i < CProcessImage::WIDTH * CProcessImage::HEIGHT; ++i)
        {
            const int x = i % CProcessImage::WIDTH, y = i / CProcessImage::WIDTH;
            for (int c = 0; c < 3; ++c)
                f[i * 3 + c] = static_cast<unsigned char>((x * 3 + y * 5 + c * 40) & 0xFF);
        }
        return f;
    }();
    return frame;
}

// Boxes of one frame: a count, then x, y, width and height per box (the
// large ones need sizes beyond a byte).
void ReadBoxes(Reader& in, std::vector<CamBox>& boxes)
{
    boxes.clear();
    const int n = in.byte() % 9;
    for (int i = 0; i < n; ++i)
    {
        const int x = in.byte() * CProcessImage::WIDTH / 256, y = in.byte() * CProcessImage::HEIGHT / 256;
        const int size = in.byte();
        const int w = size & 0x80 ? (size & 0x7F) * 2 : size & 0x1F;
        const int h = in.byte() & 0x80 ? w + in.byte() % 9 - 4 : in.byte() % 64;
        boxes.push_back(CamBox{x + w, x, y, y + h});
    }
}

// Frames an input starts at most: the back key's code takes about 80 and
// the still-object restart about 40; longer inputs only repeat what these
// reach, at many times the cost, and runs drifted to them for hit counts.
constexpr int MAX_FRAMES = 256;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CProcessImage* const proc = &camfuzz::Fresh();
    static std::vector<CamBox> boxes;
    Reader in{data, size};
    int frames = 0;
    while (in.more() && frames < MAX_FRAMES)
    {
        switch (in.byte() % 6)
        {
        case 0:   // one frame's boxes, repeated: a still object, a blinking pen
        {
            ReadBoxes(in, boxes);
            const int repeat = in.byte() % 48 + 1;
            for (int i = 0; i < repeat; ++i, ++frames)
            {
                CamResult result;
                proc->ClassifyBlobs(Frame().data(), result, boxes);
                proc->DetectKeys(result);
            }
            break;
        }
        case 1:   // a run of dark frames
        {
            const int repeat = in.byte() % 24 + 1;
            for (int i = 0; i < repeat; ++i, ++frames)
                proc->DetectKeys(CamResult{});
            break;
        }
        case 2:   // a run of frames with one or two points, as the search gives them
        {
            const int flags = in.byte(), repeat = flags % 24 + 1;
            CamResult r;
            r.x1 = in.byte() * 1.25;
            r.y1 = in.byte();
            r.x2 = in.byte() * 1.25;
            r.y2 = in.byte();
            r.has1 = flags & 0x40 ? 1 : 0;
            r.has2 = flags & 0x80 ? 1 : 0;
            for (int i = 0; i < repeat; ++i, ++frames)
                proc->DetectKeys(r);
            break;
        }
        case 3:
            proc->PushResult(camfuzz::RingEntry(*proc, in));
            break;
        case 4:
            Drain(*proc, in.byte() % 16 + 1);
            break;
        case 5:   // the region, unchecked values included
        {
            const int right = in.byte() * 2 - 100, left = in.byte() - 40;
            const int top = in.byte() - 40, bottom = in.byte() + 40;
            proc->SetRegion(right, left, top, bottom);
            break;
        }
        }
    }
    Drain(*proc, CProcessImage::RING);
    return 0;
}
