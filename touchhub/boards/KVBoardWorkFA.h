#pragma once

#include "BoardFrame.h"
#include "FaDecoder.h"
#include "KVBoardWorkBase.h"
#include "PointI.h"

#include <atomic>

// The FA serial pen board (BoardType 2): 8-byte reports of one pen, hard
// side keys, and size reports the board measures itself. Runs the base loop.
class CKVBoardWorkFA : public CKVBoardWorkBase
{
public:
    enum { BOARD_TYPE = FA_BOARD_TYPE };

    CKVBoardWorkFA();
    explicit CKVBoardWorkFA(const BoardClassRow& row);
    ~CKVBoardWorkFA() override;

    bool Init(CDeviceBase* device) override;
    int ReportKind() override;
    bool ParseReport() override;
    int LoadConfig() override;
    void OnTouchT() override;
    void OnReleaseT() override;
    void OnSizeReport() override;
    bool OnCommand(int code, int value) override;

    // Set by the commands; readable from any thread.
    std::atomic<int> m_iEara{0};
    std::atomic<int> m_iMouse{0};
    std::atomic<int> m_bGesture{0};
    std::atomic<bool> m_bSizeTest{false};
    // The last report, decoded once by ParseReport.
    BoardFrame m_frame;

protected:
    PointI ConvertRaw();
};

// What FA and FAL do alike with their DriverSet values and the size test:
// reads them (with the board's line), and handles RELOAD_DRIVERSET and
// SIZE_TEST. handled: false for any other code.
struct FaSettings
{
    std::atomic<int>& eara;
    std::atomic<int>& mouse;
    std::atomic<int>& gesture;
    std::atomic<bool>& sizeTest;
    void Load(const wxString& workType) const;
    bool Command(const wxString& workType, int code, int value, bool& handled) const;
};
