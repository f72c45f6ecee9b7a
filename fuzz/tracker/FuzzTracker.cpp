// Random contact sequences through the tracker. Input: reports of one count
// byte, then 3 bytes per contact. A contact either moves from one of the
// previous report's touching contacts by a signed step (whole or quarter
// pixels) or stands at a position of its own. Each report's output is checked
// against what the boards rely on.
#include "FuzzMaxLen.h"
#include "PointTracker.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

namespace
{
// Enough for a few hundred reports or for the ids to wrap several times;
// longer inputs only slow the run.
constexpr std::size_t MAX_INPUT = 512;

void Check(bool ok, const char* what)
{
    if (!ok)
    {
        std::fprintf(stderr, "tracker: %s\n", what);
        std::abort();
    }
}
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::DefaultMaxLen(argc, argv, MAX_INPUT);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > MAX_INPUT)
        size = MAX_INPUT;
    // A fresh tracker for each input, built in place: its tables are too
    // large to allocate or put on the stack at every run.
    alignas(PointTracker) static unsigned char storage[sizeof(PointTracker)];
    static PointTracker* tracker = nullptr;
    if (tracker)
        tracker->~PointTracker();
    tracker = new (storage) PointTracker;
    static std::vector<TrackPoint> points;
    // The previous report's touching contacts: only what the next report
    // and the checks need, in place.
    struct Held
    {
        int id;
        double x, y;
    };
    Held touching[PointTracker::MAX_POINTS], next[PointTracker::MAX_POINTS];
    std::size_t held = 0;
    std::size_t at = 0;
    while (at < size)
    {
        const int count = data[at++] % (PointTracker::MAX_POINTS + 9);
        points.clear();
        for (int i = 0; i < count && at + 3 <= size; ++i, at += 3)
        {
            const std::uint8_t pick = data[at], b1 = data[at + 1], b2 = data[at + 2];
            const std::size_t from = (pick & 0x7f) % (held + 1);
            // Made in place as MakeTrackPoint makes them: a copy of the
            // whole point costs more under the sanitizers than the rest.
            TrackPoint& p = points.emplace_back();
            if (from < held)
            {
                const double scale = pick & 0x80 ? 0.25 : 1.0;
                p.Init(touching[from].x + static_cast<std::int8_t>(b1) * scale,
                       touching[from].y + static_cast<std::int8_t>(b2) * scale, 1);
            }
            else
                p.Init(b1 * 8.0, b2 * 8.0, 1);
        }
        const std::size_t sent = points.size();

        // Marks by id, cleared again below by the same ids: a full table
        // per report would cost more than the report's own matching.
        static unsigned char wasHeld[PointTracker::TABLE_SIZE], seen[PointTracker::TABLE_SIZE];
        for (std::size_t i = 0; i < held; ++i)
            wasHeld[touching[i].id] = 1;
        tracker->Track(points);

        const std::size_t kept = sent < PointTracker::MAX_POINTS ? sent : PointTracker::MAX_POINTS;
        Check(points.size() >= kept, "contacts lost");
        std::size_t nextHeld = 0;
        const TrackPoint* const out = points.data();
        for (std::size_t i = 0; i < points.size(); ++i)
        {
            const TrackPoint& p = out[i];
            Check(p.m_iId >= 0 && p.m_iId < PointTracker::TABLE_SIZE, "id out of range");
            Check(std::isfinite(p.SmoothX()) && std::isfinite(p.SmoothY()), "smoothed position not finite");
            Check(p.m_iState == (i < kept ? 1 : 0), "touching and lifted out of order");
            Check(seen[p.m_iId]++ == 0, "id twice in one report");
            if (p.m_iState == 1)
            {
                Check(nextHeld < PointTracker::MAX_POINTS, "more touching contacts than a report holds");
                next[nextHeld++] = Held{p.m_iId, p.m_dX, p.m_dY};
            }
            else
                Check(wasHeld[p.m_iId] == 1, "lifted a contact that was not touching");
        }
        // Every contact of the previous report is carried on or lifted, once.
        for (std::size_t i = 0; i < held; ++i)
        {
            Check(seen[touching[i].id] == 1, "a previous contact neither carried nor lifted");
            wasHeld[touching[i].id] = 0;
        }
        for (const TrackPoint& p : points)
            seen[p.m_iId] = 0;
        std::copy(next, next + nextHeld, touching);
        held = nextHeld;
    }
    return 0;
}
