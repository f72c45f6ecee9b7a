/*
 * Stands in for the system calls a V4L2 capture makes, acting as one camera node at `path` with
 * the single descriptor FD. Tests script it through public fields and calls: frames or a standing
 * scene, injected EINTR or errno failures, unplugging. The capture then drives it through Open, a
 * fixed series of Ioctl requests, Mmap, Poll and DQBUF. Every entry point takes `m_mutex`, so a
 * capture thread and a test thread may call in at once. Whatever the capture asked for and how
 * often it called is recorded, and the getters at the end read it back.
 */
#include "FakeCameraSys.h"

#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace th
{
namespace
{
// Only id, limits, default and a step of 1 are set; name, type and flags stay zero.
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

// Each entry is what VIDIOC_QUERYCTRL returns for its id; an id not in `controls` makes that query
// fail with EINVAL.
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

void FakeCameraSys::QueueFrame(const std::vector<unsigned char>& yuyv) { QueueFrame(yuyv, Meta{}); }

// The frame is copied under the lock, and queued frames come out first in, first out, ahead of any
// scene.
void FakeCameraSys::QueueFrame(const std::vector<unsigned char>& yuyv, Meta meta)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_frames.emplace_back(yuyv, meta);
}

// One lock is held for the whole batch, so a DQBUF on another thread cannot fall back to the scene
// between two of these frames.
void FakeCameraSys::QueueFrames(const std::vector<std::vector<unsigned char>>& frames)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& f : frames)
        m_frames.emplace_back(f, Meta{});
}

// Errors are appended after any still pending for the request and consumed one per matching ioctl;
// a `times` of 0 or less adds none.
void FakeCameraSys::FailNext(unsigned long request, int error, int times)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (int i = 0; i < times; ++i)
        m_fail[request].push_back(error);
}

void FakeCameraSys::Unplug()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_unplugged = true;
}

void FakeCameraSys::Replug()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_unplugged = false;
}

// Called only from Request, which runs with `m_mutex` already held by Ioctl, so it takes no lock
// itself.
int FakeCameraSys::Refuse(const std::string& what)
{
    m_violations.push_back(what);
    errno = EINVAL;
    return -1;
}

void FakeCameraSys::SetScene(const std::vector<unsigned char>& yuyv)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_scene = yuyv;
}

// Each group of 4 bytes gets the same values; if w*h is odd the last 2 bytes are left zero (1 x 1
// gives 2 zero bytes).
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

// The flag is copied out so the lock is not held across the real ::stat for any other path.
int FakeCameraSys::Stat(const char* p, struct stat* st)
{
    bool unplugged;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        unplugged = m_unplugged;
    }
    if (path == p && unplugged)
    {
        errno = ENOENT;
        return -1;
    }
    if (path == p)
    {
        std::memset(st, 0, sizeof(*st));
        st->st_mode = S_IFCHR | 0660;
        st->st_rdev = makedev(81, 0);
        return 0;
    }
    return ::stat(p, st);
}

// Flags are ignored. Streaming and queued buffers are reset per open, but granted count and
// mappings are kept. The notify wakes WaitOpens.
int FakeCameraSys::Open(const char* p, int)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (path != p || m_unplugged)
    {
        errno = ENOENT;
        return -1;
    }
    ++m_openFds;
    ++m_opens;
    m_closed = false;
    m_streaming = false;
    m_queued.clear();
    m_cv.notify_all();
    return FD;
}

// Checks run in a fixed order: the call is counted first, even if it fails, then a bad or closed
// descriptor, then EINTR, then unplugging, then scripted failures. Only after all of these does
// Request answer.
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
    // An eintrRequest of 0 matches every request; each interrupted call uses up one of
    // `eintrLeft`, before any FailNext error is consumed.
    if (eintrLeft > 0 && (eintrRequest == 0 || eintrRequest == request))
    {
        --eintrLeft;
        errno = EINTR;
        return -1;
    }
    if (m_unplugged)
    {
        errno = ENODEV;
        return -1;
    }
    auto failing = m_fail.find(request);
    if (failing != m_fail.end() && !failing->second.empty())
    {
        errno = failing->second.front();
        failing->second.pop_front();
        return -1;
    }
    return Request(request, arg);
}

// Runs with `m_mutex` held by Ioctl.
int FakeCameraSys::Request(unsigned long request, void* arg)
{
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
        if (c->type != V4L2_BUF_TYPE_VIDEO_CAPTURE)
            return Refuse("VIDIOC_CROPCAP of another buffer type");
        c->defrect = {0, 0, 640, 480};
        return 0;
    }
    case VIDIOC_S_CROP:
        errno = EINVAL;   // cropping not supported: ignored by the capture
        return -1;
    case VIDIOC_S_FMT:
    {
        auto* f = static_cast<v4l2_format*>(arg);
        // Recorded before any check, so AskedFormat shows a refused request too.
        m_askedFormat = *f;
        const v4l2_pix_format& p = f->fmt.pix;
        if (f->type != V4L2_BUF_TYPE_VIDEO_CAPTURE)
            return Refuse("VIDIOC_S_FMT of another buffer type");
        if (p.pixelformat != V4L2_PIX_FMT_YUYV)
            return Refuse("VIDIOC_S_FMT asks for another pixel format than YUYV");
        if (p.field != V4L2_FIELD_INTERLACED)
            return Refuse("VIDIOC_S_FMT asks for field order " + std::to_string(p.field));
        if (p.width != expectWidth || p.height != expectHeight)
            return Refuse("VIDIOC_S_FMT asks for " + std::to_string(p.width) + "x" + std::to_string(p.height));
        // The granted values overwrite the asked ones only after the asked ones passed; a grant of
        // 0 keeps the asked size. With 320 x 240 and no padding, bytesperline is 640 and sizeimage
        // 153600.
        f->fmt.pix.pixelformat = grantFormat;
        if (grantWidth)
            f->fmt.pix.width = grantWidth;
        if (grantHeight)
            f->fmt.pix.height = grantHeight;
        f->fmt.pix.bytesperline = f->fmt.pix.width * 2 + padBytesPerLine;
        f->fmt.pix.sizeimage = f->fmt.pix.bytesperline * f->fmt.pix.height;
        return 0;
    }
    case VIDIOC_S_PARM:
    {
        auto* p = static_cast<v4l2_streamparm*>(arg);
        m_askedParm = *p;
        const v4l2_fract& t = p->parm.capture.timeperframe;
        if (p->type != V4L2_BUF_TYPE_VIDEO_CAPTURE)
            return Refuse("VIDIOC_S_PARM of another buffer type");
        // The rate is checked as a ratio: 1/90 and 2/180 both pass for 90 fps. A numerator of 0 is
        // refused outright, since 0/0 would otherwise match 90 * 0.
        if (t.numerator == 0 || t.denominator != expectFps * t.numerator)
            return Refuse("VIDIOC_S_PARM asks for " + std::to_string(t.numerator) + "/" + std::to_string(t.denominator)
                          + " s a frame");
        return 0;
    }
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
        // The count must equal expectBuffers, yet grantBuffers is returned and becomes the limit
        // for QUERYBUF and QBUF. Any queued indexes are dropped.
        m_askedBuffers = *r;
        if (r->type != V4L2_BUF_TYPE_VIDEO_CAPTURE)
            return Refuse("VIDIOC_REQBUFS of another buffer type");
        if (r->memory != V4L2_MEMORY_MMAP)
            return Refuse("VIDIOC_REQBUFS asks for memory " + std::to_string(r->memory));
        if (r->count != expectBuffers)
            return Refuse("VIDIOC_REQBUFS asks for " + std::to_string(r->count) + " buffers");
        r->count = grantBuffers;
        m_granted = grantBuffers;
        m_queued.clear();
        return 0;
    }
    case VIDIOC_QUERYBUF:
    {
        auto* b = static_cast<v4l2_buffer*>(arg);
        if (b->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || b->memory != V4L2_MEMORY_MMAP)
            return Refuse("VIDIOC_QUERYBUF of another buffer type or memory");
        // The default failQueryBufAt of -1 makes this branch depend only on the granted count.
        if (static_cast<int>(b->index) == failQueryBufAt || b->index >= m_granted)
        {
            errno = EINVAL;
            return -1;
        }
        b->length = static_cast<uint32_t>(bufferLength);
        // Each buffer gets its own offset stride; Mmap divides by the same stride to find the
        // index (index 3 gives 0x300000, which maps back to 3).
        b->m.offset = b->index * 0x100000u;
        return 0;
    }
    case VIDIOC_QBUF:
    {
        auto* b = static_cast<v4l2_buffer*>(arg);
        const int index = static_cast<int>(b->index);
        if (b->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || b->memory != V4L2_MEMORY_MMAP)
            return Refuse("VIDIOC_QBUF of another buffer type or memory");
        // A buffer counts as mapped while Mmap has set its start and Munmap has not cleared it.
        if (b->index >= m_granted || index >= static_cast<int>(m_bufferStart.size()) || !m_bufferStart[index])
            return Refuse("VIDIOC_QBUF of buffer " + std::to_string(index) + ", not granted and mapped");
        if (std::find(m_queued.begin(), m_queued.end(), index) != m_queued.end())
            return Refuse("VIDIOC_QBUF of buffer " + std::to_string(index) + ", queued already");
        m_queued.push_back(index);
        return 0;
    }
    case VIDIOC_DQBUF:
    {
        auto* b = static_cast<v4l2_buffer*>(arg);
        if (b->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || b->memory != V4L2_MEMORY_MMAP)
            return Refuse("VIDIOC_DQBUF of another buffer type or memory");
        // EAGAIN stands for a non-blocking dequeue with nothing ready: not streaming, nothing to
        // show, or no buffer handed to the driver.
        if (!m_streaming || (m_frames.empty() && m_scene.empty()) || m_queued.empty())
        {
            errno = EAGAIN;
            return -1;
        }
        const int index = m_queued.front();
        m_queued.pop_front();
        // Queued frames win; the scene is used only when none is left and is never consumed.
        const bool fromScene = m_frames.empty();
        const std::vector<unsigned char>& frame = fromScene ? m_scene : m_frames.front().first;
        const Meta meta = fromScene ? Meta{} : m_frames.front().second;
        if (index < static_cast<int>(m_bufferStart.size()) && m_bufferStart[index])
        {
            auto* mem = static_cast<unsigned char*>(m_bufferStart[index]);
            // Only min(frame, buffer) bytes are copied: a 100-byte frame writes the first 100
            // bytes and leaves the rest of the buffer as before.
            std::memcpy(mem, frame.data(), std::min(frame.size(), bufferLength));
        }
        if (!fromScene)
            m_frames.pop_front();
        *b = v4l2_buffer{};
        b->type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        b->memory = V4L2_MEMORY_MMAP;
        b->index = static_cast<uint32_t>(index);
        // A negative bytesused reports the whole buffer; any other value is reported as given,
        // even one beyond bufferLength.
        b->bytesused = static_cast<uint32_t>(meta.bytesused < 0 ? bufferLength : meta.bytesused);
        b->flags = V4L2_BUF_FLAG_MAPPED | (meta.error ? V4L2_BUF_FLAG_ERROR : 0);
        return 0;
    }
    case VIDIOC_STREAMON:
        if (*static_cast<v4l2_buf_type*>(arg) != V4L2_BUF_TYPE_VIDEO_CAPTURE)
            return Refuse("VIDIOC_STREAMON of another buffer type");
        m_streaming = true;
        return 0;
    case VIDIOC_STREAMOFF:
        m_streaming = false;
        m_queued.clear();   // as a driver: every buffer comes back
        return 0;
    case VIDIOC_S_CTRL:
        // Recorded for SetControls in call order, without checking id or range.
        m_setControls.push_back(*static_cast<v4l2_control*>(arg));
        return 0;
    default:
        // ENOTTY is the errno an unknown ioctl request gets.
        errno = ENOTTY;
        return -1;
    }
}

// Each call allocates a fresh zeroed block owned by `m_mapped`, keyed by its start. Mapping an
// index twice points the buffer at the new block, while the old one still counts in Mapped() until
// unmapped.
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

// An unknown address, including one already unmapped, is counted rather than freed. A known one is
// freed and its buffer slot cleared, so a later QBUF of it is refused.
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

// Returns 1 at once for a bad or closed descriptor, an unplugged camera, or a frame or scene while
// streaming. Otherwise the timeout is counted as waited and 0 is returned, even if a frame was
// queued during the wait.
int FakeCameraSys::Poll(int fd, int timeoutUs, short* revents)
{
    *revents = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_polls;
        if (fd != FD || m_closed)
        {
            if (m_closed)
                ++m_afterClose;
            *revents = POLLNVAL;
            return 1;
        }
        if (m_unplugged)
        {
            *revents = POLLERR | POLLHUP;
            return 1;
        }
        if ((!m_frames.empty() || !m_scene.empty()) && m_streaming)
        {
            *revents = POLLIN;
            return 1;
        }
        m_waitedUs += timeoutUs;
        // `m_polling` stays raised across the unlocked sleep; with `realWaits` off, that window is
        // only the gap between the two locks.
        ++m_polling;
        m_cv.notify_all();
    }
    if (realWaits)
        std::this_thread::sleep_for(std::chrono::microseconds(timeoutUs));
    std::lock_guard<std::mutex> lock(m_mutex);
    --m_polling;
    return 0;
}

// Every attempt is counted, and a second close of the same descriptor fails with EBADF.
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

// Counts the time always and sleeps only with `realWaits`, so tests run fast while WaitedUs still
// shows the delays asked for.
void FakeCameraSys::SleepUs(int us)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_waitedUs += us;
    }
    if (realWaits)
        std::this_thread::sleep_for(std::chrono::microseconds(us));
}

// The count includes failed and refused calls, since Ioctl counts before any check.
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

int FakeCameraSys::Polls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_polls;
}

std::vector<std::string> FakeCameraSys::Violations() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_violations;
}

v4l2_format FakeCameraSys::AskedFormat() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_askedFormat;
}

v4l2_streamparm FakeCameraSys::AskedParm() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_askedParm;
}

v4l2_requestbuffers FakeCameraSys::AskedBuffers() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_askedBuffers;
}

int FakeCameraSys::Opens() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_opens;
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

// Returns true at once if a Poll is already inside its wait, else whether one entered it within
// `ms`.
bool FakeCameraSys::WaitPolling(int ms)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return m_polling > 0; });
}

// `m_opens` counts every successful Open since construction, across Unplug and Replug.
bool FakeCameraSys::WaitOpens(int n, int ms)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return m_opens >= n; });
}
}
