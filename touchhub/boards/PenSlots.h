#pragma once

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
// dual link. x and y are the smoothed position truncated to pixels.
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
// to lift; a contact that finds no slot is skipped until one frees.
class PenSlots
{
public:
    enum
    {
        MAX_SLOTS = 15,
        NONE = -1,
        RECORD_DOWN = 0,
        RECORD_MOVE = 1,
        RECORD_UP = 2,
    };

    explicit PenSlots(PenSlotsRow row);

    // Slots in use, within 0..the row's count (NUC uses contact count - 1).
    void SetSlotsInUse(int n);
    int SlotsInUse() const { return m_iSlots; }

    // One report's tracked points: chooses the pointer when none is held,
    // then hands every point on in order.
    void Dispatch(const std::vector<TrackPoint>& points, PenSlotsSink& sink);

    // The steps of Dispatch, for boards that compose them differently.
    void ChoosePointer(const std::vector<TrackPoint>& points);
    // Slot 1..N holding id, else the first free one; 0 when none is free.
    int SlotFor(int id) const;
    bool HeldByPen(int id) const;
    // Takes or frees the slot for a point's state and gives its record.
    int Record(int slot, int id, int state);

    // No pointer and every slot free (their touches were ended elsewhere).
    void Reset();
    // The slot free (its pen was ended elsewhere).
    void Free(int slot);

    int PointerId() const { return m_iPointerId; }
    void SetPointerId(int id) { m_iPointerId = id; }
    int PenId(int slot) const { return m_iPenId[slot]; }
    bool PenDown(int slot) const { return m_bPenDown[slot]; }

private:
    PointerRule m_rule;
    int m_iCapacity;
    int m_iSlots;
    int m_iPointerId = NONE;
    int m_iPenId[MAX_SLOTS + 1];      // index 0 unused, slots count from 1
    bool m_bPenDown[MAX_SLOTS + 1];
};
