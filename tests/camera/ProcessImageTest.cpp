// The image processing on composed frames.
#include "CamFrames.h"
#include "ConfigXML.h"
#include "ProcessImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using th::FrameCamera;
using th::RgbImage;

const int kBackground = 5;   // mean brightness 17: not too bright

class Process : public ::testing::Test
{
protected:
    RgbImage Background() const { return RgbImage().Fill(kBackground); }
    // n plain background frames through the thread's passes.
    void Frames(int n, const RgbImage& image)
    {
        for (int i = 0; i < n; ++i)
        {
            m_cam.frames.push_back(image);
            ASSERT_TRUE(m_proc.Pass());
        }
    }
    std::vector<CameraPenRecord> Drain()
    {
        std::vector<CameraPenRecord> out;
        CameraPenRecord r;
        while (m_proc.ReadPenRecord(&r))
            out.push_back(r);
        return out;
    }
    void Spot(bool on)
    {
        CamResult r;
        if (on)
        {
            r.has1 = 1;
            r.x1 = 100;
            r.y1 = 100;
        }
        m_proc.DetectKeys(r);
    }
    void Detection(int x1, int y1, int x2 = -1, int y2 = -1)
    {
        CamResult r;
        r.has1 = 1;
        r.x1 = x1;
        r.y1 = y1;
        if (x2 >= 0)
        {
            r.has2 = 1;
            r.x2 = x2;
            r.y2 = y2;
        }
        m_proc.PushResult(r);
    }
    CameraPenRecord Next()
    {
        CameraPenRecord r;
        EXPECT_TRUE(m_proc.ReadPenRecord(&r));
        return r;
    }

    FrameCamera m_cam;
    CProcessImage m_proc{&m_cam};
};

TEST_F(Process, DetectionStartsAtThe82ndFrameAfterTheControls)
{
    Frames(78, Background());
    const RgbImage pen = Background().Spot(100, 100);
    for (int frame = 79; frame <= 81; ++frame)
    {
        Frames(1, pen);
        EXPECT_TRUE(Drain().empty()) << frame;
    }
    Frames(1, pen);
    const auto records = Drain();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].s1, CAM_PEN_DOWN);
    EXPECT_EQ(records[0].x1, 1050);
    EXPECT_EQ(records[0].y1, 1060);
    const std::vector<std::pair<int, int>> controls = {
        {CAM_CTRL_BRIGHTNESS, 60}, {CAM_CTRL_CONTRAST, 85}, {CAM_CTRL_GAIN, 100},
        {CAM_CTRL_EXPOSURE, 156},  {CAM_CTRL_EXPOSURE, 78},
    };
    EXPECT_EQ(m_cam.controls, controls);
}

TEST_F(Process, EachTooBrightCheckDelaysDetectionByKMinusFive)
{
    struct Row
    {
        int k;   // counter value of the too-bright frame; 0: none
        int firstFrame;
        int detectExposure;
    };
    for (const Row row : {Row{0, 82, 78}, Row{11, 88, 39}, Row{15, 92, 39}, Row{19, 96, 39}})
    {
        FrameCamera cam;
        CProcessImage proc(&cam);
        bool bright = row.k != 0;
        int delivered = 0;
        cam.next = [&](RgbImage& out) {
            ++delivered;
            out = RgbImage().Fill(kBackground);
            if (bright && proc.m_iFrame == row.k)
            {
                out.Fill(60);
                bright = false;
            }
            else if (proc.m_iFrame > 80)
                out.Spot(100, 100);
            return true;
        };
        CameraPenRecord rec;
        while (delivered < 200 && !proc.ReadPenRecord(&rec))
            proc.Pass();
        EXPECT_EQ(delivered, row.firstFrame) << row.k;
        ASSERT_FALSE(cam.controls.empty());
        EXPECT_EQ(cam.controls.back(), std::make_pair(int(CAM_CTRL_EXPOSURE), row.detectExposure)) << row.k;
    }
}

TEST_F(Process, AlwaysTooBrightGivesUpAfterItsRetries)
{
    m_cam.next = [](RgbImage& out) {
        out.Fill(60);
        return true;
    };
    for (int i = 0; i < 2000 && m_proc.m_iFrame <= 80; ++i)
        m_proc.Pass();
    EXPECT_GT(m_proc.m_iFrame, 80);
    EXPECT_EQ(m_proc.m_set.Exposure, -7 - CProcessImage::MAX_BRIGHT_RETRIES);
}

TEST_F(Process, ExposureIsComputedWideAndKeptInTheControlsRange)
{
    struct Row
    {
        int e, value;
    };
    for (const Row row : {Row{-6, 156}, Row{-7, 78}, Row{-8, 39}, Row{-1, 5000}, Row{-2, 2500}, Row{31, 5000},
                          Row{64, 5000}, Row{2000, 5000}, Row{-20, 1}, Row{-2000, 1}})
        EXPECT_EQ(m_proc.ExposureValue(row.e), row.value) << row.e;
    m_cam.exposureMax = 2147483647;
    EXPECT_EQ(m_proc.ExposureValue(17), 1310720000);
    EXPECT_EQ(m_proc.ExposureValue(18), 2147483647);
}

TEST_F(Process, LitNeedsMoreThan400AndMoreThanTheBackgroundPlus150)
{
    struct Row
    {
        int frame[3], background[3];
        bool lit;
    };
    const Row rows[] = {
        {{133, 133, 134}, {0, 0, 0}, false},      // 400
        {{133, 134, 134}, {0, 0, 0}, true},       // 401
        {{133, 134, 134}, {83, 83, 84}, true},    // 401 over 250
        {{133, 134, 134}, {83, 84, 84}, false},   // 401 over 251
    };
    for (const Row& row : rows)
    {
        RgbImage f, b;
        f.Rect(100, 100, 100, 100, row.frame[0], row.frame[1], row.frame[2]);
        b.Rect(100, 100, 100, 100, row.background[0], row.background[1], row.background[2]);
        std::vector<CamBox> boxes;
        m_proc.FindBlobs(f.data(), b.data(), boxes);
        EXPECT_EQ(boxes.size(), row.lit ? 1u : 0u) << row.frame[0] + row.frame[1] + row.frame[2] << " over "
                                                   << row.background[0] + row.background[1] + row.background[2];
    }
}

// The search on a lit mask (the benchmark's entry) finds what the search on
// frame and background finds: spots, a hand, pixels joined across the gap,
// a bright pixel that the background hides.
TEST_F(Process, SearchOnTheLitMaskFindsTheSameBoxes)
{
    const RgbImage frame = RgbImage().Fill(20).Spot(40, 40).Spot(56, 44, 3, 3).Spot(200, 60, 10, 11)
                               .Rect(120, 170, 189, 229, 180).Rect(300, 10, 300, 10, 250);
    const RgbImage bg = RgbImage().Fill(20).Rect(300, 10, 300, 10, 250);
    std::vector<unsigned char> mask(CProcessImage::WIDTH * CProcessImage::HEIGHT);
    for (size_t i = 0; i < mask.size(); ++i)
    {
        const unsigned char* f = frame.data() + i * 3;
        const unsigned char* b = bg.data() + i * 3;
        const int sf = f[0] + f[1] + f[2], sb = b[0] + b[1] + b[2];
        mask[i] = sf > 400 && sf - sb > 150;
    }
    std::vector<CamBox> fromFrame, fromMask;
    m_proc.FindBlobs(frame.data(), bg.data(), fromFrame);
    CProcessImage::FindBoxes(mask.data(), m_proc.m_set.SqrV, fromMask);
    ASSERT_EQ(fromFrame.size(), 3u);
    ASSERT_EQ(fromMask.size(), fromFrame.size());
    for (size_t i = 0; i < fromFrame.size(); ++i)
    {
        EXPECT_EQ(fromMask[i].xMin, fromFrame[i].xMin) << i;
        EXPECT_EQ(fromMask[i].xMax, fromFrame[i].xMax) << i;
        EXPECT_EQ(fromMask[i].yMin, fromFrame[i].yMin) << i;
        EXPECT_EQ(fromMask[i].yMax, fromFrame[i].yMax) << i;
    }
    EXPECT_EQ(fromFrame[0].xMax, 58);   // the small spot 6 pixels off joined the first
}

// Rows without a value that could light a pixel are passed over; a single
// pixel just at or above the limits, anywhere in the row and with the
// region starting beside it, is still found (or still not).
TEST_F(Process, OnePixelAtTheLimitsIsFoundWhereverItLies)
{
    struct Row
    {
        int newV, bkUpV, r, g, b;
        bool lit;
    };
    const Row rows[] = {
        {400, 150, 133, 134, 134, true},  {400, 150, 133, 133, 134, false}, {300, 150, 100, 100, 101, true},
        {300, 150, 100, 100, 100, false}, {383, 150, 127, 128, 129, true},  {383, 150, 127, 128, 128, false},
        {384, 150, 128, 128, 129, true},  {764, 150, 255, 255, 255, true},  {765, 150, 255, 255, 255, false},
        {-5, 150, 60, 60, 60, true},      {-5, 150, 50, 50, 50, false},     {-1, -1, 0, 0, 1, true},
    };
    for (const Row& row : rows)
        for (int x : {0, 5, 7, 8, 13, 312, 319})
            for (int left : {0, x})
            {
                m_proc.m_set.NewV = row.newV;
                m_proc.m_set.BkUpV = row.bkUpV;
                m_proc.SetRegion(CProcessImage::WIDTH, left, 0, CProcessImage::HEIGHT);
                RgbImage f, b;
                f.Rect(x, 120, x, 120, row.r, row.g, row.b);
                std::vector<CamBox> boxes;
                m_proc.FindBlobs(f.data(), b.data(), boxes);
                // A negative bkUpV lights the dark pixels too: one box of all.
                const bool found = row.bkUpV < 0 ? !boxes.empty() && boxes[0].xMin == left && boxes[0].yMax == 239
                                                 : boxes.size() == 1 && boxes[0].xMin == x && boxes[0].yMin == 120;
                EXPECT_EQ(found, row.lit) << row.newV << " " << row.r + row.g + row.b << " at " << x << " from " << left;
            }
}

// The merge as its rule reads: every value the larger of background and
// frame, raised to the floor where the frame's pixel sums above the limit.
RgbImage PlainMerge(RgbImage bg, const RgbImage& f, int bkUpV)
{
    const unsigned char floor = static_cast<unsigned char>(bkUpV & 0xFF);
    for (int i = 0; i < CProcessImage::IMAGE_BYTES; i += 3)
    {
        const bool bright = f.px[i] + f.px[i + 1] + f.px[i + 2] > bkUpV;
        for (int c = 0; c < 3; ++c)
        {
            const unsigned char v = std::max(bg.px[i + c], f.px[i + c]);
            bg.px[i + c] = bright ? std::max(v, floor) : v;
        }
    }
    return bg;
}

// The merge gives every pixel what its own rule says, for a bright pixel
// anywhere in a row and limits on either side of the row test.
TEST_F(Process, MergeFollowsThePixelRuleOnEveryRow)
{
    for (int bkUpV : {150, 151, 152, 383, 384, 0, -1, 764, 765})
    {
        m_proc.m_set.BkUpV = bkUpV;
        RgbImage f = RgbImage(), bg = RgbImage().Fill(3);
        const int t = bkUpV < 0 ? 0 : bkUpV / 3;
        for (int y = 0; y < 8; ++y)
            f.Rect(y * 41, y, y * 41, y, std::min(t + y % 2, 255), std::min(t + y % 3, 255), std::min(t + 1, 255));
        f.Rect(0, 200, 319, 200, 7, 1, 200);
        const RgbImage expected = PlainMerge(bg, f, bkUpV);
        m_proc.MergeBackground(bg.px.data(), f.data());
        EXPECT_EQ(bg.px, expected.px) << bkUpV;
    }
}

// Frames the search has to work through: noise of every density, repeating
// patterns like a striped scene, rectangles; the same bytes each run.
struct Scene
{
    const char* name;
    int density;   // percent of pixels given random values; 0: none
    int period;    // a repeating pattern of this many bytes; 0: none
    int rects;
};

RgbImage Paint(const Scene& s, unsigned seed)
{
    RgbImage img;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    if (s.period)
    {
        std::vector<unsigned char> pattern(static_cast<size_t>(s.period));
        for (auto& v : pattern)
            v = static_cast<unsigned char>(next());
        for (size_t i = 0; i < img.px.size(); ++i)
            img.px[i] = pattern[i % pattern.size()];
    }
    for (size_t i = 0; i < img.px.size(); i += 3)
        if (static_cast<int>(next() % 100) < s.density)
            for (int c = 0; c < 3; ++c)
                img.px[i + c] = static_cast<unsigned char>(next());
    for (int r = 0; r < s.rects; ++r)
    {
        const int x = next() % CProcessImage::WIDTH, y = next() % CProcessImage::HEIGHT;
        const int w = next() % 48, h = next() % 48, v = next() % 256;
        img.Rect(x, y, std::min(x + w, CProcessImage::WIDTH - 1), std::min(y + h, CProcessImage::HEIGHT - 1), v);
    }
    return img;
}

// The search as its rule reads, a pixel at a time: in raster order, a lit
// pixel joins the first box within sq of it, else starts a box.
std::vector<CamBox> PlainSearch(const std::vector<unsigned char>& lit, int left, int right, int top, int bottom, int sq)
{
    std::vector<CamBox> boxes;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
        {
            if (!lit[static_cast<size_t>(y * CProcessImage::WIDTH + x)])
                continue;
            auto b = std::find_if(boxes.begin(), boxes.end(), [&](const CamBox& b) {
                const long long d = sq;
                return x >= b.xMin - d && x <= b.xMax + d && y >= b.yMin - d && y <= b.yMax + d;
            });
            if (b == boxes.end())
                boxes.push_back(CamBox{x, x, y, y});
            else
                *b = CamBox{std::max(b->xMax, x), std::min(b->xMin, x), std::min(b->yMin, y), std::max(b->yMax, y)};
        }
    return boxes;
}

std::string Boxes(const std::vector<CamBox>& boxes)
{
    std::string out;
    for (const CamBox& b : boxes)
        out += std::to_string(b.xMin) + "-" + std::to_string(b.xMax) + "," + std::to_string(b.yMin) + "-"
               + std::to_string(b.yMax) + " ";
    return out;
}

const Scene kScenes[] = {
    {"black", 0, 0, 0},         {"two rectangles", 0, 0, 2}, {"rectangles", 0, 0, 12},
    {"sparse noise", 2, 0, 0},  {"half noise", 50, 0, 0},    {"full noise", 100, 0, 0},
    {"stripes of 7", 0, 7, 0},  {"pattern of 48", 0, 48, 3}, {"pattern of 61", 5, 61, 6},
};

// Whatever the frame, the limits and the region, the search finds exactly
// the boxes of the plain rule, in the same order, from frame and background
// and from the lit mask.
TEST_F(Process, SearchFindsTheBoxesOfThePlainRule)
{
    struct Limits
    {
        int newV, bkUpV, sq;
    };
    // The settings come unchecked: the widest joining distances too.
    const Limits limits[] = {{400, 150, 8},  {400, 150, 0},       {300, 40, 3},       {400, 150, -1},
                             {500, -1, 20},  {-1, 600, 8},        {400, 150, INT_MAX}, {400, 150, INT_MIN}};
    struct Region
    {
        int right, left, top, bottom;
    };
    const Region regions[] = {{320, 0, 0, 240}, {301, 17, 5, 233}, {400, -5, -5, 300}, {10, 10, 0, 240}};
    unsigned seed = 1;
    for (const Scene& scene : kScenes)
        for (const Limits& l : limits)
            for (const Region& r : regions)
            {
                // Without a joining distance every lit pixel is a box: the
                // plain rule takes too long on a crowded frame.
                if (l.sq <= 0 && (scene.density > 2 || scene.period || scene.rects > 2))
                    continue;
                const RgbImage f = Paint(scene, ++seed), b = Paint(Scene{"", scene.density / 4, 0, 2}, ++seed);
                m_proc.m_set.NewV = l.newV;
                m_proc.m_set.BkUpV = l.bkUpV;
                m_proc.m_set.SqrV = l.sq;
                m_proc.SetRegion(r.right, r.left, r.top, r.bottom);
                std::vector<unsigned char> lit(CProcessImage::WIDTH * CProcessImage::HEIGHT);
                for (size_t i = 0; i < lit.size(); ++i)
                {
                    const int sf = f.px[i * 3] + f.px[i * 3 + 1] + f.px[i * 3 + 2];
                    const int sb = b.px[i * 3] + b.px[i * 3 + 1] + b.px[i * 3 + 2];
                    lit[i] = sf > l.newV && sf - sb > l.bkUpV;
                }
                auto clampTo = [](int v, int hi) { return std::clamp(v, 0, hi); };
                const std::string expected =
                    Boxes(PlainSearch(lit, clampTo(r.left, 320), clampTo(r.right, 320), clampTo(r.top, 240),
                                      clampTo(r.bottom, 240), l.sq));
                std::vector<CamBox> found;
                m_proc.FindBlobs(f.data(), b.data(), found);
                EXPECT_EQ(Boxes(found), expected) << scene.name << ", limits " << l.newV << " " << l.bkUpV << " "
                                                  << l.sq << ", region from " << r.left << "," << r.top;
                if (r.left != 0 || r.top != 0 || r.right != 320 || r.bottom != 240)
                    continue;
                std::vector<CamBox> fromMask;
                CProcessImage::FindBoxes(lit.data(), l.sq, fromMask);
                EXPECT_EQ(Boxes(fromMask), expected) << scene.name << ", mask, sq " << l.sq;
            }
}

// The merge on the same frames: every value is what the pixel rule gives.
TEST_F(Process, MergeFollowsThePixelRuleOnAnyFrame)
{
    unsigned seed = 100;
    for (const Scene& scene : kScenes)
        for (int bkUpV : {150, 0, -1, 383, 765})
        {
            m_proc.m_set.BkUpV = bkUpV;
            const RgbImage f = Paint(scene, ++seed);
            RgbImage bg = Paint(Scene{"", 30, 0, 4}, ++seed);
            const RgbImage expected = PlainMerge(bg, f, bkUpV);
            m_proc.MergeBackground(bg.px.data(), f.data());
            EXPECT_TRUE(bg.px == expected.px) << scene.name << ", limit " << bkUpV;
        }
}

TEST_F(Process, BoxesArePenSpotsLargeObjectsOrIgnored)
{
    enum Kind { PEN, LARGE, IGNORED };
    struct Row
    {
        int w, h;
        Kind kind;
    };
    for (const Row row : {Row{10, 12, PEN}, Row{10, 16, IGNORED}, Row{30, 20, LARGE}, Row{20, 21, IGNORED},
                          Row{1, 3, IGNORED}, Row{19, 20, PEN}, Row{20, 20, IGNORED}})
    {
        FrameCamera cam;
        CProcessImage proc(&cam);
        const RgbImage frame = RgbImage().Spot(100, 80, row.w + 1, row.h + 1);
        proc.DetectPens(frame.data(), RgbImage().data());
        CamResult r;
        const bool pushed = proc.PopResult(r);
        EXPECT_EQ(pushed, row.kind == PEN) << row.w << "x" << row.h;
        EXPECT_EQ(proc.m_bLargeSeen, row.kind == LARGE) << row.w << "x" << row.h;
    }
}

TEST_F(Process, OnlyTheFirstTwoSpotsInRasterOrderAreUsed)
{
    const RgbImage frame = RgbImage().Spot(50, 100).Spot(150, 50).Spot(250, 150);
    m_proc.DetectPens(frame.data(), RgbImage().data());
    CamResult r;
    ASSERT_TRUE(m_proc.PopResult(r));
    ASSERT_TRUE(r.has1 && r.has2);
    EXPECT_DOUBLE_EQ(r.x1, 155);
    EXPECT_DOUBLE_EQ(r.y1, 56);
    EXPECT_DOUBLE_EQ(r.x2, 55);
    EXPECT_DOUBLE_EQ(r.y2, 106);
    EXPECT_FALSE(m_proc.PopResult(r));
}

TEST_F(Process, AStillHandRestartsTheLearningAMovingOneDoesNot)
{
    m_proc.m_set.ExpCount = 22;   // a short learning: detection from the 24th frame
    Frames(23, Background());
    const RgbImage hand = Background().Rect(100, 100, 139, 139, 200);
    Frames(40, hand);
    EXPECT_GT(m_proc.m_iFrame, 22);
    Frames(1, hand);
    EXPECT_EQ(m_proc.m_iFrame, 4);   // back through exposure and learning

    FrameCamera cam;
    CProcessImage moving(&cam);
    moving.m_set.ExpCount = 22;
    for (int i = 0; i < 23; ++i)
    {
        cam.frames.push_back(Background());
        moving.Pass();
    }
    for (int i = 0; i < 60; ++i)
    {
        // every edge at least 40 px from where the hand was first seen
        const int x = i == 0 ? 20 : i % 2 ? 140 : 60;
        cam.frames.push_back(Background().Rect(x, 100, x + 39, 139, 200));
        moving.Pass();
    }
    EXPECT_GT(moving.m_iFrame, 22);
    EXPECT_EQ(moving.m_iLargeCount, 1);
}

TEST_F(Process, BlinkRunsGiveFrontAndBackKeys)
{
    struct Row
    {
        std::vector<int> runs;   // lit, dark, lit, dark, lit
        int key;                 // 0 none
    };
    const Row rows[] = {
        {{3, 3, 3, 7, 3}, CAM_PEN_FRONT_KEY},  {{3, 3, 3, 12, 3}, CAM_PEN_BACK_KEY},
        {{10, 10, 10, 37, 10}, CAM_PEN_BACK_KEY}, {{10, 10, 10, 38, 10}, 0},   // the long gap's limit
        {{8, 8, 8, 17, 8}, 0},                  // twice as long but above 16 frames
        {{3, 3, 3, 3, 3}, 0},
    };
    for (const Row& row : rows)
    {
        FrameCamera cam;
        CProcessImage proc(&cam);
        CamResult lit, dark;
        lit.has1 = 1;
        lit.x1 = lit.y1 = 100;
        for (size_t i = 0; i < row.runs.size(); ++i)
            for (int f = 0; f < row.runs[i]; ++f)
                proc.DetectKeys(i % 2 ? dark : lit);
        proc.DetectKeys(dark);
        std::vector<int> keys;
        CameraPenRecord r;
        while (proc.ReadPenRecord(&r))
            if (r.s1 >= 8)
            {
                EXPECT_EQ(r.s2, r.s1);
                EXPECT_EQ(r.x1 | r.y1 | r.x2 | r.y2, 0);
                keys.push_back(r.s1);
            }
        EXPECT_EQ(keys, row.key ? std::vector<int>{row.key} : std::vector<int>{}) << row.runs[3];
    }
}

TEST_F(Process, ReleaseComesAfterThreeDarkFramesOrElevenAfterAShortRun)
{
    struct Row
    {
        int lit, releaseAt;
    };
    for (const Row row : {Row{1, 11}, Row{2, 11}, Row{3, 3}, Row{6, 3}})
    {
        FrameCamera cam;
        CProcessImage proc(&cam);
        CamResult lit, dark;
        lit.has1 = 1;
        lit.x1 = lit.y1 = 100;
        for (int i = 0; i < row.lit; ++i)
            proc.DetectKeys(lit);
        CameraPenRecord r;
        while (proc.ReadPenRecord(&r))
            EXPECT_EQ(r.s1, CAM_PEN_DOWN);
        int releasedAt = 0;
        for (int d = 1; d <= 14; ++d)
        {
            proc.DetectKeys(dark);
            while (proc.ReadPenRecord(&r))
            {
                EXPECT_EQ(releasedAt, 0) << row.lit << ": one release";
                EXPECT_EQ(r.s1, CAM_PEN_LIFTED);
                EXPECT_EQ(r.x1, 1000);
                releasedAt = d;
            }
        }
        EXPECT_EQ(releasedAt, row.releaseAt) << row.lit;
    }
}

TEST_F(Process, TwoCrossingPensKeepTheirTracks)
{
    // Pen A at x 100 goes down, pen B at x 130 goes up; raster order puts
    // the upper one first, so the points swap halfway.
    for (int i = 0; i < 13; ++i)
    {
        const int ya = 50 + 8 * i, yb = 150 - 8 * i;
        if (ya < yb)
            Detection(100, ya, 130, yb);
        else
            Detection(130, yb, 100, ya);
        const CameraPenRecord r = Next();
        EXPECT_EQ(r.s1, CAM_PEN_DOWN) << i;
        EXPECT_EQ(r.s2, CAM_PEN_DOWN) << i;
        EXPECT_EQ(r.x1, 1000) << i;
        EXPECT_EQ(r.y1, ya * 10) << i;
        EXPECT_EQ(r.x2, 1300) << i;
        EXPECT_EQ(r.y2, yb * 10) << i;
    }
}

TEST_F(Process, AJumpOfMoreThan50PixelsStartsTheOtherTrack)
{
    Detection(100, 100);
    Detection(102, 100);
    Detection(160, 100);   // 56 px from the prediction (104, 100)
    CameraPenRecord r = Next();
    EXPECT_EQ(r.s1, CAM_PEN_DOWN);
    EXPECT_EQ(r.s2, CAM_PEN_NONE);
    r = Next();
    EXPECT_EQ(r.x1, 1020);
    r = Next();
    EXPECT_EQ(r.s1, CAM_PEN_DOWN);
    EXPECT_EQ(r.x1, 1020);
    EXPECT_EQ(r.s2, CAM_PEN_DOWN);
    EXPECT_EQ(r.x2, 1600);

    // Mirrored: track 2 active with two points, track 1 idle.
    CProcessImage proc(&m_cam);
    auto push = [&](int x) {
        CamResult c;
        c.has1 = 1;
        c.x1 = x;
        c.y1 = 100;
        proc.PushResult(c);
        CameraPenRecord out;
        EXPECT_TRUE(proc.ReadPenRecord(&out));
        return out;
    };
    CamResult both;
    both.has1 = both.has2 = 1;
    both.x1 = 100, both.y1 = 100, both.x2 = 200, both.y2 = 100;
    proc.PushResult(both);
    both.x2 = 202;
    proc.PushResult(both);
    CameraPenRecord out;
    ASSERT_TRUE(proc.ReadPenRecord(&out));
    ASSERT_TRUE(proc.ReadPenRecord(&out));
    out = push(204);   // nearer track 2: track 1 ends
    EXPECT_EQ(out.s1, CAM_PEN_LIFTED);
    EXPECT_EQ(out.s2, CAM_PEN_DOWN);
    out = push(206);
    EXPECT_EQ(out.s1, CAM_PEN_NONE);
    EXPECT_EQ(out.x2, 2060);
    out = push(100);   // far from track 2's prediction
    EXPECT_EQ(out.s1, CAM_PEN_DOWN);
    EXPECT_EQ(out.x1, 1000);
    EXPECT_EQ(out.s2, CAM_PEN_LIFTED);
    EXPECT_EQ(out.x2, 2060);
}

TEST_F(Process, EmptyRingGivesNothingAndAZeroRecord)
{
    CameraPenRecord r;
    std::memset(static_cast<void*>(&r), 0x5A, sizeof(r));
    EXPECT_FALSE(m_proc.ReadPenRecord(&r));
    const CameraPenRecord zero;
    EXPECT_EQ(std::memcmp(&r, &zero, sizeof(r)), 0);
}

// A region at the image's edge: the centroid window stays on the image
// (ASan shows a read past it).
TEST_F(Process, CentroidWindowStaysOnTheImage)
{
    m_proc.SetRegion(320, 305, 225, 240);
    const RgbImage frame = RgbImage().Spot(310, 230, 9, 9);
    m_proc.DetectPens(frame.data(), RgbImage().data());
    CamResult r;
    ASSERT_TRUE(m_proc.PopResult(r));
    EXPECT_NEAR(r.x1, 314, 0.01);
    EXPECT_NEAR(r.y1, 234, 0.01);

    m_proc.SetRegion(400, -5, -5, 300);   // unchecked from the caller
    const RgbImage corner = RgbImage().Spot(0, 0, 9, 9).Spot(311, 231, 9, 9);
    m_proc.DetectPens(corner.data(), RgbImage().data());
    ASSERT_TRUE(m_proc.PopResult(r));
    EXPECT_TRUE(r.has1 && r.has2);
    EXPECT_NEAR(r.x1, 4, 0.01);
    EXPECT_NEAR(r.x2, 315, 0.01);
}

TEST_F(Process, SearchKeepsToTheRegion)
{
    const RgbImage frame = RgbImage().Spot(50, 50).Spot(250, 50);
    m_proc.SetRegion(160, 0, 0, 240);
    m_proc.DetectPens(frame.data(), RgbImage().data());
    CamResult r;
    ASSERT_TRUE(m_proc.PopResult(r));
    EXPECT_TRUE(r.has1);
    EXPECT_FALSE(r.has2);
    EXPECT_DOUBLE_EQ(r.x1, 55);
}

TEST_F(Process, LearningKeepsTheBrightestViewRaisedToTheFloor)
{
    RgbImage bg = RgbImage().Rect(0, 0, 0, 0, 10, 20, 30);
    const RgbImage f = RgbImage().Rect(0, 0, 0, 0, 100, 5, 60).Rect(1, 0, 1, 0, 40, 50, 60);
    m_proc.MergeBackground(bg.px.data(), f.data());
    // sum 165 > 150: every channel at least 150
    EXPECT_EQ(bg.px[0], 150);
    EXPECT_EQ(bg.px[1], 150);
    EXPECT_EQ(bg.px[2], 150);
    // sum 150: the brighter of the two only
    EXPECT_EQ(bg.px[3], 40);
    EXPECT_EQ(bg.px[4], 50);
    EXPECT_EQ(bg.px[5], 60);
    EXPECT_EQ(CProcessImage::MeanBrightness(RgbImage().Fill(10).data()), 35);
}

TEST_F(Process, SettingsComeFromTheCameraSection)
{
    const char text[] = "<?xml version=\"1.0\" ?><Root><KVBoardWorkKE>"
                        "<CAMERSET NewV=\"300\" Exposure=\"-5\" ExpCount=\"50\" />"
                        "</KVBoardWorkKE></Root>";
    CConfigXML config;
    ASSERT_TRUE(config.LoadText(text, sizeof(text) - 1));
    EXPECT_TRUE(m_proc.LoadConfigFrom(config));
    EXPECT_EQ(m_proc.m_set.NewV, 300);
    EXPECT_EQ(m_proc.m_set.Exposure, -5);
    EXPECT_EQ(m_proc.m_set.ExpCount, 50);
    EXPECT_EQ(m_proc.m_set.BkUpV, 150);   // missing: the default
    EXPECT_EQ(m_proc.m_set.KeyMax, 38);
}

// A joining distance below 1 costs seconds a frame on a lit mask (no pixel
// joins its neighbour): refused with a line, the default stays.
TEST_F(Process, SqrVBelowOneIsRefusedAtLoad)
{
    struct Row
    {
        const char* text;
        int kept;
    };
    for (const Row row : {Row{"0", 8}, Row{"-1", 8}, Row{"-2147483648", 8}, Row{"1", 1}, Row{"12", 12},
                          Row{"320", 320}})
    {
        const std::string text = std::string("<?xml version=\"1.0\" ?><Root><KVBoardWorkKE><CAMERSET SqrV=\"")
                                 + row.text + "\" NewV=\"300\" /></KVBoardWorkKE></Root>";
        CConfigXML config;
        ASSERT_TRUE(config.LoadText(text.c_str(), text.size()));
        FrameCamera cam;
        CProcessImage proc(&cam);
        testing::internal::CaptureStdout();
        EXPECT_TRUE(proc.LoadConfigFrom(config));
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(proc.m_set.SqrV, row.kept) << row.text;
        EXPECT_EQ(proc.m_set.NewV, 300) << row.text;   // the others still load
        const bool refused = row.kept == 8;
        EXPECT_EQ(out.find(std::string("SqrV=") + row.text) != std::string::npos, refused) << out;
    }
}

// The exposure step from the file at the ends of int: the first step is
// one above it, each too-bright check one below; neither wraps.
TEST_F(Process, ExposureAtTheIntLimitsStaysAtTheControlsEnds)
{
    struct Row
    {
        const char* text;
        int brightness;   // of every frame; 60 is too bright
        int exposure;     // every exposure value sent
        int last;         // the step in memory once detecting
    };
    for (const Row row : {Row{"2147483647", kBackground, 5000, INT_MAX}, Row{"-2147483648", 60, 1, INT_MIN}})
    {
        const std::string text = std::string("<?xml version=\"1.0\" ?><Root><KVBoardWorkKE><CAMERSET Exposure=\"")
                                 + row.text + "\" /></KVBoardWorkKE></Root>";
        CConfigXML config;
        ASSERT_TRUE(config.LoadText(text.c_str(), text.size()));
        FrameCamera cam;
        CProcessImage proc(&cam);
        ASSERT_TRUE(proc.LoadConfigFrom(config));
        cam.next = [&](RgbImage& out) {
            out.Fill(row.brightness);
            return true;
        };
        for (int i = 0; i < 2000 && proc.m_iFrame <= 80; ++i)
            proc.Pass();
        EXPECT_GT(proc.m_iFrame, 80) << row.text;
        int sent = 0;
        for (const auto& [index, value] : cam.controls)
            if (index == CAM_CTRL_EXPOSURE)
            {
                ++sent;
                EXPECT_EQ(value, row.exposure) << row.text;
            }
        EXPECT_GE(sent, 2) << row.text;
        EXPECT_EQ(proc.m_set.Exposure, row.last) << row.text;
    }
}
}
