#include "PenSlots.h"

#include <algorithm>

PenSlots::PenSlots(PenSlotsRow row, TouchPair& pointer, TouchPair* slots)
    : m_rule(row.rule), m_iCapacity(std::clamp(row.slots, 0, static_cast<int>(MAX_SLOTS))), m_iSlots(m_iCapacity),
      m_pointer(&pointer), m_slots(slots)
{
}

void PenSlots::Reset()
{
    m_pointer->contact = NONE;
    for (int k = 1; k <= MAX_SLOTS; ++k)
    {
        m_slots[k].contact = NONE;
        m_slots[k].down = false;
    }
}

void PenSlots::SetSlotsInUse(int n) { m_iSlots = std::clamp(n, 0, m_iCapacity); }

bool PenSlots::HeldByPen(int id) const
{
    for (int k = 1; k <= m_iSlots; ++k)
        if (m_slots[k].contact == id)
            return true;
    return false;
}

int PenSlots::SlotFor(int id) const
{
    for (int k = 1; k <= m_iSlots; ++k)
        if (m_slots[k].contact == id)
            return k;
    for (int k = 1; k <= m_iSlots; ++k)
        if (m_slots[k].contact == NONE)
            return k;
    return 0;
}

int PenSlots::Record(int slot, int id, int state)
{
    TouchPair& pen = m_slots[slot];
    if (state == 1)
    {
        pen.contact = id;
        if (pen.down)
            return RECORD_MOVE;
        pen.down = true;
        return RECORD_DOWN;
    }
    pen.contact = NONE;
    pen.down = false;
    return RECORD_UP;
}

void PenSlots::ChoosePointer(const std::vector<TrackPoint>& points)
{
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

void PenSlots::Dispatch(const std::vector<TrackPoint>& points, PenSlotsSink& sink)
{
    ChoosePointer(points);
    for (const TrackPoint& p : points)
    {
        const int x = static_cast<int>(p.SmoothX());
        const int y = static_cast<int>(p.SmoothY());
        if (p.m_iId == m_pointer->contact)
        {
            if (p.m_iState == 1)
                sink.PointerMove(x, y);
            else if (p.m_iState == 0)
            {
                sink.PointerLift(x, y);
                m_pointer->contact = NONE;
            }
            continue;
        }
        // A contact that never found a slot lifts without a record: no pen
        // of the link went down for it.
        if (p.m_iState == 0 && !HeldByPen(p.m_iId))
            continue;
        const int slot = SlotFor(p.m_iId);
        if (slot == 0)
            continue;
        sink.PenRecord(slot, Record(slot, p.m_iId, p.m_iState), x, y);
    }
}
