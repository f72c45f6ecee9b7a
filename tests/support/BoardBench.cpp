/*
 * Drives a real board class through its factory inside a bench that owns a temporary config
 * folder, a scripted fake device and recording pointer and conversion objects. Make builds the
 * board, Begin binds it with Init and optionally BeginLoop, Instrument swaps in the recorders, and
 * Feed then runs one read pass per scripted answer; RunLoop and WaitReads run the board on its own
 * thread instead. Output printed while starting is gathered into startOutput, and Dual and Pens
 * turn recorded calls into comparable strings.
 */
#include "BoardBench.h"
#include "BoardFactory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace th
{
void EnterFolder(std::unique_ptr<ConfigFolder>& folder, const std::string& configText)
{
    // The old folder goes first: it takes the process back to where it
    // started, which would leave the new folder too.
    folder.reset();
    folder = std::make_unique<ConfigFolder>(configText);
}

bool BeginBoard(CKVBoardWorkBase& board, CDeviceBase* device, std::string* output, bool beginLoop)
{
    // Init and BeginLoop are captured together, so their logs come back as one string.
    testing::internal::CaptureStdout();
    const bool ok = board.Init(device);
    if (ok && beginLoop)
        board.BeginLoop();
    const std::string printed = testing::internal::GetCapturedStdout();
    if (output)
        *output = printed;
    return ok;
}

void BoardBench::EnterFolder(const std::string& configText)
{
    th::EnterFolder(m_folder, configText);
    startOutput.clear();
}

DeviceInfo BoardBench::InfoOf(int boardType)
{
    DeviceInfo info = FakeDevice::DefaultInfo();
    info.type = boardType;
    return info;
}

CKVBoardWorkBase* BoardBench::Make(int boardType, const BoardClassRow* classRow)
{
    testing::internal::CaptureStdout();
    // A class row given uses its own create function; without one the factory picks the class by
    // board type.
    CKVBoardWorkBase* board = classRow ? classRow->create(*classRow) : CKVBoardWorkBase::CreateWorkThread(boardType);
    startOutput += testing::internal::GetCapturedStdout();
    return board;
}

bool BoardBench::Begin(CKVBoardWorkBase& board, CDeviceBase* device, bool beginLoop)
{
    m_pBoard = &board;
    // Null when the device is not a FakeDevice; Feed and WaitReads then fail their assertion.
    m_pDevice = dynamic_cast<FakeDevice*>(device);
    std::string printed;
    const bool ok = BeginBoard(board, device, &printed, beginLoop);
    startOutput += printed;
    return ok;
}

void BoardBench::RecordPointer(CKVBoardWorkBase& board, const wxString& workType)
{
    delete board.m_pMouse;
    board.m_pMouse = mouse = new RecordingMouse(workType);
}

void BoardBench::Instrument(CKVBoardWorkBase& board, const wxString& workType, double divisor)
{
    RecordPointer(board, workType);
    delete board.m_pConversion;
    board.m_pConversion = conv = new ScaledConversion(workType, divisor);
    // Cleared so that only calls made after instrumentation are counted.
    rec.clear();
}

bool BoardBench::BoardCommand(int code, int value)
{
    // False when no board is bound or the board refuses the command; RunPosted runs only for an
    // accepted one.
    if (!m_pBoard || !m_pBoard->Command(code, value))
        return false;
    // Carried out as at the start of the next pass.
    m_pBoard->RunPosted();
    return true;
}

void BoardBench::Feed(const std::vector<unsigned char>& bytes, int result)
{
    ASSERT_NE(m_pDevice, nullptr) << "no scripted device";
    m_pDevice->script(bytes, result);
    // Without keepPrinted the pass runs uncaptured and its output is not kept.
    if (!keepPrinted)
        return m_pBoard->ReadStep();
    testing::internal::CaptureStdout();
    m_pBoard->ReadStep();
    lastPrinted = testing::internal::GetCapturedStdout();
    printed += lastPrinted;
}

void BoardBench::RunLoop()
{
    ASSERT_NE(m_pBoard, nullptr);
    ASSERT_EQ(m_pBoard->Create(), wxTHREAD_NO_ERROR);
    ASSERT_EQ(m_pBoard->Run(), wxTHREAD_NO_ERROR);
}

void BoardBench::WaitReads(int n)
{
    ASSERT_NE(m_pDevice, nullptr) << "no scripted device";
    const int until = m_pDevice->reads() + n;
    // Polls every 1 ms up to 20000 times, roughly 20 s, before the assertion fails.
    for (int i = 0; i < 20000 && m_pDevice->reads() < until; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GE(m_pDevice->reads(), until);
}

std::vector<std::string> BoardBench::Dual() const
{
    std::vector<std::string> out;
    for (const auto& c : rec.callsOf("SendDualPointer"))
        out.push_back(std::to_string(c.args[0]) + " " + std::to_string(c.args[1]) + "," + std::to_string(c.args[2]));
    return out;
}

std::vector<std::string> BoardBench::Pens() const
{
    std::vector<std::string> out;
    for (const auto& c : rec.callsOf("SendDualValues"))
        out.push_back(std::to_string(c.args[0]) + " " + std::to_string(c.args[1]) + " " + std::to_string(c.args[2]) +
                      "," + std::to_string(c.args[3]));
    return out;
}
}
