#pragma once

#include "KVBoardWorkBase.h"
#include "OmDecoder.h"
#include "PointI.h"

// The OMML serial pen board (BoardTypes 1, 25, 26): 8-byte reports of pen 1
// and pen 2, the pen's front and back keys, hard side-key codes and the soft
// side-key zones. Read by the base loop.
class CKVBoardWorkOMML : public CKVBoardWorkBase
{
public:
    enum { BOARD_TYPE = 1 };

    CKVBoardWorkOMML();
    explicit CKVBoardWorkOMML(const BoardClassRow& row, OmPacking packing = OM_PACKING_OMML);
    ~CKVBoardWorkOMML() override;

    bool Init(CDeviceBase* device) override;
    int ReportKind() override;
    bool ParseReport() override;
    int LoadPenKeys() override;
    void OnTouchT() override;
    void OnTouchS() override;
    void OnReleaseT() override;
    void OnReleaseS() override;
    void OnFrontKey() override;
    void OnBackKey() override;
    bool SideKeyHit(int x, int y, int user) override;
    bool OnCommand(int code, int value) override;
    // The head's pen: 1 for 0xEE, 2 for 0xAA.
    int ReportPen() const override { return m_frame.contacts[0].id; }

    wxString m_strFront;
    wxString m_strBack;
    int m_iScreenWidth = 0;
    int m_iScreenHeight = 0;

protected:
    // The OM board shares everything but its row and its packing.

    PointI ConvertRaw();
    bool DualMode() const { return m_bDualFull.load() || m_bDualSplit.load(); }

    const OmPacking m_packing;
    BoardFrame m_frame;
    PointI m_ptScreen2;
};

// The OM serial pen board (BoardType 0): OMML's handling with its own codes
// and 12-bit packing, and no pen 2.
class CKVBoardWorkOM : public CKVBoardWorkOMML
{
public:
    enum { BOARD_TYPE = 0 };

    CKVBoardWorkOM();
    explicit CKVBoardWorkOM(const BoardClassRow& row);
    ~CKVBoardWorkOM() override;
};
