// th_config_merge SHIPPED INSTALLED: run by the install when a settings file
// is already there. It keeps the user's values, adds what the shipped file
// has beyond them, and saves through the programs' own accessor (their lock,
// an atomic replace that keeps the file's mode, owner and group).
// Exit status: 0 done (or nothing to add), 2 the installed file could not be
// read and was left as it is, 1 anything else.
#include "ConfigMerge.h"
#include "ConfigXML.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: th_config_merge SHIPPED INSTALLED\n");
        return 1;
    }
    CConfigXML::SetLoadPause(0);
    CConfigXML shipped;
    if (!shipped.LoadForReading(argv[1]) || !shipped.m_pDoc->RootElement())
    {
        std::fprintf(stderr, "th_config_merge: cannot read the shipped settings %s\n", argv[1]);
        return 1;
    }
    CConfigXML installed;
    if (!installed.Load(argv[2]) || !installed.m_pDoc->RootElement())
    {
        std::printf("%s cannot be read: left as it is, the settings of this release not added\n", argv[2]);
        return 2;
    }
    const int added = AddMissingSettings(*installed.m_pDoc->RootElement(), *shipped.m_pDoc->RootElement());
    if (added == 0)
    {
        std::printf("%s kept as it is\n", argv[2]);
        return 0;
    }
    if (!installed.Save())
    {
        std::fprintf(stderr, "th_config_merge: cannot save %s: left as it was\n", argv[2]);
        return 1;
    }
    std::printf("%s kept, %d settings of this release added\n", argv[2], added);
    return 0;
}
