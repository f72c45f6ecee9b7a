/*
 * Gives a benchmark an X display: a non-empty DISPLAY is kept as it is; otherwise an Xvfb is
 * started through the tests' helper and named in DISPLAY, and that server is stopped and reaped
 * when the object is destroyed.
 */
#include "PrivateDisplay.h"

#include "TestSupport.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>

namespace bench
{
CPrivateDisplay::CPrivateDisplay(int width, int height)
{
    const char* given = std::getenv("DISPLAY");
    if (given && *given)
    {
        m_name = given;
        return;
    }
    m_name = th::StartXvfb(width, height, &m_pid);
    if (m_name.empty())
    {
        std::printf("no DISPLAY, and no Xvfb could be started\n");
        // A failed start may still leave a process behind, so it is stopped and reaped here.
        // Setting m_pid to -1 then makes the destructor skip it.
        if (m_pid > 0)
        {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        m_pid = -1;
        return;
    }
    // The name goes into DISPLAY so that later X connections and child processes reach the private
    // server.
    setenv("DISPLAY", m_name.c_str(), 1);
    std::printf("private Xvfb on %s, %dx%d\n", m_name.c_str(), width, height);
}

CPrivateDisplay::~CPrivateDisplay()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
}
}
