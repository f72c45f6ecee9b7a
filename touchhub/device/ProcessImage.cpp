/*
 * Finds up to two pen lights in RGB camera frames and hands them to a reader as pen records. Pass,
 * called once a frame, walks m_iFrame through a start-up sequence: camera controls, exposure
 * lowered until the picture is dark enough, then a background captured and learned as a per-value
 * maximum. After that it runs detection. FindBlobs boxes pixels brighter than NewV and than the
 * background by BkUpV, ClassifyBlobs centroids pen-sized boxes, and DetectKeys adds key and
 * release markers. Results go through a mutex-guarded ring to ReadPenRecord, which matches them to
 * two tracks.
 */
#include "ProcessImage.h"

#include "ConfigPath.h"
#include "ConfigXML.h"
#include "KVLog.h"
#include "PixelRows.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace
{
const char kSection[] = "KVBoardWorkKE";
const char kKey[] = "CAMERSET";

// The three values of a pixel summed, 0 to 765.
inline int Sum(const unsigned char* p) { return p[0] + p[1] + p[2]; }

// Tenths of a pixel as an int; results that no frame can give (the ring is
// fed from outside in tests and the fuzzer) stay finite and in range.
int ToTenths(double v)
{
    const double t = v * 10.0;
    if (!std::isfinite(t))
        return 0;
    if (t >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (t <= static_cast<double>(INT_MIN))
        return INT_MIN;
    // 12.34 pixels gives 123.4, which rounds to 123.
    return static_cast<int>(std::lround(t));
}

// Prediction of a track: its point when it has one, else linear.
void Predict(const CamTrack& t, bool linear, long long& px, long long& py)
{
    if (!linear)
    {
        px = t.curX;
        py = t.curY;
        return;
    }
    // Continues the last step: current 100 after 80 predicts 120. The long long keeps 2 x curX
    // from overflowing int.
    px = 2LL * t.curX - t.prevX;
    py = 2LL * t.curY - t.prevY;
}

double Distance(long long px, long long py, int x, int y)
{
    const double dx = static_cast<double>(px - x);
    const double dy = static_cast<double>(py - y);
    return std::sqrt(dx * dx + dy * dy);
}

double D(const CamTrack& t, int x, int y)
{
    long long px, py;
    // A track with one point has no previous point, so it is predicted to stay where it is.
    Predict(t, t.count != 1, px, py);
    return Distance(px, py, x, y);
}

double DLinear(const CamTrack& t, int x, int y)
{
    long long px, py;
    Predict(t, true, px, py);
    return Distance(px, py, x, y);
}

void Start(CamTrack& t, int x, int y)
{
    t.curX = x;
    t.curY = y;
    // prevX and prevY are left unchanged; D ignores them while count is 1.
    ++t.count;
    t.state = 1;
}

void Advance(CamTrack& t, int x, int y)
{
    t.prevX = t.curX;
    t.prevY = t.curY;
    t.curX = x;
    t.curY = y;
    ++t.count;
    t.state = 1;
}

// The track stays ended until ReadPenRecord reports the lift and clears it.
void End(CamTrack& t) { t.state = 2; }

using pixrows::LargestByte;

// Lit pixels of one row: bit x for pixel x.
struct RowBits
{
    std::uint64_t w[(CProcessImage::WIDTH + 63) / 64] = {};

    void Put(int x, std::uint64_t bits)
    {
        // Sixteen bits put at x = 60 go four into word 0 and twelve, shifted down by 4, into word
        // 1. s = 0 is handled apart because a shift by 64 is undefined.
        const int s = x & 63;
        w[x >> 6] |= bits << s;
        if (s && (x >> 6) + 1 < static_cast<int>(std::size(w)))
            w[(x >> 6) + 1] |= bits >> (64 - s);
    }
    // The first lit pixel in [x, end), else end.
    int Next(int x, int end) const
    {
        // (x | 63) + 1 moves to the start of the next word; the min keeps the answer at or below
        // end.
        for (; x < end; x = (x | 63) + 1)
        {
            const std::uint64_t m = w[x >> 6] >> (x & 63);
            if (m)
                return std::min(x + std::countr_zero(m), end);
        }
        return end;
    }
    // The last lit pixel in [from, to], else -1.
    int Last(int from, int to) const
    {
        for (; to >= from; to = (to & ~63) - 1)
        {
            // The shift puts bit "to" at the top, so countl_zero counts back from it to the last
            // lit pixel.
            const std::uint64_t m = w[to >> 6] << (63 - (to & 63));
            if (m)
            {
                const int x = to - std::countl_zero(m);
                return x >= from ? x : -1;
            }
        }
        return -1;
    }
};

// Whether a row is within sq of a box (wide: sq comes from the settings).
bool RowReaches(const CamBox& b, int y, int sq)
{
    // Done in long long so that yMin - sq and yMax + sq cannot overflow for any sq.
    const long long s = sq;
    return y >= b.yMin - s && y <= b.yMax + s;
}

// Raster scan of the box search: a lit pixel joins the first box within sq
// pixels of it, else starts a box. rowBits(y, bits) marks the lit pixels of
// row y in [left, right) and is false when it has none.
template <class RowLit>
void SearchBoxes(int left, int right, int top, int bottom, int sq, std::vector<CamBox>& boxes, RowLit rowBits)
{
    if (left >= right)
        return;
    // The boxes that a pixel of this row or a later one may still join, in
    // the order of the list: rows only go down, so a box that a row is past
    // (by more than sq) stays out of reach.
    std::vector<std::size_t> live(boxes.size());
    // Every box already in the list when the call starts begins live.
    for (std::size_t i = 0; i < live.size(); ++i)
        live[i] = i;
    const long long s = sq;
    for (int y = top; y < bottom; ++y)
    {
        RowBits bits;
        if (!rowBits(y, bits))
            continue;
        // With a negative sq the list is never pruned, and the run step below is skipped.
        if (sq >= 0)
            std::erase_if(live, [&](std::size_t i) { return y > boxes[i].yMax + s; });
        for (int x = bits.Next(left, right); x < right; x = bits.Next(x + 1, right))
        {
            // The first box that reaches the pixel; meanwhile the nearest
            // left end of reach to its right among the boxes before it: the
            // row's next pixels join the found box while they are short of
            // that end and within its reach, since no box but this one
            // changes meanwhile.
            const CamBox* const was = boxes.data();
            const std::size_t* const order = live.data();
            const std::size_t count = live.size();
            long long stop = right;
            std::size_t n = 0;
            for (; n < count; ++n)
            {
                const CamBox& e = was[order[n]];
                const long long start = e.xMin - s;
                if (!RowReaches(e, y, sq))
                    continue;
                if (x >= start && x <= e.xMax + s)
                    break;
                if (start > x && start < stop)
                    stop = start;
            }
            // No box reaches x: the new box's index goes on the end of live, where n, equal to the
            // old count, now points.
            if (n == count)
            {
                live.push_back(boxes.size());
                boxes.push_back(CamBox{x, x, y, y});
            }
            CamBox& b = boxes[live[n]];
            b.xMin = std::min(b.xMin, x);
            b.xMax = std::max(b.xMax, x);
            b.yMin = std::min(b.yMin, y);
            b.yMax = std::max(b.yMax, y);
            if (sq < 0)
                continue;
            // Jumps straight to the last lit pixel within the box's reach and short of stop: the
            // pixels in between would join this box anyway, and only xMax can change. With sq = 2,
            // a box ending at 10 and pixels 11 to 20 lit, reach is 12, then 14, and so on up to
            // 20.
            for (;;)
            {
                const long long reach = std::min(stop - 1, b.xMax + s);
                const int last = reach > x ? bits.Last(x + 1, static_cast<int>(reach)) : -1;
                if (last < 0)
                    break;
                b.xMax = std::max(b.xMax, last);
                x = last;
            }
        }
    }
}

// Two points: the track t whose prediction decides takes the nearer point
// (point 1 on a tie), the other track the other point.
void PairFrom(CamTrack& t, CamTrack& other, int x1, int y1, int x2, int y2)
{
    if (D(t, x2, y2) >= D(t, x1, y1))
    {
        Advance(t, x1, y1);
        Advance(other, x2, y2);
    }
    else
    {
        Advance(t, x2, y2);
        Advance(other, x1, y1);
    }
}
}

CProcessImage::CProcessImage(CCameraBase* camera) : m_pCamera(camera) {}

CamResult CProcessImage::Marker(unsigned char b)
{
    CamResult r;
    // Every byte, padding included, is b, and IsMarker compares whole bytes, so a result matches
    // only when all of its bytes equal b.
    std::memset(static_cast<void*>(&r), b, sizeof(r));
    return r;
}

bool CProcessImage::IsMarker(const CamResult& r, unsigned char b)
{
    const CamResult m = Marker(b);
    return std::memcmp(&r, &m, sizeof(r)) == 0;
}

void CProcessImage::Prepare()
{
    // Zeroed buffers and m_iFrame = 0 make the next Pass run the whole start-up sequence again;
    // the settings are then reloaded.
    m_pBackground.assign(IMAGE_BYTES, 0);
    m_pCurrent.assign(IMAGE_BYTES, 0);
    m_pScratch.assign(IMAGE_BYTES, 0);
    m_iFrame = 0;
    m_iBrightRetries = 0;
    LoadConfig();
}

bool CProcessImage::LoadConfig()
{
    CConfigXML config;
    // A config that fails to load leaves m_set as it was.
    if (!config.Load(kConfigPath))
        return false;
    return LoadConfigFrom(config);
}

bool CProcessImage::LoadConfigFrom(CConfigXML& config)
{
    struct Field
    {
        const char* name;
        int CamSettings::*member;
    };
    static const Field fields[] = {
        {"BkUpV", &CamSettings::BkUpV},       {"NewV", &CamSettings::NewV},
        {"SqrV", &CamSettings::SqrV},         {"SqrLtV", &CamSettings::SqrLtV},
        {"SqrPenVMax", &CamSettings::SqrPenVMax}, {"SqrPenVMin", &CamSettings::SqrPenVMin},
        {"SqrPenHWV", &CamSettings::SqrPenHWV}, {"BkUdV", &CamSettings::BkUdV},
        {"BkAreaV", &CamSettings::BkAreaV},   {"ptNum", &CamSettings::ptNum},
        {"KeyMax", &CamSettings::KeyMax},     {"Exposure", &CamSettings::Exposure},
        {"Bright", &CamSettings::Bright},     {"Contrast", &CamSettings::Contrast},
        {"Gain", &CamSettings::Gain},         {"ExpCount", &CamSettings::ExpCount},
    };
    const CamSettings defaults;
    // Each read gets the matching field of a default-constructed CamSettings as its default.
    for (const Field& f : fields)
        config.GetInt(kSection, kKey, f.name, m_set.*f.member, defaults.*f.member);
    // Below 1 no pixel joins its neighbour: a lit hand costs seconds a frame.
    if (m_set.SqrV < 1)
    {
        KVLog::Tagged("CAMERSET SqrV=%d is below 1; %d is used", m_set.SqrV, defaults.SqrV);
        m_set.SqrV = defaults.SqrV;
    }
    return true;
}

int CProcessImage::ExposureValue(long long e) const
{
    // 10 000 x 2^e in floating point: no shift or product can overflow; past
    // 2^2000 either way every control's range is reached.
    const double wide = std::trunc(std::ldexp(10000.0, static_cast<int>(std::clamp(e, -2000LL, 2000LL))));
    double lo = 0, hi = 0;
    if (m_pCamera)
    {
        lo = m_pCamera->GetControlMin(CAM_CTRL_EXPOSURE);
        hi = m_pCamera->GetControlMax(CAM_CTRL_EXPOSURE);
    }
    // A camera that reports its min above its max still gets a valid range.
    if (hi < lo)
        std::swap(lo, hi);
    return static_cast<int>(std::clamp(wide, lo, hi));
}

bool CProcessImage::Pass()
{
    // Without a frame the stage does not advance.
    if (!m_pCamera || !m_pCamera->WaitFrame(10000, 500))
        return false;
    // Buffers are sized here as well, so a Pass before Prepare still has room.
    if (m_pBackground.size() != IMAGE_BYTES)
    {
        m_pBackground.assign(IMAGE_BYTES, 0);
        m_pCurrent.assign(IMAGE_BYTES, 0);
        m_pScratch.assign(IMAGE_BYTES, 0);
    }
    const int n = m_iFrame;
    const int E = m_set.ExpCount;
    // Detection runs once the counter passes ExpCount. Below that, each frame number is a start-up
    // stage, and frames no stage names (0, 1, 3, 4, 6 to 10, E - 2 and E) only advance the
    // counter.
    if (n > E)
    {
        m_pCamera->GetRGB(m_pCurrent.data());
        DetectPens(m_pCurrent.data(), m_pBackground.data());
        // A still large object may have sent the counter back.
        ++m_iFrame;
    }
    else if (n == 2)
    {
        m_pCamera->SetControl(CAM_CTRL_BRIGHTNESS, m_set.Bright);
        m_pCamera->SetControl(CAM_CTRL_CONTRAST, m_set.Contrast);
        m_pCamera->SetControl(CAM_CTRL_GAIN, m_set.Gain);
        m_iFrame = n + 1;
    }
    else if (n == 5)
    {
        m_pCamera->SetControl(CAM_CTRL_EXPOSURE, ExposureValue(static_cast<long long>(m_set.Exposure) + 1));
        m_iFrame = n + 1;
    }
    else if (n >= 11 && n <= 19)
    {
        m_pCamera->GetRGB(m_pScratch.data());
        // A picture with mean brightness above 30 lowers the exposure one step and goes back to
        // frame 6, so the check comes again on the sixth frame after. Once MAX_BRIGHT_RETRIES are
        // used up, start-up goes on regardless.
        if (MeanBrightness(m_pScratch.data()) > 30 && m_iBrightRetries < MAX_BRIGHT_RETRIES)
        {
            // Sets the current exposure, then steps it down: from Exposure = -5 the camera gets
            // ExposureValue(-5) and the next retry gets -6. Stage 5 had set -4.
            m_pCamera->SetControl(CAM_CTRL_EXPOSURE, ExposureValue(m_set.Exposure));
            if (m_set.Exposure > INT_MIN)
                --m_set.Exposure;
            ++m_iBrightRetries;
            m_iFrame = 6;
        }
        else
            m_iFrame = n + 1;
    }
    else if (n == 20)
    {
        // The background starts as one whole frame; the learning frames after it can only raise
        // its values.
        m_pCamera->GetRGB(m_pBackground.data());
        m_pCamera->SetControl(CAM_CTRL_EXPOSURE, ExposureValue(m_set.Exposure));
        m_iFrame = n + 1;
    }
    else if (n > 20 && n < E - 2)
    {
        // Learning runs on frames 21 to E - 3.
        m_pCamera->GetRGB(m_pScratch.data());
        MergeBackground(m_pBackground.data(), m_pScratch.data());
        m_iFrame = n + 1;
    }
    else if (n == E - 1)
    {
        // Large-object counting starts fresh just before detection begins.
        m_iLargeCount = 0;
        m_iFrame = n + 1;
    }
    else
        m_iFrame = n + 1;
    return true;
}

int CProcessImage::MeanBrightness(const unsigned char* image)
{
    long long sum = 0;
    for (int i = 0; i < IMAGE_BYTES; ++i)
        sum += image[i];
    // Every byte is summed in a long long, which no frame can overflow.
    return static_cast<int>(sum / 65280);
}

void CProcessImage::MergeBackground(unsigned char* background, const unsigned char* frame) const
{
    // The floor is the low byte of BkUpV; "above" is the byte a value must pass for its pixel's
    // sum to pass BkUpV.
    const unsigned char floor = static_cast<unsigned char>(m_set.BkUpV & 0xFF);
    const int above = pixrows::ByteLimit(m_set.BkUpV);
    constexpr int ROW = WIDTH * 3;
    static_assert(ROW % 64 == 0 && ROW % 48 == 0, "whole blocks and groups of 16 pixels");
    for (int row = 0; row < IMAGE_BYTES; row += ROW)
    {
        // Every value takes the larger of the two (a black row changes
        // nothing); in a row with a value that can make a pixel bright,
        // bright pixels are raised to the floor.
        const int largest = LargestByte(frame + row, ROW);
        // A row whose largest byte cannot make any sum pass BkUpV needs only the per-byte maximum,
        // and an all-black row needs nothing at all.
        if (largest > above)
            for (int i = row; i < row + ROW; i += 48)
                pixrows::MergePixels(background + i, frame + i, m_set.BkUpV, floor);
        else if (largest > 0)
            pixrows::MaxBytes(background + row, frame + row, ROW);
    }
}

void CProcessImage::DetectPens(const unsigned char* frame, const unsigned char* background)
{
    CamResult result;
    std::vector<CamBox> boxes;
    // Search, classification and key detection run in this order on one result; only DetectKeys
    // pushes anything out.
    FindBlobs(frame, background, boxes);
    ClassifyBlobs(frame, result, boxes);
    DetectKeys(result);
}

void CProcessImage::FindBlobs(const unsigned char* frame, const unsigned char* background, std::vector<CamBox>& boxes)
{
    // The region comes from the calibration unchecked; the search stays on
    // the image whatever it holds.
    const int right = std::clamp(m_iRight.load(std::memory_order_relaxed), 0, WIDTH);
    const int left = std::clamp(m_iLeft.load(std::memory_order_relaxed), 0, WIDTH);
    const int top = std::clamp(m_iTop.load(std::memory_order_relaxed), 0, HEIGHT);
    const int bottom = std::clamp(m_iBottom.load(std::memory_order_relaxed), 0, HEIGHT);
    const int above = pixrows::ByteLimit(m_set.NewV);
    const int newV = m_set.NewV, bkUpV = m_set.BkUpV;
    // A row with no byte above NewV / 3 cannot hold a lit pixel and is skipped. The rest is tested
    // 16 pixels at a time, using the same rule the tail applies one pixel at a time.
    SearchBoxes(left, right, top, bottom, m_set.SqrV, boxes, [&](int y, RowBits& bits) {
        const unsigned char* f = frame + y * WIDTH * 3;
        const unsigned char* b = background + y * WIDTH * 3;
        if (LargestByte(f + left * 3, (right - left) * 3) <= above)
            return false;
        int x = left;
        for (; x + 16 <= right; x += 16)
            bits.Put(x, pixrows::LitPixels(f + x * 3, b + x * 3, newV, bkUpV));
        for (; x < right; ++x)
        {
            const int s = Sum(f + x * 3);
            if (s > newV && s - Sum(b + x * 3) > bkUpV)
                bits.Put(x, 1);
        }
        return true;
    });
}

void CProcessImage::FindBoxes(const unsigned char* mask, int sq, std::vector<CamBox>& boxes)
{
    SearchBoxes(0, WIDTH, 0, HEIGHT, sq, boxes, [mask](int y, RowBits& bits) {
        // One byte per pixel: any nonzero byte counts as lit.
        const unsigned char* row = mask + y * WIDTH;
        if (LargestByte(row, WIDTH) == 0)
            return false;
        static_assert(WIDTH % 16 == 0, "whole groups of 16 pixels");
        for (int x = 0; x < WIDTH; x += 16)
            bits.Put(x, pixrows::NonZeroBytes(row + x));
        return true;
    });
}

void CProcessImage::ClassifyBlobs(const unsigned char* frame, CamResult& result, const std::vector<CamBox>& boxes)
{
    int spots = 0;
    bool large = false;
    for (const CamBox& b : boxes)
    {
        // Width and height are max - min, so a single-pixel box has area 0 and a 5 by 5 box has
        // area 16.
        const int w = b.xMax - b.xMin;
        const int h = b.yMax - b.yMin;
        const int area = w * h;
        // A large object is remembered when first seen; later large boxes add to the count only
        // while all four edges stay within BkAreaV of it.
        if (area > m_set.SqrLtV)
        {
            large = true;
            if (!m_bLargeSeen)
            {
                m_boxLarge = b;
                m_iLargeCount = 1;
                m_bLargeSeen = true;
            }
            else if (std::abs(b.xMax - m_boxLarge.xMax) < m_set.BkAreaV && std::abs(b.xMin - m_boxLarge.xMin) < m_set.BkAreaV
                     && std::abs(b.yMin - m_boxLarge.yMin) < m_set.BkAreaV
                     && std::abs(b.yMax - m_boxLarge.yMax) < m_set.BkAreaV)
                ++m_iLargeCount;
        }
        else if (spots < 2 && area > m_set.SqrPenVMin && area < m_set.SqrPenVMax && std::abs(w - h) < m_set.SqrPenHWV)
        {
            // A pen-sized box: at most two per frame, each square enough that |w - h| is under
            // SqrPenHWV.
            if (!result.has1)
            {
                Centroid(frame, b, result.x1, result.y1);
                result.has1 = 1;
            }
            else if (!result.has2)
            {
                Centroid(frame, b, result.x2, result.y2);
                result.has2 = 1;
            }
            ++spots;
        }
    }
    // A frame with no large box forgets it. One held for more than BkUdV frames sets the counter
    // to 3, which Pass's increment turns into 4, so exposure is set again at stage 5 and the
    // background is relearned.
    if (!large)
    {
        m_iLargeCount = 0;
        m_bLargeSeen = false;
    }
    else if (m_iLargeCount > m_set.BkUdV)
    {
        m_iFrame = 3;
        m_iBrightRetries = 0;
    }
}

void CProcessImage::Centroid(const unsigned char* frame, const CamBox& box, double& x, double& y) const
{
    // A 19 by 19 window round the box centre, kept 9 pixels inside the region and then inside the
    // image, so every pixel read exists.
    int cy = (box.yMin + box.yMax) / 2;
    int cx = (box.xMin + box.xMax) / 2;
    cy = std::max(std::min(cy, m_iBottom.load(std::memory_order_relaxed) - 10), m_iTop.load(std::memory_order_relaxed) + 9);
    cx = std::max(std::min(cx, m_iRight.load(std::memory_order_relaxed) - 10), m_iLeft.load(std::memory_order_relaxed) + 9);
    // A region near the image's edge would put the window past it.
    cy = std::clamp(cy, 9, HEIGHT - 10);
    cx = std::clamp(cx, 9, WIDTH - 10);
    long long colWeighted = 0, colTotal = 0, rowWeighted = 0, rowTotal = 0;
    for (int r = cy - 9; r <= cy + 9; ++r)
    {
        const unsigned char* row = frame + (r * WIDTH) * 3;
        for (int c = cx - 9; c <= cx + 9; ++c)
        {
            const int v = Sum(row + c * 3);
            colWeighted += static_cast<long long>(v) * c;
            rowWeighted += static_cast<long long>(v) * r;
            colTotal += v;
        }
    }
    // Both weighted sums use the same brightness, so one total serves rows and columns.
    rowTotal = colTotal;
    // A dark window (only when the region moved between search and here)
    // has no centre of brightness: its centre stands in.
    x = colTotal ? static_cast<double>(colWeighted) / static_cast<double>(colTotal) : cx;
    y = rowTotal ? static_cast<double>(rowWeighted) / static_cast<double>(rowTotal) : cy;
}

void CProcessImage::PushRun(int length, int kind)
{
    // Holds the last five runs, oldest at index 0.
    for (int i = 0; i < 4; ++i)
        m_runs[i] = m_runs[i + 1];
    m_runs[4] = Run{length, kind};
}

void CProcessImage::CheckKey()
{
    const Run* R = m_runs;
    // A key looks like lit, dark, lit, a dark run shorter than KeyMax, then the lit run just
    // pushed; every other run is compared with that short dark run.
    if (!(R[0].kind == 1 && R[1].kind == 0 && R[2].kind == 1 && R[3].kind == 0 && R[3].length < m_set.KeyMax))
        return;
    const double d = R[3].length;
    const double ratios[4] = {d / R[0].length, d / R[1].length, d / R[2].length, d / R[4].length};
    auto all = [&](double lo, double hi) {
        return std::all_of(std::begin(ratios), std::end(ratios), [&](double q) { return q > lo && q < hi; });
    };
    // For the front key every other run must be 1.5 to 2.7 times shorter, with the dark run at
    // most 16; for the back key, 3 to 5.4 times shorter. Dark 10 with runs of 5 gives 2, front;
    // dark 20 with runs of 5 gives 4, back.
    if (R[3].length <= 16 && all(1.5, 2.7))
        PushResult(FrontMarker());
    else if (all(3.0, 5.4))
        PushResult(BackMarker());
}

void CProcessImage::DetectKeys(const CamResult& result)
{
    if (result.has1 || result.has2)
    {
        ++m_iLitFrames;
        m_bSpotSeen = true;
        // The dark run is recorded only on the first counted lit frame, which needs m_iLitFrames
        // cleared; it is cleared only after a lit run longer than 2.
        if (m_iDarkFrames > 0 && m_iLitFrames == 1)
            PushRun(m_iDarkFrames, 0);
        m_iDarkFrames = 0;
        m_bLongLit = false;
        PushResult(result);
        return;
    }
    ++m_iDarkFrames;
    if (m_iLitFrames > 0)
    {
        // The first dark frame closes the lit run and checks the last five runs for a key.
        if (m_iDarkFrames == 1)
        {
            PushRun(m_iLitFrames, 1);
            CheckKey();
        }
        if (m_iLitFrames > 2)
        {
            m_bLongLit = true;
            m_iLitFrames = 0;
        }
    }
    // A release follows 3 dark frames after a lit run longer than 2, or 11 dark frames after any
    // spot.
    if ((m_iDarkFrames > 2 && m_bLongLit) || (m_bSpotSeen && m_iDarkFrames > 10))
    {
        PushResult(ReleaseMarker());
        m_bLongLit = false;
        m_bSpotSeen = false;
    }
}

void CProcessImage::CameraLost()
{
    // A release is pushed only if a spot was seen since the last one; the run history is wiped so
    // that no key pattern spans the loss.
    if (m_bSpotSeen)
        PushResult(ReleaseMarker());
    m_bSpotSeen = false;
    m_bLongLit = false;
    m_iLitFrames = 0;
    m_iDarkFrames = 0;
    for (Run& r : m_runs)
        r = Run{};
}

void CProcessImage::PushResult(const CamResult& result)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // When the ring is full, the oldest result is dropped and m_bLapped turns the reader's next
    // pop into a release.
    if (m_iCount == RING)
    {
        // A reader that fell a whole ring behind: keep the newest.
        m_iRead = (m_iRead + 1) % RING;
        --m_iCount;
        m_bLapped = true;
    }
    // The new result's slot is count places after the read index.
    m_ring[(m_iRead + m_iCount) % RING] = result;
    ++m_iCount;
}

bool CProcessImage::PopResult(CamResult& out)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bLapped)
    {
        // Whatever was dropped ended, for the reader, with a release: the
        // one it held or this one.
        m_bLapped = false;
        // The release is delivered before the results still waiting in the ring.
        out = ReleaseMarker();
        return true;
    }
    if (m_iCount == 0)
        return false;
    out = m_ring[m_iRead];
    m_iRead = (m_iRead + 1) % RING;
    --m_iCount;
    return true;
}

void CProcessImage::SetRegion(int right, int left, int top, int bottom)
{
    // Atomic stores: the image thread reads these without the lock.
    m_iRight = right;
    m_iLeft = left;
    m_iTop = top;
    m_iBottom = bottom;
}

bool CProcessImage::ReadPenRecord(CameraPenRecord* record)
{
    *record = CameraPenRecord{};
    CamResult r;
    // The record was zeroed first, so a false return leaves no stale pen.
    if (!PopResult(r))
        return false;
    if (IsMarker(r, 0x08))
    {
        record->s1 = record->s2 = CAM_PEN_FRONT_KEY;
        return true;
    }
    if (IsMarker(r, 0x09))
    {
        record->s1 = record->s2 = CAM_PEN_BACK_KEY;
        return true;
    }
    // A release lifts only tracks that are down; an ended track waits for the next ordinary
    // result.
    if (IsMarker(r, 0x07))
    {
        record->s1 = record->s2 = CAM_PEN_NONE;
        for (auto [t, s] : {std::pair{&m_track1, &record->s1}, std::pair{&m_track2, &record->s2}})
            if (t->state == 1)
            {
                t->state = 0;
                t->count = 0;
                *s = CAM_PEN_LIFTED;
            }
    }
    else
    {
        // Tenths of a pixel, the unit of tracks and records.
        const int x1 = ToTenths(r.x1), y1 = ToTenths(r.y1), x2 = ToTenths(r.x2), y2 = ToTenths(r.y2);
        MatchTracks(r.has1 != 0, x1, y1, r.has2 != 0, x2, y2);
        for (auto [t, s] : {std::pair{&m_track1, &record->s1}, std::pair{&m_track2, &record->s2}})
        {
            if (t->state == 1)
                *s = CAM_PEN_DOWN;
            else if (t->state == 2)
            {
                // An ended track is reported lifted once, then cleared for a new start.
                t->state = 0;
                t->count = 0;
                *s = CAM_PEN_LIFTED;
            }
            else
                *s = CAM_PEN_NONE;
        }
    }
    // Positions are the tracks' last points, kept even after a lift or when no pen is down.
    record->x1 = m_track1.curX;
    record->y1 = m_track1.curY;
    record->x2 = m_track2.curX;
    record->y2 = m_track2.curY;
    return true;
}

void CProcessImage::MatchTracks(bool has1, int x1, int y1, bool has2, int x2, int y2)
{
    CamTrack& a = m_track1;
    CamTrack& b = m_track2;
    // Without point 1, every track that is down ends and point 2 is ignored.
    if (!has1)
    {
        if (a.state == 1)
            End(a);
        if (b.state == 1)
            End(b);
        return;
    }
    if (!has2)
    {
        if (a.state == 0 && b.state == 0)
            Start(a, x1, y1);
        else if (a.state == 1 && b.state == 0)
        {
            // 500 tenths is 50 pixels. A single point this far from track 1's prediction moves
            // track 2 instead, while track 1 stays down.
            if (a.count == 1 || D(a, x1, y1) < 500)
                Advance(a, x1, y1);
            else
                Advance(b, x1, y1);
        }
        else if (a.state == 0 && b.state == 1)
        {
            if (b.count == 1 || D(b, x1, y1) < 500)
                Advance(b, x1, y1);
            else
            {
                // From track 2 the roles reverse: a far point moves track 1, and track 2 ends.
                Advance(a, x1, y1);
                End(b);
            }
        }
        else if (a.state == 1 && b.state == 1)
        {
            // Both down with one point: the track whose linear prediction is nearer takes it
            // (track 1 on a tie), and the other ends.
            if (DLinear(b, x1, y1) >= DLinear(a, x1, y1))
            {
                Advance(a, x1, y1);
                End(b);
            }
            else
            {
                Advance(b, x1, y1);
                End(a);
            }
        }
        return;
    }
    // With two points, only three cases change anything: both idle, track 1 down with track 2 not
    // ended, or track 1 idle with track 2 down. An ended track blocks the pairing until the reader
    // clears it.
    if (a.state == 0 && b.state == 0)
    {
        Start(a, x1, y1);
        Start(b, x2, y2);
    }
    else if (a.state == 1 && b.state != 2)
        PairFrom(a, b, x1, y1, x2, y2);   // with track 1's prediction
    else if (a.state == 0 && b.state == 1)
        PairFrom(b, a, x1, y1, x2, y2);
}
