#pragma once

// What went down and has not come up: the local pointer's button, pen 2 of
// the dual link and its slot pens. The rule every board keeps, however a
// touch ends: each pen that goes down comes up once, and nothing is left
// down once the touches have ended. Fixed storage, so that a fuzzer can
// keep one per run at no cost per call.
#include <cstdio>
#include <string>

namespace th
{
class TouchLedger
{
public:
    enum { SLOTS = 32 };
    // Pointer primitives.
    void ButtonDown() { m_bButton = true; }
    void ButtonUp() { m_bButton = false; }
    // CMouseCtrlBase::DUAL_*: 0 down, 2 up (1 move, 3 double tap).
    void Pen2(int cmd) { Pen(m_bPen2, cmd, "pen 2"); }
    // A slot pen's record: 0 down, 1 move, 2 up.
    void SlotPen(int slot, int record)
    {
        if (slot < 0 || slot >= SLOTS)
        {
            Fault("a record of slot " + std::to_string(slot));
            return;
        }
        Pen(m_bSlot[slot], record == 1 ? -1 : record, "slot pen " + std::to_string(slot));
    }

    // Nothing is down and no pen came up twice or went down twice (no
    // allocation: a fuzzer asks after every input).
    bool Clean() const
    {
        if (m_bButton || m_bPen2 || !m_strFaults.empty())
            return false;
        for (bool down : m_bSlot)
            if (down)
                return false;
        return true;
    }
    // Empty when Clean, else what is wrong.
    std::string Problems() const
    {
        std::string out = m_strFaults;
        if (m_bButton)
            out += "the button is down; ";
        if (m_bPen2)
            out += "pen 2 is down; ";
        for (int s = 0; s < SLOTS; ++s)
            if (m_bSlot[s])
                out += "slot pen " + std::to_string(s) + " is down; ";
        return out;
    }
    bool ButtonIsDown() const { return m_bButton; }
    void Clear()
    {
        m_bButton = m_bPen2 = false;
        for (bool& down : m_bSlot)
            down = false;
        m_strFaults.clear();
    }

private:
    void Pen(bool& down, int cmd, const std::string& name)
    {
        if (cmd == 0)
        {
            if (down)
                Fault(name + " went down twice");
            down = true;
        }
        else if (cmd == 2)
        {
            if (!down)
                Fault(name + " came up without going down");
            down = false;
        }
    }
    void Fault(const std::string& what)
    {
        if (m_strFaults.size() < 200)
            m_strFaults += what + "; ";
    }

    bool m_bButton = false;
    bool m_bPen2 = false;
    bool m_bSlot[SLOTS] = {};
    std::string m_strFaults;
};
}
