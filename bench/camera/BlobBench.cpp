// The camera's blob search against the OpenCV calls that do the same job
// with the same output, both single-threaded, with their ratios:
// - on the lit mask: our box search against the mask grown by SqrV
//   (dilate), findContours(RETR_EXTERNAL) and boundingRect, which joins
//   pixels SqrV or less apart as ours does; on the sparse scene also against
//   findContours alone (8-connectivity, enough there, and OpenCV's floor);
// - from frame and background: our whole FindBlobs (threshold included)
//   against the sums, the two thresholds, the same growing and contours.
// Before timing, both must find the same boxes on every frame of every
// scene, or the run fails. Where the two rules differ is printed: the
// scenes keep clear of it. CPU time, as both run on one thread.
#include "CameraScenes.h"
#include "Interleaved.h"
#include "ProcessImage.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <string>
#include <tuple>
#include <vector>

namespace
{
using Box = std::tuple<int, int, int, int>;   // xMin, xMax, yMin, yMax

cv::Mat Mask(const std::vector<unsigned char>& mask)
{
    return cv::Mat(CProcessImage::HEIGHT, CProcessImage::WIDTH, CV_8UC1, const_cast<unsigned char*>(mask.data()));
}
cv::Mat Rgb(const std::vector<unsigned char>& image)
{
    return cv::Mat(CProcessImage::HEIGHT, CProcessImage::WIDTH, CV_8UC3, const_cast<unsigned char*>(image.data()));
}

// The OpenCV side, with its buffers kept from frame to frame as ours are.
class CvBlobs
{
public:
    CvBlobs()
    {
        const int sq = CamSettings().SqrV;
        // A kernel sq wide grows a pixel p to [p - (sq - 1 - sq / 2), p + sq / 2]:
        // two pixels then touch (8-connected) when they are sq or less apart.
        m_kernel = cv::Mat::ones(sq, sq, CV_8U);
        m_low = sq - 1 - sq / 2;
        m_high = sq / 2;
    }
    // Boxes of the 8-connected components of the mask, grown by SqrV or not.
    void Boxes(const cv::Mat& mask, bool grow, std::vector<Box>& out)
    {
        const cv::Mat* m = &mask;
        if (grow)
        {
            cv::dilate(mask, m_grown, m_kernel);
            m = &m_grown;
        }
        cv::findContours(*m, m_contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
        out.clear();
        for (const auto& c : m_contours)
        {
            const cv::Rect r = cv::boundingRect(c);
            if (grow)
                out.emplace_back(r.x + m_low, r.x + r.width - 1 - m_high, r.y + m_low, r.y + r.height - 1 - m_high);
            else
                out.emplace_back(r.x, r.x + r.width - 1, r.y, r.y + r.height - 1);
        }
    }
    // From frame and background: R + G + B of each, lit where the frame's
    // sum exceeds NewV and the background's by more than BkUpV.
    void Blobs(const cv::Mat& frame, const cv::Mat& background, std::vector<Box>& out)
    {
        const CamSettings set;
        // Of the ways tried to sum the channels (transform, reduce, adds of
        // mixed depths, one depth throughout), this was the fastest here.
        Sum(frame, m_frameSum);
        Sum(background, m_backSum);
        cv::subtract(m_frameSum, m_backSum, m_diff);
        cv::compare(m_frameSum, set.NewV, m_bright, cv::CMP_GT);
        cv::compare(m_diff, set.BkUpV, m_above, cv::CMP_GT);
        cv::bitwise_and(m_bright, m_above, m_mask);
        Boxes(m_mask, true, out);
    }

private:
    void Sum(const cv::Mat& rgb, cv::Mat& sum)
    {
        cv::split(rgb, m_channels);
        m_channels[0].convertTo(sum, CV_16S);
        for (int c = 1; c < 3; ++c)
        {
            m_channels[c].convertTo(m_wide, CV_16S);
            cv::add(sum, m_wide, sum);
        }
    }

    cv::Mat m_channels[3], m_wide;
    cv::Mat m_kernel, m_grown, m_frameSum, m_backSum, m_diff, m_bright, m_above, m_mask;
    std::vector<std::vector<cv::Point>> m_contours;
    int m_low = 0, m_high = 0;
};

std::vector<Box> Sorted(std::vector<Box> boxes)
{
    std::sort(boxes.begin(), boxes.end());
    return boxes;
}

std::vector<Box> FromCamBoxes(const std::vector<CamBox>& found)
{
    std::vector<Box> out;
    for (const CamBox& b : found)
        out.emplace_back(b.xMin, b.xMax, b.yMin, b.yMax);
    return Sorted(out);
}

// Every frame of the scene gives the same boxes on both sides, in each of
// the comparisons; the number of boxes over the scene, else -1.
int SameBoxes(const BlobScene& s, bool plainContours)
{
    CProcessImage proc(nullptr);
    CvBlobs cv;
    int total = 0;
    for (size_t f = 0; f < s.frames.size(); ++f)
    {
        std::vector<CamBox> found;
        CProcessImage::FindBoxes(s.masks[f].data(), CamSettings().SqrV, found);
        const std::vector<Box> ours = FromCamBoxes(found);
        found.clear();
        proc.FindBlobs(s.frames[f].data(), s.background.data(), found);
        const std::vector<Box> oursWhole = FromCamBoxes(found);
        std::vector<Box> grown, plain, whole;
        cv.Boxes(Mask(s.masks[f]), true, grown);
        cv.Boxes(Mask(s.masks[f]), false, plain);
        cv.Blobs(Rgb(s.frames[f]), Rgb(s.background), whole);
        const bool same = ours == Sorted(grown) && oursWhole == ours && Sorted(whole) == ours
                          && (!plainContours || Sorted(plain) == ours);
        if (!same)
        {
            std::printf("%s frame %zu: box search %zu boxes, FindBlobs %zu, grown contours %zu, plain contours %zu, "
                        "OpenCV from the frame %zu, or other boxes\n",
                        s.name.c_str(), f, ours.size(), oursWhole.size(), grown.size(), plain.size(), whole.size());
            return -1;
        }
        total += static_cast<int>(ours.size());
    }
    return total;
}

// The sides: each goes through the scene's frames in turn.
struct BoxSearch
{
    const BlobScene* s;
    std::vector<CamBox> boxes;
    size_t i = 0;
    bool operator()(long n)
    {
        const int sq = CamSettings().SqrV;
        for (long k = 0; k < n; ++k)
        {
            boxes.clear();
            CProcessImage::FindBoxes(s->masks[i++ % s->masks.size()].data(), sq, boxes);
            benchmark::DoNotOptimize(boxes.data());
        }
        return true;
    }
};

struct CvContours
{
    const BlobScene* s;
    bool grow;
    std::vector<cv::Mat> masks;
    CvBlobs cv;
    std::vector<Box> boxes;
    size_t i = 0;
    bool operator()(long n)
    {
        if (masks.empty())
            for (const auto& m : s->masks)
                masks.push_back(Mask(m));
        for (long k = 0; k < n; ++k)
        {
            cv.Boxes(masks[i++ % masks.size()], grow, boxes);
            benchmark::DoNotOptimize(boxes.data());
        }
        return true;
    }
};

struct FindBlobs
{
    const BlobScene* s;
    CProcessImage proc{nullptr};
    std::vector<CamBox> boxes;
    size_t i = 0;
    bool operator()(long n)
    {
        for (long k = 0; k < n; ++k)
        {
            boxes.clear();
            proc.FindBlobs(s->frames[i++ % s->frames.size()].data(), s->background.data(), boxes);
            benchmark::DoNotOptimize(boxes.data());
        }
        return true;
    }
};

struct CvFromFrame
{
    const BlobScene* s;
    std::vector<cv::Mat> frames;
    CvBlobs cv;
    std::vector<Box> boxes;
    size_t i = 0;
    bool operator()(long n)
    {
        if (frames.empty())
            for (const auto& f : s->frames)
                frames.push_back(Rgb(f));
        const cv::Mat background = Rgb(s->background);
        for (long k = 0; k < n; ++k)
        {
            cv.Blobs(frames[i++ % frames.size()], background, boxes);
            benchmark::DoNotOptimize(boxes.data());
        }
        return true;
    }
};

struct Comparison
{
    int ours, theirs;
    std::string what;
};
}

int main(int argc, char** argv)
{
    bench::Options options;
    if (!bench::ParseOptions(argc, argv, options))
        return 2;
    // Our search runs on the image thread alone.
    cv::setNumThreads(1);
    const std::vector<BlobScene>& scenes = BlobScene::All();
    for (const BlobScene& s : scenes)
    {
        const bool sparse = s.name == "sparse";
        const int boxes = SameBoxes(s, sparse);
        if (boxes < 0)
            return 1;
        std::printf("same boxes: %s, %zu frames, %d boxes in all, on every frame the same on both sides\n",
                    s.name.c_str(), s.frames.size(), boxes);
    }
    std::printf("where the rules differ (the scenes keep clear of it): ours measures a pixel's distance to the box\n"
                "grown so far, the grown mask to the nearest lit pixel; ours never merges two boxes that a later\n"
                "pixel bridges, and a pixel joins the first box in list order, where OpenCV joins them all into one\n"
                "component; the grown mask is cut at the image's edge\n");

    // Each side's state lives as long as the runs, in place (the runs hold
    // references to it).
    std::deque<BoxSearch> searches;
    std::deque<CvContours> contours;
    std::deque<FindBlobs> wholes;
    std::deque<CvFromFrame> cvWholes;
    bench::CInterleavedRuns runs(options, bench::Clock::THREAD_CPU);
    std::vector<Comparison> comparisons;
    for (const BlobScene& s : scenes)
    {
        const std::string n = s.name;
        BoxSearch& search = searches.emplace_back(BoxSearch{&s, {}, 0});
        const int ours = runs.Add("box search", [&search](long k) { return search(k); });
        CvContours& grown = contours.emplace_back(CvContours{&s, true, {}, {}, {}, 0});
        comparisons.push_back({ours, runs.Add("dilate+findContours", [&grown](long k) { return grown(k); }),
                               "mask -> boxes joined within SqrV (" + n + ")"});
        if (n == "sparse")
        {
            CvContours& plain = contours.emplace_back(CvContours{&s, false, {}, {}, {}, 0});
            comparisons.push_back({ours, runs.Add("findContours", [&plain](long k) { return plain(k); }),
                                   "mask -> boxes, OpenCV 8-connected only, enough here (" + n + ")"});
        }
        FindBlobs& whole = wholes.emplace_back();
        whole.s = &s;
        CvFromFrame& cvWhole = cvWholes.emplace_back();
        cvWhole.s = &s;
        comparisons.push_back({runs.Add("FindBlobs", [&whole](long k) { return whole(k); }),
                               runs.Add("threshold+dilate+findContours", [&cvWhole](long k) { return cvWhole(k); }),
                               "frame and background -> boxes, threshold included (" + n + ")"});
    }
    bool ok = runs.Run();
    for (const Comparison& c : comparisons)
        ok = bench::PrintComparison("camera blob search against OpenCV, " + c.what + ", " + runs.ClockName(),
                                    runs.Of(c.ours, 1000), runs.Of(c.theirs, 1000), "us")
             && ok;
    return ok ? 0 : 1;
}
