/*
 * Runs the install and its uninstall command into a staged folder through DESTDIR, keeping each
 * run's combined output for the tests and replacing the previous run's.
 */
#include "StagedInstall.h"

#include <cstdlib>
#include <sys/wait.h>

namespace install_test
{
int StagedInstall::Run(const std::string& command)
{
    // The log sits beside the stage, not inside it, so it never counts among the files an install
    // leaves.
    const std::string log = m_stage.path() + ".log";
    const int status = std::system((command + " >" + log + " 2>&1").c_str());
    m_output = th::ReadFile(log);
    std::remove(log.c_str());
    // Returns -1 when a signal ended the shell rather than an exit.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int StagedInstall::Install()
{
    // Bounded: an install that hangs (on a FIFO) fails instead of the suite.
    return Run("DESTDIR=" + m_stage.path() + " timeout -k 5 60 cmake --install " + th::BinaryDir());
}

int StagedInstall::Remove(const std::string& options)
{
    return Run("DESTDIR=" + m_stage.path() + " sh " + Path(kRoot + "/NUK/uninstall") + " " + options);
}
}
