/*
 * Reads a work type's DriverSet thresholds and gesture switch from the configuration file, using
 * the work type's UTF-8 name as the section.
 */
#include "DriverSet.h"

#include "ConfigPath.h"
#include "ConfigXML.h"

DriverSetValues ReadDriverSet(const wxString& workType, DriverSetValues start)
{
    DriverSetValues v = start;
    CConfigXML config;
    v.loaded = config.LoadForReading(kConfigPath);
    if (v.loaded)
    {
        const wxScopedCharBuffer section = workType.utf8_str();
        config.GetInt(section, "DriverSet", "VALUE1_T", v.value1, 0);
        config.GetInt(section, "DriverSet", "VALUE2_T", v.value2, 0);
        config.GetInt(section, "DriverSet", "GESTURE_T", v.gesture, 0);
    }
    else
    {
        // A failed load discards start too, leaving every value 0.
        v = DriverSetValues();
    }
    config.Close();
    return v;
}
