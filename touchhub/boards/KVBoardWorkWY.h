#pragma once

#include "KVBoardWorkBase.h"
#include "WyDecoder.h"

#include <atomic>

// The WY pen board (BoardType 16): the pen as (A, B) in the board's own
// turned axes, a jump filter on B, smoothing that follows B, and the pen's
// front and back keys. Read raw by the base loop, which neither starts it
// nor counts its silence.
class CKVBoardWorkWY : public CKVBoardWorkBase
{
public:
    enum { BOARD_TYPE = 16 };

    CKVBoardWorkWY();
    explicit CKVBoardWorkWY(const BoardClassRow& row);
    ~CKVBoardWorkWY() override;

    bool Init(CDeviceBase* device) override;
    bool CheckReport() override;
    int ReportKind() override;
    bool ParseReport() override;
    int Read(unsigned char* buffer, int length) override;
    int LoadPenKeys() override;
    void OnTouchT() override;
    void OnReleaseT() override;
    void OnFrontKey() override;
    void OnBackKey() override;
    bool OnCommand(int code, int value) override;

    // B of the last parsed report of any WY board of the process.
    static double PreviousB() { return s_dPrevB.load(); }
    static void SetPreviousB(double b) { s_dPrevB = b; }

    double m_dValueA = 0;
    double m_dValueB = 0;
    wxString m_strFront;
    wxString m_strBack;
    std::atomic<bool> m_bSpeedFirst{false};

private:
    void ConvertRaw();
    // A pen key while none has fired this touch: the pointer moves to the
    // pen and the board-frame answer is cleared. False when latched.
    bool BeginPenKey();

    BoardFrame m_frame;
    static std::atomic<double> s_dPrevB;
};
