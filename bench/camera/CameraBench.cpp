// Per-frame cost of the camera's image processing on 320 x 240 frames with
// two pens and a hand, in CPU time, against its floor measured in the same
// run: one pass over the same frame's bytes at the speed the machine reads
// memory (the bytes summed, 64 at a time), the least any processing of a
// frame costs. Both go through the scene's frames in the same order, so both
// read them from the same level of the caches. Also the step against the
// camera's frame period.
#include "CameraScenes.h"
#include "Interleaved.h"
#include "ProcessImage.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
constexpr double FRAME_PERIOD_US = 1e6 / 90.0;   // 90 frames per second

std::uint64_t SumBytes(const unsigned char* p, size_t n)
{
    std::uint64_t sum = 0;
    size_t i = 0;
#if defined(__SSE2__)
    // The sum of absolute differences with zero adds 8 bytes into each
    // 64-bit lane: one instruction per 16 bytes, four chains side by side.
    const __m128i zero = _mm_setzero_si128();
    __m128i a = zero, b = zero, c = zero, d = zero;
    for (; i + 64 <= n; i += 64)
    {
        const __m128i* q = reinterpret_cast<const __m128i*>(p + i);
        a = _mm_add_epi64(a, _mm_sad_epu8(_mm_loadu_si128(q), zero));
        b = _mm_add_epi64(b, _mm_sad_epu8(_mm_loadu_si128(q + 1), zero));
        c = _mm_add_epi64(c, _mm_sad_epu8(_mm_loadu_si128(q + 2), zero));
        d = _mm_add_epi64(d, _mm_sad_epu8(_mm_loadu_si128(q + 3), zero));
    }
    std::uint64_t lanes[2];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), _mm_add_epi64(_mm_add_epi64(a, b), _mm_add_epi64(c, d)));
    sum = lanes[0] + lanes[1];
#endif
    for (; i < n; ++i)
        sum += p[i];
    return sum;
}
}

int main(int argc, char** argv)
{
    bench::Options options;
    if (!bench::ParseOptions(argc, argv, options))
        return 2;
    const BlobScene& s = BlobScene::SparseScene();

    // What the image thread does per frame once it detects: search,
    // classify, measure, queue; the work thread's read of the result.
    CProcessImage proc(nullptr);
    CameraPenRecord rec;
    long pens = 0;
    for (const auto& f : s.frames)
    {
        proc.DetectPens(f.data(), s.background.data());
        while (proc.ReadPenRecord(&rec))
            pens += (rec.s1 == CAM_PEN_DOWN) + (rec.s2 == CAM_PEN_DOWN);
    }
    std::printf("the scene: %zu frames of %d bytes, %ld pens down found in them\n", s.frames.size(),
                CProcessImage::IMAGE_BYTES, pens);
    if (pens == 0)
    {
        std::printf("the step found no pen in the scene: it would measure nothing\n");
        return 1;
    }

    bench::CInterleavedRuns runs(options, bench::Clock::THREAD_CPU);
    size_t stepAt = 0, floorAt = 0;
    const int step = runs.Add("step", [&](long n) {
        for (long i = 0; i < n; ++i)
        {
            proc.DetectPens(s.frames[stepAt++ % s.frames.size()].data(), s.background.data());
            while (proc.ReadPenRecord(&rec))
                benchmark::DoNotOptimize(rec);
        }
        return true;
    });
    const int floor = runs.Add("floor", [&](long n) {
        for (long i = 0; i < n; ++i)
        {
            const auto& f = s.frames[floorAt++ % s.frames.size()];
            benchmark::DoNotOptimize(SumBytes(f.data(), f.size()));
        }
        return true;
    });
    bool ok = runs.Run();
    ok = bench::PrintComparison(std::string("camera processing step per frame against its floor (one pass summing the "
                                            "frame's bytes at memory speed), ")
                                    + runs.ClockName(),
                                runs.Of(step, 1000), runs.Of(floor, 1000), "us")
         && ok;
    ok = bench::PrintAgainst("camera processing step per frame against the frame period at 90 frames/s",
                             runs.Of(step, 1000), "frame period", FRAME_PERIOD_US, "us")
         && ok;
    return ok ? 0 : 1;
}
