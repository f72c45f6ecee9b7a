#include "DriverSet.h"

#include "ConfigPath.h"
#include "ConfigXML.h"

void ReadDriverSet(const wxString& workType, int& value1, int& value2, int& gesture)
{
    CConfigXML config;
    if (config.Load(kConfigPath))
    {
        const wxScopedCharBuffer section = workType.utf8_str();
        config.GetInt(section, "DriverSet", "VALUE1_T", value1, 0);
        config.GetInt(section, "DriverSet", "VALUE2_T", value2, 0);
        config.GetInt(section, "DriverSet", "GESTURE_T", gesture, 0);
    }
    else
    {
        value1 = 0;
        value2 = 0;
        gesture = 0;
    }
    config.Close();
}
