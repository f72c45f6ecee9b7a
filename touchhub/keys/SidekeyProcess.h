#pragma once

#include "BoardServices.h"
#include "PointD.h"

#include <wx/string.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <string_view>
#include <vector>

// Side-key processor: the 28 soft side-key zones in raw board units, their
// hit test, and key presses (soft, pen front/back, pen-board key codes)
// turned into command words for the whiteboard application, with a 500 ms
// double-press window.
class CSidekeyProcess
{
public:
    enum { ZONE_COUNT = 28, KEY_COUNT = 14, WINDOW_MS = CBoardServices::SIDEKEY_TIMER_MS };

    CSidekeyProcess(bool hasHardKeys, const wxString& workType);
    virtual ~CSidekeyProcess();

    CSidekeyProcess(const CSidekeyProcess&) = delete;
    CSidekeyProcess& operator=(const CSidekeyProcess&) = delete;

    // Zones, size and switch from the settings file; then ComputeKeySize.
    void Load();
    // Key size and tolerances from the zones held now (Load runs it; some
    // boards run it again on their own).
    void ComputeKeySize();
    void ReloadEnable();
    // Zone 0..27 or -1; x, y raw board coordinates.
    int HitTest(int x, int y) const;
    void PressKey(int zone, int user);
    // Work thread: one key press ("front", "back" or a command word).
    void StartSoftKey(const wxString& action);
    // The pen keys' actions, made once.
    static const wxString& FrontAction();
    static const wxString& BackAction();
    // Work thread, when the side-key timer's end reaches it (the double-press
    // window is over): fires the pending action.
    void RunPendingKey();
    // Work thread: the window is over by the clock though its timer's end has
    // not come yet: the pending action fires now, and that end finds it done.
    void EndWindowIfDue();
    // One command word to the whiteboard application; direct words never
    // get the second user's prefix.
    void SendKeyCommand(const wxString& word, bool direct);

    // The deferred back key's right click at the board's last screen point.
    // The board sets it; it runs on the thread that ends the window, after
    // this object's lock is let go.
    void SetRightClick(std::function<void()> click);

    // Pen-key settings of the pen boards.
    void SetFrontCmd(const wxString& cmd);
    void SetBackCmd(const wxString& cmd);

    // Read-outs for the boards and for checks.
    bool IsEnabled() const;
    int KeySize() const;
    int TolX() const;
    int TolY() const;
    PointD Zone(int index) const;
    wxString Pending() const;
    bool IsWindowOpen() const;
    // When the open window ends by the clock (KVClock time); 0 with none open.
    std::uint64_t WindowDueMs() const;

private:
    // What a key press or a window end does to the outside (words to the
    // whiteboard application, posted commands, timer stops, the right
    // click), decided under the lock and carried out after it is let go:
    // the services may take locks of their own that are held while this
    // object is called.
    class CEffects
    {
    public:
        // Words are the literals and short buffers of this class.
        template <std::size_t N>
        void Send(const char (&bytes)[N])
        {
            static_assert(N <= WORD_ROOM, "a word longer than any sent");
            Step& s = Add(Kind::SEND);
            s.value = static_cast<int>(strnlen(bytes, N));
            std::memcpy(s.word, bytes, static_cast<std::size_t>(s.value));
        }
        void Post(int kind);
        void StopTimer(int which);
        void Call(const std::function<void()>& fn);
        void Run();

    private:
        enum { WORD_ROOM = 16, STEP_ROOM = 6 };
        enum class Kind : unsigned char { SEND, POST, STOP_TIMER, CALL };
        struct Step
        {
            Kind kind = Kind::POST;
            int value = 0;   // the kind posted, the timer, or the word's length
            char word[WORD_ROOM];
            std::function<void()> call;
        };
        Step& Add(Kind kind);

        // Held in place: a press takes at most 5 steps, and a key press
        // allocates nothing for them. More would go on in m_more.
        Step m_steps[STEP_ROOM];
        int m_iCount = 0;
        std::vector<Step> m_more;
    };

    void PressLocked(const wxString& action, CEffects& fx);
    void FirePendingLocked(CEffects& fx);
    void SendKeyCommandLocked(std::wstring_view word, bool direct, CEffects& fx);
    void OpenWindowLocked(const wxString& action, bool replacing, CEffects& fx);
    void CloseWindowLocked(CEffects& fx);
    void SendImmediateLocked(const wxString& action, CEffects& fx);

    // Pending key, window and user change together, under one lock.
    mutable std::mutex m_mutex;

    wxString m_arrCommands[KEY_COUNT];
    wxString m_strWorkType;
    PointD m_ptZone[ZONE_COUNT];
    bool m_bHasHardKeys = false;
    // Written under the lock; HitTest's first look reads it without, so that
    // a board with the soft keys off takes no lock per report.
    std::atomic<bool> m_bEnabled{false};
    int m_iKeySize = 0;
    wxString m_strPending;
    int m_iUser = 0;
    wxString m_strFrontCmd;
    wxString m_strBackCmd;
    int m_iTolX = 0;
    int m_iTolY = 0;

    // Opens (at press time, by the clock) or ends the window.
    void MarkWindowLocked(bool open);
    bool m_bWindowOpen = false;        // marked at press time, ended by the timer
    bool m_bWindowReplaced = false;    // opened by the press that closed the previous one
    bool m_bEndOwed = false;           // the clock ended a window whose timer's end has not come
    std::uint64_t m_uWindowOpenedMs = 0;
    // WindowDueMs, kept with the window under the lock and read without it:
    // the board asks before every read.
    std::atomic<std::uint64_t> m_uWindowDueMs{0};
    std::function<void()> m_fnRightClick;
    bool m_bWrapsRawX = true;   // of the work type
};
