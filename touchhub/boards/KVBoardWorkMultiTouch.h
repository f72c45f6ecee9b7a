#pragma once

#include "KVBoardWorkNUK.h"
#include "PenSlots.h"
#include "SizeClassifier.h"
#include "PointTracker.h"

#include <atomic>
#include <vector>

// NUK's design with a multi-touch dual full mode over the contact tracker:
// the first tracked contact drives the local pointer, the others are pens of
// the whiteboard application on the dual link.
class CKVBoardWorkMultiTouch : public CKVBoardWorkNUK
{
public:
    // Contacts a frame may announce; more drops the frame.
    enum { MAX_FRAME_CONTACTS = PointTracker::MAX_POINTS };

    explicit CKVBoardWorkMultiTouch(const BoardClassRow& row);
    ~CKVBoardWorkMultiTouch() override;

    bool Init(CDeviceBase* device) override;
    // The report's byte 0 is not tested.
    bool CheckReport() override;
    bool ParseReport() override;
    int LoadConfig() override;
    void OnCommon() override;
    void OnTouchT() override;
    void OnReleaseT() override;
    void OnDualFull() override { OnMultiTouch(); }
    void OnDualSplit() override;
    void ForgetTouches() override;
    void ForgetPens() override;
    void ForgetTouch(TouchUser user) override;

    void OnMultiTouch();

    int m_iScreenW = 0;
    int m_iScreenH = 0;
    bool m_bNewTouch = true;
    int m_iChunksLeft = -1;
    std::atomic<int> m_iContactCount{4};
    std::vector<TrackPoint> m_vecPoints;
    PointTracker m_tracker;
    PenSlots m_pens;

protected:
    bool AnyContactDown() const override;
    void DecideTouchSize();
    void DecideSize(int size);
    // Adds the points of slots [0, n) of this report; false when the
    // routine ends here (a frame that is not complete yet, or dropped).
    bool CollectSlots(int& size);
    // The down contacts of slots [0, n) as tracker points, those on the screen.
    void AddSlots(int n);
    void ReleaseTakenTouch(int user, int contact) override;

private:
    // The pen slots' results (their sink).
    void PointerMove(int x, int y);
    void PointerLift(int x, int y);
    void PenRecord(int slot, int record, int x, int y);

    const NukFamilyRow& m_row;
    int m_iFrameSize = 0;   // contact 1's size on the first report of a frame
};
