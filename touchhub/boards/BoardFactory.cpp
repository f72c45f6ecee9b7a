#include "BoardFactory.h"

#include "KVBoardWorkBase.h"
#include "KVBoardWorkNU.h"
#include "KVBoardWorkNUK.h"

#include <iterator>

namespace
{
// Each board class turns its rows on by naming its creator here.
template <class T>
CKVBoardWorkBase* New()
{
    return new T;
}

// boardType, className, workType, ownReadLoop, create,
// reportLen, startHead, startHeadLen, contactSlots, sizeFactor
const BoardClassRow s_rows[] = {
    {0, "CKVBoardWorkOM", "KVBoardWorkOMML", false, nullptr, 0, {}, 0, 0, 0.0},
    {1, "CKVBoardWorkOMML", "KVBoardWorkOMML", false, nullptr, 0, {}, 0, 0, 0.0},
    {2, "CKVBoardWorkFA", "KVBoardWorkFA", false, nullptr, 0, {}, 0, 0, 0.0},
    {4, "CKVBoardWorkFAL", "KVBoardWorkFAL", true, nullptr, 0, {}, 0, 0, 0.0},
    {7, "CKVBoardWorkNU", "KVBoardWorkNU", false, New<CKVBoardWorkNU>, 16, {0xEE, 0xCC, 0xF0}, 3, 1, 5.0},
    {10, "CKVBoardWorkNUK", "KVBoardWorkNUK", true, New<CKVBoardWorkNUK>, 64, {0x06, 0x01, 0x01, 0x1F}, 4, 2, 5.0},
    {11, "CKVBoardWorkNUK", "KVBoardWorkNUK", true, New<CKVBoardWorkNUK>, 64, {0x06, 0x01, 0x01, 0x1F}, 4, 2, 5.0},
    {12, "CKVBoardWorkNUC", "KVBoardWorkNUC", true, nullptr, 0, {}, 0, 0, 0.0},
    {13, "CKVBoardWorkNUCF", "KVBoardWorkNUC", true, nullptr, 0, {}, 0, 0, 0.0},
    {14, "CKVBoardWorkNUCB", "KVBoardWorkNUC", true, nullptr, 0, {}, 0, 0, 0.0},
    {15, "CKVBoardWorkNUC16", "KVBoardWorkNUC", true, nullptr, 0, {}, 0, 0, 0.0},
    {16, "CKVBoardWorkWY", "KVBoardWorkWY", false, nullptr, 0, {}, 0, 0, 0.0},
    {17, "CKVBoardWorkKE", "KVBoardWorkKE", true, nullptr, 0, {}, 0, 0, 0.0},
    {18, "CKVBoardWorkKE", "KVBoardWorkKE", true, nullptr, 0, {}, 0, 0, 0.0},
    {20, "CKVBoardWorkGAN", "KVBoardWorkGAN", true, nullptr, 0, {}, 0, 0, 0.0},
    {21, "CKVBoardWorkGANB", "KVBoardWorkGAN", true, nullptr, 0, {}, 0, 0, 0.0},
    {22, "CKVBoardWorkGANC", "KVBoardWorkGANC", true, nullptr, 0, {}, 0, 0, 0.0},
    {23, "CKVBoardWorkGANCWZ", "KVBoardWorkGANC", true, nullptr, 0, {}, 0, 0, 0.0},
    {25, "CKVBoardWorkOMML", "KVBoardWorkOMML", false, nullptr, 0, {}, 0, 0, 0.0},
    {26, "CKVBoardWorkOMML", "KVBoardWorkOMML", false, nullptr, 0, {}, 0, 0, 0.0},
    {27, "CKVBoardWorkNUMOW", "KVBoardWorkNUMOW", true, nullptr, 0, {}, 0, 0, 0.0},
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
