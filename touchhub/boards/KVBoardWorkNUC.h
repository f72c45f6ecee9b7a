#pragma once

#include "KVBoardWorkMultiTouch.h"

// The NUC family of multi-touch frames: one class per BoardType, told apart
// only by its row.
class CKVBoardWorkNUC : public CKVBoardWorkMultiTouch
{
public:
    enum { BOARD_TYPE = 12, MIN_CONTACTS = 1, MAX_CONTACTS = 6 };
    static const MultiTouchRow s_row;
    CKVBoardWorkNUC() : CKVBoardWorkMultiTouch(BOARD_TYPE, s_row) {}
    // Contact slots read per report (4 or 6 by the product); kept within
    // 1..6. Called before the thread runs.
    void SetContactCount(int n) override;

protected:
    CKVBoardWorkNUC(int boardType, const MultiTouchRow& row) : CKVBoardWorkMultiTouch(boardType, row) {}
};

class CKVBoardWorkNUCF : public CKVBoardWorkNUC
{
public:
    enum { BOARD_TYPE = 13 };
    static const MultiTouchRow s_row;
    CKVBoardWorkNUCF() : CKVBoardWorkNUC(BOARD_TYPE, s_row) {}
    void SetContactCount(int) override {}
};

class CKVBoardWorkNUCB : public CKVBoardWorkNUC
{
public:
    enum { BOARD_TYPE = 14 };
    static const MultiTouchRow s_row;
    CKVBoardWorkNUCB() : CKVBoardWorkNUC(BOARD_TYPE, s_row) {}
    void SetContactCount(int) override {}
};

class CKVBoardWorkNUC16 : public CKVBoardWorkNUC
{
public:
    enum { BOARD_TYPE = 15 };
    static const MultiTouchRow s_row;
    CKVBoardWorkNUC16() : CKVBoardWorkNUC(BOARD_TYPE, s_row) {}
    void SetContactCount(int) override {}
};
