#pragma once

#include <cstdint>

// One result of the camera's image thread, as the camera device's Read hands
// it to the camera board: up to two pens, coordinates in tenths of a camera
// pixel. Status: 0 none, 1 down or moving, 2 lifted, 8 front key, 9 back key.
struct CameraPenRecord
{
    int32_t x1 = 0;
    int32_t y1 = 0;
    int32_t s1 = 0;
    int32_t x2 = 0;
    int32_t y2 = 0;
    int32_t s2 = 0;
};

static_assert(sizeof(CameraPenRecord) == 24, "the camera board reads 24 bytes per record");

// Pen statuses of a CameraPenRecord.
enum CameraPenStatus
{
    CAM_PEN_NONE = 0,
    CAM_PEN_DOWN = 1,
    CAM_PEN_LIFTED = 2,
    CAM_PEN_FRONT_KEY = 8,
    CAM_PEN_BACK_KEY = 9,
};
