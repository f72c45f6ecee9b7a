// The application object's own state, which every thread reaches: the
// running work thread, the timers and the screen size. It calls no server,
// link or notifier: those are made and ended in KVBoardAppStart.cpp.
#include "KVBoardApp.h"

#include "KVBoardWorkBase.h"

#include <wx/settings.h>

#include <cstdio>

wxBEGIN_EVENT_TABLE(CKVBoardApp, wxApp)
    EVT_SOCKET(ID_SOFT_SOCKET, CKVBoardApp::OnSocketEvent)
    EVT_MENU(ID_START_WHITEBOARD, CKVBoardApp::OnStartWhiteboard)
    EVT_MENU(ID_RUN_ORIENT, CKVBoardApp::OnRunOrient)
    EVT_MENU(ID_RUN_NOTTOUCH, CKVBoardApp::OnRunNotTouch)
    EVT_MENU(ID_START_RELEASE_TIMER, CKVBoardApp::OnStartTimer)
    EVT_MENU(ID_START_SIDEKEY_TIMER, CKVBoardApp::OnStartTimer)
    EVT_TIMER(ID_TIMER_RELEASE, CKVBoardApp::OnTimer)
    EVT_TIMER(ID_TIMER_SIDEKEY, CKVBoardApp::OnTimer)
    EVT_TIMER(ID_TIMER_LINK, CKVBoardApp::OnLinkRetry)
wxEND_EVENT_TABLE()

void CKVBoardApp::PostCommand(int kind)
{
    static const int ids[] = {ID_START_WHITEBOARD, ID_RUN_ORIENT, ID_START_RELEASE_TIMER, ID_START_SIDEKEY_TIMER,
                              ID_RUN_NOTTOUCH};
    if (kind < 0 || kind >= static_cast<int>(sizeof(ids) / sizeof(ids[0])))
        return;
    QueueEvent(new wxCommandEvent(wxEVT_MENU, ids[kind]));
}

void CKVBoardApp::StopTimer(int which)
{
    // Queued behind any start posted before it, so the stop wins.
    CallAfter([this, which] {
        if (which == TIMER_RELEASE)
            m_timerRelease.Stop();
        else if (which == TIMER_SIDEKEY)
            m_timerSidekey.Stop();
    });
}

void CKVBoardApp::GetScreenSize(int& width, int& height)
{
    width = m_iScreenWidth.load();
    height = m_iScreenHeight.load();
}

bool CKVBoardApp::RefreshScreenSize()
{
    // The whole X screen, every monitor of an extended desktop, as the
    // calibration tool draws its targets on it.
    const int width = wxSystemSettings::GetMetric(wxSYS_SCREEN_X);
    const int height = wxSystemSettings::GetMetric(wxSYS_SCREEN_Y);
    if (width <= 0 || height <= 0)
        return false;
    const bool changed = m_iScreenWidth.exchange(width) != width;
    return m_iScreenHeight.exchange(height) != height || changed;
}

void CKVBoardApp::OnStartTimer(wxCommandEvent& event)
{
    if (event.GetId() == ID_START_RELEASE_TIMER)
        m_timerRelease.StartOnce(RELEASE_TIMER_MS);
    else if (event.GetId() == ID_START_SIDEKEY_TIMER)
        m_timerSidekey.StartOnce(SIDEKEY_TIMER_MS);
}

void CKVBoardApp::OnTimer(wxTimerEvent& event)
{
    const int which = event.GetId() == ID_TIMER_RELEASE   ? TIMER_RELEASE
                      : event.GetId() == ID_TIMER_SIDEKEY ? TIMER_SIDEKEY
                                                          : -1;
    std::lock_guard<std::recursive_mutex> lock(m_workMutex);
    if (m_pWork && which >= 0)
        m_pWork->QueueTimerEvent(which);
}

void CKVBoardApp::LogLine(int mode, const wxString& text, int value)
{
    std::printf("**KVLog**%s", static_cast<const char*>(text.mb_str()));
    if (mode == 1)
        std::printf("----->  :%d", value);
    else if (mode == 2)
        std::printf("----->  :%s", value ? "True" : "False");
    std::printf("\n");
}

void CKVBoardApp::SetContactCount(int n)
{
    std::lock_guard<std::recursive_mutex> lock(m_workMutex);
    if (m_pWork)
        m_pWork->SetContactCount(n);
}

bool CKVBoardApp::IsWorkRunning()
{
    std::lock_guard<std::recursive_mutex> lock(m_workMutex);
    return m_pWork && m_bRunning;
}

bool CKVBoardApp::SendWorkCommand(int code, int value)
{
    std::lock_guard<std::recursive_mutex> lock(m_workMutex);
    return m_pWork && m_pWork->Command(code, value);
}

int CKVBoardApp::RunningBoardType()
{
    // No work lock: the announcement asks for it from threads that may hold
    // locks which the main thread takes inside the work lock.
    return m_iRunningType.load();
}

void CKVBoardApp::ReloadConversion()
{
    // The screen size is read on the main thread, then the work thread
    // rebuilds its conversion with it.
    CallAfter([this] {
        RefreshScreenSize();
        PostConversionReload();
    });
}

void CKVBoardApp::PostConversionReload()
{
    std::lock_guard<std::recursive_mutex> lock(m_workMutex);
    if (CKVBoardWorkBase* work = m_pWork)
        work->PostToWork([work] { work->ReloadConversion(); });
}
