#include "PointTracker.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr int NO_WEIGHT = 1;  // a pair outside the window: no predecessor
constexpr int MAX_WEIGHT = 10000;

// The weight as a table entry, cut toward zero. A sub-pixel step would give
// more than the weight of coinciding points, beyond what an int holds for
// tiny steps; it takes that weight instead.
int TableWeight(double w)
{
    if (!(w > 0))
        return 0;
    if (w >= MAX_WEIGHT)
        return MAX_WEIGHT;
    return static_cast<int>(w);
}
}

PointTracker::PointTracker()
{
    std::memset(m_bIdUsed, 0, sizeof m_bIdUsed);
}

int PointTracker::AllocateId()
{
    for (int i = 0; i < TABLE_SIZE; ++i)
    {
        const int id = (m_iNextId + i) % TABLE_SIZE;
        if (!m_bIdUsed[id])
        {
            m_bIdUsed[id] = 1;
            m_iNextId = (id + 1) % TABLE_SIZE;
            return id;
        }
    }
    return -1;
}

void PointTracker::FreeId(int id)
{
    if (id >= 0 && id < TABLE_SIZE)
        m_bIdUsed[id] = 0;
}

void PointTracker::Track(std::vector<TrackPoint>& points)
{
    if (points.size() > MAX_POINTS)
        points.resize(MAX_POINTS);
    const int n = static_cast<int>(points.size());
    const int m = m_iPrevCount;

    if (n == 0)
    {
        for (int j = 0; j < m; ++j)
        {
            m_vecPrev[j].m_iState = 0;
            FreeId(m_vecPrev[j].m_iId);
        }
        points.assign(m_vecPrev, m_vecPrev + m);
        m_iPrevCount = 0;
        return;
    }

    if (m > 0)
    {
        const int size = std::max(m, n);
        for (int j = 0; j < size; ++j)
            for (int k = 0; k < size; ++k)
                m_iWeight[j][k] = NO_WEIGHT;
        for (int j = 0; j < m; ++j)
            for (int k = 0; k < n; ++k)
                if (m_vecPrev[j].InWindow(points[k]))
                    m_iWeight[j][k] = TableWeight(points[k].Weight(m_vecPrev[j]));
        Match(size);
    }

    bool dropped = false;
    for (int k = 0; k < n; ++k)
    {
        TrackPoint& p = points[k];
        const int j = m > 0 ? m_iMatch[k] : -1;
        if (j >= 0 && j < m && m_iWeight[j][k] != NO_WEIGHT)
        {
            p.SetId(m_vecPrev[j].m_iId);
            p.Update(m_vecPrev[j]);
            m_vecPrev[j].m_bMatched = 1;
        }
        else
        {
            p.SetId(AllocateId());
            dropped = dropped || p.m_iId < 0;
        }
    }
    if (dropped)
        std::erase_if(points, [](const TrackPoint& p) { return p.m_iId < 0; });

    // The lifted contacts follow this report's, in their old order; then
    // this report's become the previous ones.
    const int kept = static_cast<int>(points.size());
    for (int j = 0; j < m; ++j)
    {
        TrackPoint& q = m_vecPrev[j];
        if (q.m_bMatched || q.m_iState == 0)
            continue;
        q.m_iState = 0;
        FreeId(q.m_iId);
        points.push_back(q);
    }
    for (int k = 0; k < kept; ++k)
    {
        m_vecPrev[k] = points[k];
        m_vecPrev[k].m_bMatched = 0;
    }
    m_iPrevCount = kept;
}

void PointTracker::Match(int n)
{
    for (int j = 0; j < n; ++j)
    {
        int best = -100000000;
        for (int k = 0; k < n; ++k)
            best = std::max(best, m_iWeight[j][k]);
        m_iLabelRow[j] = best;
        m_iLabelCol[j] = 0;
    }
    for (;;)
    {
        for (int k = 0; k < n; ++k)
            m_iMatch[k] = -1;
        int failed = -1;
        for (int j = 0; j < n && failed < 0; ++j)
        {
            std::memset(m_bRowMark, 0, n);
            std::memset(m_bColMark, 0, n);
            if (!FindPath(j, n))
                failed = j;
        }
        if (failed < 0)
            return;
        // Every column the failed search reached belongs to a marked row, so
        // there are more marked rows than marked columns and an unmarked
        // column is always left: delta is positive and the label sum falls.
        m_bRowMark[failed] = 1;
        int delta = 100000000;
        for (int r = 0; r < n; ++r)
            if (m_bRowMark[r])
                for (int c = 0; c < n; ++c)
                    if (!m_bColMark[c])
                        delta = std::min(delta, m_iLabelRow[r] + m_iLabelCol[c] - m_iWeight[r][c]);
        for (int i = 0; i < n; ++i)
        {
            if (m_bRowMark[i])
                m_iLabelRow[i] -= delta;
            if (m_bColMark[i])
                m_iLabelCol[i] += delta;
        }
    }
}

bool PointTracker::FindPath(int row, int n)
{
    for (int c = 0; c < n; ++c)
    {
        // Only the pairs whose labels add up to their weight (the labels
        // stay fixed while the paths are searched).
        if (m_bColMark[c] || m_iLabelRow[row] + m_iLabelCol[c] != m_iWeight[row][c])
            continue;
        m_bColMark[c] = 1;
        const int s = m_iMatch[c];
        m_iMatch[c] = row;
        if (s < 0 || FindPath(s, n))
            return true;
        m_iMatch[c] = s;
        m_bRowMark[s] = 1;
    }
    return false;
}
