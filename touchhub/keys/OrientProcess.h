#pragma once

#include "PointD.h"

#include <wx/string.h>

#include <mutex>

// Calibration collector: averages the raw points of one touch per target and
// stores the result in the board's section of the settings file. Mode 1 is
// the screen calibration, mode 2 the 4-point side-key calibration.
class COrientProcess
{
public:
    enum { MODE_SCREEN = 1, MODE_SIDEKEY = 2 };
    enum { MAX_RESULTS = 30, MAX_SAMPLES = 200, ZONE_COUNT = 28 };
    enum { DEFAULT_RECV_SIZE = 20, MIN_RECV_SIZE = 3 };

    explicit COrientProcess(const wxString& workType);
    virtual ~COrientProcess();

    COrientProcess(const COrientProcess&) = delete;
    COrientProcess& operator=(const COrientProcess&) = delete;

    // Main thread. A point count the conversion cannot hold starts nothing
    // and leaves the collector idle.
    void Start(int points, int mode);
    // Work thread, every report while calibrating. True exactly once: when
    // the last point has been finished and saved.
    bool AddSample(int x, int y);
    // Work thread, at pen-up: the next point needs a fresh touch.
    void ResetTouch();

    // Read-outs for the board and for checks.
    bool IsCollecting() const;
    int DoneCount() const;
    PointD Result(int index) const;
    int RecvSize() const;
    int SkipCount() const;

    // The point counts Start accepts for a mode.
    static bool IsUsableCount(int points, int mode);

private:
    // What a finished calibration saves, taken under the lock.
    struct Snapshot
    {
        int points = 0;
        int mode = 0;
        PointD result[MAX_RESULTS];
    };

    void Average();
    void BuildZones();
    void SaveCalibration(const Snapshot& done) const;
    // Raw x just below the 16-bit wrap stands left of the board's zero
    // (when the work type wraps at all).
    int UnwrapRawX(int x) const;

    mutable std::mutex m_mutex;   // Start against samples, whichever threads they come from

    int m_iPoints = 0;
    int m_iDone = 0;
    PointD m_ptResult[MAX_RESULTS];
    int m_ptSample[MAX_SAMPLES][2] = {};
    int m_iMode = 0;
    wxString m_strWorkType;
    wxString m_strKey;
    int m_iRecvSize = 0;
    int m_iSkip = 0;
    int m_iCount = 0;
    int m_bPointDone = 0;
    bool m_bWrapsRawX = true;   // of the work type
};
