/*
 * Tracks the two soft-key flags as pairs of current and last saved values and decides which of
 * them a press must write. SideKeyFlags reads and writes them in the board's Flag element of the
 * configuration file. A press asks ForOK or ForSet for a Store, writes the current values it
 * selects, and reports back through Stored, which advances the saved copies only on success.
 */
#include "SideKeySettings.h"

#include "ConfigXML.h"

// Without the key pen, both key-pen values start at 0, whatever was read.
CSideKeySettings::CSideKeySettings(bool keyPen, int enableSaved, int keyPenSaved)
    : m_bKeyPen(keyPen),
      m_iEnable(enableSaved),
      m_iEnableSaved(enableSaved),
      m_iKeyPen(keyPen ? keyPenSaved : 0),
      m_iKeyPenSaved(keyPen ? keyPenSaved : 0)
{
}

CSideKeySettings::Store CSideKeySettings::ForOK() const
{
    Store s;
    // Any difference stores enable, and keyPen is added only on key-pen boards; so changing only
    // the pen choice also rewrites enable.
    if (m_iEnable != m_iEnableSaved || m_iKeyPen != m_iKeyPenSaved)
    {
        s.enable = true;
        s.keyPen = m_bKeyPen;
    }
    return s;
}

CSideKeySettings::Store CSideKeySettings::ForSet() const
{
    Store s;
    // Only enable is considered; an unchanged flag gives an empty store.
    s.enable = m_iEnable != m_iEnableSaved;
    return s;
}

bool CSideKeySettings::Stored(const Store& what, bool ok)
{
    // On failure the saved copies keep their old values, so the differences remain for the next
    // press.
    if (!what.Any() || !ok)
        return false;
    if (what.enable)
        m_iEnableSaved = m_iEnable;
    if (what.keyPen)
        m_iKeyPenSaved = m_iKeyPen;
    return true;
}

namespace SideKeyFlags
{
namespace
{
const char* const kFlag = "Flag";
const char* const kEnable = "Enable_Soft_Sidekey";
const char* const kKeyPen = "bKeyPen";
}

Values Read(const char* path, const std::string& workType, bool keyPen)
{
    Values v;
    CConfigXML config;
    // The load result is not checked here; Read goes on to the GetInt calls.
    config.Load(path);
    config.GetInt(workType.c_str(), kFlag, kEnable, v.enable, 0);
    // Without the key pen, the key-pen value is not read.
    if (keyPen)
        config.GetInt(workType.c_str(), kFlag, kKeyPen, v.keyPen, 0);
    config.Close();
    return v;
}

bool Write(const char* path, const std::string& workType, const CSideKeySettings::Store& what,
           const Values& values)
{
    CConfigXML config;
    if (!config.Load(path))
        return false;
    bool changed = false;
    if (what.enable)
        changed = config.SetInt(workType.c_str(), kFlag, kEnable, values.enable) || changed;
    if (what.keyPen)
        changed = config.SetInt(workType.c_str(), kFlag, kKeyPen, values.keyPen) || changed;
    // The file is saved only when some value changed; with no change, the untouched file counts as
    // written.
    const bool ok = !changed || config.Save();
    config.Close();
    return ok;
}
}
