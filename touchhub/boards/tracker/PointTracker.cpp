#include "PointTracker.h"

#include <algorithm>
#include <bit>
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

void PointTracker::Reset()
{
    m_iPrevCount = 0;
    m_iNextId = 0;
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

    // The list keeps its size until every contact has its id.
    TrackPoint* const cur = points.data();
    if (m > 0)
    {
        const int size = std::max(m, n);
        for (int j = 0; j < size; ++j)
            for (int k = 0; k < size; ++k)
                m_iWeight[j][k] = NO_WEIGHT;
        for (int j = 0; j < m; ++j)
            for (int k = 0; k < n; ++k)
                if (m_vecPrev[j].InWindow(cur[k]))
                    m_iWeight[j][k] = TableWeight(cur[k].Weight(m_vecPrev[j]));
        Match(size);
    }

    bool dropped = false;
    for (int k = 0; k < n; ++k)
    {
        TrackPoint& p = cur[k];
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
    // Each row's label starts at its largest weight, so its pairs are the
    // columns that hold it.
    for (int j = 0; j < n; ++j)
    {
        int best = -100000000;
        Mask tight = 0;
        for (int k = 0; k < n; ++k)
        {
            const int w = m_iWeight[j][k];
            if (w > best)
            {
                best = w;
                tight = 0;
            }
            if (w == best)
                tight |= Mask(1) << k;
        }
        m_iLabelRow[j] = best;
        m_iLabelCol[j] = 0;
        m_uTight[j] = tight;
    }
    const Mask all = (Mask(1) << n) - 1;
    // Each round searches the rows in order from an empty matching. A row's
    // search meets only its own pairs and those of the rows before it, so
    // the rows before the first one whose pairs a label change altered would
    // repeat the last round exactly: the round resumes from their result.
    int from = 0;
    for (;;)
    {
        if (from == 0)
            std::fill(m_iMatch, m_iMatch + n, -1);
        else
            std::copy(m_iSaved[from - 1], m_iSaved[from - 1] + n, m_iMatch);
        int failed = -1;
        for (int j = from; j < n; ++j)
        {
            m_uRowMark = m_uColMark = 0;
            if (!FindPath(j))
            {
                failed = j;
                break;
            }
            if (j + 1 < n)
                std::copy(m_iMatch, m_iMatch + n, m_iSaved[j]);
        }
        if (failed < 0)
            return;
        // Every column the failed search reached belongs to a marked row, so
        // there are more marked rows than marked columns and an unmarked
        // column is always left: delta is positive and the label sum falls.
        m_uRowMark |= Mask(1) << failed;
        const Mask open = all & ~m_uColMark;
        int delta = 100000000;
        for (Mask rows = m_uRowMark; rows; rows &= rows - 1)
        {
            const int r = std::countr_zero(rows);
            for (Mask cols = open; cols; cols &= cols - 1)
            {
                const int c = std::countr_zero(cols);
                delta = std::min(delta, m_iLabelRow[r] + m_iLabelCol[c] - m_iWeight[r][c]);
            }
        }
        for (int i = 0; i < n; ++i)
        {
            if (m_uRowMark >> i & 1)
                m_iLabelRow[i] -= delta;
            if (m_uColMark >> i & 1)
                m_iLabelCol[i] += delta;
        }
        // A marked row keeps its pairs with marked columns and may gain
        // unmarked ones; an unmarked row loses its pairs with marked columns.
        from = failed;
        for (int r = 0; r < n; ++r)
        {
            const Mask tight =
                m_uRowMark >> r & 1 ? (m_uTight[r] & m_uColMark) | TightAmong(r, open) : m_uTight[r] & open;
            if (tight != m_uTight[r])
            {
                m_uTight[r] = tight;
                from = std::min(from, r);
            }
        }
    }
}

PointTracker::Mask PointTracker::TightAmong(int row, Mask cols) const
{
    Mask tight = 0;
    for (; cols; cols &= cols - 1)
    {
        const int c = std::countr_zero(cols);
        tight |= Mask(m_iLabelRow[row] + m_iLabelCol[c] == m_iWeight[row][c]) << c;
    }
    return tight;
}

bool PointTracker::FindPath(int row)
{
    // Columns in ascending order, each once: a column a deeper search
    // reached is passed over (the labels stay fixed while paths are searched).
    for (Mask open = m_uTight[row] & ~m_uColMark; open; open = m_uTight[row] & ~m_uColMark)
    {
        const int c = std::countr_zero(open);
        m_uColMark |= Mask(1) << c;
        const int s = m_iMatch[c];
        m_iMatch[c] = row;
        if (s < 0 || FindPath(s))
            return true;
        m_iMatch[c] = s;
        m_uRowMark |= Mask(1) << s;
    }
    return false;
}
