// Per-frame cost of the camera's image processing on 320 x 240 frames with
// two pens and a hand, beside the camera's frame period, and beside a floor
// measured in the same run: one pass that only reads every pixel's sum and
// compares it with the background's.
#include "CameraScenes.h"
#include "ProcessImage.h"
#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
constexpr double FRAME_PERIOD_US = 1e6 / 90.0;   // 90 frames per second

// What the image thread does per frame once it detects: take the frame,
// search, classify, measure, queue; the work thread's read of the result.
void BM_ProcessFrame(benchmark::State& state)
{
    const BlobScene& s = BlobScene::SparseScene();
    CProcessImage proc(nullptr);
    std::vector<unsigned char> current(CProcessImage::IMAGE_BYTES);
    size_t i = 0;
    CameraPenRecord rec;
    for (auto _ : state)
    {
        const auto& f = s.frames[i++ % s.frames.size()];
        std::memcpy(current.data(), f.data(), f.size());
        proc.DetectPens(current.data(), s.background.data());
        while (proc.ReadPenRecord(&rec))
            benchmark::DoNotOptimize(rec);
    }
}

// The floor: one read of every pixel of frame and background.
void BM_Floor(benchmark::State& state)
{
    const BlobScene& s = BlobScene::SparseScene();
    std::vector<unsigned char> current(CProcessImage::IMAGE_BYTES);
    size_t i = 0;
    for (auto _ : state)
    {
        const auto& f = s.frames[i++ % s.frames.size()];
        std::memcpy(current.data(), f.data(), f.size());
        int lit = 0;
        for (int p = 0; p < CProcessImage::IMAGE_BYTES; p += 3)
        {
            const int a = current[p] + current[p + 1] + current[p + 2];
            const int b = s.background[p] + s.background[p + 1] + s.background[p + 2];
            lit += a > 400 && a - b > 150;
        }
        benchmark::DoNotOptimize(lit);
    }
}

BENCHMARK(BM_ProcessFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Floor)->Unit(benchmark::kMicrosecond);
}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Results come in the benchmarks' own unit, microseconds.
    const double frame = reporter.Ns("BM_ProcessFrame");
    const double floor = reporter.Ns("BM_Floor");
    std::printf("processing step: %.1f us per frame, %.4f of the %.1f ms frame period\n", frame,
                frame / FRAME_PERIOD_US, FRAME_PERIOD_US / 1000);
    if (floor > 0)
        std::printf("floor (one read of frame and background): %.1f us, step / floor = %.2f\n", floor,
                    frame / floor);
    benchmark::Shutdown();
    return 0;
}
