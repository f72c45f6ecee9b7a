/*
 * Runs the infrared frame's start-up exchange over the board's own Read and Write. It posts
 * CMD_RUN_NOTTOUCH, waits a second, drains what the frame sent unasked, and sends an init command
 * on HID devices. It then sends start until the frame's query is answered, answers model and
 * parameter requests, and stops when the frame says it is done. Each loop checks the stop request
 * and the LIMIT_MS deadline counted from the start, and a CReadSorter turns a gone device into
 * failure. Valid touch and release frames read along the way are queued on the board for the read
 * loop.
 */
#include "NuHeadCheck.h"

#include "BoardServices.h"
#include "DeviceBase.h"
#include "KVBoardWorkBase.h"
#include "KVClock.h"
#include "KVLog.h"
#include "NuDecoder.h"
#include "NuParameters.h"
#include "ReadOutcome.h"

#include <cstring>

namespace
{
// Values of byte 2 of a frame that passed its check, with the byte 3 codes each case looks at.
enum : unsigned char
{
    ST_QUERY = 0xF8,    // byte 3: '5' query, ';' done
    ST_RESTART = 0xC0,
    ST_DONE = 0xCF,
    ST_MODEL = 0xD0,    // byte 3: '[' model in byte 4, 'W' parameter request
};

// A touch or release frame the exchange read: the touch as it last saw it.
void KeepTouchFrame(CKVBoardWorkBase& board, const unsigned char* frame)
{
    // A frame that fails its check byte is never queued.
    if (!NuCheckByte(frame, NU_REPORT_LEN))
        return;
    const unsigned char status = frame[2];
    if ((status & 0xF0) != 0xB0 && status != NU_STATUS_RELEASE)
        return;
    board.QueueReport(frame, NU_REPORT_LEN);
}
}

// Returns at the first full write; a short or failed write is tried again, with no pause, until
// attempts run out.
bool NuHeadCheck::WriteCommand(CKVBoardWorkBase& board, unsigned char opcode, int attempts)
{
    unsigned char command[NU_REPORT_LEN];
    BuildNuCommand(command, opcode);
    for (int i = 0; i < attempts; ++i)
        if (board.Write(command, NU_REPORT_LEN) == NU_REPORT_LEN)
            return true;
    return false;
}

bool NuHeadCheck::Run(CKVBoardWorkBase& board, bool gestureOn)
{
    // A frame that stops answering must not hold the caller (the hot-plug
    // thread, under the notifier's lock, or the read loop) for good.
    const std::uint64_t started = KVClock::NowMs();
    auto giveUp = [&](const char* why) {
        KVLog::Tagged("DataHeadCheck: %s", why);
        return false;
    };
    // The one-second sleep below counts against LIMIT_MS: with 5000 ms, about 4 s remain for both
    // loops.
    auto overdue = [&] { return KVClock::NowMs() - started >= static_cast<std::uint64_t>(LIMIT_MS); };

    BoardServices().PostCommand(CBoardServices::CMD_RUN_NOTTOUCH);
    KVClock::SleepMs(1000);

    unsigned char parameters[NU_REPORT_LEN];
    BuildNuCommand(parameters, NU_OP_PARAMETERS);
    NuParameters chosen;
    CReadSorter reads;
    // Its own buffer: a report the read loop holds is still handled after.
    unsigned char frame[NU_REPORT_LEN];
    // A report queued before the exchange is dropped, so only frames read here can be queued.
    board.DropQueuedReport();

    // What the frame sent before we asked is of no use.
    for (;;)
    {
        if (board.StopRequested())
            return giveUp("stopped");
        if (overdue())
            return giveUp("no end of the start-up frames in time");
        std::memset(frame, 0, NU_REPORT_LEN);
        const int result = board.Read(frame, NU_REPORT_LEN);
        // Anything but a full report ends the drain: a time-out, a short read or a read error all
        // count as the frame having gone quiet.
        const ReadOutcome got = reads.Sort(result, NU_REPORT_LEN, board.m_pDev && board.m_pDev->m_bGone);
        if (got == ReadOutcome::GONE)
            return giveUp("the device is gone");
        if (got != ReadOutcome::REPORT)
            break;
        KeepTouchFrame(board, frame);
    }

    // Only HID devices get the init command; if three writes fail, the exchange gives up.
    if (board.m_pDev && board.m_pDev->m_info.kind == KIND_HID)
    {
        if (!WriteCommand(board, NU_OP_INIT))
            return giveUp("init command not written");
        KVClock::SleepMs(100);
    }

    bool answered = false;
    int empty = 0;
    int model = 0;
    for (bool done = false; !done;)
    {
        if (board.StopRequested())
            return giveUp("stopped");
        if (overdue())
            return giveUp("no answer in time");
        KVClock::SleepMs(1);
        // Start is resent on each pass until the query is answered; a short write ends the loop,
        // and Run goes on to its closing steps.
        if (!answered)
        {
            unsigned char start[NU_REPORT_LEN];
            BuildNuCommand(start, NU_OP_START);
            const int wrote = board.Write(start, NU_REPORT_LEN);
            if (wrote < 0)
                return giveUp("start command failed");
            if (wrote != NU_REPORT_LEN)
                break;
        }
        std::memset(frame, 0, NU_REPORT_LEN);
        const int result = board.Read(frame, NU_REPORT_LEN);
        KVLog::Bytes(frame, NU_REPORT_LEN);
        if (reads.Sort(result, NU_REPORT_LEN, board.m_pDev && board.m_pDev->m_bGone) == ReadOutcome::GONE)
            return giveUp("the device is gone");
        // Every third empty read since the last full-length frame clears answered, so start goes
        // out again: empties 3, 6 and 9 each resend it.
        if (result == 0)
        {
            if (++empty % 3 == 0)
            {
                answered = false;
                KVLog::Line("ggggggggg...");
            }
            continue;
        }
        if (result != NU_REPORT_LEN)
            continue;
        const bool valid = NuCheckByte(frame, NU_REPORT_LEN);
        KVLog::Line("DataHeadCheck():....%d", valid ? 1 : 0);
        empty = 0;
        if (!valid)
            continue;
        KeepTouchFrame(board, frame);
        const unsigned char* f = frame;
        switch (f[2])
        {
        // 0x35 gets one answer attempt until a restart or empty reads clear answered; 0x3B ends
        // the loop.
        case ST_QUERY:
            if (f[3] == 0x35 && !answered)
                answered = WriteCommand(board, NU_OP_ANSWER, 1);
            else if (f[3] == 0x3B)
                done = true;
            break;
        case ST_RESTART:
            answered = false;
            break;
        case ST_DONE:
            done = true;
            break;
        // A parameter request is ignored until a model byte arrives. chosen persists across
        // requests, so ChooseNuParameters can resend its last values. Because bytes 3 and 4
        // change, byte 15 is refreshed with NuXor.
        case ST_MODEL:
            if (f[3] == 0x5B)
                model = f[4];
            else if (f[3] == 0x57 && model != 0 && ChooseNuParameters(model, f[4], f[5], chosen))
            {
                parameters[3] = chosen.b3;
                parameters[4] = chosen.b4;
                parameters[15] = NuXor(parameters, 15);
                board.Write(parameters, NU_REPORT_LEN);
            }
            break;
        default:
            break;
        }
    }

    // The gesture write's result does not change Run's outcome.
    if (gestureOn)
        WriteCommand(board, NU_OP_GESTURE_ON);
    // This closing pause comes after the deadline checks, so it is not counted against LIMIT_MS.
    KVClock::SleepMs(2000);
    BoardServices().PostCommand(CBoardServices::CMD_RUN_NOTTOUCH);
    return true;
}
