// The matching against a search of every assignment.
#include "PointTracker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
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
}
