// The service's application object in the test process (GTK, on the suite's
// Xvfb), without OnInit: each test starts what it needs. The IPC server is
// served by wx's GUI event loop, as in the service.
#include "KVBoardApp.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include <cstdlib>

CKVBoardApp& wxGetApp() { return *static_cast<CKVBoardApp*>(wxApp::GetInstance()); }

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    th::TempDir lockDir;
    CKVBoardApp::SetLockFolder(lockDir.path());
    wxApp::SetInstance(new CKVBoardApp);
    if (!wxEntryStart(argc, argv))
        return 2;
    wxEventLoopBase* loop = wxApp::GetInstance()->GetTraits()->CreateEventLoop();
    wxEventLoopBase::SetActive(loop);
    const int rc = RUN_ALL_TESTS();
    wxEventLoopBase::SetActive(nullptr);
    delete loop;
    wxEntryCleanup();
    return rc;
}
