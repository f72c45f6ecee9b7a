/*
 * Records OK's values in the settings file held by m_config, and writes the file only when a set
 * succeeded; Commit closes it either way.
 */
#include "DriverSetSave.h"

namespace
{
const char* const kKey = "DriverSet";
}

CDriverSetSave::CDriverSetSave(const char* path, const char* section) : m_strSection(section ? section : "")
{
    // A null section became the empty string above; Possible checks the lock only when the file
    // loaded and held this element.
    m_bPlace = m_config.Load(path) && m_config.FindElement(m_strSection.c_str(), kKey);
}

CDriverSetSave::~CDriverSetSave() { m_config.Close(); }

void CDriverSetSave::SetThresholds(int low, int high)
{
    if (m_config.SetInt(m_strSection.c_str(), kKey, "VALUE1_T", low) &&
        m_config.SetInt(m_strSection.c_str(), kKey, "VALUE2_T", high))
        m_bChanged = true;
}

void CDriverSetSave::SetRecognition(bool on)
{
    if (m_config.SetInt(m_strSection.c_str(), kKey, "GESTURE_T", on ? 1 : 0))
        m_bChanged = true;
}

bool CDriverSetSave::Commit()
{
    // With nothing changed there is nothing to write, which counts as success.
    const bool ok = !m_bChanged || m_config.Save();
    m_config.Close();
    m_bChanged = false;
    return ok;
}
