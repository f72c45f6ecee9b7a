#pragma once

// A desktop as users have it: an X server of the test's own (Xvfb,
// 1920x1080x24) with the openbox window manager, so that window placement,
// sizes under decorations and a close from the window manager are what a
// person meets. DISPLAY names it while it lives.
#include <string>
#include <sys/types.h>

namespace tools
{
class Desktop
{
public:
    Desktop() = default;
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // Starts the server and the window manager and waits until the manager
    // has announced itself on the root window and takes windows into its
    // frames; false (and why, on stderr) when either did not come. Both end
    // with the test program, however it ends.
    bool Start();
    void Stop();
    const std::string& display() const { return m_display; }

private:
    pid_t m_server = -1;
    pid_t m_manager = -1;
    std::string m_display;
};

// Sends WM_DELETE_WINDOW to a top-level window, as a window manager does
// for Alt+F4 or the close button.
bool CloseFromManager(unsigned long window);
}
