#pragma once

// Commands handed to the running work thread's OnCommand(code, value).
enum WorkCommand
{
    END_ORIENT = 0,
    START_ORIENT = 1,
    START_KEY_ORIENT = 2,
    RELOAD_SIDEKEY = 3,
    RELOAD_PENSET = 4,
    RELOAD_DRIVERSET = 5,
    SIZE_TEST = 6,
    SIZE_AUTO = 7,
    START_DUAL = 8,
    START_DUAL_SPLIT = 9,
    STOP_DUAL = 10,
    SET_SPLIT_MID = 11,
    SET_SPEED_FIRST = 12,
    PENTRAY_SET = 13,
    HEAD_CHECK = 14,
};
