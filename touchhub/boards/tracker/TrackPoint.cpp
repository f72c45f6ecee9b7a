/*
 * Geometry of one tracked contact against a previous point: the step's length and direction, a
 * weight for how well the point continues that point's last step, and its motion window. Update
 * stores the step that a later report's Weight and InWindow read back from the previous point.
 */
#include "TrackPoint.h"

#include <cmath>
#include <numbers>

void TrackPoint::Init(double x, double y, int state, int a, int b)
{
    m_dX = x;
    m_dY = y;
    m_iState = state;
    m_iA = a;
    m_iB = b;
    m_dDist = m_dAbsDx = m_dAbsDy = m_dDir = 0;
    m_iId = 0;
    m_bMatched = 0;
    m_dPrevX = m_dPrevY = 0;
    m_bNew = true;
    m_dAlpha = 0.7;
}

double TrackPoint::Distance(const TrackPoint& q) const
{
    const double dx = m_dX - q.m_dX;
    const double dy = m_dY - q.m_dY;
    return std::sqrt(dx * dx + dy * dy);
}

double TrackPoint::Direction(const TrackPoint& q) const
{
    constexpr double pi = std::numbers::pi;
    const double dx = m_dX - q.m_dX;
    const double dy = m_dY - q.m_dY;
    // A near-vertical step skips the division: moving toward +y gives 0, else pi.
    if (std::fabs(dx) <= 0.001)
        return dy > 0 ? 0 : pi;
    // Otherwise a step of +1 in x gives 3 pi/2, and one of -1 in x gives pi/2.
    double a = std::atan(dy / dx) - pi / 2;
    if (dx < 0)
        a -= pi;
    if (a < 0)
        a += 2 * pi;
    return a;
}

double TrackPoint::Weight(const TrackPoint& q) const
{
    const double a = Distance(q);
    const double c = q.m_dDist;
    const double phi = std::fabs(Direction(q) - q.m_dDir);
    // Law of cosines: distance to where q's last step would have led. When
    // the point sits on that prediction, rounding can make the radicand a
    // little negative, and its root NaN.
    double r = a * a + c * c - 2 * a * c * std::cos(phi);
    if (!(r > 0))
        r = 0;
    const double e = std::sqrt(r);
    if (a + e < 1e-10)
        return 10000;
    return 10000 / (a + e);
}

bool TrackPoint::InWindow(const TrackPoint& p) const
{
    // 50 pixels beyond the last step on each axis: a step of 10 in x allows 60 either side.
    const double wx = m_dAbsDx + 50;
    const double wy = m_dAbsDy + 50;
    return m_dX - wx <= p.m_dX && p.m_dX <= m_dX + wx && m_dY - wy <= p.m_dY && p.m_dY <= m_dY + wy;
}

void TrackPoint::Update(const TrackPoint& q)
{
    m_dDist = Distance(q);
    m_dAbsDx = std::fabs(m_dX - q.m_dX);
    m_dAbsDy = std::fabs(m_dY - q.m_dY);
    m_dDir = Direction(q);
    m_bNew = false;
    m_dPrevX = q.m_dX;
    m_dPrevY = q.m_dY;
}
