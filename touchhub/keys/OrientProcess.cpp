/*
 * Collects touch samples for screen or side-key calibration, reduces each touched point to a
 * trimmed mean, and stores the finished set in the XML configuration. Start resets the run from
 * one thread while the work thread feeds AddSample and calls ResetTouch between touches, with all
 * shared state under m_mutex. Completing a point advises "fin" to the tool. Completing the last
 * point saves the result and reloads the conversion, all outside the lock.
 */
#include "OrientProcess.h"

#include "BoardServices.h"
#include "ConfigPath.h"
#include "ConfigXML.h"
#include "KVClock.h"
#include "WorkTypeTraits.h"

#include <cstdio>
#include <iostream>

// The number of leading samples to skip and whether raw x wraps both come from the work type's
// traits.
COrientProcess::COrientProcess(const wxString& workType)
    : m_strWorkType(workType), m_strKey(L"coordinate"), m_iSkip(TraitsOfWorkType(workType).calibrationSkip),
      m_bWrapsRawX(TraitsOfWorkType(workType).wrapsRawX)
{
}

COrientProcess::~COrientProcess() = default;

bool COrientProcess::IsUsableCount(int points, int mode)
{
    if (mode == MODE_SCREEN)
        return points == 4 || points == 9 || points == 12 || points == 20;
    if (mode == MODE_SIDEKEY)
        return points == 4;
    return false;
}

void COrientProcess::Start(int points, int mode)
{
    // Read the size before taking the lock: the load may retry for a while
    // and the work thread keeps delivering reports meanwhile.
    int recvSize = 0;
    {
        CConfigXML config;
        // A missing file or key leaves recvSize 0, which the range check below replaces with the
        // default.
        if (config.LoadForReading(kConfigPath))
            config.GetInt(m_strWorkType.utf8_str(), "Constants", "ORIENT_RECV_DATA_SIZE", recvSize, 0);
        config.Close();
    }
    // Average divides by m_iRecvSize - 2 and fills m_ptSample up to m_iRecvSize, so only sizes
    // within these bounds are kept.
    if (recvSize < MIN_RECV_SIZE || recvSize > MAX_SAMPLES)
    {
        std::printf("**KVLog**ORIENT_RECV_DATA_SIZE %d is not in 3..200, using %d\n", recvSize, int(DEFAULT_RECV_SIZE));
        recvSize = DEFAULT_RECV_SIZE;
    }
    const bool usable = IsUsableCount(points, mode);
    if (!usable)
        std::printf("**KVLog**calibration of %d points in mode %d cannot be stored, not started\n", points, mode);
    std::fflush(stdout);

    // Every sample is taken either wholly before or wholly after the reset.
    std::lock_guard<std::mutex> lock(m_mutex);
    for (PointD& p : m_ptResult)
        p = PointD{};
    for (auto& s : m_ptSample)
        s[0] = s[1] = 0;
    m_bPointDone = false;
    m_iCount = 0;
    m_iDone = 0;
    m_iRecvSize = recvSize;
    // An unusable count leaves 0 points. IsCollecting is then false and AddSample ignores every
    // sample.
    m_iPoints = usable ? points : 0;
    m_iMode = usable ? mode : 0;
}

int COrientProcess::UnwrapRawX(int x) const
{
    // A wrapped reading just left of zero comes in large. For example, 65000 becomes 65000 - 65535
    // = -535.
    return m_bWrapsRawX && x > 60000 ? x - 65535 : x;
}

bool COrientProcess::AddSample(int x, int y)
{
    bool pointFinished = false;
    bool lastPoint = false;
    Snapshot done;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // For each touch, the first m_iSkip samples are discarded and the next m_iRecvSize are
        // stored. For example, with skip 2 and size 10, samples 3 to 12 land at indexes 0 to 9,
        // and the 13th sample finishes the point without being stored.
        if (m_iCount < m_iRecvSize + m_iSkip && m_iDone < m_iPoints)
        {
            if (m_iCount >= m_iSkip)
            {
                // The side-key zones are hit-tested with unwrapped x, so they
                // are stored that way too.
                const int index = m_iCount - m_iSkip;
                m_ptSample[index][0] = m_iMode == MODE_SIDEKEY ? UnwrapRawX(x) : x;
                m_ptSample[index][1] = y;
            }
            ++m_iCount;
            return false;
        }
        // m_bPointDone stays set until ResetTouch, so the rest of the same touch cannot finish the
        // next point.
        if (m_bPointDone || m_iDone >= m_iPoints)
            return false;
        Average();
        ++m_iDone;
        pointFinished = true;
        if (m_iDone == m_iPoints)
        {
            lastPoint = true;
            if (m_iMode == MODE_SIDEKEY)
                BuildZones();
            // The result is copied under the lock, so saving uses consistent values even if Start
            // resets meanwhile.
            done.points = m_iPoints;
            done.mode = m_iMode;
            for (int i = 0; i < MAX_RESULTS; ++i)
                done.result[i] = m_ptResult[i];
        }
        else
            m_bPointDone = true;
    }
    // Calls out without the lock: a new Start from another thread must
    // never wait for the tool link or the file.
    if (pointFinished)
        BoardServices().SendToClient("fin");
    if (!lastPoint)
        return false;
    SaveCalibration(done);
    BoardServices().ReloadConversion();
    return true;
}

void COrientProcess::ResetTouch()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_iCount = 0;
    m_bPointDone = false;
}

// Drops one highest and one lowest value per axis, then takes the mean of the rest. For example, x
// values 10, 12, 11, 30 and 9 sum to 72; removing 30 and 9 leaves 33, and 33 / 3 gives 11.
void COrientProcess::Average()
{
    double sum[2] = {0.0, 0.0};
    int most[2] = {m_ptSample[0][0], m_ptSample[0][1]};
    int least[2] = {m_ptSample[0][0], m_ptSample[0][1]};
    for (int i = 0; i < m_iRecvSize; ++i)
    {
        for (int c = 0; c < 2; ++c)
        {
            const int v = m_ptSample[i][c];
            sum[c] += v;
            if (v > most[c])
                most[c] = v;
            if (v < least[c])
                least[c] = v;
        }
    }
    PointD& r = m_ptResult[m_iDone];
    r.x = (sum[0] - most[0] - least[0]) / (m_iRecvSize - 2);
    r.y = (sum[1] - most[1] - least[1]) / (m_iRecvSize - 2);
    std::cout << "(" << r.x << ", " << r.y << " )" << std::endl;
}

void COrientProcess::BuildZones()
{
    // Touched in the order left top, left bottom, right top, right bottom.
    const PointD l0 = m_ptResult[0], l1 = m_ptResult[1], r0 = m_ptResult[2], r1 = m_ptResult[3];
    for (int i = 0; i < 14; ++i)
    {
        m_ptResult[i].x = l0.x + i * (l1.x - l0.x) / 13;
        m_ptResult[i].y = l0.y + i * (l1.y - l0.y) / 13;
        m_ptResult[14 + i].x = r0.x + i * (r1.x - r0.x) / 13;
        m_ptResult[14 + i].y = r0.y + i * (r1.y - r0.y) / 13;
    }
}

void COrientProcess::SaveCalibration(const Snapshot& done) const
{
    const wxScopedCharBuffer section = m_strWorkType.utf8_str();
    // Results are saved only for the screen and side-key modes.
    if (done.mode == MODE_SCREEN)
    {
        CConfigXML config;
        if (config.Load(kConfigPath))
        {
            const wxScopedCharBuffer key = m_strKey.utf8_str();
            // Only an existing element takes the points; otherwise the file
            // is not rewritten at all.
            if (config.SetInt(section, key, "dotNum", done.points)
                && config.SetDoublePairs(section, key, "dot", done.points, done.result))
                config.Save();
        }
        config.Close();
        for (int i = 0; i < done.points; ++i)
            std::cout << "(" << done.result[i].x << ", " << done.result[i].y << ")" << std::endl;
        // A 500 microsecond pause; the clock counts whole milliseconds.
        KVClock::SleepMs(1);
    }
    else if (done.mode == MODE_SIDEKEY)
    {
        for (int i = 0; i < ZONE_COUNT; ++i)
            std::cout << "(" << done.result[i].x << ", " << done.result[i].y << ")" << std::endl;
        CConfigXML config;
        if (config.Load(kConfigPath) && config.SetDoublePairs(section, "HOTKEY", "key", ZONE_COUNT, done.result))
            config.Save();
        config.Close();
    }
}

bool COrientProcess::IsCollecting() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_iDone < m_iPoints;
}

int COrientProcess::DoneCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_iDone;
}

PointD COrientProcess::Result(int index) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (index < 0 || index >= MAX_RESULTS)
        return PointD{};
    return m_ptResult[index];
}

int COrientProcess::RecvSize() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_iRecvSize;
}

// m_iSkip is read without the lock because none of the methods here writes it after construction.
int COrientProcess::SkipCount() const { return m_iSkip; }
