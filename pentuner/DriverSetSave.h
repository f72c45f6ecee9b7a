#pragma once

#include "ConfigXML.h"

#include <string>

// OK's save of the size settings into the board's DriverSet element, in one
// use of the settings file. The file is taken (loaded with its lock) before
// anything goes to the service, so that a save that cannot be made is known
// in time to tell the user and send nothing.
class CDriverSetSave
{
public:
    CDriverSetSave(const char* path, const char* section);
    ~CDriverSetSave();
    CDriverSetSave(const CDriverSetSave&) = delete;
    CDriverSetSave& operator=(const CDriverSetSave&) = delete;

    // False when the values have their place in the file but may not be
    // written (another program held the file too long). A file that does
    // not load, or lacks the element, takes nothing, which is no refusal.
    bool Possible() const { return !m_bPlace || m_config.MaySave(); }
    void SetThresholds(int low, int high);
    void SetRecognition(bool on);
    // Writes what was set and lets the file go; false when it had its
    // place and could not be written.
    bool Commit();

private:
    CConfigXML m_config;
    std::string m_strSection;
    bool m_bPlace = false;
    bool m_bChanged = false;
};
