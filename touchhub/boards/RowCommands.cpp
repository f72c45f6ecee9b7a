/*
 * Answers whether a board row's command set takes a command code and value.
 */
#include "RowCommands.h"

#include "BoardFactory.h"

// A null row falls back to COMMANDS_BASE.
CommandSet CommandsOf(const BoardClassRow* row) { return row ? row->commands : COMMANDS_BASE; }

bool RowHandles(const BoardClassRow* row, int code) { return (CommandsOf(row) & CommandBit(code)) != 0; }

bool RowAccepts(const BoardClassRow* row, int code, int value, bool sizeTestOn)
{
    if (!RowHandles(row, code))
        return false;
    switch (code)
    {
    case SIZE_TEST:
        if (value == 1)
            return true;
        // Value 0 ends the size test; rows flagged SIZE_TEST_ENDS_ONLY_WHEN_ON accept it only
        // while the test is on, so 0 with sizeTestOn false is refused for them.
        return value == 0 && (sizeTestOn || !(CommandsOf(row) & SIZE_TEST_ENDS_ONLY_WHEN_ON));
    case SIZE_AUTO:
        return value >= 0 && value <= 3;
    default:
        return true;
    }
}
