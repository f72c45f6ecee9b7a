/*
 * Section lists name which boards carry a setting. Each kLayout row pairs one list with a key
 * element and attribute, so a row stands for that attribute in every listed section. The points
 * field widens one row into numbered attributes: HOTKEY's key row covers key0 to key27 in each of
 * the 11 sections of kBoards.
 */
#pragma once

// The settings file's layout as the programs use it: every section, key
// element and attribute that some program reads or writes.
#include <string>
#include <vector>

namespace th
{
using Sections = std::vector<std::string>;

// Rows point at these lists rather than copying them, so several rows share one list.
inline const Sections kGlobal = {"Global"};
inline const Sections kBoards = {"KVBoardWorkGAN", "KVBoardWorkGANC", "KVBoardWorkOMML", "KVBoardWorkNU",
                                 "KVBoardWorkNUMOW", "KVBoardWorkNUC", "KVBoardWorkNUK", "KVBoardWorkKE",
                                 "KVBoardWorkFA", "KVBoardWorkFAL", "KVBoardWorkWY"};
// kBoards without OMML, KE and WY, eight sections in all, for the DriverSet values.
inline const Sections kSizeBoards = {"KVBoardWorkGAN", "KVBoardWorkGANC", "KVBoardWorkNU", "KVBoardWorkNUMOW",
                                     "KVBoardWorkNUC", "KVBoardWorkNUK", "KVBoardWorkFA", "KVBoardWorkFAL"};
inline const Sections kPenTrayBoards = {"KVBoardWorkNUMOW", "KVBoardWorkNUC", "KVBoardWorkNUK"};
inline const Sections kPenKeyBoards = {"KVBoardWorkOMML", "KVBoardWorkKE", "KVBoardWorkWY"};
inline const Sections kNUK = {"KVBoardWorkNUK"};
inline const Sections kWY = {"KVBoardWorkWY"};
inline const Sections kKE = {"KVBoardWorkKE"};

struct LayoutRow
{
    const Sections* sections;
    const char* key;
    const char* attr;  // the attribute, or the prefix of indexed points
    // For example, dot with 4 covers dot0 to dot3.
    int points;        // 0: one plain attribute; n: points attr0 .. attr(n-1)
};

// A row covers its sections times its attributes. The coordinate dot row covers 11 sections times
// dot0 to dot3, 44 attributes, while GESTURE_T covers 8.
inline const LayoutRow kLayout[] = {
    {&kGlobal, "port", "num", 0},
    {&kGlobal, "CurrentRun", "TYPE", 0},
    {&kGlobal, "Device", "path", 0},
    {&kBoards, "Flag", "Is_Had_Hand", 0},
    {&kBoards, "Flag", "Enable_Soft_Sidekey", 0},
    {&kBoards, "Constants", "LIMIT_COUNT", 0},
    {&kBoards, "Constants", "LIMIT_MOVE", 0},
    {&kBoards, "Constants", "RC1", 0},
    {&kBoards, "Constants", "RC2", 0},
    {&kBoards, "Constants", "ORIENT_RECV_DATA_SIZE", 0},
    {&kBoards, "Constants", "SIDEKEY_POINT_SIZE", 0},
    {&kBoards, "coordinate", "dotNum", 0},
    {&kBoards, "coordinate", "dot", 4},
    {&kBoards, "HOTKEY", "key", 28},
    {&kSizeBoards, "DriverSet", "VALUE1_T", 0},
    {&kSizeBoards, "DriverSet", "VALUE2_T", 0},
    {&kSizeBoards, "DriverSet", "GESTURE_T", 0},
    {&kNUK, "DriverSet", "OLD_VALUE1_T", 0},
    {&kNUK, "DriverSet", "OLD_VALUE2_T", 0},
    {&kPenTrayBoards, "Flag", "bKeyPen", 0},
    {&kWY, "Flag", "Is_SpeedFirst", 0},
    {&kPenKeyBoards, "OMPANSET", "Is_Default", 0},
    {&kPenKeyBoards, "OMPANSET", "FRONT", 0},
    {&kPenKeyBoards, "OMPANSET", "BACK", 0},
    {&kKE, "CAMERSET", "BkUpV", 0},
    {&kKE, "CAMERSET", "NewV", 0},
    {&kKE, "CAMERSET", "SqrV", 0},
    {&kKE, "CAMERSET", "SqrLtV", 0},
    {&kKE, "CAMERSET", "SqrPenVMax", 0},
    {&kKE, "CAMERSET", "SqrPenVMin", 0},
    {&kKE, "CAMERSET", "SqrPenHWV", 0},
    {&kKE, "CAMERSET", "BkUdV", 0},
    {&kKE, "CAMERSET", "BkAreaV", 0},
    {&kKE, "CAMERSET", "ptNum", 0},
    {&kKE, "CAMERSET", "KeyMax", 0},
    {&kKE, "CAMERSET", "Exposure", 0},
    {&kKE, "CAMERSET", "Bright", 0},
    {&kKE, "CAMERSET", "Contrast", 0},
    {&kKE, "CAMERSET", "Gain", 0},
    {&kKE, "CAMERSET", "ExpCount", 0},
};
}
