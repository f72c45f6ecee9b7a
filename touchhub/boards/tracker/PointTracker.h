#pragma once

#include "TrackPoint.h"

#include <cstdint>
#include <vector>

// Follows the touching contacts of a multi-touch board from one report to the
// next by geometry: each report's contacts are matched to the previous
// report's for the largest total weight, continue their ids, and the previous
// contacts left without a successor are returned once as lifted.
class PointTracker
{
public:
    enum
    {
        TABLE_SIZE = 100,  // ids 0..99, and the size of the work tables
        // Contacts taken from one report, the largest frame a board sends;
        // the rest of the report is dropped. Twice this stays below
        // TABLE_SIZE, so the previous report's ids and this report's new
        // ones always fit while a report is matched.
        MAX_POINTS = 16,
    };

    PointTracker();

    // In: this report's touching contacts (TrackPoint::Init with state 1),
    // in report order. Out: the same contacts (the first MAX_POINTS of them)
    // with their ids and steps, then each lifted previous contact, state 0.
    void Track(std::vector<TrackPoint>& points);
    // Forgets every contact, as though none had been seen (their touches
    // were ended elsewhere): the next report's contacts are all new.
    void Reset();

protected:
    // Maximum-weight perfect matching of the n x n table m_iWeight, n at
    // most MAX_POINTS; afterwards m_iMatch[k] is the row matched to column k.
    void Match(int n);
    // The next free id from m_iNextId on, or -1 when all are held.
    int AllocateId();
    void FreeId(int id);

    int m_iNextId = 0;
    // The touching contacts of the previous report, held in place so that a
    // report costs no allocation beyond the caller's list.
    TrackPoint m_vecPrev[MAX_POINTS];
    int m_iPrevCount = 0;
    int m_iMatch[TABLE_SIZE];
    int m_iWeight[TABLE_SIZE][TABLE_SIZE];
    int m_bIdUsed[TABLE_SIZE];

private:
    // Sets of rows or columns of the table, one bit each.
    using Mask = std::uint32_t;
    static_assert(MAX_POINTS < 32, "a table's rows and columns must fit a Mask");

    bool FindPath(int row);
    // Of the columns cols, those whose labels add up to row's weight.
    Mask TightAmong(int row, Mask cols) const;

    int m_iLabelRow[MAX_POINTS];
    int m_iLabelCol[MAX_POINTS];
    // Per row, the columns whose labels add up to their weight: the only
    // pairs a search may use.
    Mask m_uTight[MAX_POINTS];
    Mask m_uRowMark = 0;
    Mask m_uColMark = 0;
    // m_iMatch after the search of each row, so that a round can resume
    // where the last label change first altered a row's pairs.
    int m_iSaved[MAX_POINTS][MAX_POINTS];
};
