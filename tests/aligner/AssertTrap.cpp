// Loaded into a tool under test (LD_PRELOAD): any wx assertion ends the
// program with a line the test looks for, instead of a box that waits.
#include <wx/debug.h>
#include <wx/string.h>

#include <cstdio>
#include <unistd.h>

namespace
{
void Trap(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg)
{
    std::fprintf(stderr, "wx assertion failed: %s:%d %s: %s %s\n", static_cast<const char*>(file.utf8_str()), line,
                 static_cast<const char*>(func.utf8_str()), static_cast<const char*>(cond.utf8_str()),
                 static_cast<const char*>(msg.utf8_str()));
    std::fflush(stderr);
    _exit(70);
}

__attribute__((constructor)) void Install() { wxSetAssertHandler(Trap); }
}
