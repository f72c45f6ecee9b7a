#pragma once

#include "CameraSys.h"

#include <linux/videodev2.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace th
{
// A V4L2 camera behind the capture's system calls: it grants buffers,
// answers formats and controls and plays the YUYV frames a test queues.
// Time spent waiting is counted, not slept, unless realWaits is set.
//
// It is strict: a request other than this camera's (YUYV 320 x 240
// interlaced, 1/90 s a frame, 4 memory-mapped buffers), a buffer queued
// twice or not mapped, a request of the wrong buffer type or memory is
// refused with EINVAL and recorded in Violations().
class FakeCameraSys : public CCameraSys
{
public:
    static constexpr int FD = 900;
    std::string path = "/dev/video-fake";

    // What the driver answers.
    uint32_t capabilities = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
    uint32_t grantFormat = V4L2_PIX_FMT_YUYV;
    uint32_t grantWidth = 320;   // 0: as asked
    uint32_t grantHeight = 240;
    uint32_t grantBuffers = 4;
    size_t bufferLength = 320 * 240 * 2;
    int failQueryBufAt = -1;          // index whose VIDIOC_QUERYBUF fails
    int eintrLeft = 0;                // next ioctls interrupted
    unsigned long eintrRequest = 0;   // only this request (0: any)
    uint32_t padBytesPerLine = 0;     // bytes added to each row of a buffer
    std::map<uint32_t, v4l2_queryctrl> controls;   // by id; missing: EINVAL
    bool realWaits = false;           // Poll and SleepUs really wait

    // What the capture must ask for.
    uint32_t expectWidth = 320, expectHeight = 240, expectFps = 90, expectBuffers = 4;

    // A frame as the driver hands it out.
    struct Meta
    {
        int64_t bytesused = -1;   // -1: the whole buffer
        bool error = false;       // V4L2_BUF_FLAG_ERROR
    };

    FakeCameraSys();

    // Queues a frame (bytes copied into the next dequeued buffer).
    void QueueFrame(const std::vector<unsigned char>& yuyv);
    void QueueFrame(const std::vector<unsigned char>& yuyv, Meta meta);
    // Queues a sequence at once: none of the scene comes between its frames.
    void QueueFrames(const std::vector<std::vector<unsigned char>>& frames);
    // What the camera sees when no frame is queued: like a real camera it
    // then delivers this frame on and on (empty: nothing, as before).
    void SetScene(const std::vector<unsigned char>& yuyv);
    // A frame of w x h with every group Y0 U Y1 V.
    static std::vector<unsigned char> Uniform(int w, int h, unsigned char y0, unsigned char u, unsigned char y1,
                                              unsigned char v);

    int Stat(const char* p, struct stat* st) override;
    int Open(const char* p, int flags) override;
    int Ioctl(int fd, unsigned long request, void* arg) override;
    void* Mmap(size_t length, int prot, int flags, int fd, off_t offset) override;
    int Munmap(void* address, size_t length) override;
    int Poll(int fd, int timeoutUs, short* revents) override;
    int Close(int fd) override;
    void SleepUs(int us) override;

    // The next `times` calls of request fail with error.
    void FailNext(unsigned long request, int error, int times = 1);
    // The camera is pulled while streaming: every wait reports an error and
    // a hang-up, every request ENODEV, the node is gone. Replug brings the
    // node back (a USB reset): the camera can be opened again.
    void Unplug();
    void Replug();

    // What happened.
    std::vector<std::string> Violations() const;
    v4l2_format AskedFormat() const;
    v4l2_streamparm AskedParm() const;
    v4l2_requestbuffers AskedBuffers() const;
    int Opens() const;
    int IoctlCalls(unsigned long request) const;
    int IoctlTotal() const;
    std::vector<v4l2_control> SetControls() const;
    int Mapped() const;                // mappings not yet unmapped
    int DoubleUnmaps() const;          // unmaps of an address not mapped
    int Closes() const;
    int OpenFds() const;
    int Polls() const;
    long long WaitedUs() const;
    bool Streaming() const;
    // Calls made on a descriptor after it was closed.
    int CallsAfterClose() const;
    // Blocks until a Poll is running (for tests that act meanwhile).
    bool WaitPolling(int ms);
    // Blocks until the camera has been opened n times in all.
    bool WaitOpens(int n, int ms);

private:
    int Refuse(const std::string& what);
    int Request(unsigned long request, void* arg);

    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::map<unsigned long, int> m_ioctls;
    int m_ioctlTotal = 0;
    std::vector<v4l2_control> m_setControls;
    // Freed at unmap, so a use after it shows under ASan.
    std::map<void*, std::unique_ptr<std::vector<unsigned char>>> m_mapped;
    std::vector<void*> m_bufferStart;
    std::deque<int> m_queued;   // buffer indexes given to the driver
    std::deque<std::pair<std::vector<unsigned char>, Meta>> m_frames;
    std::vector<std::string> m_violations;
    v4l2_format m_askedFormat{};
    v4l2_streamparm m_askedParm{};
    v4l2_requestbuffers m_askedBuffers{};
    uint32_t m_granted = 0;
    std::map<unsigned long, std::deque<int>> m_fail;
    bool m_unplugged = false;
    int m_opens = 0;
    std::vector<unsigned char> m_scene;
    int m_doubleUnmaps = 0;
    int m_closes = 0;
    int m_openFds = 0;
    bool m_closed = false;
    int m_afterClose = 0;
    int m_polls = 0;
    int m_polling = 0;
    long long m_waitedUs = 0;
    bool m_streaming = false;
};
}
