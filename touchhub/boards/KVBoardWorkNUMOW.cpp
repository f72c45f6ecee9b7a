/*
 * Builds the NUMOW board from the class row registered for BOARD_TYPE.
 */
#include "KVBoardWorkNUMOW.h"

#include "BoardFactory.h"

CKVBoardWorkNUMOW::CKVBoardWorkNUMOW() : CKVBoardWorkNUMOW(*FindBoardClass(BOARD_TYPE)) {}
