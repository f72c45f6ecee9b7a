#pragma once

#include "KVBoardWorkMultiTouch.h"

// The NUC family of multi-touch frames: one class per BoardType, told apart
// only by its row.
class CKVBoardWorkNUC : public CKVBoardWorkMultiTouch
{
public:
    enum { BOARD_TYPE = 12, MIN_CONTACTS = 1, MAX_CONTACTS = 6 };
    CKVBoardWorkNUC();
    explicit CKVBoardWorkNUC(const BoardClassRow& row) : CKVBoardWorkMultiTouch(row) {}
    // Contact slots read per report (4 or 6 by the product); kept within
    // 1..6. Called before the thread runs.
    void SetContactCount(int n) override;
};

class CKVBoardWorkNUCF : public CKVBoardWorkNUC
{
public:
    enum { BOARD_TYPE = 13 };
    CKVBoardWorkNUCF();
    explicit CKVBoardWorkNUCF(const BoardClassRow& row) : CKVBoardWorkNUC(row) {}
    void SetContactCount(int) override {}
};

class CKVBoardWorkNUCB : public CKVBoardWorkNUC
{
public:
    enum { BOARD_TYPE = 14 };
    CKVBoardWorkNUCB();
    explicit CKVBoardWorkNUCB(const BoardClassRow& row) : CKVBoardWorkNUC(row) {}
    void SetContactCount(int) override {}
};

class CKVBoardWorkNUC16 : public CKVBoardWorkNUC
{
public:
    enum { BOARD_TYPE = 15 };
    CKVBoardWorkNUC16();
    explicit CKVBoardWorkNUC16(const BoardClassRow& row) : CKVBoardWorkNUC(row) {}
    void SetContactCount(int) override {}
};
