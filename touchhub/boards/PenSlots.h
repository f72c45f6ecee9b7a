#pragma once

#include "TouchPair.h"
#include "tracker/TrackPoint.h"

#include <vector>

// How a multi-touch board picks the contact that drives the local pointer
// when none does.
enum class PointerRule
{
    // The first tracked point, in output order, whose id no pen slot holds.
    FIRST_FREE,
    // Only the first tracked point, and only when no pen slot holds its id;
    // otherwise no pointer is chosen in this report.
    FIRST_ONLY,
};

// The numbers in which the boards' pen-slot routines differ.
struct PenSlotsRow
{
    int slots;          // pen slots 1..slots, at most PenSlots::MAX_SLOTS
    PointerRule rule;
};

// Where the routine hands its results: the local pointer and the pens of the
// dual link. x and y are the smoothed position truncated to pixels. Dispatch
// takes any class with these three calls; this one is for sinks chosen at
// run time.
class PenSlotsSink
{
public:
    virtual ~PenSlotsSink() = default;
    virtual void PointerMove(int x, int y) = 0;
    virtual void PointerLift(int x, int y) = 0;
    // record: 0 down, 1 move, 2 up
    virtual void PenRecord(int slot, int record, int x, int y) = 0;
};

// The pointer id and the pen slots over the contact tracker's output: one
// contact drives the local pointer, the others hold pen slots 1..N from down
// to lift; a contact that finds no slot is skipped until one frees. The ids
// and the slots' downs are the touches' own (the board's touch of the
// pointer and of slot pens 1..N): when the board ends a touch, its id goes
// with it.
class PenSlots
{
public:
    enum
    {
        MAX_SLOTS = 15,
        NONE = TouchPair::NO_CONTACT,
        RECORD_DOWN = 0,
        RECORD_MOVE = 1,
        RECORD_UP = 2,
    };

    // pointer: the touch of the local pointer; slots: the touches of slot
    // pens, slots[k] that of slot k (1..MAX_SLOTS).
    PenSlots(PenSlotsRow row, TouchPair& pointer, TouchPair* slots);

    // Slots in use, within 0..the row's count (NUC uses contact count - 1).
    void SetSlotsInUse(int n);
    int SlotsInUse() const { return m_iSlots; }

    // One report's tracked points: chooses the pointer when none is held,
    // then hands every point on in order. A template, so that a board's own
    // sink is called directly, several times a report.
    template <class Sink>
    void Dispatch(const std::vector<TrackPoint>& points, Sink& sink);

    // The steps of Dispatch, for boards that compose them differently.
    void ChoosePointer(const std::vector<TrackPoint>& points);
    // Slot 1..N holding id, else the first free one; 0 when none is free.
    int SlotFor(int id) const;
    bool HeldByPen(int id) const;
    // Takes or frees the slot for a point's state and gives its record.
    // slot: SlotFor(id).
    int Record(int slot, int id, int state);

    // No pointer and every slot free (their touches were ended elsewhere).
    void Reset();

    int PointerId() const { return m_pointer->contact; }
    int PenId(int slot) const { return m_slots[slot].contact; }
    bool PenDown(int slot) const { return m_slots[slot].down; }

private:
    PointerRule m_rule;
    int m_iCapacity;
    int m_iSlots;
    TouchPair* m_pointer;
    TouchPair* m_slots;
    // Per id (the tracker's are 0..99), the slot Record last gave it; 0 none.
    // Only a hint for SlotFor, which checks it against the slots themselves.
    enum { ID_TABLE = 100 };
    unsigned char m_lastSlot[ID_TABLE] = {};
};

inline bool PenSlots::HeldByPen(int id) const
{
    for (int k = 1; k <= m_iSlots; ++k)
        if (m_slots[k].contact == id)
            return true;
    return false;
}

inline int PenSlots::SlotFor(int id) const
{
    // The slot id last went to, while it still holds id, is the first that
    // does: a slot takes an id only where no slot before it holds it, and
    // none before it can take the id later without becoming the last.
    if (id >= 0 && id < ID_TABLE)
    {
        const int last = m_lastSlot[id];
        if (last >= 1 && last <= m_iSlots && m_slots[last].contact == id)
            return last;
    }
    for (int k = 1; k <= m_iSlots; ++k)
        if (m_slots[k].contact == id)
            return k;
    for (int k = 1; k <= m_iSlots; ++k)
        if (m_slots[k].contact == NONE)
            return k;
    return 0;
}

inline int PenSlots::Record(int slot, int id, int state)
{
    TouchPair& pen = m_slots[slot];
    if (state == 1)
    {
        if (id >= 0 && id < ID_TABLE)
            m_lastSlot[id] = static_cast<unsigned char>(slot);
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

template <class Sink>
void PenSlots::Dispatch(const std::vector<TrackPoint>& points, Sink& sink)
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
