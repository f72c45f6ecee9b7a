/*
 * Default constructors for the NUC family, each built from the class row found for its BOARD_TYPE,
 * and the family's contact-count setter, which the F, B and 16 variants ignore.
 */
#include "KVBoardWorkNUC.h"

#include "BoardFactory.h"

#include <algorithm>

CKVBoardWorkNUC::CKVBoardWorkNUC() : CKVBoardWorkNUC(*FindBoardClass(BOARD_TYPE)) {}
CKVBoardWorkNUCF::CKVBoardWorkNUCF() : CKVBoardWorkNUCF(*FindBoardClass(BOARD_TYPE)) {}
CKVBoardWorkNUCB::CKVBoardWorkNUCB() : CKVBoardWorkNUCB(*FindBoardClass(BOARD_TYPE)) {}
CKVBoardWorkNUC16::CKVBoardWorkNUC16() : CKVBoardWorkNUC16(*FindBoardClass(BOARD_TYPE)) {}

void CKVBoardWorkNUC::SetContactCount(int n)
{
    // For example, 8 becomes 6 and 0 becomes 1.
    m_iContactCount = std::clamp(n, static_cast<int>(MIN_CONTACTS), static_cast<int>(MAX_CONTACTS));
}
