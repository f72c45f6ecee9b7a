#pragma once

#include <wx/thread.h>

// Joins the native thread of a wxThread object that is already gone (a
// joinable wxThread deleted before it ran frees itself on its own thread).
void JoinNativeThread(wxThreadIdType id);
