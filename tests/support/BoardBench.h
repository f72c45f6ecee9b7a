#pragma once

// What every board fixture puts around its board: a working folder of its
// own holding the board's settings, the recording services, and once the
// board is started a pointer that records its primitives and a conversion
// of raw / 10 in place of the board's. The fixture owns the board (a member
// of its own, so that it goes before the folder and the services).
#include "BoardDoubles.h"
#include "FakeDevice.h"
#include "KVBoardWorkBase.h"
#include "RecordingServices.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace th
{
// The port the tests give the dual modes (the recording services make no
// link).
constexpr int DUAL_LINK_PORT = 7000;

// Leaves the folder held in `folder` and enters a fresh one holding this
// settings file. The board made in the last folder must be gone: its
// teardown writes the file there.
void EnterFolder(std::unique_ptr<ConfigFolder>& folder, const std::string& configText);
// The board's Init on this device and, when asked, the loop's start, with
// what they print kept in *output. False when Init failed (the loop is not
// started then).
bool BeginBoard(CKVBoardWorkBase& board, CDeviceBase* device, std::string* output, bool beginLoop = true);

// How StartBoard makes and begins a board.
struct BoardStart
{
    // The board's device; null: a scripted one of the board's type.
    CDeviceBase* device = nullptr;
    bool beginLoop = true;
    // Screen = raw / divisor in place of the board's conversion; 0: the
    // board keeps its own (the recording pointer goes in either way).
    double divisor = 10;
    // The class row of a board that only the tests build; null: the
    // factory's row of the BoardType.
    const BoardClassRow* classRow = nullptr;
};

class BoardBench
{
protected:
    // The one start of a fixture's board: the last board goes (before its
    // folder: its teardown writes the file there), a fresh folder holds
    // configText, the factory's board of boardType is begun on its device
    // and instrumented. A fatal failure when any of it fails; dev is the
    // scripted device (null for another kind).
    template <class T>
    void StartBoard(std::unique_ptr<T>& board, int boardType, const std::string& configText,
                    const BoardStart& how = BoardStart())
    {
        board.reset();
        EnterFolder(configText);
        CKVBoardWorkBase* made = Make(boardType, how.classRow);
        board.reset(dynamic_cast<T*>(made));
        if (!board)
            delete made;
        ASSERT_TRUE(board) << "no board of type " << boardType << "\n" << startOutput;
        CDeviceBase* device = how.device ? how.device : new FakeDevice(InfoOf(boardType));
        ASSERT_TRUE(Begin(*board, device, how.beginLoop)) << startOutput;
        if (how.divisor > 0)
            Instrument(*board, board->m_strWorkType, how.divisor);
        else
        {
            RecordPointer(*board, board->m_strWorkType);
            rec.clear();
        }
    }
    // The scripted device's identity for a board of this type.
    static DeviceInfo InfoOf(int boardType);
    // The scripted device of the board begun last (null: another kind).
    FakeDevice* Device() const { return m_pDevice; }

    // As th::EnterFolder, into m_folder; a new start's output begins.
    void EnterFolder(const std::string& configText);
    // The factory's board of this BoardType, or classRow's board when given
    // (nullptr: none); what it prints goes to startOutput.
    CKVBoardWorkBase* Make(int boardType, const BoardClassRow* classRow = nullptr);
    // As BeginBoard, adding to startOutput; the board is the one BoardCommand
    // goes to.
    bool Begin(CKVBoardWorkBase& board, CDeviceBase* device, bool beginLoop = true);
    // The recording pointer in place of the board's.
    void RecordPointer(CKVBoardWorkBase& board, const wxString& workType);
    // The recording pointer and screen = raw / divisor in place of the
    // board's; what the start sent is forgotten.
    void Instrument(CKVBoardWorkBase& board, const wxString& workType, double divisor = 10);

    // A command from the tools or the application, as the service hands it
    // to the board begun last, then carried out as at the start of the next
    // pass; false when the board refuses it.
    bool BoardCommand(int code, int value);

    // One loop pass of the board begun last, with this answer of its
    // (scripted) device; what it prints goes to lastPrinted and printed
    // when keepPrinted.
    void Feed(const std::vector<unsigned char>& bytes, int result);
    void Feed(const std::vector<unsigned char>& bytes) { Feed(bytes, static_cast<int>(bytes.size())); }
    // The loop on the board's own thread (its teardown joins it).
    void RunLoop();
    // Until the device has been read n more times (at most 20 s).
    void WaitReads(int n);

    std::vector<std::string> Words() const { return rec.sentWords(); }
    // Second-pen records on the dual link, as "cmd x,y".
    std::vector<std::string> Dual() const;
    // Slot pens on the dual link, as "slot record x,y".
    std::vector<std::string> Pens() const;

    std::unique_ptr<ConfigFolder> m_folder;
    RecordingServices rec;
    RecordingMouse* mouse = nullptr;
    ScaledConversion* conv = nullptr;
    std::string startOutput;
    bool keepPrinted = false;
    std::string lastPrinted;   // by the last pass
    std::string printed;       // by the passes, until cleared

private:
    CKVBoardWorkBase* m_pBoard = nullptr;
    FakeDevice* m_pDevice = nullptr;   // when the device is scripted
};
}
