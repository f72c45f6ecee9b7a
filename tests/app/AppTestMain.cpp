#include "KVBoardApp.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/thread.h>

#include <cstdlib>

// What the toolkit keeps from its start-up (session bus, GLib) is not ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus\nleak:libglib\nleak:libgobject\nleak:libgio\nleak:libgtk\nleak:libgdk\n"
           "leak:libfontconfig\nleak:libX11\n";
}

// One application object for the whole run, with its lock in a folder of
// its own so that a running service (or another test) is not disturbed.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Test discovery runs without a display.
    if (testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    // The suite's Xvfb, when the test's environment did not name it.
    if (!std::getenv("DISPLAY"))
        setenv("DISPLAY", TH_TEST_DISPLAY, 1);
    th::TempDir lockDir;
    CKVBoardApp::SetLockFolder(lockDir.path());
    wxApp::SetInstance(new CKVBoardApp);
    if (!wxEntryStart(argc, argv))
        return 2;
    // wx makes some locks on first use (the thread-info list when a wx thread
    // ends, the log levels), behind a static guard that the race checker
    // cannot see in the uninstrumented library: make them here, before the
    // tests start threads from threads of their own.
    wxLog::IsAllowedTraceMask("thread");
    wxLog::GetComponentLevel("wx");
    {
        struct Warm : wxThread
        {
            Warm() : wxThread(wxTHREAD_JOINABLE) {}
            ExitCode Entry() override { return nullptr; }
        } warm;
        if (warm.Run() == wxTHREAD_NO_ERROR)
            warm.Wait();
    }
    int rc = RUN_ALL_TESTS();
    wxEntryCleanup();
    return rc;
}
