/*
 * Holds the pen-key words and the board-frame query shared by the serial pen boards.
 * LoadPenKeyWords picks the front and back words from the config and passes the non-empty ones to
 * the side-key processor. PenKeyBytes fits a word to four wire bytes. FrontKeyClick sends "bard"
 * through AskBoardFrame, waits, and then clicks unless the answer set g_bInBoardFrame.
 */
#include "PenKeys.h"

#include "BoardServices.h"
#include "ConfigPath.h"
#include "ConfigXML.h"
#include "KVClock.h"
#include "KVGlobals.h"
#include "KVLog.h"
#include "MouseCtrlBase.h"
#include "SidekeyProcess.h"

#include <cstddef>
#include <iterator>

namespace
{
const char* const kPenKeyWords[] = {"anew", "save", "prev", "next", "moue", "pend",
                                    "earh", "pend", "pend", "pend", "pend"};
constexpr int kBoardFrameWaitMs = 20;
}

const char* PenKeyWordAt(int index)
{
    // Indices 0..10 are valid; -1 or 11 give nullptr.
    if (index < 0 || index >= static_cast<int>(std::size(kPenKeyWords)))
        return nullptr;
    return kPenKeyWords[index];
}

bool LoadPenKeyWords(const wxString& workType, wxString& front, wxString& back, CSidekeyProcess* sidekey,
                     int isDefault)
{
    const wxScopedCharBuffer section = workType.utf8_str();
    CConfigXML config;
    config.LoadForReading(kConfigPath);
    // Is_Default from the file overrides the caller's default; any value other than 0 or 1 leaves
    // front and back as they were.
    config.GetInt(section.data(), "OMPANSET", "Is_Default", isDefault, isDefault);
    if (isDefault == 1)
    {
        front = "elfc";
        back = "elbc";
    }
    else if (isDefault == 0)
    {
        int f = 0;
        int b = 0;
        config.GetInt(section.data(), "OMPANSET", "FRONT", f, 0);
        config.GetInt(section.data(), "OMPANSET", "BACK", b, 0);
        // Both indices must be valid: one bad index keeps both old words, so the pair never
        // changes by half.
        if (PenKeyWordAt(f) && PenKeyWordAt(b))
        {
            front = PenKeyWordAt(f);
            back = PenKeyWordAt(b);
        }
    }
    KVLog::Line("front:%s back:%s", static_cast<const char*>(front.utf8_str()),
                static_cast<const char*>(back.utf8_str()));
    config.Close();
    // An empty word would replace the processor's default with nothing to send.
    if (sidekey && !front.empty())
        sidekey->SetFrontCmd(front);
    if (sidekey && !back.empty())
        sidekey->SetBackCmd(back);
    return true;
}

std::array<char, 4> PenKeyBytes(const wxString& word)
{
    std::array<char, 4> out{};
    const wxScopedCharBuffer mb = word.utf8_str();
    // A null buffer is read as an empty word, which gives four zero bytes.
    const char* text = mb.data() ? mb.data() : "";
    // Copying stops at the word's end: "ab" gives a, b, 0, 0, and a longer word keeps its first
    // four bytes.
    for (size_t i = 0; i < out.size() && text[i]; ++i)
        out[i] = text[i];
    return out;
}

bool AskBoardFrame()
{
    if (!g_bSoftStarted)
        return false;
    BoardServices().OnSend("bard", 4);
    KVClock::SleepMs(kBoardFrameWaitMs);
    return true;
}

void FrontKeyClick(CMouseCtrlBase* mouse, int x, int y)
{
    const bool asked = AskBoardFrame();
    // Without the application nothing was asked, so an old g_bInBoardFrame cannot block the click.
    if (asked && g_bInBoardFrame)
        return;
    if (mouse)
        mouse->MouseEvent(x, y, CMouseCtrlBase::ACTION_LEFT_CLICK);
}
