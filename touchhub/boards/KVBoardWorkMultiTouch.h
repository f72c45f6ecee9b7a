#pragma once

#include "KVBoardWorkNUK.h"
#include "PenSlots.h"
#include "SizeClassifier.h"
#include "PointTracker.h"

#include <atomic>
#include <vector>

// Where the multi-touch boards built on NUK (NUMOW and the NUC family)
// differ: one row per class.
struct MultiTouchRow
{
    // Reports
    bool penTray;            // byte 1 may carry a pen-tray code
    bool calibrationLine;    // the calibration's "return" line
    bool releaseLines;       // the releases print their names

    // Common mode: a lone contact 1 with this status touches; 0: NUK's
    // midpoint of two down contacts.
    int commonDown;

    // Touch and its size decision on the third report (common and split modes)
    bool touchOpenBounds;    // only inside the open screen rectangle
    bool touchSizeContact2;  // contact 2's width and height count while it is down
    double touchPreScale;    // size = (sum / 2) x this, truncated
    int testDivisor;         // the size test sends size / this
    bool printTestSize;      // the size test also prints the size
    SizeGate touchGate;      // the factor is the board row's sizeFactor

    // Multi-touch routine (dual full mode)
    // FIXED: the board row's contactSlots per report
    enum Slots { FIXED, CONTACT_COUNT, FRAME_COUNT } slotSource;
    bool closedBounds;       // 0 <= x <= width (else 1 <= x < width), y alike
    PenSlotsRow pens;
    bool liftSendsSsup;      // the pointer's lift also sends "ssup"
    bool multiSize;          // the once-per-touch size decision runs
    double penFactor;        // size x this below VALUE1_T: pen
    double eraserFactor;     // size x this above VALUE2_T: eraser

    // Configuration
    int fallback1, fallback2;   // thresholds without a readable file
    enum ConfigLine { LINE_NONE, LINE_ARROWS, LINE_EQUALS } configLine;
};

// NUK's design with a multi-touch dual full mode over the contact tracker:
// the first tracked contact drives the local pointer, the others are pens of
// the whiteboard application on the dual link.
class CKVBoardWorkMultiTouch : public CKVBoardWorkNUK, private PenSlotsSink
{
public:
    // Contacts a frame may announce; more drops the frame.
    enum { MAX_FRAME_CONTACTS = PointTracker::MAX_POINTS };

    CKVBoardWorkMultiTouch(int boardType, const MultiTouchRow& row);
    ~CKVBoardWorkMultiTouch() override;

    bool Init(CDeviceBase* device) override;
    int LoadConfig() override;
    void OnCommon() override;
    void OnTouchT() override;
    void OnReleaseT() override;
    void OnDualFull() override { OnMultiTouch(); }
    void OnDualSplit() override;
    void ForgetTouches() override;

    void OnMultiTouch();
    const MultiTouchRow& Variant() const { return m_row; }

    int m_iScreenW = 0;
    int m_iScreenH = 0;
    bool m_bNewTouch = true;
    int m_iChunksLeft = -1;
    std::atomic<int> m_iContactCount{4};
    std::vector<TrackPoint> m_vecPoints;
    PointTracker m_tracker;
    PenSlots m_pens;

protected:
    bool Decode() override;
    bool AnyContactDown() const override;
    void DecideTouchSize();
    void DecideSize(int size);
    // Adds the points of slots [0, n) of this report; false when the
    // routine ends here (a frame that is not complete yet, or dropped).
    bool CollectSlots(int& size);
    void AddSlot(const Contact& c);
    void ReleaseTakenTouch(int user, int contact) override;

private:
    void PointerMove(int x, int y) override;
    void PointerLift(int x, int y) override;
    void PenRecord(int slot, int record, int x, int y) override;

    const MultiTouchRow& m_row;
    int m_iFrameSize = 0;   // contact 1's size on the first report of a frame
};
