#include "ProcessImage.h"

#include "ConfigPath.h"
#include "ConfigXML.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
const char kSection[] = "KVBoardWorkKE";
const char kKey[] = "CAMERSET";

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

void End(CamTrack& t) { t.state = 2; }

// Whether any of the n bytes at p is above t, eight at a time: most rows of
// a frame are dark, and a row without one such byte needs no pixel test.
bool AnyAbove(const unsigned char* p, int n, int t)
{
    if (t < 0)
        return n > 0;
    if (t >= 255)
        return false;
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    constexpr std::uint64_t high = 0x8080808080808080ull;
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
    // Per byte, the low seven bits plus (127 - t) or (255 - t) never carry
    // into the next byte, and reach the high bit exactly when the byte is
    // above t (with the byte's own high bit for t below 128).
    const std::uint64_t add = ones * static_cast<std::uint64_t>(t < 128 ? 127 - t : 255 - t);
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        std::uint64_t x;
        std::memcpy(&x, p + i, 8);
        const std::uint64_t lowSum = (x & low7) + add;
        if ((t < 128 ? (lowSum | x) : (lowSum & x)) & high)
            return true;
    }
    for (; i < n; ++i)
        if (p[i] > t)
            return true;
    return false;
}

// dst[i] = max(dst[i], src[i]) for n bytes, eight at a time.
void MaxBytes(unsigned char* dst, const unsigned char* src, int n)
{
    constexpr std::uint64_t high = 0x8080808080808080ull;
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        std::uint64_t a, b;
        std::memcpy(&a, dst + i, 8);
        std::memcpy(&b, src + i, 8);
        // Per byte: the low seven bits compared without a borrow into the
        // next byte, then the high bits decide where they differ.
        const std::uint64_t lowGe = (a | high) - (b & ~high);
        const std::uint64_t ge = ((a & ~b) | (~(a ^ b) & lowGe)) & high;
        const std::uint64_t mask = (ge >> 7) * 0xFF;
        const std::uint64_t m = (a & mask) | (b & ~mask);
        std::memcpy(dst + i, &m, 8);
    }
    for (; i < n; ++i)
        dst[i] = std::max(dst[i], src[i]);
}

// Raster scan of the box search: a lit pixel joins the first box within sq
// pixels of it, else starts a box. lit takes the pixel's index; a row for
// which rowMayLight(y) is false has no lit pixel.
template <class RowMayLight, class Lit>
void SearchBoxes(int left, int right, int top, int bottom, int sq, std::vector<CamBox>& boxes, RowMayLight rowMayLight,
                 Lit lit)
{
    for (int y = top; y < bottom; ++y)
    {
        if (left >= right || !rowMayLight(y))
            continue;
        const int row = y * CProcessImage::WIDTH;
        for (int x = left; x < right; ++x)
        {
            if (!lit(row + x))
                continue;
            bool taken = false;
            for (CamBox& b : boxes)
            {
                if (x >= b.xMin - sq && x <= b.xMax + sq && y >= b.yMin - sq && y <= b.yMax + sq)
                {
                    b.xMin = std::min(b.xMin, x);
                    b.xMax = std::max(b.xMax, x);
                    b.yMin = std::min(b.yMin, y);
                    b.yMax = std::max(b.yMax, y);
                    taken = true;
                    break;
                }
            }
            if (!taken)
                boxes.push_back(CamBox{x, x, y, y});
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
    for (const Field& f : fields)
        config.GetInt(kSection, kKey, f.name, m_set.*f.member, defaults.*f.member);
    return true;
}

int CProcessImage::ExposureValue(int e) const
{
    // 10 000 x 2^e in floating point: no shift or product can overflow.
    const double wide = std::trunc(std::ldexp(10000.0, e));
    double lo = 0, hi = 0;
    if (m_pCamera)
    {
        lo = m_pCamera->GetControlMin(CAM_CTRL_EXPOSURE);
        hi = m_pCamera->GetControlMax(CAM_CTRL_EXPOSURE);
    }
    if (hi < lo)
        std::swap(lo, hi);
    return static_cast<int>(std::clamp(wide, lo, hi));
}

bool CProcessImage::Pass()
{
    if (!m_pCamera || !m_pCamera->WaitFrame(10000, 500))
        return false;
    if (m_pBackground.size() != IMAGE_BYTES)
    {
        m_pBackground.assign(IMAGE_BYTES, 0);
        m_pCurrent.assign(IMAGE_BYTES, 0);
        m_pScratch.assign(IMAGE_BYTES, 0);
    }
    const int n = m_iFrame;
    const int E = m_set.ExpCount;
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
        m_pCamera->SetControl(CAM_CTRL_EXPOSURE, ExposureValue(m_set.Exposure + 1));
        m_iFrame = n + 1;
    }
    else if (n >= 11 && n <= 19)
    {
        m_pCamera->GetRGB(m_pScratch.data());
        if (MeanBrightness(m_pScratch.data()) > 30 && m_iBrightRetries < MAX_BRIGHT_RETRIES)
        {
            m_pCamera->SetControl(CAM_CTRL_EXPOSURE, ExposureValue(m_set.Exposure));
            --m_set.Exposure;
            ++m_iBrightRetries;
            m_iFrame = 6;
        }
        else
            m_iFrame = n + 1;
    }
    else if (n == 20)
    {
        m_pCamera->GetRGB(m_pBackground.data());
        m_pCamera->SetControl(CAM_CTRL_EXPOSURE, ExposureValue(m_set.Exposure));
        m_iFrame = n + 1;
    }
    else if (n > 20 && n < E - 2)
    {
        m_pCamera->GetRGB(m_pScratch.data());
        MergeBackground(m_pBackground.data(), m_pScratch.data());
        m_iFrame = n + 1;
    }
    else if (n == E - 1)
    {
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
    return static_cast<int>(sum / 65280);
}

void CProcessImage::MergeBackground(unsigned char* background, const unsigned char* frame) const
{
    const unsigned char floor = static_cast<unsigned char>(m_set.BkUpV & 0xFF);
    const int above = m_set.BkUpV < 0 ? -1 : std::min(m_set.BkUpV / 3, 255);
    constexpr int ROW = WIDTH * 3;
    for (int row = 0; row < IMAGE_BYTES; row += ROW)
    {
        // Every value takes the larger of the two; then a bright pixel
        // (only in a row with a value above a third of the limit) is
        // raised to the floor.
        MaxBytes(background + row, frame + row, ROW);
        if (!AnyAbove(frame + row, ROW, above))
            continue;
        for (int i = row; i < row + ROW; i += 3)
            if (Sum(frame + i) > m_set.BkUpV)
                for (int c = 0; c < 3; ++c)
                    background[i + c] = std::max(background[i + c], floor);
    }
}

void CProcessImage::DetectPens(const unsigned char* frame, const unsigned char* background)
{
    CamResult result;
    std::vector<CamBox> boxes;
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
    // A pixel whose three values sum above NewV has one above NewV / 3.
    const int above = m_set.NewV < 0 ? -1 : std::min(m_set.NewV / 3, 255);
    SearchBoxes(
        left, right, top, bottom, m_set.SqrV, boxes,
        [&](int y) { return AnyAbove(frame + (y * WIDTH + left) * 3, (right - left) * 3, above); },
        [&](int i) {
            const int f = Sum(frame + i * 3);
            return f > m_set.NewV && f - Sum(background + i * 3) > m_set.BkUpV;
        });
}

void CProcessImage::FindBoxes(const unsigned char* mask, int sq, std::vector<CamBox>& boxes)
{
    SearchBoxes(
        0, WIDTH, 0, HEIGHT, sq, boxes, [mask](int y) { return AnyAbove(mask + y * WIDTH, WIDTH, 0); },
        [mask](int i) { return mask[i] != 0; });
}

void CProcessImage::ClassifyBlobs(const unsigned char* frame, CamResult& result, const std::vector<CamBox>& boxes)
{
    int spots = 0;
    bool large = false;
    for (const CamBox& b : boxes)
    {
        const int w = b.xMax - b.xMin;
        const int h = b.yMax - b.yMin;
        const int area = w * h;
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
    rowTotal = colTotal;
    // A dark window (only when the region moved between search and here)
    // has no centre of brightness: its centre stands in.
    x = colTotal ? static_cast<double>(colWeighted) / static_cast<double>(colTotal) : cx;
    y = rowTotal ? static_cast<double>(rowWeighted) / static_cast<double>(rowTotal) : cy;
}

void CProcessImage::PushRun(int length, int kind)
{
    for (int i = 0; i < 4; ++i)
        m_runs[i] = m_runs[i + 1];
    m_runs[4] = Run{length, kind};
}

void CProcessImage::CheckKey()
{
    const Run* R = m_runs;
    if (!(R[0].kind == 1 && R[1].kind == 0 && R[2].kind == 1 && R[3].kind == 0 && R[3].length < m_set.KeyMax))
        return;
    const double d = R[3].length;
    const double ratios[4] = {d / R[0].length, d / R[1].length, d / R[2].length, d / R[4].length};
    auto all = [&](double lo, double hi) {
        return std::all_of(std::begin(ratios), std::end(ratios), [&](double q) { return q > lo && q < hi; });
    };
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
    if ((m_iDarkFrames > 2 && m_bLongLit) || (m_bSpotSeen && m_iDarkFrames > 10))
    {
        PushResult(ReleaseMarker());
        m_bLongLit = false;
        m_bSpotSeen = false;
    }
}

void CProcessImage::PushResult(const CamResult& result)
{
    const int w = m_iWrite.load(std::memory_order_relaxed);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ring[w] = result;
    }
    m_iWrite.store((w + 1) % RING, std::memory_order_release);
}

bool CProcessImage::PopResult(CamResult& out)
{
    const int r = m_iRead.load(std::memory_order_relaxed);
    if (m_iWrite.load(std::memory_order_acquire) == r)
        return false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        out = m_ring[r];
    }
    m_iRead.store((r + 1) % RING, std::memory_order_release);
    return true;
}

void CProcessImage::SetRegion(int right, int left, int top, int bottom)
{
    m_iRight = right;
    m_iLeft = left;
    m_iTop = top;
    m_iBottom = bottom;
}

bool CProcessImage::ReadPenRecord(CameraPenRecord* record)
{
    *record = CameraPenRecord{};
    CamResult r;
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
        const int x1 = ToTenths(r.x1), y1 = ToTenths(r.y1), x2 = ToTenths(r.x2), y2 = ToTenths(r.y2);
        MatchTracks(r.has1 != 0, x1, y1, r.has2 != 0, x2, y2);
        for (auto [t, s] : {std::pair{&m_track1, &record->s1}, std::pair{&m_track2, &record->s2}})
        {
            if (t->state == 1)
                *s = CAM_PEN_DOWN;
            else if (t->state == 2)
            {
                t->state = 0;
                t->count = 0;
                *s = CAM_PEN_LIFTED;
            }
            else
                *s = CAM_PEN_NONE;
        }
    }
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
                Advance(a, x1, y1);
                End(b);
            }
        }
        else if (a.state == 1 && b.state == 1)
        {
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
