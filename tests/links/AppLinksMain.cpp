#include "KVBoardApp.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <wx/init.h>

// The application object, set up without OnInit (no IPC server, no hot-plug
// thread); its single-instance lock lives in a folder of its own.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests (at build time) needs no display.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    th::TempDir lockDir;
    CKVBoardApp::SetLockFolder(lockDir.path());
    wxApp::SetInstance(new CKVBoardApp);
    if (!wxEntryStart(argc, argv))
        return 2;
    int rc = RUN_ALL_TESTS();
    wxEntryCleanup();
    return rc;
}

CKVBoardApp& wxGetApp() { return *static_cast<CKVBoardApp*>(wxApp::GetInstance()); }
