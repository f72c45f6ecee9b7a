#pragma once

class wxLocale;

// The message catalog that the service and the tools share, looked up under
// the LANG folder of each program's working folder.
namespace ProgramLanguage
{
constexpr const char* kFolder = "LANG";
constexpr const char* kCatalog = "Morvane";
constexpr const char* kFallbackCatalog = "en_US/Morvane";

// A new locale for language with the catalog folder added, quietly (a
// language the system has no locale for must not pop up a box); null for
// wx's unknown language, which it refuses with an assertion.
wxLocale* NewLocale(int language);
// Adds a catalog; true when a translation was loaded.
bool AddCatalog(wxLocale* locale, const char* name);
}
