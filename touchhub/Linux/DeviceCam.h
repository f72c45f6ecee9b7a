#pragma once

#include "DeviceBase.h"

#include <atomic>
#include <thread>

class CameraV4L2;
class CCameraSys;
class CProcessImage;

// The camera board's device: a V4L2 camera and the image thread that turns
// its frames into pen records; Read hands out one CameraPenRecord.
class CDeviceCam : public CDeviceBase
{
public:
    explicit CDeviceCam(const DeviceInfo& info);
    ~CDeviceCam() override;

    bool Open() override;
    bool Init() override;
    // Stops and joins the image thread, then lets the camera go.
    void Close() override;
    int Read(unsigned char* buffer, int length) override;
    int Write(const unsigned char* data, int length) override;
    void SetRegion(int right, int left, int top, int bottom) override;

    // The system calls every camera device opened from now on makes
    // (tests put a fake camera here); null restores the real calls.
    static void UseSystem(CCameraSys* sys);

    static constexpr int WIDTH = 320;
    static constexpr int HEIGHT = 240;
    static constexpr int FPS = 90;

    CameraV4L2* m_pCamera = nullptr;
    CProcessImage* m_pProcess = nullptr;

private:
    void ImageThread();

    std::thread m_thread;
    std::atomic<bool> m_bStop{false};
};
