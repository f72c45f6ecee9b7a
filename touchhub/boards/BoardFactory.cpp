#include "BoardFactory.h"

#include "KVBoardWorkBase.h"
#include "KVBoardWorkKE.h"
#include "KVBoardWorkFA.h"
#include "KVBoardWorkFAL.h"
#include "KVBoardWorkGanFamily.h"
#include "KVBoardWorkNU.h"
#include "KVBoardWorkNUK.h"
#include "KVBoardWorkOMML.h"
#include "KVBoardWorkWY.h"
#include "KVBoardWorkNUC.h"
#include "KVBoardWorkNUMOW.h"
#include "GanDecoder.h"
#include "NucDecoder.h"

#include <iterator>

namespace
{
// Each board class turns its rows on by naming its creator here.
template <class T>
CKVBoardWorkBase* New()
{
    return new T;
}

// The read loops besides the usual one.
constexpr BoardLoopRow NuLoop()
{
    BoardLoopRow r = UsualLoop();
    r.headCheckOnReturn = true;
    return r;
}
// The pen board's reads wait for the next sample: no start, no misses.
constexpr BoardLoopRow WyLoop()
{
    BoardLoopRow r = UsualLoop();
    r.startAtBegin = false;
    r.countsMisses = false;
    r.startAfterMisses = false;
    r.timeLimitLine = false;
    return r;
}
constexpr BoardLoopRow FalLoop()
{
    BoardLoopRow r;
    r.startAtBegin = false;
    r.countsMisses = true;
    r.startAfterMisses = true;
    r.ownMissLimit = true;
    return r;
}
constexpr BoardLoopRow HidLoop(const char* entry, bool afterStart, int acceptLen = 0, int hexLineEnds = 0)
{
    BoardLoopRow r;
    r.entryLine = entry;
    r.entryAfterStart = afterStart;
    r.acceptLen = acceptLen;
    r.hexLineEnds = hexLineEnds;
    return r;
}
constexpr BoardLoopRow GanLoop()
{
    BoardLoopRow r;
    r.countsMisses = true;
    r.startAfterMisses = true;
    return r;
}
constexpr BoardLoopRow GancwzLoop()
{
    BoardLoopRow r = HidLoop("ggg:%d", false, 0, 2);
    r.shortLen = GANCWZ_KEY_REPORT_LEN;
    return r;
}
// The camera's records come without a blocking read.
constexpr BoardLoopRow KeLoop()
{
    BoardLoopRow r;
    r.startAtBegin = false;
    r.pauseUs = 100;
    return r;
}
constexpr BoardLoopRow kBase = UsualLoop();
constexpr BoardLoopRow kNuk = HidLoop("nuk entry", true, 64);
constexpr BoardLoopRow kGan = GanLoop();

// boardType, className, workType, ownReadLoop, create,
// reportLen, startHead, startHeadLen, contactSlots, sizeFactor, loop
const BoardClassRow s_rows[] = {
    {0, "CKVBoardWorkOM", "KVBoardWorkOMML", false, New<CKVBoardWorkOM>, 8, {}, 0, 1, 0.0, kBase},
    {1, "CKVBoardWorkOMML", "KVBoardWorkOMML", false, New<CKVBoardWorkOMML>, 8, {}, 0, 1, 0.0, kBase},
    {2, "CKVBoardWorkFA", "KVBoardWorkFA", false, New<CKVBoardWorkFA>, 8, {}, 0, 1, 1.0, kBase},
    {4, "CKVBoardWorkFAL", "KVBoardWorkFAL", true, New<CKVBoardWorkFAL>, 8, {}, 0, 1, 1.0, FalLoop()},
    {7, "CKVBoardWorkNU", "KVBoardWorkNU", false, New<CKVBoardWorkNU>, 16, {0xEE, 0xCC, 0xF0}, 3, 1, 5.0, NuLoop()},
    {10, "CKVBoardWorkNUK", "KVBoardWorkNUK", true, New<CKVBoardWorkNUK>, 64, {0x06, 0x01, 0x01, 0x1F}, 4, 2, 5.0, kNuk},
    {11, "CKVBoardWorkNUK", "KVBoardWorkNUK", true, New<CKVBoardWorkNUK>, 64, {0x06, 0x01, 0x01, 0x1F}, 4, 2, 5.0, kNuk},
    {12, "CKVBoardWorkNUC", "KVBoardWorkNUC", true, New<CKVBoardWorkNUC>, 64, {0x06, 0x01, 0x01, 0x1F}, 4, 6, 10.0, HidLoop("**Tarvoquen**KVBoardWorkNUC::Entry()", true, NUC_REPORT_LEN)},
    {13, "CKVBoardWorkNUCF", "KVBoardWorkNUC", true, New<CKVBoardWorkNUCF>, 64, {0x07, 0x01, 0x01, 0x1F}, 4, 6, 8.0, HidLoop(nullptr, true, NUC_REPORT_LEN)},
    {14, "CKVBoardWorkNUCB", "KVBoardWorkNUC", true, New<CKVBoardWorkNUCB>, 64, {0x05, 0x0B, 0x01, 0x1F}, 4, 6, 1.0, HidLoop("nucb entry", true, NUC_REPORT_LEN, 1)},
    {15, "CKVBoardWorkNUC16", "KVBoardWorkNUC", true, New<CKVBoardWorkNUC16>, 64, {0x06, 0x01, 0x01, 0x1F}, 4, 6, 8.0, HidLoop(nullptr, true, NUC_REPORT_LEN)},
    {16, "CKVBoardWorkWY", "KVBoardWorkWY", false, New<CKVBoardWorkWY>, 8, {}, 0, 1, 0.0, WyLoop()},
    {17, "CKVBoardWorkKE", "KVBoardWorkKE", true, New<CKVBoardWorkKE>, 24, {}, 0, 2, 0.0, KeLoop()},
    {18, "CKVBoardWorkKE", "KVBoardWorkKE", true, New<CKVBoardWorkKE>, 24, {}, 0, 2, 0.0, KeLoop()},
    {20, "CKVBoardWorkGAN", "KVBoardWorkGAN", true, New<CKVBoardWorkGAN>, 64, {0x02, 0x01, 0x01, 0x00}, 4, 2, 1.0, kGan},
    {21, "CKVBoardWorkGANB", "KVBoardWorkGAN", true, New<CKVBoardWorkGANB>, 64, {0x05, 0x01, 0x01, 0x1F}, 4, 2, 1.0, HidLoop("GAN B Entry", false, 0, 1)},
    {22, "CKVBoardWorkGANC", "KVBoardWorkGANC", true, New<CKVBoardWorkGANC>, 64, {0x02, 0x01, 0x01, 0x00}, 4, 4, 1.0, HidLoop("ggg:%d", false, 0, 2)},
    {23, "CKVBoardWorkGANCWZ", "KVBoardWorkGANC", true, New<CKVBoardWorkGANCWZ>, 64, {0x09, 0x53, 0x73, 0x01, 0xCC, 0x03, 0x00, 0x00, 0x00, 0x20}, 10, 5, 1.0, GancwzLoop()},
    {25, "CKVBoardWorkOMML", "KVBoardWorkOMML", false, New<CKVBoardWorkOMML>, 8, {}, 0, 1, 0.0, kBase},
    {26, "CKVBoardWorkOMML", "KVBoardWorkOMML", false, New<CKVBoardWorkOMML>, 8, {}, 0, 1, 0.0, kBase},
    {27, "CKVBoardWorkNUMOW", "KVBoardWorkNUMOW", true, New<CKVBoardWorkNUMOW>, 64, {0x06, 0x01, 0x01, 0x1F}, 4, 4, 8.0, HidLoop("**Tarvoquen**KVBoardWorkNUMOW::Entry()", false, NUMOW_REPORT_LEN)},
};
}

const BoardClassRow* BoardClassTable(int& count)
{
    count = static_cast<int>(std::size(s_rows));
    return s_rows;
}

const BoardClassRow* FindBoardClass(int boardType)
{
    for (const BoardClassRow& row : s_rows)
        if (row.boardType == boardType)
            return &row;
    return nullptr;
}
