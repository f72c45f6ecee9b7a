#pragma once

// The pen's front and back keys, shared by the serial pen boards (OM, OMML,
// WY): their command words from the work type's OMPANSET settings, and the
// exchange that asks the whiteboard application whether it shows its board
// frame before the front key clicks.
#include <wx/string.h>

#include <array>

class CMouseCtrlBase;
class CSidekeyProcess;

// Word of a FRONT / BACK setting 0..10, or nullptr outside the table.
const char* PenKeyWordAt(int index);

// Reads Is_Default, FRONT and BACK of the work type; isDefault is what a
// missing Is_Default counts as (the camera board's pens send the default
// words unless told otherwise). front and back keep what they held when the
// file gives no valid word (Is_Default neither 0 nor 1, FRONT or BACK
// outside 0..10). Logs both words and hands the non-empty ones to the
// side-key processor, whose own defaults stay otherwise. True.
bool LoadPenKeyWords(const wxString& workType, wxString& front, wxString& back, CSidekeyProcess* sidekey,
                     int isDefault = 0);

// A word on the wire is exactly four bytes: cut, or filled up with zero bytes.
std::array<char, 4> PenKeyBytes(const wxString& word);

// With the whiteboard application started, "bard" asks it whether its board
// frame is up; its answer sets g_bInBoardFrame within the 20 ms waited
// here. False (nothing sent) when it is not started.
bool AskBoardFrame();

// The front key's click at (x, y): after asking, only when the application
// did not answer that its board frame is up; at once when it is not started.
// g_bInBoardFrame must have been cleared before.
void FrontKeyClick(CMouseCtrlBase* mouse, int x, int y);
