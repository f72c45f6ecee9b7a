#include "BoardFactory.h"

#include "KVBoardWorkBase.h"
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

const BoardClassRow s_rows[] = {
    {0, "CKVBoardWorkOM", "KVBoardWorkOMML", false, nullptr},
    {1, "CKVBoardWorkOMML", "KVBoardWorkOMML", false, nullptr},
    {2, "CKVBoardWorkFA", "KVBoardWorkFA", false, nullptr},
    {4, "CKVBoardWorkFAL", "KVBoardWorkFAL", true, nullptr},
    {7, "CKVBoardWorkNU", "KVBoardWorkNU", false, nullptr},
    {10, "CKVBoardWorkNUK", "KVBoardWorkNUK", true, New<CKVBoardWorkNUK>},
    {11, "CKVBoardWorkNUK", "KVBoardWorkNUK", true, New<CKVBoardWorkNUK>},
    {12, "CKVBoardWorkNUC", "KVBoardWorkNUC", true, nullptr},
    {13, "CKVBoardWorkNUCF", "KVBoardWorkNUC", true, nullptr},
    {14, "CKVBoardWorkNUCB", "KVBoardWorkNUC", true, nullptr},
    {15, "CKVBoardWorkNUC16", "KVBoardWorkNUC", true, nullptr},
    {16, "CKVBoardWorkWY", "KVBoardWorkWY", false, nullptr},
    {17, "CKVBoardWorkKE", "KVBoardWorkKE", true, nullptr},
    {18, "CKVBoardWorkKE", "KVBoardWorkKE", true, nullptr},
    {20, "CKVBoardWorkGAN", "KVBoardWorkGAN", true, nullptr},
    {21, "CKVBoardWorkGANB", "KVBoardWorkGAN", true, nullptr},
    {22, "CKVBoardWorkGANC", "KVBoardWorkGANC", true, nullptr},
    {23, "CKVBoardWorkGANCWZ", "KVBoardWorkGANC", true, nullptr},
    {25, "CKVBoardWorkOMML", "KVBoardWorkOMML", false, nullptr},
    {26, "CKVBoardWorkOMML", "KVBoardWorkOMML", false, nullptr},
    {27, "CKVBoardWorkNUMOW", "KVBoardWorkNUMOW", true, nullptr},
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
