#include "FakeCameraSys.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace th
{
namespace
{
v4l2_queryctrl Range(uint32_t id, int min, int max, int def)
{
    v4l2_queryctrl q{};
    q.id = id;
    q.minimum = min;
    q.maximum = max;
    q.default_value = def;
    q.step = 1;
    return q;
}
}

FakeCameraSys::FakeCameraSys()
{
    controls[V4L2_CID_BRIGHTNESS] = Range(V4L2_CID_BRIGHTNESS, -64, 64, 0);
    controls[V4L2_CID_CONTRAST] = Range(V4L2_CID_CONTRAST, 0, 95, 32);
    controls[V4L2_CID_SATURATION] = Range(V4L2_CID_SATURATION, 0, 100, 64);
    controls[V4L2_CID_HUE] = Range(V4L2_CID_HUE, -2000, 2000, 0);
    controls[V4L2_CID_GAIN] = Range(V4L2_CID_GAIN, 0, 100, 0);
    controls[V4L2_CID_EXPOSURE_ABSOLUTE] = Range(V4L2_CID_EXPOSURE_ABSOLUTE, 1, 5000, 156);
    // sharpness missing: the camera does not have it
}

void FakeCameraSys::QueueFrame(const std::vector<unsigned char>& yuyv)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_frames.push_back(yuyv);
}

void FakeCameraSys::QueueFrames(const std::vector<std::vector<unsigned char>>& frames)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_frames.insert(m_frames.end(), frames.begin(), frames.end());
}

void FakeCameraSys::SetScene(const std::vector<unsigned char>& yuyv)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_scene = yuyv;
}

std::vector<unsigned char> FakeCameraSys::Uniform(int w, int h, unsigned char y0, unsigned char u, unsigned char y1,
                                                  unsigned char v)
{
    std::vector<unsigned char> f(static_cast<size_t>(w) * h * 2);
    for (size_t i = 0; i + 3 < f.size(); i += 4)
    {
        f[i] = y0;
        f[i + 1] = u;
        f[i + 2] = y1;
        f[i + 3] = v;
    }
    return f;
}

int FakeCameraSys::Stat(const char* p, struct stat* st)
{
    if (path == p)
    {
        std::memset(st, 0, sizeof(*st));
        st->st_mode = S_IFCHR | 0660;
        st->st_rdev = makedev(81, 0);
        return 0;
    }
    return ::stat(p, st);
}

int FakeCameraSys::Open(const char* p, int)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (path != p)
    {
        errno = ENOENT;
        return -1;
    }
    ++m_openFds;
    m_closed = false;
    return FD;
}

int FakeCameraSys::Ioctl(int fd, unsigned long request, void* arg)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_ioctls[request];
    ++m_ioctlTotal;
    if (fd != FD || m_closed)
    {
        if (m_closed)
            ++m_afterClose;
        errno = EBADF;
        return -1;
    }
    if (eintrLeft > 0 && (eintrRequest == 0 || eintrRequest == request))
    {
        --eintrLeft;
        errno = EINTR;
        return -1;
    }
    switch (request)
    {
    case VIDIOC_QUERYCAP:
    {
        auto* cap = static_cast<v4l2_capability*>(arg);
        std::memset(cap, 0, sizeof(*cap));
        std::strcpy(reinterpret_cast<char*>(cap->card), "USB 2.0 Camera");
        cap->capabilities = capabilities;
        return 0;
    }
    case VIDIOC_CROPCAP:
    {
        auto* c = static_cast<v4l2_cropcap*>(arg);
        c->defrect = {0, 0, 640, 480};
        return 0;
    }
    case VIDIOC_S_CROP:
        errno = EINVAL;   // cropping not supported: ignored by the capture
        return -1;
    case VIDIOC_S_FMT:
    {
        auto* f = static_cast<v4l2_format*>(arg);
        f->fmt.pix.pixelformat = grantFormat;
        if (grantWidth)
            f->fmt.pix.width = grantWidth;
        if (grantHeight)
            f->fmt.pix.height = grantHeight;
        f->fmt.pix.bytesperline = f->fmt.pix.width * 2;
        f->fmt.pix.sizeimage = f->fmt.pix.bytesperline * f->fmt.pix.height;
        return 0;
    }
    case VIDIOC_S_PARM:
        return 0;
    case VIDIOC_QUERYCTRL:
    {
        auto* q = static_cast<v4l2_queryctrl*>(arg);
        auto it = controls.find(q->id);
        if (it == controls.end())
        {
            errno = EINVAL;
            return -1;
        }
        *q = it->second;
        return 0;
    }
    case VIDIOC_REQBUFS:
    {
        auto* r = static_cast<v4l2_requestbuffers*>(arg);
        r->count = grantBuffers;
        return 0;
    }
    case VIDIOC_QUERYBUF:
    {
        auto* b = static_cast<v4l2_buffer*>(arg);
        if (static_cast<int>(b->index) == failQueryBufAt || b->index >= grantBuffers)
        {
            errno = EINVAL;
            return -1;
        }
        b->length = static_cast<uint32_t>(bufferLength);
        b->m.offset = b->index * 0x100000u;
        return 0;
    }
    case VIDIOC_QBUF:
    {
        auto* b = static_cast<v4l2_buffer*>(arg);
        m_queued.push_back(static_cast<int>(b->index));
        return 0;
    }
    case VIDIOC_DQBUF:
    {
        auto* b = static_cast<v4l2_buffer*>(arg);
        if (!m_streaming || (m_frames.empty() && m_scene.empty()) || m_queued.empty())
        {
            errno = EAGAIN;
            return -1;
        }
        const int index = m_queued.front();
        m_queued.pop_front();
        const bool fromScene = m_frames.empty();
        const std::vector<unsigned char>& frame = fromScene ? m_scene : m_frames.front();
        if (index < static_cast<int>(m_bufferStart.size()) && m_bufferStart[index])
        {
            auto* mem = static_cast<unsigned char*>(m_bufferStart[index]);
            std::memcpy(mem, frame.data(), std::min(frame.size(), bufferLength));
        }
        if (!fromScene)
            m_frames.pop_front();
        b->index = static_cast<uint32_t>(index);
        b->bytesused = static_cast<uint32_t>(bufferLength);
        return 0;
    }
    case VIDIOC_STREAMON:
        m_streaming = true;
        return 0;
    case VIDIOC_STREAMOFF:
        m_streaming = false;
        return 0;
    case VIDIOC_S_CTRL:
        m_setControls.push_back(*static_cast<v4l2_control*>(arg));
        return 0;
    default:
        errno = ENOTTY;
        return -1;
    }
}

void* FakeCameraSys::Mmap(size_t length, int, int, int fd, off_t offset)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (fd != FD)
    {
        errno = EBADF;
        return MAP_FAILED;
    }
    auto memory = std::make_unique<std::vector<unsigned char>>(length);
    void* start = memory->data();
    m_mapped[start] = std::move(memory);
    const size_t index = static_cast<size_t>(offset / 0x100000);
    if (m_bufferStart.size() <= index)
        m_bufferStart.resize(index + 1, nullptr);
    m_bufferStart[index] = start;
    return start;
}

int FakeCameraSys::Munmap(void* address, size_t)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_mapped.find(address);
    if (it == m_mapped.end())
    {
        ++m_doubleUnmaps;
        errno = EINVAL;
        return -1;
    }
    m_mapped.erase(it);
    for (void*& s : m_bufferStart)
        if (s == address)
            s = nullptr;
    return 0;
}

int FakeCameraSys::Select(int fd, timeval* timeout)
{
    const long long us = timeout ? timeout->tv_sec * 1000000LL + timeout->tv_usec : 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_selects;
        if (fd != FD || m_closed)
        {
            if (m_closed)
                ++m_afterClose;
            errno = EBADF;
            return -1;
        }
        if ((!m_frames.empty() || !m_scene.empty()) && m_streaming)
            return 1;
        m_waitedUs += us;
        ++m_selecting;
        m_cv.notify_all();
    }
    if (realWaits)
        std::this_thread::sleep_for(std::chrono::microseconds(us));
    std::lock_guard<std::mutex> lock(m_mutex);
    --m_selecting;
    return 0;
}

int FakeCameraSys::Close(int fd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_closes;
    if (fd != FD || m_closed)
    {
        errno = EBADF;
        return -1;
    }
    m_closed = true;
    --m_openFds;
    return 0;
}

void FakeCameraSys::SleepUs(int us)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_waitedUs += us;
    }
    if (realWaits)
        std::this_thread::sleep_for(std::chrono::microseconds(us));
}

int FakeCameraSys::IoctlCalls(unsigned long request) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_ioctls.find(request);
    return it == m_ioctls.end() ? 0 : it->second;
}

int FakeCameraSys::IoctlTotal() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ioctlTotal;
}

std::vector<v4l2_control> FakeCameraSys::SetControls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_setControls;
}

int FakeCameraSys::Mapped() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_mapped.size());
}

int FakeCameraSys::DoubleUnmaps() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_doubleUnmaps;
}

int FakeCameraSys::Closes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_closes;
}

int FakeCameraSys::OpenFds() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_openFds;
}

int FakeCameraSys::Selects() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_selects;
}

long long FakeCameraSys::WaitedUs() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_waitedUs;
}

bool FakeCameraSys::Streaming() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_streaming;
}

int FakeCameraSys::CallsAfterClose() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_afterClose;
}

bool FakeCameraSys::WaitSelecting(int ms)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return m_selecting > 0; });
}
}
