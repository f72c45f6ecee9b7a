#include "SidekeyProcess.h"

#include "BoardServices.h"
#include "ConfigPath.h"
#include "ConfigXML.h"
#include "KVClock.h"
#include "KVGlobals.h"
#include "WorkTypeTraits.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{

const char* const kCommands[CSidekeyProcess::KEY_COUNT] = {
    "anew", "save", "prev", "next", "mous", "bpen", "rpen",
    "lpen", "gpen", "eare", "cust", "cusp", "orient", "board"};

// Counts every key press of the process, for the console.
std::atomic<int> s_iPressCount{0};

// A window end this soon after a press replaced an open window belongs to the
// replaced window's timer (it fired before the main thread handled the stop);
// the real end of a window never comes earlier than WINDOW_MS.
constexpr std::uint64_t kStaleEndMs = CSidekeyProcess::WINDOW_MS / 2;

bool IsTrayPen(const wxString& action)
{
    return action == L"bpen" || action == L"rpen" || action == L"lpen" || action == L"gpen";
}

bool TakesUserPrefix(std::wstring_view word)
{
    // Wide, as the string is: no conversion per comparison.
    static const wchar_t* const words[] = {L"mous", L"bpen", L"rpen", L"lpen", L"gpen",
                                           L"eare", L"bped", L"rped", L"lped", L"gped"};
    for (const wchar_t* w : words)
        if (word == w)
            return true;
    return false;
}

std::wstring_view View(const wxString& s) { return {s.wc_str(), s.length()}; }

// A word that is plain ASCII converts to the same bytes in every locale and
// in UTF-8, so it needs no conversion buffer.
bool IsAscii(std::wstring_view word)
{
    for (const wchar_t c : word)
        if (static_cast<std::uint32_t>(c) >= 0x80)
            return false;
    return true;
}

// An ASCII word as it is, NUL-ended; false for any other word or one that
// does not fit.
template <std::size_t N>
bool AsciiBytes(std::wstring_view word, char (&out)[N])
{
    if (word.size() >= N || !IsAscii(word))
        return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        out[i] = static_cast<char>(word[i]);
    out[word.size()] = '\0';
    return true;
}
}

CSidekeyProcess::CSidekeyProcess(bool hasHardKeys, const wxString& workType)
    : m_strWorkType(workType), m_bHasHardKeys(hasHardKeys), m_strFrontCmd("elfc"), m_strBackCmd("elbc"),
      m_bWrapsRawX(TraitsOfWorkType(workType).wrapsRawX)
{
    for (int i = 0; i < KEY_COUNT; ++i)
        m_arrCommands[i] = kCommands[i];
}

CSidekeyProcess::~CSidekeyProcess() = default;

const wxString& CSidekeyProcess::FrontAction()
{
    static const wxString s_front(L"front");
    return s_front;
}

const wxString& CSidekeyProcess::BackAction()
{
    static const wxString s_back(L"back");
    return s_back;
}

void CSidekeyProcess::Load()
{
    PointD zones[ZONE_COUNT];
    int keySize = 0;
    int enable = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (int i = 0; i < ZONE_COUNT; ++i)
            zones[i] = m_ptZone[i];
    }
    CConfigXML config;
    if (config.LoadForReading(kConfigPath))
    {
        const wxScopedCharBuffer section = m_strWorkType.utf8_str();
        config.GetDoublePairs(section, "HOTKEY", "key", ZONE_COUNT, zones);
        config.GetInt(section, "Constants", "SIDEKEY_POINT_SIZE", keySize, 0);
        config.GetInt(section, "Flag", "Enable_Soft_Sidekey", enable, 0);
    }
    config.Close();
    // A zone stored as garbage keeps its previous centre.
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (int i = 0; i < ZONE_COUNT; ++i)
            if (std::isfinite(zones[i].x) && std::isfinite(zones[i].y))
                m_ptZone[i] = zones[i];
        m_iKeySize = keySize;
        m_bEnabled = !m_bHasHardKeys && enable != 0;
    }
    ComputeKeySize();
}

void CSidekeyProcess::ComputeKeySize()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const PointD* z = m_ptZone;
    const double spacing = (z[2].y - z[1].y) + (z[6].y - z[5].y) + (z[13].y - z[12].y)
                         + (z[17].y - z[16].y) + (z[25].y - z[24].y) + (z[27].y - z[26].y);
    // A board whose raw y grows upward gives a negative spacing: the size is
    // its magnitude, or every tolerance would be negative and no key fire.
    const double size = std::fabs(std::trunc(spacing * 5 / 48));
    // Zones far outside the 16-bit board range are no calibration.
    m_iKeySize = size < 1e6 ? static_cast<int>(size) : 0;
    m_iTolX = m_iKeySize * TraitsOfWorkType(m_strWorkType).sideKeyTolX / 25;
    m_iTolY = m_iKeySize * 12 / 25;
}

void CSidekeyProcess::ReloadEnable()
{
    int enable = 0;
    CConfigXML config;
    if (config.LoadForReading(kConfigPath))
        config.GetInt(m_strWorkType.utf8_str(), "Flag", "Enable_Soft_Sidekey", enable, 0);
    config.Close();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bEnabled = !m_bHasHardKeys && enable != 0;
}

int CSidekeyProcess::HitTest(int x, int y) const
{
    if (!m_bEnabled)
        return -1;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_bEnabled)
        return -1;
    // Values just below the 16-bit wrap stand for points left of zero, on
    // the boards whose calibration stores them so.
    const double rx = m_bWrapsRawX && x > 60000 ? x - 65535 : x;
    const double ry = y;
    // Read once: this runs for every pen of every report.
    const PointD* zone = m_ptZone;
    const double tolX = m_iTolX, tolY = m_iTolY;
    for (int i = 0; i < ZONE_COUNT; ++i)
        if (std::fabs(zone[i].x - rx) < tolX && std::fabs(zone[i].y - ry) < tolY)
            return i;
    return -1;
}

void CSidekeyProcess::PressKey(int zone, int user)
{
    if (zone < 0 || zone >= ZONE_COUNT)
    {
        std::printf("**KVLog**side key zone %d does not exist\n", zone);
        std::fflush(stdout);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_iUser = user;
    }
    StartSoftKey(m_arrCommands[zone % KEY_COUNT]);
}

CSidekeyProcess::CEffects::Step& CSidekeyProcess::CEffects::Add(Kind kind)
{
    Step& s = m_iCount < STEP_ROOM ? m_steps[m_iCount] : m_more.emplace_back();
    ++m_iCount;
    s.kind = kind;
    return s;
}

void CSidekeyProcess::CEffects::Post(int kind) { Add(Kind::POST).value = kind; }

void CSidekeyProcess::CEffects::StopTimer(int which) { Add(Kind::STOP_TIMER).value = which; }

void CSidekeyProcess::CEffects::Call(const std::function<void()>& fn)
{
    if (fn)
        Add(Kind::CALL).call = fn;
}

void CSidekeyProcess::CEffects::Run()
{
    for (int i = 0; i < m_iCount; ++i)
    {
        Step& s = i < STEP_ROOM ? m_steps[i] : m_more[static_cast<std::size_t>(i - STEP_ROOM)];
        switch (s.kind)
        {
        case Kind::SEND: BoardServices().OnSend(s.word, s.value); break;
        case Kind::POST: BoardServices().PostCommand(s.value); break;
        case Kind::STOP_TIMER: BoardServices().StopTimer(s.value); break;
        case Kind::CALL:
            s.call();
            s.call = nullptr;
            break;
        }
    }
    m_iCount = 0;
    m_more.clear();
}

void CSidekeyProcess::SendImmediateLocked(const wxString& action, CEffects& fx)
{
    if (action == L"front" && m_strFrontCmd == L"elfc")
        fx.Send("elfc");
    else if (action == L"back" && m_strBackCmd == L"elbc")
        fx.Send("elbc");
}

void CSidekeyProcess::OpenWindowLocked(const wxString& action, bool replacing, CEffects& fx)
{
    m_strPending = action;
    m_bWindowReplaced = replacing;
    // Open now, not when the main thread gets round to starting the timer:
    // a second press before that is a double press.
    MarkWindowLocked(true);
    fx.Post(CBoardServices::CMD_START_SIDEKEY_TIMER);
}

void CSidekeyProcess::MarkWindowLocked(bool open)
{
    m_bWindowOpen = open;
    if (open)
        m_uWindowOpenedMs = KVClock::NowMs();
    m_uWindowDueMs = open ? m_uWindowOpenedMs + WINDOW_MS : 0;
}

void CSidekeyProcess::CloseWindowLocked(CEffects& fx)
{
    MarkWindowLocked(false);
    fx.StopTimer(CBoardServices::TIMER_SIDEKEY);
}

void CSidekeyProcess::StartSoftKey(const wxString& action)
{
    char ascii[32];
    if (AsciiBytes(View(action), ascii))
        std::printf("%d>>>StartSoftKey:%s\n", ++s_iPressCount, ascii);
    else
        std::printf("%d>>>StartSoftKey:%s\n", ++s_iPressCount, static_cast<const char*>(action.utf8_str()));
    std::fflush(stdout);

    CEffects fx;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        PressLocked(action, fx);
    }
    fx.Run();
}

void CSidekeyProcess::PressLocked(const wxString& action, CEffects& fx)
{
    // The clock decides whether the window is still open, whether or not its
    // timer's end has been handled yet: a window past its time ends now.
    if (m_bWindowOpen && KVClock::NowMs() - m_uWindowOpenedMs >= WINDOW_MS)
    {
        CloseWindowLocked(fx);
        FirePendingLocked(fx);
        m_bEndOwed = true;
    }
    if (!m_bWindowOpen)
    {
        SendImmediateLocked(action, fx);
        // A window the clock ended may still see its timer's end: the new
        // window then counts as a replacing one.
        OpenWindowLocked(action, m_bEndOwed, fx);
        m_bEndOwed = false;
        return;
    }
    if (action != m_strPending)
    {
        CloseWindowLocked(fx);
        FirePendingLocked(fx);
        SendImmediateLocked(action, fx);
        OpenWindowLocked(action, true, fx);
        return;
    }
    // The same key again inside the window: a double press.
    if (action == L"front")
    {
        if (m_strFrontCmd == L"elfc")
        {
            m_strPending.clear();
            fx.Send("elfd");
            CloseWindowLocked(fx);
        }
        else
        {
            CloseWindowLocked(fx);
            FirePendingLocked(fx);
            OpenWindowLocked(FrontAction(), true, fx);
        }
        return;
    }
    if (action == L"back")
    {
        if (m_strBackCmd == L"elbc")
        {
            m_strPending.clear();
            fx.Send("elbd");
            CloseWindowLocked(fx);
        }
        else
        {
            CloseWindowLocked(fx);
            SendKeyCommandLocked(View(m_strBackCmd), true, fx);
            SendKeyCommandLocked(View(m_strBackCmd), true, fx);
            m_strPending.clear();
        }
        fx.Post(CBoardServices::CMD_START_WHITEBOARD);
        return;
    }
    if (IsTrayPen(action))
    {
        m_strPending.clear();
        // A tray pen's word is four letters: its double ends in 'd'.
        const wchar_t doubled[4] = {action[0], action[1], action[2], L'd'};
        SendKeyCommandLocked(std::wstring_view(doubled, 4), false, fx);
        CloseWindowLocked(fx);
        return;
    }
    CloseWindowLocked(fx);
    FirePendingLocked(fx);
    OpenWindowLocked(action, true, fx);
}

void CSidekeyProcess::RunPendingKey()
{
    CEffects fx;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_bWindowOpen)
        {
            m_bEndOwed = false;
            return;   // ended by a double press, superseded or by the clock already
        }
        if (m_bWindowReplaced && KVClock::NowMs() - m_uWindowOpenedMs < kStaleEndMs)
            return;   // the replaced window's timer; this window's own end follows
        MarkWindowLocked(false);
        FirePendingLocked(fx);
    }
    fx.Run();
}

void CSidekeyProcess::EndWindowIfDue()
{
    CEffects fx;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_bWindowOpen || KVClock::NowMs() - m_uWindowOpenedMs < WINDOW_MS)
            return;
        MarkWindowLocked(false);
        m_bEndOwed = true;
        FirePendingLocked(fx);
    }
    fx.Run();
}

void CSidekeyProcess::FirePendingLocked(CEffects& fx)
{
    // Nothing below changes the pending key.
    const wxString& pending = m_strPending;
    if (pending.empty())
        return;
    if (pending == L"orient")
        fx.Post(CBoardServices::CMD_RUN_ORIENT);
    else if (pending == L"board")
        fx.Post(CBoardServices::CMD_START_WHITEBOARD);
    else if (pending == L"front")
    {
        if (m_strFrontCmd != L"elfc")
            SendKeyCommandLocked(View(m_strFrontCmd), true, fx);
    }
    else if (pending == L"back")
    {
        if (!g_bInBoardFrame)
            fx.Call(m_fnRightClick);
        if (m_strBackCmd != L"elbc")
            SendKeyCommandLocked(View(m_strBackCmd), true, fx);
    }
    else
        SendKeyCommandLocked(View(pending), false, fx);
}

void CSidekeyProcess::SendKeyCommand(const wxString& word, bool direct)
{
    CEffects fx;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        SendKeyCommandLocked(View(word), direct, fx);
    }
    fx.Run();
}

void CSidekeyProcess::SendKeyCommandLocked(std::wstring_view word, bool direct, CEffects& fx)
{
    char text[15] = {};
    if (!direct && m_iUser == 2 && TakesUserPrefix(word))
        std::snprintf(text, sizeof(text), "#%s@Stu", "KV");
    if (IsAscii(word))
    {
        // Its first 4 letters, up to a NUL.
        char* end = text + std::strlen(text);
        for (std::size_t i = 0; i < 4 && i < word.size() && word[i] != L'\0'; ++i)
            *end++ = static_cast<char>(word[i]);
    }
    else
    {
        // In the locale's encoding; a word it cannot hold sends no letters.
        // The buffer lives in the string it came from.
        const wxString wide(word.data(), word.size());
        const wxScopedCharBuffer mb = wide.mb_str();
        std::strncat(text, mb.data() ? mb.data() : "", 4);
    }
    fx.Send(text);
}

void CSidekeyProcess::SetRightClick(std::function<void()> click)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fnRightClick = std::move(click);
}

void CSidekeyProcess::SetFrontCmd(const wxString& cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_strFrontCmd = cmd;
}

void CSidekeyProcess::SetBackCmd(const wxString& cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_strBackCmd = cmd;
}

bool CSidekeyProcess::IsEnabled() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bEnabled;
}

int CSidekeyProcess::KeySize() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_iKeySize;
}

int CSidekeyProcess::TolX() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_iTolX;
}

int CSidekeyProcess::TolY() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_iTolY;
}

PointD CSidekeyProcess::Zone(int index) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (index < 0 || index >= ZONE_COUNT)
        return PointD{};
    return m_ptZone[index];
}

wxString CSidekeyProcess::Pending() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_strPending;
}

bool CSidekeyProcess::IsWindowOpen() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bWindowOpen;
}

std::uint64_t CSidekeyProcess::WindowDueMs() const { return m_uWindowDueMs.load(); }
