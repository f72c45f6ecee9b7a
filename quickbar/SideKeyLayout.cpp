/*
 * Places the 28 matching icons, names their images and steps their states as advises arrive.
 * Centres gives positions from the screen size, and ImagePath builds each bitmap name from an icon
 * and a state. CKeySteps holds each icon's state and returns only the changes an advise caused, so
 * the window redraws just those icons.
 */
#include "SideKeyLayout.h"

namespace SideKeyLayout
{
namespace
{
// There are fourteen words, one per row; the right column reuses them through icon modulo 14.
const char* const kWords[kPerColumn] = {"NewPage",  "Save",   "PrePage",     "NextPage",    "Mouse",
                                        "BlackPen", "RedPen", "BluePen",     "GreenPen",    "Eraser",
                                        "UserDefine2", "UserDefine1", "Orient", "Start"};
}

void Centres(int w, int h, Centre (&out)[kIcons])
{
    const double W = w;
    const double H = h;
    for (int i = 0; i < kPerColumn; ++i)
    {
        // Fourteen rows spread over 80% of the height leave 13 gaps. With H 1080, row 0 is at 90
        // and row 13 at 954 (108 + 864 - 18).
        const double y = 0.1 * H + i * (0.8 * H / 13) - 18;
        out[i] = {0.3 * W, y};
        // With W 1920 the two columns sit at x 576 and 1308.
        out[kPerColumn + i] = {0.7 * W - 36, y};
    }
}

// For example, centre (576, 90) gives the corner (561, 75).
Corner IconCorner(const Centre& c) { return {static_cast<int>(c.x - 15), static_cast<int>(c.y - 15)}; }

const char* ImageWord(int icon)
{
    if (icon < 0)
        return "";
    // Icon 14 gives the same word as icon 0.
    return kWords[icon % kPerColumn];
}

std::string ImagePath(int icon, State state)
{
    // The state's enum value, 1 to 3, becomes the digit. Icon 9 done gives
    // Res/sidekey_res/Eraser3.bmp, and icon 0 pending gives NewPage2.bmp.
    const int digit = (icon == 0 && state == PENDING) ? CURRENT : state;
    return std::string("Res/sidekey_res/") + ImageWord(icon) + std::to_string(digit) + ".bmp";
}
}

CKeySteps::CKeySteps(int keyCount) : m_iKeyCount(keyCount)
{
    for (auto& s : m_states)
        s = SideKeyLayout::PENDING;
    m_states[0] = SideKeyLayout::CURRENT;
}

void CKeySteps::Set(int icon, SideKeyLayout::State state, std::vector<Change>& changes)
{
    // Each change is recorded so the caller redraws only the icons this advise touched.
    m_states[icon] = state;
    changes.push_back({icon, state});
}

bool CKeySteps::Advance(std::vector<Change>& changes)
{
    // The list is cleared first, so the caller sees only this advise's changes, and none when
    // matching ends.
    changes.clear();
    // With keyCount 4, the first three advises run cases 0 to 2, and the fourth returns true
    // without moving the step.
    if (m_iStep + 1 >= m_iKeyCount)
        return true;
    using namespace SideKeyLayout;
    // The Orient keys (12 and 26) are never touched and stay pending.
    switch (m_iStep)
    {
    case 0:
        for (int i = 0; i <= 11; ++i)
            Set(i, DONE, changes);
        Set(13, CURRENT, changes);
        break;
    case 1:
        Set(13, DONE, changes);
        Set(14, CURRENT, changes);
        break;
    case 2:
        for (int i = 14; i <= 25; ++i)
            Set(i, DONE, changes);
        Set(27, CURRENT, changes);
        break;
    case 3:
        Set(27, DONE, changes);
        break;
    default:
        break;
    }
    // The step is counted after the switch, so a step past case 3 changes no icon but still
    // advances.
    ++m_iStep;
    return false;
}

SideKeyLayout::State CKeySteps::StateOf(int icon) const
{
    // Out-of-range icons read as pending.
    if (icon < 0 || icon >= SideKeyLayout::kIcons)
        return SideKeyLayout::PENDING;
    return m_states[icon];
}
