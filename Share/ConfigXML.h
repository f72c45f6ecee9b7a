#pragma once

#include <tinyxml.h>

#include <cstddef>
#include <string>

#include "DoublePair.h"
#include "PointD.h"

// Accessor of the shared settings file. One object per use, on the caller's
// stack: Load, reads and writes, Save if something changed, Close.
class CConfigXML
{
public:
    CConfigXML();
    virtual ~CConfigXML();

    CConfigXML(const CConfigXML&) = delete;
    CConfigXML& operator=(const CConfigXML&) = delete;

    // Load also takes the lock shared with the other programs (see
    // ConfigLock.h); Close and the destructor let it go. A load that could
    // not have the lock still reads, but its Save refuses. A link, FIFO or
    // folder where the file or its lock should be (the folder is a group's
    // to write in) is not followed: one line, and the load fails.
    bool Load(const char* path);
    // The same load without the lock, for a use that only reads: a save
    // replaces the file whole, so a reader meets the old file or the new
    // one, and waits for no other program's change. Save refuses after it.
    bool LoadForReading(const char* path);
    // The same parse over text in memory, once, without the lock; Save has
    // no file to write then and returns false.
    bool LoadText(const char* text, std::size_t size);
    void Close();
    // Replaces the file atomically; false (old file intact) when it could not
    // or may not (loaded without the lock).
    bool Save();
    // Loaded from a file with its lock: a Save may replace the file (and
    // fails only if the writing does).
    bool MaySave() const;

    TiXmlElement* FindElement(const char* section, const char* key);

    bool GetAttribute(const char* section, const char* key, const char* attr, char* buffer, int size);
    bool SetAttribute(const char* section, const char* key, const char* attr, const char* text);
    bool GetInt(const char* section, const char* key, const char* attr, int& out, int def);
    bool SetInt(const char* section, const char* key, const char* attr, int value);
    bool GetDoublePairs(const char* section, const char* key, const char* prefix, int count, PointD* points);
    bool SetDoublePairs(const char* section, const char* key, const char* prefix, int count, const PointD* points);

    // Pause after each failed load attempt (20 ms; pentuner uses 200, tests 0).
    static void SetLoadPause(int ms);
    static int LoadPause();

    // For reading; a change goes through FindElement or the setters.
    TiXmlDocument* m_pDoc = nullptr;
    bool m_bLoaded = false;

private:
    TiXmlElement* Find(const char* section, const char* key) const;
    bool LoadFile(const char* path);
    // Deletes the document, or keeps it for the next load of the same bytes
    // when nothing could have changed it.
    void ReleaseDoc();

    int m_iLockFd = -1;
    bool m_bUnchanged = false;
    bool m_bReadOnly = false;   // loaded without the lock
    std::string m_strBytes;   // what the document was parsed from
};

// The text a save writes for doc (TinyXML's file writer). False when it
// could not be made, or would not read back as the same elements and
// values (*why says so then): such a text is never saved.
bool PrintSettings(TiXmlDocument& doc, std::string& out, const char** why = nullptr);
