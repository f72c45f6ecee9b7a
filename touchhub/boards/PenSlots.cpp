/*
 * Sets up and resets the pointer and pen-slot touches, and picks which tracked contact drives the
 * pointer.
 */
#include "PenSlots.h"

#include <algorithm>

// The row's count is clamped to 0..15, and all of it starts in use.
PenSlots::PenSlots(PenSlotsRow row, TouchPair& pointer, TouchPair* slots)
    : m_rule(row.rule), m_iCapacity(std::clamp(row.slots, 0, static_cast<int>(MAX_SLOTS))), m_iSlots(m_iCapacity),
      m_pointer(&pointer), m_slots(slots)
{
}

void PenSlots::Reset()
{
    m_pointer->contact = NONE;
    // All 15 slots are cleared, not only those in use, so a later SetSlotsInUse finds none stale.
    for (int k = 1; k <= MAX_SLOTS; ++k)
    {
        m_slots[k].contact = NONE;
        m_slots[k].down = false;
    }
}

void PenSlots::SetSlotsInUse(int n) { m_iSlots = std::clamp(n, 0, m_iCapacity); }

void PenSlots::ChoosePointer(const std::vector<TrackPoint>& points)
{
    // A held pointer is kept until its contact lifts.
    if (m_pointer->contact != NONE || points.empty())
        return;
    if (m_rule == PointerRule::FIRST_ONLY)
    {
        if (!HeldByPen(points.front().m_iId))
            m_pointer->contact = points.front().m_iId;
        return;
    }
    for (const TrackPoint& p : points)
        if (!HeldByPen(p.m_iId))
        {
            m_pointer->contact = p.m_iId;
            return;
        }
}
