#pragma once

#include "WorkCommand.h"

struct BoardClassRow;

// Which WorkCommand codes a board class takes from other threads: one bit per code.
using CommandSet = unsigned;

constexpr CommandSet CommandBit(int code) { return code >= 0 && code < 31 ? 1u << code : 0u; }

// Not a code: a size test is ended only where one runs (SIZE_TEST 0 is
// refused otherwise).
constexpr CommandSet SIZE_TEST_ENDS_ONLY_WHEN_ON = 1u << 31;

// Calibration and the side-key switch: every board takes them.
constexpr CommandSet COMMANDS_BASE =
    CommandBit(END_ORIENT) | CommandBit(START_ORIENT) | CommandBit(START_KEY_ORIENT) | CommandBit(RELOAD_SIDEKEY);
constexpr CommandSet COMMANDS_DUAL =
    CommandBit(START_DUAL) | CommandBit(START_DUAL_SPLIT) | CommandBit(STOP_DUAL) | CommandBit(SET_SPLIT_MID);
constexpr CommandSet COMMANDS_DRIVERSET = CommandBit(RELOAD_DRIVERSET) | CommandBit(SIZE_TEST);

// By class family, as the rows name them.
constexpr CommandSet COMMANDS_OM =
    COMMANDS_BASE | CommandBit(RELOAD_PENSET) | CommandBit(START_DUAL) | CommandBit(START_DUAL_SPLIT) | CommandBit(STOP_DUAL);
constexpr CommandSet COMMANDS_FA = COMMANDS_BASE | COMMANDS_DRIVERSET;
constexpr CommandSet COMMANDS_FAL =
    COMMANDS_FA | CommandBit(START_DUAL_SPLIT) | CommandBit(STOP_DUAL) | CommandBit(SET_SPLIT_MID);
constexpr CommandSet COMMANDS_NU = COMMANDS_FA | CommandBit(SIZE_AUTO) | CommandBit(HEAD_CHECK);
// NUK and its multi-touch relatives, and the GAN family.
constexpr CommandSet COMMANDS_HID_DUAL = COMMANDS_BASE | COMMANDS_DRIVERSET | COMMANDS_DUAL | SIZE_TEST_ENDS_ONLY_WHEN_ON;
constexpr CommandSet COMMANDS_WY = COMMANDS_BASE | CommandBit(RELOAD_PENSET) | CommandBit(SET_SPEED_FIRST);
constexpr CommandSet COMMANDS_KE = COMMANDS_BASE | CommandBit(RELOAD_PENSET) | COMMANDS_DUAL;

// The set of a row; a base without a row takes the base's commands.
CommandSet CommandsOf(const BoardClassRow* row);
// The row's class takes the code.
bool RowHandles(const BoardClassRow* row, int code);
// The answer to (code, value) sent to a board of the row: the class takes
// the code and the value is one it knows. sizeTestOn: a size test was
// started and not ended since.
bool RowAccepts(const BoardClassRow* row, int code, int value, bool sizeTestOn);
