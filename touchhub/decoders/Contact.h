#pragma once

// One 10-byte touch record of a HID multi-touch report: status, controller
// id, then x, y, width and height as unsigned 16-bit little-endian values.
struct Contact
{
    int status = 0;
    int id = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

enum
{
    CONTACT_UP = 0,
    CONTACT_DOWN = 7,
    CONTACT_RECORD_SIZE = 10,
};

inline int ReadLe16(const unsigned char* p) { return p[0] | (p[1] << 8); }

// record points at the status byte; the caller guarantees 10 readable bytes.
inline Contact ReadContact(const unsigned char* record)
{
    Contact c;
    c.status = record[0];
    c.id = record[1];
    c.x = ReadLe16(record + 2);
    c.y = ReadLe16(record + 4);
    c.width = ReadLe16(record + 6);
    c.height = ReadLe16(record + 8);
    return c;
}
