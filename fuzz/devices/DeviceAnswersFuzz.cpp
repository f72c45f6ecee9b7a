// A controller's answers as the device layer sees them: the framed HID read
// over whatever the library returned, and the model query over any replies.
#include "DeviceBase.h"
#include "HidFraming.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
// Replies taken from the fuzz input: a count byte, then up to 8 bytes.
class InputDevice : public CDeviceBase
{
public:
    InputDevice(const DeviceInfo& info, const uint8_t* data, size_t size) : CDeviceBase(info), m_data(data), m_size(size) {}
    bool Open() override { return true; }
    bool Init() override { return true; }
    void Close() override {}
    int Read(unsigned char* buffer, int length) override
    {
        if (m_at >= m_size)
            return -1;
        const int result = static_cast<int>(m_data[m_at++] % 12) - 2;   // -2 .. 9
        const size_t n = m_size - m_at < static_cast<size_t>(length) ? m_size - m_at : static_cast<size_t>(length);
        std::memcpy(buffer, m_data + m_at, n);
        m_at += n;
        return result;
    }
    int Write(const unsigned char*, int length) override { return length; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    // Framing: the library's count (any int) over a frame of input bytes.
    unsigned char frame[HidFraming::BUFFER_SIZE] = {};
    std::memcpy(frame, data + 2, size - 2 < sizeof(frame) ? size - 2 : sizeof(frame));
    const int length = data[0] % (HidFraming::MAX_DATA + 1);
    const int got = static_cast<int>(static_cast<int8_t>(data[1]));
    unsigned char out[HidFraming::MAX_DATA];
    const int r = HidFraming::Unframe(frame, got < length + 3 ? got : length + 2, out, length);
    if (r > length + 2)
        __builtin_trap();

    // Model query: board type 28..33 from the first byte.
    DeviceInfo info;
    info.kind = KIND_HID;
    info.type = 28 + data[0] % 6;
    InputDevice dev(info, data + 1, size - 1);
    const bool ok = dev.DetectModel();
    const int t = dev.m_info.type;
    if (ok && info.type >= 30 && info.type <= 32 && !(t == 0 || t == 1 || t == 2 || t == 4 || t == 25 || t == 26 || t == 32))
        __builtin_trap();
    return 0;
}
