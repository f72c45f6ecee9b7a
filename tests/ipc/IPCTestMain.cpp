// The IPC tests serve from this process's own wx event loop (a console
// one), while the client runs in a second process.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/socket.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    wxInitializer init;
    if (!init.IsOk() || !wxAppConsole::GetInstance())
        return 2;
    wxEventLoopBase* loop = wxAppConsole::GetInstance()->GetTraits()->CreateEventLoop();
    wxEventLoopBase::SetActive(loop);
    wxSocketBase::Initialize();
    const int rc = RUN_ALL_TESTS();
    wxEventLoopBase::SetActive(nullptr);
    delete loop;
    return rc;
}
