#pragma once

#include "CameraBase.h"
#include "CameraSys.h"

#include <cstddef>
#include <string>
#include <vector>

// A V4L2 capture device streaming YUYV through memory-mapped buffers.
class CameraV4L2 : public CCameraBase
{
public:
    explicit CameraV4L2(CCameraSys& sys = CCameraSys::Real());
    ~CameraV4L2() override;

    CameraV4L2(const CameraV4L2&) = delete;
    CameraV4L2& operator=(const CameraV4L2&) = delete;

    void GetRGB(unsigned char* destination) override;
    void GetGray(unsigned char* destination) override;
    bool Open(const char* path, int width, int height, int fps) override;
    bool SetControl(int index, int value) override;
    bool WaitFrame(int waitUs, int budgetMs) override;
    int GetControlMin(int index) override;
    int GetControlMax(int index) override;
    int GetControlDefault(int index) override;

    // Dequeues one frame into m_pFrame and gives the buffer back; null on failure.
    unsigned char* Get();
    // Stops streaming and lets the device go; true.
    bool CloseAll();

    bool IsStreaming() const { return m_bStreaming; }

    // ioctl, called again while interrupted: at most this many calls.
    static constexpr int IOCTL_MAX_CALLS = 100;
    // Failed waits since the last frame after which the stream is closed.
    static constexpr int FAIL_CLOSE_US = 1000000;
    // A stream closed for a stall or an unplug is opened again after this
    // long, doubling on each failure up to the most.
    static constexpr int REOPEN_FIRST_US = 1000000;
    static constexpr int REOPEN_MOST_US = 30000000;

    struct Buffer
    {
        void* start = nullptr;
        std::size_t length = 0;
    };
    struct Control
    {
        unsigned int id = 0;
        int maximum = 0;
        int minimum = 0;
        int defaultValue = 0;
    };

    bool m_bStreaming = false;
    std::string m_pszPath;
    int m_iWidth = 0;
    int m_iHeight = 0;
    int m_iFps = 0;
    int m_iHalfWidth = 0;
    std::vector<unsigned char> m_pFrame;
    int m_fd = -1;
    std::vector<Buffer> m_pBuffers;
    int m_iBuffers = 0;
    Control m_ctrl[20];
    int m_iFailUs = 0;
    // Bytes from one row to the next in a buffer, and what a whole frame needs.
    std::size_t m_iStride = 0;
    std::size_t m_iFrameBytes = 0;
    // Short or flagged frames skipped since the last line the capture printed.
    int m_iSkipped = 0;
    // The stream was closed for a stall or an unplug: it is to be opened
    // again once m_iClosedUs reaches m_iReopenUs.
    bool m_bLost = false;
    std::string m_strLostPath;
    long long m_iClosedUs = 0;
    int m_iReopenUs = REOPEN_FIRST_US;
    // The device answered ENODEV: it has gone.
    bool m_bGone = false;
    // Streams lost and reopened since construction (read by the image thread).
    int m_iLost = 0;
    int m_iReopened = 0;

private:
    int XIoctl(int fd, unsigned long request, void* arg);
    void PrintErrno(const char* name);
    bool OpenDevice();
    bool InitDevice();
    bool InitMmap();
    bool StartCapturing();
    void QueryControls();
    // Unmaps every mapped buffer and closes the descriptor, once.
    void ReleaseDevice(bool report);
    bool ValidIndex(int index) const { return index >= 0 && index < CAM_CTRL_COUNT; }
    // Closes a stream that stalled or went away, with its line.
    void Lose(const char* why);
    // While lost: waits out the back-off within budgetUs, then opens again;
    // true once streaming.
    bool Reopen(int waitUs, long long budgetUs, long long& elapsedUs);
    // A tagged line, with the count of skipped frames when there were any.
    void Say(const std::string& line);

    CCameraSys& m_sys;
};
