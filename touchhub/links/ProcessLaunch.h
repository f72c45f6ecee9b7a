#pragma once

#include <wx/string.h>

// Starts program without arguments when checkPath names an existing file:
// directly (no shell reads the path), and without waiting for it. Main
// thread only. Process id, or 0 when nothing was started.
long StartIfPresent(const wxString& checkPath, const wxString& program);
