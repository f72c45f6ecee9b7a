#pragma once

#include <string>
#include <vector>

// What the key-matching window shows, without any window: the 28 icons
// (0-13 the left column top to bottom, 14-27 the right one), where they
// sit, which image each shows and how the advises step them.
namespace SideKeyLayout
{
constexpr int kIcons = 28;
constexpr int kPerColumn = 14;
constexpr int kIconSize = 35;

struct Centre
{
    double x = 0.0;
    double y = 0.0;
};

struct Corner
{
    int x = 0;
    int y = 0;
};

// Icon centres on a screen of w x h pixels.
void Centres(int w, int h, Centre (&out)[kIcons]);
// Top-left corner of the 35 x 35 icon around a centre (cut toward zero).
Corner IconCorner(const Centre& c);

enum State
{
    PENDING = 1,
    CURRENT = 2,
    DONE = 3,
};

// Image word of icon i: the action of key i modulo 14.
const char* ImageWord(int icon);
// "Res/sidekey_res/" + word + state digit + ".bmp". Icon 0's pending image
// is its current one.
std::string ImagePath(int icon, State state);
}

// The step sequence of the matching window: icon 0 current at the start,
// one step per advise, the end after the expected number of advises.
class CKeySteps
{
public:
    explicit CKeySteps(int keyCount);

    struct Change
    {
        int icon;
        SideKeyLayout::State state;
    };

    // One advise. True when it is the last expected one: the window ends
    // and shows nothing new. Otherwise the icons it changed, in order.
    bool Advance(std::vector<Change>& changes);

    SideKeyLayout::State StateOf(int icon) const;
    int Step() const { return m_iStep; }
    int KeyCount() const { return m_iKeyCount; }

private:
    void Set(int icon, SideKeyLayout::State state, std::vector<Change>& changes);

    int m_iStep = 0;
    int m_iKeyCount;
    SideKeyLayout::State m_states[SideKeyLayout::kIcons];
};
