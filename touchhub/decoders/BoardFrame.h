#pragma once

#include "Contact.h"

// One report decoded once: everything the routing of a board reads (the
// contacts, a pen-tray code, the size values), so that no handler goes back
// to the raw bytes.
struct BoardFrame
{
    static constexpr int MAX_CONTACTS = 5;
    Contact contacts[MAX_CONTACTS];
    int count = 0;   // contacts the report carries
    int tray = 0;    // pen-tray code, 0 for none
    int code = 0;    // code byte of a serial pen report
    int size = 0;    // contact size the board measured itself
    // Multi-touch boards: the 10-byte contact records from byte 1 on.
    static constexpr int MAX_SLOTS = 6;
    Contact slots[MAX_SLOTS];
    int slotCount = 0;
    // Frames over several reports: the contacts the frame announces in its
    // first report, 0 in a continuation.
    int frameCount = 0;
    // Separate key reports: the key state byte; -1 in a touch report.
    int keyState = -1;
    // Pens reported in turned axes (WY): A, B and the report's measure for
    // the jump filter. Their point is made from A and B; contacts[0] carries
    // only the pen's state.
    int axisA = 0;
    int axisB = 0;
    int jumpQ = 0;

    bool AnyDown() const
    {
        for (int i = 0; i < count; ++i)
            if (contacts[i].status == CONTACT_DOWN)
                return true;
        return false;
    }
};

// Width and height of contact 1, plus contact 2's while it is down.
inline int ContactSizeSum(const BoardFrame& frame)
{
    int sum = frame.contacts[0].width + frame.contacts[0].height;
    if (frame.count > 1 && frame.contacts[1].status == CONTACT_DOWN)
        sum += frame.contacts[1].width + frame.contacts[1].height;
    return sum;
}
