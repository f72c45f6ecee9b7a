// The matching against a search of every assignment, and against the
// tracker's first matching, which fixes the pick among equal totals.
#include "PointTracker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace
{
class MatchProbe : public PointTracker
{
public:
    // rows x cols weights; the rest of the square table weighs 1, as the
    // tracker fills it. Returns the row matched to each column.
    std::vector<int> Solve(const std::vector<std::vector<int>>& w, int n)
    {
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k)
                m_iWeight[j][k] = j < int(w.size()) && k < int(w[j].size()) ? w[j][k] : 1;
        Match(n);
        return std::vector<int>(m_iMatch, m_iMatch + n);
    }
    int At(int j, int k) const { return m_iWeight[j][k]; }
};

using Table = std::vector<std::vector<int>>;

// The tracker's first matching, kept as it was: after each label change the
// searches start again from an empty matching. Which of several best
// matchings it returns decides which contact keeps which id.
class ReferenceMatch
{
public:
    static constexpr int N = PointTracker::MAX_POINTS;

    // weight(j, k) for the rows and columns below n.
    template <class Weight>
    ReferenceMatch(int n, Weight weight) : m_n(n)
    {
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k)
                m_w[j][k] = weight(j, k);
    }
    explicit ReferenceMatch(const Table& w)
        : ReferenceMatch(int(w.size()), [&w](int j, int k) { return w[j][k]; })
    {
    }

    std::vector<int> Solve()
    {
        const int n = m_n;
        for (int j = 0; j < n; ++j)
        {
            m_lr[j] = *std::max_element(m_w[j], m_w[j] + n);
            m_lc[j] = 0;
        }
        for (;;)
        {
            std::fill(m_match, m_match + n, -1);
            int failed = -1;
            for (int j = 0; j < n && failed < 0; ++j)
            {
                std::fill(m_rowMark, m_rowMark + n, 0);
                std::fill(m_colMark, m_colMark + n, 0);
                if (!FindPath(j))
                    failed = j;
            }
            if (failed < 0)
                return std::vector<int>(m_match, m_match + n);
            m_rowMark[failed] = 1;
            int delta = 100000000;
            for (int r = 0; r < n; ++r)
                if (m_rowMark[r])
                    for (int c = 0; c < n; ++c)
                        if (!m_colMark[c])
                            delta = std::min(delta, m_lr[r] + m_lc[c] - m_w[r][c]);
            for (int i = 0; i < n; ++i)
            {
                if (m_rowMark[i])
                    m_lr[i] -= delta;
                if (m_colMark[i])
                    m_lc[i] += delta;
            }
        }
    }

private:
    bool FindPath(int row)
    {
        for (int c = 0; c < m_n; ++c)
        {
            if (m_colMark[c] || m_lr[row] + m_lc[c] != m_w[row][c])
                continue;
            m_colMark[c] = 1;
            const int s = m_match[c];
            m_match[c] = row;
            if (s < 0 || FindPath(s))
                return true;
            m_match[c] = s;
            m_rowMark[s] = 1;
        }
        return false;
    }

    int m_n;
    int m_w[N][N];
    int m_lr[N], m_lc[N], m_match[N];
    unsigned char m_rowMark[N], m_colMark[N];
};

int BestTotal(const MatchProbe& t, int n)
{
    std::vector<int> perm(n);
    std::iota(perm.begin(), perm.end(), 0);
    int best = -1;
    do
    {
        int sum = 0;
        for (int k = 0; k < n; ++k)
            sum += t.At(perm[k], k);
        best = std::max(best, sum);
    } while (std::next_permutation(perm.begin(), perm.end()));
    return best;
}

// Kinds of tables: what the tracker makes (mostly 1, some window weights),
// full random weights, and few distinct values, which makes many ties.
int Draw(std::mt19937& rng, int kind)
{
    switch (kind)
    {
    case 0:
        return rng() % 3 ? 1 : int(rng() % 10001);
    case 1:
        return int(rng() % 10001);
    default:
        return int(rng() % 4);
    }
}

TEST(TrackerMatch, SameTotalAsEveryAssignment)
{
    std::mt19937 rng(18);
    for (int i = 0; i < 12000; ++i)
    {
        const int rows = 1 + int(rng() % 6), cols = 1 + int(rng() % 6), kind = i % 3;
        std::vector<std::vector<int>> w(rows, std::vector<int>(cols));
        for (auto& row : w)
            for (int& v : row)
                v = Draw(rng, kind);
        const int n = std::max(rows, cols);
        MatchProbe t;
        const std::vector<int> match = t.Solve(w, n);

        std::vector<int> seen(n, 0);
        int total = 0;
        for (int k = 0; k < n; ++k)
        {
            ASSERT_GE(match[k], 0) << "case " << i;
            ASSERT_LT(match[k], n) << "case " << i;
            ASSERT_EQ(seen[match[k]]++, 0) << "case " << i << ": row " << match[k] << " twice";
            total += t.At(match[k], k);
        }
        ASSERT_EQ(total, BestTotal(t, n)) << "case " << i << ", " << rows << " x " << cols;
    }
}

// Square tables of every size the tracker matches, drawn as above; the
// few-values kind makes many matchings of the same total.
TEST(TrackerMatch, SameMatchingAsTheFirstMatching)
{
    std::mt19937 rng(7);
    for (int i = 0; i < 20000; ++i)
    {
        // As the tracker fills it: previous contacts by this report's, the
        // rest of the square weighing 1.
        const int n = 1 + int(rng() % PointTracker::MAX_POINTS), other = 1 + int(rng() % n), kind = i % 3;
        const int rows = rng() % 2 ? n : other, cols = rows == n ? other : n;
        Table w(n, std::vector<int>(n, 1));
        for (int j = 0; j < rows; ++j)
            for (int k = 0; k < cols; ++k)
                w[j][k] = Draw(rng, kind);
        MatchProbe t;
        ASSERT_EQ(t.Solve(w, n), ReferenceMatch(w).Solve()) << "case " << i << ", " << n << " x " << n;
    }
}

// The tables the tracker builds itself, report after report: contacts that
// step on from the last report by whole or quarter pixels (equal weights
// from mirrored steps), contacts on an 8-pixel grid, and counts beyond what
// a report keeps.
class TrackProbe : public PointTracker
{
public:
    // The rows and columns the last Track matched, 0 when it matched none.
    int Track(std::vector<TrackPoint>& points)
    {
        const int m = m_iPrevCount, n = std::min(int(points.size()), int(MAX_POINTS));
        PointTracker::Track(points);
        return m > 0 && n > 0 ? std::max(m, n) : 0;
    }
    int At(int j, int k) const { return m_iWeight[j][k]; }
    std::vector<int> Matched(int n) const { return std::vector<int>(m_iMatch, m_iMatch + n); }
};

TEST(TrackerMatch, SameMatchingAsTheFirstMatchingForTrackedReports)
{
    std::mt19937 rng(11);
    int matched = 0;
    for (int run = 0; run < 300; ++run)
    {
        TrackProbe t;
        std::vector<TrackPoint> last, points;
        for (int report = 0; report < 100; ++report)
        {
            points.clear();
            const int count = int(rng() % (PointTracker::MAX_POINTS + 5));
            for (int i = 0; i < count; ++i)
            {
                const std::size_t from = rng() % (last.size() + 1);
                const int dx = int(rng() % 41) - 20, dy = int(rng() % 41) - 20;
                if (from < last.size() && last[from].m_iState == 1)
                {
                    const double scale = rng() % 2 ? 0.25 : 1.0;
                    points.push_back(MakeTrackPoint(last[from].m_dX + dx * scale, last[from].m_dY + dy * scale));
                }
                else
                    points.push_back(MakeTrackPoint(8.0 * (rng() % 32), 8.0 * (rng() % 32)));
            }
            const int n = t.Track(points);
            if (n > 0)
            {
                ++matched;
                ASSERT_EQ(t.Matched(n), ReferenceMatch(n, [&t](int j, int k) { return t.At(j, k); }).Solve())
                    << "run " << run << ", report " << report << ", " << n << " x " << n;
            }
            last = points;
        }
    }
    EXPECT_GT(matched, 20000);
}
}
