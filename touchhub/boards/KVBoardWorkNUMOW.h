#pragma once

#include "KVBoardWorkMultiTouch.h"

// The NUMOW touch frame (BoardType 27): short single-contact reports, and
// the multi-touch dual full mode with three pens.
class CKVBoardWorkNUMOW : public CKVBoardWorkMultiTouch
{
public:
    enum { BOARD_TYPE = 27 };
    CKVBoardWorkNUMOW();
    explicit CKVBoardWorkNUMOW(const BoardClassRow& row) : CKVBoardWorkMultiTouch(row) {}
};
