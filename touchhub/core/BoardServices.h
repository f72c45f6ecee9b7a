#pragma once

#include <wx/string.h>

#include <atomic>

// What board code (work thread, helpers) asks of the application object.
// CKVBoardApp implements it; tests install a recorder.
class CBoardServices
{
public:
    virtual ~CBoardServices() = default;

    // Kinds of PostCommand.
    enum { CMD_START_WHITEBOARD = 0, CMD_RUN_ORIENT = 1, CMD_START_RELEASE_TIMER = 2,
           CMD_START_SIDEKEY_TIMER = 3, CMD_RUN_NOTTOUCH = 4 };
    // Timers that work-thread code may stop, and their one-shot lengths.
    enum { TIMER_RELEASE = 0, TIMER_SIDEKEY = 1 };
    enum { RELEASE_TIMER_MS = 100, SIDEKEY_TIMER_MS = 500 };

    virtual void PostCommand(int kind) = 0;
    virtual void SendToClient(const wxString& text) = 0;
    virtual void OnSend(const char* bytes, int length) = 0;
    virtual void SendConnectToSoft(bool on) = 0;
    virtual bool CreateDualSock(int port) = 0;
    virtual void SendDualPointer(int cmd, int x, int y) = 0;
    virtual void SendDualValues(int a, int b, int c, int d) = 0;
    virtual void DestroyDualSock() = 0;
    virtual void ReloadConversion() = 0;
    // Safe from any thread: the stop is carried out on the main thread, and a
    // start posted earlier is cancelled.
    virtual void StopTimer(int which) = 0;
    // Screen size in pixels, as the main thread last read it.
    virtual void GetScreenSize(int& width, int& height) = 0;
};

// Services that do nothing but serve a fixed screen size: what is in force
// when nothing is installed (size 0x0), and a base for programs that only
// need a screen.
class CFixedScreenServices : public CBoardServices
{
public:
    CFixedScreenServices(int width, int height) : m_iWidth(width), m_iHeight(height) {}
    void PostCommand(int) override {}
    void SendToClient(const wxString&) override {}
    void OnSend(const char*, int) override {}
    void SendConnectToSoft(bool) override {}
    bool CreateDualSock(int) override { return false; }
    void SendDualPointer(int, int, int) override {}
    void SendDualValues(int, int, int, int) override {}
    void DestroyDualSock() override {}
    void ReloadConversion() override {}
    void StopTimer(int) override {}
    void GetScreenSize(int& width, int& height) override
    {
        width = m_iWidth;
        height = m_iHeight;
    }

private:
    int m_iWidth;
    int m_iHeight;
};

namespace BoardServicesInForce
{
// The installed services, none before start-up and after shut-down.
extern std::atomic<CBoardServices*> g_pInstalled;
// In force when nothing is installed.
CBoardServices& None();
}

// The services in force (the application object, or a test's recorder).
// Inline: board code asks for them several times a report.
inline CBoardServices& BoardServices()
{
    CBoardServices* s = BoardServicesInForce::g_pInstalled.load();
    return s ? *s : BoardServicesInForce::None();
}
void SetBoardServices(CBoardServices* services);
