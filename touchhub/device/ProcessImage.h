#pragma once

#include "CameraBase.h"
#include "CameraPenRecord.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

class CConfigXML;

// One entry of the result ring: a detection, or a marker whose every byte is
// 0x08 (front key), 0x09 (back key) or 0x07 (release).
struct CamResult
{
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;   // camera pixels
    unsigned char has1 = 0, has2 = 0;
    unsigned char pad[6] = {};
};
static_assert(sizeof(CamResult) == 40, "a result has no hidden padding");

// Box of lit pixels, inclusive.
struct CamBox
{
    int xMax, xMin, yMin, yMax;
};

struct CamTrack
{
    int prevX = 0, prevY = 0, curX = 0, curY = 0;   // tenths of a pixel
    int count = 0;
    int state = 0;                                  // 0 idle, 1 active, 2 ended
};

// The CAMERSET settings.
struct CamSettings
{
    int BkUpV = 150;
    int NewV = 400;
    int SqrV = 8;
    int SqrLtV = 500;
    int SqrPenVMax = 400;
    int SqrPenVMin = 3;
    int SqrPenHWV = 5;
    int BkUdV = 40;
    int BkAreaV = 30;
    int ptNum = 2;
    int KeyMax = 38;
    int Exposure = -7;
    int Bright = 60;
    int Contrast = 85;
    int Gain = 100;
    int ExpCount = 80;
};

// Turns camera frames into pen records: start-up sequence (controls,
// exposure, background learning), then per frame the spots that stand out
// from the background, large objects, blink codes of the pen keys. Results
// go into a ring that the camera board's work thread reads.
//
// Nothing here knows V4L2 or threads: the camera device runs Pass on its
// image thread; tests feed frames through a CCameraBase of their own.
class CProcessImage
{
public:
    static constexpr int WIDTH = 320;
    static constexpr int HEIGHT = 240;
    static constexpr int IMAGE_BYTES = WIDTH * HEIGHT * 3;
    static constexpr int RING = 100;
    // Too-bright restarts of the exposure check per learning sequence.
    static constexpr int MAX_BRIGHT_RETRIES = 16;

    explicit CProcessImage(CCameraBase* camera);

    // Fresh images, counter 0, settings from the configuration file.
    void Prepare();
    // One pass of the image thread without its pauses: false when no frame came.
    bool Pass();
    // The camera stopped: a pen seen since the last release is released now,
    // not when frames come back.
    void CameraLost();

    // Work thread side.
    bool ReadPenRecord(CameraPenRecord* record);
    void SetRegion(int right, int left, int top, int bottom);

    bool LoadConfig();
    bool LoadConfigFrom(CConfigXML& config);

    // The steps, public for tests, the fuzzer and the benchmark.
    void DetectPens(const unsigned char* frame, const unsigned char* background);
    void FindBlobs(const unsigned char* frame, const unsigned char* background, std::vector<CamBox>& boxes);
    // The same box search over the whole image on a mask of WIDTH x HEIGHT
    // bytes, non-zero where lit; sq is the joining distance (SqrV).
    static void FindBoxes(const unsigned char* mask, int sq, std::vector<CamBox>& boxes);
    void ClassifyBlobs(const unsigned char* frame, CamResult& result, const std::vector<CamBox>& boxes);
    void Centroid(const unsigned char* frame, const CamBox& box, double& x, double& y) const;
    static int MeanBrightness(const unsigned char* image);
    void MergeBackground(unsigned char* background, const unsigned char* frame) const;
    void DetectKeys(const CamResult& result);
    void PushResult(const CamResult& result);
    bool PopResult(CamResult& out);
    // Exposure step e as the camera's absolute exposure, within its range.
    int ExposureValue(long long e) const;

    CamResult FrontMarker() const { return Marker(0x08); }
    CamResult BackMarker() const { return Marker(0x09); }
    CamResult ReleaseMarker() const { return Marker(0x07); }

    CCameraBase* m_pCamera;
    CamSettings m_set;
    int m_iDarkFrames = 0;
    int m_iLitFrames = 0;
    struct Run
    {
        int length = 0;
        int kind = 0;   // 1 lit, 0 dark
    };
    Run m_runs[5];
    bool m_bLongLit = false;
    bool m_bSpotSeen = false;
    bool m_bLargeSeen = false;
    int m_iLargeCount = 0;
    CamBox m_boxLarge{0, 0, 0, 0};
    int m_iFrame = 0;
    int m_iBrightRetries = 0;
    CamTrack m_track1, m_track2;
    std::vector<unsigned char> m_pBackground, m_pCurrent, m_pScratch;

private:
    static CamResult Marker(unsigned char b);
    static bool IsMarker(const CamResult& r, unsigned char b);
    void MatchTracks(bool has1, int x1, int y1, bool has2, int x2, int y2);
    void PushRun(int length, int kind);
    void CheckKey();

    // The ring and its indexes; both threads move the read index: the reader
    // as it takes a result, the writer as it drops the oldest of a full ring.
    std::mutex m_mutex;
    int m_iRead = 0;
    int m_iCount = 0;
    // Results were dropped: the reader gets a release before the rest, so
    // that no pen stays down across the gap.
    bool m_bLapped = false;
    CamResult m_ring[RING];
    // Written by the work thread, read by the next frame's search.
    std::atomic<int> m_iRight{WIDTH}, m_iLeft{0}, m_iTop{0}, m_iBottom{HEIGHT};
};
