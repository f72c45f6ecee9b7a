/*
 * Creates the locale and adds catalogs with wx's logging silenced, so a missing system locale or
 * catalog shows no message box.
 */
#include "ProgramLanguage.h"

#include <wx/intl.h>
#include <wx/log.h>

namespace ProgramLanguage
{
wxLocale* NewLocale(int language)
{
    if (language == wxLANGUAGE_UNKNOWN)
        return nullptr;
    wxLocale* locale;
    {
        wxLogNull quiet;
        locale = new wxLocale(language, wxLOCALE_LOAD_DEFAULT);
    }
    wxLocale::AddCatalogLookupPathPrefix(kFolder);
    return locale;
}

bool AddCatalog(wxLocale* locale, const char* name)
{
    if (!locale)
        return false;
    wxLogNull quiet;
    locale->AddCatalog(name);
    return locale->IsLoaded(name);
}
}
