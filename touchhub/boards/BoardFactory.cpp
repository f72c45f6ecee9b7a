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
#include "RowCommands.h"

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
// reportLen, startHead, startHeadLen, contactSlots, sizeFactor, commands
const BoardClassRow s_rows[] = {
    {0, "CKVBoardWorkOM", "KVBoardWorkOMML", false, New<CKVBoardWorkOM>, 8, {}, 0, 1, 0.0, COMMANDS_OM},
    {1, "CKVBoardWorkOMML", "KVBoardWorkOMML", false, New<CKVBoardWorkOMML>, 8, {}, 0, 1, 0.0, COMMANDS_OM},
    {2, "CKVBoardWorkFA", "KVBoardWorkFA", false, New<CKVBoardWorkFA>, 8, {}, 0, 1, 1.0, COMMANDS_FA},
    {4, "CKVBoardWorkFAL", "KVBoardWorkFAL", true, New<CKVBoardWorkFAL>, 8, {}, 0, 1, 1.0, COMMANDS_FAL},
    {7, "CKVBoardWorkNU", "KVBoardWorkNU", false, New<CKVBoardWorkNU>, 16, {0xEE, 0xCC, 0xF0}, 3, 1, 5.0, COMMANDS_NU},
    {10, "CKVBoardWorkNUK", "KVBoardWorkNUK", true, New<CKVBoardWorkNUK>, 64, {0x06, 0x01, 0x01, 0x1F}, 4, 2, 5.0, COMMANDS_HID_DUAL},
    {11, "CKVBoardWorkNUK", "KVBoardWorkNUK", true, New<CKVBoardWorkNUK>, 64, {0x06, 0x01, 0x01, 0x1F}, 4, 2, 5.0, COMMANDS_HID_DUAL},
    {12, "CKVBoardWorkNUC", "KVBoardWorkNUC", true, New<CKVBoardWorkNUC>, 64, {0x06, 0x01, 0x01, 0x1F}, 4, 6, 10.0, COMMANDS_HID_DUAL},
    {13, "CKVBoardWorkNUCF", "KVBoardWorkNUC", true, New<CKVBoardWorkNUCF>, 64, {0x07, 0x01, 0x01, 0x1F}, 4, 6, 8.0, COMMANDS_HID_DUAL},
    {14, "CKVBoardWorkNUCB", "KVBoardWorkNUC", true, New<CKVBoardWorkNUCB>, 64, {0x05, 0x0B, 0x01, 0x1F}, 4, 6, 1.0, COMMANDS_HID_DUAL},
    {15, "CKVBoardWorkNUC16", "KVBoardWorkNUC", true, New<CKVBoardWorkNUC16>, 64, {0x06, 0x01, 0x01, 0x1F}, 4, 6, 8.0, COMMANDS_HID_DUAL},
    {16, "CKVBoardWorkWY", "KVBoardWorkWY", false, New<CKVBoardWorkWY>, 8, {}, 0, 1, 0.0, COMMANDS_WY},
    {17, "CKVBoardWorkKE", "KVBoardWorkKE", true, New<CKVBoardWorkKE>, 24, {}, 0, 2, 0.0, COMMANDS_KE},
    {18, "CKVBoardWorkKE", "KVBoardWorkKE", true, New<CKVBoardWorkKE>, 24, {}, 0, 2, 0.0, COMMANDS_KE},
    {20, "CKVBoardWorkGAN", "KVBoardWorkGAN", true, New<CKVBoardWorkGAN>, 64, {0x02, 0x01, 0x01, 0x00}, 4, 2, 1.0, COMMANDS_HID_DUAL},
    {21, "CKVBoardWorkGANB", "KVBoardWorkGAN", true, New<CKVBoardWorkGANB>, 64, {0x05, 0x01, 0x01, 0x1F}, 4, 2, 1.0, COMMANDS_HID_DUAL},
    {22, "CKVBoardWorkGANC", "KVBoardWorkGANC", true, New<CKVBoardWorkGANC>, 64, {0x02, 0x01, 0x01, 0x00}, 4, 4, 1.0, COMMANDS_HID_DUAL},
    {23, "CKVBoardWorkGANCWZ", "KVBoardWorkGANC", true, New<CKVBoardWorkGANCWZ>, 64, {0x09, 0x53, 0x73, 0x01, 0xCC, 0x03, 0x00, 0x00, 0x00, 0x20}, 10, 5, 1.0, COMMANDS_HID_DUAL},
    {25, "CKVBoardWorkOMML", "KVBoardWorkOMML", false, New<CKVBoardWorkOMML>, 8, {}, 0, 1, 0.0, COMMANDS_OM},
    {26, "CKVBoardWorkOMML", "KVBoardWorkOMML", false, New<CKVBoardWorkOMML>, 8, {}, 0, 1, 0.0, COMMANDS_OM},
    {27, "CKVBoardWorkNUMOW", "KVBoardWorkNUMOW", true, New<CKVBoardWorkNUMOW>, 64, {0x06, 0x01, 0x01, 0x1F}, 4, 4, 8.0, COMMANDS_HID_DUAL},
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
