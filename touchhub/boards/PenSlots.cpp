#include "PenSlots.h"

#include <algorithm>

PenSlots::PenSlots(PenSlotsRow row)
    : m_rule(row.rule), m_iCapacity(std::clamp(row.slots, 0, static_cast<int>(MAX_SLOTS))), m_iSlots(m_iCapacity)
{
    std::fill(std::begin(m_iPenId), std::end(m_iPenId), NONE);
    std::fill(std::begin(m_bPenDown), std::end(m_bPenDown), false);
}

void PenSlots::Reset()
{
    m_iPointerId = NONE;
    std::fill(std::begin(m_iPenId), std::end(m_iPenId), NONE);
    std::fill(std::begin(m_bPenDown), std::end(m_bPenDown), false);
}

void PenSlots::Free(int slot)
{
    if (slot < 1 || slot > MAX_SLOTS)
        return;
    m_iPenId[slot] = NONE;
    m_bPenDown[slot] = false;
}

void PenSlots::SetSlotsInUse(int n) { m_iSlots = std::clamp(n, 0, m_iCapacity); }

bool PenSlots::HeldByPen(int id) const
{
    for (int k = 1; k <= m_iSlots; ++k)
        if (m_iPenId[k] == id)
            return true;
    return false;
}

int PenSlots::SlotFor(int id) const
{
    for (int k = 1; k <= m_iSlots; ++k)
        if (m_iPenId[k] == id)
            return k;
    for (int k = 1; k <= m_iSlots; ++k)
        if (m_iPenId[k] == NONE)
            return k;
    return 0;
}

int PenSlots::Record(int slot, int id, int state)
{
    if (state == 1)
    {
        m_iPenId[slot] = id;
        if (m_bPenDown[slot])
            return RECORD_MOVE;
        m_bPenDown[slot] = true;
        return RECORD_DOWN;
    }
    m_iPenId[slot] = NONE;
    m_bPenDown[slot] = false;
    return RECORD_UP;
}

void PenSlots::ChoosePointer(const std::vector<TrackPoint>& points)
{
    if (m_iPointerId != NONE || points.empty())
        return;
    if (m_rule == PointerRule::FIRST_ONLY)
    {
        if (!HeldByPen(points.front().m_iId))
            m_iPointerId = points.front().m_iId;
        return;
    }
    for (const TrackPoint& p : points)
        if (!HeldByPen(p.m_iId))
        {
            m_iPointerId = p.m_iId;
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
        if (p.m_iId == m_iPointerId)
        {
            if (p.m_iState == 1)
                sink.PointerMove(x, y);
            else if (p.m_iState == 0)
            {
                sink.PointerLift(x, y);
                m_iPointerId = NONE;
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
