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

class BoardBench
{
protected:
    // As th::EnterFolder, into m_folder; a new start's output begins.
    void EnterFolder(const std::string& configText);
    // The factory's board of this BoardType (nullptr: none); what it prints
    // goes to startOutput.
    CKVBoardWorkBase* Make(int boardType);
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
    // (scripted) device.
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

private:
    CKVBoardWorkBase* m_pBoard = nullptr;
    FakeDevice* m_pDevice = nullptr;   // when the device is scripted
};
}
