/*
 * Captures YUYV frames from a V4L2 device through memory-mapped buffers, with every system call
 * going through m_sys. Open runs OpenDevice, InitDevice and StartCapturing in that order and
 * undoes everything on any failure. WaitFrame polls, and Get dequeues a buffer, copies a whole
 * frame into m_pFrame and queues the buffer again. GetRGB and GetGray then turn m_pFrame into
 * three bytes per pixel. A removal or a long run without frames makes Lose close the stream, and
 * later WaitFrame calls reopen it with a growing wait.
 */
#include "cameraV4L2.h"

#include "KVLog.h"

#include <linux/videodev2.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace
{
// The order here fixes what each control index means: 0 is brightness and 6 is absolute exposure.
const unsigned int kControlIds[CAM_CTRL_COUNT] = {
    V4L2_CID_BRIGHTNESS, V4L2_CID_CONTRAST, V4L2_CID_SATURATION, V4L2_CID_HUE,
    V4L2_CID_SHARPNESS,  V4L2_CID_GAIN,     V4L2_CID_EXPOSURE_ABSOLUTE,
};

constexpr int kRequestedBuffers = 4;

unsigned char Clamp(int v) { return static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v); }

std::string FourCC(unsigned int f)
{
    std::string s;
    for (int i = 0; i < 4; ++i)
    {
        // Takes the lowest byte first, as the four characters of a pixel format; unprintable bytes
        // show as '?'.
        const char c = static_cast<char>((f >> (8 * i)) & 0xFF);
        s += (c >= 32 && c < 127) ? c : '?';
    }
    return s;
}

void Err(const std::string& line)
{
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}
}

CameraV4L2::CameraV4L2(CCameraSys& sys) : m_sys(sys)
{
    for (int i = 0; i < CAM_CTRL_COUNT; ++i)
        m_ctrl[i].id = kControlIds[i];
}

CameraV4L2::~CameraV4L2()
{
    // The count of skipped frames is reported once more before closing.
    if (m_iSkipped > 0)
        Say("camera " + m_pszPath + " closed");
    CloseAll();
    // An Open that failed half-way has released already; this finds nothing.
    ReleaseDevice(false);
}

int CameraV4L2::XIoctl(int fd, unsigned long request, void* arg)
{
    int r = -1;
    // An ioctl cut short by a signal is repeated, up to IOCTL_MAX_CALLS times. Any other result
    // ends the loop and is returned, with errno left for the caller.
    for (int call = 0; call < IOCTL_MAX_CALLS; ++call)
    {
        r = m_sys.Ioctl(fd, request, arg);
        if (r != -1 || errno != EINTR)
            break;
    }
    return r;
}

void CameraV4L2::PrintErrno(const char* name)
{
    const int e = errno;
    std::printf("%s error %d, %s\n", name, e, std::strerror(e));
    std::fflush(stdout);
}

bool CameraV4L2::Open(const char* path, int width, int height, int fps)
{
    m_iFailUs = 0;
    if (m_bStreaming)
        CloseAll();
    // Also frees a descriptor or mappings held while not streaming.
    ReleaseDevice(false);
    m_iWidth = width;
    m_iHeight = height;
    m_iFps = fps;
    // Two pixels share each four-byte YUYV group, so the last pixel of an odd width is not
    // converted.
    m_iHalfWidth = width / 2;
    m_pszPath = path ? path : "";
    if (width <= 0 || height <= 0 || fps <= 0)
        return false;
    // Four bytes per pixel, twice the two of a packed YUYV frame.
    m_pFrame.assign(static_cast<std::size_t>(width) * height * 4, 0);

    const bool ok = OpenDevice() && InitDevice() && StartCapturing();
    if (!ok)
    {
        // The path is cleared too, so a failed camera names none; Lose has kept its own copy for
        // Reopen.
        ReleaseDevice(false);
        m_pFrame.clear();
        m_pFrame.shrink_to_fit();
        m_pszPath.clear();
        return false;
    }
    m_bStreaming = true;
    return true;
}

bool CameraV4L2::OpenDevice()
{
    const char* path = m_pszPath.c_str();
    struct stat st{};
    if (m_sys.Stat(path, &st) == -1)
    {
        const int e = errno;
        Err("Cannot identify '" + m_pszPath + "' :" + std::to_string(e) + ", " + std::strerror(e));
        return false;
    }
    if (!S_ISCHR(st.st_mode))
    {
        Err(m_pszPath + " is no device");
        return false;
    }
    // Opened non-blocking, so a dequeue with no frame ready returns at once instead of waiting;
    // WaitFrame's poll does the waiting.
    m_fd = m_sys.Open(path, O_RDWR | O_NONBLOCK);
    if (m_fd == -1)
    {
        const int e = errno;
        Err("Cannot open '" + m_pszPath + "' :" + std::to_string(e) + ", " + std::strerror(e));
        return false;
    }
    return true;
}

bool CameraV4L2::InitDevice()
{
    v4l2_capability cap{};
    if (XIoctl(m_fd, VIDIOC_QUERYCAP, &cap) == -1)
    {
        if (errno == EINVAL)
            Err(m_pszPath + " is no V4L2 device");
        else
            PrintErrno("VIDIOC_QUERYCAP");
        return false;
    }
    if (!(cap.capabilities & V4L2_CAP_VIDEO_CAPTURE))
    {
        Err(m_pszPath + " is no video capture device");
        return false;
    }
    if (!(cap.capabilities & V4L2_CAP_STREAMING))
    {
        Err(m_pszPath + " does not support streaming i/o");
        return false;
    }

    v4l2_cropcap cropcap{};
    cropcap.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // Cropping to the default rectangle is best effort: a device that lacks or refuses cropping
    // still goes on.
    if (XIoctl(m_fd, VIDIOC_CROPCAP, &cropcap) == 0)
    {
        v4l2_crop crop{};
        crop.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        crop.c = cropcap.defrect;
        XIoctl(m_fd, VIDIOC_S_CROP, &crop);
    }

    v4l2_format fmt{};
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    fmt.fmt.pix.width = static_cast<unsigned int>(m_iWidth);
    fmt.fmt.pix.height = static_cast<unsigned int>(m_iHeight);
    fmt.fmt.pix.pixelformat = V4L2_PIX_FMT_YUYV;
    fmt.fmt.pix.field = V4L2_FIELD_INTERLACED;
    if (XIoctl(m_fd, VIDIOC_S_FMT, &fmt) == -1)
    {
        PrintErrno("VIDIOC_S_FMT");
        return false;
    }
    // The driver may answer with another format or size; the conversion and
    // the image thread know only the one asked for.
    if (fmt.fmt.pix.pixelformat != V4L2_PIX_FMT_YUYV || fmt.fmt.pix.width != static_cast<unsigned int>(m_iWidth)
        || fmt.fmt.pix.height != static_cast<unsigned int>(m_iHeight))
    {
        Err(m_pszPath + " granted " + FourCC(fmt.fmt.pix.pixelformat) + " " + std::to_string(fmt.fmt.pix.width) + "x"
            + std::to_string(fmt.fmt.pix.height) + ", not YUYV " + std::to_string(m_iWidth) + "x"
            + std::to_string(m_iHeight));
        return false;
    }
    // Rows may be padded; a frame needs every row's bytes.
    m_iStride = std::max<std::size_t>(fmt.fmt.pix.bytesperline, static_cast<std::size_t>(m_iWidth) * 2);
    m_iFrameBytes = m_iStride * static_cast<std::size_t>(m_iHeight);

    v4l2_streamparm parm{};
    parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    parm.parm.capture.timeperframe.numerator = 1;
    // Asks for one frame every 1/fps seconds; the rate the driver grants is not checked.
    parm.parm.capture.timeperframe.denominator = static_cast<unsigned int>(m_iFps);
    if (XIoctl(m_fd, VIDIOC_S_PARM, &parm) == -1)
    {
        PrintErrno("VIDIOC_S_PARM");
        return false;
    }

    QueryControls();
    return InitMmap();
}

void CameraV4L2::QueryControls()
{
    for (int i = 0; i < CAM_CTRL_COUNT; ++i)
    {
        v4l2_queryctrl q{};
        q.id = m_ctrl[i].id;
        if (XIoctl(m_fd, VIDIOC_QUERYCTRL, &q) == -1)
        {
            if (errno == EINVAL)
                std::printf("%d is not supported\n", i);
            else
                std::printf("%d error\n", i);
            std::fflush(stdout);
            // An unsupported control gets all three bounds set to 0, so SetControl accepts only 0
            // for it.
            m_ctrl[i].maximum = m_ctrl[i].minimum = m_ctrl[i].defaultValue = 0;
            continue;
        }
        m_ctrl[i].maximum = q.maximum;
        m_ctrl[i].minimum = q.minimum;
        m_ctrl[i].defaultValue = q.default_value;
    }
}

bool CameraV4L2::InitMmap()
{
    v4l2_requestbuffers req{};
    req.count = kRequestedBuffers;
    req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    req.memory = V4L2_MEMORY_MMAP;
    if (XIoctl(m_fd, VIDIOC_REQBUFS, &req) == -1)
    {
        if (errno == EINVAL)
            Err(m_pszPath + " does not support memory mapping");
        else
            PrintErrno("VIDIOC_REQBUFS");
        return false;
    }
    // The driver may lower the count, and fewer than two buffers is refused.
    if (req.count < 2)
    {
        Err("Insufficient buffer memory on " + m_pszPath);
        return false;
    }
    // A driver may grant more than asked; only what was asked is used.
    const unsigned int count = std::min<unsigned int>(req.count, kRequestedBuffers);
    m_pBuffers.assign(count, Buffer{});
    m_iBuffers = 0;
    for (unsigned int i = 0; i < count; ++i)
    {
        v4l2_buffer buf{};
        buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buf.memory = V4L2_MEMORY_MMAP;
        buf.index = i;
        if (XIoctl(m_fd, VIDIOC_QUERYBUF, &buf) == -1)
        {
            PrintErrno("VIDIOC_QUERYBUF");
            return false;
        }
        void* start = m_sys.Mmap(buf.length, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, buf.m.offset);
        if (start == MAP_FAILED)
        {
            PrintErrno("mmap");
            return false;
        }
        m_pBuffers[i].start = start;
        m_pBuffers[i].length = buf.length;
        // m_iBuffers counts only mapped buffers, so after a failure part-way ReleaseDevice unmaps
        // just those.
        ++m_iBuffers;
    }
    return true;
}

bool CameraV4L2::StartCapturing()
{
    // Every mapped buffer is handed to the driver to fill before streaming starts.
    for (int i = 0; i < m_iBuffers; ++i)
    {
        v4l2_buffer buf{};
        buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buf.memory = V4L2_MEMORY_MMAP;
        buf.index = static_cast<unsigned int>(i);
        if (XIoctl(m_fd, VIDIOC_QBUF, &buf) == -1)
        {
            PrintErrno("VIDIOC_QBUF");
            return false;
        }
    }
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (XIoctl(m_fd, VIDIOC_STREAMON, &type) == -1)
    {
        PrintErrno("VIDIOC_STREAMON");
        return false;
    }
    return true;
}

void CameraV4L2::ReleaseDevice(bool report)
{
    for (int i = 0; i < m_iBuffers; ++i)
    {
        // With report set, the first failed unmap is printed and the loop stops there. Without it,
        // every buffer is tried and failures pass silently.
        if (m_sys.Munmap(m_pBuffers[i].start, m_pBuffers[i].length) == -1 && report)
        {
            PrintErrno("munmap");
            break;
        }
    }
    m_pBuffers.clear();
    m_iBuffers = 0;
    if (m_fd != -1)
    {
        if (m_sys.Close(m_fd) == -1 && report)
            PrintErrno("close");
        m_fd = -1;
    }
}

bool CameraV4L2::CloseAll()
{
    if (!m_bStreaming)
        return true;
    // The flag is cleared first, so a second call or WaitFrame sees the stream as closed even when
    // STREAMOFF fails.
    m_bStreaming = false;
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (XIoctl(m_fd, VIDIOC_STREAMOFF, &type) == -1)
        PrintErrno("VIDIOC_STREAMOFF");
    ReleaseDevice(true);
    return true;
}

unsigned char* CameraV4L2::Get()
{
    v4l2_buffer buf{};
    buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buf.memory = V4L2_MEMORY_MMAP;
    if (XIoctl(m_fd, VIDIOC_DQBUF, &buf) == -1)
    {
        // ENODEV marks the device as removed, and the flag stays set until Lose. Other errors,
        // such as no frame ready yet on the non-blocking descriptor, only give nullptr.
        m_bGone = m_bGone || errno == ENODEV;
        return nullptr;
    }
    if (buf.index >= static_cast<unsigned int>(m_iBuffers))
        return nullptr;
    const Buffer& b = m_pBuffers[buf.index];
    // A short frame would keep the previous frame's bottom rows, a flagged
    // one is damaged: both go back unused.
    const std::size_t used = std::min<std::size_t>(buf.bytesused, b.length);
    const bool whole = !(buf.flags & V4L2_BUF_FLAG_ERROR) && used >= m_iFrameBytes;
    if (!whole)
        ++m_iSkipped;
    else if (m_iStride == static_cast<std::size_t>(m_iWidth) * 2)
        // Never more than the frame buffer holds, whatever the driver mapped.
        std::memcpy(m_pFrame.data(), b.start, std::min(used, m_pFrame.size()));
    else
    {
        const std::size_t row = static_cast<std::size_t>(m_iWidth) * 2;
        // Rows are packed in m_pFrame but read at stride offsets from the buffer: row y starts at
        // y × 1280 in the frame and at y × 1344 in a padded buffer.
        for (int y = 0; y < m_iHeight; ++y)
            std::memcpy(m_pFrame.data() + y * row, static_cast<const unsigned char*>(b.start) + y * m_iStride, row);
    }
    // Every dequeued buffer, used or skipped, goes back to the driver, or the stream would run out
    // of buffers.
    if (XIoctl(m_fd, VIDIOC_QBUF, &buf) == -1)
    {
        m_bGone = m_bGone || errno == ENODEV;
        return nullptr;
    }
    return whole ? m_pFrame.data() : nullptr;
}

void CameraV4L2::Say(const std::string& line)
{
    std::string text = line;
    // The count covers the frames skipped since the last message, then starts again from zero.
    if (m_iSkipped > 0)
        text += "; " + std::to_string(m_iSkipped) + " short or flagged frames skipped";
    m_iSkipped = 0;
    KVLog::Tagged("%s", text.c_str());
}

void CameraV4L2::Lose(const char* why)
{
    // The path is saved before closing, because a failed reopen through Open clears m_pszPath.
    m_strLostPath = m_pszPath;
    CloseAll();
    // The removal flag is dropped so the reopened stream starts clean, and m_iClosedUs restarts
    // the wait before the next try.
    m_bGone = false;
    m_bLost = true;
    m_iClosedUs = 0;
    ++m_iLost;
    Say("camera " + m_strLostPath + " " + why + ": stream closed, opening it again in "
        + std::to_string(m_iReopenUs / 1000000) + " s");
}

bool CameraV4L2::Reopen(int waitUs, long long budgetUs, long long& elapsedUs)
{
    // Each step is one poll wait plus a millisecond, the same unit WaitFrame counts in.
    const int step = waitUs + 1000;
    // m_iClosedUs carries over between calls, so the wait adds up over several WaitFrame calls.
    // With waitUs 9000 and a 30 ms budget, each call sleeps three 10 ms steps; a 2 s wait then
    // takes 67 calls, and the open is tried in the 67th.
    while (m_iClosedUs < m_iReopenUs)
    {
        if (elapsedUs >= budgetUs)
            return false;
        m_sys.SleepUs(step);
        m_iClosedUs += step;
        elapsedUs += step;
    }
    const std::string path = m_strLostPath;
    if (Open(path.c_str(), m_iWidth, m_iHeight, m_iFps))
    {
        m_bLost = false;
        ++m_iReopened;
        Say("camera " + path + " streams again");
        return true;
    }
    // A failed try doubles the wait, up to REOPEN_MOST_US. The wait falls back to REOPEN_FIRST_US
    // only once a frame arrives.
    m_iReopenUs = std::min(m_iReopenUs * 2, REOPEN_MOST_US);
    m_iClosedUs = 0;
    Say("camera " + path + " did not open; next try in " + std::to_string(m_iReopenUs / 1000000) + " s");
    return false;
}

bool CameraV4L2::WaitFrame(int waitUs, int budgetMs)
{
    const long long budgetUs = static_cast<long long>(budgetMs) * 1000;
    long long elapsedUs = 0;
    // A stream opened again gives its frames from the next call on, so that
    // the caller sees the new start before them.
    if (!m_bStreaming)
    {
        if (m_bLost)
            Reopen(waitUs, budgetUs, elapsedUs);
        return false;
    }
    for (;;)
    {
        short revents = 0;
        // An error or hang-up wakes the wait too; the dequeue tells which.
        if (m_sys.Poll(m_fd, waitUs, &revents) > 0 && Get())
        {
            // A good frame clears the run of failures and resets the reopen wait.
            m_iFailUs = 0;
            m_iReopenUs = REOPEN_FIRST_US;
            return true;
        }
        if (m_bGone)
        {
            Lose("has gone");
            return false;
        }
        m_sys.SleepUs(1000);
        // Each failed round counts as waitUs plus the 1 ms sleep, whether or not poll waited its
        // full time. m_iFailUs carries over between calls until a frame arrives or Open resets it.
        m_iFailUs += waitUs + 1000;
        if (m_iFailUs > FAIL_CLOSE_US)
        {
            Lose("gave no frame for 1 s");
            return false;
        }
        elapsedUs += waitUs + 1000;
        // Past the budget the call gives up without closing the stream; the failure time keeps
        // counting on the next call.
        if (elapsedUs > budgetUs)
            return false;
    }
}

void CameraV4L2::GetRGB(unsigned char* destination)
{
    if (m_pFrame.empty())
        return;
    const unsigned char* in = m_pFrame.data();
    unsigned char* out = destination;
    // Each group of Y0 U Y1 V gives two RGB pixels, so destination must hold width × height × 3
    // bytes.
    const int groups = m_iHalfWidth * m_iHeight;
    for (int i = 0; i < groups; ++i, in += 4, out += 6)
    {
        const int y0 = in[0];
        const int u = in[1] - 128;
        const int y1 = in[2];
        const int v = in[3] - 128;
        // Uses integer approximations, with U and V centred on 128: r ≈ 1.5 V, g ≈ 0.375 U + 0.75
        // V, b ≈ 2.02 U. Example: Y0 100, U 128 and V 200 give v 72, r 108 and g 54, so the pixel
        // is 208, 46, 100. With Y0 at 200, red would be clamped from 308 to 255.
        const int r = (3 * v) >> 1;
        const int g = (3 * u + 6 * v) >> 3;
        const int b = (129 * u) >> 6;
        out[0] = Clamp(y0 + r);
        out[1] = Clamp(y0 - g);
        out[2] = Clamp(y0 + b);
        out[3] = Clamp(y1 + r);
        out[4] = Clamp(y1 - g);
        out[5] = Clamp(y1 + b);
    }
}

void CameraV4L2::GetGray(unsigned char* destination)
{
    if (m_pFrame.empty())
        return;
    // Zeroing first covers the bytes the loop does not write, such as the last pixel of an odd
    // width.
    std::memset(destination, 0, static_cast<std::size_t>(m_iWidth) * m_iHeight * 3);
    const unsigned char* in = m_pFrame.data();
    unsigned char* out = destination;
    const int groups = m_iHalfWidth * m_iHeight;
    for (int i = 0; i < groups; ++i, in += 4, out += 6)
    {
        out[0] = out[1] = out[2] = in[0];
        out[3] = out[4] = out[5] = in[2];
    }
}

bool CameraV4L2::SetControl(int index, int value)
{
    if (!ValidIndex(index))
        return false;
    // Values outside the bounds that QueryControls read are refused before any ioctl.
    if (value > m_ctrl[index].maximum || value < m_ctrl[index].minimum)
        return false;
    v4l2_control c{};
    c.id = m_ctrl[index].id;
    c.value = value;
    if (m_sys.Ioctl(m_fd, VIDIOC_S_CTRL, &c) == -1)
    {
        std::fprintf(stderr, "%derror setting\n", index);
        std::fflush(stderr);
        return false;
    }
    return true;
}

// An index that ValidIndex refuses gives -1.
int CameraV4L2::GetControlMin(int index) { return ValidIndex(index) ? m_ctrl[index].minimum : -1; }
int CameraV4L2::GetControlMax(int index) { return ValidIndex(index) ? m_ctrl[index].maximum : -1; }
int CameraV4L2::GetControlDefault(int index) { return ValidIndex(index) ? m_ctrl[index].defaultValue : -1; }
