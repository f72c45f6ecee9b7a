/*
 * Starts program on its own, without a shell and without waiting, only when checkPath exists. It
 * logs and returns 0 when wxExecute gives no process id.
 */
#include "ProcessLaunch.h"

#include <wx/filefn.h>
#include <wx/utils.h>

#include <cstdio>

long StartIfPresent(const wxString& checkPath, const wxString& program)
{
    if (!wxFileExists(checkPath))
        return 0;
    const wxCharBuffer path = program.fn_str();
    const char* const argv[] = {path.data(), nullptr};
    long pid = wxExecute(argv, wxEXEC_ASYNC);
    if (pid <= 0)
    {
        std::printf("**KVLog**could not start %s\n", path.data());
        return 0;
    }
    return pid;
}
