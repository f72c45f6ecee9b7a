#pragma once

#include "CameraBase.h"
#include "ProcessImage.h"

#include <cstring>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

namespace th
{
// A 320 x 240 RGB24 image that tests paint.
struct RgbImage
{
    std::vector<unsigned char> px = std::vector<unsigned char>(CProcessImage::IMAGE_BYTES, 0);

    RgbImage& Fill(int v)
    {
        std::memset(px.data(), v, px.size());
        return *this;
    }
    // Pixels (x0..x1, y0..y1) inclusive, each channel v.
    RgbImage& Rect(int x0, int y0, int x1, int y1, int r, int g, int b)
    {
        if (r == g && g == b)
        {
            for (int y = y0; y <= y1; ++y)
                std::memset(&px[(y * CProcessImage::WIDTH + x0) * 3], r, static_cast<size_t>(x1 - x0 + 1) * 3);
            return *this;
        }
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
            {
                unsigned char* p = &px[(y * CProcessImage::WIDTH + x) * 3];
                p[0] = static_cast<unsigned char>(r);
                p[1] = static_cast<unsigned char>(g);
                p[2] = static_cast<unsigned char>(b);
            }
        return *this;
    }
    RgbImage& Rect(int x0, int y0, int x1, int y1, int v) { return Rect(x0, y0, x1, y1, v, v, v); }
    // A pen spot w x h pixels (box extent w - 1, h - 1) at its top-left corner.
    RgbImage& Spot(int x, int y, int w = 11, int h = 13, int v = 200) { return Rect(x, y, x + w - 1, y + h - 1, v); }
    const unsigned char* data() const { return px.data(); }
};

// A camera that hands out the frames a test composes, as RGB.
class FrameCamera : public CCameraBase
{
public:
    // Next frame to deliver; empty function: the queue.
    std::function<bool(RgbImage&)> next;
    std::deque<RgbImage> frames;
    std::vector<std::pair<int, int>> controls;
    int exposureMin = 1, exposureMax = 5000;

    bool WaitFrame(int, int) override
    {
        if (next)
            return next(m_current);
        if (frames.empty())
            return false;
        m_current = std::move(frames.front());
        frames.pop_front();
        return true;
    }
    void GetRGB(unsigned char* destination) override
    {
        std::memcpy(destination, m_current.px.data(), m_current.px.size());
    }
    bool SetControl(int index, int value) override
    {
        controls.emplace_back(index, value);
        return true;
    }
    int GetControlMin(int index) override { return index == CAM_CTRL_EXPOSURE ? exposureMin : 0; }
    int GetControlMax(int index) override { return index == CAM_CTRL_EXPOSURE ? exposureMax : 255; }

private:
    RgbImage m_current;
};
}
