// The camera's box search against OpenCV's connectedComponentsWithStats on
// the same lit masks of the camera benchmark's frames (two pens and a hand),
// both single-threaded, with their ratio. Before timing, both must find the
// same boxes above the pen size on every frame, or the run fails.
#include "CameraScene.h"
#include "ProcessImage.h"
#include "RatioReporter.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdio>
#include <tuple>
#include <vector>

namespace
{
cv::Mat MaskMat(const std::vector<unsigned char>& mask)
{
    return cv::Mat(CProcessImage::HEIGHT, CProcessImage::WIDTH, CV_8UC1, const_cast<unsigned char*>(mask.data()));
}

using Box = std::tuple<int, int, int, int>;   // xMin, xMax, yMin, yMax

// Boxes whose area, as the classifier measures it, is above the pen minimum.
std::vector<Box> Relevant(std::vector<Box> boxes)
{
    const CamSettings set;
    std::erase_if(boxes, [&](const Box& b) {
        return (std::get<1>(b) - std::get<0>(b)) * (std::get<3>(b) - std::get<2>(b)) <= set.SqrPenVMin;
    });
    std::sort(boxes.begin(), boxes.end());
    return boxes;
}

std::vector<Box> OurBoxes(const std::vector<unsigned char>& mask)
{
    std::vector<CamBox> found;
    CProcessImage::FindBoxes(mask.data(), CamSettings().SqrV, found);
    std::vector<Box> out;
    for (const CamBox& b : found)
        out.emplace_back(b.xMin, b.xMax, b.yMin, b.yMax);
    return Relevant(out);
}

std::vector<Box> CvBoxes(const std::vector<unsigned char>& mask)
{
    cv::Mat labels, stats, centroids;
    const int n = cv::connectedComponentsWithStats(MaskMat(mask), labels, stats, centroids, 8, CV_32S);
    std::vector<Box> out;
    for (int i = 1; i < n; ++i)   // label 0 is the unlit rest
    {
        const int x = stats.at<int>(i, cv::CC_STAT_LEFT), y = stats.at<int>(i, cv::CC_STAT_TOP);
        out.emplace_back(x, x + stats.at<int>(i, cv::CC_STAT_WIDTH) - 1, y, y + stats.at<int>(i, cv::CC_STAT_HEIGHT) - 1);
    }
    return Relevant(out);
}

// The blobs found per frame when both agree on every frame, else -1.
int SameBlobs()
{
    const CameraScene& s = CameraScene::Get();
    int count = -1;
    for (size_t f = 0; f < s.masks.size(); ++f)
    {
        const std::vector<Box> ours = OurBoxes(s.masks[f]), theirs = CvBoxes(s.masks[f]);
        if (ours != theirs)
        {
            std::printf("frame %zu: box search finds %zu blobs, connectedComponentsWithStats %zu, or other boxes\n", f,
                        ours.size(), theirs.size());
            return -1;
        }
        count = static_cast<int>(ours.size());
    }
    return count;
}

void BM_BoxSearch(benchmark::State& state)
{
    const CameraScene& s = CameraScene::Get();
    const int sq = CamSettings().SqrV;
    std::vector<CamBox> boxes;
    size_t i = 0;
    for (auto _ : state)
    {
        boxes.clear();
        CProcessImage::FindBoxes(s.masks[i++ % s.masks.size()].data(), sq, boxes);
        benchmark::DoNotOptimize(boxes.data());
    }
}

void BM_ConnectedComponents(benchmark::State& state)
{
    const CameraScene& s = CameraScene::Get();
    std::vector<cv::Mat> masks;
    for (const auto& m : s.masks)
        masks.push_back(MaskMat(m));
    cv::Mat labels, stats, centroids;
    size_t i = 0;
    for (auto _ : state)
    {
        const int n = cv::connectedComponentsWithStats(masks[i++ % masks.size()], labels, stats, centroids, 8, CV_32S);
        benchmark::DoNotOptimize(n);
    }
}

BENCHMARK(BM_BoxSearch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConnectedComponents)->Unit(benchmark::kMicrosecond);
}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Our search runs on the image thread alone.
    cv::setNumThreads(1);
    const int blobs = SameBlobs();
    if (blobs < 0)
        return 1;
    std::printf("same blobs: on all %zu frames both find the same %d boxes above the pen size\n",
                CameraScene::Get().masks.size(), blobs);
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.Ns("BM_BoxSearch");
    const double cv = reporter.Ns("BM_ConnectedComponents");
    std::printf("box search: %.1f us per frame; connectedComponentsWithStats: %.1f us per frame (one thread)\n", ours, cv);
    if (cv > 0)
        std::printf("box search / connectedComponentsWithStats = %.2f\n", ours / cv);
    benchmark::Shutdown();
    return 0;
}
