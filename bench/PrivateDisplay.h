#pragma once

// A benchmark that moves the X pointer runs on the display it is given, or,
// when DISPLAY is unset, on an Xvfb of its own (the tests' start), which it
// names in DISPLAY and stops at the end.
#include <string>
#include <sys/types.h>

namespace bench
{
class CPrivateDisplay
{
public:
    CPrivateDisplay(int width, int height);
    ~CPrivateDisplay();
    CPrivateDisplay(const CPrivateDisplay&) = delete;
    CPrivateDisplay& operator=(const CPrivateDisplay&) = delete;
    // A display to use: the one given or the one started.
    bool ok() const { return !m_name.empty(); }
    const std::string& name() const { return m_name; }
    bool started() const { return m_pid > 0; }

private:
    std::string m_name;
    pid_t m_pid = -1;
};
}
