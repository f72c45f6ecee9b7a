#pragma once

// The touch of one output a board drives, kept from report to report: the
// local pointer (user 1), the second pen on the dual link (user 2) or a slot
// pen of the link. Each report's routing starts with Next(); whatever
// presses, moves or holds the output says Held, a lift says LetGo, and a
// report that tells nothing of it leaves it alone. When the routing is done
// the base ends every touch the report spoke of that no contact held: a
// touch's end comes from its was / is pair at the report's boundary, so no
// board can forget a lift.
struct TouchPair
{
    // What the current report has said of the touch.
    enum Said
    {
        UNSAID,
        HELD,     // a contact of the report presses, moves or holds it
        LET_GO,   // the report lifted it
        LEFT,     // the report tells nothing of it: it stays as it was
    };

    bool was = false;   // held when the previous report was done
    bool is = false;    // held now
    int keyLatch = 0;   // a side key fired during this touch
    int pen = 0;        // the pen whose report holds it (boards whose reports tell of one pen)
    Said said = UNSAID;
    // Slot pens: down on the link, and the point of the last record.
    bool down = false;
    int x = 0;
    int y = 0;
    // The contact that holds it, where the board follows contacts by id (a
    // tracker id); NO_CONTACT none. It goes with the touch when that ends.
    static constexpr int NO_CONTACT = -1;
    int contact = NO_CONTACT;

    void Next()
    {
        was = is;
        said = UNSAID;
    }
    void Held(int byPen)
    {
        is = true;
        said = HELD;
        pen = byPen;
    }
    void LetGo()
    {
        is = false;
        said = LET_GO;
    }
    void Leave()
    {
        if (said == UNSAID)
            said = LEFT;
    }
};

enum TouchUser
{
    TOUCH_POINTER = 0,   // user 1: the local pointer
    TOUCH_PEN2 = 1,      // user 2: the second pen over the dual link
    TOUCH_USERS = 2,
};
