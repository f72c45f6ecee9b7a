#pragma once

// One contact as the tracker keeps it, in screen pixels.
struct TrackPoint
{
    double m_dX = 0;
    double m_dY = 0;
    double m_dDist = 0;   // length of the step from the previous position
    double m_dAbsDx = 0;  // |x| part of that step
    double m_dAbsDy = 0;  // |y| part of that step
    double m_dDir = 0;    // direction of that step, radians in [0, 2 pi)
    int m_iId = 0;        // tracker id, 0 to 99
    int m_iState = 0;     // 1 touching, 0 lifted
    int m_iA = 0;         // stored for the callers, never read here
    int m_iB = 0;
    int m_bMatched = 0;   // as a previous point: a successor was found
    double m_dPrevX = 0;
    double m_dPrevY = 0;
    bool m_bNew = true;   // no previous point yet
    double m_dAlpha = 0.7;

    void Init(double x, double y, int state, int a = 0, int b = 0);

    double Distance(const TrackPoint& q) const;
    // Direction of the step from q to this point.
    double Direction(const TrackPoint& q) const;
    // Weight of this point as the successor of the previous point q.
    double Weight(const TrackPoint& q) const;
    // Whether p lies in this (previous) point's motion window.
    bool InWindow(const TrackPoint& p) const;
    // This point continues the previous point q.
    void Update(const TrackPoint& q);
    void SetId(int id) { m_iId = id; }

    double SmoothX() const { return m_bNew ? m_dX : m_dAlpha * m_dX + (1 - m_dAlpha) * m_dPrevX; }
    double SmoothY() const { return m_bNew ? m_dY : m_dAlpha * m_dY + (1 - m_dAlpha) * m_dPrevY; }
};

// A TrackPoint as the boards make it from a touching contact's screen point.
inline TrackPoint MakeTrackPoint(double x, double y)
{
    TrackPoint p;
    p.Init(x, y, 1);
    return p;
}
