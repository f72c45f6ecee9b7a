#pragma once

// What both fuzzers of the infrared frame share: a device that answers from
// the fuzz input, a clock that never waits, a pointer that goes nowhere and
// a private folder with the board's settings.
#include "FuzzBoardSupport.h"
#include "BoardDoubles.h"
#include "DeviceBase.h"
#include "KVClock.h"
#include "MouseCtrlBase.h"

#include <wx/init.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace nufuzz
{
inline fuzzboard::NoWaitClock& Clock()
{
    static fuzzboard::NoWaitClock clock;
    return clock;
}

class SilentMouse : public fuzzboard::SilentMouse
{
public:
    SilentMouse() : fuzzboard::SilentMouse(WorkType()) {}

private:
    // Made once: the reset of every input remakes the pointer control.
    static const wxString& WorkType()
    {
        static const wxString s_type("KVBoardWorkNU");
        return s_type;
    }
};

// Reads take chunks of the input: a control byte, then 16 frame bytes.
// Control bit 0 seals the frame with its check byte; bits 1-2 pick the read
// result (full, full, a time-out, short or an error). A time-out takes the
// read time-out on the clock, as on a real line. Past the input every read
// times out. Never three errors in a row, unless errorsGone is set.
class FuzzDevice : public CDeviceBase
{
public:
    explicit FuzzDevice(const DeviceInfo& info) : CDeviceBase(info) {}
    void Feed(const std::uint8_t* data, std::size_t size, bool errorsGone)
    {
        m_data = data;
        m_size = size;
        m_at = 0;
        m_errors = 0;
        m_bErrorsGone = errorsGone;
        m_last = 0;
    }
    bool Exhausted() const { return m_at >= m_size; }
    unsigned char LastControl() const { return m_last; }
    // The next chunk's control byte without taking the chunk.
    int PeekControl() const { return m_at < m_size ? m_data[m_at] : -1; }

    bool Open() override { return true; }
    bool Init() override { return true; }
    void Close() override {}
    int Read(unsigned char* buffer, int length) override
    {
        if (m_at >= m_size || length < 16)
            return TimeOut();
        const unsigned char control = m_data[m_at];
        unsigned char frame[16] = {};
        const std::size_t n = m_size - m_at - 1 < 16 ? m_size - m_at - 1 : 16;
        std::memcpy(frame, m_data + m_at + 1, n);
        m_at += 17;
        m_last = control;
        if (control & 1)
        {
            unsigned char x = 0;
            for (int i = 0; i < 15; ++i)
                x ^= frame[i];
            frame[15] = x;
        }
        std::memcpy(buffer, frame, 16);
        switch ((control >> 1) & 3)
        {
        case 2:
            return TimeOut();
        case 3:
        {
            const int r = (control >> 3) & 0x0F;
            if (r == 15 && (m_bErrorsGone || m_errors < 2))
            {
                ++m_errors;
                return -1;
            }
            m_errors = 0;
            return r == 15 ? 0 : r;
        }
        default:
            m_errors = 0;
            return 16;
        }
    }
    // Control bits 3-5 of the last chunk read: 6 writes short, 7 fails.
    int Write(const unsigned char* data, int length) override
    {
        ++writes;
        if (length == 16)
            std::memcpy(lastWrite, data, 16);
        const int pick = (m_last >> 3) & 7;
        return pick == 7 ? -1 : pick == 6 ? length - 1 : length;
    }
    int writes = 0;
    unsigned char lastWrite[16] = {};

private:
    int TimeOut()
    {
        m_errors = 0;
        Clock().Pass(500);
        return 0;
    }
    const std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_at = 0;
    int m_errors = 0;
    bool m_bErrorsGone = false;
    unsigned char m_last = 0;
};

// The settings file of the frame.
inline std::string ConfigText(int gesture)
{
    th::BoardSettings s;
    s.gesture = gesture;
    s.softKeys = 1;
    s.recvSize = 3;
    return th::BoardConfigText("KVBoardWorkNU", s);
}

// Once per process: a private working folder with the settings file.
inline void SetUpOnce(int gesture)
{
    static bool done = false;
    if (done)
        return;
    done = true;
    static wxInitializer wx;
    fuzzboard::EnterFolder(Clock(), ConfigText(gesture));
    fuzzboard::Services();
}
}
