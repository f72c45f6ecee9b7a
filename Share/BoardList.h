#pragma once

#include <cstdint>

// The boards as every program knows them, beside their classes: by work type
// (the settings section a board runs under, all that the tools see of it) and
// by BoardType (what the device layer, the hot-plug thread and the link to the
// whiteboard application say of a board). Plain data, so that the tools link
// it with nothing of the service.

// One work type: what the helpers below the boards and the tools know of it.
struct WorkTypeTraits
{
    const char* workType;
    // The service's helpers
    bool cameraGrid = false;     // camera board: the conversion builds the camera grid and maps by perspective cells
    int sideKeyTolX = 9;         // side-key x tolerance, in 25ths of the key size
    int calibrationSkip = 8;     // reports of a calibration touch the collector skips
    // Raw x just below the 16-bit wrap stands left of the board's zero (side
    // keys and their calibration); a board whose raw x really reaches 65535 has none.
    bool wrapsRawX = true;
    // How the board's reports stand out in a serial byte stream (values of
    // ReportCheck: 0 none, 1 head and XOR of 8 bytes, 2 XOR of 16 bytes).
    std::uint8_t serialCheck = 0;
    // The tools
    int calibrationPoints[4] = {4, 9, 20};   // point counts the calibration tool offers, in its order; 0 ends
    int firstCalibration = 9;                // the count chosen when its dialog opens
    int sideKeyAdvises = 4;                  // advises after which the key matching ends
    bool penTrayChoice = false;              // the side-key tool sets what pen-tray key 4 does (bKeyPen)
    bool sizeSettings = false;               // the size tool serves the board
};

// Every work type's row.
const WorkTypeTraits* WorkTypeTable(int& count);
// The row of a work type by its exact name; the usual row (its name empty)
// for any other name, an empty one or none.
const WorkTypeTraits& FindWorkType(const char* workType);
// The usual row itself.
const WorkTypeTraits& UsualWorkType();

// A product whose reports carry a count of contact slots of its own.
struct ProductContacts
{
    int pid = 0;
    int contacts = 0;
};

// One BoardType: what is said of a board of this type outside its class.
struct BoardTypeFacts
{
    int boardType;
    const char* style = nullptr;          // its style name on the whiteboard link; null: none
    unsigned char hidHeader[2] = {0, 0};  // in front of every framed write through the HID bridge
    bool arrivalLine = false;             // its arrival is printed as "**KVLog**processAdd>>" and the type
    ProductContacts products[2] = {};     // contact slots per report by product id
};

// Every BoardType any program knows, in BoardType order.
const BoardTypeFacts* BoardTypeTable(int& count);
// The facts of a BoardType; null for one nothing is known of.
const BoardTypeFacts* FindBoardType(int boardType);
// The contact slots per report a product of the type says (0: not said).
int ProductContactCount(int boardType, int pid);
